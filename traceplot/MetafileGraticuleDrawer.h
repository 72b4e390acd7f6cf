// The graticule for metafile output: no background, and the grid drawn with real dotted pens
// instead of blitted masks, so that it scales with the metafile.
#pragma once

#include "traceplot/GraticuleDrawer.h"

namespace DrevikDraw {

class MetafileGraticuleDrawer : public GraticuleDrawer
{
public:
    explicit MetafileGraticuleDrawer(const GraticuleDrawer& other) : GraticuleDrawer(other) {}

protected:
    void CreateColumnBitmaps() override;
    void DrawRowLines(OWL::TDC& dc, int left, int right, COLORREF colour, bool major) override;
    void DrawColumnLines(OWL::TDC& dc, int left, int right, LONGLONG shift, double first, double step,
                         COLORREF colour, bool major, bool* drawn) override;

private:
    // A geometric dotted pen of the colour's nearest, (0.3 major, 0.2 minor) mm wide.
    OWL::TPen GridPen(OWL::TDC& dc, COLORREF colour, bool major, double pixelsPerMm) const;
};

} // namespace DrevikDraw
