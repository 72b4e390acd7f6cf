/*
 * Answers a window's paint messages by drawing off screen. HandlePaintMessage picks the target
 * context and the dirty rectangle, PaintThroughBuffer adds the background and then the drawing of
 * PaintBuffer, and PaintThrough owns the bitmap, the clip and the final copy.
 */
#include "platform/owl/BufferedPaint.h"

#include "platform/owl/MemoryDC.h"
#include "platform/owl/PaintDC.h"
#include "platform/owl/SavedDC.h"

namespace OWL {

bool TBufferedPaint::HandlePaintMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                        LRESULT& result)
{
    switch (message) {
    case WM_PAINT: {
        TPaintDC dc(window);
        PaintThroughBuffer(window, dc, TRect(dc.Ps.rcPaint));
        result = 0;
        return true;
    }
    case WM_PRINTCLIENT:
        // With PRF_CHECKVISIBLE set, a hidden window draws nothing, yet the message still counts
        // as handled.
        if (!(static_cast<DWORD>(lParam) & PRF_CHECKVISIBLE) || ::IsWindowVisible(window)) {
            TRect client;
            ::GetClientRect(window, &client);
            PaintThroughBuffer(window, reinterpret_cast<HDC>(wParam), client);
        }
        result = 0;
        return true;
    case WM_ERASEBKGND:
        result = 1; // the buffer is filled when it is painted
        return true;
    default:
        return false;
    }
}

void TBufferedPaint::PaintThroughBuffer(HWND window, HDC target, const TRect& dirty)
{
    TRect client;
    ::GetClientRect(window, &client);
    PaintThrough(target, client.Size(), dirty, [&](TDC& buffer) {
        const TRect area = dirty & client;
        FillBackground(window, buffer, area);
        PaintBuffer(buffer, area);
    });
}

void TBufferedPaint::PaintThrough(HDC target, const TSize& extent, const TRect& dirty,
                                  const std::function<void(TDC&)>& draw)
{
    // Keeps the blit inside the bitmap: dirty (-5, 0, 50, 20) with an extent of 40 by 30 leaves
    // (0, 0, 40, 20).
    const TRect area = dirty & TRect(0, 0, extent.cx, extent.cy);
    if (area.IsEmpty())
        return;
    // Made from target, because a new memory context holds a monochrome bitmap and would yield a
    // monochrome buffer. Declared before the context, it is destroyed last, once saved has
    // deselected it.
    TBitmap bitmap(target, extent.cx, extent.cy);
    TMemoryDC buffer(target);
    // Selected past TDC, so that the drawing's own RestoreObjects leaves it in.
    TSavedDC saved(buffer);
    ::SelectObject(buffer, bitmap);
    ::IntersectClipRect(buffer, area.left, area.top, area.right, area.bottom);
    draw(buffer);
    ::BitBlt(target, area.left, area.top, area.Width(), area.Height(), buffer, area.left, area.top, SRCCOPY);
}

void TBufferedPaint::FillBackground(HWND window, TDC& dc, const TRect& rect)
{
    // A system colour's brush is its index plus one, which FillRect takes as it is.
    if (auto brush = reinterpret_cast<HBRUSH>(::GetClassLongPtrW(window, GCLP_HBRBACKGROUND)))
        ::FillRect(dc, &rect, brush);
}

} // namespace OWL
