// The balloon window on the test display, driven by messages and the cursor: where its tip and
// region lie, and each way it goes away (leaving the hot rectangle or the tolerance, a press, the
// close button, deactivation, the link), and that it deletes itself only after its window is gone.
#include "base/tests/support/WindowShot.h"
#include "controls/BalloonHelp.h"
#include "controls/tests/BalloonTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace BalloonTests;
using WTL::CBalloonHelp;

// Shows real balloon windows, sends them messages and checks the window, its region and its
// picture. Show gives up ownership once Create has succeeded, so the tests keep the HWND beside
// the pointer: when a balloon is gone, only that handle and the static live count can still be
// asked. SendMessage returns after the balloon has handled the message, so hiding is checked at
// once, while the end of the window and of the object comes with Pump. The fixture demands a live
// count of zero at the start and destroys what is left at the end.
constexpr unsigned kGlyphOptions = 0x87E00;           // as the error glyph passes them
constexpr unsigned kCheckBoxOptions = 0x7E00;         // as the check boxes pass them
// Both sets above contain these bits too. Show depends on them, because nothing else deletes the
// balloon it has released.
constexpr unsigned kQuiet = 0x1000 | 0x2000 | 0x4000; // deletes itself, no fades

// A balloon drawn as where no theme is active: the plain rounded shape and GDI texts.
class PlainBalloon : public CBalloonHelp
{
protected:
    // Answering false here and for the texts takes the plain path even where a theme is active, so
    // one machine can test both looks.
    bool HasThemedShape() const override { return false; }
    bool HasThemedText() const override { return false; }
};

class BalloonWindow : public testing::Test
{
protected:
    // A fatal failure in SetUp skips the test body, so a balloon left by an earlier test cannot
    // distort the counts checked below.
    void SetUp() override { ASSERT_EQ(CBalloonHelp::GetLiveCount(), 0); }
    // Runs also when an ASSERT has left the test early, so a balloon still shown does not reach
    // the next test, nor does its mouse capture.
    void TearDown() override { DestroyBalloons(); }

    // A balloon that deletes itself, shown at anchor.
    template <class TBalloon = CBalloonHelp>
    static CBalloonHelp* Show(POINT anchor, unsigned options, const wchar_t* content = L"Some words of help",
                              const wchar_t* link = nullptr, std::function<void()> onLink = nullptr)
    {
        // The unique_ptr owns the balloon until its window exists: if Create fails, the object is
        // deleted here and the caller gets null.
        auto balloon = std::make_unique<TBalloon>();
        if (link)
            balloon->SetLink(link, std::move(onLink));
        if (!balloon->Create(nullptr, L"A title", content, &anchor, options, nullptr, 0, 0x2111))
            return nullptr;
        // From here the balloon deletes itself after its window, so the returned pointer is valid
        // only until that window is destroyed.
        return balloon.release();
    }

    static void Move(CBalloonHelp& balloon, POINT cursor)
    {
        ::SetCursorPos(cursor.x, cursor.y);
        // WM_MOUSEMOVE carries client coordinates, while the tests think in screen coordinates.
        // The real cursor is moved as well, so that message and cursor agree whichever of them the
        // balloon reads.
        POINT client = cursor;
        balloon.ScreenToClient(&client);
        balloon.SendMessage(WM_MOUSEMOVE, 0, LParamOf(client));
    }
};

// The region's point at (x, y) of the window.
bool InRegion(HRGN region, LONG x, LONG y)
{
    // GetWindowRgn gives the region relative to the window's top left corner, as the geometry's
    // points are, so they go in without an offset.
    return ::PtInRegion(region, x, y) != FALSE;
}

