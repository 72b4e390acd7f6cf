/*
 * Keeps a sparse table of hints, keyed by pixel of a grid, and searches it for the one nearest a
 * position. BeginHints opens a pass and fixes the grid, the store methods fill the table, and
 * GetPoint later reads the same table through FindNearestHint. Hints outlive the pass that stored
 * them, so a lookup needs no pass open.
 */
#include "graph/XYCPlotData.h"

#include <algorithm>

namespace MGraph1 {

bool XYCPlotDataBase::GetPoint(unsigned, MouseTrackHint& query)
{
    // Reset before the search, so the stale mark goes even when no hint is found.
    SetHintsStale(false);
    query.valid = false;
    PlotHint hint;
    if (!FindNearestHint(query.offsetX, query.offsetY, kLookupRadius, &hint))
        return false;
    query.resultX = hint.x;
    query.resultY = hint.y;
    query.pointIndex = hint.pointIndex;
    query.valid = true;
    return true;
}

bool XYCPlotDataBase::BeginHints(int width, int height, int* out)
{
    if (width < 1 || height < 1 || mHintPassOpen)
        return false;
    // PixelIndex multiplies by the grid width, so keys stored under another width would name other
    // pixels: key 205 is (5, 2) in a grid 100 wide but (5, 1) in one 200 wide.
    if (width != mGridWidth || height != mGridHeight || mOriginX != 0 || mOriginY != 0) {
        ClearHints();
        mGridWidth = width;
        mGridHeight = height;
        mOriginX = 0;
        mOriginY = 0;
    }
    if (out)
        *out = 0;
    mHintPassOpen = true;
    return true;
}

bool XYCPlotDataBase::FindNearestHint(int x, int y, int radius, PlotHint* out)
{
    if (mHints.empty() || radius < 1)
        return false;
    const long long r2 = static_cast<long long>(radius) * radius;
    const int rowFirst = std::max(0, y - radius + mOriginY);
    // The last row is radius - 1 away because a hint at exactly radius is rejected below: for y =
    // 100 and radius 20, row 119 can match and row 120 cannot.
    const int rowLast = std::min(mGridHeight - 1, y + radius - 1 + mOriginY);
    const int colFirst = std::max(0, x - radius + mOriginX);
    const int colLast = std::min(mGridWidth - 1, x + radius - 1 + mOriginX);
    bool found = false;
    long long best = 0;
    PlotHint hint;
    for (int row = rowFirst; row <= rowLast; ++row) {
        const long long dy = row - mOriginY - y;
        for (int col = colFirst; col <= colLast; ++col) {
            const long long dx = col - mOriginX - x;
            // GetHint stands last in the test, so the table is probed only at pixels that could
            // still win.
            const long long d2 = dx * dx + dy * dy;
            // Strictly nearer only: of equal distances the first met (upper row, left pixel) stays.
            if (d2 >= r2 || (found && d2 >= best) || !GetHint(col, row, &hint))
                continue;
            found = true;
            best = d2;
            if (out)
                *out = hint;
        }
    }
    return found;
}

bool XYCPlotDataBase::GetHint(int x, int y, PlotHint* out)
{
    if (!InGrid(x, y))
        return false;
    const auto found = mHints.find(PixelIndex(x, y));
    if (found == mHints.end())
        return false;
    if (out)
        *out = found->second;
    return true;
}

void XYCPlotDataBase::UpdateHint(int x, int y, double xValue, double yValue, int pointIndex, COLORREF colour,
                                 int pass)
{
    PlotHint hint;
    hint.x = xValue;
    hint.y = yValue;
    hint.pointIndex = pointIndex;
    hint.pass = pass;
    hint.colour = colour;
    SetHint(x, y, hint);
}

void XYCPlotDataBase::SetHint(int x, int y, const PlotHint& hint)
{
    // Pixels off the grid are dropped silently. The grid starts as -1 by -1, so nothing is stored
    // before the first successful BeginHints.
    if (InGrid(x, y))
        mHints[PixelIndex(x, y)] = hint;
}

void XYCPlotDataBase::AddHint(int x, int y, const PlotHint& hint)
{
    if (InGrid(x, y))
        mHints.emplace(PixelIndex(x, y), hint);
}

void XYCPlotDataBase::GetHighlight(double& x, double& y, int& size, COLORREF& colour) const
{
    x = mHighlightX;
    y = mHighlightY;
    size = mHighlightSize;
    colour = mHighlightColour;
}

void XYCPlotDataBase::SetHighlight(double x, double y, int size, COLORREF colour)
{
    mHighlightX = x;
    mHighlightY = y;
    mHighlightSize = size;
    mHighlightColour = colour;
}

} // namespace MGraph1
