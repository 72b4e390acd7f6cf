// The bitmap-and-text button on the test display, driven by messages: tooltip, clicks, caption,
// disabled glyphs and the focus rectangle; and over a dialog's button, bound by its id.
#include "base/tests/support/WindowShot.h"
#include "controls/BmpTxtButton.h"
#include "controls/tests/ControlsTestResources.h"
#include "platform/owl/Dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using KVTControls::TBmpTxtButton;

// A top-level window that counts the buttons' BN_CLICKED commands.
class TButtonHost : public OWL::TWindow
{
public:
    TButtonHost() : TWindow(nullptr, L"buttons")
    {
        // A plain popup has no frame, so a child's position counts from the window's own corner.
        // The 240 by 100 pixels hold the buttons the tests place, up to one at x 70 that is 30
        // wide.
        Attr.Style = WS_POPUP;
        Attr.X = 100;
        Attr.Y = 100;
        Attr.W = 240;
        Attr.H = 100;
        SetBkgndColor(OWL::TColor::Sys3dFace);
    }

    // Counts the clicks of whichever button is in the host, since the buttons all get the same id.
    // A test that clicks several in turn sets it back to 0 before each.
    int clicks = 0;

protected:
    void HelpClicked() { ++clicks; }

    DECLARE_RESPONSE_TABLE(TButtonHost);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TButtonHost, OWL::TWindow)
    EV_CHILD_NOTIFY(IDC_HELP_BUTTON, BN_CLICKED, HelpClicked),
END_RESPONSE_TABLE;
// clang-format on

LPARAM At(int x, int y)
{
    // Packs a point the way mouse messages carry it: x in the low word, y in the high word.
    return MAKELPARAM(x, y);
}

class HelpButton : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Create());
        host.ShowWindow(SW_SHOWNOACTIVATE);
    }

    // A help button of the module's size (20 x 14 dialog units are about 30 x 23 pixels).
    TBmpTxtButton* MakeButton(const wchar_t* caption = L"", int glyph = IDB_HELP_24, int x = 20, int w = 30,
                              const wchar_t* tooltip = L"Get dialog help")
    {
        // The host is the parent and deletes the button with itself. Tests that make one button
        // per case delete it themselves, so that two buttons with the same id never stand on top
        // of each other.
        auto* button = new TBmpTxtButton(&host, IDC_HELP_BUTTON, caption, x, 30, w, 23,
                                         OWL::TGlyphButton::btHelp, false, nullptr, tooltip);
        // The glyph is set before the window exists, so the first paint already has it.
        button->SetGlyphBitmap(glyph);
        button->Create();
        return button;
    }

    // The cursor over the button's middle and a move there; the point in client coordinates.
    OWL::TPoint Hover(TBmpTxtButton& button)
    {
        // The real cursor is moved as well as the message sent, because the tooltip is placed from
        // the cursor position, not from the message's point. Sending the message directly means
        // the test need not wait for input to arrive. A client area of 30 by 23 gives the point
        // (15, 11).
        const OWL::TRect client = button.GetClientRect();
        OWL::TPoint p(client.Width() / 2, client.Height() / 2);
        // ClientToScreen converts its argument in place, so a copy is converted and p stays in
        // client coordinates for the message and the caller.
        OWL::TPoint screen(p);
        button.ClientToScreen(screen);
        ::SetCursorPos(screen.x, screen.y);
        button.SendMessage(WM_MOUSEMOVE, 0, At(p.x, p.y));
        return p;
    }

    static void Tick(TBmpTxtButton& button, int times = 1)
    {
        // The timer message is sent by hand, so no real time has to pass. The button counts each
        // tick as 500 ms, which is why ten of them make the 5000 ms in the tooltip test.
        for (int i = 0; i < times; ++i)
            button.SendMessage(WM_TIMER, TBmpTxtButton::kTooltipTimer, 0);
    }

    TButtonHost host;
};

