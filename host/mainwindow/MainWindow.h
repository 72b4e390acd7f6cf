// The stand-in host's main window over one data document and its module document: the menus
// File, Edit and View, the menus of the document class's command list, the trace view, and
// the views the document asks for (message 0x80010000), each in a host window it owns.
#pragma once

#include "document/INXBatchJob.h"
#include "host/StandInHost.h"
#include "host/app/ObjectWindowProc.h"
#include "host/data/DataDocument.h"
#include "host/docview/Commands.h"
#include "host/docview/ViewSites.h"
#include "host/mainwindow/ChannelCalcChooser.h"
#include "host/mainwindow/ProgressWindow.h"
#include "host/mainwindow/ResultWindows.h"
#include "host/traceview/TraceView.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICustomDocument.h"
#include "platform/hostapi/IDocView.h"
#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace Host {

// Host document event (of the host document events' type): a comment of the trace view was selected.
inline constexpr unsigned long kCommentSelectedEvent = 44;
// Host document event the module's document sends when it has put an analysis's expressions on
// its objects: the run follows at once.
inline constexpr unsigned long kAnalysisStartedEvent = 52;

// The status bar's word after an analysis: how many events it found, or that it found nothing.
std::wstring AnalysisResultText(size_t events);
// The same for a run that ended as the document's run result says (done, not started for an
// empty region, stopped and cleared).
std::wstring AnalysisRunText(long runResult, uint64_t events);
// The status bar's word after the user stopped a run: where the progress stood (its percentage
// and its text, such as "Block 3") and what the stopped run kept.
std::wstring AnalysisStoppedText(long percent, const std::wstring& where);

// Where a view's window of that size goes: beside the main window, right of it, below it, left
// of it and then above it, on the first spot inside the work area that no open view takes;
// where none is free, over the main window (owned, it stays in front of it), made as small as
// leaves room for another view side by side or stacked with it, where no open view is and the
// least of the main window is covered; where not even that is free, over the main window a
// little lower for each view open. Always inside the work area.
RECT PlaceViewWindow(const RECT& main, SIZE size, const RECT& workArea, const std::vector<RECT>& taken);

class MainWindow
{
public:
    enum MenuCommand : UINT {
        kCmdPrint = 100,
        kCmdExit,
        kCmdCopy,
        kCmdSelectAll,
        kCmdZoomIn,
        kCmdZoomOut,
        kCmdPreviousRecord,
        kCmdNextRecord,
        kCmdSaveSettings,
        kCmdSaveSettingsAs,
        kCmdChannelCalculation,
        kCmdRemoveChannelCalculation,
        kFirstModuleCommand = 1000, // then one id per entry of the command list
    };

    // What keeps the analysis document's settings in a file, for File > Save Settings and for
    // Exit, which asks before it drops changed settings.
    class SettingsKeeper
    {
    public:
        virtual ~SettingsKeeper() = default;
        // The file that Save Settings writes; empty when it asks for one.
        virtual std::wstring File() const = 0;
        // Writes the settings to File(), or with askForFile to a file the user names; false
        // when nothing was written (the user cancelled, or the write failed and was told).
        virtual bool Save(HWND owner, bool askForFile) = 0;
        // True when the settings differ from those last loaded or saved.
        virtual bool Changed() = 0;
    };

    MainWindow(StandInHost& host, DataDocument& document, ICustomDocument* moduleDocument,
               ICustomDocClass* documentClass, const std::wstring& title);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Window() const { return mWindow; }
    // The module's document the window shows.
    ICustomDocument* Document() const { return mModuleDocument.Get(); }
    TraceView& Trace() { return *mTrace; }
    HMENU Menu() const { return GetMenu(mWindow); }
    HACCEL Accelerators() const { return mAccelerators.Get(); }
    // The menu id of the command list's entry of this path ("Norvex|Analyze"); 0 when none.
    UINT CommandOf(const std::wstring& menuPath) const;
    // Texts, enabled and checked states of the module's menu entries, asked of the commands.
    void UpdateCommandStates();
    // Runs one menu command as a click would.
    void RunCommand(UINT id);
    // Translates the main window's keys (Ctrl+C, Ctrl+P, Ctrl+A, Ctrl+S); true when one was used.
    bool TranslateKeys(MSG& msg);
    // File offers Save Settings and Save Settings As, and closing asks before it drops changed
    // settings; null takes them away. The keeper outlives the window or is taken away first.
    void SetSettingsKeeper(SettingsKeeper* keeper);

