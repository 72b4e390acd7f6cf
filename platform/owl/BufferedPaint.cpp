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
    const TRect area = dirty & client;
    if (area.IsEmpty())
        return;
    TBitmap bitmap(target, client.Width(), client.Height());
    TMemoryDC buffer(target);
    // Selected past TDC, so that the drawing's own RestoreObjects leaves it in.
    TSavedDC saved(buffer);
    ::SelectObject(buffer, bitmap);
    ::IntersectClipRect(buffer, area.left, area.top, area.right, area.bottom);
    FillBackground(window, buffer, area);
    PaintBuffer(buffer, area);
    ::BitBlt(target, area.left, area.top, area.Width(), area.Height(), buffer, area.left, area.top, SRCCOPY);
}

void TBufferedPaint::FillBackground(HWND window, TDC& dc, const TRect& rect)
{
    // A system colour's brush is its index plus one, which FillRect takes as it is.
    if (auto brush = reinterpret_cast<HBRUSH>(::GetClassLongPtrW(window, GCLP_HBRBACKGROUND)))
        ::FillRect(dc, &rect, brush);
}

} // namespace OWL
