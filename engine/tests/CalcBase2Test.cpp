// The plateau and Tau window stage on plain arrays: the Tau window, the ten-percent tick
// and plateau centre, the plateau crossings, the return to the baseline with the
// after-hyperpolarisation, stimulus-only events and downward peaks.
#include "engine/CalcBase2.h"
#include "engine/tests/ArraySources.h"
#include "engine/tests/ChainHarness.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <vector>

namespace CalcBase2Tests {

using NX::Enum::EventBCalcBase2;
using NX::Enum::EventBCalcMax;
using namespace NX::Enum::CalcBase2;
using AlgorithmTest::ArrayChannel;
using AlgorithmTest::ArrayEvents;

// Rising over 5..9, the peak of 100 at tick 10, a decay by 10 a tick to 0 at tick 20, a dip
// to -3 and the return over the baseline at tick 24.
const std::vector<float> kDecay = {0,  0,  0,  0,  0,  20, 40, 60, 80, 90, 100,  90, 80, 70,
                                   60, 50, 40, 30, 20, 10, 0,  -3, -2, -1, 0.5f, 0,  0};

// Builds an input event that fits kDecay only: tick 4 is the last sample at the baseline before
// the rise, 10 the maximum and 20 the first sample back at the baseline. The ticks are fixed, so a
// test that shifts the trace has to shift them as well.
EventBCalcMax Input(double value, float polarity, int32_t bound = kRecordEndOffset)
{
    EventBCalcMax e;
    e.mTick = 10;
    e.mValue = value;
    e.mBaseline = 0.0f;
    e.mPolarity = polarity;
    e.mMaxTick = 10;
    e.mMaxValue = static_cast<float>(value);
    e.mStartPercentTick = 4;
    e.mEndPercentTick = 20;
    e.mNextEventBound = bound;
    return e;
}

struct Stage
{
    Stage(std::vector<float> samples, std::vector<EventBCalcMax> input)
        : channel(std::move(samples)), events(std::move(input))
    {
        // With the step end at the record end, a run is limited by the samples and events at hand
        // and not by a step.
        state.mStepEnd = kRecordEndOffset;
    }

    std::vector<EventBCalcBase2> Run()
    {
        return AlgorithmTest::Drive<EventBCalcBase2>(
            state,
            [&](State& s, EventBCalcBase2& out) { return Algorithm::Run(s, params, channel, events, out); },
            [&] { return state.mAwaitedSource == 1 ? events.AtEnd() : channel.AtEnd(); });
    }

