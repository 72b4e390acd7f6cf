// The window procedure of the stand-in's plain windows, each answered by the object that made
// it, once for all of them.
#pragma once

#include "host/app/WindowFailure.h"
#include "platform/owl/UniqueHandle.h"

#include <windows.h>

namespace Host {

// Destroys an object's window for the object that lets it go: the object answers none of the
// window's last messages (it may be going itself).
inline void DestroyObjectWindow(HWND window) noexcept
{
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    const OWL::TWindowHandle destroyed(window);
}
// The owner of an object's window, which the window procedure below fills and empties.
using ObjectWindowOwner = OWL::TUniqueHandle<HWND, &DestroyObjectWindow>;

// Register as the class's procedure and pass the object as CreateWindowEx's creation
// parameter. The object learns its window at WM_NCCREATE, before CreateWindowEx returns (the
// creation messages need it), in Window, and its Owner takes it there: the window goes with
// the owner. It answers every message from then on by its handler up to WM_DESTROY; what the
// handler throws goes the one failure route. A window that something else destroys (its
// parent or owner going, the default answer to WM_CLOSE) is forgotten at its WM_NCDESTROY,
// Window and Owner emptied. Before WM_NCCREATE, at WM_NCDESTROY, and once the object has let
// its window go (GWLP_USERDATA cleared), the default procedure answers.
template <class T, HWND T::*Window, ObjectWindowOwner T::*Owner, LRESULT (T::*Handler)(UINT, WPARAM, LPARAM)>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* made = static_cast<T*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        made->*Window = window;
        (made->*Owner).Reset(window);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->*Window = nullptr;
        (void)(self->*Owner).Release();
        return DefWindowProcW(window, message, wParam, lParam);
    }
    try {
        return (self->*Handler)(message, wParam, lParam);
    } catch (...) {
        return AnswerFailedMessage(window, message, wParam, lParam);
    }
}

} // namespace Host
