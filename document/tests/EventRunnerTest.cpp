// The stretch of an event that the runner measures its duration over.
#include "document/CycleDetector.h"

#include <gtest/gtest.h>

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

} // namespace
