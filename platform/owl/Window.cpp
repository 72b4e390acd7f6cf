#include "platform/owl/Window.h"

#include "platform/owl/CommandEnabler.h"
#include "platform/owl/GadgetWindow.h"

#include "platform/owl/PaintDC.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <iostream>
#include <mutex>

namespace OWL {

namespace {

// Why a window could not be made, in words: the class, the system's error, and, where there is
// no display to make it on (a Wine run without one), what to do about that.
std::string CreationFailure(LPCWSTR className, DWORD error)
{
    std::string text = "cannot create the window";
    if (className && !IS_INTRESOURCE(className)) {
        text += " of class \"";
        for (LPCWSTR c = className; *c; ++c)
            text += *c < 0x80 ? static_cast<char>(*c) : '?';
        text += "\"";
    }
    text += " (error " + std::to_string(error) + ")";
    char display[8] = {};
    if (::GetEnvironmentVariableA("DISPLAY", display, sizeof display) == 0 &&
        ::GetEnvironmentVariableA("WINEPREFIX", display, sizeof display) != 0)
        text +=
            ": there is no display to make it on; run the program on one (tools/wine-run --xvfb gives it an "
            "Xvfb display of its own)";
    return text;
}

const wchar_t kWindowProp[] = L"OWL.TWindow";

thread_local TWindow* tCreationWindow = nullptr;

void WriteToStandardError(const std::string& line)
{
    std::cerr << line << std::endl;
}

std::atomic<TFailureLog> gFailureLog{&WriteToStandardError};

// Window classes registered here, unregistered when the module unloads.
struct ClassRegistry
{
    std::mutex lock;
    std::vector<std::pair<std::wstring, HINSTANCE>> classes;

    ~ClassRegistry()
    {
        for (auto& [name, instance] : classes)
            ::UnregisterClassW(name.c_str(), instance);
    }
};

ClassRegistry& GetClassRegistry()
{
    static ClassRegistry registry;
    return registry;
}

std::wstring WindowTextOf(HWND handle)
{
    const int length = ::GetWindowTextLengthW(handle);
    std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
    text.resize(static_cast<size_t>(
        std::max(::GetWindowTextW(handle, text.data(), static_cast<int>(text.size())), 0)));
    return text;
}

bool IsOwnProcessWindow(HWND handle)
{
    DWORD pid = 0;
    ::GetWindowThreadProcessId(handle, &pid);
    return pid == ::GetCurrentProcessId();
}

} // namespace

namespace Detail {

void SetCreationWindow(TWindow* window)
{
    tCreationWindow = window;
}

TWindow* TakeCreationWindow()
{
    return std::exchange(tCreationWindow, nullptr);
}

} // namespace Detail

TFailureLog SetFailureLog(TFailureLog log) noexcept
{
    return gFailureLog.exchange(log ? log : &WriteToStandardError);
}

TWindow* GetWindowPtr(HWND handle)
{
    if (!handle || !IsOwnProcessWindow(handle))
        return nullptr;
    return static_cast<TWindow*>(::GetPropW(handle, kWindowProp));
}

LRESULT CALLBACK StdWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept
{
    TWindow* window = static_cast<TWindow*>(::GetPropW(hwnd, kWindowProp));
    if (!window)
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    LRESULT result = 0;
    try {
        result = window->ReceiveMessage(msg, wp, lp);
    } catch (...) {
        window->HandlerFailed(msg);
        result = window->AnswerUnhandled(msg, wp, lp);
    }
    if (msg == WM_NCDESTROY && window->Handle == hwnd)
        window->Unbind();
    return result;
}

LRESULT CALLBACK InitWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept
{
    TWindow* window = Detail::TakeCreationWindow();
    if (!window)
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    window->Bind(hwnd);
    return StdWndProc(hwnd, msg, wp, lp);
}

// The root of every table: Find stops here.
// One entry a row: the formatter would join them.
// clang-format off
const TResponseTableEntry TWindow::ResponseTableEntries_[] = {
    EV_WM_CREATE,
    EV_WM_PAINT,
    EV_WM_ERASEBKGND,
    EV_WM_CLOSE,
    EV_WM_DESTROY,
    EV_WM_DRAWITEM,
    EV_WM_MEASUREITEM,
    EV_MESSAGE(WM_ENTERIDLE, EvEnterIdle),
END_RESPONSE_TABLE;
// clang-format on

TWindow::TWindow(TWindow* parent, LPCWSTR title, TModule* module)
    : Title(title ? title : L""), Parent(parent),
      Module(module ? module : (parent ? parent->Module : &GetGlobalModule()))
{
    if (Parent) {
        Parent->AddChild(this);
        EnableAutoCreate();
    }
}

TWindow::TWindow(HWND handle, TModule* module)
    : Parent(GetWindowPtr(::GetParent(handle))), Module(module ? module : &GetGlobalModule())
{
    if (Parent)
        Parent->AddChild(this);
    BindAlias(handle);
}

void TWindow::BindAlias(HWND handle)
{
    SetFlag(wfAlias | wfFullyCreated);
    Title = WindowTextOf(handle);
    if (IsOwnProcessWindow(handle) && !GetWindowPtr(handle))
        Bind(handle);
    else
        Handle = handle; // another process's window, or one already bound: no routing
}

TWindow::~TWindow()
{
    while (!Children.empty()) {
        TWindow* child = Children.back();
        delete child; // removes itself from Children
    }
    if (Parent)
        Parent->RemoveChild(this);
    if (Handle) {
        if (IsFlagSet(wfAlias))
            Unbind();
        else if (::IsWindow(Handle))
            ::DestroyWindow(Handle);
        Handle = nullptr;
    }
}

void TWindow::RemoveChild(TWindow* child)
{
    Children.erase(std::remove(Children.begin(), Children.end(), child), Children.end());
}

void TWindow::Bind(HWND handle)
{
    Handle = handle;
    ::SetPropW(handle, kWindowProp, this);
    auto previous = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&StdWndProc)));
    // A window of our own class started in InitWndProc: its default is DefWindowProc.
    DefaultProc = (previous == &InitWndProc || previous == &StdWndProc) ? nullptr : previous;
}

