#include "document/PersistSettings.h"

#include "base/ShownText.h"
#include "base/StorageBinIStreamLite.h"
#include "base/StorageBinOStreamLite.h"
#include "base/XKVT.h"
#include "document/DrevikDataChildData.h"
#include "document/IPersistSettingsOwner.h"
#include "document/ParamTable.h"
#include "document/SettingDescription.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IVYDetectionSettings.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace NX::Doc {

namespace {

constexpr int32_t kSettingsPresent = 1;
constexpr int32_t kSettingsMark = 347;
constexpr int32_t kEndMark = 787;
constexpr int32_t kGroupVersion = 1;
constexpr int32_t kEntryLead = 0;
constexpr int32_t kEntryEnd = 777;
// Before the column formats; an older layout had a count there.
constexpr int32_t kColumnFormatsMarker = -1;
constexpr int32_t kColumnFormatsVersion = 2;
// A group holds each setting number at most once, and the numbers run from 0 to 2999.
constexpr int32_t kMaxGroupEntries = Id::kGlobalLast + 1;
// An older layout of the column formats held no more values than the current block holds for
// the whole table: four per column and the two closing words.
constexpr int64_t kMaxOlderFormatValues = 4 * int64_t{kTableColumnCount} + 2;

// The channels that setting 2001 can name: [first, last]; none without the setting.
struct ChannelRange
{
    int64_t first = 0;
    int64_t last = -1;
    int64_t Count() const { return last - first + 1; }
    bool Holds(int64_t channel) const { return channel >= first && channel <= last; }
};

ChannelRange Channels(const SettingsCollection& settings)
{
    const auto* source = settings.GetGlobal().FindAs<TSettingLong>(Id::kSourceChannel);
    return source ? ChannelRange{source->mMin, source->mMax} : ChannelRange{};
}

// Stored settings that a load must not go on with; the text names what is damaged.
[[noreturn]] void RefuseStored(const std::wstring& text)
{
    throw XKVT(KVT::String(text.c_str()), KVT::kResultTextOnly);
}

std::wstring At(int64_t offset)
{
    return offset < 0 ? std::wstring(L"in the stream: ") : L"at byte " + std::to_wstring(offset) + L": ";
}

// The longest text that any value of the kind needs, the closing NUL aside: a stored text longer
// than that is damage, refused before it is read.
int64_t MaxTextUnits(const NXSetting& setting)
{
    switch (setting.mKind) {
    case kKindBool:
        return 5; // "false"
    case kKindInt:
    case kKindInt10:
    case kKindLong:
        return 11; // "-2147483648"
    case kKindDetectionSet:
        return static_cast<int64_t>(kVYMaxTextLength);
    default:
        return 24; // "-2.2250738585072014e-308": any double in full
    }
}

// The setting numbers of a group, for a message.
std::wstring GroupNumbers(const SettingsGroup& group)
{
    if (group.GetCount() > 0 && group.GetAt(0)->mId >= Id::kGlobalFirst)
        return L"the global settings are " + std::to_wstring(Id::kGlobalFirst) + L" to " +
               std::to_wstring(Id::kGlobalFirst + static_cast<int32_t>(group.GetCount()) - 1);
    return L"a channel's settings are 1000 to 1041 and the table columns' switches 0 to 58";
}

int32_t IndexOf(const SettingsGroup& group, int32_t id)
{
    for (uint32_t i = 0; i < group.GetCount(); ++i)
        if (group.GetAt(i)->mId == id)
            return static_cast<int32_t>(i);
    return -1;
}

// "1006, 1007 and 1008": at most a dozen, then how many more.
std::wstring NumberList(const std::vector<int32_t>& ids)
{
    constexpr size_t kListed = 12;
    const size_t listed = std::min(ids.size(), kListed);
    std::wstring text;
    for (size_t i = 0; i < listed; ++i)
        text += (i == 0 ? L"" : (i + 1 == ids.size() ? L" and " : L", ")) + std::to_wstring(ids[i]);
    if (listed < ids.size())
        text += L" and " + std::to_wstring(ids.size() - listed) + L" more";
    return text;
}

} // namespace

// Reads the stream's values and keeps the first place where it stopped making sense: what was
// expected there and its byte offset.
class StreamTrail
{
public:
    explicit StreamTrail(KVT::BinIStream& in) : mIn(in) {}

    KVT::BinIStream& In() { return mIn; }
    int64_t Offset() const { return mIn.GetOffset(); }
    const std::wstring& Fault() const { return mFault; }
    // A fault was noted here, or told by the part that refused it (it threw, and was logged).
    bool Said() const { return !mFault.empty() || mTold; }
    void Told() { mTold = true; }

