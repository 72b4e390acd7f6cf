// Everything a graph draws inside its plot rectangle is a drawer. A drawer holds the
// engine's domain and range and pointers to the engine's coordinate transforms.
#pragma once

#include "platform/owl/DC.h"
#include "platform/owl/Rect.h"

#include <cfloat>

namespace MGraph1 {

// A map (scale, offset): pixel = (value + offset) * scale + origin, the origin being the plot's
// left edge for x and its top edge for y. A conversion (factor, offset) of an axis's display
// units has the same form.
struct GraphTransform
{
    double scale = 1.0;
    double offset = 0.0;
};

// A value's pixel through a map (identity without one), origin being the plot's edge.
inline double MapToPixel(const GraphTransform* map, double value, double origin)
{
    return map ? (value + map->offset) * map->scale + origin : value + origin;
}

class GraphDrawer
{
public:
    GraphDrawer() = default;
    // Deletes the maps handed over as owned.
    virtual ~GraphDrawer();
    GraphDrawer(const GraphDrawer&) = delete;
    GraphDrawer& operator=(const GraphDrawer&) = delete;

    virtual void SetDomain(double lower, double upper);
    virtual void SetSecondInterval(double lower, double upper);
    virtual void SetRange(double lower, double upper);
    virtual void OnXMapChanged() {}
    virtual void OnSecondMapChanged() {}
    virtual void OnYMapChanged() {}
    virtual void OnXConversionChanged() {}
    virtual void OnSecondConversionChanged() {}
    virtual void OnYConversionChanged() {}
    // attributeDc governs sizes (a printer's while printing); null means dc.
    virtual void Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client);
    virtual void AfterDraw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot,
                           const OWL::TRect& client);
    virtual void OnDomainChanged() {}
    virtual void OnSecondIntervalChanged() {}
    virtual void OnRangeChanged() {}
    virtual void Reserved1() {}
    virtual void Reserved2() {}
    virtual void Reserved3() {}
    virtual void OnPlotSizeChanged() {}

    // Draw, then the chained drawers (recursively), then AfterDraw.
    void DrawWithChain(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client);

    // A new transform replaces the old one, deleting it when it was handed over as owned.
    void SetXMap(GraphTransform* map, bool owned) { Replace(mXMap, map, owned); }
    void SetYMap(GraphTransform* map, bool owned) { Replace(mYMap, map, owned); }
    void SetXConversion(GraphTransform* conversion, bool owned) { Replace(mXConversion, conversion, owned); }
    void SetYConversion(GraphTransform* conversion, bool owned) { Replace(mYConversion, conversion, owned); }
    GraphTransform* GetXMap() const { return mXMap.transform; }
    GraphTransform* GetYMap() const { return mYMap.transform; }
    GraphTransform* GetXConversion() const { return mXConversion.transform; }
    GraphTransform* GetYConversion() const { return mYConversion.transform; }

    void GetDomain(double& lower, double& upper) const { lower = mDomainLower, upper = mDomainUpper; }
    void GetSecondInterval(double& lower, double& upper) const { lower = mSecondLower, upper = mSecondUpper; }
    void GetRange(double& lower, double& upper) const { lower = mRangeLower, upper = mRangeUpper; }
    void SetPlotSize(int width, int height) { mPlotWidth = width, mPlotHeight = height; }
    int GetPlotWidth() const { return mPlotWidth; }
    int GetPlotHeight() const { return mPlotHeight; }
    bool IsVisible() const { return mVisible; }
    void SetVisible(bool visible) { mVisible = visible; }
    GraphDrawer* GetNext() const { return mNext; }
    void SetNext(GraphDrawer* next) { mNext = next; }

private:
    struct TransformRef
    {
        GraphTransform* transform = nullptr;
        bool owned = false;
    };
    static void Replace(TransformRef& ref, GraphTransform* transform, bool owned);

    GraphDrawer* mNext = nullptr;
    double mDomainLower = -DBL_MAX, mDomainUpper = DBL_MAX;
    double mSecondLower = -DBL_MAX, mSecondUpper = DBL_MAX;
    double mRangeLower = -DBL_MAX, mRangeUpper = DBL_MAX;
    TransformRef mXMap, mSecondMap, mYMap;
    TransformRef mXConversion, mSecondConversion, mYConversion;
    int mPlotWidth = 0;
    int mPlotHeight = 0;
    bool mVisible = true;
};

} // namespace MGraph1