TEST_F(BalloonWindow, TipTouchesTheAnchorTheTailNarrowsToItAndTheTextIsWhole)
{
    // The labels hold only if the middle of the work area lies between the anchors, that is
    // between 300 and 1000 across and 200 and 800 down; a smaller test display would put several
    // of them in one quadrant.
    const struct
    {
        const char* label;
        POINT anchor;
    } anchors[] = {
        {"top left", {300, 200}},
        {"top right", {1000, 200}},
        {"bottom left", {300, 800}},
        {"bottom right", {1000, 800}},
    };
    for (bool plain : {false, true}) {
        for (const auto& a : anchors) {
            const std::string label = std::string(plain ? "plain " : "themed ") + a.label;
            CBalloonHelp* balloon =
                plain ? Show<PlainBalloon>(a.anchor, kGlyphOptions) : Show(a.anchor, kGlyphOptions);
            ASSERT_NE(balloon, nullptr) << label;
            HWND window = *balloon;
            EXPECT_TRUE(::IsWindowVisible(window)) << label;
            EXPECT_NE(::GetForegroundWindow(), window) << label << ": never activated";
            // With the capture, mouse moves over this thread's other windows reach the balloon
            // too.
            EXPECT_EQ(::GetCapture(), window) << label << ": captures the mouse";
            EXPECT_EQ(balloon->GetWindowText(), L"A title");

            const WTL::BalloonGeometry& g = balloon->GetGeometry();
            RECT r{};
            balloon->GetWindowRect(&r);
            // tail[1] is the tip in window coordinates, so the window's corner plus the tip must
            // give the anchor. This holds only for anchors far enough from the screen's edges that
            // the balloon is not pushed back inside.
            EXPECT_EQ(r.left + g.tail[1].x, a.anchor.x) << label;
            EXPECT_EQ(r.top + g.tail[1].y, a.anchor.y) << label;
            EXPECT_EQ(r.right - r.left, g.width) << label;

            // GetWindowRgn copies into a region that must already exist, hence the empty one; it
            // returns ERROR for a window that has no region set.
            const OWL::TGdiHandle<HRGN> region(::CreateRectRgn(0, 0, 0, 0));
            ASSERT_NE(::GetWindowRgn(window, region.Get()), ERROR) << label;
            HRGN rgn = region.Get();
            EXPECT_TRUE(InRegion(rgn, g.tail[1].x, g.tail[1].y)) << label << ": tip";
            EXPECT_TRUE(InRegion(rgn, g.width / 2, (g.body.top + g.body.bottom) / 2)) << label << ": body";
            // The window's corners on the tail's side lie beside the tail, outside the balloon.
            const LONG tailSide = WTL::IsTopQuadrant(g.quadrant) ? 0 : g.height - 1;
            // Picks the corner across from the tip: in a 166 x 100 window with the tip at (36, 1)
            // the point tested is (165, 0), with the tip at (128, 98) it is (0, 99).
            const LONG awayFromTip = g.tail[1].x < g.width / 2 ? g.width - 1 : 0;
            EXPECT_FALSE(InRegion(rgn, awayFromTip, tailSide)) << label << ": beside the tail";
            if (plain) {
                // The body's corners are rounded off.
                EXPECT_FALSE(InRegion(rgn, g.body.left, g.body.top)) << label;
                // The body's right and bottom are exclusive, so its last column and row lie one
                // pixel before them.
                EXPECT_FALSE(InRegion(rgn, g.body.right - 1, g.body.top)) << label;
                EXPECT_FALSE(InRegion(rgn, g.body.left, g.body.bottom - 1)) << label;
                EXPECT_FALSE(InRegion(rgn, g.body.right - 1, g.body.bottom - 1)) << label;
            }
            // On the picture: a tail that narrows to its tip, and the whole text.
            const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(window);
            ASSERT_FALSE(picture.IsEmpty()) << label;
            ExpectTail(picture, *balloon, label);
            ExpectContentWhole(picture, *balloon, label);
            // These two anchors give one picture with the tail above the body and one with it
            // below, for each look.
            if (a.anchor.x == 300 && a.anchor.y == 200)
                TestSupport::SaveShot(picture, plain ? L"balloon-plain" : L"balloon-themed");
            if (a.anchor.x == 1000 && a.anchor.y == 800)
                TestSupport::SaveShot(picture, plain ? L"balloon-plain-above" : L"balloon-themed-above");
            // Clears the window and the capture before the next balloon is shown; the balloon
            // pointer and the geometry reference are dead from here on.
            DestroyBalloons();
        }
    }
}