    // Only the first counts: what follows it was read out of step.
    void Note(const std::wstring& fault)
    {
        if (!Said())
            mFault = fault;
    }
    // The file ended before what, from byte at, was whole.
    void Ends(int64_t at, const std::wstring& what)
    {
        const int64_t end = Offset();
        if (end < 0 || end <= at)
            Note(L"the file ends at byte " + std::to_wstring(at) + L", where " + what + L" was expected");
        else
            Note(L"the file ends at byte " + std::to_wstring(end) + L", within " + what + L" (from byte " +
                 std::to_wstring(at) + L")");
    }
    // A 32-bit value of the layout; false when the stream is or becomes bad.
    bool Read(int32_t& value, const std::wstring& what)
    {
        if (!mIn.IsGood())
            return false;
        const int64_t at = Offset();
        if (mIn.Read(value))
            return true;
        Ends(at, what);
        return false;
    }
    // A value that the layout fixes.
    bool Mark(int32_t expected, const std::wstring& what)
    {
        const int64_t at = Offset();
        int32_t found = 0;
        if (!Read(found, what + L" " + std::to_wstring(expected)))
            return false;
        if (found == expected)
            return true;
        Note(At(at) + what + L" " + std::to_wstring(expected) + L" was expected; " + std::to_wstring(found) +
             L" was found");
        return false;
    }
    // A window placement record, which holds its own end mark; a wrong one is noted, and the
    // settings after it are still read.
    bool Placement(KVT::WindowPlacement& placement, const std::wstring& what)
    {
        if (!mIn.IsGood())
            return false;
        const int64_t at = Offset();
        mIn.ReadWindowPlacement(placement);
        if (!mIn.IsGood())
            Ends(at, what);
        else if (placement.readError)
            Note(At(at) + what + L" does not end with its mark 777");
        return mIn.IsGood();
    }

private:
    KVT::BinIStream& mIn;
    std::wstring mFault;
    bool mTold = false;
};

PersistSettings::PersistSettings(IPersistSettingsOwner& owner, IUnknown* hostDocument,
                                 DrevikDataChildData* childData)
    : mOwner(owner), mHostDocument(hostDocument), mChildData(childData)
{
}

PersistSettings::~PersistSettings() = default;

SettingsCollection& PersistSettings::GetSettings()
{
    std::unique_ptr<SettingsCollection>& settings = mChildData ? mChildData->mSettings : mOwnSettings;
    if (!settings)
        settings = std::make_unique<SettingsCollection>(mOwner.GetParamTable());
    return *settings;
}

HRESULT PersistSettings::GetClassID(CLSID* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = NX::NXDocGUID;
    return S_OK;
}

HRESULT PersistSettings::IsDirty()
{
    return mModified ? S_OK : S_FALSE;
}

HRESULT PersistSettings::GetSizeMax(ULARGE_INTEGER*)
{
    return E_NOTIMPL;
}

HRESULT PersistSettings::InitNew()
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!mOwner.IsPersistRegistered() && !mLoaded)
            return S_FALSE;
        const SettingsCollection defaults(mOwner.GetParamTable());
        GetSettings().Assign(defaults);
        return S_OK;
    });
}

HRESULT PersistSettings::Save(IStream* stream, BOOL clearDirty)
{
    const HRESULT hr = KVT::CallAtBoundary([&]() -> HRESULT {
        StorageBinOStreamLite out(stream);
        Write(out);
        // The last bytes go out here, so that their failure is seen too.
        out.Flush();
        return out.IsGood() ? S_OK : STG_E_CANTSAVE;
    });
    // Nothing or only part written: the host must not take the settings as saved.
    if (hr != S_OK)
        return STG_E_CANTSAVE;
    if (clearDirty)
        mModified = false;
    return S_OK;
}

void PersistSettings::Write(KVT::BinOStream& out)
{
    out.Write(mStreamVersion);
    out.WriteWindowPlacement(mChannelCalcPlacement);
    out.WriteWindowPlacement(mSettingsDialogPlacement);
    out.Write(kSettingsPresent);
    WriteSettings(out, GetSettings());
    out.Write(kEndMark);
    mOwner.SaveTableState(out);
    out.Write(kColumnFormatsMarker);
    out.Write(kColumnFormatsVersion);
    mOwner.SaveColumnFormats(out);
    out.Write(kEndMark);
}

