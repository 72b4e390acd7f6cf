// The graph library's message boxes go through one replaceable function, so that no test
// waits on a modal box.
#pragma once

#include <windows.h>

namespace MGraph1 {

using TGraphMessageBox = int (*)(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);

// Null restores MessageBoxW; gives the function it replaces.
TGraphMessageBox SetGraphMessageBox(TGraphMessageBox show) noexcept;
int ShowGraphMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style);

} // namespace MGraph1
