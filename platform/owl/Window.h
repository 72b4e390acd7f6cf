#pragma once
// A window object over a Win32 window. Messages reach it through its
// response table; what the table does not handle goes to the window's
// default procedure. A window either owns its handle (made by Create) or is
// an alias over a window made elsewhere, which it subclasses while it lives.
//
// Ownership: a window made with a parent window object belongs to that
// parent, which deletes it when it goes (allocate such children with new).
//
// Failure: no exception passes through the system's frames, so the window
// procedures are noexcept and a handler that throws while the system calls it
// fails one way, at once. While the window or one of its parent objects is
// being made (Create) or runs modally (TDialog::Execute), the failure ends that
// run: the creation is refused or the modal loop ended, and Create or Execute
// throws the error. Otherwise the failure is logged and the message gets the
// default processing, as if no handler had been there.
#include "platform/owl/Color.h"
#include "platform/owl/Module.h"
#include "platform/owl/Rect.h"
#include "platform/owl/ResponseTable.h"

#include <windows.h>

#include <exception>
#include <string>
#include <utility>
#include <vector>

namespace OWL {

class TDC;

enum TWindowFlag : unsigned {
    wfAlias = 0x0001,
    wfAutoCreate = 0x0002,
    wfFromResource = 0x0004,
    wfMainWindow = 0x0010,
    wfFullyCreated = 0x0020,
    wfPredefinedClass = 0x0080,
    wfModalWindow = 0x2000,
};

// What Transfer does with its buffer.
enum TTransferDirection { tdGetData, tdSetData, tdSizeData };

struct TWindowAttr
{
    DWORD Style = WS_CHILD | WS_VISIBLE;
    DWORD ExStyle = 0;
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    TResId Menu;
    int Id = 0;
    void* Param = nullptr;
    // The window's accelerator table in its module's resources; none when null.
    TResId AccelTable;
};

class TWindow
{
public:
    TWindow(TWindow* parent, LPCWSTR title = nullptr, TModule* module = nullptr);
    // An alias over an existing window; it routes that window's messages
    // through this object until the object goes.
    explicit TWindow(HWND handle, TModule* module = nullptr);
    virtual ~TWindow();

    TWindow(const TWindow&) = delete;
    TWindow& operator=(const TWindow&) = delete;

    // Registers the window class when needed and makes the window. Throws
    // TXWindow when it cannot be made, or what a handler threw while it was
    // being made (SetupWindow above all); no window is left then.
    virtual bool Create();
    // Closes the window when CanClose agrees.
    virtual void CloseWindow(int retVal = 0);
    // Destroys the window (not an alias's: that only lets go of it).
    virtual void Destroy(int retVal = 0);

    HWND GetHandle() const { return Handle; }
    operator HWND() const { return Handle; }
    bool IsWindow() const { return Handle && ::IsWindow(Handle); }
    TWindow* GetParentO() const { return Parent; }
    HWND GetParentH() const { return Handle ? ::GetParent(Handle) : nullptr; }
    TModule* GetModule() const { return Module; }
    const std::vector<TWindow*>& GetChildren() const { return Children; }
    // A parent deletes its children from the last one: this window then goes before its
    // siblings made after it.
    void MoveToLastChild()
    {
        if (Parent) {
            Parent->RemoveChild(this);
            Parent->AddChild(this);
        }
    }

    bool IsFlagSet(unsigned flag) const { return (Flags & flag) != 0; }
    void SetFlag(unsigned flag) { Flags |= flag; }
    void ClearFlag(unsigned flag) { Flags &= ~flag; }
    void EnableAutoCreate() { SetFlag(wfAutoCreate); }
    void DisableAutoCreate() { ClearFlag(wfAutoCreate); }

    virtual void SetupWindow();
    virtual void CleanupWindow();
    virtual bool CanClose();
    virtual void Paint(TDC& dc, bool erase, TRect& rect);
    // Copies the window's data to (tdGetData) or from (tdSetData) a buffer whose form the
    // control defines; gives the size of that form. A plain window has none: 0.
    virtual UINT Transfer(void* buffer, TTransferDirection direction);

    // Dispatches a message to this window object directly, as if the
    // system had sent it; what a handler throws reaches the caller.
    TResult HandleMessage(TMsgId msg, TParam1 p1 = 0, TParam2 p2 = 0);
    virtual TResult WindowProc(TMsgId msg, TParam1 p1, TParam2 p2);
    virtual TResult DefWindowProc(TMsgId msg, TParam1 p1, TParam2 p2);
    // Default handling of the message now being dispatched.
    TResult DefaultProcessing();
    virtual bool Find(TEventInfo& info);
    // WM_COMMAND: a control's notification goes to the control's own table first, then the
    // command or notification to this window's table.
    virtual TResult EvCommand(UINT id, HWND hWndCtl, UINT notifyCode);
    // WM_COMMAND_ENABLE: the table's entry for the enabler's command, else the default processing.
    virtual void EvCommandEnable(TCommandEnabler& ce);
    // True when the window was disabled before.
    virtual bool EnableWindow(bool enable);

