// The peak maximum stage on plain arrays: the maximum with and without repositioning, the
// start and end crossings, the bound of the following event, stimulus-only events,
// downward peaks, and an event held by the tick it is delivered at.
#include "engine/CalcAMax.h"
#include "engine/tests/ArraySources.h"
#include "engine/tests/ChainHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace CalcAMaxTests {

using NX::Enum::EventBCalcBase;
using NX::Enum::EventBCalcMax;
using namespace NX::Enum::CalcAMax;
using AlgorithmTest::ArrayChannel;
using AlgorithmTest::ArrayEvents;

EventBCalcBase Input(int32_t tick, double value, float baseline, int32_t baselineEnd, float polarity = 1.0f)
{
    EventBCalcBase e;
    e.mTick = tick;
    e.mValue = value;
    e.mBaseline = baseline;
    e.mBaselineStartTick = baselineEnd - 1;
    e.mBaselineEndTick = baselineEnd;
    e.mPolarity = polarity;
    return e;
}

struct Stage
{
    Stage(std::vector<float> samples, std::vector<EventBCalcBase> input, int32_t reposition = 1)
        : channel(std::move(samples)), events(std::move(input))
    {
        params.mRepositionEvent = reposition;
        state.mStepEnd = kRecordEndOffset;
    }

    std::vector<EventBCalcMax> Run()
    {
        return AlgorithmTest::Drive<EventBCalcMax>(
            state,
            [&](State& s, EventBCalcMax& out) { return Algorithm::Run(s, params, channel, events, out); },
            [&] { return state.mAwaitedSource == 1 ? events.AtEnd() : channel.AtEnd(); });
    }

    Params params;
    State state{0};
    ArrayChannel channel;
    ArrayEvents<EventBCalcBase> events;
};

// Baseline 0 up to tick 3, the detector's peak of 8 at tick 10, the true maximum 9 at 11,
// back at the baseline at 15.
const std::vector<float> kPeak = {0, 0, 0, 0, 1, 3, 5, 7, 8, 8.5f, 8, 9, 6, 3, 0.4f, 0, 0, 0};

struct RepositionCase
{
    int32_t reposition;
    int32_t tick;
    double value;
};

TEST(CalcAMax, FindsTheMaximumAndTheCrossingsAndMirrorsDownwardPeaks)
{
    const RepositionCase cases[] = {{1, 11, 9.0}, {0, 10, 8.0}, {2, 10, 8.0}};
    for (const RepositionCase& c : cases) {
        for (const float sign : {1.0f, -1.0f}) {
            SCOPED_TRACE(testing::Message() << "reposition " << c.reposition << " sign " << sign);
            std::vector<float> samples = kPeak;
            for (float& v : samples)
                v *= sign;
            Stage stage(samples, {Input(10, 8 * sign, 0.0f, 3, sign)}, c.reposition);
            const auto out = stage.Run();
            ASSERT_EQ(1u, out.size());
            EXPECT_EQ(c.tick, out[0].mTick);
            EXPECT_EQ(c.value * sign, out[0].mValue);
            EXPECT_EQ(0.0f, out[0].mTickFraction);
            EXPECT_EQ(9.0f * sign, out[0].mMaxValue);
            EXPECT_EQ(11, out[0].mMaxTick);
            EXPECT_EQ(3, out[0].mStartPercentTick);
            EXPECT_EQ(15, out[0].mEndPercentTick);
            EXPECT_EQ(kRecordEndOffset, out[0].mNextEventBound);
            EXPECT_EQ(3, out[0].mBaselineEndTick); // the input's fields go on
            EXPECT_EQ(sign, out[0].mPolarity);
        }
    }
}

TEST(CalcAMax, ANaNSampleNeverBecomesTheMaximum)
{
    // The maximum is searched from the baseline end (tick 3) on: a NaN there is not taken for
    // the first maximum, against which no later sample would then compare (nothing before the
    // peak lies at the start level to begin the rise again).
    std::vector<float> samples = kPeak;
    samples[0] = samples[1] = samples[2] = 1.0f;
    samples[3] = std::numeric_limits<float>::quiet_NaN();
    Stage stage(samples, {Input(10, 8, 0.0f, 3)});
    const auto out = stage.Run();
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(11, out[0].mTick);
    EXPECT_EQ(9.0f, out[0].mMaxValue);
}