    // The host window of the open view of a class; null when none is open.
    HWND ViewWindow(unsigned long viewClass) const;
    // The view class ids of the open views, in the order they opened.
    std::vector<unsigned long> OpenViewClasses() const;
    // The view the host's requests go to: the last one activated (opened, clicked, brought
    // forward).
    IDocView* ActiveView() const;
    void ActivateView(unsigned long viewClass);
    // Sends a framework message to the active view; S_FALSE when none is open.
    HRESULT SendToActiveView(unsigned long messageId);
    // A click on a trace marker: the document's event 44 with a comment of it.
    void SelectMarker(const TraceMarker& marker);

    // The status bar's parts: the message (what an analysis found, what a command did or could
    // not do) or, while there is one, the hint of the menu item or marker under the pointer; and
    // the record in view ("Record 2 of 3"). The first part wraps its text onto more lines where
    // the window is narrow.
    std::wstring StatusText(int part) const;
    // The status hint of a menu item (its id); empty when it has none.
    std::wstring MenuHint(UINT id) const;
    // The windows that show what Print and Add to Data Sheet did; null until first needed.
    PrintoutWindow* Printout() const { return mPrintout.get(); }
    DataSheetWindow* SheetWindow() const { return mSheetWindow.get(); }
    // The progress window of the host's long runs (an analysis, an export) and its Stop.
    ProgressWindow& RunProgress() const { return *mProgress; }
    // A run is going on and this window answers from inside it: the commands that would start
    // another or change the document are refused (and greyed), and closing stops the run first.
    // (A display that stayed open after its run would leave nothing refused.) From the run's first
    // answer to its display's end the views take no input. So too while the call that ran it
    // waits for a menu opened meanwhile to close (ProgressWindow::Held).
    bool Busy() const
    {
        return mProgress && ((mProgress->Running() && mProgress->Answering()) || mProgress->Held());
    }
    // Busy with the host's own read of events (the trace's markers or a computed channel's
    // values, a new channel's scale), no module's run: a command chosen then is taken after it.
    bool HostReading() const { return Busy() && mProgress->HostWorkOnly(); }

private:
    struct OpenView
    {
        unsigned long viewClass = 0;
        ComRef<IDocView> view;
        ComRef<ViewSite> viewSite;
        ComRef<HostWindowSite> site;
    };
    struct ModuleEntry
    {
        UINT id;
        unsigned long commandId; // the framework's command id
        std::wstring path;
        std::wstring text; // the default text
        std::wstring hint; // the status text
    };

    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void BuildMenus();
    void OpenViewFor(unsigned long viewClass);
    void CloseView(unsigned long viewClass);
    void DropClosedViews();
    // The status bar's message, which stays until another replaces it.
    void ShowMessage(const std::wstring& text);
    // A passing hint shown over the message; empty shows the message again.
    void ShowHint(const std::wstring& text);
    void UpdateStatus();
    // The status bar and the trace view sized to the client area; the status bar as high as its
    // text needs.
    void Layout();
    // The height the first part's text takes at the part's width (0 when one line will do).
    int StatusTextHeight();
    void DrawStatusText(const DRAWITEMSTRUCT& item);
    // What the last analysis run found, in the status bar (once per run).
    void TellAnalysisResult();
    // What the cycle detector noted of the run's records, in sentences (empty without notes).
    std::wstring TakeDetectionText();
    // The status bar no longer counts events that are gone (Clear Analysis, a run refused after
    // clearing the results); clearing: Clear Analysis was the command.
    void ReportClearedAnalysis(bool clearing);
    // The owned windows (views, printout, data sheet) in front of the main window again: the
    // window system of the display may not keep them there once the main window is activated.
    void RaiseOwnedWindows();
    // True when the window may close: unchanged settings, or the user chose to save or drop them.
    bool ConfirmClose();
    // The events of the objects linked to the channels, over every record.
    size_t CountLinkedEvents();
    void ShowRecordNumber();
    // Moves by records; says so in the status bar when there is none that way.
    void StepRecord(int step);
    // The trace view follows the document's objects: posted once per burst of changes.
    void PostTraceRefresh();
    void ShowHelpRequest(const std::wstring& context, const std::wstring& key);
    IHUXCommandHandler* DocumentCommands() const;
    // Channel > Channel Calculation (or, with removing, Remove Channel Calculation): the host's
    // dialog chooses a channel and a calculation, the calculation's class its settings, and the
    // channel then computes, or shows its samples again.
    void EditChannelCalculation(bool removing);
    void ApplyChannelCalculation(const ChannelCalcRequest& request);
    // "2: Vm" for the channel list.
    std::wstring ChannelName(LONG channel);
    // "Channel 2 (Vm)", or "Channel 3" for a channel whose title is its number, for messages.
    std::wstring ChannelPhrase(LONG channel);
    // Takes a channel added for a calculation away; the channels after it move up a number,
    // their calculations with them.
    void RemoveAddedChannel(LONG channel);
    // The application's main window is this one's no longer.
    void Unregister();
    // A run began to let the windows answer (true), or it is over (false).
    void SetBusy(bool busy);
    // Which of the windows take input: none of the views while a run holds them (they show what
    // it makes, and their buttons would start another); and none of this window, the views and
    // the result windows while a modal dialog of one of them is open, so that none comes in
    // front of the dialog (the window system keeps a dialog above its owner only).
    void ApplyInputHolds();
    // One of this window's keys (Ctrl+S) while one of its menus is open or its menu bar is in
    // its keyboard mode: the menu closes and the key's command runs after it. False when it is
    // no such key.
    bool TakeMenuKey(const MSG& msg);
    // The command of one of this window's keys (Ctrl+S); 0 for any other message.
    UINT KeyCommand(const MSG& msg) const;
    static LRESULT CALLBACK MenuKeysHook(int code, WPARAM wParam, LPARAM lParam) noexcept;
    // The main windows open on this thread, which the menus' hook asks.
    static std::vector<MainWindow*>& OpenWindows();
    // The commands that go on while a run does: they only change what the trace view shows, or
    // close the window (which stops the run first).
    static bool RunsWhileBusy(UINT id);

