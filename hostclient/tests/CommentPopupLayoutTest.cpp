#include "hostclient/CommentPopup.h"

#include <gtest/gtest.h>

namespace Layout = CommentPopupLayout;

TEST(CommentPopupLayout, OneLinePerFortyUnitsUpToSeven)
{
    struct Case
    {
        int length;
        int lines;
    };
    const Case cases[] = {{0, 1},   {39, 1},  {40, 2},  {79, 2},  {80, 3},
                          {239, 6}, {240, 7}, {279, 7}, {280, 7}, {5000, 7}};
    for (const Case& c : cases)
        EXPECT_EQ(c.lines, Layout::LineCount(c.length)) << c.length;
}

TEST(CommentPopupLayout, TimeLineIsCutToThirtyOneCharacters)
{
    struct Case
    {
        std::wstring time;
        std::wstring line;
    };
    const Case cases[] = {
        {L"", L"t = "},
        {L"1.234 s", L"t = 1.234 s"},
        {std::wstring(27, L'9'), L"t = " + std::wstring(27, L'9')},
        {std::wstring(28, L'9'), L"t = " + std::wstring(27, L'9')},
        {L"0123456789012345678901234567890123456789", L"t = 012345678901234567890123456"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.line, Layout::TimeLine(c.time)) << c.time.size();
        EXPECT_LE(Layout::TimeLine(c.time).size(), 31u);
    }
}

TEST(CommentPopupLayout, AreasFromTheFontMetrics)
{
    // cw 6, line height 15, bold width 7, a text of 100 units: three lines.
    const Layout::Layout l = Layout::Compute(6, 15, 7, 100);
    const RECT label{9, 7, 57, 22};
    EXPECT_TRUE(::EqualRect(&l.label, &label));
    const RECT text{7, 29, 247, 74};
    EXPECT_TRUE(::EqualRect(&l.text, &text));
    const RECT frame{-7, -7, 247, 74};
    EXPECT_TRUE(::EqualRect(&l.frame, &frame));
    EXPECT_EQ(57 + 14, l.timePoint.x);
    EXPECT_EQ(7, l.timePoint.y);

    // Without a screen DC the popup is its margins alone.
    const Layout::Layout none = Layout::Compute(0, 0, 0, 300);
    EXPECT_EQ(14, none.frame.right - none.frame.left);
    EXPECT_EQ(14, none.frame.bottom - none.frame.top);
}

TEST(CommentPopupLayout, PlacementKeepsThePopupInsideTheWorkArea)
{
    const RECT work{0, 0, 1280, 1000};
    struct Case
    {
        POINT anchor;
        POINT expected;
    };
    const Case cases[] = {
        {{300, 400}, {300, 300}},     // above the anchor
        {{1200, 400}, {1030, 300}},   // moved left to end 10 pixels before the edge
        {{-50, 400}, {-50, 300}},     // nothing moves it right
        {{300, 109}, {300, 109 + 9}}, // no room above: below the marker
        {{300, 110}, {300, 10}},
    };
    for (const Case& c : cases) {
        const POINT p = Layout::Place(c.anchor, 240, 100, 9, work);
        EXPECT_EQ(c.expected.x, p.x) << c.anchor.x << "," << c.anchor.y;
        EXPECT_EQ(c.expected.y, p.y) << c.anchor.x << "," << c.anchor.y;
    }
}

TEST(CommentPopupLayout, ANumbersUnitIsBoundToIt)
{
    const std::wstring nbsp(1, wchar_t{0x00A0});
    struct Case
    {
        std::wstring text;
        std::wstring kept;
    };
    const Case cases[] = {
        {L"Duration = 0.1002 s", L"Duration = 0.1002" + nbsp + L"s"},
        {L"Height = 98.6 mV; Duration", L"Height = 98.6" + nbsp + L"mV; Duration"},
        {L"5 % and 3 \u00b5V", L"5" + nbsp + L"% and 3" + nbsp + L"\u00b5V"},
        // Between words, before punctuation or another number, and at the ends: spaces stay.
        {L"NX: Peak 1; Height = 0.0012 ; x", L"NX: Peak 1; Height = 0.0012 ; x"},
        {L"1 2 s", L"1 2" + nbsp + L"s"},
        {L" 1 ", L" 1 "},
        {L"", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.kept, Layout::KeepUnitsWithValues(c.text)) << c.text;
}

TEST(CommentPopupLayout, TextAreaWidensOnlyAsFarAsItsTextNeeds)
{
    // A text of 1000 square pixels on lines of 10: its height at a width.
    const auto height = [](int w) { return (1000 / 10 + w - 1) / w * 10; };
    struct Case
    {
        int width, maxWidth, lines, fitted;
    };
    const Case cases[] = {
        {100, 150, 1, 100}, // fits as it is
        {90, 150, 1, 100},  // one step of 5 too narrow: two steps on
        {40, 60, 2, 50},    // needs 50 a line: the first step that fits
        {40, 60, 1, 60},    // never fits: the widest allowed
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fitted, Layout::WidthToFit(c.width, c.maxWidth, 5, c.lines * 10, height))
            << c.width << " " << c.lines;
}
