// A recording of downward synaptic currents in noise, for the tests of detection in noise:
// each event a fall (instant, or with a rise time) and an exponential return, in amperes.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace Host::Tests {

struct Epscs
{
    double rate = 10000.0; // Hz
    std::vector<float> samples;
    std::vector<int32_t> onsets;    // the tick of each event's fall
    std::vector<double> amplitudes; // each event's depth below the baseline (A), noise-free
};

// What the currents look like and how they are recorded; the defaults are the quick currents of
// GenerateEpscs(count, noiseRms).
struct EpscShape
{
    double rate = 10000.0;     // Hz
    double baseline = -20e-12; // A
    double smallestPa = 25.0;  // depth of the smallest current
    double spreadPa = 15.0;    // the largest is this much deeper
    double shortestGap = 0.15; // s from one onset to the next
    double gapSpread = 0.1;    // s: the longest gap is this much longer
    double riseMs = 0.0;       // 0: an instant fall
    double decayMs = 4.0;      // time constant of the return
    double lowPassHz = 0.0;    // 0: unfiltered; else four-pole low-pass of signal and noise
};

namespace Detail {

// Four equal first-order sections whose combined corner lies at cornerHz, as a recording's
// Gaussian-like anti-alias filter: no overshoot, noise correlated over a few samples.
inline void LowPass(std::vector<double>& x, double cornerHz, double rate)
{
    const int poles = 4;
    const double poleHz = cornerHz / std::sqrt(std::pow(2.0, 1.0 / poles) - 1.0);
    const double a = 1.0 - std::exp(-2.0 * 3.14159265358979323846 * poleHz / rate);
    for (int p = 0; p < poles; ++p) {
        double y = x.empty() ? 0.0 : x[0];
        for (double& v : x)
            v = y += a * (v - y);
    }
}

} // namespace Detail

// count events falling from the shape's baseline by depths drawn evenly from its smallest on,
// onsets drawn evenly from its shortest gap apart, in Gaussian noise of noiseRms amperes (as
// recorded: after the filter, when there is one).
inline Epscs GenerateEpscs(int count, double noiseRms, uint32_t seed, const EpscShape& shape)
{
    Epscs e;
    e.rate = shape.rate;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, noiseRms);
    const double tau = shape.decayMs * 1e-3 * e.rate;
    const double rise = shape.riseMs * 1e-3 * e.rate;
    int32_t at = static_cast<int32_t>(0.05 * e.rate);
    for (int i = 0; i < count; ++i) {
        e.onsets.push_back(at);
        at += static_cast<int32_t>((shape.shortestGap + shape.gapSpread * unit(random)) * e.rate);
    }
    e.samples.assign(static_cast<size_t>(at), 0.0f);
    std::vector<double> clean(e.samples.size(), shape.baseline);
    // A rise: the difference of two exponentials, scaled so that its trough is the depth.
    const double peakAt = rise > 0.0 ? tau * rise / (tau - rise) * std::log(tau / rise) : 0.0;
    const double scale = rise > 0.0 ? 1.0 / (std::exp(-peakAt / tau) - std::exp(-peakAt / rise)) : 1.0;
    for (int32_t onset : e.onsets) {
        const double amplitude = (shape.smallestPa + shape.spreadPa * unit(random)) * 1e-12;
        e.amplitudes.push_back(amplitude);
        for (int32_t t = onset; t < static_cast<int32_t>(clean.size()) && t < onset + 10 * tau; ++t) {
            const double fall = rise > 0.0
                                    ? scale * (std::exp(-(t - onset) / tau) - std::exp(-(t - onset) / rise))
                                    : std::exp(-(t - onset) / tau);
            clean[static_cast<size_t>(t)] -= amplitude * fall;
        }
    }
    if (shape.lowPassHz <= 0.0) {
        for (size_t t = 0; t < clean.size(); ++t)
            e.samples[t] = static_cast<float>(clean[t] + noise(random));
        return e;
    }
    // Filtered: the signal as the filter passes it, and noise scaled to noiseRms once filtered.
    std::vector<double> n(clean.size());
    for (double& v : n)
        v = noise(random);
    Detail::LowPass(clean, shape.lowPassHz, e.rate);
    Detail::LowPass(n, shape.lowPassHz, e.rate);
    double squares = 0.0;
    for (double v : n)
        squares += v * v;
    const double gain = n.empty() || squares <= 0.0 ? 0.0 : noiseRms / std::sqrt(squares / n.size());
    for (size_t t = 0; t < clean.size(); ++t)
        e.samples[t] = static_cast<float>(clean[t] + gain * n[t]);
    return e;
}

// count events of 25 to 40 pA falling from a baseline of -20 pA, 150 to 250 ms apart, each
// returning with a time constant of 4 ms, in Gaussian noise of noiseRms amperes.
inline Epscs GenerateEpscs(int count, double noiseRms, uint32_t seed = 7)
{
    return GenerateEpscs(count, noiseRms, seed, EpscShape());
}

// Currents of 10 to 60 pA falling from -20 pA with a rise of 0.2 ms and a decay of 20 ms, 50 to
// 200 ms apart (some on the decay of the one before), sampled at rate, through a low-pass at
// lowPassHz (0: none).
inline EpscShape SlowCurrents(double rate, double lowPassHz)
{
    EpscShape shape;
    shape.rate = rate;
    shape.smallestPa = 10.0;
    shape.spreadPa = 50.0;
    shape.shortestGap = 0.05;
    shape.gapSpread = 0.15;
    shape.riseMs = 0.2;
    shape.decayMs = 20.0;
    shape.lowPassHz = lowPassHz;
    return shape;
}

// The recording as a CSV file: "Time (s)" with four decimals (five above 10 kHz) and "Im (pA)"
// with three.
inline std::string EpscsCsv(const Epscs& e)
{
    std::string text = "Time (s),Im (pA)\n";
    text.reserve(e.samples.size() * 18);
    const char* format = e.rate > 10000.0 ? "%.5f,%.3f\n" : "%.4f,%.3f\n";
    char line[48];
    for (size_t t = 0; t < e.samples.size(); ++t) {
        std::snprintf(line, sizeof line, format, static_cast<double>(t) / e.rate, e.samples[t] * 1e12);
        text += line;
    }
    return text;
}

} // namespace Host::Tests