void PersistSettings::WriteSettings(KVT::BinOStream& out, const SettingsCollection& settings)
{
    out.Write(kSettingsMark);
    WriteGroup(out, settings.GetGlobal());
    out.Write(static_cast<int32_t>(settings.GetChannelCount()));
    for (uint32_t i = 0; i < settings.GetChannelCount(); ++i) {
        const Settings1* group = settings.GetChannelAt(i);
        out.Write(group->mChannel);
        WriteGroup(out, *group);
    }
    out.Write(kSettingsMark);
}

void PersistSettings::WriteGroup(KVT::BinOStream& out, const SettingsGroup& group)
{
    out.Write(kGroupVersion);
    out.Write(static_cast<int32_t>(group.GetCount()));
    for (const NXSetting* setting : group) {
        out.Write(kEntryLead);
        out.Write(setting->mId);
        out.WriteString(setting->GetText(true));
        out.Write(kEntryEnd);
    }
}

HRESULT PersistSettings::Load(IStream* stream)
{
    mRefusedValue.reset();
    const HRESULT read = KVT::CallAtBoundary([&]() -> HRESULT {
        StorageBinIStreamLite in(stream);
        return Read(in) ? S_OK : E_FAIL;
    });
    // A stored source channel without a group of its own would leave every per-channel setting
    // unanswered until the next run reads them; also after a failed load.
    const HRESULT grouped = KVT::CallAtBoundary([&] {
        SettingsCollection& settings = GetSettings();
        settings.AddChannel(settings.GetCurrentChannel(), -1, mHostDocument);
    });
    if (read != S_OK || grouped != S_OK)
        return E_FAIL;
    mLoaded = true;
    mModified = false;
    return S_OK;
}

bool PersistSettings::Read(KVT::BinIStream& in)
{
    StreamTrail trail(in);
    if (ReadLayout(trail))
        return true;
    // Where the stream stopped making sense, for whoever loaded it; said once.
    if (!trail.Said())
        trail.Note(L"the stream cannot be read");
    if (!trail.Fault().empty())
        RefuseStored(trail.Fault());
    return false;
}

bool PersistSettings::ReadLayout(StreamTrail& trail)
{
    KVT::BinIStream& in = trail.In();
    if (!in.IsGood()) {
        trail.Note(in.GetState() == KVT::BinStream::kStateNoBuffer
                       ? L"the stream cannot be read"
                       : L"the file is shorter than its first word (4 bytes)");
        return false;
    }
    int32_t version = 0;
    if (!trail.Read(version, L"the layout's version") ||
        !trail.Placement(mChannelCalcPlacement, L"the channel-calculation dialog's position") ||
        !trail.Placement(mSettingsDialogPlacement, L"the settings dialog's position"))
        return false;

    SettingsCollection& settings = GetSettings();
    int32_t present = 0;
    if (!trail.Read(present, L"the word that says whether settings follow"))
        return false;
    if (present >= kSettingsPresent && !ReadSettings(trail, settings))
        return false;
    if (!trail.Mark(kEndMark, L"the settings' end mark"))
        return false;
    // The first version ended with the settings.
    if (version < 1)
        return !trail.Said();

    const int64_t tableAt = trail.Offset();
    const HRESULT table = mOwner.LoadTableState(in);
    if (table != S_OK) {
        // Another code than E_FAIL is a refusal of its own, which has said why.
        if (!in.IsGood())
            trail.Ends(tableAt, L"the Table View's state");
        else if (table == E_FAIL)
            trail.Note(At(tableAt) + L"the Table View's state is damaged: it names no order of the table's "
                                     L"columns, or does not end with its mark 1337");
        else
            trail.Told();
        return false;
    }
    return ReadColumnFormats(trail) && trail.Mark(kEndMark, L"the last end mark") && !trail.Said();
}

bool PersistSettings::ReadColumnFormats(StreamTrail& trail)
{
    KVT::BinIStream& in = trail.In();
    const int64_t at = trail.Offset();
    int32_t marker = 0;
    if (!trail.Read(marker, L"the column formats' marker -1"))
        return false;
    if (marker == kColumnFormatsMarker) {
        if (!trail.Mark(kColumnFormatsVersion, L"the column formats' version"))
            return false;
        const int64_t formatsAt = trail.Offset();
        if (mOwner.LoadColumnFormats(in))
            return true;
        if (!in.IsGood())
            trail.Ends(formatsAt, L"the column formats");
        else
            trail.Note(At(formatsAt) + L"the column formats are damaged: they do not end with -1, -1");
        return false;
    }
    if (marker < kColumnFormatsMarker)
        return true;
    // An older layout: marker + 1 values that end with the marker itself, or one more that does.
    if (int64_t{marker} + 1 > kMaxOlderFormatValues)
        RefuseStored(At(at) + L"the stored column formats of an older layout count " +
                     std::to_wstring(marker) + L" values; the table's columns fill at most " +
                     std::to_wstring(kMaxOlderFormatValues));
    const std::wstring what = L"the column formats of an older layout";
    int32_t last = 0;
    for (int64_t i = 0; i <= marker; ++i)
        if (!trail.Read(last, what))
            return false;
    if (last == marker)
        return true;
    int32_t more = 0;
    if (!trail.Read(more, what))
        return false;
    if (more == marker)
        return true;
    trail.Note(At(at) + what + L" do not end with their count " + std::to_wstring(marker));
    return false;
}

