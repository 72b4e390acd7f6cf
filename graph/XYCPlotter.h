// The point plotter: draws point data (arrays of float x and y with optional per-point
// colours) as lines, pixels or marker glyphs, with an optional legend and a highlight box,
// recording a pixel hint table as it draws.
#pragma once

#include "graph/XYCPlotterBase.h"
#include "graph/XYCPlotterDrawCore.h"

namespace MGraph1 {

class XYCPlotter : public XYCPlotterDrawCore<const float*, const COLORREF*, XYCPlotData>,
                   public XYCPlotterBase
{
public:
    void Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client) override;
    XYCPlotData* GetTypedData() override { return dynamic_cast<XYCPlotData*>(GetData()); }
    const XYCPlotData* GetTypedData() const override { return dynamic_cast<const XYCPlotData*>(GetData()); }
    void DrawSeries(OWL::TDC& dc, const DrawParameters& p) override;

    // The pass number of the last DrawSeries of any point plotter of this class.
    static int LastPass() { return sPass; }

private:
    static int sPass;
};

} // namespace MGraph1
