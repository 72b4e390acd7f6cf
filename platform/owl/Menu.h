#pragma once
// Menus: a menu handle held by an object that destroys it when it goes (auto-delete) or only
// borrows it, and the popup menu that TrackPopupMenu shows.
#include "platform/owl/Rect.h"
#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <vector>

namespace OWL {

enum TAutoDelete { NoAutoDelete, AutoDelete };

class TMenu
{
public:
    // A new empty menu. Throws TXOwl when the system makes none.
    explicit TMenu(TAutoDelete autoDelete = AutoDelete);
    // Over a menu made elsewhere.
    explicit TMenu(HMENU handle, TAutoDelete autoDelete = NoAutoDelete);
    // A menu built from a menu template (a locked RT_MENU resource); an empty menu from null.
    // Throws TXOwl when the system makes none.
    explicit TMenu(const void* menuTemplate);
    virtual ~TMenu() = default;

    TMenu(const TMenu&) = delete;
    TMenu& operator=(const TMenu&) = delete;

    HMENU GetHandle() const { return Handle; }
    operator HMENU() const { return Handle; }

    bool AppendMenu(UINT flags, UINT_PTR idNewItem = 0, LPCWSTR text = nullptr)
    {
        return ::AppendMenuW(Handle, flags, idNewItem, text) != FALSE;
    }
    // flags: MF_BYPOSITION or MF_BYCOMMAND.
    bool DeleteMenu(UINT item, UINT flags) { return ::DeleteMenu(Handle, item, flags) != FALSE; }
    // The previous check state, or -1 (as UINT) when there is no such item.
    UINT CheckMenuItem(UINT item, UINT check) { return ::CheckMenuItem(Handle, item, check); }
    int GetMenuItemCount() const { return ::GetMenuItemCount(Handle); }
    // 0xFFFFFFFF for an item that opens a submenu.
    UINT GetMenuItemID(int pos) const { return ::GetMenuItemID(Handle, pos); }
    HMENU GetSubMenu(int pos) const { return ::GetSubMenu(Handle, pos); }
    UINT GetMenuState(UINT item, UINT flags) const { return ::GetMenuState(Handle, item, flags); }

    // Owner-drawn items.
    virtual void MeasureItem(MEASUREITEMSTRUCT& measureInfo);
    virtual void DrawItem(DRAWITEMSTRUCT& drawInfo);

protected:
    HMENU Handle = nullptr;

private:
    TMenuHandle Owned; // Handle when auto-deleted, else null
};

class TPopupMenu : public TMenu
{
public:
    // A new empty popup menu. Throws TXOwl when the system makes none.
    explicit TPopupMenu(TAutoDelete autoDelete = AutoDelete);
    // A popup menu with copies of the menu's items and submenus; the menu stays the caller's.
    // Throws TXOwl when the copy cannot be made.
    explicit TPopupMenu(const TMenu& menu, TAutoDelete autoDelete = AutoDelete);

    // Shows the menu at (x, y) (screen) for the owner window and runs its modal loop until an
    // item is chosen or the menu is dismissed. The chosen command comes to the owner as
    // WM_COMMAND; with TPM_RETURNCMD it is the result instead.
    int TrackPopupMenu(UINT flags, int x, int y, int reserved, HWND wnd, const TRect* rect = nullptr);
    int TrackPopupMenu(UINT flags, const TPoint& point, int reserved, HWND wnd, const TRect* rect = nullptr)
    {
        return TrackPopupMenu(flags, point.x, point.y, reserved, wnd, rect);
    }
};

// Looks the command up in the menu, item by item and depth first into submenus; path, when
// given, receives the positions that lead to it.
bool FindMenuCommand(HMENU menu, UINT id, std::vector<int>* path = nullptr);

} // namespace OWL