TEST_F(HelpButton, TooltipShowsBelowTheCursorAfterTheFirstTickAndGoesAfterFiveSeconds)
{
    TBmpTxtButton& button = *MakeButton();
    Hover(button);
    EXPECT_EQ(button.GetTooltip(), nullptr) << "not before the mouse has rested";
    Tick(button);
    ASSERT_NE(button.GetTooltip(), nullptr);
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // The popup's corner is 1 pixel left of the cursor and 21 below it: a cursor at (135, 141)
    // puts it at (134, 162).
    EXPECT_EQ(button.GetTooltip()->GetWindowRect().TopLeft(),
              OWL::TPoint(cursor.x - 3 + 2, cursor.y + 19 + 2));
    EXPECT_TRUE(button.GetTooltip()->IsWindowVisible());
    TestSupport::SaveWindowShot(*button.GetTooltip(), L"button-tooltip");
    // With the tick that opened the tooltip this makes ten, exactly 5000 ms, and the tooltip still
    // stands. It is the eleventh tick that takes it down.
    Tick(button, 9); // 5000 ms in all
    EXPECT_NE(button.GetTooltip(), nullptr);
    Tick(button);
    EXPECT_EQ(button.GetTooltip(), nullptr) << "gone once 5000 ms have passed";
    // The mouse has not left the button, so further ticks must not open the tooltip again.
    Tick(button, 3);
    EXPECT_EQ(button.GetTooltip(), nullptr) << "once per hover";
}

TEST_F(HelpButton, WithoutATooltipTextNoTimerRunsAndNoPopupShows)
{
    TBmpTxtButton& button = *MakeButton(L"", IDB_HELP_24, 20, 30, L"");
    Hover(button);
    // KillTimer returns zero when the window has no timer of that id, which makes it a test for
    // whether one was running.
    EXPECT_FALSE(::KillTimer(button, TBmpTxtButton::kTooltipTimer)) << "no timer was started";
    Tick(button);
    EXPECT_EQ(button.GetTooltip(), nullptr);
}

TEST_F(HelpButton, TooltipGoesAtOnceOnAClickAKeyAnotherButtonOrLeaving)
{
    const struct
    {
        const char* label;
        UINT msg;
        WPARAM p1;
    } cases[] = {
        {"left press", WM_LBUTTONDOWN, MK_LBUTTON},
        {"key", WM_KEYDOWN, 'A'},
        {"right press", WM_RBUTTONDOWN, MK_RBUTTON},
        {"middle press", WM_MBUTTONDOWN, MK_MBUTTON},
        {"leave", WM_MOUSELEAVE, 0},
    };
    for (const auto& c : cases) {
        // Each case starts with a new button, because a tooltip taken down by a click does not
        // come back during the same hover and would spoil the next case.
        TBmpTxtButton* button = MakeButton();
        const OWL::TPoint p = Hover(*button);
        Tick(*button);
        ASSERT_NE(button->GetTooltip(), nullptr) << c.label;
        // The same point goes with every message, but it has a meaning just for the mouse presses.
        button->SendMessage(c.msg, c.p1, At(p.x, p.y));
        EXPECT_EQ(button->GetTooltip(), nullptr) << c.label;
        ::ReleaseCapture();
        // The left press may have captured the mouse, so the capture is released before the window
        // goes. Deleting the button also removes it from the host before the next one is made in
        // its place.
        delete button;
    }
}

TEST_F(HelpButton, AfterAClickTheTooltipComesBackOnlyOnceTheMouseHasLeft)
{
    TBmpTxtButton& button = *MakeButton();
    OWL::TPoint p = Hover(button);
    Tick(button);
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(p.x, p.y));
    button.SendMessage(WM_LBUTTONUP, 0, At(p.x, p.y));
    // The mouse is still over the button, so this move belongs to the old hover and the three
    // ticks after it must open nothing.
    p = Hover(button);
    Tick(button, 3);
    EXPECT_EQ(button.GetTooltip(), nullptr);
    // Leaving ends the hover; the next move starts a new one, and its first tick shows the tooltip
    // again.
    button.SendMessage(WM_MOUSELEAVE);
    Hover(button);
    Tick(button);
    EXPECT_NE(button.GetTooltip(), nullptr);
}

