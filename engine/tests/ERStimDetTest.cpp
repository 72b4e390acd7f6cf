// The stimulus artefact detector over sample arrays with hand-placed artefacts, and over
// synthetic stimulated recordings whose stimulus ticks are known.
#include "engine/ERStimDet.h"
#include "engine/tests/EvokedTestSupport.h"
#include "host/data/SyntheticRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

namespace EvokedTest {
namespace {

using NX::Enum::EventPkStm;
using NX::Enum::ERStimDet::Enumerator;

std::wstring StimArgs(double height, double width, double skip = 0, double gap = 0, int one = 0,
                      const wchar_t* limits = L"0 0 0 0")
{
    std::wostringstream s;
    s << L"erstimdet 0 " << height << L' ' << width << L' ' << skip << L' ' << gap << L' ' << one << L' '
      << limits;
    return s.str();
}

// Samples at 1 kHz: a flat line with the given (tick, value) samples set.
std::vector<float> Flat(int32_t ticks, std::initializer_list<std::pair<int32_t, float>> set)
{
    std::vector<float> v(static_cast<size_t>(ticks), 0.0f);
    for (auto [t, x] : set)
        v[static_cast<size_t>(t)] = x;
    return v;
}

std::vector<int32_t> StimulusTicks(const std::wstring& args, std::vector<float> samples)
{
    auto record = MakeRecord(std::move(samples));
    auto e = Enum::Make<Enumerator>(args);
    e.Initialise(0, {SampleSource(record)});
    std::vector<int32_t> ticks;
    for (const auto& ev : ReadAll<EventPkStm>(e.Events().Get())) {
        EXPECT_EQ(ev.mKind, EventPkStm::kStimulus);
        EXPECT_EQ(ev.mValue, 1.0);
        EXPECT_EQ(ev.mTickFraction, 0.0f);
        ticks.push_back(ev.mTick);
    }
    return ticks;
}

TEST(ERStimDet, FindsArtefactsByHeightAndWidth)
{
    struct Case
    {
        const char* what;
        std::wstring args;
        std::vector<float> samples;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"one-sample spike up", StimArgs(1, 10), Flat(100, {{50, 5.0f}}), {50}},
        {"one-sample spike down", StimArgs(1, 10), Flat(100, {{50, -5.0f}}), {50}},
        {"below height", StimArgs(6, 10), Flat(100, {{50, 5.0f}}), {}},
        {"rise of exactly height", StimArgs(5, 10), Flat(100, {{50, 5.0f}}), {50}},
        // A plateau of four samples: the extreme is its first sample, the fall comes 4 ticks
        // later, which needs a width of at least 8 ticks.
        {"plateau within width", StimArgs(1, 8), Flat(100, {{50, 5}, {51, 5}, {52, 5}, {53, 5}}), {50}},
        {"plateau a tick too wide", StimArgs(1, 7), Flat(100, {{50, 5}, {51, 5}, {52, 5}, {53, 5}}), {}},
        {"no width limit",
         StimArgs(1, -2),
         Flat(100, {{50, 5}, {51, 5}, {52, 5}, {53, 5}, {54, 5}, {55, 5}}),
         {50}},
        {"zero width rejects all", StimArgs(1, 0), Flat(100, {{50, 5.0f}}), {}},
        // The extreme follows a rising artefact to its top.
        {"two-step rise", StimArgs(1, 10), Flat(100, {{50, 2}, {51, 6}}), {51}},
        {"fall still open at the end", StimArgs(1, 10), Flat(100, {{98, 1}, {99, 5}}), {}},
        {"skip: extreme at the skip count", StimArgs(1, 10, 20), Flat(100, {{20, 5.0f}}), {}},
        {"skip: a tick later", StimArgs(1, 10, 20), Flat(100, {{21, 5.0f}}), {21}},
        // The second spike is dropped and not remembered, so the third counts from the first.
        {"minimum gap",
         StimArgs(1, 10, 0, 10),
         Flat(200, {{100, 5}, {105, 5}, {110, 5}, {115, 5}}),
         {100, 110}},
        {"one per block", StimArgs(1, 10, 0, 0, 1), Flat(300, {{100, 5}, {200, 5}}), {100}},
        {"up and down artefacts",
         StimArgs(1, 10),
         Flat(300, {{100, 5}, {150, -5}, {200, 5}}),
         {100, 150, 200}},
        // A NaN before any artefact does not hold the detector.
        {"NaN at the start",
         StimArgs(1, 10),
         Flat(100, {{0, std::numeric_limits<float>::quiet_NaN()}, {50, 5}}),
         {50}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StimulusTicks(c.args, c.samples), c.expected) << c.what;
}

TEST(ERStimDet, DefaultsAndArgumentText)
{
    NX::Enum::ERStimDet::Params p;
    for (int i = 0; i < 5; ++i) {
        double v = -1.0;
        p.AccessParam(i, &v, true);
    }
    EXPECT_EQ(p.mHeight, 1.0);
    EXPECT_EQ(p.mWidthMs, 10.0);
    EXPECT_EQ(p.mSkipMs, 0.0);
    EXPECT_EQ(p.mMinGapMs, 0.0);
    EXPECT_FALSE(p.mOneStimPerBlock);
    double v = 0.7;
    p.AccessParam(4, &v, true);
    v = 0.0;
    p.AccessParam(4, &v, false);
    EXPECT_EQ(v, 1.0);

    // Tick counts at 1 kHz: rounded half up; a negative width means no limit, a negative
    // skip is 0, a negative gap stays.
    p.mTickInterval = 0.001;
    p.mWidthMs = -2.0;
    p.mSkipMs = -3.0;
    p.mMinGapMs = -4.0;
    p.ComputeTicks();
    EXPECT_EQ(p.mWidthTicks, kRecordEndOffset);
    EXPECT_EQ(p.mSkipTicks, 0);
    EXPECT_EQ(p.mMinGapTicks, -3);
    p.mWidthMs = 2.5;
    p.ComputeTicks();
    EXPECT_EQ(p.mWidthTicks, 3);
}

Host::SyntheticRecipe StimulatedSpec()
{
    Host::SyntheticRecipe synth;
    synth.kind = Host::SyntheticKind::EvokedResponses;
    synth.seed = 7;
    synth.sampleRate = 10000.0;
    synth.records = 3;
    synth.recordSeconds = 1.0;
    synth.amplitude = -0.002; // a positive response wave of 2 mV, lower than the artefact
    synth.artefactAmplitude = 0.005;
    synth.popSpikeAmplitude = 0.0;
    return synth;
}

std::vector<std::vector<int32_t>> KnownStimuli(const Host::SyntheticRecording& synthetic)
{
    std::vector<std::vector<int32_t>> ticks(synthetic.recording.records.size());
    for (const auto& e : synthetic.events)
        if (e.kind == Host::SyntheticEventKind::Stimulus)
            ticks[static_cast<size_t>(e.record)].push_back(e.tick);
    return ticks;
}

std::vector<std::vector<int32_t>> DetectStimuli(const Host::SyntheticRecording& synthetic,
                                                const std::wstring& args)
{
    auto e = Enum::Make<Enumerator>(args);
    std::vector<std::vector<int32_t>> found;
    for (size_t r = 0; r < synthetic.recording.records.size(); ++r) {
        const auto& record = synthetic.recording.records[r];
        e.Initialise(static_cast<int32_t>(r), {SampleSource(record)}, record->secondsPerTick);
        found.emplace_back();
        for (const auto& ev : ReadAll<EventPkStm>(e.Events().Get()))
            found.back().push_back(ev.mTick);
    }
    return found;
}

TEST(ERStimDet, FindsEveryStimulusOfASyntheticRecording)
{
    const auto synthetic = Host::GenerateSynthetic(StimulatedSpec());
    const auto known = KnownStimuli(synthetic);
    ASSERT_GT(known[0].size(), 5u);

    // Height 3 mV (the response wave is 2 mV), width 1 ms.
    EXPECT_EQ(DetectStimuli(synthetic, StimArgs(0.003, 1)), known);

    // A minimum gap of 150 ms: the first of every stimulus closer than that to the previous
    // delivered one is dropped.
    auto gapped = known;
    for (auto& ticks : gapped) {
        std::vector<int32_t> kept;
        for (int32_t t : ticks)
            if (kept.empty() || t - kept.back() >= 1500)
                kept.push_back(t);
        ticks = kept;
    }
    EXPECT_NE(gapped, known);
    EXPECT_EQ(DetectStimuli(synthetic, StimArgs(0.003, 1, 0, 150)), gapped);

    // One per block: the first stimulus of every record.
    std::vector<std::vector<int32_t>> first;
    for (const auto& ticks : known)
        first.push_back({ticks.front()});
    EXPECT_EQ(DetectStimuli(synthetic, StimArgs(0.003, 1, 0, 0, 1)), first);
}

TEST(ERStimDet, ConsistentForwardsBackwardsAndAfterSeeks)
{
    // Long enough for several snapshot chunks.
    auto synth = StimulatedSpec();
    synth.records = 1;
    synth.recordSeconds = 35.0;
    const auto synthetic = Host::GenerateSynthetic(synth);
    const auto& record = synthetic.recording.records[0];
    auto e = Enum::Make<Enumerator>(StimArgs(0.003, 1));
    e.Initialise(0, {SampleSource(record)}, record->secondsPerTick);
    ExpectConsistentReads<EventPkStm>(e.Events().Get(), e.Calc(),
                                      [](const EventPkStm& ev) { return ev.mTick; });
    e.Calc()->SetStartPosition(0);
    std::vector<int32_t> ticks;
    for (const auto& ev : ReadAll<EventPkStm>(e.Events().Get()))
        ticks.push_back(ev.mTick);
    EXPECT_EQ(ticks, KnownStimuli(synthetic)[0]);
}

// At 1 kHz, a stimulus every 2 s from 1 s: a biphasic artefact (5 mV down, then 5 mV up) and a
// response that rises 1.5 mV within 3 ms and settles 0.8 mV up until the next stimulus. The
// upward tracker waits for the response to fall back, which it never does; the next artefact
// is completed by the downward one.
std::vector<float> Responses(int32_t ticks, std::vector<int32_t>& stimuli)
{
    std::vector<float> v(static_cast<size_t>(ticks), 0.0f);
    for (int32_t s = 1000; s < ticks; s += 2000)
        stimuli.push_back(s);
    for (size_t i = 0; i < stimuli.size(); ++i) {
        const int32_t s = stimuli[i];
        const int32_t next = i + 1 < stimuli.size() ? stimuli[i + 1] : ticks;
        v[static_cast<size_t>(s)] -= 5.0f;
        v[static_cast<size_t>(s) + 1] += 5.0f;
        for (int32_t t = s + 3; t < next; ++t)
            v[static_cast<size_t>(t)] += static_cast<float>(0.8 + 0.7 * std::exp(-(t - s - 3) / 10.0));
        for (int32_t t = next; t < std::min(ticks, next + 2); ++t)
            v[static_cast<size_t>(t)] += 0.8f; // the artefact rides on the settled response
    }
    return v;
}

TEST(ERStimDet, NoStimulusIsLostWhileTheOtherDirectionWaitsPastTheStepEnd)
{
    struct Case
    {
        const char* what;
        std::vector<float> samples;
        double secondsPerTick;
        std::wstring args;
        std::vector<int32_t> stimuli;
    };
    std::vector<Case> cases;
    {
        // A rise of 3 mV that stays up keeps the upward tracker waiting for its fall across the
        // chunk border; a downward artefact beyond the border is complete before it.
        Case c{"a downward artefact while the upward tracker waits",
               std::vector<float>(300000, 0.0f),
               0.001,
               StimArgs(1, 10),
               {100500}};
        for (size_t t = 99000; t < c.samples.size(); ++t)
            c.samples[t] = 3.0f;
        c.samples[100500] = -2.0f;
        cases.push_back(std::move(c));
    }
    {
        // Every first stimulus after a chunk border was lost.
        Case c{"300 s at 1 kHz, a stimulus every 2 s", {}, 0.001, StimArgs(-1, -1), {}};
        c.samples = Responses(300000, c.stimuli);
        cases.push_back(std::move(c));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = MakeRecord(c.samples, c.secondsPerTick);
        auto e = Enum::Make<Enumerator>(c.args);
        e.Initialise(0, {SampleSource(record)}, c.secondsPerTick);
        std::vector<int32_t> ticks;
        for (const auto& ev : ReadAll<EventPkStm>(e.Events().Get()))
            ticks.push_back(ev.mTick);
        EXPECT_EQ(c.stimuli, ticks);
    }
}

} // namespace
} // namespace EvokedTest