TEST_F(BalloonWindow, WithTheGlyphsOptionsItGoesOnceTheCursorLeavesTheHotRectangle)
{
    ::SetCursorPos(200, 150);
    // The cursor already stands on the anchor, so the balloon starts with it inside the hot
    // rectangle set below.
    CBalloonHelp* balloon = Show(POINT{200, 150}, kGlyphOptions);
    ASSERT_NE(balloon, nullptr);
    HWND window = *balloon;
    balloon->SetHotRect(RECT{190, 140, 212, 162});
    // The last point inside: the rectangle ends at 212 and 162, which no longer belong to it. An
    // off-by-one in the comparison would hide the balloon here.
    Move(*balloon, POINT{211, 161});
    EXPECT_TRUE(::IsWindowVisible(window)) << "still inside the hot rectangle";
    // Onto the balloon itself, beyond the hot rectangle.
    RECT r{};
    balloon->GetWindowRect(&r);
    Move(*balloon, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    EXPECT_FALSE(::IsWindowVisible(window));
    EXPECT_EQ(CBalloonHelp::GetLiveCount(), 1) << "alive until the posted WM_CLOSE";
    EXPECT_TRUE(::IsWindow(window));
    // Dispatches the posted WM_CLOSE, which destroys the window and then the object. Until then
    // the object must live, since it was still handling the mouse move when it hid.
    Pump();
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(CBalloonHelp::GetLiveCount(), 0) << "deleted after its window";
}

TEST_F(BalloonWindow, WithTheCheckBoxesOptionsItGoesAfterAMoveOfMoreThanThreePixels)
{
    ::SetCursorPos(500, 400);
    CBalloonHelp* balloon = Show(POINT{500, 400}, kCheckBoxOptions);
    ASSERT_NE(balloon, nullptr);
    HWND window = *balloon;
    // Three pixels across and three up are about 4.2 in a straight line, so this passes only if
    // each direction is compared by itself.
    Move(*balloon, POINT{503, 397});
    EXPECT_TRUE(::IsWindowVisible(window)) << "three pixels each way stay";
    // Four pixels from the start at (500, 400), but only one across and three down from the
    // previous position: the distance counts from where the balloon was shown, not from the last
    // move.
    Move(*balloon, POINT{504, 400});
    EXPECT_FALSE(::IsWindowVisible(window));
    Pump();
    EXPECT_EQ(CBalloonHelp::GetLiveCount(), 0);
}

TEST_F(BalloonWindow, PressesDeactivationAndTheirOptions)
{
    // The cases set a message with its option against the same message without it, or with the
    // opposite wParam, so that hiding is tied to the option and not to the message alone.
    const struct
    {
        const char* label;
        unsigned options;
        UINT msg;
        WPARAM wParam;
        bool hides;
    } cases[] = {
        {"deactivated with 0x800", kCheckBoxOptions, WM_ACTIVATEAPP, FALSE, true},
        {"activated with 0x800", kCheckBoxOptions, WM_ACTIVATEAPP, TRUE, false},
        {"deactivated without 0x800", kQuiet, WM_ACTIVATEAPP, FALSE, false},
        {"press with 0x8", kQuiet | 0x8, WM_LBUTTONDOWN, MK_LBUTTON, true},
        {"press with 0x20", kQuiet | 0x20, WM_LBUTTONDOWN, MK_LBUTTON, true},
        {"press without close button, link or address", kQuiet, WM_LBUTTONDOWN, MK_LBUTTON, false},
        {"release without close button, link or address", kQuiet, WM_LBUTTONUP, 0, false},
    };
    for (const auto& c : cases) {
        CBalloonHelp* balloon = Show(POINT{400, 300}, c.options);
        ASSERT_NE(balloon, nullptr) << c.label;
        HWND window = *balloon;
        // The point (10, 10) matters to the mouse messages only; WM_ACTIVATEAPP has a thread
        // identifier in lParam.
        balloon->SendMessage(c.msg, c.wParam, MAKELPARAM(10, 10));
        EXPECT_EQ(::IsWindowVisible(window), !c.hides) << c.label;
        // A balloon that hid is destroyed by this; one that stayed must outlive it, which shows
        // that no close was posted.
        Pump();
        EXPECT_EQ(::IsWindow(window), !c.hides) << c.label;
        DestroyBalloons();
    }
}

TEST_F(BalloonWindow, AClosePressReleasedOutsideKeepsItOneReleasedOnTheButtonHidesIt)
{
    CBalloonHelp* balloon = Show(POINT{400, 300}, kQuiet | CBalloonHelp::kOptionCloseButton);
    ASSERT_NE(balloon, nullptr);
    HWND window = *balloon;
    const RECT button = balloon->GetCloseButtonRect();
    // An empty rectangle would give a meaningless middle, and the clicks below would then test
    // nothing.
    ASSERT_FALSE(::IsRectEmpty(&button));
    const POINT onButton{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    balloon->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, LParamOf(onButton));
    // The press alone must not hide the balloon, because the release decides. This one lies 40
    // pixels to the left and 20 below the button's middle, clear of the button.
    balloon->SendMessage(WM_LBUTTONUP, 0, LParamOf(POINT{onButton.x - 40, onButton.y + 20}));
    Pump();
    EXPECT_TRUE(::IsWindowVisible(window));
    EXPECT_EQ(CBalloonHelp::GetLiveCount(), 1);
    TestSupport::SaveWindowShot(window, L"balloon-close-button");

    // A full click after the abandoned one also shows that the first press left the button usable.
    balloon->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, LParamOf(onButton));
    balloon->SendMessage(WM_LBUTTONUP, 0, LParamOf(onButton));
    EXPECT_FALSE(::IsWindowVisible(window));
    Pump();
    EXPECT_EQ(CBalloonHelp::GetLiveCount(), 0);
}