TEST_F(HelpButton, OneClickForAPressAndReleaseInsideNoneOutsideAndNoneForADoubleClicksSecondPress)
{
    const struct
    {
        const char* label;
        // The messages are sent in this order, each with its client point. The button is 30 by 23
        // pixels, so (80, 10) lies to its right and (10, -4) above it.
        std::vector<std::pair<UINT, LPARAM>> messages;
        int clicks;
    } cases[] = {
        {"inside", {{WM_LBUTTONDOWN, At(10, 10)}, {WM_LBUTTONUP, At(12, 9)}}, 1},
        {"released outside",
         {{WM_LBUTTONDOWN, At(10, 10)}, {WM_MOUSEMOVE, At(80, 10)}, {WM_LBUTTONUP, At(80, 10)}},
         0},
        {"released above", {{WM_LBUTTONDOWN, At(10, 10)}, {WM_LBUTTONUP, MAKELPARAM(10, -4)}}, 0},
        {"double-click",
         {{WM_LBUTTONDOWN, At(10, 10)},
          {WM_LBUTTONUP, At(10, 10)},
          {WM_LBUTTONDBLCLK, At(10, 10)},
          {WM_LBUTTONUP, At(10, 10)}},
         1},
    };
    for (const auto& c : cases) {
        TBmpTxtButton* button = MakeButton();
        host.clicks = 0;
        // The key state matches what the system would send: the left button is held during presses
        // and moves and is already up in the release.
        for (const auto& [msg, point] : c.messages)
            button->SendMessage(msg, msg == WM_LBUTTONUP ? 0 : MK_LBUTTON, point);
        EXPECT_EQ(host.clicks, c.clicks) << c.label;
        // Whichever way the sequence ended, the button must not stay pushed or keep the mouse
        // captured; otherwise later mouse input would still go to it.
        EXPECT_EQ(button->SendMessage(BM_GETSTATE) & BST_PUSHED, 0) << c.label << ": released";
        EXPECT_NE(::GetCapture(), button->GetHandle()) << c.label;
        delete button;
    }
}

// Pixels of the button's client area.
TestSupport::WindowPicture Picture(TBmpTxtButton& button)
{
    // Marks the whole button for painting first, so the picture shows its present state and not
    // what an earlier paint left behind.
    button.Invalidate(true);
    return TestSupport::CaptureWindow(button);
}

bool SamePixels(const TestSupport::WindowPicture& a, const TestSupport::WindowPicture& b)
{
    // Pictures of different sizes are unequal at once, which also keeps the loops from reading
    // outside the smaller one.
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.Pixel(x, y) != b.Pixel(x, y))
                return false;
    return true;
}

TEST_F(HelpButton, ACaptionIsDrawnWithoutItsAmpersands)
{
    // One button is used for all three captions, so position, size and state are the same and the
    // caption alone can make a difference.
    TBmpTxtButton& withAmpersand = *MakeButton(L"&Help", IDB_HELP_24, 10, 90);
    const TestSupport::WindowPicture marked = Picture(withAmpersand);
    TestSupport::SaveShot(marked, L"button-caption");
    withAmpersand.SetCaption(L"Help");
    EXPECT_TRUE(SamePixels(marked, Picture(withAmpersand)))
        << "\"&Help\" is drawn as \"Help\", not underlined";
    // This guards the comparison above, which would also succeed if no caption were drawn at all.
    withAmpersand.SetCaption(L"");
    EXPECT_FALSE(SamePixels(marked, Picture(withAmpersand))) << "the caption is drawn at all";
}

