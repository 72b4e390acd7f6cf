// The baseline stage on plain arrays: the back-search with its runs, window and fallback,
// the fixed value and window minimum with their crossing search, the pairing of stimuli
// and peaks, downward peaks, and samples that come late.
#include "engine/CalcBase.h"
#include "engine/CAPPeakDet.h"
#include "engine/tests/ArraySources.h"
#include "engine/tests/ChainHarness.h"
#include "engine/tests/ScriptedSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace CalcBaseTests {

using NX::Enum::EventBCalcBase;
using NX::Enum::EventPkStm;
using namespace NX::Enum::CalcBase;
using AlgorithmTest::ArrayChannel;
using AlgorithmTest::ArrayEvents;

EventPkStm Peak(int32_t tick, double value)
{
    EventPkStm e;
    e.mTick = tick;
    e.mValue = value;
    e.mKind = EventPkStm::kPeak;
    return e;
}

EventPkStm Stimulus(int32_t tick)
{
    EventPkStm e;
    e.mTick = tick;
    e.mKind = EventPkStm::kStimulus;
    return e;
}

struct Stage
{
    Stage(std::vector<float> samples, std::vector<EventPkStm> events, int32_t mode = kBackSearch,
          int32_t firstTick = 0)
        : channel(std::move(samples), firstTick), events(std::move(events))
    {
        params.mBaselineMode = mode;
        state.mStepEnd = kRecordEndOffset;
    }

    std::vector<EventBCalcBase> Run()
    {
        return AlgorithmTest::Drive<EventBCalcBase>(
            state,
            [&](State& s, EventBCalcBase& out) { return Algorithm::Run(s, params, channel, events, out); },
            [&] { return state.mAwaitedSource == 1 ? events.AtEnd() : channel.AtEnd(); });
    }

    Params params;
    State state{0};
    ArrayChannel channel;
    ArrayEvents<EventPkStm> events;
};

std::vector<float> Mirrored(std::vector<float> samples)
{
    for (float& v : samples)
        v = -v;
    return samples;
}

// Flat at 0, a rise to the peak of 10 at tick 48, and the fall.
std::vector<float> FlatThenPeak()
{
    std::vector<float> s(60, 0.0f);
    s[47] = 5;
    s[48] = 10;
    s[49] = 5;
    return s;
}

TEST(CalcBase, BackSearchTakesTheFlatRunBeforeThePeakAndMirrorsDownwardPeaks)
{
    for (const float sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(sign);
        auto samples = FlatThenPeak();
        if (sign < 0)
            samples = Mirrored(samples);
        Stage stage(samples, {Peak(48, 10 * sign)});
        const auto out = stage.Run();
        ASSERT_EQ(1u, out.size());
        EXPECT_EQ(48, out[0].mTick);
        EXPECT_EQ(10 * sign, out[0].mValue);
        EXPECT_EQ(0.0f, out[0].mBaseline);
        EXPECT_EQ(0, out[0].mBaselineStartTick);
        EXPECT_EQ(46, out[0].mBaselineEndTick);
        EXPECT_EQ(sign, out[0].mPolarity);
        EXPECT_EQ(-1, out[0].mStimulusTick);
        EXPECT_EQ(EventPkStm::kUnset, out[0].mKind);
    }
}

