/*
 * Cuts a segment down to the part inside a box by moving outside ends onto borders until both are
 * inside or both lie beyond the same side. Also turns double pixels into ints without overflow.
 */
#include "graph/SegmentClip.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace MGraph1 {

namespace {

// Two held coordinates differ by at most 2e300, which a double can still represent, so the
// subtractions below cannot reach infinity.
constexpr double kCoordinateLimit = 1e300;

double HoldFinite(double v)
{
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

} // namespace

int ClipOutcode(double x, double y, const ClipBox& box)
{
    int code = 0;
    if (x < box.xmin)
        code |= 8;
    else if (x >= box.xmax)
        code |= 4;
    if (y < box.ymin)
        code |= 2;
    else if (y >= box.ymax)
        code |= 1;
    return code;
}

bool ClipSegment(double x0, double y0, double x1, double y1, const ClipBox& box, ClippedSegment& out)
{
    // NaN compares false with every border, so its outcode would be 0 and it would pass as inside.
    if (std::isnan(x0) || std::isnan(y0) || std::isnan(x1) || std::isnan(y1))
        return false;
    x0 = HoldFinite(x0), y0 = HoldFinite(y0), x1 = HoldFinite(x1), y1 = HoldFinite(y1);
    bool endMoved = false;
    int code0 = ClipOutcode(x0, y0, box);
    int code1 = ClipOutcode(x1, y1, box);
    // Each move puts one end on a border for good, so four moves per end are the most.
    for (int moves = 0; moves < 8; ++moves) {
        if ((code0 | code1) == 0) {
            out = {x0, y0, x1, y1, endMoved};
            return true;
        }
        if (code0 & code1)
            return false;
        const bool first = code0 != 0;
        const int code = first ? code0 : code1;
        // The fraction along the segment comes first: it lies in [0, 1], so huge coordinates
        // cannot overflow the product.
        double x = 0, y = 0;
        // With x and y both from 0 to 100, (-50, 20) to (150, 60) first moves its start to (0,
        // 30), then its end to (99, 49.8), working from the moved start.
        if (code & 8) {
            x = box.xmin;
            y = y0 + (y1 - y0) * ((x - x0) / (x1 - x0));
        } else if (code & 4) {
            // At xmax itself the point would still count as outside, hence one less.
            x = box.xmax - 1;
            y = y0 + (y1 - y0) * ((x - x0) / (x1 - x0));
        } else if (code & 2) {
            y = box.ymin;
            x = x0 + (x1 - x0) * ((y - y0) / (y1 - y0));
        } else {
            y = box.ymax - 1;
            x = x0 + (x1 - x0) * ((y - y0) / (y1 - y0));
        }
        if (std::isnan(x) || std::isnan(y))
            return false;
        if (first) {
            x0 = x, y0 = y;
            code0 = ClipOutcode(x0, y0, box);
        } else {
            x1 = x, y1 = y;
            code1 = ClipOutcode(x1, y1, box);
            endMoved = true;
        }
    }
    return false;
}

int SaturateToInt(double value)
{
    // Converting a NaN or out-of-range double to int is undefined, so these are settled before the
    // cast, which drops the fraction: -3.7 gives -3.
    if (std::isnan(value) || value <= -2147483648.0)
        return INT_MIN;
    if (value >= 2147483647.0)
        return INT_MAX;
    return static_cast<int>(value);
}

} // namespace MGraph1
