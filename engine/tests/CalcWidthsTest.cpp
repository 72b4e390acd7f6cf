// The widths plug-in on a triangle peak, the triangulation percentages, and a peak that
// never returns to its baseline.
#include "engine/CalcWidths.h"
#include "engine/tests/PluginHarness.h"

#include <gtest/gtest.h>

namespace PluginTest {
namespace {

// Baseline 0, up to 100 at tick 60 and back, 100 / steps per tick, 1 ms per tick.
std::vector<float> Triangle(int steps = 20)
{
    std::vector<float> y(200, 0.0f);
    for (int t = 60 - steps; t <= 60 + steps; ++t)
        y[static_cast<size_t>(t)] = static_cast<float>(100.0 - 100.0 * std::abs(t - 60) / steps);
    return y;
}

struct TriangleHarness : Harness
{
    TriangleHarness()
    {
        auto& in = state.mInput;
        in.mTick = 60;
        in.mValue = 100.0;
        in.mBaseline = 0.0f;
        in.mStartPercentTick = 42;
        in.mEndPercentTick = 79;
        in.mReturnToBaselineTick = 90;
    }
};

TEST(CalcWidthsTest, TrianglePeakAtHalfHeight)
{
    // 5 per tick: the 50 % level is met exactly at ticks 50 and 70.
    TriangleHarness h;
    PluginOf<NX::Enum::CalcWidths> plugin;
    const EventFCalc out = h.Run(plugin, Triangle());
    EXPECT_FLOAT_EQ(0.020f, out.mWidthAt[4]); // Width50: ticks 50 to 70
    EXPECT_FLOAT_EQ(0.028f, out.mAPD[4]);     // APD50: tick 70 - start 42
    EXPECT_EQ(50, out.mHalfLevelFirstTick);
    EXPECT_EQ(70, out.mHalfLevelLastTick);
    EXPECT_FLOAT_EQ(0.037f, out.mWidth);
    EXPECT_FLOAT_EQ(0.042f, out.mTStart);
    EXPECT_FLOAT_EQ(0.079f, out.mTEnd);
    EXPECT_FLOAT_EQ(0.011f, out.mAHPWidth);
    EXPECT_FLOAT_EQ(0.048f, out.mAPDtot);
}

TEST(CalcWidthsTest, TrianglePeakAtEveryLevel)
{
    // 100 / 13 per tick from tick 47 to the peak at 60 and down to tick 73: no sample lies on
    // a level. Level 10k is passed on the rise at 47 + ceil(1.3k) and on the fall at
    // 60 + ceil(13 - 1.3k).
    TriangleHarness h;
    h.state.mInput.mStartPercentTick = 48;
    h.state.mInput.mEndPercentTick = 73;
    PluginOf<NX::Enum::CalcWidths> plugin;
    const EventFCalc out = h.Run(plugin, Triangle(13));
    auto last = [](int k) { return 60 + (130 - 13 * k + 9) / 10; };
    for (int k = 1; k <= 9; ++k) {
        const int first = 47 + (13 * k + 9) / 10;
        EXPECT_EQ(first, plugin.GetCrossings()[static_cast<size_t>(k)].first) << k;
        EXPECT_EQ(last(k), plugin.GetCrossings()[static_cast<size_t>(k)].second) << k;
        EXPECT_FLOAT_EQ(static_cast<float>((last(k) - first) * 0.001), out.mWidthAt[k - 1]) << k;
    }
    for (int j = 1; j <= 9; ++j)
        EXPECT_FLOAT_EQ(static_cast<float>((last(10 - j) - 48) * 0.001), out.mAPD[j - 1]) << j;
    EXPECT_FLOAT_EQ(out.mAPD[6] - out.mAPD[2], out.mTriangulation);
    EXPECT_FLOAT_EQ(0.025f, out.mWidth);
}

TEST(CalcWidthsTest, TriangulationNeedsMeasuredApds)
{
    struct Case
    {
        int32_t start, end;
        int apdStart, apdEnd; // 0: not measurable
    };
    const Case cases[] = {{30, 70, 3, 7}, {70, 30, 7, 3}, {10, 90, 1, 9}, {5, 30, 0, 3},
                          {30, 75, 3, 0}, {0, 50, 0, 5},  {30, 100, 3, 0}};
    for (const Case& c : cases) {
        TriangleHarness h;
        h.params.mTriStartPercent = c.start;
        h.params.mTriEndPercent = c.end;
        PluginOf<NX::Enum::CalcWidths> plugin;
        const EventFCalc out = h.Run(plugin, Triangle());
        if (c.apdStart && c.apdEnd)
            EXPECT_FLOAT_EQ(out.mAPD[c.apdEnd - 1] - out.mAPD[c.apdStart - 1], out.mTriangulation) << c.start;
        else
            EXPECT_TRUE(std::isnan(out.mTriangulation)) << c.start << " " << c.end;
    }
}

TEST(CalcWidthsTest, PeakThatNeverReturnsKeepsWidthButNoAfterPart)
{
    TriangleHarness h;
    h.state.mInput.mReturnToBaselineTick = -1;
    std::vector<float> y = Triangle();
    for (size_t t = 60; t < y.size(); ++t)
        y[t] = 100.0f - 0.6f * static_cast<float>(t - 60); // falls only to 90 % within the range
    PluginOf<NX::Enum::CalcWidths> plugin;
    const EventFCalc out = h.Run(plugin, y);
    EXPECT_EQ(79, plugin.GetCrossings()[0].second); // last_0 became the end
    EXPECT_FLOAT_EQ(0.037f, out.mWidth);
    EXPECT_FLOAT_EQ(0.079f, out.mTEnd);
    EXPECT_TRUE(std::isnan(out.mAHPWidth));
    EXPECT_TRUE(std::isnan(out.mAPDtot));
    EXPECT_FLOAT_EQ(static_cast<float>((77 - 42) * 0.001), out.mAPD[0]); // APD10: first sample at or below 90
    EXPECT_TRUE(std::isnan(out.mAPD[1]));
    EXPECT_TRUE(std::isnan(out.mWidthAt[0])); // the 10 % level is never crossed back

    // No start, or a peak value that is not finite: nothing is measurable.
    h.state.mInput.mValue = NX::Enum::StimulusOnlyValue();
    const EventFCalc none = h.Run(plugin, y);
    for (float f :
         {none.mWidth, none.mTStart, none.mTEnd, none.mAPD[4], none.mWidthAt[4], none.mTriangulation})
        EXPECT_TRUE(std::isnan(f));
}

} // namespace
} // namespace PluginTest
