/*
 * Draws the border of a lane: for print, a pen line along the left and bottom edges; on screen, a
 * one-pixel frame, or a filled strip when the lane has no height.
 */
#include "traceplot/LaneFrame.h"

#include "base/SystemColours.h"
#include "platform/owl/SavedDC.h"
#include "traceplot/ChildPaneOwner.h"

namespace DrevikDraw {

void DrawFlatFrame(OWL::TDC& dc, const OWL::TRect& rect, COLORREF colour)
{
    const OWL::TSavedDC saved(dc);
    dc.SetBkColor(colour);
    // Right and bottom are exclusive: for 0, 0, 10, 5 the right side fills column 9 and the bottom
    // side row 4.
    const OWL::TRect sides[] = {
        {rect.left, rect.top, rect.right, rect.top + 1},
        {rect.left, rect.top, rect.left + 1, rect.bottom},
        {rect.right - 1, rect.top, rect.right, rect.bottom},
        {rect.left, rect.bottom - 1, rect.right, rect.bottom},
    };
    // With no text, ETO_OPAQUE just fills the rectangle in the background colour.
    for (const OWL::TRect& side : sides)
        dc.ExtTextOut(0, 0, ETO_OPAQUE, &side, nullptr, 0);
}

void DrawLaneFrame(OWL::TDC& dc, const OWL::TRect& rect, ChildPaneOwner* pane, int lane)
{
    if (pane && pane->IsPrintStyle()) {
        if (rect.Height() < 1 || lane < 0)
            return;
        // 0.3 mm in pixels, rounded: 12 pixels per mm give 4.
        const int width = static_cast<int>(pane->GetPixelsPerMmX(dc) * 0.3 + 0.5);
        OWL::TGdiHandle<HPEN> pen(::CreatePen(PS_SOLID, width, RGB(0, 0, 0)));
        const OWL::TRect grown = rect.InflatedBy(pane->GetBorderWidth(), pane->GetLaneGap());
        if (!pen || !dc.RectVisible(grown))
            return;
        // Declared after the pen, so the DC is restored, and the pen deselected, before the pen is
        // deleted.
        OWL::TSavedDC saved(dc);
        ::SelectObject(dc, pen.Get());
        dc.MoveTo(grown.left, grown.top);
        dc.LineTo(grown.left, grown.bottom - 1);
        dc.LineTo(grown.right, grown.bottom - 1);
        return;
    }
    const OWL::TRect grown = rect.InflatedBy(1, 1);
    if (rect.Height() > 0) {
        if (dc.RectVisible(grown))
            DrawFlatFrame(dc, grown);
    } else if (rect.Height() == 0) {
        // A zero-height lane becomes a strip two pixels high; a negative height draws nothing.
        dc.FillSolidRect(grown, KVT::GetSystemColourTable()[KVT::kSysBtnFace]);
    }
}

} // namespace DrevikDraw
