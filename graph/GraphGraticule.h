// The dotted grid of a plot at the tick positions of its two axis controls. It keeps its axes
// referenced until it is destroyed or given new ones.
#pragma once

#include "graph/GraphDisplayInfo.h"

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDragScale.h"
#include "platform/owl/DC.h"

#include <vector>

namespace MGraph1 {

class GraphGraticule
{
public:
    explicit GraphGraticule(COLORREF colour);
    virtual ~GraphGraticule() = default;
    GraphGraticule(const GraphGraticule&) = delete;
    GraphGraticule& operator=(const GraphGraticule&) = delete;

    // Lines (or dots) at the axes' tick positions; with an axis that has no tick positions to
    // give, at the spacing the axes report. clip: null for the whole plot.
    virtual void Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect* clip);

    // Takes a reference on each new axis and releases the one it replaces.
    void SetAxes(IDragScale* x, IDragScale* y);
    void SetPlotRect(const OWL::TRect& plot) { mPlot = plot; }
    void SetInfo(const GraphDisplayInfo& info) { mInfo = info; }
    const GraphDisplayInfo& GetInfo() const { return mInfo; }
    IDragScale* GetXAxis() const { return mXAxis.Get(); }
    IDragScale* GetYAxis() const { return mYAxis.Get(); }

    // Most grid lines drawn along one axis; an axis asking for more gets none.
    static constexpr int kMaxLines = 10000;

private:
    void DrawAtTicks(OWL::TDC& dc, const std::vector<int>& xs, const std::vector<int>& ys,
                     const OWL::TRect* clip) const;
    void DrawAtSpacing(OWL::TDC& dc) const;
    // Dotted lines through the columns and rows, or dots where they cross.
    void DrawGrid(OWL::TDC& dc, const std::vector<int>& columns, const std::vector<int>& rows) const;

    OWL::TRect mPlot;
    ComRef<IDragScale> mXAxis;
    ComRef<IDragScale> mYAxis;
    GraphDisplayInfo mInfo;
    int mFurther = 2;
};

} // namespace MGraph1
