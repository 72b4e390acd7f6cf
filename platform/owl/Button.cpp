/*
 * Builds a push button from a position and text, with the default or plain push style added, or
 * from a resource id, which adds no style here.
 */
#include "platform/owl/Button.h"

namespace OWL {

TButton::TButton(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, bool isDefault,
                 TModule* module)
    : TControl(parent, id, text, x, y, w, h, module), IsDefPB(isDefault)
{
    Attr.Style |= isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
}

TButton::TButton(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module) {}

} // namespace OWL
