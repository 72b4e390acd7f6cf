// The sampled plotter of extended sampled data: fetches through GetSeriesEx and takes its
// markers from the series flags; it can also draw a series as one decimated polyline.
#pragma once

#include "graph/YCPlotter.h"

namespace MGraph1 {

class YCPlotterEx : public YCPlotter
{
public:
    // Flags bit of GetSeriesEx that asks for markers.
    static constexpr int kMarkersFlag = 1 << 27;

    void FetchAndDraw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot,
                      const OWL::TRect& client) override;
    // The series as a polyline in its first colour, one point per run of samples on the same
    // pixel, clipped to the plot's inner rectangle; values that are not numbers break it.
    virtual void DrawPolyline(OWL::TDC& dc, const DrawParameters& p);
};

} // namespace MGraph1
