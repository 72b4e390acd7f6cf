/*
 * Opens a menu from a button, passes the chosen command to the owner and draws both the button and
 * owner-drawn items. OpenMenu tracks the menu with the button's window as its target, so the
 * menu's messages arrive at the button's handlers. mSuppressReopen carries state from one OpenMenu
 * call to the next, and a choice in EvCommand clears it. Button and menu each have a handle, so
 * the menu's is reached through ExclusivePopupMenu by name.
 */
#include "controls/PopupMenu.h"

#include "platform/owl/SavedDC.h"
#include "platform/owl/UIPart.h"

#include <string>
#include <vector>

// clang-format off
DEFINE_RESPONSE_TABLE1(PopupMenu, OWL::TButton)
    EV_WM_LBUTTONDOWN,
    EV_WM_DRAWITEM,
    EV_WM_INITMENUPOPUP,
    EV_WM_MEASUREITEM,
    EV_WM_KEYDOWN,
END_RESPONSE_TABLE;
// clang-format on

namespace {

constexpr int kMenuItemWidth = 100;
constexpr int kMenuItemHeight = 20;

void UncheckAll(HMENU menu)
{
    // An invalid menu gives a count of -1, and the loop does nothing.
    for (int pos = 0, count = ::GetMenuItemCount(menu); pos < count; ++pos) {
        ::CheckMenuItem(menu, static_cast<UINT>(pos), MF_BYPOSITION | MF_UNCHECKED);
        if (HMENU sub = ::GetSubMenu(menu, pos))
            UncheckAll(sub);
    }
}

} // namespace

void ExclusivePopupMenu::ItemChosen(UINT id)
{
    CheckExclusive(id);
}

bool ExclusivePopupMenu::CheckExclusive(UINT id)
{
    std::vector<int> path;
    // The search comes before any unchecking, so an unknown id leaves the present check marks
    // alone.
    if (!OWL::FindMenuCommand(Handle, id, &path))
        return false;
    UncheckAll(Handle);
    HMENU menu = Handle;
    // A path of {2, 0} checks item 2 of the top menu, steps into its submenu and checks item 0
    // there.
    for (int pos : path) {
        ::CheckMenuItem(menu, static_cast<UINT>(pos), MF_BYPOSITION | MF_CHECKED);
        menu = ::GetSubMenu(menu, pos);
    }
    return true;
}

PopupMenu::PopupMenu(OWL::TWindow* parent)
    : TButton(parent, kControlId, L"", 0, 0, kSize, kSize, false, nullptr), mOwner(parent)
{
    Attr.Style |= BS_OWNERDRAW;
}

void PopupMenu::OpenMenu()
{
    ::SetFocus(nullptr);
    // Keeps the button looking pressed while the menu is open, since tracking returns only after
    // the menu closes.
    SendMessage(BM_SETSTATE, TRUE);
    if (!mSuppressReopen) {
        if (MayOpenMenu()) {
            const OWL::TRect r = GetWindowRect();
            // Below the button, right edges aligned; the commands come back to the button.
            ExclusivePopupMenu::TrackPopupMenu(TPM_RIGHTALIGN, r.right, r.bottom, 0, GetHandle());
        } else {
            MenuRefused();
        }
    }
    ::SetFocus(GetHandle());
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // If the menu closes with the cursor over the button, the flag becomes true. The click that
    // closed it then comes in as another OpenMenu call, which skips the menu, and as the flag was
    // already true it turns false here. The click after that opens the menu again.
    mSuppressReopen = ::WindowFromPoint(cursor) == GetHandle() && !mSuppressReopen;
    ::SetFocus(GetHandle());
    SendMessage(BM_SETSTATE, FALSE);
}

OWL::TResult PopupMenu::EvCommand(UINT id, HWND hWndCtl, UINT notifyCode)
{
    // Ids that are not in the menu are the button's own business.
    if (!OWL::FindMenuCommand(ExclusivePopupMenu::GetHandle(), id))
        return TButton::EvCommand(id, hWndCtl, notifyCode);
    // A choice closed the menu, not a click on the button, so the next click must open it.
    mSuppressReopen = false;
    const OWL::TResult result = mOwner ? mOwner->HandleMessage(WM_COMMAND, MAKEWPARAM(id, notifyCode), 0) : 0;
    // Set between the two messages: during the command GetSelection still gives the previous
    // choice, and by the notification it gives the new one.
    mSelection = static_cast<int>(id);
    // The handle is tested only now because the command may have closed the owner's window.
    if (mOwner && mOwner->GetHandle())
        mOwner->SendMessage(WM_COMMAND, MAKEWPARAM(GetId(), kChosenNotification),
                            reinterpret_cast<LPARAM>(GetHandle()));
    return result;
}

