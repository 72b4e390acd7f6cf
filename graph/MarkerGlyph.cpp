/*
 * Draws a point marker by testing the shape bits in a fixed order and laying corner points around
 * the centre. Filled shapes become regions painted in the given colour; outlines and the fallback
 * cross use the pen already selected in dc, so colour has no effect on them.
 */
#include "graph/MarkerGlyph.h"

namespace MGraph1 {

namespace {

void FillPolygonRegion(OWL::TDC& dc, const OWL::TPoint* points, int count, COLORREF colour)
{
    // A region closes its polygon itself, so the filled shapes list each corner once.
    dc.FillRgn(OWL::TRegion(points, count, ALTERNATE), OWL::TBrush(OWL::TColor(colour)));
}

void Outline(OWL::TDC& dc, const OWL::TPoint* points, int count)
{
    dc.Polyline(points, count);
}

} // namespace

void DrawMarkerGlyph(OWL::TDC& dc, int flags, int x, int y, int w, int h, float lineWidth, COLORREF colour)
{
    // Filled shapes and the outlined diamond reach 2.5 half sizes, cut to an integer; the other
    // outlines reach 2. With w = 3 that is 7 against 6.
    const int f = static_cast<int>(2.5 * w);
    const int g = static_cast<int>(2.5 * h);
    if (flags & kMarkerFilledTriangleUp) {
        const OWL::TPoint p[] = {{x, y - g}, {x - f, y + g}, {x + f, y + g}};
        FillPolygonRegion(dc, p, 3, colour);
    } else if (flags & kMarkerFilledSquare) {
        const OWL::TPoint p[] = {{x - f, y - g}, {x + f, y - g}, {x + f, y + g}, {x - f, y + g}};
        FillPolygonRegion(dc, p, 4, colour);
    } else if (flags & kMarkerFilledDiamond) {
        const OWL::TPoint p[] = {{x - f, y}, {x, y + g}, {x + f, y}, {x, y - g}};
        FillPolygonRegion(dc, p, 4, colour);
    } else if (flags & kMarkerFilledTriangleDown) {
        const OWL::TPoint p[] = {{x, y + g}, {x - f, y - g}, {x + f, y - g}};
        FillPolygonRegion(dc, p, 3, colour);
    } else if (flags & kMarkerTriangleUp) {
        // Polyline does not close a figure, so the first corner is repeated at the end: a triangle
        // takes 4 points.
        const OWL::TPoint p[] = {
            {x, y - 2 * h}, {x - 2 * w, y + 2 * h}, {x + 2 * w, y + 2 * h}, {x, y - 2 * h}};
        Outline(dc, p, 4);
    } else if (flags & kMarkerSquare) {
        const OWL::TPoint p[] = {{x - 2 * w, y - 2 * h},
                                 {x + 2 * w, y - 2 * h},
                                 {x + 2 * w, y + 2 * h},
                                 {x - 2 * w, y + 2 * h},
                                 {x - 2 * w, y - 2 * h}};
        Outline(dc, p, 5);
    } else if (flags & kMarkerDiamond) {
        const OWL::TPoint p[] = {{x - f, y}, {x, y + g}, {x + f, y}, {x, y - g}, {x - f, y}};
        Outline(dc, p, 5);
    } else if (flags & kMarkerTriangleDown) {
        const OWL::TPoint p[] = {
            {x, y + 2 * h}, {x - 2 * w, y - 2 * h}, {x + 2 * w, y - 2 * h}, {x, y + 2 * h}};
        Outline(dc, p, 4);
    } else {
        // LineTo omits its end pixel, and k extends only that end. With lineWidth 1, k is 1: for w
        // = h = 3 at (10, 10) the first stroke starts at (7, 13) and aims at (14, 6), so a
        // one-pixel pen ends on (13, 7). A lineWidth above 3 makes k negative and shortens the
        // stroke.
        const int k = static_cast<int>(2 - lineWidth);
        dc.MoveTo(x - w, y + h);
        dc.LineTo(x + w + k, y - h - k);
        dc.MoveTo(x - w, y - h);
        dc.LineTo(x + w + k, y + h + k);
    }
}

} // namespace MGraph1
