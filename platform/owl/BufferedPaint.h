#pragma once
// Painting through a memory buffer: the dirty part of a client area gets its background in a
// buffer, is drawn there and copied out in one blit, so that nothing flickers and a printed
// client looks as the screen does. TBufferedWindow paints this way; a window of another
// window layer (a plain window procedure's) derives from TBufferedPaint too, hands it its
// paint messages and only draws.
#include "platform/owl/DC.h"
#include "platform/owl/Rect.h"
#include "platform/owl/Size.h"

#include <windows.h>

#include <functional>

namespace OWL {

class TBufferedPaint
{
public:
    TBufferedPaint() = default;
    virtual ~TBufferedPaint() = default;
    TBufferedPaint(const TBufferedPaint&) = delete;
    TBufferedPaint& operator=(const TBufferedPaint&) = delete;

    // Paints dirty (target's logical coordinates) through a buffer of extent's size, whose
    // origin is target's: draw gets the buffer, clipped to dirty, and the part of dirty inside
    // extent is copied onto target at the same place. For what no window's client holds, such
    // as a frame drawn in the window's own context.
    static void PaintThrough(HDC target, const TSize& extent, const TRect& dirty,
                             const std::function<void(TDC&)>& draw);

protected:
    // WM_PAINT, WM_PRINTCLIENT and WM_ERASEBKGND of window, painted through the buffer: true,
    // with the message's answer in result; false for any other message.
    bool HandlePaintMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    // Paints dirty (window's client coordinates) through a buffer onto target, at the same place.
    void PaintThroughBuffer(HWND window, HDC target, const TRect& dirty);

    // Draws into the buffer, whose background is filled and whose clip is the dirty part.
    virtual void PaintBuffer(TDC& dc, const TRect& dirty) = 0;
    // What WM_ERASEBKGND would have drawn: the window class's brush.
    virtual void FillBackground(HWND window, TDC& dc, const TRect& rect);
};

} // namespace OWL
