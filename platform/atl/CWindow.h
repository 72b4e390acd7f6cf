/*
 * Forwards member calls to the Win32 function of the same purpose, with the stored handle as the
 * window argument. The handle is the only state; results come back as Windows gives them, so a
 * failure shows in the return value and its reason in GetLastError. Copies share the window, and
 * destroying one of them destroys it for all.
 */
#pragma once
// A thin handle wrapper over a window: one message or call per member, no ownership.
#include <windows.h>

#include <string>

namespace ATL {

class CWindow
{
public:
    explicit CWindow(HWND handle = nullptr) noexcept : m_hWnd(handle) {}

    HWND m_hWnd;

    operator HWND() const noexcept { return m_hWnd; }
    // False for null and for a handle whose window is gone; DestroyWindow below does not clear
    // m_hWnd.
    bool IsWindow() const noexcept { return m_hWnd && ::IsWindow(m_hWnd); }
    BOOL DestroyWindow() noexcept { return ::DestroyWindow(m_hWnd); }
    BOOL ShowWindow(int cmdShow) noexcept { return ::ShowWindow(m_hWnd, cmdShow); }
    BOOL UpdateWindow() noexcept { return ::UpdateWindow(m_hWnd); }
    BOOL Invalidate(BOOL erase = TRUE) noexcept { return ::InvalidateRect(m_hWnd, nullptr, erase); }
    BOOL MoveWindow(int x, int y, int w, int h, BOOL repaint = TRUE) noexcept
    {
        return ::MoveWindow(m_hWnd, x, y, w, h, repaint);
    }
    BOOL GetClientRect(RECT* rect) const noexcept { return ::GetClientRect(m_hWnd, rect); }
    BOOL GetWindowRect(RECT* rect) const noexcept { return ::GetWindowRect(m_hWnd, rect); }
    BOOL ScreenToClient(POINT* p) const noexcept { return ::ScreenToClient(m_hWnd, p); }
    BOOL ClientToScreen(POINT* p) const noexcept { return ::ClientToScreen(m_hWnd, p); }
    BOOL SetWindowText(LPCWSTR text) noexcept { return ::SetWindowTextW(m_hWnd, text); }
    // The whole window text, sized by its length.
    std::wstring GetWindowText() const
    {
        // One more for the terminator: "abc" has length 3, gets a buffer of 4, and is cut to the 3
        // characters copied.
        std::wstring text(static_cast<std::size_t>(::GetWindowTextLengthW(m_hWnd)) + 1, L'\0');
        text.resize(
            static_cast<std::size_t>(::GetWindowTextW(m_hWnd, text.data(), static_cast<int>(text.size()))));
        return text;
    }
    // With no callback given, the timer arrives as WM_TIMER.
    UINT_PTR SetTimer(UINT_PTR id, UINT elapse) noexcept { return ::SetTimer(m_hWnd, id, elapse, nullptr); }
    BOOL KillTimer(UINT_PTR id) noexcept { return ::KillTimer(m_hWnd, id); }
    HWND SetCapture() noexcept { return ::SetCapture(m_hWnd); }
    LRESULT SendMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const noexcept
    {
        return ::SendMessageW(m_hWnd, msg, wp, lp);
    }
    BOOL PostMessage(UINT msg, WPARAM wp = 0, LPARAM lp = 0) const noexcept
    {
        return ::PostMessageW(m_hWnd, msg, wp, lp);
    }
};

} // namespace ATL
