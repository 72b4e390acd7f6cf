// The action-potential peak detector on plain arrays: rise and fall by more than Min Height,
// the width test, plateaus, the held position of an undecided candidate, online input, and
// a noisy train of action potentials with known peaks.
#include "engine/CAPPeakDet.h"
#include "engine/tests/ArraySources.h"

#include "host/data/SyntheticRecording.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <vector>

namespace CAPPeakDetTests {

using NX::Enum::EventPkStm;
using namespace NX::Enum::CAPPeakDet;
using AlgorithmTest::ArrayChannel;

struct Detector
{
    Detector(std::vector<float> samples, double minHeight, int32_t minWidthTicks = 0)
        : channel(std::move(samples))
    {
        params.mMinHeight = minHeight;
        params.mMinWidthTicks = minWidthTicks;
        state.mStepEnd = kRecordEndOffset;
    }

    std::vector<EventPkStm> Run()
    {
        return AlgorithmTest::Drive<EventPkStm>(
            state, [&](State& s, EventPkStm& out) { return Algorithm::Run(s, params, channel, out); },
            [&] { return channel.AtEnd(); });
    }

    Params params;
    State state{0};
    ArrayChannel channel;
};

std::vector<int32_t> Ticks(const std::vector<EventPkStm>& events)
{
    std::vector<int32_t> ticks;
    for (const EventPkStm& e : events)
        ticks.push_back(e.mTick);
    return ticks;
}

struct ShapeCase
{
    const char* what;
    std::vector<float> samples;
    double minHeight;
    int32_t minWidthTicks;
    std::vector<int32_t> peaks;
};

TEST(CAPPeakDet, DetectsPeaksThatRiseAndFallByMoreThanMinHeightAndAreWideEnough)
{
    const ShapeCase cases[] = {
        {"one peak", {0, 1, 4, 9, 4, 1, 0}, 3.0, 0, {3}},
        {"a plateau is reported at its first sample", {0, 2, 10, 10, 10, 3, 0}, 3.0, 0, {2}},
        {"a rise of exactly Min Height starts nothing", {0, 3, 3, -1, -2}, 3.0, 0, {}},
        {"a rise of just more than Min Height", {0, 3.5f, 0, 0}, 3.0, 0, {1}},
        {"a fall of exactly Min Height confirms nothing", {0, 5, 2, 2, 2}, 3.0, 0, {}},
        {"the last peak that never falls enough", {0, 9, 0, 0, 9, 8, 7}, 3.0, 0, {1}},
        {"a higher sample while falling moves the peak", {0, 9, 8, 12, 0}, 3.0, 0, {3}},
        {"fallen 5 ticks after the maximum passes width 10",
         {0, 0, 0, 0, 0, 10, 9, 9, 9, 9, 0, 0},
         3.0,
         10,
         {5}},
        {"fallen 4 ticks after the maximum is too narrow",
         {0, 0, 0, 0, 0, 10, 9, 9, 9, 0, 0, 0},
         3.0,
         10,
         {}},
        {"a narrow candidate is dropped and the next peak found",
         {0, 10, 0, 0, 0, 10, 9, 9, 9, 9, 0},
         3.0,
         10,
         {5}},
        {"a flat signal", std::vector<float>(50, 1.0f), 0.0, 0, {}},
        {"Min Height near 0 takes every local maximum",
         {0, 1, 0, 0, 2, 0},
         Params::kLeastMinHeight,
         0,
         {1, 4}},
        {"detection starts again after the sample that confirmed the fall",
         {0, 1, 0, 2, 0},
         Params::kLeastMinHeight,
         0,
         {1}},
    };
    // Blocks of one sample, of a few, and longer than the signal: the detector scans a block
    // at a time and must give the same events wherever the blocks end.
    for (const ShapeCase& c : cases)
        for (const size_t block : {1, 3, 1024}) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(block);
            Detector d(c.samples, c.minHeight, c.minWidthTicks);
            d.channel.SetBlock(block);
            const auto events = d.Run();
            EXPECT_EQ(c.peaks, Ticks(events));
            for (const EventPkStm& e : events) {
                EXPECT_EQ(EventPkStm::kPeak, e.mKind);
                EXPECT_EQ(0.0f, e.mTickFraction);
                EXPECT_EQ(c.samples[static_cast<size_t>(e.mTick)], e.mValue);
            }
            EXPECT_EQ(kRecordEndOffset, d.state.mPosition);
        }
}

