// The popup-menu button on a window of the test display. The menu's modal loop tells the button
// when it waits for input (WM_ENTERIDLE, sent to the menu's owner window): the test button then
// acts as the user would, with a posted click, posted keys or EndMenu. Nothing waits on a clock.
#include "base/tests/support/WindowShot.h"
#include "controls/PopupMenu.h"
#include "controls/tests/BalloonTestSupport.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/Window.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

constexpr UINT kPeakOne = 2001;
constexpr UINT kPeakTwo = 2002;
constexpr UINT kAllPeaks = 2003;
constexpr UINT kTau = 2010; // in a submenu

// The owner: records the commands it gets and counts the menus that open.
class TMenuOwner : public BalloonTests::THostWindow
{
public:
    TMenuOwner() : THostWindow(100, 100, 240, 140) {}

    // Kept as the raw wParam and lParam of WM_COMMAND, in order of arrival, so a test can compare
    // both the sequence and the sender. The lParam is 0 for a menu command and a window handle for
    // a control.
    std::vector<std::pair<WPARAM, LPARAM>> commands;
    int menusOpened = 0;

protected:
    OWL::TResult EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override
    {
        commands.emplace_back(MAKEWPARAM(id, notifyCode), reinterpret_cast<LPARAM>(hWndCtl));
        // Recording must not swallow the command: the window's usual handling still follows.
        return TWindow::EvCommand(id, hWndCtl, notifyCode);
    }
    void EvInitMenuPopup(HMENU, UINT, bool) { ++menusOpened; }

    DECLARE_RESPONSE_TABLE(TMenuOwner);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TMenuOwner, BalloonTests::THostWindow)
    EV_WM_INITMENUPOPUP,
END_RESPONSE_TABLE;
// clang-format on

// What the test button does once its open menu waits for input.
enum class TWhenOpen { End, ClickButton, ChooseSecond };

// Drives an open menu from inside. The menu runs its own message loop, so the test cannot act
// while it is open; it sets whenOpen beforehand, and the handler of WM_ENTERIDLE carries it out.
class TTestPopupMenu : public PopupMenu
{
public:
    explicit TTestPopupMenu(OWL::TWindow* parent) : PopupMenu(parent) {}

    TWhenOpen whenOpen = TWhenOpen::End;
    // This and menuRect are results, filled in while the menu is open and read by the test after
    // it has closed.
    HWND menuWindow = nullptr;
    OWL::TRect menuRect;
    const wchar_t* shotName = nullptr;
    // Must be set whenever shotName is, since the picture is taken of this window and the menu
    // together.
    OWL::TWindow* shotOwner = nullptr;

