// The trace view's arithmetic without its window: ticks to pixels and back, bands, zooming and
// scrolling spans, value axes on round steps, values to rows and the axes' labels.
#include "host/traceview/TraceScale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using namespace Host;

TEST(TraceScale, TicksAndPixelsMapBothWaysAcrossTheShownSpan)
{
    const struct
    {
        const char* name;
        TraceLayout layout;
        int32_t tick;
        int x;
    } cases[] = {
        {"first tick at the left edge", {64, 500, 300, 1, 0, 1000}, 0, 64},
        {"half way", {64, 500, 300, 1, 0, 1000}, 500, 314},
        {"the end of the span at the right edge", {64, 500, 300, 1, 0, 1000}, 1000, 564},
        {"scrolled: the start at the left edge", {64, 500, 300, 1, 2000, 1000}, 2000, 64},
        {"left of the start", {64, 500, 300, 1, 2000, 1000}, 1000, -436},
        {"zoomed in: ten pixels a tick", {0, 160, 300, 1, 10, 16}, 12, 20},
        {"a span of none counts as one tick", {0, 100, 300, 1, 5, 0}, 6, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.x, TickToX(c.layout, c.tick));
        // Back: the tick whose column the pixel is.
        if (c.layout.span >= c.layout.width || c.layout.span == 0)
            continue;
        EXPECT_EQ(c.tick, XToTick(c.layout, c.x));
    }
    // More ticks than pixels: every pixel's tick maps back to that pixel.
    const TraceLayout dense{64, 500, 300, 1, 100, 100000};
    for (int x : {64, 65, 300, 563}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(x, TickToX(dense, XToTick(dense, x)));
    }
    // A width of none does not divide by zero.
    EXPECT_EQ(0, XToTick(TraceLayout{0, 0, 300, 1, 0, 1000}, 0));
}

TEST(TraceScale, ChannelsShareThePlotAboveTheTimeAxisInBands)
{
    const TraceLayout layout{64, 500, 3 * 100 + kTraceAxisHeight, 3, 0, 1000};
    for (int channel = 0; channel < 3; ++channel) {
        SCOPED_TRACE(channel);
        const RECT band = ChannelBand(layout, channel);
        EXPECT_EQ(64, band.left);
        EXPECT_EQ(564, band.right);
        EXPECT_EQ(100 * channel, band.top);
        EXPECT_EQ(100 * (channel + 1), band.bottom);
    }
    // No channels yet: one band; a window lower than the axis still gives each a row.
    EXPECT_EQ(200 - kTraceAxisHeight, ChannelBand(TraceLayout{0, 10, 200, 0, 0, 1}, 0).bottom);
    const RECT low = ChannelBand(TraceLayout{0, 10, 5, 2, 0, 1}, 1);
    EXPECT_EQ(1, low.top);
    EXPECT_EQ(2, low.bottom);
}

TEST(TraceScale, ZoomingKeepsTheSpanBetweenSixteenTicksAndTheRecord)
{
    const struct
    {
        int32_t span;
        double factor;
        int32_t length;
        int32_t zoomed;
    } cases[] = {
        {1000, 0.5, 10000, 500},   {1000, 2.0, 10000, 2000},    {1000, 0.001, 10000, kMinTraceSpan},
        {8000, 2.0, 10000, 10000}, {10, 1.0, 5, kMinTraceSpan}, {999, 0.5, 10000, 500},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.span << " x " << c.factor);
        EXPECT_EQ(c.zoomed, ZoomedSpan(c.span, c.factor, c.length));
    }
}

TEST(TraceScale, AShownTickStaysInsideTheRecord)
{
    const struct
    {
        int32_t tick, span, length;
        bool centre;
        int32_t start;
    } cases[] = {
        {500, 100, 1000, false, 500},
        {500, 100, 1000, true, 450},
        {20, 100, 1000, true, 0},
        {990, 100, 1000, false, 900},
        {990, 100, 1000, true, 900},
        {5, 2000, 1000, true, 0},
        {std::numeric_limits<int32_t>::max(), 100, std::numeric_limits<int32_t>::max(), false,
         std::numeric_limits<int32_t>::max() - 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tick << (c.centre ? " centred" : ""));
        EXPECT_EQ(c.start, StartShowing(c.tick, c.span, c.length, c.centre));
    }
}

