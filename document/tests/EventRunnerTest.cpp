// The stretch of an event that the runner measures its duration over.
#include "document/CycleDetector.h"
#include "document/EventDrawPolicies.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(EventRunner, DurationRunsFromTheFirstNonNegativeStartToTheEnd)
{
    struct Case
    {
        const char* label;
        int32_t stimulus, baselineStart, startPercent, endPercent, peak;
        int32_t ticks;
    };
    const Case cases[] = {
        // The start percent tick is not before the end one: the peak mirrored about the start.
        {"start percent after end percent", -1, 80, 30, 20, 100, 40},
        {"start percent unset", -1, 80, -1, 150, 100, 70},
        {"mirror before the end percent tick", -1, 80, -1, 200, 100, 120},
        {"ordered percent ticks", -1, 80, 90, 130, 100, 50},
        // The stimulus starts the stretch when it lies first; a missing baseline start leaves it.
        {"stimulus before the baseline", 60, 80, 90, 130, 100, 70},
        {"baseline before the stimulus", 85, 80, 90, 130, 100, 50},
        {"no baseline start", 60, -1, 90, 130, 100, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NX::Enum::EventFCalc e;
        e.mStimulusTick = c.stimulus;
        e.mBaselineStartTick = c.baselineStart;
        e.mStartPercentTick = c.startPercent;
        e.mEndPercentTick = c.endPercent;
        e.mTick = c.peak;
        const int32_t first = NX::Doc::FirstNonNegative(c.stimulus, c.baselineStart);
        EXPECT_EQ(c.ticks, NX::Doc::EventEndTick(e, first) - first);
    }
    // Neither tick set: the second.
    EXPECT_EQ(-3, NX::Doc::FirstNonNegative(-1, -3));
}

// Late in a record of up to 2^31 - 1 ticks the peak mirrored about its start lies beyond
// 2^31: the stretch is counted in 64 bits, alike for the store and for the markers' texts.
TEST(EventRunner, AStretchReachingBeyondTwoToThe31TicksKeepsItsLength)
{
    struct Case
    {
        const char* label;
        int32_t stimulus, baselineStart, startPercent, endPercent, peak;
        int64_t ticks;
    };
    constexpr int32_t kLate = 2147483000;
    const Case cases[] = {
        {"no start: the peak mirrored about the baseline start", -1, kLate - 1000, -1, kLate + 10, kLate,
         2000},
        {"no start and no baseline: mirrored about -1", -1, -1, -1, kLate + 10, kLate,
         2 * int64_t{kLate} + 2},
        {"stimulus far before", 1000, -1, kLate + 5, kLate + 1, kLate, 2 * int64_t{kLate} - 2000},
        {"ordered percent ticks", -1, kLate - 1000, kLate - 10, kLate + 600, kLate, 1600},
    };
    const double perTick = 1e-4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        NX::Enum::EventFCalc e;
        e.mStimulusTick = c.stimulus;
        e.mBaselineStartTick = c.baselineStart;
        e.mStartPercentTick = c.startPercent;
        e.mEndPercentTick = c.endPercent;
        e.mTick = c.peak;
        const int64_t first = NX::Doc::FirstNonNegative(c.stimulus, c.baselineStart);
        EXPECT_EQ(c.ticks, NX::Doc::EventEndTick(e, first) - first);
        EXPECT_EQ(static_cast<double>(c.ticks) * perTick, NX::Doc::EventDuration(e, perTick));
        EXPECT_EQ(NX::Doc::EventDuration(e, perTick), NX::Enum::PeakDuration(e, perTick));
    }
}

} // namespace