    // In screen coordinates, as SetCursorPos takes them. Mouse messages to the button need client
    // coordinates instead.
    POINT Centre() const
    {
        const OWL::TRect r = GetWindowRect();
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

protected:
    OWL::TResult EvEnterIdle(OWL::TParam1 kind, OWL::TParam2 window)
    {
        // Dialogs send WM_ENTERIDLE too, with another kind. The menu's loop sends it each time it
        // runs out of messages, so mActed limits the action to one for each opening.
        if (kind != MSGF_MENU || mActed)
            return 0;
        mActed = true;
        // The message normally brings the menu's window; if not, it is looked up by the system's
        // class name for menus. Its rectangle is taken now because the window is gone or hidden
        // afterwards.
        menuWindow = window ? reinterpret_cast<HWND>(window) : ::FindWindowW(L"#32768", nullptr);
        ::GetWindowRect(menuWindow, &menuRect);
        // Before the action below, which closes the menu.
        if (shotName)
            TestSupport::SaveShot(TestSupport::CaptureWindows({shotOwner->GetHandle(), menuWindow}),
                                  shotName);
        switch (whenOpen) {
        // Ends the menu with nothing chosen. The pointer is moved off the button first, so this
        // does not pass for a close by a click on the button.
        case TWhenOpen::End:
            ::SetCursorPos(2, 2);
            ::EndMenu();
            break;
        // The click is posted, not sent, so the menu's loop finds it in the queue, closes on a
        // click outside the menu, and the button receives it afterwards.
        case TWhenOpen::ClickButton: {
            const POINT centre = Centre();
            ::SetCursorPos(centre.x, centre.y);
            OWL::TPoint client(centre);
            ScreenToClient(client);
            PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
            whenOpen = TWhenOpen::End; // should the click open the menu again, it ends there
            break;
        }
        // A menu opens with no item highlighted, so the first down reaches Peak 1, the second Peak
        // 2, and Return chooses it. The pointer is parked away so that it highlights nothing
        // itself.
        case TWhenOpen::ChooseSecond:
            ::SetCursorPos(2, 2);
            for (UINT key : {VK_DOWN, VK_DOWN, VK_RETURN})
                PostMessage(WM_KEYDOWN, key, 1);
            break;
        }
        return 0;
    }
    // Arms the action again for each menu that opens, then leaves the message to the button's own
    // handler.
    void EvInitMenuPopup(HMENU popup, UINT index, bool sysMenu)
    {
        mActed = false;
        PopupMenu::EvInitMenuPopup(popup, index, sysMenu);
    }

private:
    bool mActed = false;

    DECLARE_RESPONSE_TABLE(TTestPopupMenu);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TTestPopupMenu, PopupMenu)
    EV_MESSAGE(WM_ENTERIDLE, EvEnterIdle),
    EV_WM_INITMENUPOPUP,
END_RESPONSE_TABLE;
// clang-format on

class PopupMenuButton : public testing::Test
{
protected:
    void SetUp() override
    {
        // Made before the owner's window, so that creating the owner also creates the button. The
        // owner deletes it as its child, hence the plain pointer.
        button = new TTestPopupMenu(&owner);
        ASSERT_TRUE(owner.Create());
        button->SetWindowPos(nullptr, 150, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        owner.ShowWindow(SW_SHOW);
        ExclusivePopupMenu& menu = button->GetMenu();
        menu.AppendMenu(MF_STRING, kPeakOne, L"Peak 1");
        menu.AppendMenu(MF_STRING, kPeakTwo, L"Peak 2");
        menu.AppendMenu(MF_STRING, kAllPeaks, L"All peaks");
        // The wrapper must not destroy the menu when SetUp ends: once appended, the submenu
        // belongs to the button's menu and is destroyed with it.
        OWL::TPopupMenu more(OWL::NoAutoDelete);
        more.AppendMenu(MF_STRING, kTau, L"Tau");
        menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(more.GetHandle()), L"More");
        // Gives the exclusive check an earlier mark to remove.
        menu.CheckMenuItem(kPeakOne, MF_BYCOMMAND | MF_CHECKED);
        BalloonTests::Pump();
    }
    // A press takes the mouse capture, which must not pass on to the next test.
    void TearDown() override { ::ReleaseCapture(); }

    // A press of the left button on the button, as the system delivers it.
    void Press()
    {
        // By the time Press returns, the menu has opened and closed again, so whenOpen must be set
        // before the call. No button-up follows; releasing the capture ends the press, and the
        // pump delivers what was posted meanwhile, such as the closing click.
        const POINT centre = button->Centre();
        ::SetCursorPos(centre.x, centre.y);
        button->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON,
                            MAKELPARAM(PopupMenu::kSize / 2, PopupMenu::kSize / 2));
        ::ReleaseCapture();
        BalloonTests::Pump();
    }

    TMenuOwner owner;
    TTestPopupMenu* button = nullptr;
};

TEST_F(PopupMenuButton, IsATwentyPixelOwnerDrawnButtonWithId1000)
{
    EXPECT_EQ(button->GetId(), 1000);
    EXPECT_EQ(button->GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_OWNERDRAW));
    EXPECT_EQ(button->GetClientRect(), OWL::TRect(0, 0, 20, 20));
    // -1 stands for no choice made yet.
    EXPECT_EQ(button->GetSelection(), -1);
}

