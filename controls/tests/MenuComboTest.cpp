// The menu combo over a dialog's combo box 1039, filled as the preset page fills it: a heading,
// two items, a separator and an item. Its window class, item heights, the keys and clicks that
// its list keeps off the heading and the separator, and how each kind of item is drawn.
#include "base/Fonts.h"
#include "base/tests/support/WindowShot.h"
#include "controls/MenuCombo.h"
#include "controls/tests/BalloonTestSupport.h"
#include "controls/tests/ControlsTestResources.h"
#include "platform/owl/Dialog.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/WindowDC.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using KVTControls::MenuCombo::MenuCombo;

// Positions in the list, in the order in which Fill adds the strings. The two must change
// together, since the tests address items by these numbers.
enum : int { kHeading, kFirst, kSecond, kSeparator, kLast, kItemCount };

// The using lines make the class functions public for the tests and take over the base's
// constructors.
class TPresetCombo : public MenuCombo
{
public:
    using MenuCombo::GetClassName;
    using MenuCombo::GetWindowClass;
    using MenuCombo::MenuCombo;

    void Fill()
    {
        ClearList();
        // Filled before the strings go in: a combo box whose items differ in height asks for each
        // height as the item is added, and a heading is measured in another font than an ordinary
        // item.
        mNonSelectable = {kHeading, kSeparator};
        for (const wchar_t* text : {L"Presets", L"Default", L"Fast", L"", L"Save as..."})
            AddString(text);
    }
};

class TComboDialog : public OWL::TDialog
{
public:
    TComboDialog() : TDialog(nullptr, IDD_MENU_COMBO), combo(new TPresetCombo(this)) {}

    // Not deleted here: the dialog is the combo's parent, and an OWL parent deletes its child
    // windows.
    TPresetCombo* combo;
};