void PopupMenu::EvLButtonDown(UINT, const OWL::TPoint&)
{
    DefaultProcessing();
    OpenMenu();
}

void PopupMenu::EvKeyDown(UINT key, UINT, UINT)
{
    DefaultProcessing();
    if (key == VK_SPACE)
        OpenMenu();
}

void PopupMenu::EvInitMenuPopup(HMENU popup, UINT index, bool sysMenu)
{
    // Passed on so that the owner can bring the items up to date before they show.
    if (mOwner && mOwner->GetHandle())
        mOwner->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, sysMenu));
}

void PopupMenu::EvMeasureItem(UINT, MEASUREITEMSTRUCT& measureInfo)
{
    MeasureMenuItem(measureInfo);
}

void PopupMenu::EvDrawItem(UINT ctrlId, const DRAWITEMSTRUCT& drawInfo)
{
    TButton::EvDrawItem(ctrlId, drawInfo);
    HandleOwnerDraw(drawInfo);
}

void PopupMenu::HandleOwnerDraw(const DRAWITEMSTRUCT& drawInfo)
{
    // Menu items and the button face arrive through the same message; the control type tells them
    // apart.
    if (drawInfo.CtlType == ODT_MENU) {
        DrawMenuItem(drawInfo);
        return;
    }
    OWL::TDC dc(drawInfo.hDC);
    const OWL::TRect rect = GetClientRect();
    // This is the state OpenMenu sets, so the arrow is drawn pressed as long as the menu is open.
    const bool pushed = (SendMessage(BM_GETSTATE) & BST_PUSHED) != 0;
    PrePaint(dc, rect);
    PaintFace(dc, rect, drawInfo.itemID, drawInfo.itemData, drawInfo.itemState, pushed);
}

void PopupMenu::PaintFace(OWL::TDC& dc, const OWL::TRect& rect, UINT, ULONG_PTR, UINT itemState, bool pushed)
{
    UINT state = DFCS_SCROLLCOMBOBOX;
    if (itemState & (ODS_DISABLED | ODS_GRAYED))
        state |= DFCS_INACTIVE;
    if (pushed)
        state |= DFCS_PUSHED;
    OWL::TUIPart().Paint(dc, rect, OWL::TUIPart::uiScroll, state);
}

void PopupMenu::DrawMenuItem(const DRAWITEMSTRUCT& drawInfo)
{
    OWL::TDC dc(drawInfo.hDC);
    OWL::TSavedDC saved(dc);
    const OWL::TRect rect(drawInfo.rcItem);
    const bool selected = (drawInfo.itemState & ODS_SELECTED) != 0;
    dc.FillSolidRect(rect, selected ? OWL::TColor::SysHighlight : OWL::TColor::FromSysIndex(COLOR_MENU));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(selected ? OWL::TColor::SysHighlightText : OWL::TColor::FromSysIndex(COLOR_MENUTEXT));
    if (IsCheckedGlyph(drawInfo.itemID)) {
        // A square as wide as the row is high: in a row of 20 pixels the glyph takes the first 20,
        // and DrawMenuItemText starts after them whether or not a glyph is drawn.
        const OWL::TRect glyph(rect.left, rect.top, rect.left + rect.Height(), rect.bottom);
        OWL::TUIPart().Paint(dc, glyph, OWL::TUIPart::uiMenu, DFCS_MENUCHECK);
    }
    DrawMenuItemText(dc, rect, drawInfo.itemID, drawInfo.itemState);
}

void PopupMenu::DrawMenuItemText(OWL::TDC& dc, const OWL::TRect& rect, UINT itemId, UINT)
{
    HMENU menu = ExclusivePopupMenu::GetHandle();
    const int length = ::GetMenuStringW(menu, itemId, nullptr, 0, MF_BYCOMMAND);
    if (length <= 0)
        return;
    // The length leaves out the terminator, which the second call also writes. For "Copy" the
    // buffer holds 5 characters, and the resize to the 4 copied drops the terminator.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(
        ::GetMenuStringW(menu, itemId, text.data(), static_cast<int>(text.size()), MF_BYCOMMAND)));
    OWL::TRect area(rect.left + rect.Height(), rect.top, rect.right, rect.bottom);
    dc.DrawText(text.c_str(), static_cast<int>(text.size()), area, DT_SINGLELINE | DT_VCENTER);
}

void PopupMenu::MeasureMenuItem(MEASUREITEMSTRUCT& measureInfo)
{
    // The size does not follow the text; a derived button with longer items has to override this.
    measureInfo.itemWidth = kMenuItemWidth;
    measureInfo.itemHeight = kMenuItemHeight;
}
