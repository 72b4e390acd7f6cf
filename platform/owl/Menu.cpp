#include "platform/owl/Menu.h"

#include "platform/owl/Exceptions.h"

namespace OWL {

namespace {

HMENU MadeMenu(HMENU handle)
{
    if (!handle)
        throw TXOwl("cannot create a menu");
    return handle;
}

} // namespace

TMenu::TMenu(TAutoDelete autoDelete) : TMenu(MadeMenu(::CreateMenu()), autoDelete) {}

TMenu::TMenu(HMENU handle, TAutoDelete autoDelete)
    : Handle(handle), Owned(autoDelete == AutoDelete ? handle : nullptr)
{
}

void TMenu::MeasureItem(MEASUREITEMSTRUCT&) {}

void TMenu::DrawItem(DRAWITEMSTRUCT&) {}

TPopupMenu::TPopupMenu(TAutoDelete autoDelete) : TMenu(MadeMenu(::CreatePopupMenu()), autoDelete) {}

int TPopupMenu::TrackPopupMenu(UINT flags, int x, int y, int reserved, HWND wnd, const TRect* rect)
{
    return ::TrackPopupMenu(Handle, flags, x, y, reserved, wnd, rect);
}

bool FindMenuCommand(HMENU menu, UINT id, std::vector<int>* path)
{
    const int count = ::GetMenuItemCount(menu);
    for (int pos = 0; pos < count; ++pos) {
        if (HMENU sub = ::GetSubMenu(menu, pos)) {
            if (path)
                path->push_back(pos);
            if (FindMenuCommand(sub, id, path))
                return true;
            if (path)
                path->pop_back();
        } else if (::GetMenuItemID(menu, pos) == id) {
            if (path)
                path->push_back(pos);
            return true;
        }
    }
    return false;
}

} // namespace OWL
