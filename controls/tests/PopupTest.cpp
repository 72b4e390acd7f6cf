// The tooltip popup on the test display: its size from the measured text, its place inside the
// work area, its look, and that it stays hidden while the host application is.
#include "base/tests/support/WindowShot.h"
#include "controls/Popup.h"
#include "host/tests/HostEnvironment.h"
#include "platform/owl/SavedDC.h"

#include <gtest/gtest.h>

namespace {

// DrawTextW's block for the text in the popup's font, wrapped at 300 pixels.
OWL::TRect MeasuredBlock(const KVT::Popup& popup, const wchar_t* text)
{
    // Height 0 is enough to start with: DT_CALCRECT draws nothing, extends the block downwards for
    // wrapped lines and narrows it to a shorter text.
    OWL::TRect block(0, 0, 300, 0);
    const OWL::TWindowDCHandle screen(::GetDC(nullptr));
    // Puts the DC's old font back before the DC is released, as it is declared after it.
    OWL::TSavedDC saved(screen.Get());
    ::SelectObject(screen.Get(), popup.GetFont().GetHandle());
    ::DrawTextW(screen.Get(), text, -1, &block, DT_CALCRECT | DT_WORDBREAK);
    return block;
}

// The primary display without the taskbar and other docked bars.
RECT WorkArea()
{
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

// For a popup of 100 by 20. At the right, x becomes 1000 - 10 - 100 = 890. At the bottom, 790
// becomes 790 - 20 - 3 = 767. Both limits may be reached but not passed: x 890 and y 780 stay. The
// bottom has no margin of ten pixels, and the two directions are settled independently.
TEST(PlacePopup, StaysTenPixelsInsideTheRightEdgeAndFlipsAboveAtTheBottom)
{
    const RECT work{0, 0, 1000, 800};
    const struct
    {
        OWL::TPoint anchor;
        OWL::TPoint expected;
    } cases[] = {
        {{100, 100}, {100, 100}}, // room everywhere
        {{950, 100}, {890, 100}}, // 950 + 100 would pass 1000 - 10
        {{890, 100}, {890, 100}}, // exactly at the limit
        {{100, 790}, {100, 767}}, // 790 + 20 > 800: above, 3 more pixels up
        {{100, 780}, {100, 780}}, // ends exactly at the bottom
        {{990, 790}, {890, 767}}, // both
        {{-50, -40}, {-50, -40}}, // nothing keeps it inside the left or top edge
    };
    for (const auto& c : cases)
        EXPECT_EQ(KVT::PlacePopup(c.anchor, 100, 20, work), c.expected) << c.anchor.x << "," << c.anchor.y;
}

TEST(PopupWindow, IsItsTextsBlockPlusFiveByTwoWrappedAtThreeHundredPixels)
{
    const struct
    {
        const wchar_t* label;
        const wchar_t* text;
    } cases[] = {
        {L"popup", L"Get dialog help"},
        {L"popup-wrapped", L"A longer tooltip text that cannot stand on one line of three hundred pixels, so "
                           L"it wraps onto several"},
    };
    for (const auto& c : cases) {
        // The constructor already creates and shows the window. With no parent the point is in
        // screen coordinates, and the popup stands two pixels right of and below it: (200, 150)
        // gives (202, 152).
        KVT::Popup popup(nullptr, OWL::TPoint(200, 150), c.text);
        ASSERT_TRUE(popup.IsWindow());
        const OWL::TRect block = MeasuredBlock(popup, c.text);
        const OWL::TRect window = popup.GetWindowRect();
        EXPECT_EQ(window.Width(), block.Width() + 5) << c.label;
        EXPECT_EQ(window.Height(), block.Height() + 2) << c.label;
        EXPECT_EQ(window.TopLeft(), OWL::TPoint(202, 152)) << c.label;
        EXPECT_TRUE(popup.IsWindowVisible());
        EXPECT_NE(::GetForegroundWindow(), popup.GetHandle()) << "never activated";
        // A disabled window takes no mouse or keyboard input.
        EXPECT_NE(popup.GetStyle() & WS_DISABLED, 0u);

        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(popup);
        ASSERT_FALSE(picture.IsEmpty());
        EXPECT_NE(picture.Pixel(0, 0), RGB(255, 255, 225)) << "thin border";
        EXPECT_EQ(picture.Pixel(picture.Width() - 3, picture.Height() / 2), RGB(255, 255, 225))
            << "pale yellow";
        int dark = 0;
        // Leaves out the outermost pixels, so that the border cannot be counted as text.
        for (int y = 1; y < picture.Height() - 1; ++y)
            for (int x = 1; x < picture.Width() - 1; ++x)
                dark += picture.Pixel(x, y) == RGB(0, 0, 0);
        EXPECT_GT(dark, 20) << "black text";
        TestSupport::SaveShot(picture, c.label);
    }
    // At least two lines plus the 2 extra pixels proves that the text wrapped, and 300 + 5 is the
    // widest a popup may get.
    KVT::Popup wrapped(nullptr, OWL::TPoint(10, 10), cases[1].text);
    const OWL::TRect oneLine = MeasuredBlock(wrapped, L"Get");
    EXPECT_GE(wrapped.GetWindowRect().Height(), 2 * oneLine.Height() + 2);
    EXPECT_LE(wrapped.GetWindowRect().Width(), 300 + 5);
}

TEST(PopupWindow, MovesLeftAtTheRightOfTheWorkAreaAndAboveThePointAtItsBottom)
{
    const RECT work = WorkArea();
    {
        // The text is wider than the ten pixels left before the margin, so the right edge is
        // pulled back to it while the top stays at 100 + 2.
        KVT::Popup popup(nullptr, OWL::TPoint(work.right - 20, 100), L"Near the right edge");
        const OWL::TRect r = popup.GetWindowRect();
        EXPECT_EQ(r.right, work.right - 10);
        EXPECT_EQ(r.top, 102);
    }
    {
        KVT::Popup popup(nullptr, OWL::TPoint(100, work.bottom - 8), L"Near the bottom");
        const OWL::TRect r = popup.GetWindowRect();
        EXPECT_EQ(r.left, 102);
        // The point 8 above the bottom becomes 6 with the offset of two. The popup is taller than
        // that, so it goes above: its own height and 3 more pixels up.
        EXPECT_EQ(r.top, work.bottom - 6 - r.Height() - 3);
    }
}

TEST(PopupWindow, IsMadeButNeverShownWhileTheHostApplicationIsHidden)
{
    auto& application = HostTests::TheHost().GetApplication();
    // The host is shared by the tests, so it must be made visible again below. The checks between
    // are EXPECT, not ASSERT, so a failure does not skip that step.
    application.SetVisible(false);
    {
        KVT::Popup popup(nullptr, OWL::TPoint(100, 100), L"Hidden");
        EXPECT_TRUE(popup.IsWindow());
        EXPECT_FALSE(popup.IsWindowVisible());
        EXPECT_TRUE(popup.Create());
        EXPECT_FALSE(popup.IsWindowVisible()) << "Create shows nothing either";
    }
    application.SetVisible(true);
    // The same point with the host visible, to show that the hidden state came from the host and
    // not from the popup's place.
    KVT::Popup popup(nullptr, OWL::TPoint(100, 100), L"Shown");
    EXPECT_TRUE(popup.IsWindowVisible());
}

} // namespace
