// The rows of a graph's legend at the plot's top left corner, shared by every plotter that
// writes one (a series' marker rows, a glyph's sample line and name): one font, one row
// height, one sample column and one text column, so that the rows of different plotters
// neither overlap nor stand apart.
#pragma once

#include "platform/owl/DC.h"
#include "platform/owl/Font.h"

namespace MGraph1 {

struct LegendRow
{
    int y;           // the row's middle: the sample line and the marker
    int sampleLeft;  // the sample line, from here
    int sampleRight; // to here
    int markerX;     // a marker's centre on the line
    int textLeft;    // the name, left-aligned
    int textTop;     // and top-aligned
};

// The legend's font on a device context: 9 points of the dialog face, in its logical units.
OWL::TFont MakeLegendFont(OWL::TDC& dc);

// Legend row row (0 is the first, its middle one row height below the plot's top; rows are
// one and a half text heights apart) for text of these metrics.
LegendRow PlaceLegendRow(const TEXTMETRICW& metrics, const OWL::TRect& plot, int row);

} // namespace MGraph1
