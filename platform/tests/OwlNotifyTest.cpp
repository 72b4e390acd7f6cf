// Notifications of common controls reach the dialog's table by the control's id and code, and
// what the handler answers reaches the control; the tab control, radio buttons, group box and
// icon static over a template's controls.
#include "platform/owl/Dialog.h"
#include "platform/owl/GroupBox.h"
#include "platform/owl/RadioButton.h"
#include "platform/owl/Static.h"
#include "platform/owl/TabControl.h"
#include "platform/owl/UpDown.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The controls of dialog 2101 (OwlNotifyTestResources.rc).
constexpr int IDD_OWL_NOTIFY_TEST = 2101;
// An object finds its control by id alone, so these numbers have to match the template.
constexpr int IDC_OWL_TEST_TABS = 2111;
constexpr int IDC_OWL_TEST_GROUP = 2112;
constexpr int IDC_OWL_TEST_RADIO1 = 2113;
constexpr int IDC_OWL_TEST_RADIO2 = 2114;
constexpr int IDC_OWL_TEST_ICON = 2115;
constexpr int IDC_OWL_TEST_SPIN = 2117;

// A dialog whose handlers record what reaches them, so a test can send a notification and compare
// both the record and the answer that came back.
class TNotifyDialog : public OWL::TDialog
{
public:
    TNotifyDialog()
        : TDialog(nullptr, IDD_OWL_NOTIFY_TEST), tabs(new OWL::TTabControl(this, IDC_OWL_TEST_TABS)),
          group(new OWL::TGroupBox(this, IDC_OWL_TEST_GROUP)),
          one(new OWL::TRadioButton(this, IDC_OWL_TEST_RADIO1)),
          two(new OWL::TRadioButton(this, IDC_OWL_TEST_RADIO2)),
          icon(new OWL::TStatic(this, IDC_OWL_TEST_ICON)), spin(new OWL::TUpDown(this, IDC_OWL_TEST_SPIN))
    {
    }

    // The dialog is the parent of these objects and deletes them with itself, so the plain
    // pointers must not be deleted here.
    OWL::TTabControl* tabs;
    OWL::TGroupBox* group;
    OWL::TRadioButton* one;
    OWL::TRadioButton* two;
    OWL::TStatic* icon;
    OWL::TUpDown* spin;

    std::vector<int> selections;
    std::vector<int> deltas;
    // The answer DeltaPos gives. For UDN_DELTAPOS a nonzero answer tells the up-down control not
    // to change its position.
    bool refuseDelta = false;
    int otherNotifications = 0;

protected:
    // TCN_SELCHANGE comes after the change, so GetSel already gives the new tab.
    void TabChanged() { selections.push_back(tabs->GetSel()); }
    bool DeltaPos(NMUPDOWN& change)
    {
        deltas.push_back(change.iDelta);
        return refuseDelta;
    }
    OWL::TResult AnyNotify(NMHDR&)
    {
        ++otherNotifications;
        // Neither 0 nor 1, so finding 7 in the sender's result shows that it came from this
        // handler.
        return 7;
    }

    DECLARE_RESPONSE_TABLE(TNotifyDialog);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TNotifyDialog, OWL::TDialog)
    EV_TCN_SELCHANGE(IDC_OWL_TEST_TABS, TabChanged),
    EV_UDN_DELTAPOS(IDC_OWL_TEST_SPIN, DeltaPos),
    EV_NOTIFY(IDC_OWL_TEST_ICON, NM_CLICK, AnyNotify),
END_RESPONSE_TABLE;
// clang-format on

LRESULT SendDelta(TNotifyDialog& dialog, int id, int delta)
{
    // Filled in by hand as the control would do it, so any id can be tried. No control moves its
    // position; only the routing and the answer are tested.
    NMUPDOWN change{};
    change.hdr.hwndFrom = dialog.GetDlgItem(id);
    change.hdr.idFrom = static_cast<UINT_PTR>(id);
    change.hdr.code = UDN_DELTAPOS;
    change.iDelta = delta;
    return dialog.SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&change));
}

