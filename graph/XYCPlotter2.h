// The point plotter for point data read through chunked readers: draws as XYCPlotter does, but
// takes coordinates and colours at most 128 at a time, records a hint for every inside point
// while a hint pass is open and gives a point without a y value no tick.
#pragma once

#include "graph/XYCPlotterBase.h"
#include "graph/XYCPlotterDrawCore.h"

namespace MGraph1 {

class XYCPlotter2 : public XYCPlotterDrawCore<GraphFloatIterator*, GraphColorrefIterator*, XYCPlotData2>,
                    public XYCPlotterBase
{
public:
    // The most values asked of a reader at a time.
    static constexpr int kChunk = 128;

    void Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client) override;
    XYCPlotData2* GetTypedData() override { return dynamic_cast<XYCPlotData2*>(GetData()); }
    const XYCPlotData2* GetTypedData() const override { return dynamic_cast<const XYCPlotData2*>(GetData()); }
    void DrawSeries(OWL::TDC& dc, const DrawParameters& p) override;

    static int LastPass() { return sPass; }

private:
    static int sPass;
    // Reused by every draw of this plotter.
    float mXChunk[kChunk];
    float mYChunk[kChunk];
    COLORREF mColourChunk[kChunk];
};

} // namespace MGraph1
