// Recordings as an amplifier leaves them: the signal and the noise through the amplifier's
// 4-pole Bessel low-pass, an analog filter (modelled at eight times the sample rate, so that a
// corner near the sample rate's half filters as it would), then sampled; or unfiltered (white).
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

namespace Host::Tests {

// A 4-pole Bessel low-pass with its gain 3 dB down at cornerHz, made by the bilinear transform
// (warped so that the corner stays where it is) at rate, as two second-order sections.
class BesselLowPass
{
public:
    BesselLowPass(double cornerHz, double rate)
    {
        // The poles of the analog filter whose gain is 3 dB down at 1 rad/s, in pairs.
        const double poles[2][2] = {{-0.99520876, 1.25710574}, {-1.37006783, 0.41024972}};
        const double c = 2.0 * rate;
        const double w = c * std::tan(3.14159265358979323846 * cornerHz / rate);
        for (int k = 0; k < 2; ++k) {
            const double a0 = (poles[k][0] * poles[k][0] + poles[k][1] * poles[k][1]) * w * w;
            const double a1 = -2.0 * poles[k][0] * w;
            const double d = c * c + a1 * c + a0;
            Section& s = mSections[k];
            s.b0 = a0 / d;
            s.b1 = 2.0 * a0 / d;
            s.b2 = a0 / d;
            s.a1 = 2.0 * (a0 - c * c) / d;
            s.a2 = (c * c - a1 * c + a0) / d;
        }
    }

    // As if x had always come in.
    void Settle(double x)
    {
        for (Section& s : mSections) {
            // The steady state of the transposed form for a constant input (unit gain at 0 Hz).
            s.z1 = x * (1.0 - s.b0);
            s.z2 = x * (s.b2 - s.a2);
        }
    }

    double Step(double x)
    {
        for (Section& s : mSections) {
            const double y = s.b0 * x + s.z1;
            s.z1 = s.b1 * x - s.a1 * y + s.z2;
            s.z2 = s.b2 * x - s.a2 * y;
            x = y;
        }
        return x;
    }

private:
    struct Section
    {
        double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
        double z1 = 0, z2 = 0;
    };
    Section mSections[2];
};

struct AmplifierRecording
{
    std::vector<double> clean; // the signal as sampled, without noise
    std::vector<double> noise; // the noise as sampled, of RMS 1 over the record
};

// count samples at rate: signal (seconds from the first sample -> value) and Gaussian noise,
// each through the low-pass at cornerHz (0: none), sampled.
inline AmplifierRecording RecordThroughAmplifier(size_t count, double rate, double cornerHz,
                                                 std::mt19937& random,
                                                 const std::function<double(double)>& signal)
{
    constexpr int kOver = 8;
    AmplifierRecording r;
    r.clean.resize(count);
    r.noise.resize(count);
    std::normal_distribution<double> gauss(0.0, 1.0);
    if (cornerHz <= 0.0) {
        for (size_t i = 0; i < count; ++i) {
            r.clean[i] = signal(static_cast<double>(i) / rate);
            r.noise[i] = gauss(random);
        }
    } else {
        BesselLowPass cleanFilter(cornerHz, kOver * rate), noiseFilter(cornerHz, kOver * rate);
        cleanFilter.Settle(signal(0.0));
        // A lead that the noise's filter settles over: the record begins in noise as it goes on.
        for (int i = 0; i < 64 * kOver; ++i)
            noiseFilter.Step(gauss(random));
        double clean = 0.0, noise = 0.0;
        for (size_t i = 0; i < count; ++i)
            for (int k = 0; k < kOver; ++k) {
                clean = cleanFilter.Step(signal((static_cast<double>(i) + k / double(kOver)) / rate));
                noise = noiseFilter.Step(gauss(random));
                if (k == 0) {
                    r.clean[i] = clean;
                    r.noise[i] = noise;
                }
            }
    }
    double squares = 0.0;
    for (double v : r.noise)
        squares += v * v;
    const double gain = squares > 0.0 ? 1.0 / std::sqrt(squares / static_cast<double>(count)) : 0.0;
    for (double& v : r.noise)
        v *= gain;
    return r;
}

// A synaptic current's shape: 0 before onset, then the difference of two exponentials scaled so
// that its peak is 1 (rise and decay in seconds).
inline double CurrentShape(double sinceOnset, double rise, double decay)
{
    if (sinceOnset < 0.0)
        return 0.0;
    const double peakAt = decay * rise / (decay - rise) * std::log(decay / rise);
    const double scale = 1.0 / (std::exp(-peakAt / decay) - std::exp(-peakAt / rise));
    return scale * (std::exp(-sinceOnset / decay) - std::exp(-sinceOnset / rise));
}

} // namespace Host::Tests