// A large peak that stays at its height for 40 ticks, the baseline back at 0 in noise of +-1
// (runs of one sample each in a band of 5 % of a small peak's height), and a small peak of 6.
// The back-search's best run for the small one lies on the large one, beyond it: it points
// up, as its last sample and the large peak say, so its baseline is the best run below it.
TEST(CalcBase, ASmallPeakAfterALargeOneIsNotMeasuredFromTheLargeOne)
{
    for (const float sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(sign);
        std::vector<float> samples(320, 0.0f);
        for (int32_t t = 90; t <= 130; ++t)
            samples[static_cast<size_t>(t)] = 50;
        for (int32_t t = 131; t < 299; ++t)
            samples[static_cast<size_t>(t)] = t % 2 ? 1.0f : -1.0f;
        samples[299] = 3;
        samples[300] = 6;
        if (sign < 0)
            samples = Mirrored(samples);
        Stage stage(samples, {Peak(90, 50 * sign), Peak(300, 6 * sign)});
        const auto out = stage.Run();
        ASSERT_EQ(2u, out.size());
        EXPECT_EQ(0.0f, out[0].mBaseline);
        EXPECT_EQ(sign, out[0].mPolarity);
        EXPECT_EQ(-1 * sign, out[1].mBaseline);
        EXPECT_EQ(298, out[1].mBaselineStartTick);
        EXPECT_EQ(298, out[1].mBaselineEndTick);
        EXPECT_EQ(sign, out[1].mPolarity);
    }
}

TEST(CalcBase, BackSearchRunsAreSplitAtTheLongestBaselineAndScored)
{
    // Runs may cover 10 ticks: 0..10, 11..21, 22..29; the last, nearest the peak, wins.
    std::vector<float> samples(40, 0.0f);
    samples[30] = 10;
    Stage stage(samples, {Peak(30, 10)});
    stage.params.mMaxBaselineTicks = 10;
    const auto out = stage.Run();
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(22, out[0].mBaselineStartTick);
    EXPECT_EQ(29, out[0].mBaselineEndTick);

    // A peak at the start of the block: nothing before it, the fallback baseline.
    Stage first({10, 0, 0}, {Peak(0, 10)});
    const auto fallback = first.Run();
    ASSERT_EQ(1u, fallback.size());
    EXPECT_EQ(static_cast<float>(10 * 0.999999), fallback[0].mBaseline);
    EXPECT_EQ(-1, fallback[0].mBaselineStartTick);
    EXPECT_EQ(-1, fallback[0].mBaselineEndTick);
    EXPECT_EQ(1.0f, fallback[0].mPolarity);
}

TEST(CalcBase, TheSearchWindowBoundsWhereTheBaselineRunMayEnd)
{
    // 0 over ticks 0..79, 5 over 80..98, the peak at 99 after a stimulus at 0.
    std::vector<float> samples(110, 0.0f);
    for (int t = 80; t < 99; ++t)
        samples[static_cast<size_t>(t)] = 5;
    samples[99] = 10;
    for (const bool window : {false, true}) {
        SCOPED_TRACE(window);
        Stage stage(samples, {Stimulus(0), Peak(99, 10)});
        if (window) {
            stage.params.mSearchStartTicks = 85;
            stage.params.mSearchEndTicks = 200;
        }
        const auto out = stage.Run();
        ASSERT_EQ(1u, out.size());
        EXPECT_EQ(0, out[0].mStimulusTick);
        EXPECT_EQ(window ? 5.0f : 0.0f, out[0].mBaseline);
        EXPECT_EQ(window ? 80 : 0, out[0].mBaselineStartTick);
        EXPECT_EQ(window ? 98 : 79, out[0].mBaselineEndTick);
    }
    // A window that ends before the first sample: no run begins.
    Stage late(std::vector<float>(30, 0.0f), {Stimulus(10), Peak(25, 10)}, kBackSearch, 20);
    late.params.mSearchStartTicks = 0;
    late.params.mSearchEndTicks = 0;
    const auto out = late.Run();
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(static_cast<float>(10 * 0.999999), out[0].mBaseline);
    EXPECT_EQ(24, out[0].mBaselineEndTick);
}

