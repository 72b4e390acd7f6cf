#include "host/mainwindow/MainWindow.h"

#include "host/app/ObjectWindowProc.h"
#include "host/chancalc/HostCalculation.h"
#include "host/docview/DocumentSites.h"
#include "host/framework/MessageService.h"
#include "host/traceview/MarkerComment.h"
#include "host/vy/CycleDetect.h"
#include "host/vy/CycleExtension.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ICalculationClass.h"
#include "platform/hostapi/IChannelCalc.h"
#include "platform/hostapi/IMessageHandler.h"
#include "platform/hostapi/IPersistObject.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <commctrl.h>

#include <algorithm>
#include <cwctype>
#include <cwchar>
#include <utility>

namespace Host {

namespace {

constexpr wchar_t kMainWindowClass[] = L"NorvexStandInMainWindow";
// Posted to itself: views whose windows went are let go of outside their window's messages.
constexpr UINT kWmDropClosedViews = WM_APP + 1;
// Posted to itself: the document's objects changed; the trace view reads its markers again.
constexpr UINT kWmRefreshTrace = WM_APP + 2;
// Posted to itself: cells reached the Data Sheet; its window shows them.
constexpr UINT kWmShowSheet = WM_APP + 3;
// Posted to itself: an analysis run began; once it is through, the status bar tells its result.
constexpr UINT kWmTellAnalysis = WM_APP + 4;
// Posted to itself when activated: the owned windows go in front of it again.
constexpr UINT kWmRaiseOwned = WM_APP + 5;
// Posted to itself after the commands chosen during the trace's read of its events or values:
// the read goes on once they are through.
constexpr UINT kWmResumeReads = WM_APP + 16;
constexpr int kRecordPartWidth = 150;
// Space between the status text and its part's edges.
constexpr int kStatusTextMargin = 3;
// Space between the main window and the views placed beside it.
constexpr int kViewGap = 4;
// A view made smaller to fit beside another keeps at least this size.
constexpr SIZE kSmallestView{320, 240};
// Two side by side below a main window of 900 pixels fit a screen of 1280.
constexpr SIZE kViewSize{620, 420};
// The status bar while a run lets the windows answer, and the hint of what waits for it.
constexpr wchar_t kBusyMessage[] = L"A run is going on: Esc, or Stop in its progress window, ends it.";
constexpr wchar_t kBusyHint[] = L"Not while a run is going on: Stop (or Esc) ends it first.";
constexpr wchar_t kReadingMessage[] =
    L"Reading the events of the record: Esc, or Stop, ends it; a command chosen meanwhile stops it and is "
    L"taken at once.";
// The same while the host reads the events of a channel it is to show (its scale): a command
// waits for the read and is taken then.
constexpr wchar_t kReadingWaitMessage[] =
    L"Reading the events of the record: Esc, or Stop, ends it; a command chosen meanwhile is taken once it "
    L"is through.";

// A menu text without its mnemonic marks: "&Norvex" is "Norvex".
std::wstring WithoutMnemonic(const std::wstring& text)
{
    std::wstring plain;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return plain;
}

std::wstring MenuText(HMENU menu, UINT position)
{
    const int length = GetMenuStringW(menu, position, nullptr, 0, MF_BYPOSITION);
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(std::max(
        GetMenuStringW(menu, position, text.data(), static_cast<int>(text.size()), MF_BYPOSITION), 0)));
    return text;
}

// Gives each entry of the menu bar that has none a mnemonic: its first letter that no other
// entry's mnemonic uses (so the host's extension menus open with Alt and a letter too).
void AddMnemonics(HMENU bar)
{
    const int count = GetMenuItemCount(bar);
    std::wstring used;
    for (int i = 0; i < count; ++i) {
        const std::wstring text = MenuText(bar, static_cast<UINT>(i));
        const size_t mark = text.find(L'&');
        if (mark != std::wstring::npos && mark + 1 < text.size())
            used += static_cast<wchar_t>(towlower(text[mark + 1]));
    }
    for (int i = 0; i < count; ++i) {
        std::wstring text = MenuText(bar, static_cast<UINT>(i));
        if (text.find(L'&') != std::wstring::npos)
            continue;
        for (size_t c = 0; c < text.size(); ++c) {
            const wchar_t letter = static_cast<wchar_t>(towlower(text[c]));
            if (!iswalnum(letter) || used.find(letter) != std::wstring::npos)
                continue;
            used += letter;
            text.insert(c, 1, L'&');
            MENUITEMINFOW info{};
            info.cbSize = sizeof info;
            info.fMask = MIIM_STRING;
            info.dwTypeData = text.data();
            SetMenuItemInfoW(bar, static_cast<UINT>(i), TRUE, &info);
            break;
        }
    }
}

// "Norvex^EXTENSION|Analyze" -> {"Norvex", "Analyze"}: the ^ part names where the host puts it.
std::vector<std::wstring> PathParts(const std::wstring& path)
{
    std::vector<std::wstring> parts;
    size_t from = 0;
    for (;;) {
        const size_t bar = path.find(L'|', from);
        std::wstring part = path.substr(from, bar == std::wstring::npos ? std::wstring::npos : bar - from);
        part = part.substr(0, part.find(L'^'));
        parts.push_back(part);
        if (bar == std::wstring::npos)
            return parts;
        from = bar + 1;
    }
}

// The popup of that text in a menu, made when missing.
HMENU PopupOf(HMENU menu, const std::wstring& text)
{
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i)
        if (WithoutMnemonic(text) == WithoutMnemonic(MenuText(menu, static_cast<UINT>(i))))
            if (HMENU sub = GetSubMenu(menu, i))
                return sub;
    HMENU sub = CreatePopupMenu();
    AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), text.c_str());
    return sub;
}

// A menu item's text with its key: the window system puts the keys' column right after the
// widest text, so a little space keeps the two apart.
std::wstring WithKey(const wchar_t* text, const wchar_t* key)
{
    return std::wstring(text) + L"    \t" + key;
}

