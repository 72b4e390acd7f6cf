#pragma once
// A window object over a Win32 window. Messages reach it through its
// response table; what the table does not handle goes to the window's
// default procedure. A window either owns its handle (made by Create) or is
// an alias over a window made elsewhere, which it subclasses while it lives.
//
// Ownership: a window made with a parent window object belongs to that
// parent, which deletes it when it goes (allocate such children with new).
#include "platform/owl/Color.h"
#include "platform/owl/Module.h"
#include "platform/owl/Rect.h"
#include "platform/owl/ResponseTable.h"

#include <windows.h>

#include <exception>
#include <string>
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
    // TXWindow when it cannot be made, or what SetupWindow threw.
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

    bool IsFlagSet(unsigned flag) const { return (Flags & flag) != 0; }
    void SetFlag(unsigned flag) { Flags |= flag; }
    void ClearFlag(unsigned flag) { Flags &= ~flag; }
    void EnableAutoCreate() { SetFlag(wfAutoCreate); }
    void DisableAutoCreate() { ClearFlag(wfAutoCreate); }

    virtual void SetupWindow();
    virtual void CleanupWindow();
    virtual bool CanClose();
    virtual void Paint(TDC& dc, bool erase, TRect& rect);

    // Dispatches a message to this window object directly, as if the
    // system had sent it.
    TResult HandleMessage(TMsgId msg, TParam1 p1 = 0, TParam2 p2 = 0);
    virtual TResult WindowProc(TMsgId msg, TParam1 p1, TParam2 p2);
    virtual TResult DefWindowProc(TMsgId msg, TParam1 p1, TParam2 p2);
    // Default handling of the message now being dispatched.
    TResult DefaultProcessing();
    virtual bool Find(TEventInfo& info);

    virtual LPCWSTR GetClassName();
    virtual void GetWindowClass(WNDCLASSW& wc);
    bool Register();

    UINT_PTR SetTimer(UINT_PTR timerId, UINT timeout, TIMERPROC proc = nullptr);
    bool KillTimer(UINT_PTR timerId);

    TResult SendMessage(TMsgId msg, TParam1 p1 = 0, TParam2 p2 = 0) const { return ::SendMessageW(Handle, msg, p1, p2); }
    bool PostMessage(TMsgId msg, TParam1 p1 = 0, TParam2 p2 = 0) const { return ::PostMessageW(Handle, msg, p1, p2) != FALSE; }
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
    TRect GetClientRect() const { TRect r; ::GetClientRect(Handle, &r); return r; }
    TRect GetWindowRect() const { TRect r; ::GetWindowRect(Handle, &r); return r; }
    void ScreenToClient(TPoint& p) const { ::ScreenToClient(Handle, &p); }
    void ClientToScreen(TPoint& p) const { ::ClientToScreen(Handle, &p); }
    bool IsZoomed() const { return ::IsZoomed(Handle) != FALSE; }
    bool IsWindowVisible() const { return ::IsWindowVisible(Handle) != FALSE; }
    void SetCaption(LPCWSTR title);
    const std::wstring& GetCaption() const { return Title; }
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

    // Subclasses the handle and binds it to this object.
    void Bind(HWND handle);
    // Makes the children that are marked for automatic creation.
    void CreateChildren();

    HWND Handle = nullptr;
    std::wstring Title;
    TColor BkgndColor = TColor::None;

private:
    friend class TDialog;
    friend LRESULT CALLBACK StdWndProc(HWND, UINT, WPARAM, LPARAM);
    friend LRESULT CALLBACK InitWndProc(HWND, UINT, WPARAM, LPARAM);

    struct TCurrentEvent
    {
        TMsgId Msg;
        TParam1 P1;
        TParam2 P2;
    };

    TResult ReceiveMessage(TMsgId msg, TParam1 p1, TParam2 p2);
    void Unbind();
    void AddChild(TWindow* child) { Children.push_back(child); }
    void RemoveChild(TWindow* child);

    TWindow* Parent = nullptr;
    TModule* Module = nullptr;
    unsigned Flags = 0;
    WNDPROC DefaultProc = nullptr; // null: DefWindowProcW
    TCurrentEvent* CurrentEvent = nullptr;
    std::vector<TWindow*> Children;

    static const TResponseTableEntry ResponseTableEntries_[];
    using TMyClass = TWindow;
};

// The window object bound to a handle, or null.
TWindow* GetWindowPtr(HWND handle);

// Rethrows, on the thread that runs the message loop, an exception that a
// handler threw while Windows was calling it (exceptions cannot pass through
// the system's frames). Create and TDialog::Execute call it themselves.
void ResumeThrow();

LRESULT CALLBACK StdWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
LRESULT CALLBACK InitWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);

namespace Detail {
// The window object that the next creation on this thread binds.
void SetCreationWindow(TWindow* window);
TWindow* TakeCreationWindow();
void SuspendThrow(std::exception_ptr error);
} // namespace Detail

} // namespace OWL
