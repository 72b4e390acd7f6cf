/*
 * Picks and draws a square around the cursor's current point; one tolerance is both the pick reach
 * and half the side, so the outline shows where it can be grabbed.
 */
#include "graph/QueenBox.h"

#include "graph/PlotPen.h"

#include <cmath>

namespace MGraph1 {

double QueenBox::Distance(int x, int y)
{
    if (!GetXMap() || !GetYMap())
        return DBL_MAX;
    const double dx = x - MapToPixel(GetXMap(), mCurrent.x, 0.0);
    const double dy = y - MapToPixel(GetYMap(), mCurrent.y, 0.0);
    const double reach = GetPickTolerance();
    // Written as a negated test so that a NaN distance also counts as out of reach.
    if (!(std::fabs(dx) <= reach && std::fabs(dy) <= reach))
        return DBL_MAX;
    return std::hypot(dx, dy);
}

void QueenBox::Draw(OWL::TDC& dc, OWL::TDC*, const OWL::TRect& plot, const OWL::TRect&)
{
    if (!GetXMap() || !GetYMap())
        return;
    const double px = MapToPixel(GetXMap(), mCurrent.x, plot.left);
    const double py = MapToPixel(GetYMap(), mCurrent.y, plot.top);
    if (!std::isfinite(px) || !std::isfinite(py) || px < plot.left || px >= plot.right || py < plot.top ||
        py >= plot.bottom)
        return;
    const int x = static_cast<int>(std::lround(px)), y = static_cast<int>(std::lround(py));
    const int s = GetPickTolerance();
    const PlotPen pen(dc, PS_SOLID, 1, mColour);
    dc.MoveTo(x - s, y - s);
    dc.LineTo(x + s, y - s);
    dc.LineTo(x + s, y + s);
    dc.LineTo(x - s, y + s);
    // LineTo leaves out its end pixel, so each side draws the corner the one before it omitted;
    // tolerance 8 at pixel 100 spans 92 to 108.
    dc.LineTo(x - s, y - s);
}

} // namespace MGraph1
