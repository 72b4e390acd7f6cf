// The marker glyphs of the point plotters, chosen by the shape bits of a series' flags.
#pragma once

#include "platform/owl/DC.h"

namespace MGraph1 {

// Shape bits of point-data flags, in the order in which the first set one decides.
enum MarkerShape : int {
    kMarkerFilledTriangleUp = 0x8,
    kMarkerFilledSquare = 0x10,
    kMarkerFilledDiamond = 0x20,
    kMarkerFilledTriangleDown = 0x40,
    kMarkerTriangleUp = 0x80,
    kMarkerSquare = 0x100,
    kMarkerDiamond = 0x200,
    kMarkerTriangleDown = 0x400,
};
constexpr int kMarkerShapeBits = 0x7F8;

// The glyph of the first set shape bit of flags centred on (x, y), w and h being the marker's
// half sizes: filled shapes in a solid brush of colour without outline, outlines in the selected
// pen; with no shape bit a cross whose arms reach k = int(2 - lineWidth) further.
void DrawMarkerGlyph(OWL::TDC& dc, int flags, int x, int y, int w, int h, float lineWidth, COLORREF colour);

} // namespace MGraph1