TEST_F(BalloonWindow, ALinkClickHidesItFirstAndTheObjectLivesThroughTheCallback)
{
    // Captured by reference and filled in after Show, as the handle does not exist when the
    // callback is made. The two flags start at the opposite of what is expected, so a callback
    // that never ran fails the test.
    HWND window = nullptr;
    int calls = 0;
    bool visibleInCallback = true;
    bool aliveInCallback = false;
    CBalloonHelp* balloon = Show(POINT{400, 300}, 0xE7E00, L"Some words of help", L"Tell me more", [&] {
        ++calls;
        visibleInCallback = ::IsWindowVisible(window) != FALSE;
        aliveInCallback = CBalloonHelp::FromWindow(window) != nullptr && CBalloonHelp::GetLiveCount() == 1;
    });
    ASSERT_NE(balloon, nullptr);
    window = *balloon;
    const RECT link = balloon->GetLinkRect();
    ASSERT_FALSE(::IsRectEmpty(&link)) << "the link line was drawn";
    TestSupport::SaveWindowShot(window, L"balloon-link");
    const POINT onLink{(link.left + link.right) / 2, (link.top + link.bottom) / 2};
    balloon->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, LParamOf(onLink));
    EXPECT_EQ(calls, 0) << "not on the press";
    // The callback runs inside this call, before Pump has handled any close, which is why the
    // object can still be found through its window.
    balloon->SendMessage(WM_LBUTTONUP, 0, LParamOf(onLink));
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(visibleInCallback) << "hidden before the callback";
    EXPECT_TRUE(aliveInCallback);
    Pump();
    EXPECT_EQ(CBalloonHelp::GetLiveCount(), 0);
}