// Pixels of about the colour inside the face (the frame has light greys of its own).
int CountNear(const TestSupport::WindowPicture& picture, COLORREF colour, int tolerance)
{
    // Leaves out 3 pixels on each side, so a 30 by 23 button is counted over 24 by 17, or 408
    // pixels. A pixel counts when each of its three channels is within the tolerance, and each
    // match adds 1.
    int count = 0;
    for (int y = 3; y < picture.Height() - 3; ++y)
        for (int x = 3; x < picture.Width() - 3; ++x) {
            const COLORREF p = picture.Pixel(x, y);
            count += std::abs(GetRValue(p) - GetRValue(colour)) <= tolerance &&
                     std::abs(GetGValue(p) - GetGValue(colour)) <= tolerance &&
                     std::abs(GetBValue(p) - GetBValue(colour)) <= tolerance;
        }
    return count;
}

TEST_F(HelpButton, DisabledGlyphsTurnGreyAndLoseTheirLightGreyUnlessPremultiplied)
{
    constexpr COLORREF kLightGrey = RGB(192, 192, 192);
    constexpr COLORREF kBlueInGrey = RGB(171, 171, 171);      // (0, 90, 200) through the grey matrix
    constexpr COLORREF kLightGreyInGrey = RGB(235, 235, 235); // (192, 192, 192) through it
    constexpr COLORREF kBlue = RGB(0, 90, 200);
    // If the system's face colour were this grey, the background would be counted as glyph pixels
    // and the counts below would prove nothing.
    ASSERT_NE(::GetSysColor(COLOR_BTNFACE), kLightGreyInGrey);

    // Both buttons are 30 wide and stand at x 20 and 70, so they do not overlap in the host.
    TBmpTxtButton& rgb = *MakeButton(L"", IDB_HELP_24, 20);
    TBmpTxtButton& premultiplied = *MakeButton(L"", IDB_HELP_32, 70);
    const TestSupport::WindowPicture enabled = Picture(rgb);
    EXPECT_GT(CountNear(enabled, kBlue, 0), 30);
    // A tolerance of 0 asks for the exact colour, so other greys in the button do not count.
    EXPECT_EQ(CountNear(enabled, kLightGrey, 0), 0) << "the top-left colour is transparent";
    TestSupport::SaveShot(enabled, L"button-normal");

    ::EnableWindow(rgb, FALSE);
    ::EnableWindow(premultiplied, FALSE);
    const TestSupport::WindowPicture disabledRgb = Picture(rgb);
    const TestSupport::WindowPicture disabledPargb = Picture(premultiplied);
    TestSupport::SaveShot(disabledRgb, L"button-disabled");
    TestSupport::SaveShot(disabledPargb, L"button-disabled-pargb");
    // The wide tolerance of 10 also rules out a blue that was merely changed a little; the next
    // check then finds the same pixels as grey.
    EXPECT_EQ(CountNear(disabledRgb, kBlue, 10), 0);
    EXPECT_GT(CountNear(disabledRgb, kBlueInGrey, 1), 30);
    // The light grey has to be missing both as it was and in its converted form. Checking one of
    // the two would not tell pixels that became transparent from pixels that were just recoloured.
    EXPECT_EQ(CountNear(disabledRgb, kLightGrey, 1), 0);
    EXPECT_EQ(CountNear(disabledRgb, kLightGreyInGrey, 1), 0) << "light grey became transparent";
    // Both glyphs go through the same grey conversion, so the blue turns to the same grey in each;
    // the difference lies in what happens to the light grey.
    EXPECT_GT(CountNear(disabledPargb, kBlueInGrey, 1), 30);
    EXPECT_GT(CountNear(disabledPargb, kLightGreyInGrey, 1), 150)
        << "a premultiplied glyph keeps its light grey";
    EXPECT_GE(GdiplusUser::Count(), 1) << "the buttons keep GDI+ running";
}

