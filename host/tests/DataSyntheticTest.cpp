/*
 * Generates recordings from recipes and compares the samples with the events that the generator
 * reports beside them. The recipes set a few fields and leave the rest at their defaults, so the
 * tick arithmetic in the later tests rests on the default 10 kHz rate. The last test uses a second
 * path: spikes computed on demand behind a DataFile, located through ComputedSpikeTick and read
 * back through OpenSampleReader. There the held recording serves as the reference, first sample by
 * sample over two seconds and then for one spike near the largest 32-bit tick.
 */
#include "host/data/DataFile.h"
#include "host/data/SyntheticRecording.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

using namespace Host;

namespace {
// Channel 0 of one record, by reference into the recording, so the result lasts only as long as
// the recording passed in.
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
        // The temporary recording lives until the whole comparison has run, so the reference taken
        // from it is still good here. Kept in a variable, the same reference would dangle on the
        // next line.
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
    // 20 events a second over 2 s average 40. The jitter keeps its default in this recipe, so the
    // count is checked against a band of ten either way.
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
        // The three events of a stimulus stand together but not in tick order: the response at +30
        // comes before the population spike at +20. Code that walks the list cannot take the ticks
        // as sorted.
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
    // At 10 kHz this asks for 1e13 ticks, far more than a 32-bit tick count can hold (about
    // 2.1e9).
    synth.recordSeconds = 1e9;
    EXPECT_THROW(GenerateSynthetic(synth), std::invalid_argument);
    synth = {};
    synth.eventRate = 1e9;
    EXPECT_THROW(GenerateSynthetic(synth), std::invalid_argument);
}

// A record too long to hold is computed as it is read: its samples are those of the held
// recording of the same spikes, through the data file's sample reader, also beyond 2^30.
TEST(Synthetic, ComputedSpikesReadAsTheHeldOnesAndReachTheLastTick)
{
    SyntheticRecipe synth;
    synth.jitter = 0.0;
    synth.recordSeconds = 2.0;
    const SyntheticRecording held = GenerateSynthetic(synth);
    const int32_t ticks = held.recording.records[0]->LengthTicks();
    auto computed = ComRef<DataFile>::Adopt(new DataFile(ComputedSpikeRecording(synth, ticks)));
    std::vector<int32_t> peaks;
    for (const SyntheticEvent& e : held.events)
        peaks.push_back(e.tick);
    std::vector<int32_t> computedPeaks;
    // Spike ticks are asked for by index, with no list to bound them, so the loop ends at the
    // first one past the record. The ticks must therefore rise with k.
    for (int64_t k = 0; ComputedSpikeTick(synth, k) < ticks; ++k)
        computedPeaks.push_back(static_cast<int32_t>(ComputedSpikeTick(synth, k)));
    ASSERT_EQ(peaks.size(), computedPeaks.size());

    auto read = [](DataFile& file, int32_t from, int32_t count) {
        ComRef<IEnumFloatEx> reader;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda that
        // returns a vector cannot do. If no reader comes back, the result has no values.
        EXPECT_EQ(S_OK, file.OpenSampleReader(0, 0, MakeHostPosition(0, from), count, 0, reader.Out()));
        std::vector<float> values(static_cast<size_t>(count));
        LONG got = 0;
        if (reader)
            reader->Read(count, values.data(), &got);
        values.resize(static_cast<size_t>(got));
        return values;
    };
    // The held recording places its spikes by a running sum of intervals, so a peak may lie a
    // tick away; each spike's samples, from before its rise to the end of its tail, are the same.
    const std::vector<float> all = read(*computed.Get(), 0, ticks);
    ASSERT_EQ(static_cast<size_t>(ticks), all.size());
    for (size_t k = 0; k < peaks.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_LE(std::abs(peaks[k] - computedPeaks[k]), 1);
        const std::vector<float>& samples = Samples(held, 0);
        for (int32_t d = -6; d < 803; ++d) {
            // Each offset is applied to both peaks: with the held peak at 1000 and the computed
            // one at 1001, d = -6 compares sample 994 with 995. Offsets that leave the record on
            // either side are skipped.
            const int64_t h = int64_t{peaks[k]} + d, c = int64_t{computedPeaks[k]} + d;
            if (h >= 0 && c >= 0 && h < ticks && c < ticks) {
                ASSERT_EQ(samples[static_cast<size_t>(h)], all[static_cast<size_t>(c)]) << d;
            }
        }
    }

    // The longest record there can be: its count, its end, and a spike near the end as high as
    // the first.
    const int32_t longest = std::numeric_limits<int32_t>::max();
    auto huge = ComRef<DataFile>::Adopt(new DataFile(ComputedSpikeRecording(synth, longest)));
    HostRecordInfo info{};
    LONG count = 0;
    ASSERT_EQ(S_OK, huge->GetRecordInfo(0, &info));
    ASSERT_EQ(S_OK, huge->GetSampleCount(0, &info, 0, &count));
    EXPECT_EQ(longest, count);
    HostPosition latest{};
    ASSERT_EQ(S_OK, huge->GetLatestPosition(0, &latest));
    EXPECT_EQ(longest, latest.tick);
    int64_t late = 0;
    // Stops at the last spike whose tick lies below longest - 1000, which leaves at least 1000
    // ticks after the peak.
    while (ComputedSpikeTick(synth, late + 1) < longest - 1000)
        ++late;
    const int32_t at = static_cast<int32_t>(ComputedSpikeTick(synth, late));
    ASSERT_GT(at, 1 << 30);
    const std::vector<float> around = read(*huge.Get(), at - 5, 10);
    ASSERT_EQ(10u, around.size());
    EXPECT_EQ(Samples(held, 0)[static_cast<size_t>(peaks[0])], around[5]);
    EXPECT_EQ(around[5], *std::max_element(around.begin(), around.end()));
    // Ten samples are asked for from two ticks before the end; only the last two exist, and the
    // reader gives those instead of failing.
    EXPECT_EQ(2u, read(*huge.Get(), longest - 2, 10).size());
}
