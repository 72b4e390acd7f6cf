/*
 * Adds geometry to the Win32 RECT: measuring, moving, growing, union and intersection. The methods
 * that change the rectangle return it for chaining, and the copying forms run the same code on a
 * temporary. Edges are kept as given, so left may exceed right until Normalized is used; the union
 * and intersection treat such a rectangle as empty.
 */
#pragma once
#include "platform/owl/Point.h"
#include "platform/owl/Size.h"

#include <windows.h>

namespace OWL {

class TRect : public RECT
{
public:
    TRect() : RECT{0, 0, 0, 0} {}
    TRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
    TRect(const RECT& r) : RECT(r) {}
    TRect(const TPoint& topLeft, const TPoint& bottomRight)
        : RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y}
    {
    }
    // The second argument is a size, not a corner: origin (10, 20) with extent (30, 40) gives the
    // edges 10, 20, 40, 60.
    TRect(const TPoint& origin, const TSize& extent)
        : RECT{origin.x, origin.y, origin.x + extent.cx, origin.y + extent.cy}
    {
    }

    int Left() const { return left; }
    int Top() const { return top; }
    int Right() const { return right; }
    int Bottom() const { return bottom; }
    // Negative when the edges are swapped.
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    TSize Size() const { return TSize(Width(), Height()); }
    TPoint TopLeft() const { return TPoint(left, top); }
    TPoint BottomRight() const { return TPoint(right, bottom); }
    // True for zero or negative width or height. (5, 5, 5, 5) is empty but not null, since IsNull
    // needs all four edges to be 0.
    bool IsEmpty() const { return left >= right || top >= bottom; }
    bool IsNull() const { return !left && !top && !right && !bottom; }

    // Half-open, as PtInRect: the right and bottom edges are outside.
    bool Contains(const TPoint& p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

    TRect& Set(int l, int t, int r, int b)
    {
        left = l;
        top = t;
        right = r;
        bottom = b;
        return *this;
    }
    TRect& SetNull() { return Set(0, 0, 0, 0); }
    TRect& Offset(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    TRect OffsetBy(int dx, int dy) const { return TRect(*this).Offset(dx, dy); }
    // Keeps the size: (10, 10, 30, 20) moved to (0, 5) is offset by (-10, -5) and becomes (0, 5,
    // 20, 15).
    TRect& MoveTo(int x, int y) { return Offset(x - left, y - top); }
    // Each side moves, so the width grows by 2 * dx and the height by 2 * dy. Negative amounts
    // shrink the rectangle and can push its edges past each other.
    TRect& Inflate(int dx, int dy)
    {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
        return *this;
    }
    TRect InflatedBy(int dx, int dy) const { return TRect(*this).Inflate(dx, dy); }
    // Returns a copy with swapped edges put in order, each axis on its own: (30, 5, 10, 20)
    // becomes (10, 5, 30, 20).
    TRect Normalized() const
    {
        TRect r(*this);
        if (r.left > r.right) {
            LONG t = r.left;
            r.left = r.right;
            r.right = t;
        }
        if (r.top > r.bottom) {
            LONG t = r.top;
            r.top = r.bottom;
            r.bottom = t;
        }
        return r;
    }

    // Union; an empty operand adds nothing.
    TRect& operator|=(const TRect& o)
    {
        if (o.IsEmpty())
            return *this;
        // Without this, an empty rectangle at (0, 0) would stretch the union to the origin.
        if (IsEmpty())
            return *this = o;
        if (o.left < left)
            left = o.left;
        if (o.top < top)
            top = o.top;
        if (o.right > right)
            right = o.right;
        if (o.bottom > bottom)
            bottom = o.bottom;
        return *this;
    }
    TRect operator|(const TRect& o) const { return TRect(*this) |= o; }

    // Intersection; no overlap gives the null rectangle.
    TRect& operator&=(const TRect& o)
    {
        // Takes the larger left and top and the smaller right and bottom: (0, 0, 10, 10) and (5,
        // 5, 20, 20) give (5, 5, 10, 10).
        TRect r(left > o.left ? left : o.left, top > o.top ? top : o.top, right < o.right ? right : o.right,
                bottom < o.bottom ? bottom : o.bottom);
        // Rectangles that only share an edge, such as 0 to 10 and 10 to 20, have no overlap and
        // also end up null.
        return *this = r.IsEmpty() ? TRect() : r;
    }
    TRect operator&(const TRect& o) const { return TRect(*this) &= o; }

    // Compares edges, so two empty rectangles at different places are not equal.
    bool operator==(const TRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const TRect& o) const { return !(*this == o); }
};

} // namespace OWL
