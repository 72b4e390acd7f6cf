// The window procedure of the stand-in's plain windows, each answered by the object that made
// it, once for all of them.
#pragma once

#include "host/app/WindowFailure.h"

#include <windows.h>

namespace Host {

// Register as the class's procedure and pass the object as CreateWindowEx's creation
// parameter. The object learns its window at WM_NCCREATE, before CreateWindowEx returns (the
// creation messages need it), and answers every message from then on by its handler; what
// the handler throws goes the one failure route. Before WM_NCCREATE, and once the object has
// let its window go (GWLP_USERDATA cleared), the default procedure answers.
template <class T, HWND T::*Window, LRESULT (T::*Handler)(UINT, WPARAM, LPARAM)>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == WM_NCCREATE) {
        auto* made = static_cast<T*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        made->*Window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made));
    }
    auto* self = reinterpret_cast<T*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self)
        return DefWindowProcW(window, message, wParam, lParam);
    try {
        return (self->*Handler)(message, wParam, lParam);
    } catch (...) {
        return AnswerFailedMessage(window, message, wParam, lParam);
    }
}

} // namespace Host
