// The analysis document: the host child document that the module keeps on each data file on
// which the user switches it on. It reaches the settings through its persistent stream, keeps
// three host calculation objects on the data file for the analysis, takes part in the host's
// analysis manager, and serves the views and dialogs. Its analysis run, commands and online
// mode are in the files named after them (NXDocRun.cpp and the like).
#pragma once

#include "document/AnalysisClientBase.h"
#include "document/CycleDetector.h"
#include "document/DocEventPlotData.h"
#include "document/EventPlotSource.h"
#include "document/IDocViewFactory.h"
#include "document/INXBatchJob.h"
#include "document/IPersistSettingsOwner.h"
#include "document/ParamTable.h"
#include "document/PersistSettings.h"
#include "hostclient/HUXDocument.h"
#include "hostclient/HUXDocumentClassBase.h"
#include "hostclient/INXDocInterface.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IOnlineDataSource.h"

#include <cfloat>
#include <cstdint>
#include <memory>

#include "platform/hostapi/ComRef.h"

struct IHostProgress;
struct IHostSelection;
struct ITableStoredRowInfo;
class TVF_TableViewMgr;

namespace NX::Doc {

class NXDocBatchJob;
class SettingsCollection;

// What the settings dialog opens on: the host's current position and its timing, and the
// source channel's value range in that position's record.
struct SettingsDialogContext
{
    HostPosition position{INT32_MAX, INT32_MAX};
    double secondsPerTick = 0.0;
    double rangeMaximum = DBL_MAX;
    double rangeMinimum = -DBL_MAX;
};

// One modal run of the settings dialog: it edits settings (the document's copy) and returns
// IDCANCEL to have them dropped, anything else to have the document take them over.
struct SettingsDialogRequest
{
    HWND parent;
    IHostDrevikDocument* dataDocument;
    SettingsDialogContext context;
    int32_t initialPage;
    SettingsCollection& settings;
};
using SettingsDialogRun = INT_PTR (*)(SettingsDialogRequest& request);
// The modal run every new document starts with; returns the one it replaces.
SettingsDialogRun SetDefaultSettingsDialogRun(SettingsDialogRun run);
SettingsDialogRun GetDefaultSettingsDialogRun();

// What the document asks of its two views (the Analysis View, entry 0, and the Table View,
// entry 1), which fill their entries when their windows are set up and clear them when the
// windows go.
class NXDocView
{
public:
    // The view's window is there.
    virtual bool HasWindow() const = 0;
    // TWindow::Invalidate with erasing.
    virtual void InvalidateView() = 0;
    // Re-reads the document (current event, events).
    virtual void RefreshView() = 0;
    // Table View: selects rows first to end (excluded) of its main grid; true while the view
    // itself changes its selection (its re-entry flag).
    virtual void SelectRows(uint64_t, uint64_t) {}
    virtual bool& SelectionGuard() = 0;

protected:
    ~NXDocView() = default;
};

class NXDoc : public AnalysisManager::AnalysisClientBase<NXDoc>,
              public DrevikChildDocument,
              public IOnlineDataSink,
              public INXDocInterface,
              public IPersistSettingsOwner
{
public:
    // Made by the document class (HUXDocument::Create): hostObject is the host's data document.
    NXDoc(IUnknown* hostObject, IUnknown* documentClass, unsigned long flags);
    ~NXDoc() override;

    // IUnknown of every face.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseDocument(); }

    // ICustomDocument
    // Deletes the formula objects while the data file can still be reached, then lets go of it.
    HRESULT STDMETHODCALLTYPE Detach() override;
    // Index 0, kind 2: the online-sink face; anything else none and S_FALSE.
    HRESULT STDMETHODCALLTYPE GetSubObject(unsigned long index, unsigned long kind, unsigned long* value,
                                           IUnknown** object) override;
    // Runs when the host has put the document on its data file, and again from Restore.
    HRESULT STDMETHODCALLTYPE Attached() override;

    // IOnlineDataSink: the host's sampling while the document is advised (setting 2009 on).
    HRESULT STDMETHODCALLTYPE GetOnlineInfo(LONGLONG* info, short* flag) override;
    HRESULT STDMETHODCALLTYPE OnSamplingStarted(LONG, LONG, LONG) override;
    // E_FAIL when the data file cannot resolve the record.
    HRESULT STDMETHODCALLTYPE OnRecordStarted(ULONG record, LONGLONG reference, double startTime,
                                              LONGLONG position, LONGLONG, LONG, short flag) override;
    HRESULT STDMETHODCALLTYPE OnDataAdded(LONG count) override;
    HRESULT STDMETHODCALLTYPE OnRecordEnded(LONG, LONG, LONG) override;
    HRESULT STDMETHODCALLTYPE OnSamplingStopped(short, LONG, LONG) override;
    HRESULT STDMETHODCALLTYPE OnRecordUpdated(LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetOnlineInterval(LONG* ms) override;
    HRESULT STDMETHODCALLTYPE GetOnlineIntervalFor(LONG, LONG, LONG, LONG* ms) override;

    // Online mode on or off (store: setting 2009 takes the new state and the change is
    // reported); a stored analysis that ends before the data does is cleared after asking.
    void SetOnlineMode(bool on, bool store);
    // Advised to the data file while 2009 is on, else not.
    void UpdateOnlineAdvise();
    void ExecOnlineMode();
    void StateOnlineMode(IHUXCommandState& state);
    // Host events 14 and 16: data at or before the region's end went away or changed.
    void OnDataRemoved(std::uint64_t position);
    void OnDataReplaced(std::uint64_t position);

    // The analysis manager's client.
    int Register(std::uint32_t first, std::uint32_t second) override;
    void ReportRegion(std::uint32_t value) override;
    void Discard(std::uint32_t value) override;
    void Restore(std::uint32_t value) override;

    // The first ready event whose first two values agree registers the document with the
    // analysis manager; every later one does nothing.
    void OnDocumentReady(std::uint32_t a, std::uint32_t b, std::uint32_t c);
    // Host event 4: the document hears it and does nothing.
    void OnHostEvent4() {}

    // The analysis run over the stored region or a new one (whole channel or the host's
    // selection). True when a run took place, also when it failed or was cancelled inside;
    // false when refused (a run in progress) or the region is empty or invalid.
    bool RunAnalysis(bool useStoredRegion, bool enable);
    // Empties the results (markers, runner, 2011 off, 2012 on) and, when the host is not
    // sampling, the region.
    void ClearResults();
    void ResetRegion();
    // The current event 0, the results cleared, the change reported; in online mode a new
    // open region for sampling.
    void ClearAnalysis();
    void UpdateViews();
    // While a finished run refreshes the views, a long piece of it (the Table View's summary
    // over every row) tells how far it got, share 0 to 1: the run's display steps, so that the
    // windows answer. True once the person watching stopped the run: the piece ends there, and
    // the run ends as a stopped one. Outside a run's end it costs nothing and answers false.
    bool StepViewRefresh(double share);
    void RefreshChannelCalcs();
    void PutSourceFormula();
    void PutDetectorFormula();
    void PutMeasureFormula();
    // The settings dialog's previews put their own texts on the source and detector objects
    // (and the Evoked Response preview its measurement chain on the calculation object): a
    // dialog that hands nothing over puts back what this document had put there, so that the
    // analysis's markers and computed channels are what they were.
    void PutBackPreviewedFormulas();
    void ShowPeakMarkers();
    void HidePeakMarkers();
    // Flags: bit 31 selects the event's Table View row, bit 30 shows its position in the
    // host's views, bit 29 its comment (bit 28 passed on with it).
    void SetCurrentEvent(uint64_t n, uint32_t flags);
    void ShowEventComment(LONGLONG position, bool extra);
    bool ShowPositionInHost(double time);
    uint64_t GetCurrentEvent() const { return mCurrentEvent; }
    bool IsRunning() const { return mRunning; }
    // How the last analysis run ended: kBatchRunDone, kBatchRunNotStarted or kBatchRunStopped.
    LONG GetLastRunResult() const { return mLastRunResult; }
    // Whether the host samples into the data file.
    bool IsSampling();

    // Host events.
    void OnCommentSelected(std::uint64_t comment);
    void OnChannelCleared(std::uint32_t channel);
    bool OnChannelsChanged(std::uint32_t channel);
    void OnChannelsChangedEvent(std::uint32_t channel) { OnChannelsChanged(channel); }
    void OnChannelsChangedInView(std::uint32_t, std::uint32_t, std::uint32_t channel);

    // The runner, made on first use (null without a host data document).
    CycleDetector* GetCycleDetector();
    // Event n, or the empty record when n is not below the event count.
    const StoredEvent& GetEventRecord(uint64_t n);

    // The Table View's data over the runner, made once by the view factory when there is a
    // runner; null without either.
    IDocTableData* EnsureTableViewData();
    // Its row information with a reference, or null.
    void GetTableViewData(ITableStoredRowInfo** rows);
    // The table view manager (default column width 100), made once; no reference added.
    TVF_TableViewMgr* GetTableViewMgr();

    // What the Analysis View draws of the current event; made with the document.
    EventPlotSource& GetEventPlotSource() { return *mPlotSource; }

    // The views' entries (kind 0 the Analysis View, 1 the Table View).
    void SetView(int kind, NXDocView* view);
    NXDocView* GetView(int kind) const;
    // Commands that are always available.
    void StateEnabled(IHUXCommandState& state);

    // Commands, their states and the command messages.
    void ExecSettings();
    void ExecAnalysisView();
    void ExecTableView();
    void ExecPeakMarkers();
    void StatePeakMarkers(IHUXCommandState& state);
    void ExecAnalyze();
    void StateAnalyze(IHUXCommandState& state);
    void ExecClearAnalysis();
    void StateClearAnalysis(IHUXCommandState& state);
    void ExecHelp();
    void ExecReselect();
    void StateReselect(IHUXCommandState& state);
    // The message handlers answer S_OK: the message is taken.
    HRESULT MsgAnalyze();
    HRESULT MsgCopyToDataSheet();
    HRESULT MsgClearAnalysis();
    // Analyze: a new region from the settings, then the views.
    void AnalyzeNow();
    // initialPage goes to the dialog as it is; parent null: the host's main window.
    void ShowSettingsDialog(int32_t initialPage, HWND parent);
    // The modal run of this document's settings dialog.
    void SetSettingsDialogRun(SettingsDialogRun run) { mSettingsDialogRun = run; }

    // A change of settings or results: the manager hears of it, and the stream is handed to
    // the host to be saved with the data file.
    void MarkModified();
    // Hands the stream to the host once, unless it was loaded from the data file.
    void RegisterPersistence();

    // The three host calculation objects on the data file (ids in 2023, 2024 and 2025).
    // Objects that a stored id still names are kept: only missing ones are made.
    void CreateFormulaObjects();
    void DeleteFormulaObjects();
    // Turns the detector object (2024) on or off and gives it its title again.
    void EnableAnalysisObject(bool on);

    SettingsCollection& GetSettings() { return mPersist.GetSettings(); }
    PersistSettings& GetPersist() { return mPersist; }
    const ParamTable& GetParams() const { return mParams; }

    // The source channel's unit text and SI prefix code; empty text and 0 without one.
    void GetSourceUnits(KVT::String& unit, int32_t& prefixCode) const;
    // Settings 2009 and 2011.
    bool IsOnlineMode() const;
    bool HasAnalysis() const;

    // IPersistSettingsOwner: the Table View's records are empty until the table view manager
    // and the Table View data take them over.
    bool IsPersistRegistered() const override { return mPersistRegistered; }
    const ParamTable& GetParamTable() const override { return mParams; }
    int32_t GetChannelCount() const override;
    void SaveTableState(KVT::BinOStream& out) override;
    HRESULT LoadTableState(KVT::BinIStream& in) override;
    void SaveColumnFormats(KVT::BinOStream& out) override;
    bool LoadColumnFormats(KVT::BinIStream& in) override;

    // The document class fills its command list (the document commands come with their
    // handlers).
    static void InitialiseCommands(HUXCommandListField& list, InterfaceArray<IHUXCommand>& commands);

    HUX_DECLARE_EVENT_TABLE();

private:
    // The data file's document information, or null.
    ComRef<IHostDocumentInfo> DocumentInfo() const;
    // The analysis manager through the site's host context, or null.
    ComRef<IAnalysisManager> FindAnalysisManager(std::uint32_t first, std::uint32_t second);
    // Registered with the manager or loaded from the data file, and the manager says the
    // document takes part.
    bool IsActiveClient();
    bool ManagerSaysActive();
    // "Norvex (Channel n)" of the current source channel.
    KVT::String FormulaObjectTitle();
    // The formula objects a marker links for the analysis type.
    std::vector<int32_t> MarkerObjects();
    void LinkMarkers(bool link);
    IUnknown* RecordAccess() const;
    // The host's selection of the data document, or null.
    ComRef<IHostSelection> HostSelection() const;
    // The end of the data (record -1 when there is none).
    HostPosition LatestPosition() const;
    // The region's ticks of the source channel, and the records between, walked.
    int64_t CountRegionTicks(HostPosition start, HostPosition end);
    // The steps of an analysis run. The region to analyse: the stored one, the host's
    // selection, or up to the data's end; open-ended while sampling online.
    void ChooseRunRegion(bool useStoredRegion, HostPosition& start, HostPosition& end);
    // The region kept in the settings as analysed.
    void StoreRunRegion(HostPosition start, HostPosition end);
    // The three formulas put on their objects, and the host told of the detector object.
    void PutRunFormulas();
    void NotifyDetectorObject();
    // A formula object's text as the document puts it (setting 2023 and 2024 name the objects).
    KVT::String SourceFormulaText();
    KVT::String DetectorFormulaText();
    // The measurement chain over the detector object, as PutMeasureFormula puts it.
    KVT::String MeasureFormulaText();
    // A text put on the object of a setting; the text and the object it went on.
    struct PutText
    {
        int32_t object = -1;
        KVT::String text;
    };
    void PutFormula(int32_t objectSetting, const KVT::String& text, PutText& kept);
    // The runner walks the records of [start, working] with the progress display; a record
    // that fails stops the run with the results cleared. True when the user cancelled.
    bool WalkRunRegion(CycleDetector* runner, IHostProgress* progress, HostPosition start,
                       HostPosition working, int64_t total);
    // How the run ended, the current event kept among the events found, the markers and views.
    void FinishRun(CycleDetector* runner, IHostProgress* progress, bool cancelled);
    // A message box of the document: the active window as owner, caption string 119.
    // The button that closed it.
    int ShowMessage(UINT text, UINT style);

    PersistSettings mPersist;
    bool mPersistRegistered = false;
    // The settings collection of the data file keeps a pointer to its table and outlives the
    // document: the process's table serves both.
    const ParamTable& mParams;
    bool mFirstReady = true;
    bool mRunning = false;
    LONG mLastRunResult = kBatchRunNotStarted;
    // The run's display while its end refreshes the views, and whether a step of it was stopped.
    IHostProgress* mRefreshProgress = nullptr;
    bool mRefreshStopped = false;
    uint64_t mCurrentEvent = 0;
    bool mNotifyManager = true;
    PutText mPutSource;
    PutText mPutDetector;
    PutText mPutMeasure;
    // Online mode: the record being sampled, the host's key of it, whether it is analysed,
    // whether one is open, and its ticks so far; the runner is prepared at the next data.
    bool mPreparePending = false;
    bool mSampling = false;
    int32_t mOnlineRecord = 0;
    LONGLONG mOnlineRecordKey = 0;
    short mOnlineActive = 0;
    bool mInRecord = false;
    uint64_t mOnlineTicks = 0; // ticks of the online record so far
    std::unique_ptr<CycleDetector> mRunner;
    struct ViewEntry
    {
        bool mRegistered = false;
        NXDocView* mView = nullptr;
    };
    ViewEntry mViews[2];
    SettingsDialogRun mSettingsDialogRun;
    IDocViewFactory* mViewFactory;
    ComRef<IDocTableData> mTableData;
    ComRef<TVF_TableViewMgr> mTableViewMgr;
    DocEventPlotData mPlotData{*this};
    std::unique_ptr<EventPlotSource> mPlotSource;
    // The batch-job face, made on first request.
    std::unique_ptr<NXDocBatchJob> mBatchJob;
};

// The message classes "NX_Analyze", "NX_TableView_CopyToDataSheet" and "NX_ClearAnalysis",
// made once, in this order.
void BuildMessageClasses();

// The document class: "Norvex Document", registered first. A new one with one reference.
ICustomDocClass* CreateNXDocClass();

// The analysis document on a host object (a host document), with a reference for the caller,
// who holds it for as long as it keeps the document; null when the host object has none.
ComRef<NXDoc> FindNXDoc(IUnknown* hostObject);

// Opens the module's help on the host's help for the context.
HRESULT ShowNorvexHelp(void* unused, const wchar_t* context);
// Opens the host's progress display into progress (whatever it held is released); null
// when the host has none.
void CreateHostProgress(ComRef<IHostProgress>& progress, const wchar_t* title, const wchar_t* text,
                        void* unused, const wchar_t* detail);
const KVT::String& GetTableViewClassTitle();
// The running OWL application's name, or an empty text.
KVT::String GetAppName();

// Sets a re-entry flag when it was clear and clears it on leaving only when it set it.
class ScopedFlag
{
public:
    explicit ScopedFlag(bool& flag) : mFlag(flag), mSet(!flag) { mFlag = true; }
    ~ScopedFlag()
    {
        if (mSet)
            mFlag = false;
    }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;
    // The flag was clear: this guard set it.
    bool Entered() const { return mSet; }

private:
    bool& mFlag;
    bool mSet;
};

} // namespace NX::Doc
