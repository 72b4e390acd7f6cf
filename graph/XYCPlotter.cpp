/*
 * Draws point data held in arrays: Draw enters the shared DrawPoints, which calls back into
 * DrawSeries to feed the points one by one to an XYCPointPass.
 */
#include "graph/XYCPlotter.h"

namespace MGraph1 {

int XYCPlotter::sPass = 0;

void XYCPlotter::Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client)
{
    DrawPoints(*this, GetTypedData(), dc, attributeDc, plot, client);
}

void XYCPlotter::DrawSeries(OWL::TDC& dc, const DrawParameters& p)
{
    // Taken first, so even a call with nothing to draw uses up a number.
    const int pass = NextPass(sPass);
    if (p.count < 1 || !p.x || !p.y)
        return;
    XYCPointPass points(dc, PassSetup(*this, p, pass));
    for (int i = 0; i < p.count; ++i)
        points.Add(p.x[i], p.y[i], p.colours ? p.colours[i] : p.colour);
    if (const XYCPlotData* data = GetTypedData())
        points.Finish(*data);
}

} // namespace MGraph1