TEST(CalcBase, FixedValueEndsTheBaselineAtTheLastSampleBeyondIt)
{
    // 25 over 0..9, 15 over 10..19, the peak of 10 at 20: below the fixed baseline of 20.
    std::vector<float> samples(30, 15.0f);
    for (int t = 0; t < 10; ++t)
        samples[static_cast<size_t>(t)] = 25;
    samples[20] = 10;
    for (const float sign : {1.0f, -1.0f}) {
        SCOPED_TRACE(sign);
        Stage stage(sign > 0 ? samples : Mirrored(samples), {Peak(20, 10 * sign)}, kFixedValue);
        stage.params.mBaselineValue = 20 * sign;
        const auto out = stage.Run();
        ASSERT_EQ(1u, out.size());
        EXPECT_EQ(20 * sign, out[0].mBaseline);
        EXPECT_EQ(-sign, out[0].mPolarity);
        EXPECT_EQ(9, out[0].mBaselineEndTick);
        EXPECT_EQ(8, out[0].mBaselineStartTick);
    }
    // No sample reaches the baseline: the nearest one ends it. The search starts with its
    // first sample as the nearest one: a NaN there is not taken for it, since no later sample
    // would compare as nearer.
    for (const bool nanFirst : {false, true}) {
        SCOPED_TRACE(nanFirst ? "a NaN first" : "numbers only");
        std::vector<float> above(20, 3.0f);
        if (nanFirst)
            above[0] = std::numeric_limits<float>::quiet_NaN();
        above[5] = 1;
        above[12] = 10;
        Stage nearest(above, {Peak(12, 10)}, kFixedValue);
        nearest.params.mBaselineValue = 0;
        const auto out = nearest.Run();
        ASSERT_EQ(1u, out.size());
        EXPECT_EQ(1.0f, out[0].mPolarity);
        EXPECT_EQ(5, out[0].mBaselineEndTick);
        EXPECT_EQ(4, out[0].mBaselineStartTick);
    }
}

TEST(CalcBase, WindowMinimumIsTheLowestSampleSinceThePreviousEvent)
{
    std::vector<float> samples = {4, 3, 1, 2, 3, 9, 8, 7, 6, 5, 3, 9, 9, 2};
    Stage stage(samples, {Peak(5, 9), Peak(11, 9), Peak(12, 9)}, kWindowMinimum);
    const auto out = stage.Run();
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(1.0f, out[0].mBaseline);
    EXPECT_EQ(2, out[0].mBaselineEndTick); // the last sample at or below the minimum
    EXPECT_EQ(3.0f, out[1].mBaseline);     // ticks 6..10
    EXPECT_EQ(10, out[1].mBaselineEndTick);
    EXPECT_EQ(INFINITY, out[2].mBaseline); // no sample between the two peaks
    EXPECT_EQ(1.0f, out[2].mPolarity);
}

TEST(CalcBase, StimuliArePairedWithTheirPeaksOrStandAlone)
{
    std::vector<float> samples(80, 0.0f);
    samples[20] = 10;
    Stage stage(samples, {Stimulus(10), Peak(20, 10), Stimulus(40), Stimulus(60)});
    const auto out = stage.Run();
    ASSERT_EQ(3u, out.size());
    EXPECT_EQ(20, out[0].mTick);
    EXPECT_EQ(10, out[0].mStimulusTick);
    EXPECT_EQ(10.0, out[0].mValue);
    for (size_t i : {1u, 2u}) {
        const int32_t tick = i == 1 ? 40 : 60; // the last one is completed at the end of the input
        EXPECT_EQ(tick, out[i].mTick);
        EXPECT_EQ(tick, out[i].mStimulusTick);
        EXPECT_TRUE(NX::Enum::IsStimulusOnly(out[i].mValue));
        EXPECT_EQ(0.0f, out[i].mBaseline);
    }

    // A peak beyond the step end is still paired with its stimulus, in a later step.
    Stage held(samples, {Stimulus(10), Peak(20, 10)});
    held.state.mStepEnd = 15;
    EventBCalcBase e;
    EXPECT_FALSE(Algorithm::Run(held.state, held.params, held.channel, held.events, e));
    EXPECT_EQ(15, held.state.mPosition);
    held.state.mStepEnd = 100;
    ASSERT_TRUE(Algorithm::Run(held.state, held.params, held.channel, held.events, e));
    EXPECT_EQ(20, e.mTick);
    EXPECT_EQ(10, e.mStimulusTick);
}

