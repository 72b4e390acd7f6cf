#pragma once
// A gadget that holds a control window (a button, a combo box) in a gadget window. The control
// is made as a child of the gadget window; the gadget keeps it on its bounds and deletes it.
#include "platform/owl/Gadget.h"
#include "platform/owl/Window.h"

namespace OWL {

class TControlGadget : public TGadget
{
public:
    // control: a child window object of the gadget window that will hold this gadget.
    explicit TControlGadget(TWindow& control, TBorderStyle borderStyle = None);
    ~TControlGadget() override;

    TWindow* GetControl() const { return Control; }

    // Shrink-wrapped dimensions: the control's size (its Attr) with borders and margins.
    void GetDesiredSize(TSize& size) override;
    // The control moves with the gadget.
    void SetBounds(const TRect& bounds) override;
    // Makes the control when the gadget window has its handle and the control none.
    void Created() override;
    void Paint(TDC& dc) override { PaintBorder(dc); }

private:
    void PlaceControl();

    TWindow* Control;
};

} // namespace OWL