TEST_F(BalloonWindow, IconsFromResourcesAndStockIconsAndNoneWhenTheSystemGivesNone)
{
    // The content is a single letter so that the header decides the width. The window is as wide
    // as the wider of the two plus margins, and under a long content a header widened by the icon
    // could go unnoticed.
    CBalloonHelp* balloon = Show(POINT{400, 300}, kQuiet | CBalloonHelp::kOptionDontShow, L"x");
    ASSERT_NE(balloon, nullptr);
    EXPECT_FALSE(balloon->HasIcon());
    const int before = balloon->GetGeometry().width;

    balloon->SetIconResource(IDI_INFORMATION);
    EXPECT_TRUE(balloon->HasIcon());
    EXPECT_GT(balloon->GetGeometry().width, before) << "laid out again with the icon";

    // The icon set before must be dropped as well, not kept when the new one cannot be loaded.
    balloon->SetIconResource(MAKEINTRESOURCEW(1));
    EXPECT_FALSE(balloon->HasIcon()) << "a missing resource leaves no icon";
    {
        // Ends with the block and puts the earlier source back, before the coloured icons take its
        // place for the rest of the test.
        const StockIconSourceScope none([](SHSTOCKICONID, UINT) -> HICON { return nullptr; });
        balloon->SetIconStock(SIID_ERROR);
        EXPECT_FALSE(balloon->HasIcon()) << "a null stock icon is no icon";
    }
    ColouredStockIcons coloured;
    balloon->SetIconStock(SIID_ERROR);
    ASSERT_TRUE(balloon->HasIcon());
    EXPECT_FALSE(::IsWindowVisible(*balloon)) << "0x8000 lays out without showing";
}

TEST_F(BalloonWindow, AStockIconIsDrawnInTheHeader)
{
    ColouredStockIcons coloured;
    auto owned = std::make_unique<CBalloonHelp>();
    const POINT anchor{400, 300};
    ASSERT_TRUE(owned->Create(nullptr, L"Error", L"Something is wrong here", &anchor, kGlyphOptions, nullptr,
                              0, 0x2111));
    CBalloonHelp* balloon = owned.release();
    // Set after Create, so the balloon has to lay itself out again and repaint a window that is
    // already shown.
    balloon->SetIconStock(SIID_ERROR);
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(*balloon);
    ASSERT_FALSE(picture.IsEmpty());
    int red = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width() / 2; ++x)
            red += picture.Pixel(x, y) == kErrorColour;
    // A complete icon has 256 pixels. Only the exact colour counts and only in the left half, so
    // the bound leaves room for edges blended by scaling.
    EXPECT_GT(red, 100) << "the 16 x 16 icon, scaled from 32 x 32";
}

TEST_F(BalloonWindow, TheSystemsWarningAndInformationIconsShowWhereTheShellGivesNone)
{
    // No replacement source is installed here, so the colours are judged by range instead of by an
    // exact value; a null shot means that no picture is saved.
    const struct
    {
        const char* label;
        SHSTOCKICONID id;
        std::function<bool(COLORREF)> colour;
        const wchar_t* shot;
    } icons[] = {
        {"warning", SIID_WARNING, IsAmber, L"balloon-stock-icon"},
        {"information", SIID_INFO, IsBlue, nullptr},
    };
    for (const auto& i : icons) {
        auto owned = std::make_unique<CBalloonHelp>();
        const POINT anchor{400, 300};
        ASSERT_TRUE(owned->Create(nullptr, L"Check the value", L"Something is not as it should be", &anchor,
                                  kGlyphOptions, nullptr, 0, 0x2111));
        CBalloonHelp* balloon = owned.release();
        balloon->SetIconStock(i.id);
        ASSERT_TRUE(balloon->HasIcon()) << i.label;
        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(*balloon);
        ASSERT_FALSE(picture.IsEmpty());
        // The area counted is 16 x 18, or 288 pixels. The low bound allows for a triangle or a
        // disc that fills only part of it and carries a sign in another colour.
        EXPECT_GT(HeaderIconPixels(picture, *balloon, i.colour), 30) << i.label;
        ExpectTail(picture, *balloon, i.label);
        ExpectContentWhole(picture, *balloon, i.label);
        if (i.shot)
            TestSupport::SaveShot(picture, i.shot);
        DestroyBalloons();
    }
}

// The error stream while it lives, written into a string.
class ErrorStreamCapture
{
public:
    // mText must stay declared before mPrevious: members are built in that order, and this
    // initialiser already uses the buffer of mText.
    ErrorStreamCapture() : mPrevious(std::wcerr.rdbuf(mText.rdbuf())) {}
    // Runs before mText is destroyed, so the stream is never left writing into a buffer that is
    // gone.
    ~ErrorStreamCapture() { std::wcerr.rdbuf(mPrevious); }
    ErrorStreamCapture(const ErrorStreamCapture&) = delete;
    ErrorStreamCapture& operator=(const ErrorStreamCapture&) = delete;
    std::wstring Text() const { return mText.str(); }

private:
    std::wostringstream mText;
    std::wstreambuf* mPrevious;
};