void TWindow::Unbind()
{
    if (!Handle)
        return;
    if (::IsWindow(Handle) && ::GetPropW(Handle, kWindowProp) == this) {
        if (reinterpret_cast<WNDPROC>(::GetWindowLongPtrW(Handle, GWLP_WNDPROC)) == &StdWndProc &&
            DefaultProc)
            ::SetWindowLongPtrW(Handle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefaultProc));
        ::RemovePropW(Handle, kWindowProp);
    }
    Handle = nullptr;
    DefaultProc = nullptr;
}

LPCWSTR TWindow::GetClassName()
{
    return L"OWL_Window";
}

void TWindow::GetWindowClass(WNDCLASSW& wc)
{
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &InitWndProc;
    wc.cbClsExtra = 0;
    wc.cbWndExtra = 0;
    wc.hInstance = Module->GetHandle();
    wc.hIcon = nullptr;
    wc.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszMenuName = nullptr;
    wc.lpszClassName = GetClassName();
}

bool TWindow::Register()
{
    LPCWSTR name = GetClassName();
    HINSTANCE instance = Module->GetHandle();
    WNDCLASSW existing{};
    // A class of the system or one registered before is used as it is.
    if (::GetClassInfoW(instance, name, &existing) || ::GetClassInfoW(nullptr, name, &existing))
        return true;
    WNDCLASSW wc{};
    GetWindowClass(wc);
    if (!::RegisterClassW(&wc))
        return false;
    ClassRegistry& registry = GetClassRegistry();
    std::lock_guard guard(registry.lock);
    registry.classes.emplace_back(wc.lpszClassName, wc.hInstance);
    return true;
}

bool TWindow::Create()
{
    if (Handle)
        return true;
    if (!Register())
        throw TXWindow("cannot register the window class");
    HWND parent = Parent ? Parent->GetHandle() : nullptr;
    HMENU menu = (Attr.Style & WS_CHILD)
                     ? reinterpret_cast<HMENU>(static_cast<INT_PTR>(Attr.Id))
                     : (Attr.Menu.IsNull() ? nullptr : ::LoadMenuW(Module->GetHandle(), Attr.Menu));
    TRunScope run(*this);
    Detail::SetCreationWindow(this);
    // Destroyed on any failure below (made all the same when the failure came after WM_CREATE);
    // this object keeps it once it is whole.
    TWindowHandle made(::CreateWindowExW(Attr.ExStyle, GetClassName(), Title.c_str(), Attr.Style, Attr.X,
                                         Attr.Y, Attr.W, Attr.H, parent, menu, Module->GetHandle(),
                                         Attr.Param));
    const DWORD error = ::GetLastError();
    Detail::TakeCreationWindow();
    if (run.Failed())
        run.ThrowFailure();
    if (!made)
        throw TXWindow(CreationFailure(GetClassName(), error));
    if (!Handle) {
        // A class whose procedure is not ours (a system control): bind now.
        SetFlag(wfPredefinedClass);
        Bind(made.Get());
        SetupWindow();
        SetFlag(wfFullyCreated);
    }
    static_cast<void>(made.Release());
    return true;
}

