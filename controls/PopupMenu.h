// A small owner-drawn push button that looks like the drop-down arrow of a combo box and opens a
// popup menu under itself on a click or the space bar. The owner fills the menu with items; a
// chosen item's command goes on to the owner, followed by the button's own notification. The
// Analysis View's toolbar uses it as a chooser.
#pragma once

#include "platform/owl/Button.h"
#include "platform/owl/DC.h"
#include "platform/owl/Menu.h"

// A menu made empty, destroyed with its holder.
class MenuHolder : public OWL::TMenu
{
public:
    MenuHolder() : TMenu(OWL::AutoDelete) {}
};

// A popup menu of which one item is checked at a time.
class ExclusivePopupMenu : public OWL::TPopupMenu
{
public:
    ExclusivePopupMenu() : TPopupMenu(OWL::AutoDelete) {}

    // An item was chosen: it becomes the checked one.
    virtual void ItemChosen(UINT id);
    // Unchecks every item of the menu and its submenus, then checks the item and, by position,
    // every submenu item on the way to it. False (nothing changed) when the menu has no such item.
    virtual bool CheckExclusive(UINT id);
};

class PopupMenu : public OWL::TButton, public MenuHolder, public ExclusivePopupMenu
{
public:
    static constexpr int kControlId = 1000;
    // High word of the notification that follows every chosen command.
    static constexpr UINT kChosenNotification = 0xF000;
    static constexpr int kSize = 20;

    // A 20 by 20 button at (0, 0) of the parent, which receives the commands.
    explicit PopupMenu(OWL::TWindow* parent);

    using OWL::TButton::GetHandle;
    // The menu that is shown; the owner appends, deletes and checks its items.
    ExclusivePopupMenu& GetMenu() { return *this; }
    // The command of the item chosen last; -1 before any.
    int GetSelection() const { return mSelection; }

protected:
    // Owner-drawn parts, each a step that a derived button may replace.
    virtual void PaintFace(OWL::TDC& dc, const OWL::TRect& rect, UINT itemId, ULONG_PTR itemData,
                           UINT itemState, bool pushed);
    virtual void HandleOwnerDraw(const DRAWITEMSTRUCT& drawInfo);
    virtual void DrawMenuItem(const DRAWITEMSTRUCT& drawInfo);
    virtual void DrawMenuItemText(OWL::TDC& dc, const OWL::TRect& rect, UINT itemId, UINT itemState);
    virtual void MeasureMenuItem(MEASUREITEMSTRUCT& measureInfo);
    virtual bool MayOpenMenu() { return true; }
    virtual void MenuRefused() {}
    // Whether an owner-drawn item shows the check glyph.
    virtual bool IsCheckedGlyph(UINT) { return false; }
    virtual void PrePaint(OWL::TDC&, const OWL::TRect&) {}

    OWL::TResult EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override;

    void EvLButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvDrawItem(UINT ctrlId, const DRAWITEMSTRUCT& drawInfo);
    void EvInitMenuPopup(HMENU popup, UINT index, bool sysMenu);
    void EvMeasureItem(UINT ctrlId, MEASUREITEMSTRUCT& measureInfo);
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);

private:
    void OpenMenu();

    int mSelection = -1;
    OWL::TWindow* mOwner;
    // Set when the click that closed the menu was on the button, so that the same click does not
    // open it again.
    bool mSuppressReopen = false;

    DECLARE_RESPONSE_TABLE(PopupMenu);
};
