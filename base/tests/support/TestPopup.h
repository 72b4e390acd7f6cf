// A visible top-level popup of a window class of a test's own: the class is registered the
// first time its name is asked for, and the window carries `self` in its user data for the
// class's procedure to find (messages sent while it is created see none).
#pragma once

#include <windows.h>

namespace TestSupport {

inline HWND MakeTestPopup(const wchar_t* className, WNDPROC procedure, void* self, int x, int y, int width,
                          int height, DWORD style = WS_CLIPCHILDREN, HBRUSH background = nullptr)
{
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW type{};
    if (!::GetClassInfoW(instance, className, &type)) {
        type = WNDCLASSW{};
        type.lpfnWndProc = procedure;
        type.hInstance = instance;
        type.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        type.hbrBackground = background;
        type.lpszClassName = className;
        ::RegisterClassW(&type);
    }
    const HWND window = ::CreateWindowExW(0, className, L"", WS_POPUP | WS_VISIBLE | style, x, y, width,
                                          height, nullptr, nullptr, instance, nullptr);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    return window;
}

} // namespace TestSupport