TEST_F(PopupMenuButton, OpensBelowRightAlignedAndAClickOnTheButtonClosesItForGood)
{
    // The first press opens the menu, and the posted click closes it. That same click then arrives
    // at the button, which must ignore it, or the count would reach 2 here.
    button->whenOpen = TWhenOpen::ClickButton;
    button->shotName = L"popup-menu-open";
    button->shotOwner = &owner;
    Press();
    ASSERT_EQ(owner.menusOpened, 1);
    ASSERT_NE(button->menuWindow, nullptr);
    const OWL::TRect r = button->GetWindowRect();
    EXPECT_EQ(button->menuRect.right, r.right) << "right edges aligned";
    EXPECT_EQ(button->menuRect.top, r.bottom) << "below the button";
    // The handle may already be dead; IsWindowVisible answers false for that as well as for a
    // hidden window.
    EXPECT_FALSE(::IsWindowVisible(button->menuWindow));
    EXPECT_EQ(owner.menusOpened, 1) << "the closing click, delivered afterwards, opened nothing";

    button->whenOpen = TWhenOpen::End;
    Press();
    EXPECT_EQ(owner.menusOpened, 2) << "the next click opens it again";
    // The menu before this one was ended with the pointer away from the button, so there is no
    // closing click to ignore and this press counts. One ignored click must not cost the user a
    // later one.
    Press();
    EXPECT_EQ(owner.menusOpened, 3)
        << "and so does the one after, when the menu was not closed on the button";
    EXPECT_TRUE(owner.commands.empty()) << "nothing chosen";
}

TEST_F(PopupMenuButton, TheSpaceBarOpensTheMenuOtherKeysDoNot)
{
    button->whenOpen = TWhenOpen::End;
    // Return and the down arrow open other controls, so they are tried along with a letter.
    for (UINT key : {static_cast<UINT>('A'), static_cast<UINT>(VK_RETURN), static_cast<UINT>(VK_DOWN)}) {
        button->SendMessage(WM_KEYDOWN, key, 1);
        button->SendMessage(WM_KEYUP, key, 0xC0000001);
        BalloonTests::Pump();
    }
    EXPECT_EQ(owner.menusOpened, 0);
    button->SendMessage(WM_KEYDOWN, VK_SPACE, 1);
    BalloonTests::Pump();
    EXPECT_EQ(owner.menusOpened, 1);
    EXPECT_EQ(::GetFocus(), button->GetHandle());
    // No key-up is sent for the space bar, which would normally leave a button pushed; the button
    // has to release itself once the menu is gone.
    EXPECT_EQ(button->SendMessage(BM_GETSTATE) & BST_PUSHED, 0) << "released after the menu";
}

TEST_F(PopupMenuButton, AChosenItemGoesToTheOwnerThenTheButtonsNotification)
{
    button->whenOpen = TWhenOpen::ChooseSecond;
    Press();
    ASSERT_EQ(owner.menusOpened, 1);
    // The order is part of the check: first the item's command, looking as if it came from a menu,
    // then the button's notification with its own id 1000 and its window, which tells the owner
    // who caused it.
    const std::vector<std::pair<WPARAM, LPARAM>> expected = {
        {MAKEWPARAM(kPeakTwo, 0), 0},
        {MAKEWPARAM(1000, 0xF000), reinterpret_cast<LPARAM>(button->GetHandle())},
    };
    EXPECT_EQ(owner.commands, expected);
    EXPECT_EQ(button->GetSelection(), static_cast<int>(kPeakTwo));

    // A command of a submenu is the menu's too; one that is not in the menu is not claimed.
    owner.commands.clear();
    // Sent straight to the button, without opening a menu. Tau is found inside the submenu and
    // passed on with a notification; 4242 is found nowhere and adds neither, and the selection
    // stays at Tau.
    button->SendMessage(WM_COMMAND, MAKEWPARAM(kTau, 0), 0);
    button->SendMessage(WM_COMMAND, MAKEWPARAM(4242, 0), 0);
    const std::vector<std::pair<WPARAM, LPARAM>> fromSubmenu = {
        {MAKEWPARAM(kTau, 0), 0},
        {MAKEWPARAM(1000, 0xF000), reinterpret_cast<LPARAM>(button->GetHandle())},
    };
    EXPECT_EQ(owner.commands, fromSubmenu);
    EXPECT_EQ(button->GetSelection(), static_cast<int>(kTau));
}

