// The data side of a graph: what a plotter draws and what an annotation asks about. The
// application derives from these classes and answers the series operations; the library
// keeps the shared state.
#pragma once

#include "base/String.h"

#include <windows.h>

#include <cfloat>
#include <cstdint>

namespace MGraph1 {

// What the hint table of point data holds per pixel.
struct PlotHint
{
    int kind = -1;
    double x = 0.0;
    double y = 0.0;
    int pointIndex = 0;
    int pass = 0;
    COLORREF colour = 0;
};

// A point lookup's query and answer, and the element of the hint lists sent to the
// application while the mouse moves.
struct MouseTrackHint
{
    int mouseX = 0;
    int mouseY = 0;
    int offsetX = 0; // from the plot's origin
    int offsetY = 0;
    RECT plot{0, 0, 0, 0};
    RECT client{0, 0, 0, 0};
    double resultX = 0.0;
    double resultY = 0.0;
    double queryX = 0.0; // the mouse position in data values
    double queryY = 0.0;
    KVT::String text;
    std::int64_t reserved = 0;
    int pointIndex = 0;
    bool valid = false;
};

// One element of glyph data; a shaded area reads it as start x, baseline y at the start, end x,
// baseline y at the end and colour.
struct GlyphRecord
{
    double x = 0.0;
    double y = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    int kind = 0;
    COLORREF colour = 0;
    KVT::String label;
    // A segment's label goes into the legend's first row with a sample line (LegendRow.h).
    bool legendSample = false;
};

class PlotData
{
public:
    virtual ~PlotData() = default;
};

class PlotDataBase : public PlotData
{
public:
    virtual bool GetPoint(unsigned series, MouseTrackHint& query) = 0;
    virtual bool IsChanged() { return mChanged; }
    // Setting it also marks the data dirty and its hints stale.
    virtual void SetChanged(bool changed);
    virtual void ClearChanged() { mChanged = false; }

    bool IsDirty() const { return mDirty; }
    void SetDirty(bool dirty) { mDirty = dirty; }
    bool AreHintsStale() const { return mHintsStale; }
    void SetHintsStale(bool stale) { mHintsStale = stale; }

    void GetDomain(double& lower, double& upper) const { lower = mDomainLower, upper = mDomainUpper; }
    void StoreDomain(double lower, double upper) { mDomainLower = lower, mDomainUpper = upper; }
    void GetSecondInterval(double& lower, double& upper) const { lower = mSecondLower, upper = mSecondUpper; }
    void GetRange(double& lower, double& upper) const { lower = mRangeLower, upper = mRangeUpper; }
    void StoreRange(double lower, double upper) { mRangeLower = lower, mRangeUpper = upper; }

private:
    bool mChanged = false;
    bool mDirty = false;
    bool mHintsStale = false;
    double mDomainLower = -DBL_MAX, mDomainUpper = DBL_MAX;
    double mSecondLower = -DBL_MAX, mSecondUpper = DBL_MAX;
    double mRangeLower = -DBL_MAX, mRangeUpper = DBL_MAX;
};

} // namespace MGraph1
