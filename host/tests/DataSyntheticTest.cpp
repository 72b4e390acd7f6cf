#include "host/data/SyntheticRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace Host;

namespace {
const std::vector<float>& Samples(const SyntheticRecording& s, size_t record)
{
    return s.recording.records[record]->samples[0];
}
} // namespace

TEST(Synthetic, SameSeedSameRecordingOtherSeedOther)
{
    for (SyntheticKind kind : {SyntheticKind::ActionPotentials, SyntheticKind::CardiacPotentials,
                               SyntheticKind::EvokedResponses}) {
        SyntheticRecipe synth;
        synth.kind = kind;
        synth.seed = 42;
        synth.records = 2;
        synth.recordSeconds = 0.5;
        synth.noiseRms = 0.0005;
        const SyntheticRecording a = GenerateSynthetic(synth);
        const SyntheticRecording b = GenerateSynthetic(synth);
        ASSERT_EQ(a.recording.records.size(), 2u);
        for (size_t r = 0; r < 2; ++r)
            EXPECT_EQ(Samples(a, r), Samples(b, r));
        ASSERT_EQ(a.events.size(), b.events.size());
        for (size_t i = 0; i < a.events.size(); ++i)
            EXPECT_EQ(a.events[i].tick, b.events[i].tick);

        synth.seed = 43;
        EXPECT_NE(Samples(GenerateSynthetic(synth), 0), Samples(a, 0));
    }
}

TEST(Synthetic, SpikesPeakAtTheReportedTicks)
{
    SyntheticRecipe synth;
    synth.sampleRate = 20000.0;
    synth.recordSeconds = 2.0;
    synth.eventRate = 20.0;
    synth.baseline = -0.070;
    synth.amplitude = 0.090;
    const SyntheticRecording s = GenerateSynthetic(synth);
    const Record& rec = *s.recording.records[0];
    EXPECT_EQ(rec.LengthTicks(), 40000);
    EXPECT_DOUBLE_EQ(rec.secondsPerTick, 1.0 / 20000.0);
    EXPECT_EQ(s.recording.channels[0].unit.GetText(), L"mV");
    ASSERT_GE(s.events.size(), 30u);
    ASSERT_LE(s.events.size(), 50u);
    const std::vector<float>& v = rec.samples[0];
    for (const SyntheticEvent& e : s.events) {
        EXPECT_EQ(e.kind, SyntheticEventKind::Peak);
        ASSERT_GT(e.tick, 0);
        ASSERT_LT(e.tick + 1, rec.LengthTicks());
        EXPECT_NEAR(e.value, 0.020, 0.001); // baseline + amplitude, give or take the last AHP
        EXPECT_GT(v[e.tick], v[e.tick - 1]);
        EXPECT_GT(v[e.tick], v[e.tick + 1]);
    }
    EXPECT_NEAR(v[0], -0.070, 1e-7);
}

TEST(Synthetic, EvokedResponsesReportStimulusResponseAndPopulationSpike)
{
    SyntheticRecipe synth;
    synth.kind = SyntheticKind::EvokedResponses;
    synth.eventRate = 5.0;
    synth.jitter = 0.0;
    synth.baseline = 0.0;
    synth.amplitude = 0.001;
    const SyntheticRecording s = GenerateSynthetic(synth);
    const std::vector<float>& v = Samples(s, 0);
    int stimuli = 0;
    for (size_t i = 0; i < s.events.size(); ++i) {
        const SyntheticEvent& e = s.events[i];
        if (e.kind != SyntheticEventKind::Stimulus)
            continue;
        ++stimuli;
        EXPECT_NEAR(v[e.tick], synth.artefactAmplitude, 1e-6);
        EXPECT_NEAR(v[e.tick + 1], -synth.artefactAmplitude, 1e-4);
        ASSERT_LT(i + 2, s.events.size());
        EXPECT_EQ(s.events[i + 1].kind, SyntheticEventKind::Response);
        EXPECT_EQ(s.events[i + 1].tick, e.tick + 30); // 3 ms at 10 kHz
        EXPECT_EQ(s.events[i + 2].kind, SyntheticEventKind::PopulationSpike);
        EXPECT_EQ(s.events[i + 2].tick, e.tick + 20);
        EXPECT_LT(v[e.tick + 20], v[e.tick + 17]); // the population spike dips below its flank
        EXPECT_LT(v[e.tick + 20], v[e.tick + 23]);
    }
    EXPECT_EQ(stimuli, 5);
}

TEST(Synthetic, RejectsSpecsThatMakeNoSense)
{
    SyntheticRecipe synth;
    synth.sampleRate = 0.0;
    EXPECT_THROW(GenerateSynthetic(synth), std::invalid_argument);
    synth = {};
    synth.recordSeconds = -1.0;
    EXPECT_THROW(GenerateSynthetic(synth), std::invalid_argument);
    synth = {};
    synth.recordSeconds = 1e9;
    EXPECT_THROW(GenerateSynthetic(synth), std::invalid_argument);
    synth = {};
    synth.eventRate = 1e9;
    EXPECT_THROW(GenerateSynthetic(synth), std::invalid_argument);
}
