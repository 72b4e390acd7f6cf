/*
 * Draws extended sampled data in two ways. The fetch here stands in for the base class's and hands
 * the series to the inherited DrawSeries, while DrawPolyline joins the samples into GDI polylines
 * of limited length. Both use the base class's parameters and pixel mapping.
 */
#include "graph/YCPlotterEx.h"

#include "graph/PlotPen.h"
#include "graph/ScopedDcClip.h"
#include "graph/SegmentClip.h"

#include <cmath>
#include <vector>

namespace MGraph1 {

void YCPlotterEx::FetchAndDraw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot,
                               const OWL::TRect& client)
{
    auto* data = dynamic_cast<YCPlotDataEx*>(GetData());
    if (!data)
        return;
    PushViewInto(data);
    SampledSeriesView series;
    if (!FetchSeriesEx(*data, static_cast<unsigned>(GetSeries()), series))
        return;
    data->SetDirty(false);
    DrawParameters p = MakeParameters(dc, attributeDc, plot, client, series);
    // The flag alone decides, however close together the samples lie.
    p.markers = (series.flags & kMarkersFlag) != 0;
    DrawSeries(dc, p);
}

void YCPlotterEx::DrawPolyline(OWL::TDC& dc, const DrawParameters& p)
{
    // Comes before colours[0] is read for the pen, since an empty series need not have a colour
    // there.
    if (p.count < 1)
        return;
    const OWL::TRect& plot = p.plot;
    PlotPen pen(dc, GetPenStyle(), static_cast<int>(GetLineWidth()), p.colours[0]);
    ScopedDcClip clip(dc);
    clip.SaveAndIntersect(OWL::TRect(plot.left + 1, plot.top, plot.right, plot.bottom - 1));

    static std::vector<OWL::TPoint> points;
    // The storage outlives the call, so points of an earlier draw must go first.
    points.clear();
    auto flush = [&dc](bool keepLast) {
        if (points.size() == 1)
            points.push_back(points.front()); // a polyline of one point is a dot
        if (!points.empty())
            dc.Polyline(points.data(), static_cast<int>(points.size()));
        const OWL::TPoint last = points.empty() ? OWL::TPoint() : points.back();
        const bool joined = keepLast && !points.empty();
        points.clear();
        if (joined)
            points.push_back(last); // the next piece goes on from here
    };
    for (int i = 0; i < p.count; ++i) {
        const double value = p.values[i];
        if (std::isnan(value)) {
            flush(false);
            continue;
        }
        const OWL::TPoint point(GdiCoordinate(SaturateToInt(MapX(p.xOrigin + i * p.xStep, plot.left))),
                                GdiCoordinate(SaturateToInt(std::floor(MapY(value, plot.top)))));
        // Compares with the point just before only, so a line that returns to an earlier pixel
        // keeps that point.
        if (!points.empty() && points.back().x == point.x && points.back().y == point.y)
            continue;
        points.push_back(point);
        // A piece is drawn once it has 129 points, and its last point starts the next piece, which
        // leaves no gap between the two.
        if (points.size() > kBatchPoints)
            flush(true);
    }
    flush(false);
}

} // namespace MGraph1