TEST(TraceScale, ValueAxesStandOnRoundStepsWithTheDecimalsTheyNeed)
{
    const struct
    {
        double low, high;
        ValueAxis axis; // low, high, step, decimals
    } cases[] = {
        {0.0, 10.0, {0.0, 10.0, 2.0, 0}},
        {-73.2, 31.5, {-100.0, 50.0, 50.0, 0}},
        {0.013, 0.087, {0.0, 0.1, 0.02, 2}},
        {31.5, -73.2, {-100.0, 50.0, 50.0, 0}}, // given the wrong way round
        {5.0, 5.0, {4.0, 6.0, 0.5, 1}},         // flat: a fifth of the value either side
        {0.0, 0.0, {-1.0, 1.0, 0.5, 1}},        // flat at 0: one unit either side
        {1e6, 5e6, {1e6, 5e6, 1e6, 0}},
        // Currents shown in A: a span of pA is a span, not a flat line.
        {-8.84e-11, -3.56e-11, {-1e-10, -2e-11, 2e-11, 11}},
        {-2e-11, -2e-11, {-2.4e-11, -1.6e-11, 2e-12, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " to " << c.high);
        const ValueAxis axis = NiceValueAxis(c.low, c.high);
        EXPECT_NEAR(c.axis.low, axis.low, 1e-9 * std::fabs(c.axis.step));
        EXPECT_NEAR(c.axis.high, axis.high, 1e-9 * std::fabs(c.axis.step));
        EXPECT_NEAR(c.axis.step, axis.step, 1e-12 * c.axis.step);
        EXPECT_EQ(c.axis.decimals, axis.decimals);
    }
    // A range that is not a number keeps the default axis.
    const ValueAxis none = NiceValueAxis(std::nan(""), 1.0);
    EXPECT_EQ(0.0, none.low);
    EXPECT_EQ(1.0, none.high);
}

TEST(TraceScale, ValuesMapToRowsOfTheirBandBottomUp)
{
    // A band of rows 100 to 300 below its marker heads, for an axis of -80 to 40 mV shown in mV.
    const TraceLayout layout{64, 500, 2 * 300 + kTraceAxisHeight, 2, 0, 1000};
    const BandScale scale = BandScaleFor(layout, 1, ValueAxis{-80.0, 40.0, 20.0, 0}, 1000.0);
    EXPECT_EQ(300 + kTraceBandHeadroom, scale.top);
    EXPECT_EQ(600 - kTraceBandFootroom, scale.bottom);
    const struct
    {
        double volts;
        int row;
    } rows[] = {
        {-0.080, scale.bottom},
        {0.040, scale.top},
        {-0.020, (scale.top + scale.bottom) / 2},
        {-0.040, scale.bottom - (scale.bottom - scale.top) / 3},
        {1e30, -16000}, // far off the band, clamped
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.volts);
        EXPECT_NEAR(r.row, scale.Y(r.volts), 1);
    }
    // A band with no range puts the low value on the bottom row.
    EXPECT_EQ(50, (BandScale{2.0, 2.0, 10, 50}).Y(2.0));
}

TEST(TraceScale, AValueBeyondTheAxisIsDrawnAtTheEdgeItPassed)
{
    const BandScale scale{-0.075, -0.055, 20, 220};
    const struct
    {
        double volts;
        int beyond;
        int drawnRow;
    } cases[] = {
        {-0.065, 0, 120}, {-0.055, 0, 20},    {-0.075, 0, 220}, {-0.0549, 1, 20},        {0.0, 1, 20},
        {1e30, 1, 20},    {-0.0751, -1, 220}, {-1e30, -1, 220}, {-0.055 + 1e-15, 0, 20}, // an edge to
                                                                                         // rounding
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volts);
        EXPECT_EQ(c.beyond, scale.Beyond(c.volts));
        EXPECT_EQ(c.drawnRow, scale.DrawnY(c.volts));
    }
}

TEST(TraceScale, LabelsThinOutOnLowBandsAndReadWithoutMinusZero)
{
    const struct
    {
        int steps, pixels, every;
    } cases[] = {
        {6, 200, 1}, {6, 60, 2}, {6, 30, 5}, {6, 10, 12}, {1, 5, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.steps << " steps over " << c.pixels);
        EXPECT_EQ(c.every, LabelStride(c.steps, c.pixels));
    }
    EXPECT_EQ(L"0", AxisLabel(-1e-15, 0));
    // A current shown in A keeps its digits.
    EXPECT_EQ(L"0.0000000000005", AxisLabel(5e-13, 13));
    EXPECT_EQ(L"0.0000000000000", AxisLabel(-4e-14, 13));
    EXPECT_EQ(L"-20", AxisLabel(-20.0, 0));
    EXPECT_EQ(L"0.05", AxisLabel(0.05, 2));
    EXPECT_EQ(L"0.0", AxisLabel(-0.0, 1));
}

} // namespace

// The ticks whose markers are read: a read adds its span, and the view's parts that no span
// covers are read next.
TEST(TraceScale, ReadSpansJoinAndLeaveTheGapsOfTheView)
{
    using Spans = std::vector<TickSpan>;
    const struct
    {
        const char* name;
        Spans spans;
        TickSpan added;
        Spans joined;
        TickSpan view;
        Spans missing; // of the view, once added
    } cases[] = {
        {"the first read", {}, {0, 100}, {{0, 100}}, {0, 100}, {}},
        {"an empty read adds nothing", {{0, 10}}, {20, 20}, {{0, 10}}, {0, 30}, {{10, 30}}},
        {"a read that stopped leaves the rest", {}, {0, 40}, {{0, 40}}, {0, 100}, {{40, 100}}},
        {"one that meets the end of another joins it", {{0, 40}}, {40, 70}, {{0, 70}}, {0, 100}, {{70, 100}}},
        {"one apart stands apart", {{0, 40}}, {60, 80}, {{0, 40}, {60, 80}}, {0, 100}, {{40, 60}, {80, 100}}},
        {"one over two joins them",
         {{0, 10}, {20, 30}, {50, 60}},
         {5, 25},
         {{0, 30}, {50, 60}},
         {0, 60},
         {{30, 50}}},
        {"one before all comes first", {{50, 60}}, {0, 10}, {{0, 10}, {50, 60}}, {20, 55}, {{20, 50}}},
        {"a view inside a read span misses nothing", {{0, 100}}, {0, 0}, {{0, 100}}, {30, 40}, {}},
        {"a view past every span misses all of it", {{0, 10}}, {0, 0}, {{0, 10}}, {10, 20}, {{10, 20}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Spans joined = AddSpan(c.spans, c.added);
        EXPECT_EQ(c.joined, joined);
        EXPECT_EQ(c.missing, MissingSpans(joined, c.view));
    }
}
