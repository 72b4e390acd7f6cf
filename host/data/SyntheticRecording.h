// Synthetic recordings with known events, for tests and examples. Everything is computed
// from its settings and seed with our own generator, so one seed gives the same samples on
// every machine and build. Levels are SI values (volts), as the host's samples are.
#pragma once

#include "host/data/Recording.h"

#include <cstdint>
#include <vector>

namespace Host {

enum class SyntheticKind {
    ActionPotentials,  // neuronal spikes: fast rise, exponential fall, after-hyperpolarisation
    CardiacPotentials, // cardiac action potentials: upstroke, plateau, repolarisation
    EvokedResponses,   // stimulus artefacts, each followed by an evoked response and a population spike
};

struct SyntheticRecipe
{
    SyntheticKind kind = SyntheticKind::ActionPotentials;
    uint32_t seed = 1;
    double sampleRate = 10000.0; // ticks per second
    int records = 1;
    double recordSeconds = 1.0;
    double baseline = -0.065; // V
    double amplitude = 0.1;   // V: spike height above the baseline, cardiac upstroke, or response depth
    double eventRate = 10.0;  // events (spikes, beats, stimuli) per second
    double jitter = 0.2;      // random part of each interval, as a fraction of the mean interval (0 to 0.9)
    double noiseRms = 0.0;    // V of Gaussian noise added to every sample
    double drift = 0.0;       // V per second of baseline drift
    // Spike and beat shape, in ms.
    double riseMs = 0.5;
    double decayMs = 1.0;
    double plateauMs = 200.0; // cardiac plateau
    // Evoked responses.
    double artefactAmplitude = 0.005; // V, first phase of the biphasic artefact
    double responseLatencyMs = 3.0;   // from stimulus to the response's minimum
    double popSpikeAmplitude = 0.002; // V, negative spike on the response; 0 for none
    double popSpikeLatencyMs = 2.0;   // from stimulus to the population spike's minimum
};

enum class SyntheticEventKind {
    Peak,            // spike or upstroke maximum
    Stimulus,        // artefact onset
    Response,        // minimum of the evoked response wave alone (stimulus + latency)
    PopulationSpike, // population spike minimum
};

struct SyntheticEvent
{
    SyntheticEventKind kind;
    int32_t record;
    int32_t tick;
    double value; // the noise-free signal at the tick (V)
};

struct SyntheticRecording
{
    Recording recording;                // one channel, "Vm", in volts shown as mV
    std::vector<SyntheticEvent> events; // in record and tick order
};

// Throws std::invalid_argument when the settings ask for nothing sensible (no samples, a
// rate or length that is not positive, more than 2^31 ticks a record).
SyntheticRecording GenerateSynthetic(const SyntheticRecipe& synth);

// One record of ticks ticks (up to 2^31 - 1) of the recipe's action potentials, too long to
// hold: its samples are computed when read. The spikes come evenly, one every 1 / eventRate
// seconds, spike k peaking at ComputedSpikeTick(synth, k); no jitter, noise or drift. Throws
// std::invalid_argument as GenerateSynthetic does, and for spikes closer than their own shape.
Recording ComputedSpikeRecording(const SyntheticRecipe& synth, int32_t ticks);
int64_t ComputedSpikeTick(const SyntheticRecipe& synth, int64_t k);

} // namespace Host
