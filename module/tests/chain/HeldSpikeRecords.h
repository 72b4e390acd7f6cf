// Records of computed spikes whose first record is held in memory, as a recording's are: a long
// analysis over records that need no room of their own, its first record drawn as recorded.
#pragma once

#include "host/data/SyntheticRecording.h"

#include <cstddef>
#include <cstdint>

namespace ChainTests {

inline Host::Recording SpikeRecordsFirstHeld(const Host::SyntheticRecipe& synth, int records, int32_t ticks)
{
    Host::Recording recording = Host::ComputedSpikeRecording(synth, ticks);
    const Host::Record computed = *recording.records[0];
    for (int r = 1; r < records; ++r) {
        Host::Record& next = recording.AddRecord(1.0 / synth.sampleRate, r * ticks / synth.sampleRate);
        next.generator = computed.generator;
        next.generatedTicks = computed.generatedTicks;
    }
    Host::Record& first = *recording.records[0];
    first.samples[0].resize(static_cast<size_t>(ticks));
    computed.ReadSamples(0, 0, ticks, first.samples[0].data());
    first.generator.reset();
    first.generatedTicks = 0;
    return recording;
}

} // namespace ChainTests
