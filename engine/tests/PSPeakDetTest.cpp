// The population-spike detector: peak-trough-peak triples on piecewise-linear arrays with
// known extremes, and on synthetic stimulated recordings checked against the extremes read
// off their samples.
#include "engine/ERStimDet.h"
#include "engine/PSPeakDet.h"
#include "engine/tests/EvokedTestSupport.h"
#include "host/data/SyntheticRecording.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace EvokedTest {
namespace {

using NX::Enum::EventPkStm;

// Straight lines through the given (tick, value) corners; flat before the first corner and
// after the last.
std::vector<float> Corners(std::initializer_list<std::pair<int32_t, float>> corners, size_t ticks = 200)
{
    std::vector<std::pair<int32_t, float>> c(corners);
    std::vector<float> v(ticks, c.front().second);
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        const auto [t0, v0] = c[i];
        const auto [t1, v1] = c[i + 1];
        for (int32_t t = t0; t <= t1; ++t)
            v[static_cast<size_t>(t)] =
                v0 + (v1 - v0) * static_cast<float>(t - t0) / static_cast<float>(t1 - t0);
    }
    for (size_t t = static_cast<size_t>(c.back().first); t < ticks; ++t)
        v[t] = c.back().second;
    return v;
}

std::vector<Point> DetectPopulationSpikes(const std::vector<float>& signal,
                                          const std::vector<int32_t>& stimuli,
                                          const std::wstring& args = L"pspeakdet 0 -1 -1 0 0 0 0")
{
    std::vector<float> stimulusChannel(signal.size(), 0.0f);
    for (int32_t t : stimuli)
        stimulusChannel[static_cast<size_t>(t)] = 10.0f;
    auto stimulusRecord = MakeRecord(stimulusChannel);
    auto signalRecord = MakeRecord(signal);
    auto stim = Enum::Make<NX::Enum::ERStimDet::Enumerator>(L"erstimdet 0 1 10 0 0 0 0 0 0 0");
    stim.Initialise(0, {SampleSource(stimulusRecord)});
    auto ps = Enum::Make<NX::Enum::PSPeakDet::Enumerator>(args);
    ps.Initialise(0, {SampleSource(signalRecord), stim.AsSource()});
    return Points(ReadAll<EventPkStm>(ps.Events().Get()));
}

// The clean spike twice: again from tick 100, raised to join the first.
std::vector<float> TwoSpikes(std::vector<float> v)
{
    const auto w = Corners({{110, 0}, {120, 3}, {130, -4}, {140, 2}, {199, -2}});
    const float lift = v[100] - w[100];
    for (size_t i = 100; i < 200; ++i)
        v[i] = w[i] + lift;
    return v;
}

