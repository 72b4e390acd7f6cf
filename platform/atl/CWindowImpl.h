#pragma once
// Windows of their own class whose messages go to an object through a message map. The class is
// registered on first creation; the first message of a new window binds it to its object and
// puts a thunk in place of the window procedure, so that every later message reaches the object
// directly. After the window's last message (WM_NCDESTROY, once no other message of it is still
// being handled) the handle is cleared and OnFinalMessage runs, where an object may delete
// itself.
//
// A message map:
//
//   BEGIN_MSG_MAP(CMyWindow)
//     MESSAGE_HANDLER(WM_PAINT, OnPaint)
//   END_MSG_MAP()
//
// with handlers LRESULT OnPaint(UINT msg, WPARAM, LPARAM, BOOL& handled); a handler that clears
// handled lets the search go on and the message reach the default procedure.
//
// Failure: the window procedure is noexcept. A handler that throws is logged on the window
// library's failure log and the message answered as unhandled (a refused creation for
// WM_NCCREATE and WM_CREATE, the default procedure otherwise).
#include "platform/atl/CWindow.h"
#include "platform/atl/ThunkAllocator.h"

#include <windows.h>

namespace ATL {

class CMessageMap
{
public:
    // True when the map handled the message; lResult is then its answer.
    virtual BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,
                                      DWORD dwMsgMapID) = 0;

protected:
    ~CMessageMap() = default;
};

// A window class of the process: registered once by its name, unregistered at unload.
struct CWndClassInfo
{
    LPCWSTR name;
    UINT style;
    HBRUSH background;
    LPCWSTR cursor; // a system cursor
    ATOM atom = 0;
    HINSTANCE registeredWith = nullptr;

    // Registers the class with wndProc for instance; the atom, 0 on failure.
    ATOM Register(WNDPROC wndProc, HINSTANCE instance) noexcept;
    ~CWndClassInfo();
};

#define DECLARE_WND_CLASS_EX(className, classStyle, background)                                              \
    static ::ATL::CWndClassInfo& GetWndClassInfo()                                                           \
    {                                                                                                        \
        static ::ATL::CWndClassInfo info{(className), (classStyle),                                          \
                                         reinterpret_cast<HBRUSH>(static_cast<INT_PTR>((background) + 1)),   \
                                         IDC_ARROW};                                                         \
        return info;                                                                                         \
    }

class CWindowImplBase : public CWindow, public CMessageMap
{
public:
    // A window still there is let go of (the default procedure takes its messages) and destroyed.
    virtual ~CWindowImplBase();

    virtual WNDPROC GetWindowProc() { return &WindowProc; }
    // After the window's last message; the handle is already cleared.
    virtual void OnFinalMessage(HWND) {}

    // The message now being handled, or null.
    const MSG* GetCurrentMessage() const noexcept { return m_pCurrentMsg; }

    LRESULT DefWindowProc(UINT msg, WPARAM wp, LPARAM lp) noexcept
    {
        return ::DefWindowProcW(m_hWnd, msg, wp, lp);
    }

    static LRESULT CALLBACK StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;
    // Reached through the thunk: the first argument is the object, not the handle.
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept;

protected:
    // Registers the class of info when needed and makes the window bound to this object.
    HWND CreateOfClass(CWndClassInfo& info, HWND parent, const RECT& rect, LPCWSTR name, DWORD style,
                       DWORD exStyle, HMENU menu, HINSTANCE instance);

private:
    CStdCallThunk m_thunk;
    const MSG* m_pCurrentMsg = nullptr;
    bool m_destroyed = false; // WM_NCDESTROY seen; the final message is pending
};

template <class T> class CWindowImpl : public CWindowImplBase
{
public:
    // Registers T's class when needed and makes the window; null on failure.
    HWND Create(HWND parent, const RECT& rect, LPCWSTR name, DWORD style, DWORD exStyle, HMENU menu,
                HINSTANCE instance)
    {
        return CreateOfClass(T::GetWndClassInfo(), parent, rect, name, style, exStyle, menu, instance);
    }
};

} // namespace ATL

#define BEGIN_MSG_MAP(theClass)                                                                              \
public:                                                                                                      \
    BOOL ProcessWindowMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lResult,          \
                              DWORD dwMsgMapID = 0) override                                                 \
    {                                                                                                        \
        BOOL bHandled = TRUE;                                                                                \
        (void)hWnd;                                                                                          \
        (void)wParam;                                                                                        \
        (void)lParam;                                                                                        \
        (void)lResult;                                                                                       \
        (void)bHandled;                                                                                      \
        switch (dwMsgMapID) {                                                                                \
        case 0:

#define MESSAGE_HANDLER(msg, func)                                                                           \
    if (uMsg == (msg)) {                                                                                     \
        bHandled = TRUE;                                                                                     \
        lResult = func(uMsg, wParam, lParam, bHandled);                                                      \
        if (bHandled)                                                                                        \
            return TRUE;                                                                                     \
    }

#define MESSAGE_RANGE_HANDLER(msgFirst, msgLast, func)                                                       \
    if (uMsg >= (msgFirst) && uMsg <= (msgLast)) {                                                           \
        bHandled = TRUE;                                                                                     \
        lResult = func(uMsg, wParam, lParam, bHandled);                                                      \
        if (bHandled)                                                                                        \
            return TRUE;                                                                                     \
    }

#define END_MSG_MAP()                                                                                        \
    break;                                                                                                   \
    default:                                                                                                 \
        break;                                                                                               \
        }                                                                                                    \
        return FALSE;                                                                                        \
        }