TEST(CalcAMax, EdgeCasesOfTheMaximum)
{
    // An input value above every sample keeps the input tick.
    Stage higher(kPeak, {Input(10, 20, 0.0f, 3)});
    auto out = higher.Run();
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(10, out[0].mTick);
    EXPECT_EQ(20.0f, out[0].mMaxValue);

    // A peak whose samples all lie below -1 still has its maximum.
    Stage low({-40, -50, -60, -80, -80}, {Input(0, -40, -80.0f, -1)});
    out = low.Run();
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(0, out[0].mTick);
    EXPECT_EQ(-40.0, out[0].mValue);
    EXPECT_EQ(3, out[0].mEndPercentTick);

    // A stimulus without a peak: its tick and value, no start-level search.
    Stage stimulus(kPeak, {Input(10, NX::Enum::StimulusOnlyValue(), 0.0f, 3)});
    out = stimulus.Run();
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(10, out[0].mTick);
    EXPECT_TRUE(NX::Enum::IsStimulusOnly(out[0].mValue));
    EXPECT_EQ(-1, out[0].mStartPercentTick);

    // Two peaks closer than the first one's fall: the first scan stops at the second's start.
    std::vector<float> two = kPeak;
    two[13] = 8; // the second peak at 14, its baseline ending at 13
    two[14] = 9;
    Stage close(two, {Input(10, 8, 0.0f, 3), Input(14, 9, 0.0f, 13)});
    out = close.Run();
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ(12, out[0].mNextEventBound);
    EXPECT_EQ(11, out[0].mEndPercentTick);
    EXPECT_EQ(14, out[1].mMaxTick);
}

TEST(CalcAMax, AnEventIsHeldByTheTickItIsDeliveredAt)
{
    // Not repositioned: delivered at the input tick 10 although its maximum lies at 9.
    std::vector<float> samples = {0, 0, 0, 0, 2, 4, 6, 8, 9, 9.5f, 8, 4, 0, 0};
    Stage stage(samples, {Input(10, 8, 0.0f, 3)}, 0);
    stage.state.mStepEnd = 10;
    EventBCalcMax out;
    EXPECT_FALSE(Algorithm::Run(stage.state, stage.params, stage.channel, stage.events, out));
    EXPECT_EQ(10, stage.state.mPosition);
    stage.state.mStepEnd = 11;
    ASSERT_TRUE(Algorithm::Run(stage.state, stage.params, stage.channel, stage.events, out));
    EXPECT_EQ(10, out.mTick);
    EXPECT_EQ(9, out.mMaxTick);
}

TEST(CalcAMax, ParametersTakeTheirDefaults)
{
    Params p;
    std::wistringstream in(L"-1 -1 -1");
    p.Read(in);
    EXPECT_EQ(5, p.mStartHeightPercent);
    EXPECT_EQ(1, p.mRepositionEvent);
    EXPECT_EQ(0, p.mEndHeightPercent);
    std::wistringstream in2(L"10 0 20");
    p.Read(in2);
    EXPECT_EQ(10, p.mStartHeightPercent);
    EXPECT_EQ(0, p.mRepositionEvent);
    EXPECT_EQ(20, p.mEndHeightPercent);
}

TEST(CalcAMax, TheChainGivesTheSameEventsHoweverItIsRead)
{
    const auto& train = ChainTest::TrainRecording();
    const std::vector<std::wstring> arguments = {L"cappeakdet 0 0.04 0.2", L"calcbase 0 -1 -1 -1 -1 0 0",
                                                 L"calcamax 0 -1 -1 -1"};
    const auto bulk = ChainTest::CheckReadsAgree<EventBCalcMax>(train.recording, arguments);
    for (const auto& events : bulk) {
        ASSERT_GT(events.size(), 50u);
        for (size_t i = 0; i < events.size(); ++i) {
            const EventBCalcMax& e = events[i];
            EXPECT_EQ(e.mMaxTick, e.mTick);
            EXPECT_LT(e.mStartPercentTick, e.mTick);
            EXPECT_GT(e.mEndPercentTick, e.mTick);
            if (i + 1 < events.size()) {
                EXPECT_LE(e.mEndPercentTick, e.mNextEventBound);
                EXPECT_LT(e.mTick, events[i + 1].mTick);
            }
        }
    }
    ChainTest::CheckOnlineAgrees<EventBCalcMax>(train.recording, arguments, bulk[0], 7);
}

} // namespace CalcAMaxTests