TEST(CalcBase, SamplesThatComeLateGiveTheOfflineBaselines)
{
    const auto& train = ChainTest::TrainRecording();
    const std::vector<float>& samples = train.recording.records[0]->samples[0];
    std::vector<EventPkStm> peaks;
    for (const auto& e : train.events)
        if (e.record == 0)
            peaks.push_back(Peak(e.tick, samples[static_cast<size_t>(e.tick)]));
    peaks.insert(peaks.begin() + 3, Stimulus(peaks[3].mTick - 200)); // one paired stimulus
    for (const int32_t mode : {kBackSearch, kFixedValue, kWindowMinimum}) {
        SCOPED_TRACE(mode);
        Stage offline(samples, peaks, mode);
        offline.params.mBaselineValue = -0.064;
        const auto expected = offline.Run();
        ASSERT_EQ(peaks.size() - 1, expected.size());

        Stage online(samples, peaks, mode);
        online.params.mBaselineValue = -0.064;
        std::mt19937 random(static_cast<uint32_t>(mode) + 1);
        std::vector<EventBCalcBase> got;
        for (size_t have = 0; have < samples.size();) {
            have = std::min(samples.size(), have + 1 + random() % 700);
            online.channel.SetAvailable(have);
            if (have == samples.size())
                online.channel.Close();
            const auto part = online.Run();
            got.insert(got.end(), part.begin(), part.end());
        }
        EXPECT_EQ(ChainTest::Describe(expected), ChainTest::Describe(got));
    }
}

TEST(CalcBase, ParametersTakeTheirDefaultsAndDeriveTicks)
{
    Params p;
    std::wistringstream in(L"-1 -1 -1 -1 -1 -1");
    p.Read(in);
    EXPECT_EQ(0.0, p.mMaxBaselineLength);
    EXPECT_EQ(5.0, p.mNoiseTolerance);
    EXPECT_EQ(-1.0, p.mSearchStart);
    EXPECT_EQ(kBackSearch, p.mBaselineMode);
    p.mTickInterval = 1e-4;
    p.DeriveTicks();
    EXPECT_EQ(500, p.mMaxBaselineTicks);
    EXPECT_EQ(-1, p.mSearchStartTicks);
    EXPECT_EQ(-1, p.mSearchEndTicks);

    std::wistringstream in2(L"100 10 2 5.04 1.6 -70");
    p.Read(in2);
    p.DeriveTicks();
    EXPECT_EQ(1000, p.mMaxBaselineTicks);
    EXPECT_EQ(20, p.mSearchStartTicks);
    EXPECT_EQ(50, p.mSearchEndTicks);
    EXPECT_EQ(kWindowMinimum, p.mBaselineMode);
    EXPECT_EQ(-70.0, p.mBaselineValue);
    double mode = 0;
    p.AccessParam(4, &mode, false);
    EXPECT_EQ(2.0, mode);
}

TEST(CalcBase, TheChainGivesTheSameEventsHoweverItIsRead)
{
    const auto& train = ChainTest::TrainRecording();
    const std::vector<std::wstring> arguments = {L"cappeakdet 0 0.04 0.2", L"calcbase 0 -1 -1 -1 -1 0 0"};
    const auto bulk = ChainTest::CheckReadsAgree<EventBCalcBase>(train.recording, arguments);
    for (const auto& events : bulk) {
        ASSERT_GT(events.size(), 50u);
        for (const EventBCalcBase& e : events) {
            EXPECT_NEAR(-0.065, e.mBaseline, 0.004) << e.mTick;
            EXPECT_EQ(1.0f, e.mPolarity);
            EXPECT_LT(e.mBaselineEndTick, e.mTick);
        }
    }
    ChainTest::CheckOnlineAgrees<EventBCalcBase>(train.recording, arguments, bulk[0], 6);
}