    virtual LPCWSTR GetClassName();
    virtual void GetWindowClass(WNDCLASSW& wc);
    // Offered a queued message before it is translated and dispatched (ProcessAppMsg); true
    // when the window used it up. A window with an accelerator table translates its keys.
    virtual bool PreProcessMsg(MSG& msg);
    bool Register();

    // The table of Attr.AccelTable, loaded on first use; null without one.
    HACCEL GetAccelerators();
    // A queued key message that is one of the window's accelerators becomes its WM_COMMAND,
    // sent to this window; true when it did (the message is then used up).
    bool TranslateAccelerators(MSG& msg);

    UINT_PTR SetTimer(UINT_PTR timerId, UINT timeout, TIMERPROC proc = nullptr);
    bool KillTimer(UINT_PTR timerId);

    TResult SendMessage(TMsgId msg, TParam1 p1 = 0, TParam2 p2 = 0) const
    {
        return ::SendMessageW(Handle, msg, p1, p2);
    }
    bool PostMessage(TMsgId msg, TParam1 p1 = 0, TParam2 p2 = 0) const
    {
        return ::PostMessageW(Handle, msg, p1, p2) != FALSE;
    }
    void Invalidate(bool erase = true) { ::InvalidateRect(Handle, nullptr, erase); }
    void InvalidateRect(const TRect& r, bool erase = true) { ::InvalidateRect(Handle, &r, erase); }
    void UpdateWindow() { ::UpdateWindow(Handle); }
    bool ShowWindow(int cmdShow) { return ::ShowWindow(Handle, cmdShow) != FALSE; }
    bool SetWindowPos(HWND insertAfter, int x, int y, int w, int h, UINT flags)
    {
        return ::SetWindowPos(Handle, insertAfter, x, y, w, h, flags) != FALSE;
    }
    bool MoveWindow(const TRect& r, bool repaint = false)
    {
        return ::MoveWindow(Handle, r.left, r.top, r.Width(), r.Height(), repaint) != FALSE;
    }
    TRect GetClientRect() const
    {
        TRect r;
        ::GetClientRect(Handle, &r);
        return r;
    }
    TRect GetWindowRect() const
    {
        TRect r;
        ::GetWindowRect(Handle, &r);
        return r;
    }
    // Mouse capture: while the window holds it, the mouse messages come to it wherever the
    // pointer is.
    HWND SetCapture() { return ::SetCapture(Handle); }
    static HWND GetCapture() { return ::GetCapture(); }
    void ScreenToClient(TPoint& p) const { ::ScreenToClient(Handle, &p); }
    void ClientToScreen(TPoint& p) const { ::ClientToScreen(Handle, &p); }
    bool IsZoomed() const { return ::IsZoomed(Handle) != FALSE; }
    bool IsWindowVisible() const { return ::IsWindowVisible(Handle) != FALSE; }
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtrW(Handle, GWL_STYLE)); }
    // Removes and adds style bits; with swpFlags, SetWindowPos applies them (SWP_FRAMECHANGED...).
    bool ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    int GetId() const { return Handle ? ::GetDlgCtrlID(Handle) : Attr.Id; }
    void SetCaption(LPCWSTR title);
    const std::wstring& GetCaption() const { return Title; }
    // The window's text, sized by its length; the title while there is no window.
    std::wstring GetWindowText() const;
    void SetBkgndColor(const TColor& color) { BkgndColor = color; }
    const TColor& GetBkgndColor() const { return BkgndColor; }

    TWindowAttr Attr;