std::wstring ResourceText(HINSTANCE module, unsigned long id)
{
    if (!module || !id)
        return {};
    const wchar_t* text = nullptr;
    const int length = LoadStringW(module, static_cast<UINT>(id), reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 && text ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

} // namespace

MainWindow::MainWindow(StandInHost& host, DataDocument& document, ICustomDocument* moduleDocument,
                       ICustomDocClass* documentClass, const std::wstring& title)
    : mHost(host), mDocument(document), mModuleDocument(moduleDocument), mDocumentClass(documentClass)
{
    static const bool registered = [] {
        INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
        InitCommonControlsEx(&controls);
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ObjectWindowProc<MainWindow, &MainWindow::mWindow, &MainWindow::mWindowOwner,
                                           &MainWindow::Handle>;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kMainWindowClass;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    if (mModuleDocument)
        mModuleDocument->QueryInterface(IID_IHUXCommandHandler, mDocumentCommands.OutVoid());
    mWindow = CreateWindowExW(0, kMainWindowClass, title.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                              CW_USEDEFAULT, CW_USEDEFAULT, 900, 560, nullptr, nullptr,
                              GetModuleHandleW(nullptr), this);
    mStatus = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                              mWindow, nullptr, GetModuleHandleW(nullptr), nullptr);
    // The first part is drawn by the window (WM_DRAWITEM), which wraps a long text.
    SendMessageW(mStatus, SB_SETTEXTW, 0 | SBT_OWNERDRAW, 0);
    mTrace = std::make_unique<TraceView>(mWindow, mDocument, mHost.GetFramework());
    mTrace->SetHintHandler([this](const std::wstring& text) { ShowHint(text); });
    mTrace->SetMarkerClickHandler([this](const TraceMarker& marker) {
        // The comment shown was of another event: the clicked one becomes current.
        mTrace->ClearComment();
        SelectMarker(marker);
    });
    mTrace->SetRecordHandler([this] { ShowRecordNumber(); });
    // Whatever the document does to its objects (an analysis, Clear, new settings, from any
    // window), the trace view follows.
    mDocument.File().GetObjects().SetChangeHandler([this] { PostTraceRefresh(); });
    mDocument.Sheet().SetChangeHandler([this] {
        if (!mSheetShowPosted)
            mSheetShowPosted = PostMessageW(mWindow, kWmShowSheet, 0, 0) != FALSE;
    });
    mHost.GetPrintService().SetJobHandler([this](const PrintJob& job) {
        if (!mPrintout) {
            mPrintout = std::make_unique<PrintoutWindow>(mWindow);
            ApplyInputHolds();
        }
        mPrintout->Show(job, mPrintedPages > 0);
        if (mPrintedPages >= 0)
            mPrintedPages += static_cast<int>(job.pages.size());
        ShowMessage(L"Printed " + std::to_wstring(mPrintout->PageCount()) +
                    L" page(s): shown in the Printed window (the stand-in host has no printer).");
    });
    mHost.GetApplication().SetHelpHandler(
        [this](const std::wstring& context, const std::wstring& key) { ShowHelpRequest(context, key); });
    // A long run shows its progress over this window and lets it answer, with its keys.
    mProgress = std::make_unique<ProgressWindow>(
        mWindow, [this](MSG& msg) { return TranslateKeys(msg); }, [this](bool busy) { SetBusy(busy); });
    mHost.GetProgress().SetView(mProgress.get());
    // So does the trace view's read of a long record's markers, outside a run too.
    mTrace->SetLongRead([this](const std::function<void()>& read) {
        const ComRef<Progress> own = Progress::OpenOnThread()
                                         ? ComRef<Progress>()
                                         : mHost.GetProgress().OpenOwn(L"Reading the events");
        read();
    });
    BuildMenus();
    OpenWindows().push_back(this);
    mMenuKeys.Reset(
        SetWindowsHookExW(WH_MSGFILTER, &MainWindow::MenuKeysHook, nullptr, GetCurrentThreadId()));
    const ACCEL keys[] = {{FCONTROL | FVIRTKEY, 'C', kCmdCopy},
                          {FCONTROL | FVIRTKEY, 'P', kCmdPrint},
                          {FCONTROL | FVIRTKEY, 'A', kCmdSelectAll},
                          {FCONTROL | FVIRTKEY, 'S', kCmdSaveSettings}};
    mAccelerators.Reset(CreateAcceleratorTableW(const_cast<ACCEL*>(keys), static_cast<int>(std::size(keys))));

    mHost.GetApplication().SetMainWindow(mWindow);
    mDocument.Part().SetApplication(static_cast<IHostApplication*>(&mHost.GetApplication()));
    // The module's views and positions come to this window.
    if (mModuleDocument)
        mModuleDocument->QueryInterface(NX::Doc::IID_INXBatchJob, mBatchJob.OutVoid());
    if (DocumentSite* site = DocumentSite::Of(mModuleDocument.Get())) {
        site->SetViewRequestHandler(
            [this](const DocumentSite::ViewRequest& request) { OpenViewFor(request.viewClass); });
        // Whatever starts a run (a menu command, Settings > OK, a view's button), its result is
        // told once it is through: the run goes on in the call that started it.
        const unsigned long started =
            static_cast<unsigned long>(mHost.GetFramework().Types().IndexOf(kHostDocEventGUID)) << 16 |
            kAnalysisStartedEvent;
        site->SetNotificationHandler([this, started](const DocumentSite::Notification& notification) {
            if (notification.id != started)
                return;
            mAnalysisStarted = true;
            mProgressBefore = mHost.GetProgress().OpenedCount();
            TakeDetectionText(); // an earlier run's notes are not this one's
            PostMessageW(mWindow, kWmTellAnalysis, 0, 0);
        });
        // The trace view shows every comment the document sends, whatever its flags word asks.
        site->SetCommentHandler([this](IDrevikComment* comment, LONG) { mTrace->ShowComment(comment); });
    }
    mDocument.Views().SetShowHandler(
        [this](double time, LONG flags) { mTrace->ShowTime(time, (flags & 1) != 0); });
    // The module's settings dialog opens its previews on what the trace view shows.
    mDocument.Views().SetViewSource([this](RecordInfo::View& view) {
        const TraceLayout layout = mTrace->Layout();
        if (layout.width <= 0 || layout.span <= 0)
            return false;
        view.start = HostPosition{layout.start, mTrace->Record()};
        view.end = HostPosition{layout.start + layout.span, mTrace->Record()};
        view.span = static_cast<double>(layout.span) / layout.width;
        return true;
    });
    Layout();
    ShowRecordNumber();
}

MainWindow::~MainWindow()
{
    std::vector<MainWindow*>& open = OpenWindows();
    open.erase(std::remove(open.begin(), open.end(), this), open.end());
    if (mHost.GetProgress().View() == mProgress.get())
        mHost.GetProgress().SetView(nullptr);
    mHost.GetApplication().SetHelpHandler(nullptr);
    mHost.GetPrintService().SetJobHandler(nullptr);
    mDocument.Sheet().SetChangeHandler(nullptr);
    mDocument.File().GetObjects().SetChangeHandler(nullptr);
    mDocument.Views().SetShowHandler(nullptr);
    mDocument.Views().SetViewSource(nullptr);
    mDocument.Part().SetApplication(nullptr);
    if (DocumentSite* site = DocumentSite::Of(mModuleDocument.Get())) {
        site->SetViewRequestHandler(nullptr);
        site->SetCommentHandler(nullptr);
        site->SetNotificationHandler(nullptr);
    }
    // The views close before the document they show.
    while (!mViews.empty()) {
        OpenView view = mViews.back();
        mViews.pop_back();
        if (ComRef<IClientWindow> client;
            SUCCEEDED(view.view->QueryInterface(IID_IClientWindow, client.OutVoid())))
            client->Detach();
    }
    mTrace.reset();
    mPrintout.reset();
    mSheetWindow.reset();
    Unregister();
}

void MainWindow::Unregister()
{
    HWND registered = nullptr;
    mHost.GetApplication().GetMainWindow(&registered);
    if (registered == mWindow)
        mHost.GetApplication().SetMainWindow(nullptr);
}

IHUXCommandHandler* MainWindow::DocumentCommands() const
{
    return mDocumentCommands.Get();
}

void MainWindow::BuildMenus()
{
    HMENU bar = CreateMenu();
    HMENU file = PopupOf(bar, L"&File");
    AppendMenuW(file, MF_STRING, kCmdPrint, WithKey(L"&Print...", L"Ctrl+P").c_str());
    AppendMenuW(file, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(file, MF_STRING, kCmdExit, L"E&xit");
    HMENU edit = PopupOf(bar, L"&Edit");
    AppendMenuW(edit, MF_STRING, kCmdCopy, WithKey(L"&Copy", L"Ctrl+C").c_str());
    AppendMenuW(edit, MF_STRING, kCmdSelectAll, WithKey(L"Select &All", L"Ctrl+A").c_str());
    HMENU view = PopupOf(bar, L"&View");
    AppendMenuW(view, MF_STRING, kCmdZoomIn, WithKey(L"Zoom &In", L"+").c_str());
    AppendMenuW(view, MF_STRING, kCmdZoomOut, WithKey(L"Zoom &Out", L"-").c_str());
    AppendMenuW(view, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(view, MF_STRING, kCmdPreviousRecord, L"&Previous Record");
    AppendMenuW(view, MF_STRING, kCmdNextRecord, L"&Next Record");

    // The document class's commands, in the menus their paths name.
    if (mDocumentClass && SUCCEEDED(mDocumentClass->InitCommands(reinterpret_cast<ULONG_PTR>(this), 0)))
        if (CommandList* list = CommandListFactory::LastMade()) {
            mCommandList = ComRef<IUnknown>(static_cast<IHUXCommandList*>(list));
            unsigned short classIndex = mHost.GetFramework().Types().IndexOf(list->ClassGuid());
            for (size_t i = 0; i < list->Count(); ++i) {
                const Host::Command::Description& d = list->At(i)->Describe();
                if (d.entry || d.menuPath.empty())
                    continue;
                std::vector<std::wstring> parts = PathParts(d.menuPath);
                if (parts.size() < 2 || parts.back().empty())
                    continue; // the menu's root entry
                HMENU menu = bar;
                for (size_t p = 0; p + 1 < parts.size(); ++p)
                    menu = PopupOf(menu, parts[p]);
                if (d.separator || parts.back() == L"-") {
                    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
                    continue;
                }
                std::wstring text = ResourceText(d.module, d.resourceId);
                if (text.empty())
                    text = parts.back();
                const UINT id = kFirstModuleCommand + static_cast<UINT>(mEntries.size());
                // The string after a command's text is its status text.
                mEntries.push_back({id, static_cast<unsigned long>(classIndex) << 16 | d.number, d.menuPath,
                                    text, d.resourceId ? ResourceText(d.module, d.resourceId + 1) : L""});
                AppendMenuW(menu, MF_STRING, id, text.c_str());
            }
        }
    // After the extensions' menus: what a channel computes is chosen from what they registered.
    HMENU channel = PopupOf(bar, L"&Channel");
    AppendMenuW(channel, MF_STRING, kCmdChannelCalculation, L"Channel &Calculation...");
    AppendMenuW(channel, MF_STRING, kCmdRemoveChannelCalculation, L"&Remove Channel Calculation...");
    AddMnemonics(bar);
    SetMenu(mWindow, bar);
}

UINT MainWindow::CommandOf(const std::wstring& menuPath) const
{
    for (const ModuleEntry& entry : mEntries)
        if (entry.path == menuPath)
            return entry.id;
    return 0;
}

void MainWindow::UpdateCommandStates()
{
    HMENU bar = Menu();
    IHUXCommandHandler* commands = DocumentCommands();
    for (const ModuleEntry& entry : mEntries) {
        auto state = ComRef<CommandState>::Adopt(new CommandState);
        bool asked = commands && commands->QueryCommand(entry.commandId, state.Get()) == S_OK;
        std::wstring text = state->TextSet() ? state->Text() : entry.text;
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_STRING | MIIM_STATE;
        info.dwTypeData = text.data();
        info.fState = (!asked || !state->EnabledSet() || state->Enabled() ? MFS_ENABLED : MFS_DISABLED) |
                      (state->CheckSet() && (state->Check() & 1) ? MFS_CHECKED : MFS_UNCHECKED);
        SetMenuItemInfoW(bar, entry.id, FALSE, &info);
    }
    bool anyCalculation = false;
    for (LONG c = 0; c < static_cast<LONG>(mDocument.File().GetRecording().channels.size()); ++c)
        anyCalculation = anyCalculation || mTrace->CalculationOf(c);
    EnableMenuItem(bar, kCmdRemoveChannelCalculation,
                   MF_BYCOMMAND | (anyCalculation ? MF_ENABLED : MF_GRAYED));
    const UINT viewState = mViews.empty() ? MF_GRAYED : MF_ENABLED;
    for (UINT id : {kCmdCopy, kCmdPrint, kCmdSelectAll})
        EnableMenuItem(bar, id, MF_BYCOMMAND | viewState);
    // Greyed while a run went on (a menu opened then): open again, or their keys (Ctrl+S) would
    // stay dead, as the accelerators take nothing a menu greys.
    for (UINT id : {kCmdSaveSettings, kCmdSaveSettingsAs, kCmdChannelCalculation})
        EnableMenuItem(bar, id, MF_BYCOMMAND | MF_ENABLED);
    // What is chosen while the host reads events is taken once the read has stopped (or ended).
    if (!Busy() || HostReading())
        return;
    for (const ModuleEntry& entry : mEntries)
        EnableMenuItem(bar, entry.id, MF_BYCOMMAND | MF_GRAYED);
    for (UINT id : {kCmdPrint, kCmdCopy, kCmdSelectAll, kCmdSaveSettings, kCmdSaveSettingsAs,
                    kCmdChannelCalculation, kCmdRemoveChannelCalculation})
        EnableMenuItem(bar, id, MF_BYCOMMAND | MF_GRAYED);
}

bool MainWindow::RunsWhileBusy(UINT id)
{
    switch (id) {
    case kCmdExit:
    case kCmdZoomIn:
    case kCmdZoomOut:
    case kCmdPreviousRecord:
    case kCmdNextRecord:
        return true;
    default:
        return false;
    }
}

void MainWindow::SetBusy(bool busy)
{
    if (busy) {
        mFocusBeforeRun = GetFocus();
        mRunHoldsViews = true;
        ApplyInputHolds();
        // Said over the message before it, which comes back after the run unless the run
        // tells its own result: a run that lasted on a busy machine loses no message.
        mRunNote = !HostReading() ? kBusyMessage : mTrace->Reading() ? kReadingMessage : kReadingWaitMessage;
        UpdateStatus();
        return;
    }
    mRunHoldsViews = false;
    ApplyInputHolds();
    if (!GetFocus() && IsWindow(mFocusBeforeRun) && IsWindowEnabled(mFocusBeforeRun))
        SetFocus(mFocusBeforeRun);
    mFocusBeforeRun = nullptr;
    // However the run ended, the menus and keys it greyed are open again before the next
    // message: a key is no menu that would ask first.
    UpdateCommandStates();
    if (!mRunNote.empty()) {
        // An analysis tells its own result next; other work leaves the message from before.
        mRunNote.clear();
        if (mAnalysisStarted)
            ShowMessage(L"");
        else
            UpdateStatus();
    }
    if (!mAfterRead.empty()) {
        for (UINT id : std::exchange(mAfterRead, {}))
            PostMessageW(mWindow, WM_COMMAND, id, 0);
        PostMessageW(mWindow, kWmResumeReads, 0, 0);
    }
    // What the run found is told once the call that ran it is through.
    if (mAnalysisStarted)
        PostMessageW(mWindow, kWmTellAnalysis, 0, 0);
    if (mCloseAfterRun) {
        mCloseAfterRun = false;
        PostMessageW(mWindow, WM_CLOSE, 0, 0);
    }
}

void MainWindow::ApplyInputHolds()
{
    // Each EnableWindow below tells its window, which would ask again.
    if (mApplyingHolds)
        return;
    mApplyingHolds = true;
    std::vector<HWND> windows{mWindow};
    for (const OpenView& view : mViews)
        windows.push_back(view.site->Window());
    for (HWND result :
         {mPrintout ? mPrintout->Window() : nullptr, mSheetWindow ? mSheetWindow->Window() : nullptr})
        windows.push_back(result);
    windows.erase(std::remove_if(windows.begin(), windows.end(), [](HWND w) { return !IsWindow(w); }),
                  windows.end());
    mInputHeld.erase(
        std::remove_if(mInputHeld.begin(), mInputHeld.end(), [](HWND w) { return !IsWindow(w); }),
        mInputHeld.end());
    const auto held = [&](HWND w) {
        return std::find(mInputHeld.begin(), mInputHeld.end(), w) != mInputHeld.end();
    };
    // A window that something else disabled is a modal dialog's owner.
    const bool modal =
        std::any_of(windows.begin(), windows.end(), [&](HWND w) { return !IsWindowEnabled(w) && !held(w); });
    for (HWND w : windows) {
        if (!held(w) && !IsWindowEnabled(w))
            continue; // the dialog's owner, which the dialog gives its input back
        const bool view = w != mWindow && std::any_of(mViews.begin(), mViews.end(), [&](const OpenView& v) {
                              return v.site->Window() == w;
                          });
        const bool hold = modal || (mRunHoldsViews && view);
        if (hold && !held(w)) {
            mInputHeld.push_back(w);
            EnableWindow(w, FALSE);
        } else if (!hold && held(w)) {
            mInputHeld.erase(std::find(mInputHeld.begin(), mInputHeld.end(), w));
            EnableWindow(w, TRUE);
        }
    }
    mApplyingHolds = false;
}

std::vector<MainWindow*>& MainWindow::OpenWindows()
{
    static std::vector<MainWindow*> open;
    return open;
}

LRESULT CALLBACK MainWindow::MenuKeysHook(int code, WPARAM wParam, LPARAM lParam) noexcept
{
    if (code == MSGF_MENU && lParam) {
        try {
            for (MainWindow* window : OpenWindows())
                if (window->TakeMenuKey(*reinterpret_cast<const MSG*>(lParam)))
                    return TRUE; // the menu's loop drops the key
        } catch (...) {
            OWL::LogCaught("MainWindow: a key in a menu");
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

UINT MainWindow::KeyCommand(const MSG& msg) const
{
    if (msg.message != WM_KEYDOWN || !mAccelerators)
        return 0;
    const bool control = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
    if (!control || GetKeyState(VK_MENU) < 0)
        return 0;
    const int count = CopyAcceleratorTableW(mAccelerators.Get(), nullptr, 0);
    std::vector<ACCEL> keys(static_cast<size_t>(std::max(count, 0)));
    CopyAcceleratorTableW(mAccelerators.Get(), keys.data(), count);
    for (const ACCEL& key : keys)
        if ((key.fVirt & FVIRTKEY) && key.key == msg.wParam && ((key.fVirt & FCONTROL) != 0) == control &&
            ((key.fVirt & FSHIFT) != 0) == shift && !(key.fVirt & FALT))
            return key.cmd;
    return 0;
}

bool MainWindow::TakeMenuKey(const MSG& msg)
{
    if (GetAncestor(msg.hwnd, GA_ROOT) != mWindow)
        return false;
    const UINT command = KeyCommand(msg);
    if (!command)
        return false;
    EndMenu();
    PostMessageW(mWindow, WM_COMMAND, MAKEWPARAM(command, 1), 0);
    return true;
}

void MainWindow::SetSettingsKeeper(SettingsKeeper* keeper)
{
    HMENU file = GetSubMenu(Menu(), 0);
    DeleteMenu(file, kCmdSaveSettings, MF_BYCOMMAND);
    DeleteMenu(file, kCmdSaveSettingsAs, MF_BYCOMMAND);
    if (mSettingsKeeper && !keeper)
        DeleteMenu(file, 0, MF_BYPOSITION); // the separator after them
    if (keeper && !mSettingsKeeper)
        InsertMenuW(file, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
    mSettingsKeeper = keeper;
    if (!keeper)
        return;
    InsertMenuW(file, 0, MF_BYPOSITION | MF_STRING, kCmdSaveSettingsAs, L"Save Settings &As...");
    InsertMenuW(file, 0, MF_BYPOSITION | MF_STRING, kCmdSaveSettings,
                WithKey(L"&Save Settings", L"Ctrl+S").c_str());
}

void MainWindow::RunCommand(UINT id)
{
    if (Busy() && !RunsWhileBusy(id) && HostReading()) {
        // The host's read of events holds no command: the trace's read of its markers or values
        // stops where it is, the command is taken as soon as it has, and the read goes on after
        // it; another read (a new channel's scale) goes on, and the command is taken after it.
        if (std::find(mAfterRead.begin(), mAfterRead.end(), id) == mAfterRead.end())
            mAfterRead.push_back(id);
        if (mTrace->Reading()) {
            mTrace->PauseReads();
            mProgress->RequestStop();
        }
        return;
    }
    if (Busy() && !RunsWhileBusy(id)) {
        // A key of the window (Ctrl+S, Ctrl+C): the run goes on undisturbed.
        ShowMessage(kBusyHint);
        MessageBeep(MB_OK);
        return;
    }
    switch (id) {
    case kCmdPrint:
        // The printouts of one command are shown together.
        mPrintedPages = 0;
        SendToActiveView(kHostViewPrintMessage);
        mPrintedPages = -1;
        return;
    case kCmdCopy:
        SendToActiveView(kHostViewCopyMessage);
        return;
    case kCmdSelectAll:
        SendToActiveView(kHostViewSelectAllMessage);
        return;
    case kCmdExit:
        PostMessageW(mWindow, WM_CLOSE, 0, 0);
        return;
    case kCmdSaveSettings:
    case kCmdSaveSettingsAs:
        if (mSettingsKeeper &&
            mSettingsKeeper->Save(mWindow, id == kCmdSaveSettingsAs || mSettingsKeeper->File().empty()))
            ShowMessage(L"Settings saved to " + mSettingsKeeper->File() + L".");
        return;
    case kCmdChannelCalculation:
    case kCmdRemoveChannelCalculation:
        EditChannelCalculation(id == kCmdRemoveChannelCalculation);
        return;
    case kCmdZoomIn:
        mTrace->Zoom(0.5);
        return;
    case kCmdZoomOut:
        mTrace->Zoom(2.0);
        return;
    case kCmdPreviousRecord:
        StepRecord(-1);
        return;
    case kCmdNextRecord:
        StepRecord(1);
        return;
    default:
        break;
    }
    for (const ModuleEntry& entry : mEntries)
        if (entry.id == id) {
            // A disabled entry runs nothing, as its menu would not let it.
            UpdateCommandStates();
            if (GetMenuState(Menu(), id, MF_BYCOMMAND) & MF_GRAYED)
                return;
            // Analyze Selection with nothing selected would do nothing without a word.
            wchar_t text[64] = {};
            GetMenuStringW(Menu(), id, text, 64, MF_BYCOMMAND);
            const bool analyze = WithoutMnemonic(text).rfind(L"Analyze", 0) == 0;
            if (analyze && WithoutMnemonic(text).find(L"Selection") != std::wstring::npos &&
                mDocument.GetSelectionObjectImpl().HasSelection() != S_OK) {
                ShowMessage(L"Nothing is selected: drag over the trace to select the data to analyse.");
                MessageBeep(MB_OK);
                return;
            }
            mAnalysisStarted = false;
            if (IHUXCommandHandler* commands = DocumentCommands())
                commands->ExecuteCommand(entry.commandId);
            // What the command changed (an analysis, markers, the selection) shows at once. The
            // refresh its changes posted is this one: taken later, it would drop the markers read
            // meanwhile for a second read.
            if (std::exchange(mTraceRefreshPosted, false)) {
                MSG posted{};
                PeekMessageW(&posted, mWindow, kWmRefreshTrace, kWmRefreshTrace, PM_REMOVE);
            }
            mTrace->Refresh();
            mTrace->ShowSelection();
            if (mAnalysisStarted)
                TellAnalysisResult();
            else if (analyze)
                // The document refused the run (an empty region): that is no analysis that
                // found nothing.
                ShowMessage(AnalysisRunText(NX::Doc::kBatchRunNotStarted, 0));
            else
                ReportClearedAnalysis(WithoutMnemonic(text).rfind(L"Clear", 0) == 0);
            return;
        }
}

std::wstring MainWindow::ChannelName(LONG channel)
{
    const Recording& recording = mDocument.File().GetRecording();
    std::wstring name = std::to_wstring(channel + 1);
    if (channel >= 0 && static_cast<size_t>(channel) < recording.channels.size() &&
        !recording.channels[static_cast<size_t>(channel)].title.empty())
        name += L": " + recording.channels[static_cast<size_t>(channel)].title;
    return name;
}

std::wstring MainWindow::ChannelPhrase(LONG channel)
{
    const Recording& recording = mDocument.File().GetRecording();
    const std::wstring number = L"Channel " + std::to_wstring(channel + 1);
    if (channel < 0 || static_cast<size_t>(channel) >= recording.channels.size())
        return number;
    // A title that only repeats the number (a channel added for a calculation) is said once.
    const std::wstring& title = recording.channels[static_cast<size_t>(channel)].title;
    return title.empty() || title == number ? number : number + L" (" + title + L")";
}

void MainWindow::EditChannelCalculation(bool removing)
{
    DataFile& file = mDocument.File();
    ChannelCalcRequest request;
    request.calculations = OfferedCalculations(mHost.GetFramework());
    const LONG channels = static_cast<LONG>(file.GetRecording().channels.size());
    for (LONG c = 0; c < channels; ++c) {
        const HostCalculation* calculation = mTrace->CalculationOf(c);
        request.channels.push_back(ChannelName(c) +
                                   (calculation ? L" = " + calculation->Title() : std::wstring()));
        request.current.push_back(calculation ? calculation->ClassId() : 0);
    }
    // Adding goes to a new channel; taking away to the first channel that computes.
    request.channel = static_cast<int>(channels);
    if (removing)
        for (LONG c = channels - 1; c >= 0; --c)
            if (request.current[static_cast<size_t>(c)])
                request.channel = static_cast<int>(c);
    if (removing && request.channel == static_cast<int>(channels)) {
        ShowMessage(L"No channel shows a calculation.");
        return;
    }
    request.calculation = CalculationShownFor(request, request.channel, removing);
    if (ChooseChannelCalculation(mWindow, request, removing))
        ApplyChannelCalculation(request);
    mTrace->Refresh();
}

void MainWindow::ApplyChannelCalculation(const ChannelCalcRequest& request)
{
    DataFile& file = mDocument.File();
    LONG channel = request.channel;
    const bool added = static_cast<size_t>(channel) >= request.channels.size();
    const auto dropAdded = [&](LONG c) {
        if (std::find(mAddedChannels.begin(), mAddedChannels.end(), c) != mAddedChannels.end())
            RemoveAddedChannel(c);
    };
    if (request.calculation < 0 || static_cast<size_t>(request.calculation) >= request.calculations.size()) {
        if (added)
            return;
        const std::wstring name = ChannelPhrase(channel);
        const bool had = file.TurnOffChannelCalculation(channel);
        if (std::find(mAddedChannels.begin(), mAddedChannels.end(), channel) != mAddedChannels.end()) {
            RemoveAddedChannel(channel);
            ShowMessage(name + L" computes no more and is removed.");
            return;
        }
        ShowMessage(had ? name + L" computes no more." : name + L" had no calculation.");
        return;
    }
    const CalculationChoice& choice = request.calculations[static_cast<size_t>(request.calculation)];
    ComRef<ICalculationClass> calculations;
    if (const ComRef<IUnknown> object = mHost.GetFramework().Objects().Find(choice.classId))
        object->QueryInterface(IID_ICalculationClass, calculations.OutVoid());
    if (!calculations) {
        ShowMessage(L"The calculation " + choice.title + L" is no longer there.");
        return;
    }
    if (added) {
        channel = file.AddChannel(L"Channel " + std::to_wstring(request.channels.size() + 1));
        if (channel < 0) {
            ShowMessage(L"No channel can be added while the recording is sampled.");
            return;
        }
        mAddedChannels.push_back(channel);
        mTrace->Refresh();
    }
    // The settings it has when it is of the class already: the dialog starts from them.
    ComRef<IPersistObject> current;
    if (HostCalculation* site = file.FindChannelCalculation(channel);
        site && site->ClassId() == choice.classId)
        if (ComRef<IChannelCalc> calculation;
            site->Calculation() &&
            SUCCEEDED(site->Calculation()->QueryInterface(IID_IChannelCalc, calculation.OutVoid())) &&
            calculation)
            calculation->GetSettings(current.Out());
    ComRef<IPersistObject> chosen;
    HRESULT hr = calculations->ShowSettingsDialog(mWindow, 0, static_cast<IHostDataDocument*>(&mDocument),
                                                  nullptr, channel, current.Get(), chosen.Out());
    if (hr != S_OK || !chosen) {
        // Cancelled or refused (the class said why): the channel stays as it was.
        if (added)
            dropAdded(channel);
        ShowMessage(L"No calculation was put on " + ChannelPhrase(channel) + L".");
        return;
    }
    hr = InstallModuleCalculation(mHost.GetFramework(), mDocument, channel, choice.classId, chosen.Get());
    if (FAILED(hr)) {
        file.TurnOffChannelCalculation(channel);
        if (added)
            dropAdded(channel);
        wchar_t code[16] = {};
        swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
        ShowMessage(choice.title + L" could not be put on " + ChannelPhrase(channel) + L" (" + code + L").");
        return;
    }
    const HostCalculation* site = file.FindChannelCalculation(channel);
    ShowMessage(ChannelPhrase(channel) + L" shows " + (site ? site->Title() : choice.title) + L".");
}

void MainWindow::RemoveAddedChannel(LONG channel)
{
    DataFile& file = mDocument.File();
    // The calculations after it know their channels by number: they come off, and go on again
    // with the same settings at the numbers the channels move to.
    struct Moved
    {
        LONG channel;
        unsigned long classId;
        ComRef<IPersistObject> settings;
    };
    std::vector<Moved> moved;
    const LONG channels = static_cast<LONG>(file.GetRecording().channels.size());
    for (LONG c = channel + 1; c < channels; ++c) {
        HostCalculation* site = file.FindChannelCalculation(c);
        if (!site)
            continue;
        Moved m{c, site->ClassId(), {}};
        if (ComRef<IChannelCalc> calculation;
            site->Calculation() &&
            SUCCEEDED(site->Calculation()->QueryInterface(IID_IChannelCalc, calculation.OutVoid())) &&
            calculation)
            calculation->GetSettings(m.settings.Out());
        file.TurnOffChannelCalculation(c);
        moved.push_back(std::move(m));
    }
    if (!file.RemoveChannel(channel))
        return;
    mAddedChannels.erase(std::remove(mAddedChannels.begin(), mAddedChannels.end(), channel),
                         mAddedChannels.end());
    for (LONG& added : mAddedChannels)
        if (added > channel) {
            // Its title is the number it was added as: it follows the number.
            const Recording& recording = file.GetRecording();
            if (recording.channels[static_cast<size_t>(added - 1)].title ==
                L"Channel " + std::to_wstring(added + 1))
                file.SetChannelTitle(added - 1, L"Channel " + std::to_wstring(added));
            --added;
        }
    for (const Moved& m : moved)
        if (m.classId && m.settings)
            InstallModuleCalculation(mHost.GetFramework(), mDocument, m.channel - 1, m.classId,
                                     m.settings.Get());
}

bool MainWindow::TranslateKeys(MSG& msg)
{
    // The keys of the main window, its children and the view windows it owns.
    HWND top = GetAncestor(msg.hwnd, GA_ROOT);
    if (top != mWindow && GetWindow(top, GW_OWNER) != mWindow)
        return false;
    if (Busy() && msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        mProgress->RequestStop();
        return true;
    }
    // While a run or a read goes on a key's command is taken, waits, or is refused in words:
    // the accelerators would drop a command that the run greyed without a sound.
    if (const UINT command = Busy() ? KeyCommand(msg) : 0) {
        RunCommand(command);
        return true;
    }
    return TranslateAcceleratorW(mWindow, mAccelerators.Get(), &msg) != 0;
}

HWND MainWindow::ViewWindow(unsigned long viewClass) const
{
    for (const OpenView& view : mViews)
        if (view.viewClass == viewClass)
            return view.site->Window();
    return nullptr;
}

std::vector<unsigned long> MainWindow::OpenViewClasses() const
{
    std::vector<unsigned long> classes;
    for (const OpenView& view : mViews)
        classes.push_back(view.viewClass);
    return classes;
}

bool MainWindow::ConfirmClose()
{
    if (!mSettingsKeeper || !mSettingsKeeper->Changed())
        return true;
    const std::wstring file = mSettingsKeeper->File();
    // An analysis stores its region with the settings, as a data file would keep it.
    const std::wstring text = L"The analysis settings or the analysed region have changed since they were "
                              L"loaded or saved.\n\nSave them" +
                              (file.empty() ? std::wstring(L" to a file") : L" to " + file) +
                              L" before the program ends?";
    int answer = IDCANCEL;
    mHost.GetApplication().MessageBox(mWindow, text.c_str(), L"Norvex stand-in host",
                                      MB_YESNOCANCEL | MB_ICONWARNING, &answer);
    if (answer == IDYES)
        return mSettingsKeeper->Save(mWindow, file.empty());
    // Only No drops them: Cancel, and a box that could not be shown, keep the window open.
    return answer == IDNO;
}

IDocView* MainWindow::ActiveView() const
{
    for (const OpenView& view : mViews)
        if (view.viewClass == mActive)
            return view.view.Get();
    return mViews.empty() ? nullptr : mViews.back().view.Get();
}

void MainWindow::ActivateView(unsigned long viewClass)
{
    if (HWND window = ViewWindow(viewClass)) {
        mActive = viewClass;
        ShowWindow(window, SW_SHOW);
        SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetActiveWindow(window);
    }
}

HRESULT MainWindow::SendToActiveView(unsigned long messageId)
{
    IDocView* view = ActiveView();
    ComRef<IMessageHandler> handler;
    if (!view || FAILED(view->QueryInterface(IID_IMessageHandler, handler.OutVoid())))
        return S_FALSE;
    auto service = ComRef<MessageService>::Adopt(new MessageService);
    ComRef<IMessage> message;
    if (FAILED(service->CreateMessage(messageId, 0, 0, 0, nullptr, message.Out())) || !message)
        return E_FAIL;
    return mHost.GetFramework().Dispatcher().SendMessage(message.Get(), handler.Get());
}

void MainWindow::SelectMarker(const TraceMarker& marker)
{
    auto comment = ComRef<MarkerComment>::Adopt(new MarkerComment(marker, mTrace->Record()));
    uint64_t payload = reinterpret_cast<uintptr_t>(static_cast<IDrevikComment*>(comment.Get()));
    Framework& framework = mHost.GetFramework();
    const unsigned long event = static_cast<unsigned long>(framework.Types().IndexOf(kHostDocEventGUID))
                                    << 16 |
                                kCommentSelectedEvent;
    framework.Observers().Notify(static_cast<ISubject*>(&mDocument), event, &payload);
}

void MainWindow::OpenViewFor(unsigned long viewClass)
{
    if (ViewWindow(viewClass)) {
        ActivateView(viewClass);
        return;
    }
    ComRef<IDocViewClass> maker;
    if (ComRef<IUnknown> found = mHost.GetFramework().Objects().Find(viewClass))
        found->QueryInterface(IID_IDocViewClass, maker.OutVoid());
    if (!maker)
        return;
    OpenView open;
    open.viewClass = viewClass;
    open.viewSite = ComRef<ViewSite>::Adopt(new ViewSite(static_cast<IHostDocument*>(&mDocument)));
    if (FAILED(maker->CreateView(nullptr, static_cast<IViewSite*>(open.viewSite.Get()), open.view.Out())) ||
        !open.view)
        return;
    ComRef<IClientWindow> client;
    open.view->QueryInterface(IID_IClientWindow, client.OutVoid());
    open.site = ComRef<HostWindowSite>::Adopt(
        new HostWindowSite(mWindow, L"", [this, viewClass] { CloseView(viewClass); }));
    // The view a click, the keys or the Norvex menu brought forward is the one that Print, Copy
    // and Select All act on.
    open.site->SetActivateHandler([this, viewClass] { mActive = viewClass; });
    // A modal dialog of the view keeps the others from coming in front of it.
    open.site->SetEnableHandler([this] { ApplyInputHolds(); });
    HWND window = nullptr;
    if (!client || FAILED(client->Attach(open.site.Get(), &window)) || !window)
        return;
    OWL::TBstrHandle title;
    if (SUCCEEDED(open.view->GetTitle(title.Out())) && title)
        SetWindowTextW(open.site->Window(), title.Get());
    open.viewSite->Frame().SetCanPrint(1);
    RECT main{};
    GetWindowRect(mWindow, &main);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(mWindow, MONITOR_DEFAULTTONEAREST), &monitor);
    std::vector<RECT> taken;
    for (const OpenView& view : mViews) {
        RECT r{};
        GetWindowRect(view.site->Window(), &r);
        taken.push_back(r);
    }
    const RECT place = PlaceViewWindow(main, kViewSize, monitor.rcWork, taken);
    SetWindowPos(open.site->Window(), HWND_TOP, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, 0);
    RECT area{};
    GetClientRect(open.site->Window(), &area);
    MoveWindow(window, 0, 0, area.right, area.bottom, TRUE);
    ShowWindow(open.site->Window(), SW_SHOWNORMAL);
    mViews.push_back(open);
    mActive = viewClass;
    ApplyInputHolds();
}

void MainWindow::CloseView(unsigned long viewClass)
{
    for (OpenView& view : mViews)
        if (view.viewClass == viewClass) {
            // The view asks its host window (OnViewClose) and goes; its window object with it.
            if (view.view->Close() == S_OK) {
                ShowWindow(view.site->Window(), SW_HIDE);
                PostMessageW(mWindow, kWmDropClosedViews, 0, 0);
            }
            return;
        }
}

void MainWindow::DropClosedViews()
{
    for (size_t i = mViews.size(); i-- > 0;)
        if (!IsWindowVisible(mViews[i].site->Window())) {
            OpenView view = mViews[i];
            mViews.erase(mViews.begin() + static_cast<std::ptrdiff_t>(i));
            if (ComRef<IClientWindow> client;
                SUCCEEDED(view.view->QueryInterface(IID_IClientWindow, client.OutVoid())))
                client->Detach();
        }
    if (!ViewWindow(mActive))
        mActive = mViews.empty() ? 0 : mViews.back().viewClass;
}

void MainWindow::TellAnalysisResult()
{
    // Still running (its windows answer while it goes on): told when it is over.
    if (!mAnalysisStarted || Busy())
        return;
    mAnalysisStarted = false;
    // A run shows its progress; the same notice without one (online mode set up before sampling)
    // ran nothing.
    const ProgressService& service = mHost.GetProgress();
    if (service.OpenedCount() <= mProgressBefore)
        return;
    LONG result = NX::Doc::kBatchRunDone;
    ULONGLONG events = 0;
    if (!mBatchJob || FAILED(mBatchJob->GetRunResult(&result)) || FAILED(mBatchJob->GetEventCount(&events)))
        events = CountLinkedEvents(); // a document that does not say: the markers it left
    // The run's own display; the oldest kept should the run have opened more than are kept.
    const ProgressLog* first = service.OpenedAt(mProgressBefore);
    const ProgressLog& run = first ? *first : *service.Opened().front();
    if (result == NX::Doc::kBatchRunStopped && run.stopped) {
        ShowMessage(AnalysisStoppedText(run.steps.empty() ? 0 : run.steps.back(), run.texts.Last()));
        return;
    }
    std::wstring told = AnalysisRunText(result, events);
    if (const std::wstring notes = TakeDetectionText(); !notes.empty())
        told += L" " + notes;
    ShowMessage(told);
    mResultShown = events > 0;
}

std::wstring MainWindow::TakeDetectionText()
{
    // The detector notes the noise and the bound its rule used, and records whose baseline lies
    // past the level; the run's result says so, as the main job's error stream does, in the unit
    // of the analysed channel.
    const ComRef<VY::CycleExtension> extension = VY::FindCycleExtension(mHost.GetFramework());
    const ComRef<VY::CycleDetectClass> detector =
        extension ? extension->Detector() : ComRef<VY::CycleDetectClass>();
    if (!detector)
        return {};
    const std::vector<VY::RecordNote> notes = detector->TakeRecordNotes();
    if (notes.empty())
        return {};
    UnitText unit;
    OWL::TBstrHandle source;
    const Recording& recording = mDocument.File().GetRecording();
    if (mBatchJob && SUCCEEDED(mBatchJob->GetSetting(2001, source.Out())) && source) {
        const double channel = std::wcstod(source.Get(), nullptr);
        if (channel >= 0.0 && channel < static_cast<double>(recording.channels.size()))
            unit = recording.channels[static_cast<size_t>(channel)].unit;
    }
    std::wstring text;
    for (std::wstring sentence : VY::RunNoteTexts(notes, unit)) {
        sentence[0] = static_cast<wchar_t>(std::towupper(sentence[0]));
        text += (text.empty() ? L"" : L" ") + sentence;
    }
    return text;
}

void MainWindow::ReportClearedAnalysis(bool clearing)
{
    // The events the status bar counts went without a run that tells its own result.
    ULONGLONG events = 0;
    LONG result = NX::Doc::kBatchRunDone;
    if (!mResultShown || mAnalysisStarted || !mBatchJob || FAILED(mBatchJob->GetEventCount(&events)) ||
        events > 0)
        return;
    if (FAILED(mBatchJob->GetRunResult(&result)))
        result = NX::Doc::kBatchRunDone;
    ShowMessage(!clearing && result == NX::Doc::kBatchRunNotStarted
                    ? AnalysisRunText(result, 0)
                    : std::wstring(L"Analysis cleared: no events to show."));
}

size_t MainWindow::CountLinkedEvents()
{
    size_t events = 0;
    for (int32_t record = 0; record < mTrace->RecordCount(); ++record)
        events += ReadLinkedEvents(mDocument.File(), mHost.GetFramework(), record).size();
    return events;
}

std::wstring AnalysisResultText(size_t events)
{
    if (events == 0)
        return L"Nothing found: no event in the analysed data meets the analysis settings.";
    return L"Analysed: " + std::to_wstring(events) + (events == 1 ? L" event found." : L" events found.");
}

std::wstring AnalysisRunText(long runResult, uint64_t events)
{
    switch (runResult) {
    case NX::Doc::kBatchRunNotStarted:
        return L"Nothing analysed: the region to analyse is empty or outside the recording.";
    case NX::Doc::kBatchRunStopped:
        return L"The analysis stopped before the end of its region; its results are cleared.";
    default:
        return AnalysisResultText(static_cast<size_t>(events));
    }
}

std::wstring AnalysisStoppedText(long percent, const std::wstring& where)
{
    return L"Analysis stopped at " + std::to_wstring(percent) + L" %" +
           (where.empty() ? L"" : L", in " + where) +
           L": a stopped analysis keeps none of its results (no markers, an empty Table View); the settings "
           L"are kept.";
}

RECT PlaceViewWindow(const RECT& main, SIZE size, const RECT& workArea, const std::vector<RECT>& taken)
{
    const auto at = [&](LONG x, LONG y) { return RECT{x, y, x + size.cx, y + size.cy}; };
    const auto free = [&](const RECT& r) {
        if (r.left < workArea.left || r.top < workArea.top || r.right > workArea.right ||
            r.bottom > workArea.bottom)
            return false;
        for (const RECT& other : taken) {
            RECT overlap{};
            if (IntersectRect(&overlap, &r, &other))
                return false;
        }
        return true;
    };
    // Where a window may go along a side: packed from the start of the work area (so that as
    // many fit as can), packed back from its end, then level with the main window's edges.
    const auto slots = [](LONG nearEdge, LONG farEdge, LONG low, LONG high, LONG extent) {
        std::vector<LONG> found;
        const LONG step = extent + kViewGap;
        for (LONG p = low; p + extent <= high; p += step)
            found.push_back(p);
        for (LONG p = high - extent; p >= low; p -= step)
            found.push_back(p);
        for (LONG p : {nearEdge, farEdge - extent})
            if (p >= low && p + extent <= high)
                found.push_back(p);
        return found;
    };
    const std::vector<LONG> rows = slots(main.top, main.bottom, workArea.top, workArea.bottom, size.cy);
    const std::vector<LONG> columns = slots(main.left, main.right, workArea.left, workArea.right, size.cx);
    // Right of the main window, below it, left of it, above it.
    for (LONG y : rows)
        if (const RECT r = at(main.right + kViewGap, y); free(r))
            return r;
    for (LONG x : columns)
        if (const RECT r = at(x, main.bottom + kViewGap); free(r))
            return r;
    for (LONG y : rows)
        if (const RECT r = at(main.left - kViewGap - size.cx, y); free(r))
            return r;
    for (LONG x : columns)
        if (const RECT r = at(x, main.top - kViewGap - size.cy); free(r))
            return r;
    // No room beside it: over the main window, at a size that leaves room for another view side
    // by side or stacked with it, where no open view is and the least of the main window is
    // covered (so that the views never cover one another where the screen holds them apart).
    const LONG width = workArea.right - workArea.left, height = workArea.bottom - workArea.top;
    const SIZE halves[] = {{std::min<LONG>(size.cx, (width - kViewGap) / 2), size.cy},
                           {size.cx, std::min<LONG>(size.cy, (height - kViewGap) / 2)}};
    std::vector<SIZE> tiles(std::begin(halves), std::end(halves));
    std::stable_sort(tiles.begin(), tiles.end(),
                     [](const SIZE& a, const SIZE& b) { return a.cx * a.cy > b.cx * b.cy; });
    for (const SIZE& tile : tiles) {
        if (tile.cx < kSmallestView.cx || tile.cy < kSmallestView.cy)
            continue;
        const auto there = [&](LONG x, LONG y) { return RECT{x, y, x + tile.cx, y + tile.cy}; };
        bool found = false;
        RECT best{};
        LONG bestCovered = 0;
        for (LONG y : slots(main.top, main.bottom, workArea.top, workArea.bottom, tile.cy))
            for (LONG x : slots(main.left, main.right, workArea.left, workArea.right, tile.cx)) {
                const RECT r = there(x, y);
                if (!free(r))
                    continue;
                RECT covered{};
                IntersectRect(&covered, &r, &main);
                const LONG area = (covered.right - covered.left) * (covered.bottom - covered.top);
                if (!found || area < bestCovered) {
                    found = true;
                    best = r;
                    bestCovered = area;
                }
            }
        if (found)
            return best;
    }
    // Not even that: over the main window, a little lower for each view open, and always whole
    // inside the work area.
    const LONG offset = 30 * static_cast<LONG>(taken.size());
    const LONG x = std::clamp<LONG>(main.left + 60 + offset, workArea.left,
                                    std::max<LONG>(workArea.right - size.cx, workArea.left));
    const LONG y = std::clamp<LONG>(main.top + 80 + offset, workArea.top,
                                    std::max<LONG>(workArea.bottom - size.cy, workArea.top));
    return at(x, y);
}

void MainWindow::ShowMessage(const std::wstring& text)
{
    mMessage = text;
    mResultShown = false;
    // A message of the run's time (a key it refuses) is said at once.
    mRunNote.clear();
    UpdateStatus();
}

void MainWindow::ShowHint(const std::wstring& text)
{
    mHint = text;
    UpdateStatus();
}

void MainWindow::UpdateStatus()
{
    const std::wstring text = !mHint.empty() ? mHint : !mRunNote.empty() ? mRunNote : mMessage;
    if (text == mStatusShown)
        return;
    mStatusShown = text;
    if (StatusTextHeight() != mStatusTextHeight) {
        Layout();
    } else {
        RECT part{};
        SendMessageW(mStatus, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
        InvalidateRect(mStatus, &part, TRUE);
    }
}

int MainWindow::StatusTextHeight()
{
    RECT part{};
    if (mStatusShown.empty() || !SendMessageW(mStatus, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part)))
        return 0;
    // Measured a little narrower than it is drawn: the part's drawing area lies inside its borders.
    RECT text{0, 0, std::max<LONG>(part.right - part.left - 2 * kStatusTextMargin - 4, 1), 0};
    const OWL::TCreatedDCHandle dc(CreateCompatibleDC(nullptr));
    const OWL::TSavedDC saved(dc.Get());
    SelectObject(dc.Get(), reinterpret_cast<HFONT>(SendMessageW(mStatus, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc.Get(), &metrics);
    DrawTextW(dc.Get(), mStatusShown.c_str(), static_cast<int>(mStatusShown.size()), &text,
              DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    // One line: the status bar's own height does.
    return text.bottom > metrics.tmHeight ? text.bottom + 2 * kStatusTextMargin : 0;
}

void MainWindow::DrawStatusText(const DRAWITEMSTRUCT& item)
{
    const OWL::TSavedDC saved(item.hDC);
    SelectObject(item.hDC, reinterpret_cast<HFONT>(SendMessageW(mStatus, WM_GETFONT, 0, 0)));
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_BTNTEXT));
    RECT area = item.rcItem;
    InflateRect(&area, -kStatusTextMargin, 0);
    RECT measure{0, 0, std::max<LONG>(area.right - area.left, 1), 0};
    const UINT format = DT_WORDBREAK | DT_NOPREFIX | DT_LEFT;
    DrawTextW(item.hDC, mStatusShown.c_str(), static_cast<int>(mStatusShown.size()), &measure,
              format | DT_CALCRECT);
    // The lines in the middle of the part's height.
    area.top += std::max<LONG>((area.bottom - area.top - measure.bottom) / 2, 0);
    DrawTextW(item.hDC, mStatusShown.c_str(), static_cast<int>(mStatusShown.size()), &area, format);
}

void MainWindow::Layout()
{
    if (!mStatus || !mTrace)
        return;
    RECT client{};
    GetClientRect(mWindow, &client);
    const int parts[2] = {std::max<int>(client.right - kRecordPartWidth, 0), -1};
    SendMessageW(mStatus, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    SendMessageW(mStatus, WM_SIZE, 0, 0);
    mStatusTextHeight = StatusTextHeight();
    SendMessageW(mStatus, SB_SETMINHEIGHT, mStatusTextHeight, 0);
    SendMessageW(mStatus, WM_SIZE, 0, 0);
    RECT status{};
    GetWindowRect(mStatus, &status);
    const int statusHeight = status.bottom - status.top;
    MoveWindow(mTrace->Window(), 0, 0, client.right, std::max<int>(client.bottom - statusHeight, 0), TRUE);
    InvalidateRect(mStatus, nullptr, TRUE);
}

void MainWindow::RaiseOwnedWindows()
{
    // From the lowest to the highest, so that they keep their order among themselves.
    std::vector<HWND> owned;
    for (HWND w = GetWindow(mWindow, GW_HWNDFIRST); w; w = GetWindow(w, GW_HWNDNEXT))
        if (w != mWindow && GetWindow(w, GW_OWNER) == mWindow && IsWindowVisible(w))
            owned.push_back(w);
    for (auto w = owned.rbegin(); w != owned.rend(); ++w)
        SetWindowPos(*w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

std::wstring MainWindow::StatusText(int part) const
{
    if (part == 0)
        return mStatusShown;
    const auto length = static_cast<size_t>(LOWORD(SendMessageW(mStatus, SB_GETTEXTLENGTHW, part, 0)));
    std::wstring text(length + 1, L'\0');
    SendMessageW(mStatus, SB_GETTEXTW, part, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return text;
}

void MainWindow::ShowRecordNumber()
{
    const int32_t count = mTrace->RecordCount();
    const std::wstring text =
        count == 0 ? std::wstring(L"No records")
                   : L"Record " + std::to_wstring(mTrace->Record() + 1) + L" of " + std::to_wstring(count);
    SendMessageW(mStatus, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(text.c_str()));
}

void MainWindow::StepRecord(int step)
{
    const int32_t count = mTrace->RecordCount();
    const int32_t target = mTrace->Record() + step;
    if (target < 0 || target >= count) {
        ShowMessage(step > 0 ? L"No next record: record " + std::to_wstring(mTrace->Record() + 1) + L" of " +
                                   std::to_wstring(count) + L" is the last."
                             : L"No previous record: record 1 is the first.");
        MessageBeep(MB_OK);
        return;
    }
    mTrace->SetRecord(target);
    ShowMessage(L"");
}

void MainWindow::PostTraceRefresh()
{
    if (!mTraceRefreshPosted)
        mTraceRefreshPosted = PostMessageW(mWindow, kWmRefreshTrace, 0, 0) != FALSE;
}

void MainWindow::ShowHelpRequest(const std::wstring& context, const std::wstring& key)
{
    const std::wstring text =
        L"Help was asked for: topic \"" + context + L"\" of \"" + key +
        L"\".\n\nThe stand-in host has no help viewer; a host would open the topic here.";
    HWND owner = GetActiveWindow();
    MessageBoxW(owner ? owner : mWindow, text.c_str(), L"Help", MB_OK | MB_ICONINFORMATION);
}

std::wstring MainWindow::MenuHint(UINT id) const
{
    if (Busy() && !RunsWhileBusy(id) && !HostReading())
        return kBusyHint;
    const bool views = !mViews.empty();
    switch (id) {
    case kCmdPrint:
        return views ? L"Prints the active view (the stand-in shows the printed pages)."
                     : L"Print: open the Analysis View or the Table View first; it prints the active view.";
    case kCmdExit:
        return mSettingsKeeper
                   ? L"Closes the window and ends the program; changed settings are asked about first."
                   : L"Closes the window and ends the program.";
    case kCmdSaveSettings:
        return mSettingsKeeper && !mSettingsKeeper->File().empty()
                   ? L"Saves the analysis settings to " + mSettingsKeeper->File() + L"."
                   : L"Saves the analysis settings to a file you name.";
    case kCmdSaveSettingsAs:
        return L"Saves the analysis settings to a file you name.";
    case kCmdCopy:
        return views ? L"Copies the active view to the clipboard."
                     : L"Copy: open the Analysis View or the Table View first; it copies the active view.";
    case kCmdSelectAll:
        return views ? L"Selects everything in the active view."
                     : L"Select All: open the Table View first; it selects its rows.";
    case kCmdZoomIn:
        return L"Shows half as much of the record, about the middle.";
    case kCmdZoomOut:
        return L"Shows twice as much of the record, about the middle.";
    case kCmdPreviousRecord:
        return L"Shows the record before this one.";
    case kCmdNextRecord:
        return L"Shows the record after this one.";
    default:
        break;
    }
    for (const ModuleEntry& entry : mEntries)
        if (entry.id == id)
            return entry.hint;
    return {};
}

LRESULT MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        Layout();
        return 0;
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item && item->hwndItem == mStatus && item->itemID == 0) {
            DrawStatusText(*item);
            return TRUE;
        }
        break;
    }
    case WM_ACTIVATE:
        // The display raises the main window after this message: the owned windows follow.
        if (LOWORD(wParam) != WA_INACTIVE)
            PostMessageW(mWindow, kWmRaiseOwned, 0, 0);
        break;
    case kWmRaiseOwned:
        RaiseOwnedWindows();
        return 0;
    case kWmResumeReads:
        if (mTrace)
            mTrace->ResumeReads();
        return 0;
    case kWmTellAnalysis:
        TellAnalysisResult();
        return 0;
    case WM_CLOSE:
        // The run is on this window's stack: it stops first, and the window closes after it.
        if (Busy()) {
            mCloseAfterRun = true;
            mProgress->RequestStop();
            ShowMessage(L"Stopping the run: the window closes once it has stopped.");
            return 0;
        }
        if (!ConfirmClose())
            return 0;
        break;
    case WM_INITMENUPOPUP:
        UpdateCommandStates();
        return 0;
    case WM_ENABLE:
        // A modal dialog of this window opened, or closed.
        ApplyInputHolds();
        break;
    case WM_ENTERMENULOOP:
        if (mTrace)
            mTrace->ClosePopup();
        return 0;
    case WM_MENUSELECT:
        // The item under the pointer or the keys says what it does (or why it cannot).
        if (HIWORD(wParam) == 0xFFFF && lParam == 0)
            ShowHint(L"");
        else if (!(HIWORD(wParam) & MF_POPUP))
            ShowHint(MenuHint(LOWORD(wParam)));
        else
            ShowHint(L"");
        return 0;
    case kWmRefreshTrace:
        mTraceRefreshPosted = false;
        if (mTrace)
            mTrace->Refresh();
        ReportClearedAnalysis(false);
        return 0;
    case kWmShowSheet:
        mSheetShowPosted = false;
        if (!mSheetWindow) {
            mSheetWindow = std::make_unique<DataSheetWindow>(mWindow, mDocument.Sheet());
            ApplyInputHolds();
        }
        mSheetWindow->Show();
        ShowMessage(L"Added to the Data Sheet: shown in its window.");
        return 0;
    case WM_COMMAND:
        if (lParam == 0) {
            RunCommand(LOWORD(wParam));
            return 0;
        }
        break;
    case WM_SETFOCUS:
        if (mTrace)
            SetFocus(mTrace->Window());
        return 0;
    case kWmDropClosedViews:
        DropClosedViews();
        return 0;
    case WM_DESTROY:
        // Closed by the user: the application's loop ends, and it has no main window.
        Unregister();
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(mWindow, message, wParam, lParam);
}

} // namespace Host
