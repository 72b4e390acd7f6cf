#include "document/PersistSettings.h"

#include "base/StorageBinIStreamLite.h"
#include "base/StorageBinOStreamLite.h"
#include "base/XKVT.h"
#include "document/DrevikDataChildData.h"
#include "document/IPersistSettingsOwner.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/TypeIds.h"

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

// A channel that setting 2001 can name.
bool IsChannel(const SettingsCollection& settings, int32_t channel)
{
    const auto* source = settings.GetGlobal().FindAs<TSettingLong>(Id::kSourceChannel);
    return source && channel >= source->mMin && channel <= source->mMax;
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
    ReadGroup(in, settings.GetGlobal());
    if (in.IsGood()) {
        int32_t count = 0;
        in.Read(count);
        // The count is the file's word: only what the stream really holds is read.
        for (int32_t i = 0; i < count && in.IsGood(); ++i) {
            int32_t channel = 0;
            if (!in.Read(channel))
                break;
            if (IsChannel(settings, channel)) {
                settings.AddChannel(channel, -1, mHostDocument);
                ReadGroup(in, *settings.FindChannel(channel));
            } else {
                // Read past, so that the groups after it are read where they stand.
                Settings1 scratch(settings.GetParamTable());
                ReadGroup(in, scratch);
            }
        }
    }
    in.Read(mark);
}

void PersistSettings::ReadGroup(KVT::BinIStream& in, SettingsGroup& group)
{
    int32_t version = 0;
    int32_t count = 0;
    const bool versionRead = in.Read(version);
    in.Read(count);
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
        if (NXSetting* setting = group.Find(id))
            setting->FromText(text, true);
    }
    if (versionRead && version < kGroupVersion)
        group.AfterLoad();
}

} // namespace NX::Doc