class MenuComboTest : public testing::Test
{
protected:
    // The order matters: the dialog's windows must exist before strings can be added, and the
    // list's handle can be read only then.
    void SetUp() override
    {
        // Away from the list, which would follow the pointer once it drops.
        ::SetCursorPos(2, 2);
        ASSERT_TRUE(dialog.Create());
        ::SetWindowPos(dialog, nullptr, 80, 80, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        dialog.ShowWindow(SW_SHOWNOACTIVATE);
        combo().Fill();
        ASSERT_NE(combo().GetListWindow(), nullptr);
        list = combo().GetListWindow()->GetHandle();
        COMBOBOXINFO info{};
        // GetComboBoxInfo fails unless the size is set first.
        info.cbSize = sizeof(info);
        ASSERT_TRUE(::GetComboBoxInfo(combo(), &info));
        // The wrapped list window must be the real drop-down list; otherwise the keys and clicks
        // that the tests send would miss the combo's own handling.
        ASSERT_EQ(list, info.hwndList);
    }
    void TearDown() override
    {
        // Closes a list that a test left open and lets the messages this causes run while the
        // dialog still exists.
        combo().ShowList(false);
        BalloonTests::Pump();
    }

    TPresetCombo& combo() { return *dialog.combo; }
    int ListSelection() const { return static_cast<int>(::SendMessageW(list, LB_GETCURSEL, 0, 0)); }
    // The centre in the list's client coordinates, packed as mouse messages carry it. An item from
    // 16 to 32 gives y 24. It is asked for afresh each time, because items differ in height and
    // the list may scroll.
    LPARAM ItemCentre(int index) const
    {
        RECT r{};
        ::SendMessageW(list, LB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    TComboDialog dialog;
    HWND list = nullptr;
};

TEST(MenuComboClass, IsACopyOfTheSystemComboBoxUnderItsOwnName)
{
    TComboDialog dialog;
    ASSERT_TRUE(dialog.Create());
    WNDCLASSW system{};
    // A null instance asks for the class that the system itself registered.
    ASSERT_TRUE(::GetClassInfoW(nullptr, L"ComboBox", &system));
    WNDCLASSW copy{};
    dialog.combo->GetWindowClass(copy);
    EXPECT_STREQ(copy.lpszClassName, L"MenuCombo");
    EXPECT_STREQ(dialog.combo->GetClassName(), L"MenuCombo");
    EXPECT_EQ(copy.hInstance, OWL::GetGlobalModule().GetHandle());
    EXPECT_EQ(copy.lpfnWndProc, system.lpfnWndProc);
    EXPECT_EQ(copy.style, system.style);
    // The system's window procedure, which the copy shares, keeps its data in these extra bytes,
    // so fewer of them would break the combo box.
    EXPECT_EQ(copy.cbWndExtra, system.cbWndExtra);
    EXPECT_EQ(copy.hCursor, system.hCursor);

    // Registered, it makes working combo boxes.
    ASSERT_TRUE(dialog.combo->Register());
    HWND made = ::CreateWindowExW(0, L"MenuCombo", L"", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 80, 100, dialog,
                                  nullptr, OWL::GetGlobalModule().GetHandle(), nullptr);
    ASSERT_NE(made, nullptr);
    // CB_ADDSTRING answers with the new item's index, so 0 means that the first string went in; a
    // failure would be negative.
    EXPECT_EQ(::SendMessageW(made, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"one")), 0);
    EXPECT_EQ(::SendMessageW(made, CB_GETCOUNT, 0, 0), 1);
    ::DestroyWindow(made);
}

// The figures beside the cases are (height + leading) * 1.25 + 0.5, before the fraction is cut
// off. A height of 13 gives 16.25, then 16.75 and so 16; 19 gives 23.75, then 24.25 and so 24.
// Height 15 with leading 1 equals height 16 without it, as both parts belong to the line.
TEST(MenuComboItemHeight, IsTheLinePlusAQuarterRoundedDown)
{
    const struct
    {
        LONG height;
        LONG leading;
        int expected;
    } cases[] = {
        {13, 0, 16},              // the default font at 96 DPI: 16.75
        {16, 0, 20},              // 20.5
        {15, 1, 20}, {12, 0, 15}, // 15.5
        {19, 0, 24},              // 24.25
    };
    for (const auto& c : cases) {
        TEXTMETRICW metrics{};
        metrics.tmHeight = c.height;
        metrics.tmExternalLeading = c.leading;
        EXPECT_EQ(KVTControls::MenuCombo::ItemHeight(metrics), c.expected) << c.height << "+" << c.leading;
    }
}

TEST_F(MenuComboTest, ItemsAreMeasuredInTheirOwnFontAndTheFirstHeightGoesToTheSelectionField)
{
    for (int i = 0; i < kItemCount; ++i) {
        // True for the separator as well: both kinds of item that cannot be selected are measured
        // in the heading's font.
        const bool heading = i == kHeading || i == kSeparator;
        OWL::TClientDC dc(combo());
        std::unique_ptr<OWL::TFont> font;
        KVT::CreateDialogLogFont(font, dc, 0, heading, false, heading);
        dc.SelectObject(*font);
        TEXTMETRICW metrics{};
        ASSERT_TRUE(dc.GetTextMetrics(metrics));
        // Worked out here from the font's metrics instead of through ItemHeight, so that a wrong
        // font or a wrong formula in the combo shows.
        const int expected = static_cast<int>((metrics.tmHeight + metrics.tmExternalLeading) * 1.25 + 0.5);
        EXPECT_EQ(combo().GetItemHeight(i), expected) << i;
    }
    // The selection field got the first item's height: giving it that height again changes
    // nothing (the field reports its height with the system's padding), another height does.
    const int field = combo().GetItemHeight(-1);
    combo().SetItemHeight(-1, combo().GetItemHeight(kHeading));
    EXPECT_EQ(combo().GetItemHeight(-1), field);
    // The counter-check: without it, the unchanged height above could also come from a call that
    // has no effect.
    combo().SetItemHeight(-1, combo().GetItemHeight(kHeading) + 5);
    EXPECT_NE(combo().GetItemHeight(-1), field);
}

// From the second item, down meets the separator at 3 and goes on to 4. From the first item, up
// would meet the heading at 0 with nothing beyond it, so the key is swallowed and the selection
// stays at 1.
TEST_F(MenuComboTest, ArrowKeysInTheListStepOverTheSeparatorAndNeverReachTheHeading)
{
    const struct
    {
        const char* label;
        int from;
        UINT key;
        int expected;
    } cases[] = {
        {"down over the separator", kSecond, VK_DOWN, kLast},
        {"right as down", kSecond, VK_RIGHT, kLast},
        {"down to the next item", kFirst, VK_DOWN, kSecond},
        {"down from the last: swallowed", kLast, VK_DOWN, kLast},
        {"up over the separator", kLast, VK_UP, kSecond},
        {"left as up", kLast, VK_LEFT, kSecond},
        {"up to the heading: swallowed", kFirst, VK_UP, kFirst},
        {"left to the heading: swallowed", kFirst, VK_LEFT, kFirst},
    };
    combo().ShowList(true);
    // One open list serves all cases, because each sets its own starting item. In the key
    // messages, 1 is the repeat count, and the two top bits added for the key's release mark it as
    // held before and now going up.
    for (const auto& c : cases) {
        ::SendMessageW(list, LB_SETCURSEL, c.from, 0);
        ::SendMessageW(list, WM_KEYDOWN, c.key, 1);
        ::SendMessageW(list, WM_KEYUP, c.key, 0xC0000001);
        EXPECT_EQ(ListSelection(), c.expected) << c.label;
    }
}

TEST_F(MenuComboTest, AClickOnTheHeadingOrSeparatorSelectsNothingAndLeavesTheListOpen)
{
    // Starts on an ordinary item, so that a click wrongly taken by the heading or the separator
    // would change the selection.
    combo().SetSelIndex(kSecond);
    combo().ShowList(true);
    ASSERT_TRUE(combo().GetDroppedState());
    // The clicks are sent straight to the list with coordinates of their own; the real pointer
    // stays where SetUp put it.
    for (int index : {kHeading, kSeparator}) {
        ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, ItemCentre(index));
        ::SendMessageW(list, WM_LBUTTONUP, 0, ItemCentre(index));
        BalloonTests::Pump();
        EXPECT_TRUE(combo().GetDroppedState()) << index;
        EXPECT_EQ(ListSelection(), kSecond) << index;
        // The list's highlight and the combo's own selection can differ while the list is open, so
        // both are checked.
        EXPECT_EQ(combo().GetSelIndex(), kSecond) << index;
    }
    // An ordinary item is chosen and the list closes.
    ::SendMessageW(list, WM_MOUSEMOVE, 0, ItemCentre(kLast));
    ::SendMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, ItemCentre(kLast));
    ::SendMessageW(list, WM_LBUTTONUP, 0, ItemCentre(kLast));
    // The messages that the click leaves behind must run before the closed list and the new
    // selection are read.
    BalloonTests::Pump();
    EXPECT_FALSE(combo().GetDroppedState());
    EXPECT_EQ(combo().GetSelIndex(), kLast);
    EXPECT_EQ(combo().GetText(), L"Save as...");
}