TEST_F(HelpButton, PicturesOfTheHotAndPushedStates)
{
    TBmpTxtButton& button = *MakeButton(L"&Help", IDB_HELP_24, 10, 90);
    const OWL::TPoint p = Hover(button);
    EXPECT_TRUE(button.IsHot());
    TestSupport::SaveShot(Picture(button), L"button-hot");
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(p.x, p.y));
    const TestSupport::WindowPicture pushed = Picture(button);
    TestSupport::SaveShot(pushed, L"button-pushed");
    EXPECT_EQ(button.SendMessage(BM_GETSTATE) & BST_PUSHED, BST_PUSHED);
    button.SendMessage(WM_LBUTTONUP, 0, At(p.x, p.y));
    // The release comes before the second picture, so the comparison is between the pushed face
    // and the released one under the same cursor.
    EXPECT_FALSE(SamePixels(pushed, Picture(button))) << "the pushed face is drawn sunken";
}

TEST_F(HelpButton, ThemedFocusRectangleShowsAfterTabOnTheNextPaintOnly)
{
    TBmpTxtButton& button = *MakeButton(L"", IDB_HELP_24, 20, 40);
    ASSERT_TRUE(button.IsThemed()) << "Wine's own theme is on in the test prefix";
    ::SetFocus(button); // the focus bit: the hot face, no focus rectangle
    const TestSupport::WindowPicture hot = Picture(button);
    // Two paints in a row must match before Tab comes into play, so that a later difference can be
    // put down to the key.
    EXPECT_TRUE(SamePixels(hot, Picture(button)));
    // When Tab moves the focus, the key's release goes to the window that has just received it.
    // That release is the button's sign to show the rectangle.
    button.SendMessage(WM_KEYUP, VK_TAB, 0);
    // Captured without Picture's invalidation, because the rectangle lasts for a single paint and
    // the test wants the one that the key release brings about.
    const TestSupport::WindowPicture tabbed = TestSupport::CaptureWindow(button);
    TestSupport::SaveShot(tabbed, L"button-focused");
    EXPECT_FALSE(SamePixels(hot, tabbed)) << "a focus rectangle after Tab";
    EXPECT_TRUE(SamePixels(hot, Picture(button))) << "only on the paint after Tab";
    ::SetFocus(host);
}

// A dialog whose help button becomes a TBmpTxtButton when the dialog sets up.
class THelpDialog : public OWL::TDialog
{
public:
    THelpDialog() : TDialog(nullptr, IDD_HELP_DIALOG)
    {
        // This constructor takes no caption, position or size: those come from the template's
        // button with the same id, to which the object is bound when the dialog is created.
        help =
            new TBmpTxtButton(this, IDC_HELP_BUTTON, OWL::TGlyphButton::btHelp, nullptr, L"Get dialog help");
        help->SetGlyphBitmap(IDB_HELP_24);
    }
    TBmpTxtButton* help;
};

TEST(HelpButtonInADialog, IsBoundToTheTemplatesButtonAndPaintsItself)
{
    THelpDialog dialog;
    ASSERT_TRUE(dialog.Create());
    ASSERT_TRUE(dialog.help->IsWindow());
    // The same handle shows that the template's own button was taken over and that no second
    // window was made beside it.
    EXPECT_EQ(dialog.help->GetHandle(), dialog.GetDlgItem(IDC_HELP_BUTTON));
    // All three bits of 0x0E must be set in the style. An ordinary push button has none of them,
    // so an unchanged template style fails here.
    EXPECT_EQ(dialog.help->GetStyle() & 0x0E, 0x0Eu);
    ::ShowWindow(dialog, SW_SHOWNOACTIVATE);
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(dialog);
    TestSupport::SaveShot(picture, L"button-in-dialog");
    const TestSupport::WindowPicture button = TestSupport::CaptureWindow(*dialog.help);
    // Blue pixels in the button's picture show that its own painting ran, since a standard button
    // would not draw the glyph.
    EXPECT_GT(CountNear(button, RGB(0, 90, 200), 0), 30) << "the glyph, not the system's button";
}

} // namespace