void TWindow::CloseWindow(int retVal)
{
    if (CanClose())
        Destroy(retVal);
}

void TWindow::Destroy(int)
{
    if (!Handle)
        return;
    if (IsFlagSet(wfAlias))
        Unbind();
    else
        ::DestroyWindow(Handle);
}

void TWindow::CreateChildren()
{
    std::vector<TWindow*> children = Children;
    for (TWindow* child : children) {
        if (!child->IsFlagSet(wfAutoCreate) || child->Handle)
            continue;
        if (child->IsFlagSet(wfFromResource))
            child->BindResourceControl(Handle);
        else
            child->Create();
    }
}

void TWindow::BindResourceControl(HWND dialog)
{
    HWND control = ::GetDlgItem(dialog, Attr.Id);
    if (!control)
        throw TXWindow("the dialog has no control with the id of a control object");
    SetFlag(wfPredefinedClass);
    RECT place{};
    ::GetWindowRect(control, &place);
    ::MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&place), 2);
    Attr.X = place.left;
    Attr.Y = place.top;
    Attr.W = place.right - place.left;
    Attr.H = place.bottom - place.top;
    Bind(control);
    try {
        SetupWindow();
    } catch (...) {
        Unbind();
        throw;
    }
    SetFlag(wfFullyCreated);
}

bool TWindow::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags)
{
    const DWORD style = GetStyle();
    const DWORD changed = (style & ~remove) | add;
    if (changed == style)
        return false;
    ::SetWindowLongPtrW(Handle, GWL_STYLE, static_cast<LONG_PTR>(changed));
    if (swpFlags)
        ::SetWindowPos(Handle, nullptr, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return true;
}

HACCEL TWindow::GetAccelerators()
{
    if (!Accelerators && !Attr.AccelTable.IsNull())
        Accelerators = ::LoadAcceleratorsW(GetModule()->GetHandle(), Attr.AccelTable);
    return Accelerators;
}

bool TWindow::TranslateAccelerators(MSG& msg)
{
    HACCEL table = GetAccelerators();
    return Handle && table && ::TranslateAcceleratorW(Handle, table, &msg) != 0;
}

void TWindow::SetupWindow()
{
    CreateChildren();
}

void TWindow::CleanupWindow() {}

bool TWindow::CanClose()
{
    for (TWindow* child : Children)
        if (child->Handle && !child->CanClose())
            return false;
    return true;
}

void TWindow::Paint(TDC&, bool, TRect&) {}

UINT TWindow::Transfer(void*, TTransferDirection)
{
    return 0;
}

std::wstring TWindow::GetWindowText() const
{
    return Handle ? WindowTextOf(Handle) : Title;
}

void TWindow::SetCaption(LPCWSTR title)
{
    Title = title ? title : L"";
    if (Handle)
        ::SetWindowTextW(Handle, Title.c_str());
}

// Makes event the window's current one for its scope.
class TWindow::TEventScope
{
public:
    TEventScope(TWindow& window, TCurrentEvent& event)
        : Slot(window.CurrentEvent), Outer(std::exchange(Slot, &event))
    {
    }
    ~TEventScope() { Slot = Outer; }
    TEventScope(const TEventScope&) = delete;
    TEventScope& operator=(const TEventScope&) = delete;

private:
    TCurrentEvent*& Slot;
    TCurrentEvent* Outer;
};

TResult TWindow::ReceiveMessage(TMsgId msg, TParam1 p1, TParam2 p2)
{
    TCurrentEvent event{msg, p1, p2};
    TEventScope scope(*this, event);
    return WindowProc(msg, p1, p2);
}

void TWindow::HandlerFailed(TMsgId msg) noexcept
{
    TRunScope* run = nullptr;
    for (TWindow* w = this; w && !run; w = w->Parent)
        run = w->Run;
    if (!run || run->Failure) {
        LogHandlerFailure(msg, Handle);
        return;
    }
    run->Failure = std::current_exception();
    if (run->Window.IsFlagSet(wfModalWindow) && run->Window.Handle)
        ::EndDialog(run->Window.Handle, IDABORT);
}

TResult TWindow::AnswerUnhandled(TMsgId msg, TParam1 p1, TParam2 p2) noexcept
{
    if (msg == WM_NCCREATE)
        return FALSE;
    if (msg == WM_CREATE)
        return -1;
    try {
        return DefWindowProc(msg, p1, p2);
    } catch (...) {
        return 0;
    }
}

namespace {

// What the exception being handled says of itself.
std::string CaughtText()
{
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "an exception of unknown type";
    }
}

} // namespace

