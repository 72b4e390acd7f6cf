/*
 * Ties a control window to a gadget's place in the layout. GetDesiredSize reports the size the
 * control asks for, SetBounds moves its window, and Created makes that window if there is none
 * yet.
 */
#include "platform/owl/ControlGadget.h"

#include "platform/owl/GadgetWindow.h"

namespace OWL {

TControlGadget::TControlGadget(TWindow& control, TBorderStyle borderStyle)
    : TGadget(control.GetId(), borderStyle), Control(&control)
{
}

TControlGadget::~TControlGadget()
{
    delete Control;
}

void TControlGadget::GetDesiredSize(TSize& size)
{
    TGadget::GetDesiredSize(size);
    // The control's own size: its window follows the gadget's bounds.
    const TSize control(Control->Attr.W, Control->Attr.H);
    if (ShrinkWrapWidth)
        size.cx += control.cx;
    if (ShrinkWrapHeight)
        size.cy += control.cy;
}

void TControlGadget::SetBounds(const TRect& bounds)
{
    TGadget::SetBounds(bounds);
    PlaceControl();
}

void TControlGadget::Created()
{
    TGadget::Created();
    if (!Control->GetHandle())
        Control->Create();
    // Bounds set before the window existed moved nothing, so they are applied now; empty bounds
    // are left for a later SetBounds.
    if (Bounds.Width() > 0 && Bounds.Height() > 0)
        PlaceControl();
}

void TControlGadget::PlaceControl()
{
    if (!Control->GetHandle())
        return;
    // The inner rectangle is relative to the gadget's corner: bounds at 100 and an inner left of 3
    // put the control at 103.
    const TRect inner = GetInnerRect();
    ::SetWindowPos(Control->GetHandle(), nullptr, Bounds.left + inner.left, Bounds.top + inner.top,
                   inner.Width(), inner.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace OWL
