/*
 * Adds the group box style and drops the tab stop, so that Tab skips the frame; a box from a
 * resource keeps its template's style.
 */
#include "platform/owl/GroupBox.h"

namespace OWL {

TGroupBox::TGroupBox(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, TModule* module)
    : TControl(parent, id, text, x, y, w, h, module)
{
    Attr.Style = (Attr.Style | BS_GROUPBOX) & ~WS_TABSTOP;
}

TGroupBox::TGroupBox(TWindow* parent, int resourceId, TModule* module) : TControl(parent, resourceId, module)
{
}

} // namespace OWL
