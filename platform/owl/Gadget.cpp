/*
 * Default behaviour of a gadget: geometry, border drawing, state changes and empty hooks for
 * derived classes. Bounds are in window coordinates, while painting, hit testing and mouse points
 * use the gadget's own, with 0,0 at its top left; InvalidateRect converts between the two. Redraws
 * are passed to the window, so they do nothing until the gadget is in one that has a handle.
 */
#include "platform/owl/Gadget.h"

#include "platform/owl/GadgetWindow.h"

namespace OWL {

namespace {

int BorderWidth(TGadget::TBorderStyle style)
{
    switch (style) {
    case TGadget::None:
        return 0;
    case TGadget::Plain:
    case TGadget::Raised:
    case TGadget::Recessed:
        return 1;
    case TGadget::Embossed:
        return 2;
    }
    return 0;
}

} // namespace

TGadget::TGadget(int id, TBorderStyle borderStyle) : BorderStyle(borderStyle), Id(id)
{
    // These widths match what PaintBorder draws, an etched edge being two pixels thick, so
    // GetInnerRect starts clear of the border.
    const int w = BorderWidth(borderStyle);
    Borders = TBorders{w, w, w, w};
}

TGadget::~TGadget()
{
    // By now the derived part is destroyed, so the Removed call inside Remove runs this class's
    // version, not an override.
    if (Window)
        Window->Remove(*this);
}

TRect TGadget::GetInnerRect() const
{
    // With Bounds 24 wide, borders of 1 and margins of 2, the inner rectangle runs from x 3 to 21.
    return TRect(Borders.Left + Margins.Left, Borders.Top + Margins.Top,
                 Bounds.Width() - Borders.Right - Margins.Right,
                 Bounds.Height() - Borders.Bottom - Margins.Bottom);
}

void TGadget::Invalidate(bool erase)
{
    InvalidateRect(TRect(0, 0, Bounds.Width(), Bounds.Height()), erase);
}

void TGadget::InvalidateRect(const TRect& rect, bool erase)
{
    if (!Window || !Window->GetHandle())
        return;
    TRect r(rect);
    r.Offset(Bounds.left, Bounds.top);
    Window->InvalidateRect(r, erase);
}

void TGadget::Update()
{
    if (Window && Window->GetHandle())
        Window->UpdateWindow();
}

void TGadget::SetEnabled(bool enabled)
{
    if (Enabled == enabled)
        return;
    Enabled = enabled;
    Invalidate(true);
}

void TGadget::GetDesiredSize(TSize& size)
{
    const int width = Borders.Left + Borders.Right + Margins.Left + Margins.Right;
    const int height = Borders.Top + Borders.Bottom + Margins.Top + Margins.Bottom;
    size.cx = ShrinkWrapWidth ? width : Bounds.Width();
    size.cy = ShrinkWrapHeight ? height : Bounds.Height();
}

void TGadget::SetBounds(const TRect& bounds)
{
    // Moved is called for a real change, so a new layout with the same result does not trigger it.
    if (bounds == Bounds)
        return;
    Bounds = bounds;
    Moved();
}

bool TGadget::IdleAction(long)
{
    return false;
}

void TGadget::CommandEnable() {}
void TGadget::SysColorChange() {}
void TGadget::Created() {}
void TGadget::Inserted() {}
void TGadget::Moved() {}
void TGadget::Removed() {}

bool TGadget::PtIn(const TPoint& point)
{
    // Right and bottom edges are exclusive: a width of 10 takes x from 0 to 9, so adjoining
    // gadgets do not both claim a point.
    return Visible && point.x >= 0 && point.y >= 0 && point.x < Bounds.Width() && point.y < Bounds.Height();
}

void TGadget::Paint(TDC& dc)
{
    PaintBorder(dc);
}

void TGadget::PaintBorder(TDC& dc)
{
    TRect r(0, 0, Bounds.Width(), Bounds.Height());
    switch (BorderStyle) {
    case None:
        break;
    case Plain:
        ::FrameRect(dc, &r, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
        break;
    case Raised:
        ::DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        break;
    case Recessed:
        ::DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
        break;
    case Embossed:
        ::DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT);
        break;
    }
}

void TGadget::MouseEnter(UINT, const TPoint&)
{
    MouseIn = true;
}

void TGadget::MouseMove(UINT, const TPoint&) {}

void TGadget::MouseLeave(UINT, const TPoint&)
{
    MouseIn = false;
}

void TGadget::LButtonDown(UINT, const TPoint&) {}
void TGadget::RButtonDown(UINT, const TPoint&) {}
void TGadget::LButtonUp(UINT, const TPoint&) {}
void TGadget::RButtonUp(UINT, const TPoint&) {}

} // namespace OWL