    Params params;
    // Kept between calls of Run, so that a later call goes on where the last one stopped; the
    // online test depends on this.
    State state{0};
    ArrayChannel channel;
    ArrayEvents<EventBCalcMax> events;
};

// A NaN is unequal even to itself, and std::isnan would accept every NaN, so the bits are compared
// to require this exact one.
bool IsMeasureNaN(float f)
{
    return std::bit_cast<uint32_t>(f) == 0x7FC30000u;
}

TEST(CalcBase2, FindsTheTauWindowPlateauAndReturnToBaselineAndMirrorsDownwardPeaks)
{
    for (const float sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(sign);
        // The baseline is 0, so changing the sign of each sample mirrors the trace about it.
        std::vector<float> samples = kDecay;
        for (float& v : samples)
            v *= sign;
        Stage stage(samples, {Input(100 * sign, sign)});
        const auto out = stage.Run();
        ASSERT_EQ(1u, out.size());
        const EventBCalcBase2& e = out[0];
        EXPECT_EQ(10, e.mTick);
        EXPECT_EQ(15, e.mTauStartTick);      // first at or below 50
        EXPECT_EQ(20, e.mTauEndTick);        // first at or below 5.0005
        // Both midpoints fall on 11.5 but are expected differently: (7 + 16) / 2 gives 11 here,
        // and (4 + 19) / 2 gives 12 below.
        EXPECT_EQ(11, e.mMidPltTick);        // rising at 7, falling at 16
        EXPECT_EQ(12, e.mPlateauCenterTick); // halfway from 4 to the ten-percent tick 19
        EXPECT_EQ(24, e.mReturnToBaselineTick);
        EXPECT_EQ(-3.0f * sign, e.mAHPAmplitude);
        // The window range keeps the signs of the samples, so for a downward peak the minimum is
        // the peak itself, -100, and the maximum is the mirrored dip, 3.
        EXPECT_EQ(sign > 0 ? -3.0f : -100.0f, e.mWindowMin);
        EXPECT_EQ(sign > 0 ? 100.0f : 3.0f, e.mWindowMax);
        EXPECT_EQ(-1, e.mSpareTick1);
        EXPECT_EQ(-1, e.mSpareTick2);
        EXPECT_EQ(20, e.mEndPercentTick); // the input's fields go on
    }
}

TEST(CalcBase2, TauStartAndEndAreOrderedWhenRead)
{
    // The fields are read as plateau percent, Tau start, Tau end and plateau centre. 5 50 and 50 5
    // both end as start 50 and end 5, and -1 takes the default.
    for (const wchar_t* text : {L"-1 5 50 -1", L"-1 50 5 -1", L"-1 -1 -1 -1"}) {
        Stage stage(kDecay, {Input(100, 1.0f)});
        Params& p = stage.params;
        std::wistringstream in(text);
        p.Read(in);
        EXPECT_EQ(50, p.mMidPltPercent);
        EXPECT_EQ(50, p.mTauStart);
        EXPECT_EQ(5, p.mTauEnd);
        EXPECT_EQ(50, p.mPlateauCenterPercent);
        const auto out = stage.Run();
        ASSERT_EQ(1u, out.size());
        EXPECT_EQ(15, out[0].mTauStartTick);
        EXPECT_EQ(20, out[0].mTauEndTick);
    }
}

TEST(CalcBase2, ATailThatDoesNotReturnBeforeTheNextEventHasNoAfterHyperpolarisation)
{
    // The signal is over the baseline again at tick 24, just past the bound of 23. The dip at tick
    // 21 lies before the bound, so it still counts for the window minimum.
    Stage stage(kDecay, {Input(100, 1.0f, 23)});
    const auto out = stage.Run();
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(-1, out[0].mReturnToBaselineTick);
    EXPECT_TRUE(IsMeasureNaN(out[0].mAHPAmplitude));
    EXPECT_EQ(-3.0f, out[0].mWindowMin);

    // A stimulus without a peak: only the range of its stretch.
    Stage stimulus(kDecay, {Input(NX::Enum::StimulusOnlyValue(), 1.0f, 12)});
    const auto only = stimulus.Run();
    ASSERT_EQ(1u, only.size());
    const EventBCalcBase2& e = only[0];
    EXPECT_EQ(0.0f, e.mWindowMin);
    EXPECT_EQ(100.0f, e.mWindowMax);
    for (int32_t tick :
         {e.mTauStartTick, e.mTauEndTick, e.mReturnToBaselineTick, e.mMidPltTick, e.mPlateauCenterTick})
        EXPECT_EQ(-1, tick);
    EXPECT_TRUE(IsMeasureNaN(e.mAHPAmplitude));
}

TEST(CalcBase2, SamplesThatComeLateGiveTheOfflineResult)
{
    // Two events: the second's scan starts at the first one's return to the baseline.
    std::vector<float> samples = kDecay;
    std::vector<float> second = kDecay;
    samples.insert(samples.end(), second.begin(), second.end());
    // The bound of 30 lies after the first return at tick 24 and before the second event's start
    // at 31, so both events have a return.
    EventBCalcMax first = Input(100, 1.0f, 30);
    EventBCalcMax next = Input(100, 1.0f);
    // kDecay has 27 samples, so each tick of the second event moves by 27 and its return is
    // expected at 24 + 27 = 51.
    next.mTick += 27;
    next.mMaxTick += 27;
    next.mStartPercentTick += 27;
    next.mEndPercentTick += 27;
    Stage offline(samples, {first, next});
    const auto expected = offline.Run();
    ASSERT_EQ(2u, expected.size());
    EXPECT_EQ(51, expected[1].mReturnToBaselineTick);

    Stage online(samples, {first, next});
    std::vector<EventBCalcBase2> got;
    for (size_t have = 1; have <= samples.size(); ++have) {
        online.channel.SetAvailable(have);
        // Closed only with the last sample: until then, running out of samples means that more may
        // come, not that the record has ended.
        if (have == samples.size())
            online.channel.Close();
        const auto part = online.Run();
        got.insert(got.end(), part.begin(), part.end());
    }
    EXPECT_EQ(ChainTest::Describe(expected), ChainTest::Describe(got));
}

TEST(CalcBase2, TheChainGivesTheSameEventsHoweverItIsRead)
{
    const auto& train = ChainTest::TrainRecording();
    const std::vector<std::wstring> arguments = {L"cappeakdet 0 0.04 0.2", L"calcbase 0 -1 -1 -1 -1 0 0",
                                                 L"calcamax 0 -1 -1 -1", L"calcbase2 0 -1 -1 -1 -1"};
    const auto bulk = ChainTest::CheckReadsAgree<EventBCalcBase2>(train.recording, arguments);
    for (const auto& events : bulk) {
        // Makes sure that the checks below run on a real number of events and cannot pass on an
        // empty list.
        ASSERT_GT(events.size(), 50u);
        for (const EventBCalcBase2& e : events) {
            EXPECT_LE(e.mTick, e.mTauStartTick);
            EXPECT_LE(e.mTauStartTick, e.mTauEndTick);
            EXPECT_LE(e.mTauEndTick, e.mEndPercentTick);
            // The plateau centre lies halfway between the rising and the falling crossing, and the
            // falling one is close to the Tau start when both use 50 percent, so the centre comes
            // before it.
            EXPECT_LT(e.mMidPltTick, e.mTauStartTick);
            // The tick is -1 when the signal does not return before the next event; the amplitude
            // is then NaN, and the comparison with 0 would fail.
            if (e.mReturnToBaselineTick >= 0) {
                EXPECT_GT(e.mReturnToBaselineTick, e.mEndPercentTick);
                EXPECT_LE(e.mAHPAmplitude, 0.0f);
            }
        }
    }
    ChainTest::CheckOnlineAgrees<EventBCalcBase2>(train.recording, arguments, bulk[0], 8);
}

} // namespace CalcBase2Tests
