// The gadget window of the preview's control bars: a plain OWL gadget window tiling its
// gadgets in a row.
#pragma once

#include "platform/owl/GadgetWindow.h"

class FixedGadgetWindow : public OWL::TGadgetWindow
{
public:
    // The window takes the font.
    FixedGadgetWindow(OWL::TWindow* parent, LONG /*ignored*/, OWL::TFont* font)
        : OWL::TGadgetWindow(parent, Horizontal, font, nullptr)
    {
    }
};
