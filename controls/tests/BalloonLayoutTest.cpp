// The balloon's geometry, the word wrap of balloon texts, the glyph's placing and the integer and
// address checks, as plain functions without a window.
#include "controls/BalloonCheckBox.h"
#include "controls/BalloonHelp.h"
#include "controls/BalloonLayout.h"
#include "controls/ErrorProvider.h"
#include "controls/StaticTextErrorProvider.h"
#include "controls/ValidatingEdit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the layout, wrapping, scaling and text functions with tables of inputs and results worked
// out by hand; no window is made and no state passes between the tests. Points are compared as
// text through this function, so one comparison covers both coordinates and a failure prints them
// readably. The layout tests build on each other: the quadrant decides on which side the tail
// lies, and the tail's side then shifts the body and the client rectangle.
std::string Show(const POINT& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

TEST(BalloonLayout, QuadrantOfTheAnchorInTheWorkArea)
{
    const RECT bounds{100, 50, 1100, 850}; // middle (600, 450)
    // A coordinate equal to the middle counts as right or bottom. Anchors outside the bounds are
    // not refused but get the quadrant on their side.
    const struct
    {
        POINT anchor;
        int quadrant;
    } cases[] = {
        {{599, 449}, WTL::kQuadrantTopLeft},    {{600, 449}, WTL::kQuadrantTopRight},
        {{599, 450}, WTL::kQuadrantBottomLeft}, {{600, 450}, WTL::kQuadrantBottomRight},
        {{0, 0}, WTL::kQuadrantTopLeft},        {{2000, 2000}, WTL::kQuadrantBottomRight},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WTL::GetAnchorQuadrant(c.anchor, bounds), c.quadrant) << Show(c.anchor);
}

// Header 100 x 16, content 150 x 40, margin 8, tail 20: the window is 166 x 100, a = 36.
TEST(BalloonLayout, SizeTailAndPlaceForAnchorsInEachQuadrantAndNearEachEdge)
{
    // The width is 150 + 2 * 8 = 166 and the height 3 * 8 + 16 + 40 + 20 = 100; (166 - 20) / 4
    // rounds down to the 36 used for a.
    const SIZE header{100, 16};
    const SIZE content{150, 40};
    const struct
    {
        const char* label;
        RECT bounds;
        POINT anchor;
        unsigned options;
        // Points of the tail in window coordinates: p1 is the tip, p0 and p2 are the ends of its
        // base.
        POINT p0, p1, p2;
        // In the bounds' coordinates, and equal to the anchor minus the tip while nothing is
        // pushed: 200 - 36 = 164 and 200 - 1 = 199. At the right edge 990 - 128 = 862 would end at
        // 1028, so the origin becomes 834 and the tip moves to 156. At the bottom edge 850 - 98 =
        // 752 would put the body's end at 832, so the origin becomes 720.
        POINT origin;
    } cases[] = {
        {"top left", {0, 0, 1000, 800}, {200, 200}, 0, {56, 21}, {36, 1}, {36, 21}, {164, 199}},
        {"top right", {0, 0, 1000, 800}, {700, 200}, 0, {108, 21}, {128, 1}, {128, 21}, {572, 199}},
        {"bottom left", {0, 0, 1000, 800}, {200, 600}, 0, {56, 78}, {36, 98}, {36, 78}, {164, 502}},
        {"bottom right", {0, 0, 1000, 800}, {700, 600}, 0, {108, 78}, {128, 98}, {128, 78}, {572, 502}},
        // Pushed left by 28: the tip follows the anchor, the base stays unless it is asked to follow.
        {"right edge", {0, 0, 1000, 800}, {990, 200}, 0, {108, 21}, {156, 1}, {128, 21}, {834, 199}},
        {"right edge, base follows",
         {0, 0, 1000, 800},
         {990, 200},
         WTL::kBalloonTailFollowsShift,
         {136, 21},
         {156, 1},
         {156, 21},
         {834, 199}},
        {"left edge", {0, 0, 1000, 800}, {10, 200}, 0, {56, 21}, {10, 1}, {36, 21}, {0, 199}},
        {"left edge, base follows",
         {0, 0, 1000, 800},
         {10, 200},
         WTL::kBalloonTailFollowsShift,
         {30, 21},
         {10, 1},
         {10, 21},
         {0, 199}},
        // Above the work area: pushed down until the body's top meets it; the tip no longer touches.
        {"top edge", {0, 100, 1000, 900}, {200, 50}, 0, {56, 21}, {36, 1}, {36, 21}, {164, 80}},
        // Below the work area: pushed up until the body's bottom meets it.
        {"bottom edge", {0, 0, 1000, 800}, {200, 850}, 0, {56, 78}, {36, 98}, {36, 78}, {164, 720}},
    };
    for (const auto& c : cases) {
        const WTL::BalloonGeometry g =
            WTL::LayoutBalloon(c.anchor, c.bounds, header, content, 8, 20, c.options);
        EXPECT_EQ(g.width, 166) << c.label;
        EXPECT_EQ(g.height, 100) << c.label;
        EXPECT_EQ(Show(g.tail[0]), Show(c.p0)) << c.label;
        EXPECT_EQ(Show(g.tail[1]), Show(c.p1)) << c.label;
        EXPECT_EQ(Show(g.tail[2]), Show(c.p2)) << c.label;
        EXPECT_EQ(Show(g.origin), Show(c.origin)) << c.label;
        const bool top = WTL::IsTopQuadrant(g.quadrant);
        // The body leaves out the 20 rows of the tail, above it in the top quadrants and below it
        // in the others.
        EXPECT_EQ(g.body.top, top ? 20 : 0) << c.label;
        EXPECT_EQ(g.body.bottom, top ? 100 : 80) << c.label;
    }
}

TEST(BalloonLayout, TheWindowIsTheWiderPartPlusMarginsAndTheTailPointsStayWithinTheMargins)
{
    const RECT bounds{0, 0, 1000, 800};
    // 26 wide: a = 1, so the tail's points would lie at 1 and 21, outside [8, 18].
    const WTL::BalloonGeometry narrow =
        WTL::LayoutBalloon({200, 200}, bounds, SIZE{0, 0}, SIZE{10, 10}, 8, 20, 0);
    EXPECT_EQ(narrow.width, 26);
    // Three margins: above the header, between header and content, and below the content. An empty
    // header still keeps its margin.
    EXPECT_EQ(narrow.height, 3 * 8 + 0 + 10 + 20);
    // 21 is cut to 18 and 1 is raised to 8, so the base shrinks to 10 pixels while the tail keeps
    // its height.
    EXPECT_EQ(Show(narrow.tail[0]), Show({18, 21}));
    EXPECT_EQ(Show(narrow.tail[1]), Show({8, 1}));
    EXPECT_EQ(Show(narrow.tail[2]), Show({8, 21}));
    const WTL::BalloonGeometry wideHeader =
        WTL::LayoutBalloon({200, 200}, bounds, SIZE{300, 30}, SIZE{10, 10}, 8, 20, 0);
    // Here the header is the wider part: 300 + 2 * 8.
    EXPECT_EQ(wideHeader.width, 316);
    EXPECT_EQ(wideHeader.height, 24 + 30 + 10 + 20);
}

TEST(BalloonLayout, ClientRectangleLeavesTheMarginAndTheTail)
{
    const RECT window{0, 0, 166, 100};
    // The top is 20 + 8 = 28 and the bottom 100 - 8 = 92. With the tail below, the same amounts
    // come off the other end: 8 and 100 - 20 - 8 = 72.
    const RECT top = WTL::BalloonClientRect(window, WTL::kQuadrantTopLeft, 8, 20);
    EXPECT_EQ(Show({top.left, top.top}), Show({8, 28}));
    EXPECT_EQ(Show({top.right, top.bottom}), Show({158, 92}));
    const RECT bottom = WTL::BalloonClientRect(window, WTL::kQuadrantBottomRight, 8, 20);
    EXPECT_EQ(Show({bottom.left, bottom.top}), Show({8, 8}));
    EXPECT_EQ(Show({bottom.right, bottom.bottom}), Show({158, 72}));
    // Plain subtraction would give a right edge of 2 left of 8 and a bottom of 22 above 28; both
    // are held at the opposite edge, so the rectangle is empty.
    const RECT tiny = WTL::BalloonClientRect(RECT{0, 0, 10, 30}, WTL::kQuadrantTopLeft, 8, 20);
    EXPECT_EQ(tiny.right, tiny.left) << "never inverted";
    EXPECT_EQ(tiny.bottom, tiny.top);
}

TEST(BalloonTextWrap, BreaksAfterCommasAndBlanksOutsideQuotes)
{
    const struct
    {
        const char* label;
        std::wstring text;
        // Counted in characters, with at most one less on a line: "beta gamma" has exactly 10, so
        // at width 10 it is split after the blank. At width 1 a line still takes one character, or
        // the wrapping would not end.
        int width;
        std::wstring wrapped;
    } cases[] = {
        {"three lines", L"alpha, beta gamma", 10, L"alpha, \r\nbeta \r\ngamma\r\n"},
        {"fits", L"short", 10, L"short\r\n"},
        {"empty", L"", 10, L" \n"},
        {"one blank", L" ", 10, L" \n"},
        {"blank runs shrink", L"one    two three", 10, L"one two \r\nthree\r\n"},
        {"line feeds end lines", L"ab\ncd\r\nef", 10, L"ab\r\ncd\r\nef\r\n"},
        {"no break: N - 1 characters", L"abcdefghijklmnop", 10, L"abcdefghi\r\njklmnop\r\n"},
        // The space inside the quotes is no break point, also on the line after the cut.
        {"quoted part", L"\"abcdefghij klmnop\"", 10, L"\"abcdefgh\r\nij klmnop\r\n\"\r\n"},
        {"tiny width still ends", L"abc", 1, L"a\r\nb\r\nc\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KVTControls::WrapBalloonText(c.text, c.width), c.wrapped) << c.label;
}

TEST(IntegerText, DigitsWithAnOptionalSignAndNothingAfter)
{
    // The whole text must be used up: a sign without digits fails, and so does a trailing blank.
    const struct
    {
        const wchar_t* text;
        bool valid;
    } cases[] = {
        {L"123", true}, {L"12a", false}, {L"-12", true},  {L"", false},
        {L"+7", true},  {L"-", false},   {L"12 ", false}, {L"abc", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsIntegerText(c.text), c.valid)
            << "\"" << std::string(c.text, c.text + wcslen(c.text)) << "\"";
}

TEST(BalloonUrl, OnlyWebAddressesAreOpened)
{
    // The scheme may be in either case, but something other than a blank must follow the slashes.
    const struct
    {
        const wchar_t* url;
        bool opened;
    } cases[] = {
        {L"http://example.org/help", true},
        {L"HTTPS://example.org", true},
        {L"file:///C:/Windows/system32/calc.exe", false},
        {L"C:\\Windows\\system32\\cmd.exe", false},
        {L"http://", false},
        {L"http:// spaced", false},
        {L"mailto:someone@example.org", false},
        {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WTL::IsWebUrl(c.url), c.opened) << std::string(c.url, c.url + wcslen(c.url));
}

TEST(ErrorGlyphSize, TwelvePixelsAtNinetySixDpiScaledWithTheBottomEdgeKept)
{
    // 12 x 12, with the left edge at 20 and the bottom at 42 staying put. At 144 dpi the side is
    // 12 * 144 / 96 = 18, so the top moves up to 24 and the right edge out to 38. Each direction
    // uses its own dpi, hence the 18 x 12 glyph at 144 x 96.
    const OWL::TRect placed(20, 30, 32, 42);
    const struct
    {
        KVT::DpiPair dpi;
        OWL::TRect expected;
    } cases[] = {
        {{96, 96}, {20, 30, 32, 42}},  {{144, 144}, {20, 24, 38, 42}}, {{120, 120}, {20, 27, 35, 42}},
        {{144, 96}, {20, 30, 38, 42}}, {{192, 192}, {20, 18, 44, 42}},
    };
    for (const auto& c : cases) {
        const OWL::TRect r = KVTControls::ScaleErrorGlyph(placed, c.dpi);
        EXPECT_EQ(Show(r.TopLeft()), Show(c.expected.TopLeft())) << c.dpi.x << " x " << c.dpi.y;
        EXPECT_EQ(Show(r.BottomRight()), Show(c.expected.BottomRight())) << c.dpi.x << " x " << c.dpi.y;
    }
}

TEST(ErrorGlyphPlace, FivePixelsAfterTheTextCentredPlusOne)
{
    const OWL::TRect label(10, 40, 110, 60); // 20 high
    // Across 10 + 50 + 5 = 65, down 40 + (20 - 12) / 2 + 1 = 45. With false the glyph goes to the
    // label's top left corner, without the gap or the centring.
    EXPECT_EQ(Show(KVTControls::PlaceGlyphAfterText(label, 50, true, {12, 12})), Show({65, 45}));
    EXPECT_EQ(Show(KVTControls::PlaceGlyphAfterText(label, 0, false, {12, 12})), Show({10, 40}));
    EXPECT_EQ(Show(KVTControls::PlaceGlyphAfterText(OWL::TRect(0, 0, 50, 13), 20, true, {12, 12})),
              Show({25, 1}))
        << "an odd difference rounds down before the one";
}

} // namespace
