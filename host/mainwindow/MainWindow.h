// The stand-in host's main window over one data document and its module document: the menus
// File, Edit and View, the menus of the document class's command list, the trace view, and
// the views the document asks for (message 0x80010000), each in a host window it owns.
#pragma once

#include "host/StandInHost.h"
#include "host/app/ObjectWindowProc.h"
#include "host/data/DataDocument.h"
#include "host/docview/Commands.h"
#include "host/docview/ViewSites.h"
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

// The status bar's word after an analysis: how many events it found, or that it found nothing.
std::wstring AnalysisResultText(size_t events);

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
        kFirstModuleCommand = 1000, // then one id per entry of the command list
    };

    MainWindow(StandInHost& host, DataDocument& document, ICustomDocument* moduleDocument,
               ICustomDocClass* documentClass, const std::wstring& title);
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    HWND Window() const { return mWindow; }
    TraceView& Trace() { return *mTrace; }
    HMENU Menu() const { return GetMenu(mWindow); }
    HACCEL Accelerators() const { return mAccelerators.Get(); }
    // The menu id of the command list's entry of this path ("Norvex|Analyze"); 0 when none.
    UINT CommandOf(const std::wstring& menuPath) const;
    // Texts, enabled and checked states of the module's menu entries, asked of the commands.
    void UpdateCommandStates();
    // Runs one menu command as a click would.
    void RunCommand(UINT id);
    // Translates the main window's keys (Ctrl+C, Ctrl+P, Ctrl+A); true when one was used.
    bool TranslateKeys(MSG& msg);

    // The host window of the open view of a class; null when none is open.
    HWND ViewWindow(unsigned long viewClass) const;
    // The view class ids of the open views, in the order they opened.
    std::vector<unsigned long> OpenViewClasses() const;
    // The view the host's requests go to: the last one opened or brought forward.
    IDocView* ActiveView() const;
    void ActivateView(unsigned long viewClass);
    // Sends a framework message to the active view; S_FALSE when none is open.
    HRESULT SendToActiveView(unsigned long messageId);
    // A click on a trace marker: the document's event 44 with a comment of it.
    void SelectMarker(const TraceMarker& marker);

    // The status bar's parts: the hint (menu items, markers, what a command could not do) and
    // the record in view ("Record 2 of 3").
    std::wstring StatusText(int part) const;
    // The status hint of a menu item (its id); empty when it has none.
    std::wstring MenuHint(UINT id) const;
    // The windows that show what Print and Add to Data Sheet did; null until first needed.
    PrintoutWindow* Printout() const { return mPrintout.get(); }
    DataSheetWindow* SheetWindow() const { return mSheetWindow.get(); }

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
    void ShowHint(const std::wstring& text);
    // The events of the objects linked to the channels, over every record.
    size_t CountLinkedEvents();
    void ShowRecordNumber();
    // Moves by records; says so in the status bar when there is none that way.
    void StepRecord(int step);
    // The trace view follows the document's objects: posted once per burst of changes.
    void PostTraceRefresh();
    void ShowHelpRequest(const std::wstring& context, const std::wstring& key);
    IHUXCommandHandler* DocumentCommands() const;
    // The application's main window is this one's no longer.
    void Unregister();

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
    bool mTraceRefreshPosted = false;
    bool mSheetShowPosted = false;
    int mPrintedPages = -1; // pages printed by the running Print command; -1 outside one
    std::unique_ptr<PrintoutWindow> mPrintout;
    std::unique_ptr<DataSheetWindow> mSheetWindow;
};

} // namespace Host
