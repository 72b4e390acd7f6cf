/*
 * Adds arithmetic and comparison to the Win32 POINT. It has no data members or virtual functions
 * of its own, so a TPoint, or an array of them, can be passed where the API takes POINT pointers.
 */
#pragma once
#include <windows.h>

namespace OWL {

class TPoint : public POINT
{
public:
    TPoint() : POINT{0, 0} {}
    TPoint(int px, int py) : POINT{px, py} {}
    // Left implicit so that a plain POINT works wherever a TPoint is expected.
    TPoint(const POINT& p) : POINT(p) {}

    // Returns a moved copy, whereas Offset changes this point and returns it for chaining.
    TPoint OffsetBy(int dx, int dy) const { return TPoint(x + dx, y + dy); }
    TPoint& Offset(int dx, int dy)
    {
        x += dx;
        y += dy;
        return *this;
    }

    TPoint operator+(const TPoint& o) const { return TPoint(x + o.x, y + o.y); }
    TPoint operator-(const TPoint& o) const { return TPoint(x - o.x, y - o.y); }
    TPoint operator-() const { return TPoint(-x, -y); }
    TPoint& operator+=(const TPoint& o)
    {
        x += o.x;
        y += o.y;
        return *this;
    }
    TPoint& operator-=(const TPoint& o)
    {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    bool operator==(const TPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const TPoint& o) const { return !(*this == o); }
};

} // namespace OWL