// A plain balloon whose painting fails once armed, as a text that cannot be measured would.
class FailingPaintBalloon : public PlainBalloon
{
public:
    bool failing = false;

protected:
    bool HasThemedText() const override
    {
        // The plain and themed paths part on this question, so throwing here breaks off a paint
        // halfway. Unarmed, it lets the balloon be created and shown as usual.
        if (failing)
            throw std::runtime_error("the balloon's paint failed");
        return false;
    }
};

// At namespace scope because the lambda given to SetFailureLog captures nothing.
std::vector<std::string> gPrintFailures;

// WM_PRINT moves the caller's origin into the client area while it paints there: a paint that
// fails still gives the DC back with its origin where it was.
TEST_F(BalloonWindow, AFailedPrintLeavesTheCallersOriginAsItWas)
{
    // The cast is valid because Show created exactly this type; a null result stays null and is
    // caught by the next line.
    auto* balloon = static_cast<FailingPaintBalloon*>(Show<FailingPaintBalloon>(POINT{300, 200}, kQuiet));
    ASSERT_NE(balloon, nullptr);
    const OWL::TCreatedDCHandle dc(::CreateCompatibleDC(nullptr));
    ASSERT_TRUE(dc);
    ::SetViewportOrgEx(dc.Get(), 7, 9, nullptr);

    gPrintFailures.clear();
    const OWL::TFailureLog previous =
        OWL::SetFailureLog([](const std::string& line) { gPrintFailures.push_back(line); });
    // Armed for this one message only, so that paints during the clean-up do not throw.
    balloon->failing = true;
    balloon->SendMessage(WM_PRINT, reinterpret_cast<WPARAM>(dc.Get()), PRF_NONCLIENT | PRF_CLIENT);
    balloon->failing = false;
    OWL::SetFailureLog(previous);

    // Without a logged failure the origin would be unchanged for the wrong reason, and the checks
    // below would prove nothing. The origin (7, 9) is neither zero nor symmetric, so a reset or a
    // swap would show.
    ASSERT_FALSE(gPrintFailures.empty()) << "the paint did not fail";
    EXPECT_NE(gPrintFailures.front().find("the balloon's paint failed"), std::string::npos);
    POINT origin{};
    ::GetViewportOrgEx(dc.Get(), &origin);
    EXPECT_EQ(origin.x, 7);
    EXPECT_EQ(origin.y, 9);
}

TEST_F(BalloonWindow, LayoutsThatWorkWriteNoErrorLine)
{
    // This theme has a tooltip class without a stem size and no text-style class: both are
    // answers to expect, each drawn plain, none of them an error.
    ErrorStreamCapture errors;
    // Both looks with the tail on either side, and for each of them the icon, the theme change and
    // PositionWindow before the picture is taken. The balloon is destroyed while the stream is
    // still captured, so lines written on the way out count too.
    for (bool plain : {false, true}) {
        for (const POINT anchor : {POINT{300, 200}, POINT{1000, 800}}) {
            CBalloonHelp* balloon =
                plain ? Show<PlainBalloon>(anchor, kQuiet | CBalloonHelp::kOptionCloseButton | 0x40000,
                                           L"Some words of help", L"Tell me more")
                      : Show(anchor, kQuiet | CBalloonHelp::kOptionCloseButton | 0x40000,
                             L"Some words of help", L"Tell me more");
            ASSERT_NE(balloon, nullptr);
            balloon->SetIconStock(SIID_INFO);
            balloon->SendMessage(WM_THEMECHANGED);
            balloon->PositionWindow();
            ASSERT_FALSE(TestSupport::CaptureWindow(*balloon).IsEmpty());
            DestroyBalloons();
        }
    }
    EXPECT_EQ(errors.Text(), L"");
}

} // namespace
