/*
 * Gives a caller that shows no dialogs access to the document: it writes and checks settings by
 * id, exports the table, and reads results, names and message texts as strings. Identity and
 * lifetime are the document's, to which the IUnknown calls forward. The object's own state is
 * small: a message buffer with a fault count, a diagnostics buffer and a flag. Both buffers grow
 * until a Take call hands over their text and empties them. Where a setting is refused, the caller
 * gets the caption and text of a message instead of a message box.
 */
#include "document/NXDocBatchJob.h"
#include "platform/owl/Window.h"

#include "base/XKVT.h"
#include "base/PrefixedUnit.h"
#include "document/AnalysisType.h"
#include "document/NXDoc.h"
#include "document/SettingDescription.h"
#include "document/SettingIds.h"
#include "document/SettingMessage.h"
#include "document/SettingsCollection.h"
#include "engine/EventMarkers.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostRecordData.h"

#include <algorithm>
#include <cmath>

namespace NX::Doc {

namespace {

// A null output means that the caller does without this text. Otherwise the new BSTR is the
// caller's to free.
void PutText(BSTR* out, const KVT::String& text)
{
    if (out)
        *out = text.ToBSTR();
}

// Returns E_INVALIDARG so that SetSetting can pass it straight on; CheckSettings uses only the
// texts and answers with S_FALSE.
HRESULT Refuse(int32_t id, BSTR* caption, BSTR* text)
{
    const SettingMessage message = GetSettingMessage(id);
    PutText(caption, message.caption);
    PutText(text, message.text);
    return E_INVALIDARG;
}

} // namespace

// The log sink holds a plain pointer to this object, so it is withdrawn before mDiagnostics is
// destroyed, whether or not KeepDiagnostics was ever called.
NXDocBatchJob::~NXDocBatchJob()
{
    KVT::SetBootLogSink(nullptr, this);
}

// The callback behind KeepDiagnostics; job is the "this" registered with it. Each text is closed
// with a newline, so TakeDiagnostics returns them as lines.
void NXDocBatchJob::KeepDiagnostic(void* job, const wchar_t* text)
{
    try {
        std::wstring& kept = static_cast<NXDocBatchJob*>(job)->mDiagnostics;
        kept += text;
        kept += L'\n';
    } catch (...) {
        // A diagnostic that finds no memory is lost; the error it tells of still goes its way.
        OWL::LogCaught("Keeping a batch job's diagnostic");
    }
}

int32_t NXDocBatchJob::ChannelCount() const
{
    return mDocument.GetChannelCount();
}

// The value is cut to an integer before it is compared. With 4 channels, source channel 3 passes
// and 4 does not; while the count is unknown (0 or less), the channel is not limited here. Only
// the upper bound is tested, so callers ask IsValid first.
bool NXDocBatchJob::IsUsable(const NXSetting& setting) const
{
    if (setting.mId == Id::kAnalysisType)
        return IsAnalysisType(static_cast<int32_t>(setting.AsDouble()));
    if (setting.mId == Id::kSourceChannel) {
        const int32_t channels = ChannelCount();
        return channels <= 0 || static_cast<int32_t>(setting.AsDouble()) < channels;
    }
    return true;
}

// COM wants one identity for all interfaces of an object, so the document answers for this part
// too.
HRESULT NXDocBatchJob::QueryInterface(REFIID iid, void** object)
{
    return mDocument.QueryInterface(iid, object);
}

// There is no count of its own here: a reference to this interface is a reference to the document
// and keeps it alive.
ULONG NXDocBatchJob::AddRef()
{
    return mDocument.AddRef();
}

ULONG NXDocBatchJob::Release()
{
    return mDocument.Release();
}

// Looks the setting up, offers it the text and, if the value is refused, fills caption and text
// with the setting's message. An unknown id gets a text built here that names the id, for there is
// no setting to take a message from.
HRESULT NXDocBatchJob::SetSetting(LONG id, BSTR value, BSTR* caption, BSTR* text)
{
    if (caption)
        *caption = nullptr;
    if (text)
        *text = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        SettingsCollection& settings = mDocument.GetSettings();
        NXSetting* setting = settings.Find(id);
        if (!setting) {
            PutText(caption, KVT::String(L"Unknown Setting"));
            PutText(text, KVT::String((L"There is no setting " + std::to_wstring(id) + L".").c_str()));
            return E_INVALIDARG;
        }
        // A NUL inside the value is part of it: it must not pass for the value's end.
        const std::wstring given = value ? std::wstring(value, SysStringLen(value)) : std::wstring();
        // IsValid comes first, so that IsUsable converts only a value that has passed the
        // setting's own check.
        if (!TakeSettingText(*setting, given,
                             [&](const NXSetting& taken) { return taken.IsValid() && IsUsable(taken); }))
            return Refuse(id, caption, text);
        // The newly chosen channel needs its own group of settings: CheckSettings looks that group
        // up and passes over a channel that has none.
        if (id == Id::kSourceChannel)
            settings.AddChannel(settings.GetCurrentChannel(), -1, mDocument.GetDataDocument());
        // Reached only when the value was taken; a refused one leaves the document's modified
        // state alone.
        mDocument.MarkModified();
        return S_OK;
    });
}

