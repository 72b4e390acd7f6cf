/*
 * Shows message boxes through one atomic function pointer, which starts at a MessageBoxW wrapper
 * and is loaded afresh for each box.
 */
#include "graph/GraphMessageBox.h"

#include <atomic>

namespace MGraph1 {

namespace {

int ShowSystemMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style)
{
    return MessageBoxW(owner, text, caption, style);
}

std::atomic<TGraphMessageBox> gGraphMessageBox{&ShowSystemMessageBox};

} // namespace

TGraphMessageBox SetGraphMessageBox(TGraphMessageBox show) noexcept
{
    // Null is replaced before the exchange, so the stored pointer can be called without a test.
    return gGraphMessageBox.exchange(show ? show : &ShowSystemMessageBox);
}

int ShowGraphMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT style)
{
    return gGraphMessageBox.load()(owner, text, caption, style);
}

} // namespace MGraph1
