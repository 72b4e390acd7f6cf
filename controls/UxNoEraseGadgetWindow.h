// The borderless themed gadget window whose gadgets paint every pixel: it never erases its
// background, so nothing flickers between paints.
#pragma once

#include "controls/UxBorderlessGadgetWindow.h"

namespace KVTControls {

class UxNoEraseGadgetWindow : public UxBorderlessGadgetWindow
{
public:
    using UxBorderlessGadgetWindow::UxBorderlessGadgetWindow;

protected:
    bool EvEraseBkgnd(HDC dc);

    DECLARE_RESPONSE_TABLE(UxNoEraseGadgetWindow);
};

} // namespace KVTControls
