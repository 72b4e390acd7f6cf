// What a child pane asks of the data pane that holds it: drawing modes, the view's place in
// the pixel space, the window it draws in and the pane's services.
#pragma once

#include "platform/hostapi/IRecordDataPixMap.h"
#include "platform/owl/Rect.h"
#include "traceplot/IDrawerDataPane.h"

namespace DrevikDraw {

class ChildPaneOwner
{
public:
    // The services handed to drawers (null when the owner has none).
    virtual IDrawerDataPane* GetDrawerDataPane() = 0;
    // The record pixel map, without a reference (null without a data source).
    virtual IRecordDataPixMap* GetPixMap() = 0;
    // Layers may be drawn into off-screen bitmaps.
    virtual bool UseOffscreen() = 0;
    virtual bool IsSampling() = 0;
    virtual bool IsAutoShowLatest() = 0;
    virtual bool IsFollowingLatest() = 0;
    // The write head of the sweep display, from the left of the data area.
    virtual int GetSweepX() = 0;
    // The pixel position at the right edge of the view.
    virtual LONGLONG GetRightEdge() = 0;
    virtual int GetWidth() = 0;
    virtual int GetBorderWidth() = 0;
    virtual int GetLaneGap() = 0;
    // The pane draws for a printer (its print style).
    virtual bool IsPrintStyle() = 0;
    virtual double GetPixelsPerMmX(HDC dc) = 0;
    // A colour adapted to the background.
    virtual COLORREF AdjustColour(COLORREF colour) = 0;
    // The window the panes draw in.
    virtual void InvalidateRect(const OWL::TRect& rect, bool erase) = 0;
    virtual void ScrollWindow(int dx, const OWL::TRect& rect) = 0;
    // The pane prints now, into its printing context's DC (null when it does not print).
    virtual bool IsPrinting() { return false; }
    virtual HDC GetPrintDC() { return nullptr; }
    // The time scale numbers the records.
    virtual bool ShowsRecordNumbers() { return true; }

protected:
    ~ChildPaneOwner() = default;
};

} // namespace DrevikDraw
