// The one failure route of the stand-in's window procedures and hooks, as of the module's
// window layer: what a handler threw is logged at once through that layer's failure log, and
// the message is answered as if no handler had been there.
#pragma once

#include "platform/owl/Window.h"

#include <windows.h>

namespace Host {

// Call only in a catch handler of window's procedure.
inline LRESULT AnswerFailedMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    OWL::LogHandlerFailure(message, window);
    return DefWindowProcW(window, message, wParam, lParam);
}

// Call only in a catch handler of a hook procedure: the next hook answers (window: the one
// the hook was told of, if any).
inline LRESULT AnswerFailedHook(int code, WPARAM wParam, LPARAM lParam, HWND window = nullptr) noexcept
{
    OWL::LogHandlerFailure(static_cast<UINT>(code), window);
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace Host
