// Clipping of a line segment to a rectangle xmin <= x < xmax, ymin <= y < ymax, the way the
// plotters draw lines that leave the plot.
#pragma once

#include <windows.h>

namespace MGraph1 {

struct ClipBox
{
    double xmin;
    double xmax;
    double ymin;
    double ymax;
};

// The clip rectangle of the point and sampled plotters: the frame's column and the bottom row
// stay clear.
inline ClipBox PlotClipBox(const RECT& plot)
{
    return {double(plot.left + 1), double(plot.right), double(plot.top), double(plot.bottom - 1)};
}
// The plot rectangle itself (the line glyph).
inline ClipBox RectClipBox(const RECT& plot)
{
    return {double(plot.left), double(plot.right), double(plot.top), double(plot.bottom)};
}

struct ClippedSegment
{
    double x0, y0, x1, y1;
    bool endMoved; // the end point was moved onto the border
};

// Outcode of a point: 8 left of xmin, 4 at or right of xmax, 2 above ymin, 1 at or below ymax.
int ClipOutcode(double x, double y, const ClipBox& box);

// False when nothing of the segment lies inside (also for a coordinate that is not a number).
// Outside end points are moved onto x = xmin, x = xmax - 1, y = ymin or y = ymax - 1 (in that
// priority), the first end first; infinite or huge coordinates are held to +-1e300 so that the
// arithmetic stays finite.
bool ClipSegment(double x0, double y0, double x1, double y1, const ClipBox& box, ClippedSegment& out);

// Strokes what clipping leaves of a segment with stroke(x0, y0, x1, y1): from the moved end
// back to the start when the end was moved, so that the pixel on the border is drawn (a line
// leaves its last pixel out). False when nothing is left.
template <class TStroke>
bool StrokeClipped(double x0, double y0, double x1, double y1, const ClipBox& box, TStroke&& stroke)
{
    ClippedSegment s;
    if (!ClipSegment(x0, y0, x1, y1, box, s))
        return false;
    if (s.endMoved)
        stroke(static_cast<int>(s.x1), static_cast<int>(s.y1), static_cast<int>(s.x0),
               static_cast<int>(s.y0));
    else
        stroke(static_cast<int>(s.x0), static_cast<int>(s.y0), static_cast<int>(s.x1),
               static_cast<int>(s.y1));
    return true;
}

// A double pixel coordinate as an int, saturated to the int range (not a number gives INT_MIN).
int SaturateToInt(double value);

// GDI takes coordinates of 27 bits: a pixel far outside the plot is held at 2^26 from zero.
inline int GdiCoordinate(int v)
{
    constexpr int kLimit = 1 << 26;
    return v < -kLimit ? -kLimit : v > kLimit ? kLimit : v;
}

} // namespace MGraph1
