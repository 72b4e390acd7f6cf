/*
 * Binds a new window to its C++ object and routes its messages there. CreateOfClass leaves the
 * object in a thread-local slot, StartWindowProc takes it out on the first message and installs
 * the thunk, and WindowProc then runs the message map. Class registration is shared by the process
 * and guarded by a mutex.
 */
#include "platform/atl/CWindowImpl.h"

#include "platform/owl/Window.h"

#include <mutex>
#include <utility>

namespace ATL {

namespace {

// Per thread, because CreateWindowExW sends a window's first messages on the calling thread before
// it returns.
thread_local void* tCreationObject = nullptr;
std::mutex gRegistration;

} // namespace

CWindowImplBase::~CWindowImplBase()
{
    // The derived part is already destroyed here, so messages sent during destruction must not
    // reach the message map.
    if (m_hWnd && ::IsWindow(m_hWnd)) {
        ::SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&::DefWindowProcW));
        ::DestroyWindow(m_hWnd);
    }
}

LRESULT CALLBACK CWindowImplBase::StartWindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept
{
    // Emptied at once, so a window created inside a handler cannot pick up this object.
    auto* self = static_cast<CWindowImplBase*>(std::exchange(tCreationObject, nullptr));
    if (!self || !self->m_thunk.Init(reinterpret_cast<const void*>(self->GetWindowProc()), self))
        return ::DefWindowProcW(hWnd, uMsg, wParam, lParam);
    self->m_hWnd = hWnd;
    auto proc = reinterpret_cast<WNDPROC>(self->m_thunk.GetCodeAddress());
    ::SetWindowLongPtrW(hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc));
    return proc(hWnd, uMsg, wParam, lParam);
}

LRESULT CALLBACK CWindowImplBase::WindowProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam) noexcept
{
    auto* self = reinterpret_cast<CWindowImplBase*>(hWnd);
    MSG msg{self->m_hWnd, uMsg, wParam, lParam, 0, {0, 0}};
    // msg lives on this stack frame, so the previous pointer is put back below. Non-null means
    // this message arrived while another was being handled.
    const MSG* outer = std::exchange(self->m_pCurrentMsg, &msg);
    LRESULT result = 0;
    BOOL handled = FALSE;
    try {
        handled = self->ProcessWindowMessage(self->m_hWnd, uMsg, wParam, lParam, result, 0);
    } catch (...) {
        OWL::LogHandlerFailure(uMsg, self->m_hWnd);
        // A failed creation is refused; anything else gets the default procedure.
        handled = uMsg == WM_NCCREATE || uMsg == WM_CREATE;
        result = uMsg == WM_NCCREATE ? FALSE : -1;
    }
    self->m_pCurrentMsg = outer;
    if (!handled)
        result = self->DefWindowProc(uMsg, wParam, lParam);
    if (uMsg == WM_NCDESTROY)
        self->m_destroyed = true;
    // If a WM_COMMAND handler destroys the window, WM_NCDESTROY arrives with outer set; the final
    // message waits until that handler has returned.
    if (self->m_destroyed && !outer) {
        HWND window = std::exchange(self->m_hWnd, nullptr);
        self->m_destroyed = false;
        self->OnFinalMessage(window); // may delete self
    }
    return result;
}

HWND CWindowImplBase::CreateOfClass(CWndClassInfo& info, HWND parent, const RECT& rect, LPCWSTR name,
                                    DWORD style, DWORD exStyle, HMENU menu, HINSTANCE instance)
{
    if (m_hWnd || !info.Register(&StartWindowProc, instance))
        return nullptr;
    tCreationObject = this;
    // The rectangle holds edges, Windows wants a size: {10, 20, 110, 70} gives 100 by 50.
    HWND handle =
        ::CreateWindowExW(exStyle, MAKEINTATOM(info.atom), name, style, rect.left, rect.top,
                          rect.right - rect.left, rect.bottom - rect.top, parent, menu, instance, nullptr);
    // Creation can fail before any message is sent; a pointer left here would bind to the thread's
    // next window.
    tCreationObject = nullptr;
    return handle;
}

ATOM CWndClassInfo::Register(WNDPROC wndProc, HINSTANCE instance) noexcept
{
    std::lock_guard guard(gRegistration);
    // Later calls get the first registration; their wndProc and instance are ignored.
    if (atom)
        return atom;
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = wndProc;
    wc.hInstance = instance;
    wc.hCursor = ::LoadCursorW(nullptr, cursor);
    wc.hbrBackground = background;
    wc.lpszClassName = name;
    atom = ::RegisterClassExW(&wc);
    if (atom)
        registeredWith = instance;
    return atom;
}

CWndClassInfo::~CWndClassInfo()
{
    if (atom)
        ::UnregisterClassW(MAKEINTATOM(atom), registeredWith);
}

} // namespace ATL
