/*
 * Makes, wraps and copies menus and searches them for a command. The constructors pass new handles
 * through MadeMenu, which throws on null, and end in the one that decides whether the object owns
 * its handle. A popup can be built as a deep copy of another menu, which CopyMenuItems does by
 * calling itself for submenus.
 */
#include "platform/owl/Menu.h"

#include "platform/owl/Exceptions.h"

#include <string>

namespace OWL {

namespace {

HMENU MadeMenu(HMENU handle)
{
    if (!handle)
        throw TXOwl("cannot create a menu");
    return handle;
}

// Appends copies of the source menu's items (texts, ids, states, bitmaps, item data and submenus,
// each submenu copied too) to the target menu. False when an item could not be copied.
bool CopyMenuItems(HMENU source, HMENU target)
{
    const int count = ::GetMenuItemCount(source);
    for (int pos = 0; pos < count; ++pos) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_DATA | MIIM_BITMAP | MIIM_STRING;
        if (!::GetMenuItemInfoW(source, static_cast<UINT>(pos), TRUE, &info))
            return false;
        // The first call had no buffer and returned only the text length, without the terminator:
        // a text of 4 characters needs 5. The second call fetches the text.
        std::wstring text(info.cch + 1, L'\0');
        info.dwTypeData = text.data();
        info.cch = static_cast<UINT>(text.size());
        if (!::GetMenuItemInfoW(source, static_cast<UINT>(pos), TRUE, &info))
            return false;
        // The submenu's copy is ours until the target menu takes it.
        TMenuHandle copy;
        if (info.hSubMenu) {
            copy.Reset(MadeMenu(::CreatePopupMenu()));
            if (!CopyMenuItems(info.hSubMenu, copy.Get()))
                return false;
            info.hSubMenu = copy.Get();
        }
        if (!::InsertMenuItemW(target, static_cast<UINT>(pos), TRUE, &info))
            return false;
        // The target now destroys the submenu along with itself, so keeping ownership here would
        // delete it twice.
        static_cast<void>(copy.Release());
    }
    return true;
}

} // namespace

TMenu::TMenu(TAutoDelete autoDelete) : TMenu(MadeMenu(::CreateMenu()), autoDelete) {}

// A null template gives an empty menu.
TMenu::TMenu(const void* menuTemplate)
    : TMenu(MadeMenu(menuTemplate ? ::LoadMenuIndirectW(menuTemplate) : ::CreateMenu()), AutoDelete)
{
}

TMenu::TMenu(HMENU handle, TAutoDelete autoDelete)
    : Handle(handle), Owned(autoDelete == AutoDelete ? handle : nullptr)
{
}

void TMenu::MeasureItem(MEASUREITEMSTRUCT&) {}

void TMenu::DrawItem(DRAWITEMSTRUCT&) {}

TPopupMenu::TPopupMenu(TAutoDelete autoDelete) : TMenu(MadeMenu(::CreatePopupMenu()), autoDelete) {}

TPopupMenu::TPopupMenu(const TMenu& menu, TAutoDelete autoDelete) : TPopupMenu(autoDelete)
{
    // The delegated constructor has finished, so a throw from here runs the destructor, which
    // deletes an owned handle; only the unowned one needs help.
    if (!CopyMenuItems(menu.GetHandle(), Handle)) {
        // A menu that nobody would delete goes with the failure.
        const TMenuHandle unowned(autoDelete == NoAutoDelete ? Handle : nullptr);
        throw TXOwl("cannot copy a menu");
    }
}

int TPopupMenu::TrackPopupMenu(UINT flags, int x, int y, int reserved, HWND wnd, const TRect* rect)
{
    return ::TrackPopupMenu(Handle, flags, x, y, reserved, wnd, rect);
}

// Searches depth first and leaves in path the position at each level: the third item of the first
// submenu gives 0, 2. Positions of submenus without a match are taken off again, so a failed
// search leaves path as it was. An item that opens a submenu is not compared by its own id.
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
