/*
 * Creates GDI regions from rectangles or polygons, tests points and rectangles against them, and
 * combines them. The compound operators write the result back into this object's own region, so
 * the handle stays the same and the right-hand region is unchanged.
 */
#pragma once
#include "platform/owl/GdiObject.h"
#include "platform/owl/Rect.h"

namespace OWL {

class TRegion : public TGdiObject
{
public:
    // An empty region but a real handle, so it can serve as the target of the combining operators.
    TRegion() { Attach(::CreateRectRgn(0, 0, 0, 0), "region"); }
    explicit TRegion(const TRect& rect) { Attach(::CreateRectRgnIndirect(&rect), "region"); }
    explicit TRegion(HRGN handle, bool autoDelete = false) : TGdiObject(handle, autoDelete) {}
    // The inside of a polygon; ALTERNATE or WINDING decides which parts of a crossing outline count.
    TRegion(const TPoint* points, int count, int fillMode = ALTERNATE)
    {
        Attach(::CreatePolygonRgn(points, count, fillMode), "region");
    }

    HRGN GetHandle() const { return static_cast<HRGN>(Handle); }
    operator HRGN() const { return GetHandle(); }

    bool Contains(const TPoint& p) const { return ::PtInRegion(GetHandle(), p.x, p.y) != FALSE; }
    // True when any part of the rectangle lies in the region, not only when all of it does.
    bool Touches(const TRect& r) const { return ::RectInRegion(GetHandle(), &r) != FALSE; }
    // Returns the kind of region (NULLREGION, SIMPLEREGION or COMPLEXREGION), or 0 on failure.
    int GetRgnBox(TRect& box) const { return ::GetRgnBox(GetHandle(), &box); }
    TRect GetRgnBox() const
    {
        // Starts as the null rectangle; the region kind is dropped here.
        TRect r;
        GetRgnBox(r);
        return r;
    }

    // CombineRgn allows the target to be one of its sources.
    TRegion& operator|=(const TRegion& o)
    {
        ::CombineRgn(GetHandle(), GetHandle(), o, RGN_OR);
        return *this;
    }
    TRegion& operator&=(const TRegion& o)
    {
        ::CombineRgn(GetHandle(), GetHandle(), o, RGN_AND);
        return *this;
    }
    TRegion& operator-=(const TRegion& o)
    {
        ::CombineRgn(GetHandle(), GetHandle(), o, RGN_DIFF);
        return *this;
    }
    // Moves the region by d rather than adding area to it; operator|= does the joining.
    TRegion& operator+=(const TPoint& d)
    {
        ::OffsetRgn(GetHandle(), d.x, d.y);
        return *this;
    }
};

} // namespace OWL
