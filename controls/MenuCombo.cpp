/*
 * Shows a drop-down list with headings and separators and keeps them from being chosen. Once the
 * combo's window is set up, a MenuComboLBox sits over its list window and filters arrow keys and
 * clicks, while the combo itself measures and draws the items. Both sides depend on the positions
 * in mNonSelectable, so these must match the list whenever an item is measured, drawn or stepped
 * over.
 */
#include "controls/MenuCombo.h"

#include "base/Fonts.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/WindowDC.h"

#include <algorithm>
#include <string>

namespace KVTControls::MenuCombo {

// clang-format off
DEFINE_RESPONSE_TABLE1(MenuCombo, OWL::TControl)
    EV_WM_DRAWITEM,
    EV_WM_MEASUREITEM,
END_RESPONSE_TABLE;
// clang-format on

namespace {

// The types overlap as bits: CBS_DROPDOWNLIST (3) is CBS_SIMPLE (1) plus CBS_DROPDOWN (2), so the
// whole group has to be cleared before one type is set.
constexpr DWORD kComboTypeBits = CBS_SIMPLE | CBS_DROPDOWN | CBS_DROPDOWNLIST;

// The font of an item: the dialog font, bold and underlined for headings and separators.
std::unique_ptr<OWL::TFont> ItemFont(HDC dc, bool nonSelectable)
{
    std::unique_ptr<OWL::TFont> font;
    KVT::CreateDialogLogFont(font, dc, 0, nonSelectable, false, nonSelectable);
    return font;
}

} // namespace

int ItemHeight(const TEXTMETRICW& metrics)
{
    // A line of 15 pixels gives 18.75 + 0.5 = 19.25, so 19; one of 13 gives 16.75, so 16.
    return static_cast<int>((metrics.tmHeight + metrics.tmExternalLeading) * 1.25 + 0.5);
}

MenuComboLBox::MenuComboLBox(MenuCombo& combo, HWND list) : TWindow(list), mCombo(combo) {}

bool MenuComboLBox::SwallowsKey(UINT key)
{
    int i = static_cast<int>(SendMessage(LB_GETCURSEL));
    if (key == VK_LEFT || key == VK_UP) {
        if (i == 0)
            return true;
        // Steps over the run of headings and separators before the selection. With item 1 a
        // heading and item 2 selected, i stops at 1 and the list's own move goes on to 0. If the
        // run reaches the top, the key is swallowed and the selection stays where it was.
        while (mCombo.IsNonSelectable(i - 1)) {
            if (--i == 0)
                return true;
        }
    } else {
        // Without a selection i is -1, so the search downwards begins at item 0, and an empty list
        // swallows the key at once.
        const int count = static_cast<int>(SendMessage(LB_GETCOUNT));
        if (i + 1 == count)
            return true;
        while (mCombo.IsNonSelectable(i + 1)) {
            if (++i == count - 1)
                return true;
        }
    }
    // From here the list's own move lands on the nearest item that can be chosen.
    SendMessage(LB_SETCURSEL, i);
    return false;
}

OWL::TResult MenuComboLBox::WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2)
{
    switch (msg) {
    case WM_KEYDOWN:
        if (p1 == VK_LEFT || p1 == VK_UP || p1 == VK_RIGHT || p1 == VK_DOWN) {
            if (SwallowsKey(static_cast<UINT>(p1)))
                return 0;
            // Left and right move as up and down do: some lists scroll sideways on them, which
            // would leave the selection on the heading or separator just selected.
            p1 = (p1 == VK_LEFT || p1 == VK_UP) ? VK_UP : VK_DOWN;
        }
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK: {
        // The item under the mouse, whether or not a move has selected it yet.
        const OWL::TPoint point = OWL::Dispatch::PointOf(p2);
        const LRESULT hit = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
        // LB_ITEMFROMPOINT names the nearest item even for a point outside the list, so the
        // position is checked too; clicks outside still go to the list.
        if (GetClientRect().Contains(point) && HIWORD(hit) == 0 && mCombo.IsNonSelectable(LOWORD(hit)))
            return 0;
        break;
    }
    default:
        break;
    }
    return TWindow::WindowProc(msg, p1, p2);
}

MenuCombo::MenuCombo(OWL::TWindow* parent) : TComboBox(parent, kControlId, 0, nullptr)
{
    // Sorting is taken out because it would move items away from the positions kept in
    // mNonSelectable. CBS_HASSTRINGS makes the owner-drawn combo keep the texts that EvDrawItem
    // reads back.
    Attr.Style = (Attr.Style & ~(kComboTypeBits | CBS_SORT)) | CBS_DROPDOWN | CBS_AUTOHSCROLL |
                 CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS;
}

