/*
 * Checks off-screen drawing and its helpers by painting into small memory canvases and reading
 * single pixels back, or by comparing returned values and HRESULTs. Each test builds its own
 * objects, so no state passes from one test to the next. For the hatch, BuildHatch has to come
 * before DrawHatch, because an unbuilt hatch reports S_OK and paints nothing. The lane frame takes
 * its style from the pane passed in, so one fake pane serves for both the screen and the print
 * checks.
 */
#include "base/XKVT.h"
#include "traceplot/ChildPaneBase.h"
#include "traceplot/DrawPreTriggerBackground.h"
#include "traceplot/DrawPrintableBase.h"
#include "traceplot/LaneFrame.h"
#include "traceplot/ScreenBitMapDC.h"
#include "traceplot/ZoomSteps.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

using TraceplotTest::Canvas;

TEST(ScreenBitMapDC, AnEmptySizeHasNoBitmapAndNoError)
{
    // A zero or negative side, as in {-3, 4}, leaves the object without a bitmap, yet the DC
    // itself must still exist.
    for (const auto& size : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 4}}) {
        DrevikDraw::ScreenBitMapDC dc(size.first, size.second);
        EXPECT_EQ(dc.GetBitmap(), nullptr);
        EXPECT_TRUE(dc.IsDC());
    }
    DrevikDraw::ScreenBitMapDC dc(30, 7);
    ASSERT_NE(dc.GetBitmap(), nullptr);
    BITMAP info{};
    ASSERT_NE(::GetObjectW(dc.GetBitmap(), sizeof(info), &info), 0);
    EXPECT_EQ(info.bmWidth, 30);
    EXPECT_EQ(info.bmHeight, 7);
    // The new bitmap must be the one selected into the DC, since a fresh memory DC otherwise draws
    // on its default bitmap of one pixel.
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_BITMAP), dc.GetBitmap());
}

TEST(DrawPreTriggerBackground, PeriodIsTheSmallestMultipleOfTwentyNotBelowTheHeight)
{
    // The height is rounded up to a multiple of 20: 20 and 40 stay as they are, while 21 becomes
    // 40 and 41 becomes 60.
    const std::pair<int, int> cases[] = {{1, 20}, {20, 20}, {21, 40}, {40, 40}, {41, 60}};
    for (const auto& [height, period] : cases) {
        DrevikDraw::DrawPreTriggerBackground background;
        ASSERT_EQ(background.BuildHatch(0, height), S_OK);
        EXPECT_EQ(background.GetHeight(), height);
        EXPECT_EQ(background.GetPeriod(), period) << height;
    }
}

TEST(DrawPreTriggerBackground, HatchIsDrawnInItsColourWhateverTheTextColour)
{
    // The DC's red text and blue background differ from this green, so a hatch painted with the
    // DC's own colours would fail the pixel check below.
    const COLORREF ground = RGB(0, 128, 0);
    Canvas canvas(100, 30, ground);
    ::SetTextColor(canvas.dc, RGB(255, 0, 0));
    ::SetBkColor(canvas.dc, RGB(0, 0, 255));
    DrevikDraw::DrawPreTriggerBackground background;
    EXPECT_EQ(background.DrawHatch(canvas.dc, 0, 0, 60), S_OK); // nothing built: nothing drawn
    EXPECT_EQ(canvas.Pixel(10, 10), ground);
    ASSERT_EQ(background.BuildHatch(0, 20), S_OK);
    // The range from 10 to 10 is empty, which gives S_FALSE even though the hatch is built.
    EXPECT_EQ(background.DrawHatch(canvas.dc, 0, 10, 10), S_FALSE);
    ASSERT_EQ(background.DrawHatch(canvas.dc, 0, 0, 60), S_OK);
    TestSupport::SaveShot(canvas.picture, L"traceplot-pretrigger-hatch");

    int hatch = 0;
    int kept = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 100; ++x) {
            const COLORREF c = canvas.Pixel(x, y);
            // The hatch may touch only columns 0 to 59 and the 20 rows it was built for. The rest
            // of the 100 by 30 canvas catches drawing past either limit.
            if (x < 60 && y < 20) {
                ASSERT_TRUE(c == DrevikDraw::DrawPreTriggerBackground::kHatchColour || c == ground)
                    << x << "," << y << " " << std::hex << c;
                (c == ground ? kept : hatch)++;
            } else {
                ASSERT_EQ(c, ground) << x << "," << y;
            }
        }
    }
    // Of the 60 * 20 = 1200 hatched pixels, each colour must have more than 200, so neither a
    // solid fill nor an empty one passes.
    EXPECT_GT(hatch, 200);
    EXPECT_GT(kept, 200);
    // The DC's colours are put back.
    EXPECT_EQ(::GetTextColor(canvas.dc), RGB(255, 0, 0));
    EXPECT_EQ(::GetBkColor(canvas.dc), RGB(0, 0, 255));
}