// Stops at the first setting that fails and reports its id; -1 means that none was found. A
// failing setting gives S_FALSE, which SUCCEEDED accepts, so a caller must compare the result with
// S_OK.
HRESULT NXDocBatchJob::CheckSettings(LONG* id, BSTR* caption, BSTR* text)
{
    if (id)
        *id = -1;
    if (caption)
        *caption = nullptr;
    if (text)
        *text = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        SettingsCollection& settings = mDocument.GetSettings();
        // Drops the E_INVALIDARG of Refuse: an invalid setting is an answer to this question, not
        // a failed call.
        auto refuse = [&](int32_t invalid) {
            if (id)
                *id = invalid;
            Refuse(invalid, caption, text);
            return S_FALSE;
        };
        // The type and the source first: they decide which settings the analysis reads.
        for (int32_t first : {Id::kAnalysisType, Id::kSourceChannel}) {
            const NXSetting* s = settings.Find(first);
            if (s && (!s->IsValid() || !IsUsable(*s)))
                return refuse(first);
        }
        // Every setting that the type's expressions read: the same check as SetSetting's.
        const int32_t analysisType = settings.GetAnalysisType();
        // The global group goes first, so when both groups hold an invalid setting the global one
        // is reported. The channel's entry may be null, hence the test in the loop.
        const SettingsGroup* groups[] = {&settings.GetGlobal(),
                                         settings.FindChannel(settings.GetCurrentChannel())};
        for (const SettingsGroup* group : groups) {
            if (!group)
                continue;
            for (const NXSetting* s : *group)
                if (s && s->AppliesTo(analysisType) && !s->IsValid())
                    return refuse(s->mId);
        }
        return S_OK;
    });
}

HRESULT NXDocBatchJob::ExportTable(BSTR path, LONG format)
{
    if (!path || !*path)
        return E_INVALIDARG;
    // format is a file kind with an optional flag for the record column. With the flag masked off,
    // the kind must match exactly, so any other extra bit is refused.
    const LONG kind = format & ~kBatchExportRecordColumn;
    if (kind != kBatchExportText && kind != kBatchExportCSV)
        return E_INVALIDARG;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        IDocTableData* data = mDocument.EnsureTableViewData();
        if (!data)
            return E_FAIL;
        // Has to come before Export, which would otherwise read the summary as it was last
        // computed.
        if (mDocument.GetSettings().GetBool(Id::kShowSummary))
            data->RecomputeSummary();
        IDocTableData::ExportChoices choices;
        choices.recordColumn = (format & kBatchExportRecordColumn) != 0;
        choices.tickSeconds = ShortestTick();
        return data->Export(path, kind == kBatchExportCSV, choices);
    });
}

