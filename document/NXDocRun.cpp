// The road of one analysis through the document: the region, the expressions on the formula
// objects, the runner driven record by record in steps under the host's progress display,
// and what follows a run (current event, peak markers, views); the current event with its
// comment and position; the host events that clear or re-run the analysis.
#include "document/NXDoc.h"

#include "document/NXDocBatchJob.h"

#include "base/Bitset.h"
#include "base/ResourceString.h"
#include "base/XKVT.h"
#include "document/DrevikDataChildData.h"
#include "document/EventDrawClass.h"
#include "document/ExpressionBuilder.h"
#include "document/FormulaCalcTypeId.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "document/ShowComment2Msg.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/EventDataCommentSource.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/HostProgress.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/IHostChannelDependencies.h"
#include "platform/hostapi/IHostDataFile.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostProgress.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IHostSelection.h"
#include "platform/hostapi/IVYDetectionSettings.h"
#include "platform/owl/UniqueHandle.h"

#include <oleauto.h>

#include <algorithm>
#include <cwchar>
#include <string>

namespace NX::Doc {

namespace {

constexpr UINT kRunCaptionString = 119; // "Norvex"
constexpr UINT kNoMemoryString = 150;   // "Not enough memory for the whole analysis. ..."
constexpr LONG kRegionNone = -1;
// SetCurrentEvent's flags.
constexpr uint32_t kSelectRow = 0x80000000u;
constexpr uint32_t kShowPosition = 0x40000000u;
constexpr uint32_t kShowComment = 0x20000000u;
constexpr uint32_t kCommentExtra = 0x10000000u;
// The flags word of a comment handed to the host's trace view, and its extra bit.
constexpr LONG kCommentMessageFlags = 0x60000000;
constexpr LONG kCommentMessageExtra = static_cast<LONG>(0x80000000u);
// Step sizes of a record walk: about 100 steps, none below 1000 ticks or above 10000.
constexpr double kStepsPerWalk = 100.0;
constexpr int64_t kMinStepTicks = 1000;
constexpr int64_t kMaxStepTicks = 10000;
constexpr LONG kViewPositionCentred = 1;

int32_t TypeOf(const SettingsCollection& settings)
{
    return settings.GetAnalysisType();
}

bool operator==(const HostPosition& a, const HostPosition& b)
{
    return a.record == b.record && a.tick == b.tick;
}

bool IsValidStart(const HostPosition& p)
{
    return p.record >= 0 && p.tick >= 0;
}

bool IsValidEnd(const HostPosition& p)
{
    return (p.record == kRegionNone && p.tick == kRegionNone) || (p.record >= 0 && p.tick >= 0);
}

bool IsBefore(const HostPosition& a, const HostPosition& b)
{
    return a.record < b.record || (a.record == b.record && a.tick < b.tick);
}

// The step of a walk over total ticks: the whole of a short walk, about a hundredth of a
// longer one, 10000 ticks of a long one; at least one tick.
int64_t StepTicks(int64_t total)
{
    const int64_t quotient = total / static_cast<int64_t>(kStepsPerWalk);
    int64_t step = quotient > kMaxStepTicks ? kMaxStepTicks : quotient >= kMinStepTicks ? quotient : total;
    return std::max<int64_t>(step, 1);
}

// The step within one record: the region's step, unless the record's own walk is longer than
// the region's samples of the source (a record without them, where the region counts 0):
// then the step that walk would have alone, so that no record takes more steps than a
// region of its length.
int64_t RecordStepTicks(int64_t regionTicks, int64_t recordWalk)
{
    return StepTicks(std::max(regionTicks, recordWalk));
}

// The progress of done ticks out of total, 0 to 100 whatever the two are (a walk may pass
// more ticks than the region counts samples of the source).
LONG ProgressPercent(int64_t done, int64_t total)
{
    if (total <= 0)
        return 100;
    const double percent = static_cast<double>(done) * 100.0 / static_cast<double>(total);
    return static_cast<LONG>(std::clamp(percent, 0.0, 100.0));
}

const StoredEvent& NoEvent()
{
    static const StoredEvent none;
    return none;
}

} // namespace

ComRef<IHostSelection> NXDoc::HostSelection() const
{
    ComRef<IHostSelection> selection;
    if (IHostDrevikDocument* data = GetDataDocument())
        if (IUnknown* object = data->GetSelectionObject())
            object->QueryInterface(IID_IHostSelection, selection.OutVoid());
    return selection;
}

IUnknown* NXDoc::RecordAccess() const
{
    return GetRecordData();
}

HostPosition NXDoc::LatestPosition() const
{
    HostPosition latest{kRegionNone, kRegionNone};
    ComRef<IHostRecordData> data;
    if (IUnknown* file = GetDataFile())
        file->QueryInterface(IID_IHostRecordData, data.OutVoid());
    HostPosition given{0, 0};
    if (data && data->GetLatestPosition(kLatestPositionFlags, &given) == S_OK)
        latest = given;
    return latest;
}

int NXDoc::ShowMessage(UINT text, UINT style)
{
    const HINSTANCE module = GetThisModuleInstance();
    const KVT::String message = KVT::LoadResourceString(module, text, true);
    const KVT::String caption = KVT::LoadResourceString(module, kRunCaptionString, true);
    // A batch job without a person to answer a box: its caller reads the message afterwards.
    if (mBatchJob && mBatchJob->KeepsMessages())
        return mBatchJob->KeepMessage(caption.ToWString(), message.ToWString(), style);
    const int answer = ::MessageBoxExW(::GetActiveWindow(), message.CStr(), caption.CStr(), style, 0);
    // A box that could not be shown (0, or -1 from its dialog) was agreed to by no one: the
    // answer is the one that changes nothing.
    if (answer > 0)
        return answer;
    switch (style & MB_TYPEMASK) {
    case MB_OK:
        return IDOK;
    case MB_YESNO:
        return IDNO;
    case MB_ABORTRETRYIGNORE:
        return IDABORT;
    default:
        return IDCANCEL;
    }
}

CycleDetector* NXDoc::GetCycleDetector()
{
    if (!GetDataDocument())
        return mRunner.get();
    if (!mRunner)
        mRunner = std::make_unique<CycleDetector>(GetDataDocument(), this);
    return mRunner.get();
}

const StoredEvent& NXDoc::GetEventRecord(uint64_t n)
{
    CycleDetector* runner = GetCycleDetector();
    return runner ? runner->GetEvent(n) : NoEvent();
}

void NXDoc::SetView(int kind, NXDocView* view)
{
    if (kind < 0 || kind > 1)
        return;
    mViews[kind].mRegistered = view != nullptr;
    mViews[kind].mView = view;
}

NXDocView* NXDoc::GetView(int kind) const
{
    return kind >= 0 && kind <= 1 && mViews[kind].mRegistered ? mViews[kind].mView : nullptr;
}

bool NXDoc::IsSampling()
{
    IHostDrevikDocument* data = GetDataDocument();
    IUnknown* object = data ? data->GetSamplingState() : nullptr;
    ComRef<IHostSamplingState> state;
    if (object)
        object->QueryInterface(IID_IHostSamplingState, state.OutVoid());
    short sampling = VARIANT_FALSE;
    return state && SUCCEEDED(state->GetState(0, &sampling)) && sampling != VARIANT_FALSE;
}

KVT::String NXDoc::SourceFormulaText()
{
    SettingsCollection& settings = GetSettings();
    const int32_t channel = settings.GetCurrentChannel();
    KVT::String text;
    GetValueText(text, GetDataFile(), MakeChannelReference(channel, kRefKindChannel));
    const int32_t type = TypeOf(settings);
    IVYDetectionSettings* detection = settings.GetDetectionSet();
    short uses = 0;
    if ((type == kGeneralUnstimulated || type == kSynaptic) && detection &&
        SUCCEEDED(detection->UsesChannelExpression(&uses)) && uses) {
        KVT::String expression;
        HRESULT made;
        {
            KVT::StringOutParam out(expression);
            made = detection->GetChannelExpression(text.GetInterface(), out);
        }
        if (SUCCEEDED(made))
            text = expression;
    }
    return text;
}

KVT::String NXDoc::DetectorFormulaText()
{
    KVT::String text;
    NX::ExpressionBuilder builder(GetSettings(), GetDataFile(), text, NX::ExpressionBuilder::kBuildDetector);
    return text;
}

void NXDoc::PutFormula(int32_t objectSetting, const KVT::String& text, PutText& kept)
{
    const int32_t object = GetSettings().GetLongValue(objectSetting);
    InstallChannelCalc(GetDataFile(), GetFormulaCalcTypeId(), text, KVT::String(),
                       MakeChannelReference(object, kRefKindObject));
    kept = PutText{object, text};
}

void NXDoc::PutSourceFormula()
{
    PutFormula(Id::kTickSourceObject, SourceFormulaText(), mPutSource);
}

void NXDoc::PutDetectorFormula()
{
    PutFormula(Id::kDetectorObject, DetectorFormulaText(), mPutDetector);
}

void NXDoc::PutBackPreviewedFormulas()
{
    if (!GetDataFile())
        return;
    const SettingsCollection& settings = GetSettings();
    const int32_t source = settings.GetLongValue(Id::kTickSourceObject);
    const int32_t detector = settings.GetLongValue(Id::kDetectorObject);
    // What this document put there; an object it has put nothing on yet gets what it would put.
    if (source >= 0)
        PutFormula(Id::kTickSourceObject, mPutSource.object == source ? mPutSource.text : SourceFormulaText(),
                   mPutSource);
    if (detector >= 0)
        PutFormula(Id::kDetectorObject,
                   mPutDetector.object == detector ? mPutDetector.text : DetectorFormulaText(), mPutDetector);
    // The measurement chain when a preview put its own there: what this document put, or the
    // analysed region's chain (nothing when none is analysed).
    const int32_t calculation = settings.GetLongValue(Id::kCalculationObject);
    if (calculation >= 0)
        PutFormula(Id::kCalculationObject,
                   mPutMeasure.object == calculation       ? mPutMeasure.text
                   : settings.GetBool(Id::kRegionAnalysed) ? MeasureFormulaText()
                                                           : KVT::String(),
                   mPutMeasure);
    NotifyDetectorObject();
}

KVT::String NXDoc::MeasureFormulaText()
{
    SettingsCollection& settings = GetSettings();
    KVT::String text;
    NX::ExpressionBuilder builder(settings, GetDataFile(), text, NX::ExpressionBuilder::kDetectorText);
    if (TypeOf(settings) == kEvokedResponse)
        builder.BuildStimulusDetector(text);
    builder.BuildCalculation(text);
    return text;
}

void NXDoc::PutMeasureFormula()
{
    PutFormula(Id::kCalculationObject, MeasureFormulaText(), mPutMeasure);
}

std::vector<int32_t> NXDoc::MarkerObjects()
{
    const SettingsCollection& settings = GetSettings();
    switch (TypeOf(settings)) {
    case kCardiacActionPotential:
    case kPopulationSpike:
    case kActionPotential:
        return {settings.GetLongValue(Id::kDetectorObject)};
    case kEvokedResponse:
        return {settings.GetLongValue(Id::kDetectorObject), settings.GetLongValue(Id::kCalculationObject)};
    default:
        return {settings.GetLongValue(Id::kCalculationObject)};
    }
}

void NXDoc::ShowPeakMarkers()
{
    const int32_t channel = GetSettings().GetCurrentChannel();
    for (int32_t object : MarkerObjects())
        if (object >= 0)
            LinkCalcChannel(RecordAccess(), object, channel);
}

void NXDoc::HidePeakMarkers()
{
    // Both objects that a type may link: a type changed since the markers were placed must
    // not leave the old type's markers behind.
    const SettingsCollection& settings = GetSettings();
    const int32_t channel = settings.GetCurrentChannel();
    for (int32_t id : {Id::kDetectorObject, Id::kCalculationObject})
        if (const int32_t object = settings.GetLongValue(id); object >= 0)
            UnlinkCalcChannel(RecordAccess(), object, channel);
}

void NXDoc::UpdateViews()
{
    for (ViewEntry& entry : mViews)
        if (entry.mRegistered && entry.mView && entry.mView->HasWindow() && !mRefreshStopped) {
            entry.mView->InvalidateView();
            entry.mView->RefreshView();
        }
    RefreshChannelCalcs();
}

bool NXDoc::StepViewRefresh(double share)
{
    if (!mRefreshProgress || mRefreshStopped)
        return mRefreshStopped;
    const LONG percent = static_cast<LONG>(std::clamp(share, 0.0, 1.0) * 100.0);
    mRefreshStopped = mRefreshProgress->Step(percent) != S_OK;
    return mRefreshStopped;
}

void NXDoc::ClearResults()
{
    SettingsCollection& settings = GetSettings();
    HidePeakMarkers();
    settings.SetBool(Id::kRegionAnalysed, false);
    settings.SetBool(Id::kNoAnalysis, true);
    if (CycleDetector* runner = GetCycleDetector())
        runner->Reset();
    // The measurement chain goes from its object until the next run puts it there again: a
    // channel that shows a parameter reads the object, and must not show the events of results
    // that are cleared. While sampling the online analysis reads on through it.
    if (!IsSampling())
        PutFormula(Id::kCalculationObject, KVT::String(), mPutMeasure);
    UpdateViews();
    if (!IsSampling())
        ResetRegion();
    settings.SetBool(Id::kRegionAnalysed, false);
    if (IHostDrevikDocument* data = GetDataDocument())
        data->RefreshChannels(0);
}

void NXDoc::ResetRegion()
{
    SettingsCollection& settings = GetSettings();
    for (int32_t id :
         {Id::kRegionStartRecord, Id::kRegionStartTick, Id::kRegionEndRecord, Id::kRegionEndTick})
        settings.SetLong(id, 0);
    RunAnalysis(true, false);
}

void NXDoc::ClearAnalysis()
{
    mCurrentEvent = 0;
    ClearResults();
    MarkModified();
    // Sampling goes on into a new open region.
    if (IsOnlineMode())
        SetOnlineMode(true, false);
}

int64_t NXDoc::CountRegionTicks(HostPosition start, HostPosition end)
{
    ComRef<IHostDataFile> file;
    if (IUnknown* data = GetDataFile())
        data->QueryInterface(IID_IHostDataFile, file.OutVoid());
    const LONG channel = GetSettings().GetCurrentChannel();
    int64_t total = 0;
    for (LONG r = start.record; r <= end.record; ++r) {
        HostRecordInfo info{};
        LONG samples = 0;
        if (!file || FAILED(file->GetRecordInfo(r, &info)) ||
            FAILED(file->GetSampleCount(kLatestPositionFlags, &info, channel, &samples)))
            samples = 0;
        total += int64_t{r == end.record ? end.tick : samples} - (r == start.record ? start.tick : 0);
    }
    return total;
}

void NXDoc::ChooseRunRegion(bool useStoredRegion, HostPosition& start, HostPosition& end)
{
    const SettingsCollection& settings = GetSettings();
    start = {0, 0};
    end = {0, 0};
    if (useStoredRegion) {
        start = {settings.GetLongValue(Id::kRegionStartTick), settings.GetLongValue(Id::kRegionStartRecord)};
        end = {settings.GetLongValue(Id::kRegionEndTick), settings.GetLongValue(Id::kRegionEndRecord)};
    } else if (settings.GetBool(Id::kAnalyseSelection)) {
        const ComRef<IHostSelection> selection = HostSelection();
        HostPosition from{0, 0};
        HostPosition to{0, 0};
        if (selection && selection->GetSelection(0, &from, &to) == S_OK) {
            start = from;
            end = to;
        }
    } else {
        const HostPosition latest = LatestPosition();
        if (latest.record >= 0)
            end = latest;
    }
    if (!useStoredRegion && settings.GetBool(Id::kOnline))
        end = {kRegionNone, kRegionNone};
}

void NXDoc::StoreRunRegion(HostPosition start, HostPosition end)
{
    SettingsCollection& settings = GetSettings();
    const OWL::TWaitCursor wait;
    settings.SetLong(Id::kRegionStartRecord, start.record);
    settings.SetLong(Id::kRegionStartTick, start.tick);
    settings.SetLong(Id::kRegionEndRecord, end.record);
    settings.SetLong(Id::kRegionEndTick, end.tick);
    settings.SetBool(Id::kRegionAnalysed, true);
    settings.SetBool(Id::kNoAnalysis, false);
}

void NXDoc::PutRunFormulas()
{
    PutSourceFormula();
    PutDetectorFormula();
    PutMeasureFormula();
    NotifyDetectorObject();
}

void NXDoc::NotifyDetectorObject()
{
    HostNotificationKey notice{};
    GetHostDocEventId52(&notice, static_cast<uint64_t>(MakeChannelReference(
                                     GetSettings().GetLongValue(Id::kDetectorObject), kRefKindObject)));
    SendHostNotification(notice);
}

namespace {

// How the walk of one record ended: stopped by a failed step (a failed read among them), or
// cancelled by the user at a step.
struct RecordWalk
{
    bool ok = true;
    bool readFailed = false;
    bool cancelled = false;
};

// Walks ticks [at, last) of record r in steps of the region's size, telling the progress
// display after each; done counts the region's ticks walked out of total.
RecordWalk WalkRecord(CycleDetector& runner, IHostProgress* progress, LONG r, int64_t at, int64_t last,
                      int64_t total, int64_t& done)
{
    RecordWalk walk;
    walk.ok = runner.PrepareRecord(r, static_cast<int32_t>(at), false);
    const int64_t stepTicks = RecordStepTicks(total, last - at);
    while (at < last && walk.ok) {
        const int64_t step = std::min(last - at, stepTicks);
        at += step;
        done += step;
        walk.ok = runner.EnumerateTo(static_cast<int32_t>(at));
        walk.readFailed = !walk.ok;
        const LONG percent = ProgressPercent(done, total);
        // Only the user cancels; a host without a display lets the run go to its end.
        if (progress && progress->Step(percent) != S_OK) {
            walk.cancelled = true;
            break;
        }
    }
    runner.EndRecord();
    return walk;
}

} // namespace

bool NXDoc::WalkRunRegion(CycleDetector* runner, IHostProgress* progress, HostPosition start,
                          HostPosition working, int64_t total)
{
    int64_t done = 0;
    // One chain for the whole walk, each record read through it from a new state: a chain made
    // for every record would cost thousands of short records far more than their samples.
    struct KeptGetter
    {
        CycleDetector* runner;
        explicit KeptGetter(CycleDetector* r) : runner(r)
        {
            if (runner)
                runner->KeepGetter(true);
        }
        ~KeptGetter()
        {
            if (runner)
                runner->KeepGetter(false);
        }
        KeptGetter(const KeptGetter&) = delete;
        KeptGetter& operator=(const KeptGetter&) = delete;
    } kept(runner);
    ComRef<IHostRecordData> data;
    if (IUnknown* file = GetDataFile())
        file->QueryInterface(IID_IHostRecordData, data.OutVoid());
    for (LONG r = start.record; runner && r <= working.record; ++r) {
        if (progress) {
            wchar_t block[32];
            std::swprintf(block, 32, L"Block %ld", static_cast<long>(r) + 1);
            const OWL::TBstrHandle text(SysAllocString(block));
            progress->SetText(text.Get());
        }
        LONG length = 0;
        if (!data || FAILED(data->GetRecordLength(0, r, &length)))
            length = 0;
        const int64_t at = r == start.record ? start.tick : 0;
        const int64_t last = r == working.record ? working.tick : length;
        const RecordWalk walk = WalkRecord(*runner, progress, r, at, last, total, done);
        if (!walk.ok) {
            ClearResults();
            mLastRunResult = kBatchRunStopped;
            if (walk.readFailed)
                ShowMessage(kNoMemoryString, MB_ICONERROR);
            return walk.cancelled;
        }
        if (walk.cancelled)
            return true;
        // A record walked from its first tick to its end holds every event its chain gives.
        if (at == 0 && last == length)
            runner->MarkWholeRecord(r, length);
    }
    return false;
}

void NXDoc::FinishRun(CycleDetector* runner, IHostProgress* progress, bool cancelled)
{
    if (cancelled)
        mLastRunResult = kBatchRunStopped;
    else if (mLastRunResult != kBatchRunStopped)
        mLastRunResult = runner ? kBatchRunDone : kBatchRunStopped;
    if (cancelled) {
        ClearResults();
    } else if (progress) {
        const OWL::TBstrHandle text(SysAllocString(L"Updating Views"));
        progress->SetText(text.Get());
    }
    const uint64_t count = runner ? runner->GetEventCount() : 0;
    if (mCurrentEvent >= count)
        mCurrentEvent = count ? count - 1 : 0;
    if (GetSettings().GetBool(Id::kShowPeakMarkers) && !cancelled)
        ShowPeakMarkers();
    if (cancelled) {
        UpdateViews();
        return;
    }
    // The views of many events take a while: the display steps meanwhile, and a Stop heard
    // then stops the run as one heard during the walk does.
    mRefreshProgress = progress;
    mRefreshStopped = false;
    UpdateViews();
    const bool stopped = mRefreshStopped;
    mRefreshProgress = nullptr;
    mRefreshStopped = false;
    if (stopped) {
        mLastRunResult = kBatchRunStopped;
        mCurrentEvent = 0;
        ClearResults();
    }
}

bool NXDoc::RunAnalysis(bool useStoredRegion, bool enable)
{
    if (mRunning)
        return false;
    ScopedFlag running(mRunning);

    const int32_t channel = GetSettings().GetCurrentChannel();
    if (DrevikDataChildData* child = mPersist.GetChildData())
        child->SetSourceRef(SourceRef{channel, kSourceRefFlags}.ToBits());
    EnableAnalysisObject(enable);

    HostPosition start{0, 0};
    HostPosition end{0, 0};
    ChooseRunRegion(useStoredRegion, start, end);
    ClearResults();
    mLastRunResult = kBatchRunNotStarted;

    // An end before the start is as empty as one equal to it.
    const bool open = end.record == kRegionNone && end.tick == kRegionNone;
    if (start == end || !IsValidStart(start) || !IsValidEnd(end) || (!open && IsBefore(end, start)))
        return false;
    StoreRunRegion(start, end);

    // The data's end bounds the walk: a stored end beyond it (a stream from elsewhere, a host
    // that filled nothing) would walk records that are not there.
    HostPosition working = end;
    const HostPosition latest = LatestPosition();
    if (working.record == kRegionNone || IsBefore(latest, working))
        working = latest;

    PutRunFormulas();
    const int64_t total = std::max<int64_t>(CountRegionTicks(start, working), 0);
    ComRef<IHostProgress> progress;
    CreateHostProgress(progress, L"Processing", L"", nullptr, L"");
    CycleDetector* runner = GetCycleDetector();
    const bool cancelled = WalkRunRegion(runner, progress.Get(), start, working, total);
    FinishRun(runner, progress.Get(), cancelled);
    return true;
}

void NXDoc::SetCurrentEvent(uint64_t n, uint32_t flags)
{
    mCurrentEvent = n;
    if (NXDocView* analysis = GetView(0))
        analysis->RefreshView();
    if ((flags & kSelectRow) != 0)
        if (NXDocView* table = GetView(1)) {
            ScopedFlag guard(table->SelectionGuard());
            table->SelectRows(n + 1, n + 2);
        }
    const StoredEvent& event = GetEventRecord(n);
    if (event.mRecord == CycleDetector::kNoRecord)
        return;
    const LONGLONG position = MakeHostPosition(event.mRecord, event.mEvent.mTick);
    if ((flags & kShowPosition) != 0) {
        ComRef<IHostDataFile> file;
        if (IUnknown* data = GetDataFile())
            data->QueryInterface(IID_IHostDataFile, file.OutVoid());
        double time = 0.0;
        if (file && SUCCEEDED(file->GetTimeOfPosition(position, &time)))
            ShowPositionInHost(time);
    }
    if ((flags & kShowComment) != 0)
        ShowEventComment(position, (flags & kCommentExtra) != 0);
}

bool NXDoc::ShowPositionInHost(double time)
{
    ComRef<IHostDocument> host;
    if (IHostDrevikDocument* data = GetDataDocument())
        data->QueryInterface(IID_IHostDocument, host.OutVoid());
    ComRef<IUnknown> object;
    ComRef<IHostViewPosition> views;
    if (host && SUCCEEDED(host->GetChildObject(GetHostPropertyId2(), 0, object.Out())) && object)
        object->QueryInterface(IID_IHostViewPosition, views.OutVoid());
    if (views)
        views->ShowPosition(time, kViewPositionCentred);
    return true;
}

void NXDoc::ShowEventComment(LONGLONG position, bool extra)
{
    if (!GetSettings().GetBool(Id::kShowPeakMarkers))
        return;
    ComRef<IHostRecordData> data;
    if (IUnknown* file = GetDataFile())
        file->QueryInterface(IID_IHostRecordData, data.OutVoid());
    if (!data)
        return;
    EventDataCommentSource source(data.Get(), HostPositionRecord(position),
                                  MakeChannelReference(GetSettings().GetCurrentChannel(), kRefKindChannel),
                                  HostPositionTick(position));
    IDrevikComment* made = nullptr;
    if (source.CreateComment(&made) != S_OK || !made)
        return;
    auto comment = ComRef<IDrevikComment>::Adopt(made);
    auto message = ComRef<ShowComment2Msg>::Adopt(
        ShowComment2Msg::Create(comment.Get(), kCommentMessageFlags | (extra ? kCommentMessageExtra : 0)));
    Send(nullptr, static_cast<IMessage*>(message.Get()));
}

void NXDoc::OnCommentSelected(std::uint64_t comment)
{
    auto* object = reinterpret_cast<IUnknown*>(static_cast<uintptr_t>(comment));
    ComRef<IDrevikComment> selected;
    if (!object || FAILED(object->QueryInterface(IID_IDrevikComment, selected.OutVoid())))
        return;
    LONG type = 0;
    if (FAILED(selected->GetDrawType(&type)))
        return;
    const auto id = static_cast<unsigned long>(type);
    const unsigned long family = static_cast<unsigned long>(TypeIndexClass<&NX::NXEventDrawGUID>::GetIndex());
    if ((id >> 16) != family || (id & 0xFFFF) > 2)
        return;
    LONGLONG position = 0;
    LONG channel = 0;
    LONG key = 0;
    KVT::String text;
    {
        KVT::StringOutParam out(text);
        if (FAILED(selected->GetComment(&position, &channel, &key, out)))
            return;
    }
    long k = 0;
    if (std::swscanf(text.CStr(), L"NX: Peak %ld", &k) != 1 &&
        std::swscanf(text.CStr(), L"NX: Population Spike %ld", &k) != 1)
        return;
    // The texts number events from 1: anything below names no event.
    if (k < 1)
        return;
    SetCurrentEvent(static_cast<uint64_t>(k) - 1, kSelectRow);
}

void NXDoc::OnChannelCleared(std::uint32_t channel)
{
    if (static_cast<int32_t>(channel) != GetSettings().GetCurrentChannel())
        return;
    mCurrentEvent = 0;
    ClearResults();
    RefreshChannelCalcs();
}

bool NXDoc::OnChannelsChanged(std::uint32_t channel)
{
    KVT::Bitset affected;
    ComRef<IHostChannelDependencies> dependencies;
    if (IUnknown* file = GetDataFile())
        file->QueryInterface(IID_IHostChannelDependencies, dependencies.OutVoid());
    if (dependencies) {
        KVT::Bitset all;
        const HRESULT asked = dependencies->GetDependents(0, static_cast<LONG>(channel), 0xFFFF,
                                                          affected.ReceiveSlot(), all.ReceiveSlot());
        affected.AdoptReceived();
        all.AdoptReceived();
        if (FAILED(asked))
            affected.ClearAll();
    }
    affected.SetBit(channel);
    const int32_t source = GetSettings().GetCurrentChannel();
    if (source < 0 || !affected.TestBit(static_cast<uint32_t>(source)))
        return false;
    if (IsSampling()) {
        ClearResults();
    } else if (HasAnalysis()) {
        RunAnalysis(true, true);
        RefreshChannelCalcs();
    }
    return true;
}

void NXDoc::OnChannelsChangedInView(std::uint32_t, std::uint32_t, std::uint32_t channel)
{
    if (OnChannelsChanged(channel))
        if (NXDocView* table = GetView(1))
            table->RefreshView();
}

void CreateHostProgress(ComRef<IHostProgress>& progress, const wchar_t* title, const wchar_t* text, void*,
                        const wchar_t* detail)
{
    KVT::OpenHostProgress(progress, title, text, detail);
}

} // namespace NX::Doc
