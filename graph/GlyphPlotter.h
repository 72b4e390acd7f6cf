// The glyph plotter: draws glyph records (arrows on the top edge, reference lines across the
// plot, horizontal spans and free segments) with their labels.
#pragma once

#include "graph/GlyphPlotData.h"
#include "graph/Plotter.h"

namespace MGraph1 {

// What a glyph record draws.
enum GlyphKind : int {
    kGlyphArrow = 0,          // an arrow down from the top edge at x
    kGlyphHorizontalLine = 1, // a line across the plot at y
    kGlyphVerticalLine = 2,   // a line across the plot at x
    kGlyphSpan = 4,           // a horizontal line at y from x to x2
    kGlyphSegment = 5,        // the line from (x, y) to (x2, y2), labelled in the corner
};

class GlyphPlotter : public Plotter
{
public:
    // Point sizes of the labels.
    static constexpr int kLabelPoints = 9;
    static constexpr int kSegmentLabelPoints = 10;

    void Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client) override;
    void OnDomainChanged() override { PushViewInto(GetTypedData()); }
    void OnRangeChanged() override { PushViewInto(GetTypedData()); }
    void SetData(PlotData* data, int series, bool owned) override;
    virtual void SetGlyphData(GlyphPlotData* data, int series, bool owned) { SetData(data, series, owned); }

    GlyphPlotData* GetTypedData() const { return dynamic_cast<GlyphPlotData*>(GetData()); }
    // R2_COPYPEN unless changed.
    void SetRasterOperation(int rop) { mRasterOperation = rop; }
    // The alignment of segment labels, used only when use is set (else TA_LEFT).
    void SetLabelAlignment(UINT alignment, bool use)
    {
        mLabelAlignment = alignment, mUseLabelAlignment = use;
    }
    // Where segment labels go, from the plot's top left corner.
    void SetLabelOffset(int downPoints, int rightPixels)
    {
        mLabelDownPoints = downPoints, mLabelRightPixels = rightPixels;
    }

private:
    void DrawSegment(OWL::TDC& dc, const OWL::TRect& plot, const GlyphRecord& glyph, double ppy);

    int mRasterOperation = R2_COPYPEN;
    UINT mLabelAlignment = TA_LEFT;
    bool mUseLabelAlignment = false;
    int mLabelDownPoints = 0;
    int mLabelRightPixels = 0;
};

} // namespace MGraph1