double NXDocBatchJob::ShortestTick() const
{
    ComRef<IHostRecordData> data;
    if (IUnknown* file = mDocument.GetDataFile())
        file->QueryInterface(IID_IHostRecordData, data.OutVoid());
    LONG records = 0;
    if (!data || FAILED(data->GetRecordCount(0, &records)))
        return 0.0;
    // Zero stands for "none found yet", and the first usable tick replaces it. Ticks of 0.001,
    // 0.0002 and 0.001 s give 0.0002.
    double shortest = 0.0;
    for (LONG r = 0; r < records; ++r) {
        double seconds = 0.0;
        // The comparison drops zero, negative and NaN ticks, and isfinite drops infinity; a record
        // that fails is passed over without ending the search.
        if (SUCCEEDED(data->GetSecondsPerTick(0, r, &seconds)) && seconds > 0.0 && std::isfinite(seconds))
            shortest = shortest > 0.0 ? std::min(shortest, seconds) : seconds;
    }
    return shortest;
}

// The stream object belongs to the document; the caller gets a reference of its own and must
// release it.
HRESULT NXDocBatchJob::GetSettingsStream(IPersistStreamInit** stream)
{
    if (!stream)
        return E_POINTER;
    *stream = &mDocument.GetPersist();
    (*stream)->AddRef();
    return S_OK;
}

// Hands over the text and the fault count gathered since the last call and resets both. With no
// messages, lines is null, not an empty string.
HRESULT NXDocBatchJob::TakeMessages(BSTR* lines, LONG* faults)
{
    if (!lines || !faults)
        return E_POINTER;
    *lines = mMessages.empty() ? nullptr : SysAllocString(mMessages.c_str());
    *faults = mFaults;
    mMessages.clear();
    mFaults = 0;
    return S_OK;
}

HRESULT NXDocBatchJob::GetRunResult(LONG* result)
{
    if (!result)
        return E_POINTER;
    *result = mDocument.GetLastRunResult();
    return S_OK;
}

// An unknown id gives E_INVALIDARG and a null value, with no explaining text as SetSetting has.
HRESULT NXDocBatchJob::GetSetting(LONG id, BSTR* value)
{
    if (!value)
        return E_POINTER;
    *value = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        const NXSetting* setting = mDocument.GetSettings().Find(id);
        if (!setting)
            return E_INVALIDARG;
        *value = setting->GetText(true).ToBSTR();
        return S_OK;
    });
}

// S_OK and S_FALSE both deliver the name and the accepted values. The difference tells whether the
// setting has a user message that fits it; the source channel always answers S_FALSE.
HRESULT NXDocBatchJob::DescribeSetting(LONG id, BSTR* name, BSTR* accepted)
{
    if (name)
        *name = nullptr;
    if (accepted)
        *accepted = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        const SettingsCollection& settings = mDocument.GetSettings();
        const NXSetting* setting = settings.Find(id);
        if (!setting)
            return E_INVALIDARG;
        PutText(name,
                KVT::String(SettingName(id, settings.GetParamTable(), settings.GetAnalysisType()).c_str()));
        PutText(accepted, KVT::String(AcceptedValues(*setting, ChannelCount()).c_str()));
        // The channel's own limit is the recording's, which the dialog's message cannot know.
        return HasUserSettingMessage(id) && id != Id::kSourceChannel ? S_OK : S_FALSE;
    });
}

HRESULT NXDocBatchJob::DescribeDetection(BSTR* text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        KVT::String unit;
        int32_t prefix = 0;
        mDocument.GetSourceUnits(unit, prefix);
        const KVT::PrefixedUnit source(unit.ToWString(), prefix);
        PutText(text, KVT::String(DescribeDetectionSettings(mDocument.GetSettings(), source).c_str()));
        return S_OK;
    });
}

// Without a detector the count is 0 with S_OK, the same answer as for a run that found nothing.
HRESULT NXDocBatchJob::GetEventCount(ULONGLONG* count)
{
    if (!count)
        return E_POINTER;
    const CycleDetector* runner = mDocument.GetCycleDetector();
    *count = runner ? runner->GetEventCount() : 0;
    return S_OK;
}

// Switching off only withdraws the sink: lines already kept stay until TakeDiagnostics collects
// them.
HRESULT NXDocBatchJob::KeepDiagnostics(LONG keep)
{
    if (keep)
        KVT::SetBootLogSink(&NXDocBatchJob::KeepDiagnostic, this);
    else
        KVT::SetBootLogSink(nullptr, this);
    return S_OK;
}

