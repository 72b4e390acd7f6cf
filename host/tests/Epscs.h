// A recording of downward synaptic currents in noise, for the tests of detection in noise:
// each event an instant fall and an exponential return, in amperes.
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
    std::vector<int32_t> onsets; // the tick of each event's fall
};

// count events of 25 to 40 pA falling from a baseline of -20 pA, 150 to 250 ms apart, each
// returning with a time constant of 4 ms, in Gaussian noise of noiseRms amperes.
inline Epscs GenerateEpscs(int count, double noiseRms, uint32_t seed = 7)
{
    Epscs e;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> noise(0.0, noiseRms);
    const double tau = 0.004 * e.rate;
    int32_t at = static_cast<int32_t>(0.05 * e.rate);
    for (int i = 0; i < count; ++i) {
        e.onsets.push_back(at);
        at += static_cast<int32_t>((0.15 + 0.1 * unit(random)) * e.rate);
    }
    e.samples.assign(static_cast<size_t>(at), 0.0f);
    std::vector<double> clean(e.samples.size(), -20e-12);
    for (int32_t onset : e.onsets) {
        const double amplitude = (25.0 + 15.0 * unit(random)) * 1e-12;
        for (int32_t t = onset; t < static_cast<int32_t>(clean.size()) && t < onset + 10 * tau; ++t)
            clean[static_cast<size_t>(t)] -= amplitude * std::exp(-(t - onset) / tau);
    }
    for (size_t t = 0; t < clean.size(); ++t)
        e.samples[t] = static_cast<float>(clean[t] + noise(random));
    return e;
}

// The recording as a CSV file: "Time (s)" with four decimals and "Im (pA)" with three.
inline std::string EpscsCsv(const Epscs& e)
{
    std::string text = "Time (s),Im (pA)\n";
    text.reserve(e.samples.size() * 18);
    char line[48];
    for (size_t t = 0; t < e.samples.size(); ++t) {
        std::snprintf(line, sizeof line, "%.4f,%.3f\n", static_cast<double>(t) / e.rate, e.samples[t] * 1e12);
        text += line;
    }
    return text;
}

} // namespace Host::Tests
