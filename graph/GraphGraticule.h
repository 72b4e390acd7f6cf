// The dotted grid of a plot at the tick positions of its two axis controls. It keeps its axes
// referenced until it is destroyed or given new ones.
#pragma once

#include "graph/GraphDisplayInfo.h"

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDragScale.h"
#include "platform/owl/DC.h"

namespace MGraph1 {

class GraphGraticule
{
public:
    explicit GraphGraticule(COLORREF colour);
    virtual ~GraphGraticule() = default;
    GraphGraticule(const GraphGraticule&) = delete;
    GraphGraticule& operator=(const GraphGraticule&) = delete;

    // clip: null for the whole plot. The grid itself comes with the annotations and
    // graticule drawing; until then nothing is drawn.
    virtual void Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect* clip);

    // Takes a reference on each new axis and releases the one it replaces.
    void SetAxes(IDragScale* x, IDragScale* y);
    void SetPlotRect(const OWL::TRect& plot) { mPlot = plot; }
    void SetInfo(const GraphDisplayInfo& info) { mInfo = info; }
    const GraphDisplayInfo& GetInfo() const { return mInfo; }
    IDragScale* GetXAxis() const { return mXAxis.Get(); }
    IDragScale* GetYAxis() const { return mYAxis.Get(); }

private:
    OWL::TRect mPlot;
    ComRef<IDragScale> mXAxis;
    ComRef<IDragScale> mYAxis;
    GraphDisplayInfo mInfo;
    int mFurther = 2;
};

} // namespace MGraph1