bool PersistSettings::ReadSettings(StreamTrail& trail, SettingsCollection& settings)
{
    int32_t mark = 0;
    if (!trail.Read(mark, L"the settings' opening mark") ||
        !ReadGroup(trail, settings.GetGlobal(), L"the global settings", settings))
        return false;
    RefuseCoincidingObjects(settings);
    const int64_t countAt = trail.Offset();
    int32_t count = 0;
    if (!trail.Read(count, L"the number of channel groups"))
        return false;
    // One group per channel that setting 2001 can name, at most: a larger count is damage.
    const ChannelRange channels = Channels(settings);
    if (count < 0 || count > channels.Count())
        RefuseStored(At(countAt) + L"the stored settings count " + std::to_wstring(count) +
                     L" channel groups; setting 2001 names " + std::to_wstring(channels.Count()) +
                     L" channels");
    std::vector<int32_t> read;
    for (int32_t i = 0; i < count; ++i) {
        const int64_t at = trail.Offset();
        int32_t channel = 0;
        if (!trail.Read(channel, L"the channel of channel group " + std::to_wstring(i + 1)))
            return false;
        // A group dropped or read into another channel's would leave the analysis with
        // settings that nobody chose.
        if (!channels.Holds(channel))
            RefuseStored(At(at) + L"stored channel group " + std::to_wstring(channel) +
                         L": setting 2001 names the channels " + std::to_wstring(channels.first) + L" to " +
                         std::to_wstring(channels.last));
        if (std::find(read.begin(), read.end(), channel) != read.end())
            RefuseStored(At(at) + L"stored channel group " + std::to_wstring(channel) + L": stored twice");
        read.push_back(channel);
        settings.AddChannel(channel, -1, mHostDocument);
        if (!ReadGroup(trail, *settings.FindChannel(channel),
                       L"the settings of channel " + std::to_wstring(channel), settings))
            return false;
    }
    // Every group is saved with the source channel's among them: without it, a channel
    // number was damaged, and the source channel would run with defaults.
    const int32_t source = settings.GetCurrentChannel();
    if (count > 0 && std::find(read.begin(), read.end(), source) == read.end())
        RefuseStored(At(countAt) + L"stored channel group " + std::to_wstring(read.front()) +
                     L": the source channel " + std::to_wstring(source) +
                     L" (setting 2001) has no group of its own");
    return trail.Read(mark, L"the settings' closing mark");
}

void PersistSettings::RefuseCoincidingObjects(const SettingsCollection& settings)
{
    // Each names an object of its own that the document makes: two on one object would have the
    // analysis write its source, detector and calculation over each other.
    const int32_t ids[] = {Id::kTickSourceObject, Id::kDetectorObject, Id::kCalculationObject};
    for (size_t a = 0; a < std::size(ids); ++a) {
        for (size_t b = a + 1; b < std::size(ids); ++b) {
            const int32_t first = settings.GetLongValue(ids[a]);
            if (first >= 0 && first == settings.GetLongValue(ids[b]))
                RefuseStored(L"the global settings: settings " + std::to_wstring(ids[a]) + L" and " +
                             std::to_wstring(ids[b]) + L" both name host formula object " +
                             std::to_wstring(first) +
                             L"; settings 2023, 2024 and 2025 each name an object of its own, which the "
                             L"analysis document makes itself");
        }
    }
}