TEST_F(PopupMenuButton, TheExclusiveCheckLeavesOneItemCheckedAndTheWayToIt)
{
    ExclusivePopupMenu& menu = button->GetMenu();
    ASSERT_TRUE(menu.CheckExclusive(kTau));
    // A submenu's entry has no command id, so it is addressed by its position after the three
    // peaks.
    const UINT more = 3;
    EXPECT_EQ(menu.GetMenuState(kPeakOne, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_NE(menu.GetMenuState(more, MF_BYPOSITION) & MF_CHECKED, 0u) << "the submenu on the way";
    EXPECT_NE(::GetMenuState(menu.GetSubMenu(3), kTau, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // Choosing an item moves the mark in the same way, and clears it both inside the submenu and
    // on the entry that leads there.
    menu.ItemChosen(kAllPeaks);
    EXPECT_NE(menu.GetMenuState(kAllPeaks, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(menu.GetMenuState(more, MF_BYPOSITION) & MF_CHECKED, 0u);
    EXPECT_EQ(::GetMenuState(menu.GetSubMenu(3), kTau, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // The answer is false and the old mark stays, so a menu never loses its mark to an id that it
    // does not hold.
    EXPECT_FALSE(menu.CheckExclusive(4242));
    EXPECT_NE(menu.GetMenuState(kAllPeaks, MF_BYCOMMAND) & MF_CHECKED, 0u) << "unknown: nothing changed";
}

// The combo box arrow as the system draws it, in a picture of the button's size.
TestSupport::WindowPicture ComboArrow(UINT extraState)
{
    TestSupport::WindowPicture picture(PopupMenu::kSize, PopupMenu::kSize);
    const OWL::TCreatedDCHandle memory(::CreateCompatibleDC(nullptr));
    // Takes the bitmap out of the DC again on return, before the DC is deleted, so that the
    // picture can be used on its own.
    OWL::TSavedDC selection(memory.Get());
    ::SelectObject(memory.Get(), picture.Bitmap());
    RECT r{0, 0, PopupMenu::kSize, PopupMenu::kSize};
    ::DrawFrameControl(memory.Get(), &r, DFC_SCROLL, DFCS_SCROLLCOMBOBOX | extraState);
    return picture;
}

// Runs over the size of the first picture, so the second must be at least as large. A result of 0
// means equal in each pixel.
int DifferentPixels(const TestSupport::WindowPicture& a, const TestSupport::WindowPicture& b)
{
    int different = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            different += a.Pixel(x, y) != b.Pixel(x, y);
    return different;
}

TEST_F(PopupMenuButton, PaintsTheComboArrowInactiveWhenDisabledAndOpensNothingThen)
{
    const TestSupport::WindowPicture enabled = TestSupport::CaptureWindow(*button);
    ASSERT_FALSE(enabled.IsEmpty());
    // An exact match: the button adds no border, text or focus mark of its own to the system's
    // arrow.
    EXPECT_EQ(DifferentPixels(enabled, ComboArrow(0)), 0);

    ::EnableWindow(*button, FALSE);
    BalloonTests::Pump();
    const TestSupport::WindowPicture disabled = TestSupport::CaptureWindow(*button);
    TestSupport::SaveShot(disabled, L"popup-menu-disabled");
    EXPECT_EQ(DifferentPixels(disabled, ComboArrow(DFCS_INACTIVE)), 0);
    // Shows that the two arrows do differ; otherwise both comparisons with 0 could pass for a
    // button that ignores its state.
    EXPECT_GT(DifferentPixels(disabled, enabled), 0);

    // A real click on it reaches no menu.
    const POINT centre = button->Centre();
    ::SetCursorPos(centre.x, centre.y);
    // Real input instead of a sent message, because a message sent directly reaches even a
    // disabled window. With no move flag, the press and release land where the pointer stands.
    INPUT clicks[2]{};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, clicks, sizeof(INPUT));
    BalloonTests::Pump();
    EXPECT_EQ(owner.menusOpened, 0);
}

} // namespace
