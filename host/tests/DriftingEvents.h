// Recordings of isolated events on a baseline that drifts, for the tests of detection on a
// moving baseline: synaptic currents (inward or outward) or potentials, a rise and an
// exponential decay, spaced at least eight decays apart, on a baseline that drifts linearly or
// as a slow sine, in noise, all through a low-pass as recorded. Each comes with its truth: where
// each event starts, how far past a threshold it reaches and where its decay has ended.
#pragma once

#include "host/tests/Epscs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace Host::Tests {

struct DriftShape
{
    double rate = 20000.0;      // Hz
    double seconds = 30.0;      // length of the recording
    double baseline = -20.0;    // at the start, in the recording's unit (pA or mV)
    double direction = -1.0;    // -1: events go down (inward currents), +1 up
    double noise = 4.0;         // S.D. of the noise as recorded (after the filter)
    double lowPassHz = 2000.0;  // 0: none
    double driftPer10s = 0.0;   // linear drift, in the events' direction when positive
    double sineAmplitude = 0.0; // a slow sine drift instead, of this amplitude
    double sinePeriod = 15.0;   // s
    double riseMs = 0.5;
    double decayMs = 10.0;
    double smallest = 4.0; // the events' heights from the baseline, in noise S.D.s
    double largest = 20.0;
    uint32_t seed = 1;
};

struct DriftingEvents
{
    std::vector<float> samples;     // in the recording's unit
    std::vector<double> baseline;   // the baseline without events and noise, per tick
    std::vector<double> clean;      // the baseline and the events, filtered, without noise
    std::vector<int32_t> onsets;    // the tick of each event's start
    std::vector<int32_t> peaks;     // the tick of each event's extreme in clean
    std::vector<double> heights;    // each event's height from the baseline, signed (unit)
    std::vector<int32_t> decayEnds; // the tick where what is left of each event is one noise S.D.
};

inline double DriftBaseline(const DriftShape& s, double seconds)
{
    if (s.sineAmplitude != 0.0)
        return s.baseline + s.direction * s.sineAmplitude *
                                std::sin(2.0 * 3.14159265358979323846 * seconds / s.sinePeriod);
    return s.baseline + s.direction * s.driftPer10s * seconds / 10.0;
}

inline DriftingEvents GenerateDriftingEvents(const DriftShape& s)
{
    DriftingEvents e;
    std::mt19937 random(s.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double tau = s.decayMs * 1e-3 * s.rate;
    const double rise = s.riseMs * 1e-3 * s.rate;
    const auto ticks = static_cast<int32_t>(s.seconds * s.rate);
    // Eight to twelve decays apart, the first after 0.3 s of baseline.
    for (auto at = static_cast<int32_t>(0.3 * s.rate); at + static_cast<int32_t>(8 * tau) < ticks;
         at += static_cast<int32_t>((8.0 + 4.0 * unit(random)) * tau))
        e.onsets.push_back(at);
    e.baseline.resize(static_cast<size_t>(ticks));
    for (int32_t t = 0; t < ticks; ++t)
        e.baseline[static_cast<size_t>(t)] = DriftBaseline(s, t / s.rate);
    std::vector<double> events(static_cast<size_t>(ticks), 0.0);
    const double peakAt = tau * rise / (tau - rise) * std::log(tau / rise);
    const double scale = 1.0 / (std::exp(-peakAt / tau) - std::exp(-peakAt / rise));
    for (int32_t onset : e.onsets) {
        const double height = s.direction * s.noise * (s.smallest + (s.largest - s.smallest) * unit(random));
        e.heights.push_back(height);
        for (int32_t t = onset; t < ticks && t < onset + static_cast<int32_t>(12 * tau); ++t)
            events[static_cast<size_t>(t)] +=
                height * scale * (std::exp(-(t - onset) / tau) - std::exp(-(t - onset) / rise));
        e.decayEnds.push_back(
            onset + static_cast<int32_t>(
                        std::ceil(peakAt + tau * std::log(std::max(1.0, std::fabs(height) / s.noise)))));
    }
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> n(events.size());
    for (double& v : n)
        v = gauss(random);
    if (s.lowPassHz > 0.0) {
        Detail::LowPass(events, s.lowPassHz, s.rate);
        Detail::LowPass(n, s.lowPassHz, s.rate);
    }
    double squares = 0.0;
    for (double v : n)
        squares += v * v;
    const double gain = n.empty() ? 0.0 : s.noise / std::sqrt(squares / static_cast<double>(n.size()));
    e.clean.resize(events.size());
    e.samples.resize(events.size());
    for (size_t t = 0; t < events.size(); ++t) {
        e.clean[t] = e.baseline[t] + events[t];
        e.samples[t] = static_cast<float>(e.clean[t] + gain * n[t]);
    }
    for (int32_t onset : e.onsets) {
        int32_t peak = onset;
        for (int32_t t = onset; t < ticks && t < onset + static_cast<int32_t>(peakAt + tau); ++t)
            if (s.direction * (e.clean[static_cast<size_t>(t)] - e.baseline[static_cast<size_t>(t)]) >
                s.direction * (e.clean[static_cast<size_t>(peak)] - e.baseline[static_cast<size_t>(peak)]))
                peak = t;
        e.peaks.push_back(peak);
    }
    return e;
}

// The recording as a CSV file: "Time (s)" with five decimals and one column of the unit.
inline std::string DriftingEventsCsv(const DriftingEvents& e, double rate, const char* title)
{
    std::string text = std::string("Time (s),") + title + "\n";
    text.reserve(e.samples.size() * 18);
    char line[48];
    for (size_t t = 0; t < e.samples.size(); ++t) {
        std::snprintf(line, sizeof line, "%.5f,%.3f\n", static_cast<double>(t) / rate, e.samples[t]);
        text += line;
    }
    return text;
}

} // namespace Host::Tests