HRESULT NXDocBatchJob::TakeDiagnostics(BSTR* lines)
{
    if (!lines)
        return E_POINTER;
    *lines = mDiagnostics.empty() ? nullptr : SysAllocString(mDiagnostics.c_str());
    mDiagnostics.clear();
    return S_OK;
}

// Only sets the flag that KeepsMessages reports; messages and faults already gathered stay.
HRESULT NXDocBatchJob::KeepMessages(LONG keep)
{
    mKeepMessages = keep != 0;
    return S_OK;
}

// Builds a mask with one bit for each analysis type that has the column: types 0 and 2 give 1 + 4
// = 5. The name is the current type's if that type has the column, otherwise that of the lowest
// type that has it.
HRESULT NXDocBatchJob::DescribeColumn(LONG id, LONG* types, BSTR* name)
{
    if (!types)
        return E_POINTER;
    *types = 0;
    if (name)
        *name = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        const ParamTable& table = mDocument.GetParams();
        const int32_t current = mDocument.GetSettings().GetAnalysisType();
        int32_t named = -1;
        for (int32_t type = 0; type < kAnalysisTypeCount; ++type) {
            const int32_t rows = table.GetCount(type);
            for (int32_t row = 0; row < rows; ++row) {
                if (table.GetDescriptor(type, row).mParamId != id)
                    continue;
                *types |= 1 << type;
                if (named < 0 || type == current)
                    named = type;
                break;
            }
        }
        // Also keeps the starting value -1 of named from reaching GetShortName.
        if (*types == 0)
            return E_INVALIDARG;
        PutText(name, table.GetShortName(named, id));
        return S_OK;
    });
}

HRESULT NXDocBatchJob::CountStimuliWithoutResponse(ULONGLONG* without, ULONGLONG* stimuli)
{
    if (!without || !stimuli)
        return E_POINTER;
    *without = 0;
    *stimuli = 0;
    const CycleDetector* runner = mDocument.GetCycleDetector();
    if (!runner)
        return S_OK;
    // Taken from the detector, not from the settings, because it is the detector's events that are
    // counted. For other types both counts stay 0.
    const int32_t type = runner->GetAnalysisType();
    if (type != kEvokedResponse && type != kPopulationSpike)
        return S_OK;
    // Every row of these types stands for one stimulus, with its response or without.
    *stimuli = runner->GetEventCount();
    // Of 10 events, 3 of them stimulus only, this makes stimuli 10 and without 3.
    for (uint64_t n = 0; n < *stimuli; ++n)
        if (NX::Enum::IsStimulusOnly(runner->GetEvent(n).mEvent.mValue))
            ++*without;
    return S_OK;
}

// An OK/Cancel box has no case of its own and falls to the default, IDOK, so what it asks about
// goes ahead.
int NXDocBatchJob::KeepMessage(const std::wstring& caption, const std::wstring& text, UINT style)
{
    mMessages += caption + L": " + text + L"\n";
    // The icon is a number within the style, not a set of flags: MB_ICONWARNING (0x30) contains
    // the bit of MB_ICONERROR (0x10). It must be masked out and compared whole.
    const UINT icon = style & MB_ICONMASK;
    if (icon == MB_ICONERROR || icon == MB_ICONWARNING)
        ++mFaults;
    switch (style & MB_TYPEMASK) {
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    case MB_YESNO:
    case MB_YESNOCANCEL:
        return IDYES;
    case MB_RETRYCANCEL:
        return IDRETRY;
    default:
        return IDOK;
    }
}

// S_FALSE means that no stored value was refused.
HRESULT NXDocBatchJob::GetRefusedStoredValue(LONG* id, BSTR* value)
{
    if (!id || !value)
        return E_POINTER;
    *id = -1;
    *value = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        const auto& refused = mDocument.GetPersist().GetRefusedValue();
        if (!refused)
            return S_FALSE;
        *value = SysAllocStringLen(refused->value.data(), static_cast<UINT>(refused->value.size()));
        // The id is written only after the copy has succeeded, so on failure it is still -1.
        if (!*value)
            return E_OUTOFMEMORY;
        *id = refused->id;
        return S_OK;
    });
}

} // namespace NX::Doc