TEST(PSPeakDet, FindsThePeakTroughPeakTriple)
{
    // Rise to a first peak, a trough, a second peak, then a slow fall to the end of the data.
    const auto clean = Corners({{10, 0}, {20, 3}, {30, -4}, {40, 2}, {199, -2}});
    const Point stim10{10, 1, 1.0};
    struct Case
    {
        const char* what;
        std::vector<float> signal;
        std::vector<int32_t> stimuli;
        std::wstring args;
        std::vector<Point> expected;
    };
    const std::wstring all = L"pspeakdet 0 -1 -1 0 0 0 0";
    const Case cases[] = {
        {"clean spike", clean, {10}, all, {stim10, {20, 2, 3.0}, {30, 2, -4.0}, {40, 2, 2.0}}},
        {"only falls", Corners({{10, 0}, {60, -5}, {199, -6}}), {10}, all, {stim10}},
        // The trough lies within the last 5 samples before the next stimulus.
        {"window cut by the next stimulus", clean, {10, 35}, all, {stim10, {35, 1, 1.0}}},
        {"window cut by search end", clean, {10}, L"pspeakdet 0 -1 25 0 0 0 0", {stim10}},
        {"first peak before search start", clean, {10}, L"pspeakdet 0 15 -1 0 0 0 0", {stim10}},
        {"first peak at search start",
         clean,
         {10},
         L"pspeakdet 0 10 -1 0 0 0 0",
         {stim10, {20, 2, 3.0}, {30, 2, -4.0}, {40, 2, 2.0}}},
        // Two spikes: heights (doubled) 3+4+3 = 10 for the first, 3+12+2 = 17 for the second
        // and 17 for the outer peaks with the deeper trough; the second wins the tie.
        {"second spike is higher",
         Corners({{10, 0}, {20, 3}, {30, -2}, {40, 3}, {50, -6}, {60, 2}, {199, -2}}),
         {10},
         all,
         {stim10, {40, 2, 3.0}, {50, 2, -6.0}, {60, 2, 2.0}}},
        // 3+12+1 = 16, 1+4+3 = 8, outer peaks over the deeper trough 3+12+3 = 18.
        {"outer peaks span the deeper trough",
         Corners({{10, 0}, {20, 3}, {30, -6}, {40, 1}, {50, -2}, {60, 3}, {199, -2}}),
         {10},
         all,
         {stim10, {20, 2, 3.0}, {30, 2, -6.0}, {60, 2, 3.0}}},
        {"two stimuli, two spikes",
         TwoSpikes(clean),
         {10, 100},
         all,
         {stim10,
          {20, 2, 3.0},
          {30, 2, -4.0},
          {40, 2, 2.0},
          {100, 1, 1.0},
          {120, 2, 0},
          {130, 2, 0},
          {140, 2, 0}}},
    };
    for (const Case& c : cases) {
        auto got = DetectPopulationSpikes(c.signal, c.stimuli, c.args);
        auto expected = c.expected;
        // Where the expected value is left 0, take the sample there.
        for (Point& p : expected)
            if (p.kind == 2 && p.value == 0)
                p.value = c.signal[static_cast<size_t>(p.tick)];
        EXPECT_EQ(got, expected) << c.what;
    }
}

TEST(PSPeakDet, CandidateRuleAndReduction)
{
    using NX::Enum::PSPeakDet::Algorithm;
    using NX::Enum::PSPeakDet::State;
    State s;
    // A minimum first is held but dropped: the first kept extreme is a peak.
    Algorithm::AddCandidate(s, {5, -1.0f}, false, true);
    EXPECT_EQ(s.mCandidateCount, 0);
    Algorithm::AddCandidate(s, {6, 1.0f}, true, true); // a plateau counts as a peak
    EXPECT_EQ(s.mCandidateCount, 1);
    Algorithm::AddCandidate(s, {7, 2.0f}, true, false); // a higher peak replaces it
    EXPECT_EQ(s.mCandidates[0].mTick, 7);
    Algorithm::AddCandidate(s, {8, 2.0f}, true, true); // not a pure minimum, not higher
    EXPECT_EQ(s.mCandidateCount, 1);
    EXPECT_EQ(s.mCandidates[0].mTick, 7);
    Algorithm::AddCandidate(s, {9, -3.0f}, false, true);
    Algorithm::AddCandidate(s, {10, -4.0f}, false, true); // deeper trough replaces
    Algorithm::AddCandidate(s, {11, 1.0f}, true, false);
    Algorithm::AddCandidate(s, {12, -1.0f}, false, true);
    Algorithm::AddCandidate(s, {13, 5.0f}, true, false); // five: reduce
    // A = 2+8+1 = 11, B = 1+2+5 = 8, C = 2+8+5 = 15: outer peaks over the deeper trough.
    ASSERT_EQ(s.mCandidateCount, 3);
    EXPECT_EQ(s.mCandidates[0].mTick, 7);
    EXPECT_EQ(s.mCandidates[1].mTick, 10);
    EXPECT_EQ(s.mCandidates[2].mTick, 13);
}

