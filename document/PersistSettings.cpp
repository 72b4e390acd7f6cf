#include "document/PersistSettings.h"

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

#include <algorithm>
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

} // namespace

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
    int32_t version = 0;
    if (in.IsGood())
        in.Read(version);
    in.ReadWindowPlacement(mChannelCalcPlacement);
    in.ReadWindowPlacement(mSettingsDialogPlacement);

    SettingsCollection& settings = GetSettings();
    int32_t firstEnd = 0;
    if (in.IsGood()) {
        int32_t present = 0;
        in.Read(present);
        if (present >= kSettingsPresent)
            ReadSettings(in, settings);
    }
    if (in.IsGood())
        in.Read(firstEnd);

    bool tableRead = true;
    bool formatsRead = true;
    int32_t secondEnd = kEndMark;
    // The first version ended with the settings.
    if (version >= 1) {
        tableRead = mOwner.LoadTableState(in) == S_OK;
        formatsRead = ReadColumnFormats(in);
        secondEnd = 0;
        if (in.IsGood())
            in.Read(secondEnd);
    }

    return firstEnd == kEndMark && secondEnd == kEndMark && tableRead && formatsRead &&
           !mChannelCalcPlacement.readError && !mSettingsDialogPlacement.readError;
}

bool PersistSettings::ReadColumnFormats(KVT::BinIStream& in)
{
    int32_t marker = 0;
    if (in.IsGood())
        in.Read(marker);
    if (marker == kColumnFormatsMarker) {
        int32_t version = 0;
        in.Read(version);
        return version == kColumnFormatsVersion && mOwner.LoadColumnFormats(in);
    }
    if (marker < kColumnFormatsMarker)
        return true;
    // An older layout: marker + 1 values that end with the marker itself, or one more that does.
    if (int64_t{marker} + 1 > kMaxOlderFormatValues)
        RefuseStored(L"The stored column formats of an older layout count " + std::to_wstring(marker) +
                     L" values; the table's columns fill at most " + std::to_wstring(kMaxOlderFormatValues));
    int32_t last = 0;
    for (int64_t i = 0; i <= marker && in.IsGood(); ++i)
        in.Read(last);
    if (in.IsGood() && last == marker)
        return true;
    int32_t more = 0;
    return in.Read(more) && more == marker;
}

void PersistSettings::ReadSettings(KVT::BinIStream& in, SettingsCollection& settings)
{
    int32_t mark = 0;
    in.Read(mark);
    ReadGroup(in, settings.GetGlobal(), settings);
    if (in.IsGood()) {
        int32_t count = 0;
        in.Read(count);
        // One group per channel that setting 2001 can name, at most: a larger count is damage.
        const ChannelRange channels = Channels(settings);
        if (count < 0 || count > channels.Count())
            RefuseStored(L"The stored settings count " + std::to_wstring(count) +
                         L" channel groups; setting 2001 names " + std::to_wstring(channels.Count()) +
                         L" channels");
        std::vector<int32_t> read;
        for (int32_t i = 0; i < count && in.IsGood(); ++i) {
            int32_t channel = 0;
            if (!in.Read(channel))
                break;
            // A group dropped or read into another channel's would leave the analysis with
            // settings that nobody chose.
            if (!channels.Holds(channel))
                RefuseStored(L"Stored channel group " + std::to_wstring(channel) +
                             L": setting 2001 names the channels " + std::to_wstring(channels.first) +
                             L" to " + std::to_wstring(channels.last));
            if (std::find(read.begin(), read.end(), channel) != read.end())
                RefuseStored(L"Stored channel group " + std::to_wstring(channel) + L": stored twice");
            read.push_back(channel);
            settings.AddChannel(channel, -1, mHostDocument);
            ReadGroup(in, *settings.FindChannel(channel), settings);
        }
        // Every group is saved with the source channel's among them: without it, a channel
        // number was damaged, and the source channel would run with defaults.
        const int32_t source = settings.GetCurrentChannel();
        if (count > 0 && read.size() == static_cast<size_t>(count) &&
            std::find(read.begin(), read.end(), source) == read.end())
            RefuseStored(L"Stored channel group " + std::to_wstring(read.front()) + L": the source channel " +
                         std::to_wstring(source) + L" (setting 2001) has no group of its own");
    }
    in.Read(mark);
}

void PersistSettings::ReadGroup(KVT::BinIStream& in, SettingsGroup& group, const SettingsCollection& settings)
{
    int32_t version = 0;
    int32_t count = 0;
    const bool versionRead = in.Read(version);
    in.Read(count);
    if (count < 0 || count > kMaxGroupEntries)
        RefuseStored(L"A stored settings group counts " + std::to_wstring(count) +
                     L" settings; the settings are 0 to " + std::to_wstring(kMaxGroupEntries - 1));
    for (int32_t i = 0; i < count && in.IsGood(); ++i) {
        int32_t lead = 0;
        int32_t id = 0;
        int32_t end = 0;
        KVT::String text;
        in.Read(lead);
        in.Read(id);
        const bool textRead = in.ReadString(text);
        in.Read(end);
        if (!textRead)
            continue;
        NXSetting* setting = group.Find(id);
        if (!setting)
            continue;
        const std::wstring value = text.ToWString();
        // A group saved without the extension's object holds no detection text: nothing to take.
        if (value.empty() && setting->mKind == kKindDetectionSet)
            continue;
        // A value of another kind is refused as the same value given by number is; its range is
        // checked with the settings that the analysis reads, as a value given by number is too.
        // The detection set's kind is whether the extension reads the text: its validity.
        if (!TakeSettingText(*setting, value, [](const NXSetting& taken) {
                return taken.mKind != kKindDetectionSet || taken.IsValid();
            }))
            RefuseStored(std::to_wstring(id) + L"=" + value + L": " +
                         SettingRefusal(*setting, settings, mOwner.GetChannelCount()));
    }
    if (versionRead && version < kGroupVersion)
        group.AfterLoad();
}

} // namespace NX::Doc