bool PersistSettings::ReadGroup(StreamTrail& trail, SettingsGroup& group, const std::wstring& name,
                                const SettingsCollection& settings)
{
    KVT::BinIStream& in = trail.In();
    const int64_t start = trail.Offset();
    int32_t version = 0;
    int32_t count = 0;
    if (!trail.Read(version, L"the version of " + name))
        return false;
    if (version < 0 || version > kGroupVersion)
        RefuseStored(At(start) + name + L" are of version " + std::to_wstring(version) +
                     L"; the versions are 0 and " + std::to_wstring(kGroupVersion));
    const int64_t countAt = trail.Offset();
    if (!trail.Read(count, L"the number of " + name))
        return false;
    // Each setting once at most: a larger count is damage, refused before it drives the loop.
    if (count < 0 || static_cast<uint32_t>(count) > group.GetCount())
        RefuseStored(At(countAt) + name + L" count " + std::to_wstring(count) + L" settings; there are " +
                     std::to_wstring(group.GetCount()));
    std::vector<bool> seen(group.GetCount(), false);
    for (int32_t i = 0; i < count; ++i) {
        const int64_t at = trail.Offset();
        const std::wstring entry = L"entry " + std::to_wstring(i + 1) + L" of " + name;
        int32_t lead = 0;
        int32_t id = 0;
        if (!trail.Read(lead, L"the first word of " + entry) ||
            !trail.Read(id, L"the setting number of " + entry))
            return false;
        // A saved file holds each of the group's settings once: another number is damage, and so
        // is one stored twice. Refused before the text is read.
        const int32_t index = IndexOf(group, id);
        if (index < 0)
            RefuseStored(At(at) + name + L" hold a setting " + std::to_wstring(id) +
                         L", which is none of theirs (" + GroupNumbers(group) + L")");
        if (seen[static_cast<size_t>(index)])
            RefuseStored(At(at) + name + L" hold setting " + std::to_wstring(id) + L" a second time");
        seen[static_cast<size_t>(index)] = true;
        NXSetting& setting = *group.GetAt(static_cast<uint32_t>(index));

        const std::wstring what = L"the value of setting " + std::to_wstring(id) + L" in " + name;
        const int64_t textAt = trail.Offset();
        KVT::BinIStream::StringHead head;
        if (!in.ReadStringHead(head)) {
            trail.Ends(textAt, what);
            return false;
        }
        if (!in.IsConsistent(head))
            RefuseStored(At(textAt) + what + L" is no text record: its length " +
                         std::to_wstring(head.count) + L" and its check word " + std::to_wstring(head.check) +
                         L" do not agree");
        // Bounded by what the setting can hold before anything is sized or read by the count.
        const int64_t longest = MaxTextUnits(setting);
        if (head.count > longest + 1)
            RefuseStored(At(textAt) + what + L" is " + std::to_wstring(head.count - 1) +
                         L" characters long; no value of setting " + std::to_wstring(id) + L" (" +
                         SettingName(id, settings.GetParamTable(), settings.GetAnalysisType()) +
                         L") needs more than " + std::to_wstring(longest));
        KVT::String text;
        if (!in.ReadStringBody(head, text)) {
            trail.Note(At(textAt) + what + L" announces " + std::to_wstring(head.count) +
                       L" characters, which the file does not hold");
            return false;
        }
        int32_t end = 0;
        if (!trail.Read(end, L"the last word of " + entry))
            return false;
        const std::wstring value = text.ToWString();
        // A group saved without the extension's object holds no detection text: nothing to take.
        if (value.empty() && setting.mKind == kKindDetectionSet)
            continue;
        // A value of another kind is refused as the same value given by number is; its range is
        // checked with the settings that the analysis reads, as a value given by number is too.
        // The detection set's kind is whether the extension reads the text: its validity. The
        // source channel decides which stored group is whose: out of its range, it is damage.
        if (!TakeSettingText(setting, value, [](const NXSetting& taken) {
                return (taken.mKind != kKindDetectionSet && taken.mId != Id::kSourceChannel) ||
                       taken.IsValid();
            })) {
            mRefusedValue = RefusedValue{id, value};
            RefuseStored(At(at) + name + L": " + std::to_wstring(id) + L"=" + KVT::ShownText(value) + L": " +
                         SettingRefusal(setting, settings, mOwner.GetChannelCount()));
        }
    }
    if (version < kGroupVersion) {
        // What the first form held is not known: its settings are taken as they come.
        group.AfterLoad();
        return true;
    }
    // A saved group holds every one of its settings.
    std::vector<int32_t> missing;
    for (uint32_t i = 0; i < group.GetCount(); ++i)
        if (!seen[i])
            missing.push_back(group.GetAt(i)->mId);
    if (!missing.empty())
        RefuseStored(At(start) + name + L" lack setting" + (missing.size() == 1 ? L" " : L"s ") +
                     NumberList(missing) + L", which a saved file holds");
    return true;
}

} // namespace NX::Doc
