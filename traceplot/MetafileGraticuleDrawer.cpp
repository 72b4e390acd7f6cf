/*
 * Draws the grid as pen strokes: rows come from TickRows(), columns from ForEachGridColumn(), and
 * both get their pen from GridPen, sized by the pane's pixels per millimetre. The line methods
 * declare the saved DC after the pen, so the DC lets go of the pen before it is destroyed.
 */
#include "traceplot/MetafileGraticuleDrawer.h"

#include "platform/owl/SavedDC.h"

#include "platform/owl/Pen.h"
#include "traceplot/IDrawerDataPane.h"

#include <algorithm>
#include <cmath>

namespace DrevikDraw {

void MetafileGraticuleDrawer::CreateColumnBitmaps() {}

OWL::TPen MetafileGraticuleDrawer::GridPen(OWL::TDC& dc, COLORREF colour, bool major,
                                           double pixelsPerMm) const
{
    const LOGBRUSH brush{BS_SOLID, dc.GetNearestColor(OWL::TColor(colour)).GetValue(), 0};
    const double mm = major ? 0.3 : 0.2;
    // Rounds to whole pixels and never goes below 1, also when no pane gave a scale: 0.3 mm at 12
    // pixels per mm is 3.6 + 0.5, cut to 4.
    const auto width = static_cast<uint32_t>(std::max(1.0, mm * pixelsPerMm + 0.5));
    return OWL::TPen(PS_GEOMETRIC | PS_DOT, width, brush);
}

void MetafileGraticuleDrawer::DrawRowLines(OWL::TDC& dc, int left, int right, COLORREF colour, bool major)
{
    double ppmm = 0.0;
    if (IDrawerDataPane* pane = GetDataPane())
        pane->GetPixelsPerMmY(0, dc.GetHDC(), &ppmm);
    const OWL::TPen pen = GridPen(dc, colour, major, ppmm);
    const OWL::TSavedDC saved(dc.GetHDC());
    dc.SelectObject(pen);
    for (const DragScaleTick& tick : TickRows()) {
        // Kind 2 is a major row; a call draws one weight and skips rows above the pane's top.
        if ((tick.kind == 2) != major || tick.position < 0)
            continue;
        dc.MoveTo(left, PaneTop() + tick.position);
        dc.LineTo(right, PaneTop() + tick.position);
    }
}

void MetafileGraticuleDrawer::DrawColumnLines(OWL::TDC& dc, int left, int right, LONGLONG shift, double first,
                                              double step, COLORREF colour, bool major, bool* drawn)
{
    if (drawn)
        *drawn = false;
    // Put this way round so that a NaN step is turned away too.
    if (!(step > 0.0))
        return;
    double ppmm = 0.0;
    if (IDrawerDataPane* pane = GetDataPane())
        pane->GetPixelsPerMmX(0, dc.GetHDC(), &ppmm);
    const OWL::TPen pen = GridPen(dc, colour, major, ppmm);
    const OWL::TSavedDC saved(dc.GetHDC());
    dc.SelectObject(pen);
    const bool any = ForEachGridColumn(left, right, shift, first, step, [&](int column) {
        dc.MoveTo(column, PaneTop());
        dc.LineTo(column, PaneTop() + PaneHeight());
    });
    if (drawn)
        *drawn = any;
}

} // namespace DrevikDraw
