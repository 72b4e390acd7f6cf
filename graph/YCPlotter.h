// The sampled plotter: draws sampled data (values at x origin + i * x step) as a line clipped to
// the plot, breaking at values that are not numbers, with cross markers on sparse series.
#pragma once

#include "graph/Plotter.h"
#include "graph/YCPlotData.h"

namespace MGraph1 {

class YCPlotter : public Plotter
{
public:
    // Markers are drawn as arms of this many points.
    static constexpr double kMarkerPoints = 2.0;
    // Segments and marker strokes of one colour are drawn together once more points than this
    // are collected.
    static constexpr size_t kBatchPoints = 128;

    struct DrawParameters
    {
        OWL::TRect plot;
        OWL::TRect client;
        int count = 0;
        const float* values = nullptr;
        double xOrigin = 0;
        double xStep = 1;
        const COLORREF* colours = nullptr; // the colour array, or the data's single colour
        int colourStride = 0;              // 1 with an array, 0 for the single colour
        bool markers = false;
        int markerHalfWidth = 1;
        int markerHalfHeight = 1;
    };

    void Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client) override;
    // Needs redraw, else while the data is dirty.
    bool NeedsFullRedraw() override;

    virtual void FetchAndDraw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot,
                              const OWL::TRect& client);
    virtual void DrawSeries(OWL::TDC& dc, const DrawParameters& p);

protected:
    // The parameters of a fetched series (which must outlive them): colours, marker half sizes.
    DrawParameters MakeParameters(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot,
                                  const OWL::TRect& client, const SampledSeriesView& series) const;
};

} // namespace MGraph1
