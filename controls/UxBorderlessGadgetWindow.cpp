/*
 * Adjusts the creation style in the constructor, so that the window is later created as a
 * borderless child.
 */
#include "controls/UxBorderlessGadgetWindow.h"

namespace KVTControls {

UxBorderlessGadgetWindow::UxBorderlessGadgetWindow(OWL::TWindow* parent, OWL::TFont* font)
    : UxGadgetWindow(parent, font)
{
    Attr.Style = (Attr.Style & ~WS_BORDER) | WS_CHILD;
}

void UxBorderlessGadgetWindow::SetupWindow()
{
    UxGadgetWindow::SetupWindow();
}

} // namespace KVTControls