    StandInHost& mHost;
    DataDocument& mDocument;
    ComRef<ICustomDocument> mModuleDocument;
    ComRef<ICustomDocClass> mDocumentClass;
    ComRef<IHUXCommandHandler> mDocumentCommands;
    ComRef<IUnknown> mCommandList;
    HWND mWindow = nullptr;
    ObjectWindowOwner mWindowOwner;
    HWND mStatus = nullptr;
    OWL::TAcceleratorHandle mAccelerators;
    std::unique_ptr<TraceView> mTrace;
    std::vector<ModuleEntry> mEntries;
    std::vector<OpenView> mViews;
    unsigned long mActive = 0;
    ComRef<NX::Doc::INXBatchJob> mBatchJob; // the run result and event count, when it has them
    SettingsKeeper* mSettingsKeeper = nullptr;
    std::wstring mMessage;
    std::wstring mHint;
    std::wstring mStatusShown;
    int mStatusTextHeight = 0;
    bool mAnalysisStarted = false; // a run began whose result is not told yet
    bool mResultShown = false;     // the status bar counts the events of the last run
    std::wstring mRunNote;         // what the status bar says of a run going on, over the message
    size_t mProgressBefore = 0;    // progress displays opened before it
    bool mTraceRefreshPosted = false;
    bool mSheetShowPosted = false;
    int mPrintedPages = -1; // pages printed by the running Print command; -1 outside one
    std::unique_ptr<PrintoutWindow> mPrintout;
    std::unique_ptr<DataSheetWindow> mSheetWindow;
    // Channels the user added for a calculation: they go again with their calculation.
    std::vector<LONG> mAddedChannels;
    std::unique_ptr<ProgressWindow> mProgress;
    std::vector<HWND> mInputHeld; // the windows this one took the input from (ApplyInputHolds)
    bool mRunHoldsViews = false;
    bool mApplyingHolds = false;
    HWND mFocusBeforeRun = nullptr;
    OWL::THookHandle mMenuKeys;
    bool mCloseAfterRun = false;  // closing waits for the run to stop
    std::vector<UINT> mAfterRead; // commands chosen while the host read events
};

} // namespace Host
