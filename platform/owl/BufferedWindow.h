#pragma once
// A window that paints through a memory device context: WM_PAINT and WM_PRINTCLIENT
// fill a buffer with the window's background, let Paint draw into it and copy the dirty
// part out in one blit, so that nothing flickers and a printed client looks as the screen
// does. Derived windows only draw: Paint gets the buffer's context, erase false (the
// buffer holds the background already) and the dirty rectangle in client coordinates.
#include "platform/owl/BufferedPaint.h"
#include "platform/owl/Window.h"

namespace OWL {

class TBufferedWindow : public TWindow, private TBufferedPaint
{
public:
    explicit TBufferedWindow(TWindow* parent, LPCWSTR title = nullptr, TModule* module = nullptr)
        : TWindow(parent, title, module)
    {
    }

protected:
    void EvPaint();
    bool EvEraseBkgnd(HDC dc);
    TResult EvPrintClient(TParam1 dc, TParam2 flags);

private:
    // The buffer is drawn by Paint.
    void PaintBuffer(TDC& dc, const TRect& dirty) override;
    // The background colour, else the class's brush.
    void FillBackground(HWND window, TDC& dc, const TRect& rect) override;

    DECLARE_RESPONSE_TABLE(TBufferedWindow);
};

} // namespace OWL