TEST(OwlNotify, TabControlKeepsItsTabsAndReportsASelectionChangeByItsId)
{
    TNotifyDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(0, dialog.tabs->Add(L"Detector"));
    EXPECT_EQ(1, dialog.tabs->Add(L"Baseline"));
    EXPECT_EQ(2, dialog.tabs->Add(L"Calculations"));
    EXPECT_EQ(3, dialog.tabs->GetCount());
    EXPECT_TRUE(dialog.tabs->SetItemText(1, L"RMP"));
    EXPECT_EQ(L"RMP", dialog.tabs->GetItemText(1));
    // An index past the last tab gives empty text and does not fail.
    EXPECT_EQ(L"", dialog.tabs->GetItemText(9));

    // Selecting by message sends no notification; moving the focus tab does, as a click would.
    dialog.tabs->SetSel(2);
    EXPECT_EQ(2, dialog.tabs->GetSel());
    EXPECT_TRUE(dialog.selections.empty());
    dialog.tabs->SendMessage(TCM_SETCURFOCUS, 1);
    // The focus moves from tab 2 to tab 1, which selects it and adds the single entry 1.
    ASSERT_EQ(1u, dialog.selections.size());
    EXPECT_EQ(1, dialog.selections[0]);

    // The display area lies inside the window rectangle, below the tabs.
    OWL::TRect window;
    ::GetWindowRect(*dialog.tabs, &window);
    // AdjustRect changes the rectangle it is given, so it works on a copy and the window rectangle
    // stays for comparison. False asks for the display area that belongs to a window rectangle;
    // true would go the other way.
    OWL::TRect area = window;
    dialog.tabs->AdjustRect(false, area);
    // The top edge gives up the whole row of tabs and so moves by more than 10 pixels, while the
    // other edges give up only a border.
    EXPECT_GT(area.top, window.top + 10);
    EXPECT_GT(area.left, window.left);
    EXPECT_LT(area.right, window.right);
    EXPECT_LT(area.bottom, window.bottom);
    dialog.Destroy();
}

TEST(OwlNotify, TheHandlersAnswerReachesTheControlAndOtherCodesAreNotTaken)
{
    TNotifyDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(FALSE, SendDelta(dialog, IDC_OWL_TEST_SPIN, -1));
    dialog.refuseDelta = true;
    EXPECT_EQ(TRUE, SendDelta(dialog, IDC_OWL_TEST_SPIN, 1));
    // A dialog procedure's return value says only whether the message was handled, so the real
    // answer has to be stored in DWLP_MSGRESULT for the sender to get it.
    EXPECT_EQ(TRUE, ::GetWindowLongPtrW(dialog, DWLP_MSGRESULT)) << "left for the dialog manager too";
    // The refused change is recorded as well, because DeltaPos notes the delta before it answers.
    EXPECT_EQ((std::vector<int>{-1, 1}), dialog.deltas);

    // The same code from another control, and another code from the up-down, find no entry.
    SendDelta(dialog, IDC_OWL_TEST_TABS, 1);
    EXPECT_EQ(2u, dialog.deltas.size());
    NMHDR click{dialog.GetDlgItem(IDC_OWL_TEST_ICON), IDC_OWL_TEST_ICON, static_cast<UINT>(NM_CLICK)};
    EXPECT_EQ(7, dialog.SendMessage(WM_NOTIFY, IDC_OWL_TEST_ICON, reinterpret_cast<LPARAM>(&click)));
    // The window in the header is still the icon's, so it is the id that keeps the entry from
    // matching, and the count stays at 1.
    click.idFrom = IDC_OWL_TEST_SPIN;
    dialog.SendMessage(WM_NOTIFY, IDC_OWL_TEST_SPIN, reinterpret_cast<LPARAM>(&click));
    EXPECT_EQ(1, dialog.otherNotifications);
    dialog.Destroy();
}

TEST(OwlNotify, RadioButtonsGroupBoxAndIconStaticOverTheTemplate)
{
    TNotifyDialog dialog;
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(L"Group", dialog.group->GetText());
    ::SendMessageW(*dialog.two, BM_CLICK, 0, 0);
    EXPECT_TRUE(dialog.two->IsChecked());
    ::SendMessageW(*dialog.one, BM_CLICK, 0, 0);
    EXPECT_TRUE(dialog.one->IsChecked());
    // The second button was clicked first, so that this click has something to clear.
    EXPECT_FALSE(dialog.two->IsChecked()) << "one group: clicking one clears the other";

    // A system icon loaded without a module is shared and must not be destroyed, so no owner takes
    // it.
    HICON warning = ::LoadIconW(nullptr, IDI_WARNING);
    ASSERT_NE(nullptr, warning);
    dialog.icon->SetIcon(warning);
    EXPECT_EQ(warning, dialog.icon->GetIcon());
    dialog.Destroy();
}

} // namespace
