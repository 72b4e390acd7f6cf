// Point data: series of (x, y) points with optional per-point colours, and the pixel hint
// table that the point plotters fill while they draw and that point lookups search.
#pragma once

#include "graph/PlotData.h"

#include <unordered_map>

namespace MGraph1 {

class XYCPlotDataBase : public PlotDataBase
{
public:
    // Radius in pixels within which a point lookup finds a hint.
    static constexpr int kLookupRadius = 20;
    // A highlight coordinate with this value means no highlight box.
    static constexpr double kNoHighlight = 2147483647.0;

    // The nearest hint within kLookupRadius of the query's offsets; the series is not used.
    bool GetPoint(unsigned series, MouseTrackHint& query) override;

    // Opens a hint pass over a grid of width x height pixels; false for an empty grid or
    // while a pass is open. A grid of another size (or moved origin) starts from an empty table.
    virtual bool BeginHints(int width, int height, int* out);
    virtual void EndHints() { mHintPassOpen = false; }
    virtual void ClearHints() { mHints.clear(); }
    // Of the hints closer than radius to (x, y), the nearest; ties go to the upper row, then
    // to the left pixel.
    virtual bool FindNearestHint(int x, int y, int radius, PlotHint* out);
    virtual bool GetHint(int x, int y, PlotHint* out);
    virtual void UpdateHint(int x, int y, double xValue, double yValue, int pointIndex, COLORREF colour,
                            int pass);
    virtual void SetHint(int x, int y, const PlotHint& hint);
    // Leaves a hint already at the pixel as it is.
    virtual void AddHint(int x, int y, const PlotHint& hint);

    bool IsHintPassOpen() const { return mHintPassOpen; }
    size_t HintCount() const { return mHints.size(); }
    int GetGridWidth() const { return mGridWidth; }
    int GetGridHeight() const { return mGridHeight; }

    int GetLegendRow() const { return mLegendRow; }
    void SetLegendRow(int row) { mLegendRow = row; }
    const KVT::String& GetSeriesName() const { return mSeriesName; }
    void SetSeriesName(const KVT::String& name) { mSeriesName = name; }
    bool IsSeriesUnchanged() const { return mSeriesUnchanged; }
    void SetSeriesUnchanged(bool unchanged) { mSeriesUnchanged = unchanged; }
    void GetHighlight(double& x, double& y, int& size, COLORREF& colour) const;
    void SetHighlight(double x, double y, int size, COLORREF colour);

private:
    struct LegendExtent
    {
        int left = 2147483647;
        int right = -2147483647;
        int top = 2147483647;
        int bottom = -2147483647;
        int rowHeight = -2147483647;
    };

    bool InGrid(int x, int y) const { return x >= 0 && y >= 0 && x < mGridWidth && y < mGridHeight; }
    long long PixelIndex(int x, int y) const { return x + static_cast<long long>(y) * mGridWidth; }

    int mLegendRow = -1;
    LegendExtent mLegendExtent;
    double mHighlightX = kNoHighlight;
    double mHighlightY = kNoHighlight;
    int mHighlightSize = 0;
    COLORREF mHighlightColour = 0;
    bool mSeriesUnchanged = false;
    bool mHintPassOpen = false;
    std::unordered_map<long long, PlotHint> mHints;
    int mGridWidth = -1;
    int mGridHeight = -1;
    int mOriginX = 0;
    int mOriginY = 0;
    KVT::String mSeriesName;
};

// Fixes the element types of point data; it has no state.
template <class TCoord, class TColour> class XYCPlotDataCore
{
};

// Series access of point data: count points from x[0], y[0] on. colours is null when the
// single colour applies to all. flags: bit 0 markers, bit 1 lines (further bits: the plotters).
class XYCPlotData : public XYCPlotDataCore<const float, const unsigned long>, public XYCPlotDataBase
{
public:
    virtual bool GetSeries(unsigned series, int& count, int& firstIndex, const float*& x, const float*& y,
                           const COLORREF*& colours, COLORREF& colour, int& flags) = 0;
    virtual bool PrepareSeries(unsigned) { return true; }
};

// Chunked readers of XYCPlotData2: each call fills up to capacity values and tells how many.
class GraphFloatIterator
{
public:
    virtual ~GraphFloatIterator() = default;
    virtual int Read(float* buffer, int capacity) = 0;
};

class GraphColorrefIterator
{
public:
    virtual ~GraphColorrefIterator() = default;
    virtual int Read(COLORREF* buffer, int capacity) = 0;
};

// Point data read through chunked readers instead of arrays; colours null when none.
class XYCPlotData2 : public XYCPlotDataBase
{
public:
    virtual bool GetSeries(unsigned series, int& count, int& firstIndex, GraphFloatIterator*& x,
                           GraphFloatIterator*& y, GraphColorrefIterator*& colours, COLORREF& colour,
                           int& flags) = 0;
    virtual bool PrepareSeries(unsigned) { return true; }
};

} // namespace MGraph1
