/*
 * Draws a cursor as one straight line across the plot and measures the pointer's distance from it
 * along a single axis. IsVertical chooses the map, coordinate and plot edges, so both orientations
 * share the code.
 */
#include "graph/QueenLine.h"

#include "graph/PlotPen.h"

#include <cmath>

namespace MGraph1 {

double QueenLine::Distance(int x, int y)
{
    const GraphTransform* map = IsVertical() ? GetXMap() : GetYMap();
    if (!map)
        return DBL_MAX;
    const double at = MapToPixel(map, IsVertical() ? mCurrent.x : mCurrent.y, 0.0);
    const double distance = std::fabs((IsVertical() ? x : y) - at);
    return std::isfinite(distance) && distance <= GetPickTolerance() ? distance : DBL_MAX;
}

void QueenLine::Draw(OWL::TDC& dc, OWL::TDC*, const OWL::TRect& plot, const OWL::TRect&)
{
    const GraphTransform* map = IsVertical() ? GetXMap() : GetYMap();
    if (!map)
        return;
    const double at =
        MapToPixel(map, IsVertical() ? mCurrent.x : mCurrent.y, IsVertical() ? plot.left : plot.top);
    if (!std::isfinite(at))
        return;
    const int p = static_cast<int>(std::lround(at));
    const PlotPen pen(dc, PS_SOLID, 1, mColour);
    // The test uses the rounded pixel: with plot.right 200, a position of 199.6 rounds to 200 and
    // is not drawn.
    if (IsVertical() && p >= plot.left && p < plot.right) {
        dc.MoveTo(p, plot.top);
        dc.LineTo(p, plot.bottom);
    } else if (!IsVertical() && p >= plot.top && p < plot.bottom) {
        dc.MoveTo(plot.left, p);
        dc.LineTo(plot.right, p);
    }
}

} // namespace MGraph1
