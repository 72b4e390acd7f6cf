// Sampled data: series of values at equally spaced x positions (x origin + i * x step), and
// the point lookup by x.
#pragma once

#include "graph/PlotData.h"

namespace MGraph1 {

class YCPlotData : public PlotDataBase
{
public:
    virtual bool GetSeries(unsigned series, int& count, double& xOrigin, double& xStep, const float*& values,
                           const COLORREF*& colours, COLORREF& colour) = 0;
};

class YCPlotDataEx : public YCPlotData
{
public:
    // The sample nearest the query's x (halves round up): its value, and its x when snapping.
    // Left or right of the domain the query gets " Series <n> out of range" and is not valid;
    // false while the data is changed, when the series cannot be read or the x is not a number.
    bool GetPoint(unsigned series, MouseTrackHint& query) override;

    bool GetSeries(unsigned, int&, double&, double&, const float*&, const COLORREF*&, COLORREF&) override
    {
        return false;
    }
    // flags bit 27 asks for point markers.
    virtual bool GetSeriesEx(unsigned series, int& count, double& xOrigin, double& xStep,
                             const float*& values, const COLORREF*& colours, COLORREF& colour,
                             int& flags) = 0;

    // When set, a lookup reports the x of the sample found instead of the query's.
    bool mSnap = true;
};

// A series as the sampled-data operations hand it out.
struct SampledSeriesView
{
    int count = 0;
    double xOrigin = 0;
    double xStep = 0;
    const float* values = nullptr;
    const COLORREF* colours = nullptr; // null: colour applies to all
    COLORREF colour = 0;
    int flags = 0;
};

// The series through GetSeries or GetSeriesEx; one without values, or with a negative count,
// is empty.
bool FetchSeries(YCPlotData& data, unsigned series, SampledSeriesView& out);
bool FetchSeriesEx(YCPlotDataEx& data, unsigned series, SampledSeriesView& out);

// Index of the sample nearest x; out-of-int results saturate, and x that is not a number
// gives the lowest int.
int NearestSampleIndex(double x, double xOrigin, double xStep);

} // namespace MGraph1