MenuCombo::~MenuCombo()
{
    mList.reset();
}

void MenuCombo::ClearList()
{
    TComboBox::ClearList();
    mNonSelectable.clear();
}

bool MenuCombo::IsNonSelectable(int index) const
{
    return std::find(mNonSelectable.begin(), mNonSelectable.end(), index) != mNonSelectable.end();
}

void MenuCombo::GetWindowClass(WNDCLASSW& wc)
{
    // Starting from the system's class keeps its window procedure; only the module and the name
    // change. The settings further down serve when that class cannot be read.
    if (::GetClassInfoW(nullptr, L"ComboBox", &wc)) {
        wc.hInstance = GetModule()->GetHandle();
        wc.lpszClassName = GetClassName();
        return;
    }
    TComboBox::GetWindowClass(wc);
    wc.style = CS_PARENTDC | CS_HREDRAW | CS_VREDRAW;
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

void MenuCombo::SetupWindow()
{
    TComboBox::SetupWindow();
    CreateListWindow();
}

void MenuCombo::CreateListWindow()
{
    // The old object goes first, so that two never sit over the same list window.
    mList.reset();
    COMBOBOXINFO info{};
    info.cbSize = sizeof(info);
    if (::GetComboBoxInfo(Handle, &info) && info.hwndList)
        mList = std::make_unique<MenuComboLBox>(*this, info.hwndList);
}

void MenuCombo::EvMeasureItem(UINT, MEASUREITEMSTRUCT& measureInfo)
{
    // Heights can be asked for while the combo is still being created; without a handle there is
    // no device context to measure in.
    if (!Handle)
        return;
    OWL::TClientDC dc(Handle);
    // The font is picked by what mNonSelectable holds at this moment, so a heading should be
    // entered there before its height is asked for.
    const auto font = ItemFont(dc, IsNonSelectable(static_cast<int>(measureInfo.itemID)));
    dc.SelectObject(*font);
    TEXTMETRICW metrics{};
    dc.GetTextMetrics(metrics);
    // The font object is destroyed before the device context, so it must be deselected first.
    dc.RestoreFont();
    const int height = ItemHeight(metrics);
    measureInfo.itemHeight = static_cast<UINT>(height);
    // Index -1 means the selection field, which takes the height of the first item measured. The
    // flag is set before the call, so a measure request caused by it does not set the height
    // again.
    if (!mItemHeightsSet) {
        mItemHeightsSet = true;
        SetItemHeight(-1, height);
    }
}

void MenuCombo::EvDrawItem(UINT, const DRAWITEMSTRUCT& drawInfo)
{
    const int index = static_cast<int>(drawInfo.itemID);
    const std::wstring text = GetString(index);
    const bool nonSelectable = IsNonSelectable(index);
    OWL::TDC dc(drawInfo.hDC);
    OWL::TRect rect(drawInfo.rcItem);
    const auto font = ItemFont(dc, nonSelectable);
    OWL::TSavedDC saved(dc);

    // Only an empty item that is also non-selectable becomes a separator; an ordinary empty item
    // is drawn as text.
    if (nonSelectable && text.empty()) {
        dc.FillSolidRect(rect, OWL::TColor::SysWindow);
        const OWL::TPen pen(OWL::TColor::LtGray, 1);
        dc.SelectObject(pen);
        const int middle = rect.top + (rect.bottom - rect.top) / 2;
        dc.MoveTo(rect.left + 2, middle);
        dc.LineTo(rect.right - 2, middle);
        // The pen leaves scope before the saved state is restored, so it is deselected here.
        dc.RestorePen();
        return;
    }

    const bool highlighted = !nonSelectable && (drawInfo.itemState & ODS_SELECTED);
    dc.SetBkColor(highlighted ? OWL::TColor::SysHighlight : OWL::TColor::SysWindow);
    dc.SetTextColor(highlighted ? OWL::TColor::SysHighlightText : OWL::TColor::SysWindowText);
    // With an empty string and ETO_OPAQUE this draws no text and fills the rectangle with the
    // background colour just set.
    dc.ExtTextOut(0, 0, ETO_OPAQUE, &rect, L"", 0);
    dc.SelectObject(*font);
    std::wstring shown = (nonSelectable ? L" " : L"  ") + text;
    dc.DrawText(shown.c_str(), static_cast<int>(shown.size()), rect,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    dc.RestoreFont();
    if (!nonSelectable && (drawInfo.itemState & ODS_SELECTED) && (drawInfo.itemState & ODS_FOCUS)) {
        OWL::TRect focus(drawInfo.rcItem);
        ::DrawFocusRect(dc, &focus);
    }
}

} // namespace KVTControls::MenuCombo
