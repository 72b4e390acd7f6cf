/*
 * Draws a plot's grid from the positions its two axis controls report. Draw asks both axes for
 * ticks through IDragScaleTicks and hands them to DrawAtTicks; if either axis lacks that interface
 * or yields no ticks, both directions use DrawAtSpacing instead. Both routes add offsets to the
 * plot's top left corner and leave the painting to DrawGrid. SetAxes must have supplied two axes,
 * and the plot rectangle must be current, before Draw can place anything.
 */
#include "graph/GraphGraticule.h"

#include "graph/PlotPen.h"

#include <algorithm>
#include <cmath>

namespace MGraph1 {

namespace {

// The tick positions of an axis, at most kMaxLines of them; empty when it has none to give.
std::vector<int> TickPositions(IDragScaleTicks& axis)
{
    int count = 0;
    if (FAILED(axis.GetTickCount(&count)) || count < 1)
        return {};
    // A larger count is cut rather than refused: an axis reporting 12000 ticks is asked for 10000
    // records.
    std::vector<DragScaleTick> ticks(static_cast<size_t>(std::min(count, GraphGraticule::kMaxLines)));
    int written = 0;
    if (FAILED(axis.GetTicks(static_cast<int>(ticks.size()), ticks.data(), &written)))
        return {};
    std::vector<int> positions;
    // written comes from the axis, so it is clamped to the buffer: a negative value reads nothing
    // and one that is too large cannot run past the end.
    for (int i = 0; i < std::clamp(written, 0, static_cast<int>(ticks.size())); ++i)
        positions.push_back(ticks[static_cast<size_t>(i)].position);
    return positions;
}

// Grid positions from start by step (negative) down to 0; empty when the spacing is unusable
// or would give more than kMaxLines lines.
std::vector<double> SpacedPositions(IDragScale& axis)
{
    int info = 0;
    double start = 0, step = 0;
    // step is tested before the division, so a zero step never divides. Start 100 with step -25
    // passes with a quotient of 4 and gives 100, 75, 50, 25 and 0; a negative start gives an empty
    // list.
    if (FAILED(axis.GetTickSpacing(&info, &start, &step)) || !std::isfinite(start) || !std::isfinite(step) ||
        step >= 0 || -(start / step) > GraphGraticule::kMaxLines)
        return {};
    std::vector<double> positions;
    for (double g = start; g >= 0; g += step)
        positions.push_back(g);
    return positions;
}

} // namespace

GraphGraticule::GraphGraticule(COLORREF colour)
{
    mInfo.mColour = colour;
}

void GraphGraticule::SetAxes(IDragScale* x, IDragScale* y)
{
    mXAxis = ComRef<IDragScale>(x);
    mYAxis = ComRef<IDragScale>(y);
}

void GraphGraticule::Draw(OWL::TDC& dc, OWL::TDC*, const OWL::TRect* clip)
{
    if (!mXAxis || !mYAxis)
        return;
    ComRef<IDragScaleTicks> xTicks, yTicks;
    if (FAILED(mXAxis->QueryInterface(IID_IDragScaleTicks, xTicks.OutVoid())) ||
        FAILED(mYAxis->QueryInterface(IID_IDragScaleTicks, yTicks.OutVoid()))) {
        DrawAtSpacing(dc);
        return;
    }
    RECT xRect{}, yRect{};
    // Only the x control's width and the y control's height count. Below 2 in either there is no
    // grid at all, not even one at the reported spacing.
    if (FAILED(xTicks->GetRect(&xRect)) || FAILED(yTicks->GetRect(&yRect)) || xRect.right - xRect.left < 2 ||
        yRect.bottom - yRect.top < 2)
        return;
    const std::vector<int> xs = TickPositions(*xTicks.Get());
    const std::vector<int> ys = TickPositions(*yTicks.Get());
    // One empty list moves both directions to the spacing route, so a grid never mixes ticks with
    // spacing.
    if (!xs.empty() && !ys.empty())
        DrawAtTicks(dc, xs, ys, clip);
    else
        DrawAtSpacing(dc);
}

void GraphGraticule::DrawAtTicks(OWL::TDC& dc, const std::vector<int>& xs, const std::vector<int>& ys,
                                 const OWL::TRect* clip) const
{
    // The clip only decides whether to draw: a partial overlap still draws the full grid.
    if (clip && (*clip & mPlot).IsEmpty())
        return;
    std::vector<int> columns, rows;
    for (const int x : xs) {
        // The sum is made in long long so that a huge offset cannot overflow int before it is
        // tested. The far edge is excluded: in a plot from 50 to 250, x = 0 gives column 50 and x
        // = 200 is dropped.
        if (mPlot.left + static_cast<long long>(x) >= mPlot.left &&
            mPlot.left + static_cast<long long>(x) < mPlot.right)
            columns.push_back(mPlot.left + x);
    }
    for (const int y : ys) {
        if (mPlot.top + static_cast<long long>(y) >= mPlot.top &&
            mPlot.top + static_cast<long long>(y) < mPlot.bottom)
            rows.push_back(mPlot.top + y);
    }
    DrawGrid(dc, columns, rows);
}

void GraphGraticule::DrawAtSpacing(OWL::TDC& dc) const
{
    if (!mXAxis || !mYAxis)
        return;
    const std::vector<double> xs = SpacedPositions(*mXAxis.Get());
    const std::vector<double> ys = SpacedPositions(*mYAxis.Get());
    if (xs.empty() || ys.empty())
        return;
    std::vector<int> columns, rows;
    for (const double g : xs) {
        const double x = mPlot.left + g;
        // Here the far edge is included, unlike in DrawAtTicks: from 50 to 250, g = 200 gives
        // column 250. No lower test is needed because SpacedPositions gives no negative values.
        if (x <= mPlot.right)
            columns.push_back(static_cast<int>(std::lround(x)));
    }
    for (const double h : ys) {
        const double y = mPlot.top + h;
        if (y <= mPlot.bottom)
            rows.push_back(static_cast<int>(std::lround(y)));
    }
    DrawGrid(dc, columns, rows);
}

void GraphGraticule::DrawGrid(OWL::TDC& dc, const std::vector<int>& columns,
                              const std::vector<int>& rows) const
{
    if (mInfo.mDotted) {
        for (const int x : columns)
            for (const int y : rows)
                dc.SetPixel(x, y, OWL::TColor(mInfo.mColour));
        return;
    }
    const PlotPen pen(dc, PS_DOT, 0, mInfo.mColour);
    for (const int x : columns) {
        dc.MoveTo(x, mPlot.top);
        // LineTo leaves out its end point, so the line stops just short of mPlot.bottom.
        dc.LineTo(x, mPlot.bottom);
    }
    for (const int y : rows) {
        dc.MoveTo(mPlot.left, y);
        dc.LineTo(mPlot.right, y);
    }
}

} // namespace MGraph1