void LogHandlerFailure(TMsgId msg, HWND window) noexcept
{
    try {
        const std::string what = CaughtText();
        char head[96];
        std::snprintf(head, sizeof head,
                      "OWL: the handler of message 0x%04X of window %p failed: ", static_cast<unsigned>(msg),
                      static_cast<void*>(window));
        gFailureLog.load()(head + what);
    } catch (...) {
        // Nothing is left to tell it with.
    }
}

void LogCaught(const char* where) noexcept
{
    try {
        gFailureLog.load()(std::string(where) + " failed: " + CaughtText());
    } catch (...) {
        // Nothing is left to tell it with.
    }
}

TResult TWindow::HandleMessage(TMsgId msg, TParam1 p1, TParam2 p2)
{
    return ReceiveMessage(msg, p1, p2);
}

TResult TWindow::DispatchAtChild(const TEventInfo& info, TParam1 p1, TParam2 p2, bool& passOn)
{
    TCurrentEvent event{WM_COMMAND, p1, p2, &passOn};
    TEventScope scope(*this, event);
    return info.Entry->Dispatcher(*this, p1, p2);
}

TResult TWindow::WindowProc(TMsgId msg, TParam1 p1, TParam2 p2)
{
    if (msg == WM_COMMAND)
        return EvCommand(LOWORD(p1), reinterpret_cast<HWND>(p2), HIWORD(p1));
    if (msg == WM_COMMAND_ENABLE && p2) {
        EvCommandEnable(*reinterpret_cast<TCommandEnabler*>(p2));
        return 0;
    }
    // A scroll bar control's messages go to the bar's own object.
    if ((msg == WM_HSCROLL || msg == WM_VSCROLL) && p2) {
        TWindow* bar = GetWindowPtr(reinterpret_cast<HWND>(p2));
        if (bar && bar != this)
            return bar->HandleMessage(msg, p1, p2);
    }
    TEventInfo info{msg};
    // A control's notification is looked up by the control's id and the notification's code.
    if (msg == WM_NOTIFY && p2) {
        const NMHDR& header = *reinterpret_cast<const NMHDR*>(p2);
        info.Id = static_cast<UINT>(header.idFrom);
        info.Code = header.code;
    }
    if (Find(info))
        return info.Entry->Dispatcher(*this, p1, p2);
    return DefaultProcessing();
}

TResult TWindow::EvCommand(UINT id, HWND hWndCtl, UINT notifyCode)
{
    const TParam1 p1 = MAKEWPARAM(id, notifyCode);
    const TParam2 p2 = reinterpret_cast<TParam2>(hWndCtl);
    TWindow* child = hWndCtl ? GetWindowPtr(hWndCtl) : nullptr;
    TEventInfo atChild{WM_COMMAND, kNotifyAtChild, notifyCode};
    if (child && child != this && child->Find(atChild)) {
        bool passOn = false;
        const TResult result = child->DispatchAtChild(atChild, p1, p2, passOn);
        if (!passOn)
            return result;
    }
    TEventInfo info{WM_COMMAND, id, notifyCode};
    if (Find(info))
        return info.Entry->Dispatcher(*this, p1, p2);
    return DefaultProcessing();
}

bool TWindow::FindCommandEnable(TCommandEnabler& ce)
{
    // A command-enable entry is chosen by the command the enabler asks for.
    TEventInfo info{WM_COMMAND_ENABLE, ce.GetId()};
    if (!Find(info))
        return false;
    info.Entry->Dispatcher(*this, 0, reinterpret_cast<TParam2>(&ce));
    return true;
}

void TWindow::EvCommandEnable(TCommandEnabler& ce)
{
    if (!FindCommandEnable(ce))
        DefaultProcessing();
}

bool TWindow::EnableWindow(bool enable)
{
    return ::EnableWindow(Handle, enable) != FALSE;
}

bool TWindow::PreProcessMsg(MSG& msg)
{
    // A window with an accelerator table turns its keys into commands before dispatch.
    return TranslateAccelerators(msg);
}

bool TWindow::Find(TEventInfo& info)
{
    return SearchEntries(ResponseTableEntries_, info);
}

