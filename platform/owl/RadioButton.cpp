/*
 * Builds a check box control and turns its style into an automatic radio button.
 */
#include "platform/owl/RadioButton.h"

namespace OWL {

TRadioButton::TRadioButton(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h,
                           TModule* module)
    : TCheckBox(parent, id, title, x, y, w, h, module)
{
    // Button types are values in a shared bit field, not separate flags, so the old type must be
    // cleared before the new one is set.
    Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_AUTORADIOBUTTON;
}

} // namespace OWL
