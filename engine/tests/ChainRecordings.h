// Recordings for the chain tests, made here from known shapes so that every event's tick is
// known: trains of cardiac action potentials (and their mirror images, which point down), and
// stimulated recordings with an artefact, a response peak and a population spike after each
// stimulus. Each record is longer than two chunks of the walker, and events are placed right
// at the chunk borders, so that snapshots are kept, resumed from and straddled.
#pragma once

#include "host/data/Recording.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace ChainTest {

inline constexpr int32_t kBorder = 100000; // the walker's chunk

// A small deterministic generator: uniform in [0, 1) and roughly normal noise.
class Noise
{
public:
    explicit Noise(uint32_t seed) : mState(seed * 2654435761u + 1u) {}
    double Uniform()
    {
        mState = mState * 1664525u + 1013904223u;
        return static_cast<double>(mState >> 8) / 16777216.0;
    }
    double Normal() // the sum of four uniforms, scaled to unit variance
    {
        return (Uniform() + Uniform() + Uniform() + Uniform() - 2.0) * std::sqrt(3.0);
    }

private:
    uint32_t mState;
};

struct TrainRecord
{
    std::vector<float> samples;
    std::vector<int32_t> onsets; // where each event's shape begins (a stimulus tick for evoked)
};

// Beats or stimuli every `interval` ticks on average (a quarter of that at random either way),
// with one placed so that it starts `lead` ticks before the first chunk border, lead + 2 before
// the second, and so on.
inline std::vector<int32_t> Onsets(int32_t length, int32_t interval, int32_t lead, Noise& noise)
{
    std::vector<int32_t> onsets;
    int32_t next = interval / 2;
    for (int32_t border = kBorder; border <= length; border += kBorder, lead += 2) {
        while (next < border - lead - interval) {
            onsets.push_back(next);
            next += static_cast<int32_t>(interval * (0.75 + 0.5 * noise.Uniform()));
        }
        onsets.push_back(border - lead);
        next = border - lead + interval;
    }
    while (next < length - interval) {
        onsets.push_back(next);
        next += static_cast<int32_t>(interval * (0.75 + 0.5 * noise.Uniform()));
    }
    return onsets;
}

// A cardiac action potential, x ms after its onset: the upstroke from -80 to +30 mV in 2 ms, a
// notch down to +14 mV, a plateau sinking to +10 mV, repolarisation to -85 mV and the recovery
// to -80 mV.
inline double CardiacShape(double x)
{
    if (x < 0.0)
        return -80.0;
    if (x < 2.0)
        return -80.0 + 55.0 * x;
    if (x < 6.0)
        return 30.0 - 4.0 * (x - 2.0);
    if (x < 150.0)
        return 14.0 - 4.0 * (x - 6.0) / 144.0;
    if (x < 250.0)
        return 10.0 - 95.0 * (x - 150.0) / 100.0;
    return -80.0 - 5.0 * std::exp(-(x - 250.0) / 30.0);
}

// Cardiac action potentials at 2 kHz, about 1.5 a second, with 0.3 mV of noise; the peak of
// each is 4 ticks after its onset. sign -1 gives the mirror image (every sample negated).
inline Host::Recording CardiacTrain(const std::vector<int32_t>& lengths, double sign, uint32_t seed,
                                    std::vector<TrainRecord>* records = nullptr)
{
    constexpr double kMsPerTick = 0.5;
    Host::Recording recording;
    recording.channels.push_back({L"Vm", {}});
    Noise noise(seed);
    for (int32_t length : lengths) {
        TrainRecord r;
        r.onsets = Onsets(length, 1300, 3, noise);
        r.samples.assign(static_cast<size_t>(length), 0.0f);
        size_t k = 0;
        for (int32_t t = 0; t < length; ++t) {
            while (k + 1 < r.onsets.size() && r.onsets[k + 1] <= t)
                ++k;
            const double x = (t - r.onsets[k]) * kMsPerTick;
            r.samples[static_cast<size_t>(t)] =
                static_cast<float>(sign * (CardiacShape(x) + 0.3 * noise.Normal()));
        }
        Host::Record& record = recording.AddRecord(kMsPerTick * 1e-3, 0.0);
        record.samples[0] = r.samples;
        if (records)
            records->push_back(std::move(r));
    }
    return recording;
}

// Stimulated responses at 10 kHz, about two stimuli a second: a biphasic artefact (+5 mV at the
// stimulus tick, -5 mV at the next), a population spike of -2 mV 3 ms after the stimulus between
// two positive humps, and a positive response peak of +1.5 mV 12 ms after it; 0.02 mV of noise.
inline Host::Recording EvokedTrain(const std::vector<int32_t>& lengths, uint32_t seed,
                                   std::vector<TrainRecord>* records = nullptr)
{
    constexpr double kMsPerTick = 0.1;
    Host::Recording recording;
    recording.channels.push_back({L"Vm", {}});
    Noise noise(seed);
    auto bump = [](double x, double at, double width) {
        return std::exp(-0.5 * (x - at) * (x - at) / (width * width));
    };
    for (int32_t length : lengths) {
        TrainRecord r;
        r.onsets = Onsets(length, 5000, 40, noise);
        r.samples.assign(static_cast<size_t>(length), 0.0f);
        for (int32_t t = 0; t < length; ++t)
            r.samples[static_cast<size_t>(t)] = static_cast<float>(0.02 * noise.Normal());
        for (int32_t s : r.onsets) {
            r.samples[static_cast<size_t>(s)] += 5.0f;
            if (s + 1 < length)
                r.samples[static_cast<size_t>(s) + 1] -= 5.0f;
            for (int32_t t = s + 2; t < std::min(length, s + 400); ++t) {
                const double x = (t - s) * kMsPerTick;
                const double v = 0.8 * bump(x, 1.8, 0.3) - 2.0 * bump(x, 3.0, 0.3) + 0.8 * bump(x, 4.2, 0.3) +
                                 1.5 * bump(x, 12.0, 2.0);
                r.samples[static_cast<size_t>(t)] += static_cast<float>(v);
            }
        }
        Host::Record& record = recording.AddRecord(kMsPerTick * 1e-3, 0.0);
        record.samples[0] = r.samples;
        if (records)
            records->push_back(std::move(r));
    }
    return recording;
}

} // namespace ChainTest