protected:
    bool EvCreate(CREATESTRUCTW& cs);
    void EvPaint();
    bool EvEraseBkgnd(HDC dc);
    void EvClose();
    void EvDestroy();
    void EvTimer(UINT_PTR timerId);
    UINT EvNCHitTest(const TPoint& screenPoint);
    void EvSize(UINT sizeType, const TSize& size);
    void EvChar(UINT key, UINT repeatCount, UINT flags);
    UINT EvGetDlgCode(const MSG* msg);
    void EvMove(const TPoint& clientOrigin);
    // Owner-draw messages of a child control go to the control's object when it has a table
    // entry for them; the rest get the default processing.
    void EvDrawItem(UINT ctrlId, const DRAWITEMSTRUCT& drawInfo);
    void EvMeasureItem(UINT ctrlId, MEASUREITEMSTRUCT& measureInfo);
    // A modal loop of a dialog or menu that this window owns waits for input: the thread's
    // gadget windows run their idle step (command states), then the default processing.
    TResult EvEnterIdle(TParam1 p1, TParam2 p2);

    // While it lives, a failing handler of this window or of a window below it
    // ends the run (Create, Execute) instead of being logged; the run's owner
    // throws the failure when the system hands control back.
    class TRunScope
    {
    public:
        explicit TRunScope(TWindow& window) noexcept : Window(window), Outer(std::exchange(window.Run, this))
        {
        }
        ~TRunScope() { Window.Run = Outer; }
        TRunScope(const TRunScope&) = delete;
        TRunScope& operator=(const TRunScope&) = delete;

        bool Failed() const noexcept { return Failure != nullptr; }
        // Throws the failure that ended the run, if one did.
        void ThrowFailure()
        {
            if (Failure)
                std::rethrow_exception(std::exchange(Failure, nullptr));
        }

    private:
        friend class TWindow;
        TWindow& Window;
        TRunScope* Outer;
        std::exception_ptr Failure;
    };

    // Runs the table's command-enable entry for the enabler's command; false when there is none.
    bool FindCommandEnable(TCommandEnabler& ce);

    // Subclasses the handle and binds it to this object.
    void Bind(HWND handle);
    // Makes this object an alias over a window made elsewhere (an existing window of this
    // process is routed through it; another's is only held): flags wfAlias and
    // wfFullyCreated, the window's title read.
    void BindAlias(HWND handle);
    // Binds a control of a dialog template, made with its dialog, by its id, and sets it up;
    // its place and size in the dialog become its creation attributes.
    void BindResourceControl(HWND dialog);
    // Makes the children that are marked for automatic creation.
    void CreateChildren();

    HWND Handle = nullptr;
    std::wstring Title;
    TColor BkgndColor = TColor::None;

private:
    friend class TDialog;
    friend LRESULT CALLBACK StdWndProc(HWND, UINT, WPARAM, LPARAM) noexcept;
    friend LRESULT CALLBACK InitWndProc(HWND, UINT, WPARAM, LPARAM) noexcept;

    struct TCurrentEvent
    {
        TMsgId Msg;
        TParam1 P1;
        TParam2 P2;
        // A notification reflected from the parent: default processing hands it back to the
        // parent's own table by setting this.
        bool* PassOn = nullptr;
    };

    class TEventScope;

    TResult ReceiveMessage(TMsgId msg, TParam1 p1, TParam2 p2);
    // Runs a control's notification entry on the control; passOn tells whether it handed the
    // notification back to the parent.
    TResult DispatchAtChild(const TEventInfo& info, TParam1 p1, TParam2 p2, bool& passOn);
    // The one route of a handler's failure, called in the catch handler: the
    // innermost run takes the exception, or it is logged.
    void HandlerFailed(TMsgId msg) noexcept;
    // What a message whose handler failed is answered: a creation message
    // refuses the window, any other gets its default processing.
    TResult AnswerUnhandled(TMsgId msg, TParam1 p1, TParam2 p2) noexcept;
    void Unbind();
    void AddChild(TWindow* child) { Children.push_back(child); }
    void RemoveChild(TWindow* child);

    TWindow* Parent = nullptr;
    TModule* Module = nullptr;
    unsigned Flags = 0;
    WNDPROC DefaultProc = nullptr; // null: DefWindowProcW
    TCurrentEvent* CurrentEvent = nullptr;
    TRunScope* Run = nullptr;
    HACCEL Accelerators = nullptr; // owned by the module's resources
    std::vector<TWindow*> Children;

    static const TResponseTableEntry ResponseTableEntries_[];
    using TMyClass = TWindow;
};

// The window object bound to a handle, or null.
TWindow* GetWindowPtr(HWND handle);

// Where the failures of handlers outside a run are logged: one line each.
// The default writes to the standard error stream. Gives the log it replaces.
using TFailureLog = void (*)(const std::string& line);
TFailureLog SetFailureLog(TFailureLog log) noexcept;

// Call only inside a catch handler: writes the exception being handled, as the failure of the
// handler of msg of window, to the failure log. Window procedures of other window layers use it too.
void LogHandlerFailure(TMsgId msg, HWND window) noexcept;
// Inside a catch block: writes to the failure log what was caught and where, for a failure that
// has no caller to return to (a destructor, a notification, a clean-up step).
void LogCaught(const char* where) noexcept;

LRESULT CALLBACK StdWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;
LRESULT CALLBACK InitWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept;

namespace Detail {
// The window object that the next creation on this thread binds.
void SetCreationWindow(TWindow* window);
TWindow* TakeCreationWindow();
} // namespace Detail

} // namespace OWL
