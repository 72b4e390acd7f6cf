/*
 * Reads series of evenly spaced samples, where a sample's x follows from its index, the origin and
 * the step. The fetch functions gather a series into one view, and GetPoint turns a queried x into
 * the nearest sample and its value.
 */
#include "graph/YCPlotData.h"

#include <climits>
#include <cmath>
#include <string>

namespace MGraph1 {

int NearestSampleIndex(double x, double xOrigin, double xStep)
{
    // Half a step before the floor rounds to the nearest sample: with origin 10 and step 2, x =
    // 13.2 gives 2.1 and so index 2, at x = 14.
    const double index = std::floor((x - xOrigin + xStep * 0.5) / xStep);
    // Tested as a double because casting a value outside the int range is undefined. Both
    // substitutes fail GetPoint's index check.
    if (index >= 2147483647.0)
        return INT_MAX;
    if (index <= -2147483648.0 || std::isnan(index))
        return INT_MIN;
    return static_cast<int>(index);
}

namespace {

bool Fetched(bool ok, SampledSeriesView& out)
{
    // A series without values counts as fetched but empty.
    if (ok && (!out.values || out.count < 0))
        out.count = 0;
    return ok;
}

} // namespace

bool FetchSeries(YCPlotData& data, unsigned series, SampledSeriesView& out)
{
    return Fetched(
        data.GetSeries(series, out.count, out.xOrigin, out.xStep, out.values, out.colours, out.colour), out);
}

bool FetchSeriesEx(YCPlotDataEx& data, unsigned series, SampledSeriesView& out)
{
    return Fetched(data.GetSeriesEx(series, out.count, out.xOrigin, out.xStep, out.values, out.colours,
                                    out.colour, out.flags),
                   out);
}

bool YCPlotDataEx::GetPoint(unsigned series, MouseTrackHint& query)
{
    if (IsChanged())
        return false;
    int count = 0;
    double xOrigin = 0, xStep = 0;
    const float* values = nullptr;
    const COLORREF* colours = nullptr;
    COLORREF colour = 0;
    if (!GetSeries(series, count, xOrigin, xStep, values, colours, colour))
        return false;
    SetHintsStale(false);
    double lower = 0, upper = 0;
    GetDomain(lower, upper);
    const double x = query.queryX;
    if (lower <= x && x <= upper) {
        const int index = NearestSampleIndex(x, xOrigin, xStep);
        query.resultX = mSnap ? xOrigin + index * xStep : x;
        if (index >= 0 && index < count && values) {
            query.resultY = values[index];
            query.valid = true;
        } else {
            query.resultY = 0;
            query.valid = false;
        }
        // True even when no sample lies at x, so callers have to look at query.valid.
        return true;
    }
    // A NaN x fails both range tests and falls through to the final false.
    if (x < lower || x > upper) {
        query.text = (L" Series " + std::to_wstring(series) + L" out of range").c_str();
        query.valid = false;
        return true;
    }
    return false;
}

} // namespace MGraph1