TResult TWindow::DefWindowProc(TMsgId msg, TParam1 p1, TParam2 p2)
{
    if (!Handle)
        return 0;
    return DefaultProc ? ::CallWindowProcW(DefaultProc, Handle, msg, p1, p2)
                       : ::DefWindowProcW(Handle, msg, p1, p2);
}

TResult TWindow::DefaultProcessing()
{
    if (!CurrentEvent)
        return 0;
    if (CurrentEvent->PassOn) {
        *CurrentEvent->PassOn = true;
        return 0;
    }
    return DefWindowProc(CurrentEvent->Msg, CurrentEvent->P1, CurrentEvent->P2);
}

UINT_PTR TWindow::SetTimer(UINT_PTR timerId, UINT timeout, TIMERPROC proc)
{
    return ::SetTimer(Handle, timerId, timeout, proc);
}

bool TWindow::KillTimer(UINT_PTR timerId)
{
    return ::KillTimer(Handle, timerId) != FALSE;
}

bool TWindow::EvCreate(CREATESTRUCTW&)
{
    if (DefaultProcessing() == -1)
        return false;
    SetupWindow();
    SetFlag(wfFullyCreated);
    return true;
}

void TWindow::EvPaint()
{
    if (IsFlagSet(wfAlias)) {
        DefaultProcessing();
        return;
    }
    TPaintDC dc(Handle);
    TRect rect(dc.Ps.rcPaint);
    Paint(dc, dc.Ps.fErase != FALSE, rect);
}

bool TWindow::EvEraseBkgnd(HDC dc)
{
    if (BkgndColor == TColor::None || BkgndColor == TColor::Transparent || IsFlagSet(wfAlias))
        return DefaultProcessing() != 0;
    TRect client = GetClientRect();
    const TSavedDC saved(dc);
    ::SetBkColor(dc, BkgndColor.GetValue());
    ::ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &client, nullptr, 0, nullptr);
    return true;
}

void TWindow::EvClose()
{
    if (IsFlagSet(wfAlias))
        DefaultProcessing();
    else
        CloseWindow();
}

void TWindow::EvDestroy()
{
    if (IsFlagSet(wfFullyCreated) && !IsFlagSet(wfAlias)) {
        ClearFlag(wfFullyCreated);
        CleanupWindow();
    }
    DefaultProcessing();
}

void TWindow::EvTimer(UINT_PTR)
{
    DefaultProcessing();
}

UINT TWindow::EvNCHitTest(const TPoint&)
{
    return static_cast<UINT>(DefaultProcessing());
}

void TWindow::EvSize(UINT, const TSize&)
{
    DefaultProcessing();
}

void TWindow::EvMove(const TPoint&)
{
    DefaultProcessing();
}

void TWindow::EvChar(UINT, UINT, UINT)
{
    DefaultProcessing();
}

UINT TWindow::EvGetDlgCode(const MSG*)
{
    return static_cast<UINT>(DefaultProcessing());
}

namespace {

// The object of a child window (not of a popup that this window owns) whose table has an entry
// for msg.
TWindow* ChildHandling(HWND parent, HWND child, TMsgId msg)
{
    if (!child || ::GetAncestor(child, GA_PARENT) != parent)
        return nullptr;
    TWindow* object = GetWindowPtr(child);
    TEventInfo info{msg};
    return object && object->GetHandle() == child && object->Find(info) ? object : nullptr;
}

} // namespace

void TWindow::EvDrawItem(UINT ctrlId, const DRAWITEMSTRUCT& drawInfo)
{
    if (drawInfo.CtlType != ODT_MENU) {
        if (TWindow* child = ChildHandling(Handle, drawInfo.hwndItem, WM_DRAWITEM)) {
            child->HandleMessage(WM_DRAWITEM, ctrlId, reinterpret_cast<TParam2>(&drawInfo));
            return;
        }
    }
    DefaultProcessing();
}

void TWindow::EvMeasureItem(UINT ctrlId, MEASUREITEMSTRUCT& measureInfo)
{
    if (measureInfo.CtlType != ODT_MENU) {
        HWND item = ::GetDlgItem(Handle, static_cast<int>(measureInfo.CtlID));
        if (TWindow* child = ChildHandling(Handle, item, WM_MEASUREITEM)) {
            child->HandleMessage(WM_MEASUREITEM, ctrlId, reinterpret_cast<TParam2>(&measureInfo));
            return;
        }
    }
    DefaultProcessing();
}

} // namespace OWL

namespace OWL {

TResult TWindow::EvEnterIdle(TParam1, TParam2)
{
    TGadgetWindow::IdleActionAll(0);
    return DefaultProcessing();
}

} // namespace OWL
