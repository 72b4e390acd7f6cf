/*
 * Draws a border and computes the rectangle inside it. Paint and GetClientRect both look the style
 * up in EdgeOf, so a new style needs its flags and its width there, and the two must agree.
 */
#include "platform/owl/UIBorder.h"

namespace OWL {

namespace {

// DrawEdge's edge and flags for each style; width in pixels.
struct TEdge
{
    UINT edge;
    UINT flags;
    int width;
};

TEdge EdgeOf(TUIBorder::TStyle style)
{
    switch (style) {
    case TUIBorder::None:
        return {0, 0, 0};
    // No DrawEdge edge, since Paint draws this style with FrameRect; the width still insets the
    // client rectangle.
    case TUIBorder::Plain:
        return {0, 0, 1};
    case TUIBorder::Raised:
        return {BDR_RAISEDINNER, BF_RECT, 1};
    case TUIBorder::Recessed:
        return {BDR_SUNKENOUTER, BF_RECT, 1};
    case TUIBorder::Embossed:
        return {EDGE_BUMP, BF_RECT, 2};
    case TUIBorder::Grooved:
        return {EDGE_ETCHED, BF_RECT, 2};
    case TUIBorder::ButtonUp:
        return {EDGE_RAISED, BF_RECT | BF_SOFT, 2};
    case TUIBorder::ButtonDn:
        return {EDGE_SUNKEN, BF_RECT | BF_SOFT | BF_FLAT, 2};
    case TUIBorder::WndRaised:
        return {EDGE_RAISED, BF_RECT, 2};
    case TUIBorder::WndRecessed:
        return {EDGE_SUNKEN, BF_RECT, 2};
    case TUIBorder::WellSet:
        return {EDGE_SUNKEN, BF_RECT | BF_ADJUST, 2};
    }
    return {0, 0, 0};
}

} // namespace

void TUIBorder::Paint(TDC& dc) const
{
    const TEdge e = EdgeOf(Style);
    // A copy, because DrawEdge takes a writable rectangle. BF_ADJUST is masked out below, as the
    // inset comes from the table's width.
    TRect r(Frame);
    if (Style == Plain)
        ::FrameRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    else if (e.edge)
        ::DrawEdge(dc, &r, e.edge, e.flags & ~BF_ADJUST);
}

TRect TUIBorder::GetClientRect() const
{
    // A frame of 0, 0, 100, 20 leaves 1, 1, 99, 19 for Raised and 2, 2, 98, 18 for Grooved.
    const int w = EdgeOf(Style).width;
    return TRect(Frame.left + w, Frame.top + w, Frame.right - w, Frame.bottom - w);
}

} // namespace OWL
