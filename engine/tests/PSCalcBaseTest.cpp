// The population-spike calculation over scripted detector records with hand-computed
// results, and over the whole chain on synthetic stimulated recordings.
#include "engine/ERStimDet.h"
#include "engine/EventMarkers.h"
#include "engine/PSCalcBase.h"
#include "engine/PSPeakDet.h"
#include "engine/tests/EvokedTestSupport.h"
#include "engine/tests/ScriptedSources.h"
#include "host/data/SyntheticRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace EvokedTest {
namespace {

using EngineTest::ScriptedEventStream;
using NX::Enum::EventFCalc;
using NX::Enum::EventPkStm;
using NX::Enum::PSCalc::Enumerator;

EventPkStm Record(int32_t tick, double value, int32_t kind)
{
    EventPkStm e;
    e.mTick = tick;
    e.mValue = value;
    e.mKind = kind;
    return e;
}

EventPkStm Stimulus(int32_t tick)
{
    return Record(tick, 1.0, EventPkStm::kStimulus);
}

EventPkStm Point2(int32_t tick, double value)
{
    return Record(tick, value, EventPkStm::kPeak);
}

// 0 up to tick 10, then straight lines: 3 at 20, -4 at 30, 2 at 40, 0 at 100, and a smaller
// spike after tick 100: 1 at 120, -1 at 130, 0.5 at 140, 0 from 160 on.
std::vector<float> Samples()
{
    const std::pair<int32_t, float> corners[] = {{10, 0},     {20, 3},   {30, -4},    {40, 2}, {100, 0},
                                                 {120, 1.0f}, {130, -1}, {140, 0.5f}, {160, 0}};
    std::vector<float> v(200, 0.0f);
    for (size_t i = 0; i + 1 < std::size(corners); ++i) {
        const auto [t0, v0] = corners[i];
        const auto [t1, v1] = corners[i + 1];
        for (int32_t t = t0; t <= t1; ++t)
            v[static_cast<size_t>(t)] =
                v0 + (v1 - v0) * static_cast<float>(t - t0) / static_cast<float>(t1 - t0);
    }
    return v;
}

std::vector<EventFCalc> Calculate(const std::vector<EventPkStm>& detected, const std::wstring& args,
                                  const std::vector<float>& samples = Samples())
{
    auto stream = ScriptedEventStream::Of(detected);
    auto record = MakeRecord(samples);
    auto e = Enum::Make<Enumerator>(args);
    e.Initialise(0, {SampleSource(record), ComRef<IUnknown>(static_cast<IEnumEventEx*>(&stream))});
    return ReadAll<EventFCalc>(e.Events().Get());
}

TEST(PSCalcBase, SpikeRecordAgainstHandComputedValues)
{
    const std::vector<EventPkStm> detected = {
        Stimulus(10),   Point2(20, 3),   Point2(30, -4),   Point2(40, 2), Stimulus(100),
        Point2(120, 1), Point2(130, -1), Point2(140, 0.5), Stimulus(170), Stimulus(180)};
    // Slope over [10, 12), value 25 ms after the stimulus.
    const auto out = Calculate(detected, L"pscalc 0 0 0 25 0 0 0 0");
    ASSERT_EQ(out.size(), 4u);

    const EventFCalc& a = out[0];
    EXPECT_EQ(a.mTick, 20);
    EXPECT_EQ(a.mValue, 3.0);
    EXPECT_EQ(a.mKind, 3);
    EXPECT_EQ(a.mStimulusTick, 10);
    EXPECT_EQ(a.mCount, 1);
    EXPECT_EQ(a.mStartPercentTick, 20);
    EXPECT_EQ(a.mEndPercentTick, 50); // 40 + 20 / 2
    EXPECT_EQ(a.mSpareTick1, 30);
    EXPECT_EQ(a.mSpareTick2, 40);
    EXPECT_FLOAT_EQ(a.mTStart, 0.020f);
    EXPECT_FLOAT_EQ(a.mValueAt, -1.0f); // tick 35: -4 + 5 x 0.6
    // The trough 4 below zero, the line joining the peaks at its tick: (3 + 2) / 2.
    EXPECT_FLOAT_EQ(a.mPopSpikeHeight, 6.5f);
    // Trapezoid (3 + 2) / 2 x 20 = 50 minus the samples of ticks 20 to 39 (-5.5 - 9), in
    // value units times seconds.
    EXPECT_NEAR(a.mPopSpikeArea, (50.0 + 14.5) * 0.001, 1e-6);
    // Samples 0 and 0.3 at ticks 10 and 11: 300 per second, line at -0.3 one sample before.
    EXPECT_NEAR(a.mSlope, 300.0, 1e-3);
    EXPECT_NEAR(a.mSlopeIntercept, -0.3, 1e-6);
    // Extremes of the samples scanned for this spike (ticks 10 to 99).
    EXPECT_EQ(a.mWindowMax, 3.0f);
    EXPECT_EQ(a.mWindowMin, -4.0f);
    EXPECT_TRUE(NX::Enum::IsUnsetFloat(a.mArea));

    const EventFCalc& b = out[1];
    EXPECT_EQ(b.mTick, 120);
    EXPECT_EQ(b.mCount, 2);
    // g = 10 / 20: 0.5 x 1 + 0.5 x 0.5 + 1.
    EXPECT_FLOAT_EQ(b.mPopSpikeHeight, 1.75f);
    // The second spike's extremes are its own (ticks 100 to 169), not the first spike's.
    EXPECT_EQ(b.mWindowMax, 1.0f);
    EXPECT_EQ(b.mWindowMin, -1.0f);

    // A stimulus followed directly by another: a stimulus-only record; so is the last one.
    for (size_t i : {size_t{2}, size_t{3}}) {
        EXPECT_TRUE(NX::Enum::IsStimulusOnly(out[i].mValue));
        EXPECT_EQ(out[i].mStimulusTick, out[i].mTick);
        EXPECT_EQ(out[i].mEndPercentTick, out[i].mTick + 1);
    }
    EXPECT_EQ(out[2].mTick, 170);
    EXPECT_EQ(out[3].mTick, 180);
}

TEST(PSCalcBase, HeightOfEqualPeaksIsTheTroughDepth)
{
    for (int32_t trough : {21, 25, 39}) {
        const auto out = Calculate({Stimulus(10), Point2(20, 2.5), Point2(trough, -1.5), Point2(40, 2.5)},
                                   L"pscalc 0 -1 -1 -1 0 0 0 0");
        ASSERT_EQ(out.size(), 1u);
        EXPECT_FLOAT_EQ(out[0].mPopSpikeHeight, 4.0f) << "trough at " << trough;
    }
}

TEST(PSCalcBase, TStartCountsFromTheLimitStartTick)
{
    const std::vector<EventPkStm> detected = {Stimulus(10), Point2(20, 3), Point2(30, -4), Point2(40, 2)};
    const auto limited = Calculate(detected, L"pscalc 0 0 0 25 0 5 9 1000000");
    ASSERT_EQ(limited.size(), 1u);
    EXPECT_FLOAT_EQ(limited[0].mTStart, 0.015f);
    // Value At beyond the scan stays unset; the default window is 100 ms.
    const auto late = Calculate(detected, L"pscalc 0 -1 -1 -1 0 0 0 0");
    ASSERT_EQ(late.size(), 1u);
    EXPECT_EQ(late[0].mValueAt, Samples()[110]);
}

Host::SyntheticRecording PopulationSpikes(double seconds)
{
    Host::SyntheticRecipe synth;
    synth.kind = Host::SyntheticKind::EvokedResponses;
    synth.seed = 3;
    synth.sampleRate = 10000.0;
    synth.recordSeconds = seconds;
    synth.amplitude = -0.001;
    synth.popSpikeAmplitude = 0.003;
    return Host::GenerateSynthetic(synth);
}

struct SpikeCalcChain
{
    Enum stim;
    Enum ps;
    Enum calc;
};

SpikeCalcChain MakeSpikeCalcChain(const Host::RecordPtr& record)
{
    SpikeCalcChain c{Enum::Make<NX::Enum::ERStimDet::Enumerator>(L"erstimdet 0 0.003 1 0 0 0 0 0 0 0"),
                     Enum::Make<NX::Enum::PSPeakDet::Enumerator>(L"pspeakdet 0 0.5 10 0 0 0 0"),
                     Enum::Make<Enumerator>(L"pscalc 0 0 1 5 0 0 0 0")};
    const double interval = record->secondsPerTick;
    c.stim.Initialise(0, {SampleSource(record)}, interval);
    c.ps.Initialise(0, {SampleSource(record), c.stim.AsSource()}, interval);
    c.calc.Initialise(0, {SampleSource(record), c.ps.AsSource()}, interval);
    return c;
}

TEST(PSCalcBase, MeasuresEverySpikeOfASyntheticRecording)
{
    const auto synthetic = PopulationSpikes(2.0);
    const auto& record = synthetic.recording.records[0];
    const auto& samples = record->samples[0];
    auto at = [&](int32_t t) { return double(samples[static_cast<size_t>(t)]); };
    auto chain = MakeSpikeCalcChain(record);
    const auto out = ReadAll<EventFCalc>(chain.calc.Events().Get());

    std::vector<int32_t> stimuli, troughs;
    for (const auto& e : synthetic.events) {
        if (e.kind == Host::SyntheticEventKind::Stimulus)
            stimuli.push_back(e.tick);
        if (e.kind == Host::SyntheticEventKind::PopulationSpike)
            troughs.push_back(e.tick);
    }
    ASSERT_EQ(out.size(), stimuli.size());
    const double interval = record->secondsPerTick;
    for (size_t i = 0; i < out.size(); ++i) {
        const EventFCalc& e = out[i];
        const int32_t s = stimuli[i], t2 = troughs[i];
        // The peaks read off the samples: highest from 0.5 ms after the stimulus to the trough,
        // and in the 4 ms after it.
        int32_t t1 = s + 5, t3 = t2 + 1;
        for (int32_t t = s + 5; t < t2; ++t)
            if (at(t) > at(t1))
                t1 = t;
        for (int32_t t = t2 + 1; t < t2 + 40; ++t)
            if (at(t) > at(t3))
                t3 = t;
        const double g = double(t2 - t1) / double(t3 - t1);
        const double height = (1 - g) * at(t1) + g * at(t3) - at(t2);
        double sum = 0.0;
        for (int32_t t = t1; t < t3; ++t)
            sum += at(t);
        const double area = ((at(t1) + at(t3)) * 0.5 * (t3 - t1) - sum) * interval;

        EXPECT_EQ(e.mTick, t1) << "spike " << i;
        EXPECT_EQ(e.mStimulusTick, s);
        EXPECT_EQ(e.mSpareTick1, t2);
        EXPECT_EQ(e.mSpareTick2, t3);
        EXPECT_EQ(e.mCount, static_cast<int32_t>(i) + 1);
        EXPECT_NEAR(e.mPopSpikeHeight, height, 1e-4 * std::abs(height) + 1e-8);
        EXPECT_GT(e.mPopSpikeHeight, 0.001f);
        EXPECT_NEAR(e.mPopSpikeArea, area, 1e-3 * std::abs(area) + 1e-10);
        EXPECT_FLOAT_EQ(e.mValueAt, samples[static_cast<size_t>(s + 50)]);
        EXPECT_NEAR(e.mTStart, t1 * interval, 1e-6);
    }
}

TEST(PSCalcBase, ConsistentForwardsBackwardsAndAfterSeeks)
{
    const auto synthetic = PopulationSpikes(12.0); // across a snapshot chunk end
    auto chain = MakeSpikeCalcChain(synthetic.recording.records[0]);
    ExpectConsistentReads<EventFCalc>(chain.calc.Events().Get(), chain.calc.Calc(), [](const EventFCalc& e) {
        return std::make_tuple(e.mTick, e.mCount, e.mPopSpikeHeight, e.mPopSpikeArea, e.mSlope);
    });
}

} // namespace
} // namespace EvokedTest
