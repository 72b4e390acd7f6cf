#include "platform/owl/BufferedWindow.h"

namespace OWL {

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(TBufferedWindow, TWindow)
    EV_WM_PAINT,
    EV_WM_ERASEBKGND,
    EV_MESSAGE(WM_PRINTCLIENT, EvPrintClient),
END_RESPONSE_TABLE;
// clang-format on

void TBufferedWindow::EvPaint()
{
    LRESULT result = 0;
    HandlePaintMessage(Handle, WM_PAINT, 0, 0, result);
}

bool TBufferedWindow::EvEraseBkgnd(HDC)
{
    return true; // the buffer is filled when it is painted
}

TResult TBufferedWindow::EvPrintClient(TParam1 dc, TParam2 flags)
{
    LRESULT result = 0;
    HandlePaintMessage(Handle, WM_PRINTCLIENT, dc, flags, result);
    return result;
}

void TBufferedWindow::PaintBuffer(TDC& dc, const TRect& dirty)
{
    TRect rect(dirty);
    Paint(dc, false, rect);
}

void TBufferedWindow::FillBackground(HWND window, TDC& dc, const TRect& rect)
{
    if (BkgndColor != TColor::None && BkgndColor != TColor::Transparent) {
        dc.FillSolidRect(rect, BkgndColor);
        return;
    }
    TBufferedPaint::FillBackground(window, dc, rect);
}

} // namespace OWL
