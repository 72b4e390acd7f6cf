// The themed gadget window without a border, a child of its parent.
#pragma once

#include "controls/UxGadgetWindow.h"

namespace KVTControls {

class UxBorderlessGadgetWindow : public UxGadgetWindow
{
public:
    // Tiles horizontally; takes the font (the gadget window font when null).
    UxBorderlessGadgetWindow(OWL::TWindow* parent, OWL::TFont* font = nullptr);

    void SetupWindow() override;
};

} // namespace KVTControls
