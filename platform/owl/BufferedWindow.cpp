#include "platform/owl/BufferedWindow.h"

#include "platform/owl/MemoryDC.h"
#include "platform/owl/PaintDC.h"
#include "platform/owl/SavedDC.h"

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
    TPaintDC dc(Handle);
    PaintThroughBuffer(dc, TRect(dc.Ps.rcPaint));
}

bool TBufferedWindow::EvEraseBkgnd(HDC)
{
    return true; // the buffer is filled when it is painted
}

TResult TBufferedWindow::EvPrintClient(TParam1 dc, TParam2 flags)
{
    if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible())
        return 0;
    PaintThroughBuffer(reinterpret_cast<HDC>(dc), GetClientRect());
    return 0;
}

void TBufferedWindow::PaintThroughBuffer(HDC target, const TRect& dirty)
{
    const TRect client = GetClientRect();
    const TRect area = dirty & client;
    if (area.IsEmpty())
        return;
    TBitmap bitmap(target, client.Width(), client.Height());
    TMemoryDC buffer(target);
    // Selected past TDC, so that Paint's own RestoreObjects leaves it in.
    TSavedDC saved(buffer);
    ::SelectObject(buffer, bitmap);
    ::IntersectClipRect(buffer, area.left, area.top, area.right, area.bottom);
    FillBackground(buffer, area);
    TRect rect(area);
    Paint(buffer, false, rect);
    ::BitBlt(target, area.left, area.top, area.Width(), area.Height(), buffer, area.left, area.top, SRCCOPY);
}

void TBufferedWindow::FillBackground(TDC& dc, const TRect& rect)
{
    if (BkgndColor != TColor::None && BkgndColor != TColor::Transparent) {
        dc.FillSolidRect(rect, BkgndColor);
        return;
    }
    // A system colour's brush is its index plus one, which FillRect takes as it is.
    if (auto brush = reinterpret_cast<HBRUSH>(::GetClassLongPtrW(Handle, GCLP_HBRBACKGROUND)))
        ::FillRect(dc, &rect, brush);
}

} // namespace OWL