Host::SyntheticRecording PopulationSpikeRecords(int records, double seconds)
{
    Host::SyntheticRecipe synth;
    synth.kind = Host::SyntheticKind::EvokedResponses;
    synth.seed = 5;
    synth.sampleRate = 10000.0;
    synth.records = records;
    synth.recordSeconds = seconds;
    synth.amplitude = -0.001;        // a positive response wave of 1 mV, top 3 ms after the stimulus
    synth.popSpikeAmplitude = 0.003; // a population spike of 3 mV 2 ms after it, on the response's rise
    return Host::GenerateSynthetic(synth);
}

// For every stimulus: the stimulus, then the first peak (highest sample from 0.5 ms on before
// the known population-spike minimum), the minimum, and the second peak (highest sample in
// the 4 ms after it), read off the samples.
std::vector<Point> ExpectedSpikes(const Host::SyntheticRecording& synthetic, int32_t record)
{
    const auto& samples = synthetic.recording.records[static_cast<size_t>(record)]->samples[0];
    auto at = [&](int32_t t) { return samples[static_cast<size_t>(t)]; };
    auto highest = [&](int32_t from, int32_t to) {
        int32_t best = from;
        for (int32_t t = from; t < to; ++t)
            if (at(t) > at(best))
                best = t;
        return best;
    };
    std::vector<Point> out;
    int32_t stimulus = -1;
    for (const auto& e : synthetic.events) {
        if (e.record != record)
            continue;
        if (e.kind == Host::SyntheticEventKind::Stimulus) {
            stimulus = e.tick;
            out.push_back({e.tick, 1, 1.0});
        } else if (e.kind == Host::SyntheticEventKind::PopulationSpike) {
            const int32_t trough = e.tick;
            const int32_t first = highest(stimulus + 5, trough);
            const int32_t second = highest(trough + 1, trough + 40);
            for (int32_t t : {first, trough, second})
                out.push_back({t, 2, double(at(t))});
        }
    }
    return out;
}

struct SpikeChain
{
    Enum stim;
    Enum ps;
};

SpikeChain MakeSpikeChain(const Host::RecordPtr& record, int32_t index)
{
    SpikeChain c{Enum::Make<NX::Enum::ERStimDet::Enumerator>(L"erstimdet 0 0.003 1 0 0 0 0 0 0 0"),
                 Enum::Make<NX::Enum::PSPeakDet::Enumerator>(L"pspeakdet 0 0.5 10 0 0 0 0")};
    c.stim.Initialise(index, {SampleSource(record)}, record->secondsPerTick);
    c.ps.Initialise(index, {SampleSource(record), c.stim.AsSource()}, record->secondsPerTick);
    return c;
}

TEST(PSPeakDet, FindsThePopulationSpikeOfEveryStimulus)
{
    const auto synthetic = PopulationSpikeRecords(2, 1.0);
    for (int32_t r = 0; r < 2; ++r) {
        auto chain = MakeSpikeChain(synthetic.recording.records[static_cast<size_t>(r)], r);
        const auto expected = ExpectedSpikes(synthetic, r);
        ASSERT_GT(expected.size(), 20u);
        EXPECT_EQ(Points(ReadAll<EventPkStm>(chain.ps.Events().Get())), expected) << "record " << r;
    }
}

TEST(PSPeakDet, ConsistentForwardsBackwardsAndAfterSeeks)
{
    const auto synthetic = PopulationSpikeRecords(1, 25.0); // windows across snapshot chunk ends
    auto chain = MakeSpikeChain(synthetic.recording.records[0], 0);
    ExpectConsistentReads<EventPkStm>(chain.ps.Events().Get(), chain.ps.Calc(), [](const EventPkStm& e) {
        return Point{e.mTick, e.mKind, e.mValue};
    });
    chain.ps.Calc()->SetStartPosition(0);
    EXPECT_EQ(Points(ReadAll<EventPkStm>(chain.ps.Events().Get())), ExpectedSpikes(synthetic, 0));
}

} // namespace
} // namespace EvokedTest