Host::SyntheticRecording NoisyTrain()
{
    Host::SyntheticRecipe synth;
    synth.kind = Host::SyntheticKind::ActionPotentials;
    synth.seed = 7;
    synth.sampleRate = 10000.0;
    synth.recordSeconds = 3.0;
    synth.eventRate = 25.0;
    synth.noiseRms = 0.002;
    return Host::GenerateSynthetic(synth);
}

TEST(CAPPeakDet, FindsEveryPeakOfANoisyActionPotentialTrain)
{
    const auto train = NoisyTrain();
    Detector d(train.recording.records[0]->samples[0], 0.04);
    const auto events = d.Run();
    ASSERT_GT(train.events.size(), 50u);
    ASSERT_EQ(train.events.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i)
        EXPECT_NEAR(train.events[i].tick, events[i].mTick, 2) << "peak " << i;

    // Sample by sample, the same peaks, also at heights where the noise makes peaks, troughs
    // and runs of them.
    for (const double height : {0.04, 0.004, 0.0005}) {
        SCOPED_TRACE(height);
        const auto blocks = Detector(train.recording.records[0]->samples[0], height, 3).Run();
        Detector single(train.recording.records[0]->samples[0], height, 3);
        single.channel.SetBlock(1);
        const auto steps = single.Run();
        EXPECT_EQ(Ticks(blocks), Ticks(steps));
        ASSERT_EQ(blocks.size(), steps.size());
        for (size_t i = 0; i < blocks.size(); ++i)
            EXPECT_EQ(blocks[i].mValue, steps[i].mValue) << "peak " << i;
    }
}

TEST(CAPPeakDet, HoldsItsPositionBeforeAnUndecidedPeakAndGivesTheOfflineEventsOnline)
{
    const auto train = NoisyTrain();
    const std::vector<float>& samples = train.recording.records[0]->samples[0];
    const auto offline = Detector(samples, 0.04, 5).Run();

    // Online: the samples come in pieces of random size; the State goes on where it stopped.
    Detector online(samples, 0.04, 5);
    std::mt19937 random(3);
    std::vector<EventPkStm> events;
    size_t available = 0;
    size_t checkedFalling = 0;
    while (available < samples.size()) {
        available = std::min(samples.size(), available + 1 + random() % 300);
        online.channel.SetAvailable(available);
        if (available == samples.size())
            online.channel.Close();
        const auto got = online.Run();
        events.insert(events.end(), got.begin(), got.end());
        const State& s = online.state;
        if (s.mPhase == State::kFalling) {
            // Undecided: the walker may not pass the candidate.
            EXPECT_LE(s.mPosition, s.mPeak.mTick);
            ++checkedFalling;
        } else if (s.mPosition != kRecordEndOffset) {
            EXPECT_LE(s.mPosition, static_cast<int32_t>(available));
        }
        // No event still to come lies before the position.
        if (events.size() < offline.size()) {
            EXPECT_LE(s.mPosition, offline[events.size()].mTick);
        }
    }
    EXPECT_GT(checkedFalling, 0u);
    EXPECT_EQ(Ticks(offline), Ticks(events));
}

TEST(CAPPeakDet, StopsAtTheStepEndOnlyWhenNothingIsUndecided)
{
    // Peak at 5 whose fall comes after the step end at 7: the step runs on to the decision,
    // and holds a confirmed peak at or after the step end.
    Detector d({0, 1, 2, 3, 4, 10, 9, 9, 9, 0, 0, 0, 0, 0, 0, 0}, 3.0);
    d.state.mStepEnd = 7;
    EventPkStm out;
    ASSERT_TRUE(Algorithm::Run(d.state, d.params, d.channel, out));
    EXPECT_EQ(5, out.mTick);
    EXPECT_EQ(10, d.state.mPosition);
    // Nothing undecided: the next step stops at its step end, exactly there.
    d.state.mStepEnd = 12;
    EXPECT_FALSE(Algorithm::Run(d.state, d.params, d.channel, out));
    EXPECT_EQ(12, d.state.mPosition);
    EXPECT_EQ(12, d.channel.Position());

    // A higher maximum at the step end while falling: confirmed, then held for a later step.
    Detector late({0, 0, 9, 8, 12, 0, 0}, 3.0);
    late.state.mStepEnd = 4;
    EXPECT_FALSE(Algorithm::Run(late.state, late.params, late.channel, out));
    EXPECT_EQ(State::kConfirmed, late.state.mPhase);
    EXPECT_EQ(4, late.state.mPosition);
    late.state.mStepEnd = 20;
    ASSERT_TRUE(Algorithm::Run(late.state, late.params, late.channel, out));
    EXPECT_EQ(4, out.mTick);
    EXPECT_EQ(12.0, out.mValue);
}