TEST_F(MenuComboTest, HeadingsKeepTheWindowColoursAndTheSeparatorIsALightGreyLine)
{
    constexpr int kWidth = 120;
    constexpr int kHeight = 16;
    // Background and highlight depend on the system's colour scheme and are asked for; the
    // separator's grey is a fixed colour.
    const COLORREF window = ::GetSysColor(COLOR_WINDOW);
    const COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT);
    const COLORREF grey = RGB(192, 192, 192);
    const struct
    {
        const char* label;
        int index;
        UINT state;
        COLORREF background;
    } cases[] = {
        {"selected heading", kHeading, ODS_SELECTED | ODS_FOCUS, window},
        {"selected item", kFirst, ODS_SELECTED | ODS_FOCUS, highlight},
        {"item", kSecond, 0, window},
        {"selected separator", kSeparator, ODS_SELECTED, window},
    };
    for (const auto& c : cases) {
        TestSupport::WindowPicture picture(kWidth, kHeight);
        ASSERT_FALSE(picture.IsEmpty());
        const OWL::TCreatedDCHandle memory(::CreateCompatibleDC(nullptr));
        // Declared after the picture and the memory DC, and so undone first: the bitmap is out of
        // the DC before either is destroyed.
        OWL::TSavedDC selection(memory.Get());
        ::SelectObject(memory.Get(), picture.Bitmap());
        const RECT all{0, 0, kWidth, kHeight};
        // Black under the drawing shows up an item that does not fill its whole rectangle, as the
        // background check would then find black.
        const OWL::TGdiHandle<HBRUSH> black(::CreateSolidBrush(RGB(0, 0, 0)));
        ::FillRect(memory.Get(), &all, black.Get());

        // As the combo's parent hands it on.
        DRAWITEMSTRUCT draw{ODT_COMBOBOX,
                            MenuCombo::kControlId,
                            static_cast<UINT>(c.index),
                            ODA_DRAWENTIRE,
                            c.state,
                            combo().GetHandle(),
                            memory.Get(),
                            all,
                            0};
        // Drawn through the dialog, since WM_DRAWITEM goes to a control's parent. The list need
        // not be open, and the state is whatever the case says, so even a selected heading can be
        // drawn.
        dialog.SendMessage(WM_DRAWITEM, MenuCombo::kControlId, reinterpret_cast<LPARAM>(&draw));

        // A point near the right end, past the short texts and above the separator's line, so it
        // shows bare background.
        EXPECT_EQ(picture.Pixel(kWidth - 8, 3), c.background) << c.label;
        int highlighted = 0;
        int dark = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                highlighted += picture.Pixel(x, y) == highlight;
                dark += picture.Pixel(x, y) == ::GetSysColor(COLOR_WINDOWTEXT);
            }
        // Not one highlighted pixel may appear, so a selected heading or separator looks the same
        // as an unselected one.
        if (c.background == window) {
            EXPECT_EQ(highlighted, 0) << c.label;
        }
        if (c.index == kSeparator) {
            // With a height of 16 the line lies in row 8 and runs from x 2 to 117. Two pixels at
            // each end stay free, and rows 7 and 9 show the background, so the line is one pixel
            // thick.
            const int middle = kHeight / 2;
            for (int x = 2; x < kWidth - 2; ++x)
                EXPECT_EQ(picture.Pixel(x, middle), grey) << x;
            for (int x : {0, 1, kWidth - 2, kWidth - 1})
                EXPECT_NE(picture.Pixel(x, middle), grey) << x;
            EXPECT_EQ(picture.Pixel(kWidth / 2, middle - 1), window);
            EXPECT_EQ(picture.Pixel(kWidth / 2, middle + 1), window);
        } else if (c.background == window) {
            EXPECT_GT(dark, 10) << c.label << ": the text";
        }
    }
}

TEST_F(MenuComboTest, DroppedDownPicture)
{
    combo().SetSelIndex(kSecond);
    combo().ShowList(true);
    BalloonTests::Pump();
    ASSERT_TRUE(combo().GetDroppedState());
    // Both windows are captured, because a dropped list is a window of its own and not part of the
    // dialog's picture.
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindows({dialog.GetHandle(), list});
    ASSERT_FALSE(picture.IsEmpty());
    TestSupport::SaveShot(picture, L"menu-combo-dropped");
    // The list hangs below the selection field, inside the picture.
    const OWL::TRect field = combo().GetWindowRect();
    RECT dropped{};
    ::GetWindowRect(list, &dropped);
    EXPECT_GE(dropped.top, field.top);
    // More than three heading heights, so the list shows several rows and has not collapsed to one
    // or two.
    EXPECT_GT(dropped.bottom - dropped.top, combo().GetItemHeight(kHeading) * 3);
}

} // namespace