TEST(DrawPreTriggerBackground, PhaseFollowsThePosition)
{
    DrevikDraw::DrawPreTriggerBackground background;
    // Height 21 gives period 40, so position 1000 * 40 + 7 = 40007 must look the same as position
    // 7.
    ASSERT_EQ(background.BuildHatch(0, 21), S_OK);
    const int period = background.GetPeriod();
    Canvas at0(120, 21), at7(120, 21), atPeriod(120, 21);
    background.DrawHatch(at0.dc, 0, 0, 120);
    background.DrawHatch(at7.dc, 7, 0, 120);
    background.DrawHatch(atPeriod.dc, 1000LL * period + 7, 0, 120);
    for (int y = 0; y < 21; ++y) {
        // Moving the position on by 7 shifts the pattern 7 columns to the left. The loop ends at x
        // = 112 because the pixel it is compared with lies at x + 7.
        for (int x = 0; x + 7 < 120; ++x) {
            ASSERT_EQ(at7.Pixel(x, y), at0.Pixel(x + 7, y)) << x << "," << y;
            ASSERT_EQ(atPeriod.Pixel(x, y), at7.Pixel(x, y)) << x << "," << y;
        }
    }
}

namespace {

struct Printable : DrevikDraw::DrawPrintableBase
{
};

} // namespace

TEST(DrawPrintableBase, IsPrintingOnlyWithAContext)
{
    Printable printable;
    // Starting from 5 shows that the call really writes 0 when there is no print context. A null
    // pointer is accepted too and changes only what is written, not the result.
    short printing = 5;
    EXPECT_EQ(printable.IsPrinting(&printing), S_FALSE);
    EXPECT_EQ(printing, 0);
    EXPECT_EQ(printable.IsPrinting(nullptr), S_FALSE);
    int context = 0;
    ASSERT_EQ(printable.BeginPrint(&context, 0, 0), S_OK);
    EXPECT_EQ(printable.IsPrinting(&printing), S_OK);
    EXPECT_EQ(printing, -1);
    ASSERT_EQ(printable.EndPrint(), S_OK);
    EXPECT_EQ(printable.IsPrinting(&printing), S_FALSE);
}

TEST(ZoomSteps, OneTwoFiveSeries)
{
    const struct
    {
        double value;
        double up;
        double down;
    } cases[] = {
        {1, 2, 0.5}, {2, 5, 1},         {3, 5, 2},          {5, 10, 2},    {9.6, 20, 5},
        {10, 20, 5}, {1000, 2000, 500}, {0.02, 0.05, 0.01}, {70, 100, 50}, {1e-3, 2e-3, 5e-4},
    };
    // Both functions change their argument as well as returning it, so x is reset before the step
    // down. A value between steps goes to its neighbours, as 3 goes to 5 or 2, but 9.6 counts as
    // 10 and goes to 20 or 5.
    for (const auto& c : cases) {
        double x = c.value;
        EXPECT_DOUBLE_EQ(DrevikDraw::NextStepUp(x), c.up) << c.value;
        EXPECT_DOUBLE_EQ(x, c.up);
        x = c.value;
        EXPECT_DOUBLE_EQ(DrevikDraw::NextStepDown(x), c.down) << c.value;
        EXPECT_DOUBLE_EQ(x, c.down);
    }
}

TEST(LaneFrame, ScreenFramePrintLinesAndTheBandOfAnEmptyLane)
{
    TraceplotTest::FakeOwner pane;
    Canvas canvas(120, 80, RGB(255, 255, 255));
    // Right 60 and bottom 30 are already outside the lane, so the frame lies one pixel out on each
    // side: columns 9 and 60, rows 9 and 30.
    const OWL::TRect lane(10, 10, 60, 30);
    DrevikDraw::DrawLaneFrame(canvas.dc, lane, &pane, 0);
    EXPECT_EQ(canvas.Pixel(9, 20), DrevikDraw::kLaneFrameColour);
    EXPECT_EQ(canvas.Pixel(60, 20), DrevikDraw::kLaneFrameColour);
    EXPECT_EQ(canvas.Pixel(30, 9), DrevikDraw::kLaneFrameColour);
    EXPECT_EQ(canvas.Pixel(30, 30), DrevikDraw::kLaneFrameColour);
    EXPECT_EQ(canvas.Pixel(30, 20), RGB(255, 255, 255));
    EXPECT_EQ(::GetBkColor(canvas.dc), RGB(255, 255, 255));

    // A lane of no height is a band of two rows in the button face colour.
    DrevikDraw::DrawLaneFrame(canvas.dc, OWL::TRect(10, 50, 60, 50), &pane, 1);
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(canvas.Pixel(30, 49), face);
    EXPECT_EQ(canvas.Pixel(30, 50), face);
    EXPECT_EQ(canvas.Pixel(30, 51), RGB(255, 255, 255));
    EXPECT_EQ(canvas.Pixel(30, 48), RGB(255, 255, 255));

    // For print: a line down the left and along the bottom of the lane grown by border and gap.
    pane.printStyle = true;
    Canvas print(120, 80, RGB(255, 255, 255));
    DrevikDraw::DrawLaneFrame(print.dc, lane, &pane, 0);
    EXPECT_EQ(print.Pixel(9, 20), RGB(0, 0, 0));
    EXPECT_EQ(print.Pixel(30, 30), RGB(0, 0, 0));
    EXPECT_EQ(print.Pixel(30, 9), RGB(255, 255, 255));
    EXPECT_EQ(print.Pixel(61, 20), RGB(255, 255, 255));
    Canvas none(120, 80, RGB(255, 255, 255));
    // With -1 as the last argument, the print style leaves out the left line that 0 produced.
    DrevikDraw::DrawLaneFrame(none.dc, lane, &pane, -1);
    EXPECT_EQ(none.Pixel(9, 20), RGB(255, 255, 255));
}