TEST(CAPPeakDet, ReadsMinHeightAndMinWidthWithTheirDefaults)
{
    struct Case
    {
        const wchar_t* text;
        double minHeight, minWidth;
        int32_t widthTicks;
    };
    const Case cases[] = {
        {L"0.3 2", 0.3, 2.0, 20},
        {L"-1 -1", Params::kLeastMinHeight, -1.0, 0},
        {L"0 0", Params::kLeastMinHeight, 0.0, 0},
        {L"", Params::kLeastMinHeight, -1.0, 0},
        {L"5", 5.0, -1.0, 0},
        {L"5 0.04", 5.0, 0.04, 0},
        {L"5 0.05", 5.0, 0.05, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "text " << testing::PrintToString(std::wstring(c.text)));
        Params p;
        std::wistringstream in(c.text);
        p.Read(in);
        p.mTickInterval = 1e-4;
        p.DeriveTicks();
        EXPECT_EQ(c.minHeight, p.mMinHeight);
        EXPECT_EQ(c.minWidth, p.mMinWidth);
        EXPECT_EQ(c.widthTicks, p.mMinWidthTicks);
        EXPECT_EQ(0, p.mLimits.mLimitStartRecord);
        EXPECT_EQ(kRecordEndOffset, p.mLimits.mLimitEndTick);
    }
    Params p;
    std::wistringstream in(L"0.5 1.5 1 20 3 400");
    p.Read(in);
    std::wostringstream out;
    p.Write(out);
    Params back;
    std::wistringstream again(out.str());
    back.Read(again);
    EXPECT_EQ(0.5, back.mMinHeight);
    EXPECT_EQ(1.5, back.mMinWidth);
    EXPECT_EQ(20, back.mLimits.mLimitStartTick);
    EXPECT_EQ(400, back.mLimits.mLimitEndTick);
}

} // namespace CAPPeakDetTests

#include "engine/tests/ChainHarness.h"

namespace CAPPeakDetTests {

TEST(CAPPeakDet, TheEnumeratorGivesTheSameEventsHoweverItIsRead)
{
    const auto& train = ChainTest::TrainRecording();
    const std::vector<std::wstring> arguments = {L"cappeakdet 0 0.04 0.2"};
    const auto bulk = ChainTest::CheckReadsAgree<EventPkStm>(train.recording, arguments);
    for (int32_t r = 0; r < 2; ++r) {
        std::vector<int32_t> known;
        for (const auto& e : train.events)
            if (e.record == r)
                known.push_back(e.tick);
        ASSERT_EQ(known.size(), bulk[r].size()) << "record " << r;
        for (size_t i = 0; i < known.size(); ++i)
            EXPECT_NEAR(known[i], bulk[r][i].mTick, 2);
    }
    ChainTest::CheckOnlineAgrees<EventPkStm>(train.recording, arguments, bulk[0], 5);
}

TEST(CAPPeakDet, MinWidthBecomesTicksByDividingByTheMillisecondsPerTick)
{
    // At 10 kHz a Min Width of 2.65 ms is 26 ticks (2.65 / 0.1 + 0.5, truncated): a peak whose
    // signal has fallen by more than Min Height 13 ticks after its maximum is wide enough.
    Host::Recording recording;
    recording.channels.push_back({L"Vm", {}});
    Host::Record& record = recording.AddRecord(1.0 / 10000.0, 0.0);
    std::vector<float>& v = record.samples[0];
    v.assign(60, 0.0f);
    for (int32_t t = 16; t < 20; ++t)
        v[static_cast<size_t>(t)] = static_cast<float>(2 * (t - 15));
    v[20] = 10.0f;
    for (int32_t t = 21; t < 33; ++t)
        v[static_cast<size_t>(t)] = 8.0f;
    ChainTest::Chain<EventPkStm> chain(recording, ChainTest::CardiacChain({L"cappeakdet 0 3 2.65"}));
    chain.Initialise(0);
    EXPECT_EQ(std::vector<int32_t>{20}, Ticks(chain.Read(4)));
}

} // namespace CAPPeakDetTests
