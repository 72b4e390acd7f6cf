/*
 * Creates or attaches to a static control and passes its text through the window's caption;
 * TextLimit is stored, and SetText does not apply it.
 */
#include "platform/owl/Static.h"

namespace OWL {

TStatic::TStatic(TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h, UINT textLimit,
                 TModule* module)
    : TControl(parent, id, title, x, y, w, h, module), TextLimit(textLimit)
{
    // SS_LEFT is 0, so only the tab stop bit changes.
    Attr.Style = (Attr.Style | SS_LEFT) & ~WS_TABSTOP;
}

TStatic::TStatic(TWindow* parent, int resourceId, UINT textLimit, TModule* module)
    : TControl(parent, resourceId, module), TextLimit(textLimit)
{
}

std::wstring TStatic::GetText() const
{
    return GetWindowText();
}

void TStatic::SetText(LPCWSTR text)
{
    SetCaption(text);
}

} // namespace OWL