TEST(CalcBase, RefusesAnEventSourceWhoseRecordsHoldNoPeaks)
{
    // Records of 16 bytes have no kind: each was taken as a stimulus of kind 0, which nothing
    // then delivered. Records of a stage read through the typed cursor must be long enough.
    struct Case
    {
        const char* what;
        long recordSize;
        HRESULT result;
    };
    const Case cases[] = {{"16-byte events", 16, E_INVALIDARG},
                          {"the detectors' 24-byte records", 24, S_OK},
                          {"a later stage's longer records", 48, S_OK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineTest::ScriptedFloatEnum samples(std::vector<float>(100, 0.0f));
        EngineTest::ScriptedEventStream events(c.recordSize, false);
        auto* stage = new Enumerator(nullptr, nullptr);
        IUnknown* sources[] = {static_cast<IEnumFloatEx*>(&samples), static_cast<IEnumEventEx*>(&events)};
        EXPECT_EQ(c.result, stage->Initialise(0, 2, sources, nullptr, 0.001, 0));
        static_cast<ICalcEnum*>(stage)->Release();
        EXPECT_EQ(1u, events.mRefs);
    }
}

TEST(CalcBase, TakesARecordOfNoKindAsAStimulus)
{
    EventPkStm none;
    none.mTick = 40;
    Stage stage(std::vector<float>(60, 0.0f), {none, Peak(50, 10)});
    const auto out = stage.Run();
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(50, out[0].mTick);
    EXPECT_EQ(40, out[0].mStimulusTick);
}

// The back-search takes a block at a time: cut anywhere, the blocks leave what the samples one
// by one leave, bit for bit: over a noisy level, a moving one, samples of far apart magnitudes
// near zero (whose sums are added in order), a long longest baseline and NaNs.
TEST(CalcBase, BackSearchBlocksLeaveWhatItsStepsLeave)
{
    std::mt19937 random(21);
    std::normal_distribution<float> noise(0.0f, 0.0005f);
    struct Case
    {
        const char* what;
        std::function<float(int32_t)> sample;
        int32_t maxBaselineTicks;
    };
    const Case cases[] = {
        {"noisy level", [&](int32_t) { return -0.065f + noise(random); }, 500},
        {"moving level", [&](int32_t t) { return -0.065f + 0.00005f * static_cast<float>(t % 700); }, 500},
        {"magnitudes far apart near zero",
         [&](int32_t) { return std::ldexp(0.001f + noise(random), -static_cast<int>(random() % 70)); }, 500},
        {"a long longest baseline", [&](int32_t) { return 1e6f + 1000.0f * noise(random); }, 1 << 30},
        {"NaNs", [&](int32_t) { return random() % 40 ? -0.065f + noise(random) : NAN; }, 500},
    };
    const int32_t reference = 5000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<float> samples(reference);
        for (int32_t t = 0; t < reference; ++t)
            samples[static_cast<size_t>(t)] = c.sample(t);
        auto fresh = [&] {
            BackSearch b;
            b.Reset(5.0f, c.maxBaselineTicks);
            b.mReferenceTick = reference;
            b.mReferenceValue = 0.03f;
            return b;
        };
        BackSearch steps = fresh();
        for (int32_t t = 0; t < reference; ++t)
            steps.Add(t, samples[static_cast<size_t>(t)]);
        for (int round = 0; round < 5; ++round) {
            BackSearch blocks = fresh();
            for (int32_t t = 0; t < reference;) {
                const int32_t n = std::min<int32_t>(reference - t, 1 + static_cast<int32_t>(random() % 1200));
                blocks.AddBlock(t, samples.data() + t, n);
                t += n;
            }
            EXPECT_EQ(std::memcmp(&blocks.mBestScore, &steps.mBestScore, sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(&blocks.mBestMean, &steps.mBestMean, sizeof(float)), 0);
            EXPECT_EQ(blocks.mBestStart, steps.mBestStart);
            EXPECT_EQ(blocks.mBestEnd, steps.mBestEnd);
        }
    }
}

} // namespace CalcBaseTests
