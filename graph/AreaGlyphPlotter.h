// The area plotter: shades the areas that glyph records mark under a sampled curve, half
// transparent, each as the polygon of the curve's outline (one point per pixel column) closed
// by its baselines.
#pragma once

#include "graph/GlyphPlotData.h"
#include "graph/Plotter.h"
#include "graph/YCPlotData.h"

#include <vector>

namespace MGraph1 {

class AreaGlyphPlotter : public Plotter
{
public:
    // Constant alpha of a shaded area over the plot.
    static constexpr BYTE kAreaAlpha = 127;

    AreaGlyphPlotter() = default;
    // Deletes the area source when it was handed over as owned.
    ~AreaGlyphPlotter() override;

    void Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client) override;
    // The glyph records of this kind are the areas; an owned old source that is not the new one
    // is deleted.
    virtual void SetAreaSource(GlyphPlotData* source, int kind, bool owned);

    GlyphPlotData* GetAreaSource() const { return mSource; }
    int GetAreaKind() const { return mAreaKind; }

    // The colour of an area on a device without alpha blending: each channel halfway to white.
    static COLORREF LightenedColour(COLORREF colour);
    // The outline of an area between startX and endX, relative to the plot's top left corner:
    // the first sample of each pixel column, then the end and start baselines when they are numbers.
    std::vector<OWL::TPoint> AreaOutline(const SampledSeriesView& series, const GlyphRecord& area) const;

protected:
    // SHADEBLENDCAPS of the device; tests answer for devices without alpha blending.
    virtual int GetShadeBlendCaps(OWL::TDC& dc) const { return dc.GetDeviceCaps(SHADEBLENDCAPS); }

private:
    void ShadeBlended(OWL::TDC& dc, const OWL::TRect& plot, const std::vector<OWL::TPoint>& outline,
                      COLORREF colour) const;
    void ShadeLightened(OWL::TDC& dc, const OWL::TRect& plot, const std::vector<OWL::TPoint>& outline,
                        COLORREF colour) const;

    int mAreaKind = 0;
    bool mOwnsSource = false;
    GlyphPlotData* mSource = nullptr;
};

} // namespace MGraph1
