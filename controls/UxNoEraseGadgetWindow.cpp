#include "controls/UxNoEraseGadgetWindow.h"

namespace KVTControls {

bool UxNoEraseGadgetWindow::EvEraseBkgnd(HDC)
{
    return true;
}

// clang-format off
DEFINE_RESPONSE_TABLE1(UxNoEraseGadgetWindow, UxBorderlessGadgetWindow)
    EV_WM_ERASEBKGND,
END_RESPONSE_TABLE;
// clang-format on

} // namespace KVTControls
