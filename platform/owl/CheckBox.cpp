/*
 * Turns the button into an automatic check box and passes its click notification on through
 * DefaultProcessing.
 */
#include "platform/owl/CheckBox.h"

namespace OWL {

// clang-format off
DEFINE_RESPONSE_TABLE1(TCheckBox, TButton)
    EV_NOTIFY_AT_CHILD(BN_CLICKED, BNClicked),
END_RESPONSE_TABLE;
// clang-format on

TCheckBox::TCheckBox(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, TModule* module)
    : TButton(parent, id, title, x, y, w, h, false, module)
{
    // Button types are values, not flags, so the type set by TButton is masked out first.
    Attr.Style = (Attr.Style & ~BS_TYPEMASK) | BS_AUTOCHECKBOX;
}

TCheckBox::TCheckBox(TWindow* parent, int resourceId, TModule* module) : TButton(parent, resourceId, module)
{
}

void TCheckBox::BNClicked()
{
    DefaultProcessing();
}

} // namespace OWL
