/*
 * Builds recordings whose event positions are known, in two ways. GenerateSynthetic checks the
 * recipe, then for each record lays down the baseline, draws the event ticks, adds a shape at
 * each, notes the noise-free values as events and last adds noise while storing floats.
 * ComputedSpikeRecording stores no samples but attaches a generator that works them out on each
 * read, from the same spike shape at evenly spaced ticks. One random generator runs through all
 * records, so the order and number of draws are part of what a seed means.
 */
#include "host/data/SyntheticRecording.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>

namespace Host {

namespace {

// SplitMix64: tiny, fully specified, so the same seed gives the same numbers everywhere
// (the standard distributions are not specified bit for bit).
class Random
{
    static constexpr uint64_t kIncrement = 0x9E3779B97F4A7C15ull;
    static constexpr uint64_t kMix1 = 0xBF58476D1CE4E5B9ull;
    static constexpr uint64_t kMix2 = 0x94D049BB133111EBull;

public:
    explicit Random(uint64_t seed) : mState(seed) {}

    uint64_t Next()
    {
        uint64_t z = (mState += kIncrement);
        z = (z ^ (z >> 30)) * kMix1;
        z = (z ^ (z >> 27)) * kMix2;
        return z ^ (z >> 31);
    }
    // The shift leaves 53 bits, as many as a double holds exactly, and the factor is 2^-53, so the
    // largest result is 1 - 2^-53 and 1 is never reached.
    double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); } // [0, 1)
    double Gauss()
    {
        // Box-Muller transform: two uniform numbers make one normal one. A zero is drawn again
        // because its logarithm is minus infinity.
        double u1 = Uniform();
        while (u1 <= 0.0)
            u1 = Uniform();
        const double u2 = Uniform();
        return std::sqrt(-2.0 * std::log(u1)) * std::cos(6.283185307179586 * u2);
    }

private:
    uint64_t mState;
};

constexpr double kPi = 3.141592653589793;

// Spike of height 1 at dt = 0 (ticks in seconds relative to the peak): raised-cosine rise,
// exponential fall, and a small slow after-hyperpolarisation that is 0 at the peak.
double SpikeShape(double dt, double rise, double decay)
{
    if (dt < -rise)
        return 0.0;
    // Half a cosine wave: 0 at dt = -rise, 0.5 at -rise / 2 and 1 at the peak, flat at both ends
    // so that it joins its neighbours without a kink.
    if (dt <= 0.0)
        return 0.5 * (1.0 - std::cos(kPi * (dt + rise) / rise));
    const double ahpTau = 8.0 * decay;
    // At dt = 0 the first term is 1 and the second 0, which meets the rise. Later the second wins:
    // at dt = 8 * decay the value is about 0.0003 - 0.1 * 0.37, or -0.036.
    return std::exp(-dt / decay) - 0.1 * (1.0 - std::exp(-dt / decay)) * std::exp(-dt / ahpTau);
}

// Cardiac action potential of upstroke height 1 peaking at dt = 0: the plateau sits at
// 0.8 and repolarises over a fifth of its length.
double CardiacShape(double dt, double rise, double plateau)
{
    if (dt < -rise)
        return 0.0;
    if (dt <= 0.0)
        return 0.5 * (1.0 - std::cos(kPi * (dt + rise) / rise));
    // Starts at 1, to meet the upstroke, and settles to 0.8 within a few hundredths of the
    // plateau.
    const double notch = 0.8 + 0.2 * std::exp(-dt / (0.02 * plateau + 1e-9));
    if (dt <= plateau)
        return notch - 0.1 * (dt / plateau);
    const double rep = 0.2 * plateau;
    const double x = (dt - plateau) / rep;
    // The plateau has sloped down by 0.1 at its end, so the fall starts from about 0.7 without a
    // step. With a plateau of 200 ms it takes 40 ms and ends 240 ms after the peak, the 1.2
    // plateaus that GenerateSynthetic adds the shape over.
    const double level = notch - 0.1;
    return x >= 1.0 ? 0.0 : level * 0.5 * (1.0 + std::cos(kPi * x));
}

// Evoked response: a negative wave of depth 1 with its minimum at dt = latency.
double ResponseShape(double dt, double latency)
{
    if (dt <= 0.0)
        return 0.0;
    const double tau = latency; // alpha function t/tau exp(1 - t/tau) peaks at tau
    return -(dt / tau) * std::exp(1.0 - dt / tau);
}

// Narrow negative Gaussian of depth 1 at dt = 0.
double PopSpikeShape(double dt, double width)
{
    return -std::exp(-0.5 * (dt / width) * (dt / width));
}

void Check(bool ok, const char* what)
{
    if (!ok)
        throw std::invalid_argument(what);
}

} // namespace

SyntheticRecording GenerateSynthetic(const SyntheticRecipe& synth)
{
    // The rate is checked before the tests below that compute with it.
    Check(std::isfinite(synth.sampleRate) && synth.sampleRate >= 1.0,
          "the sample rate must be at least 1 per second");
    Check(synth.records >= 1 && synth.records <= 100000, "the record count must be 1 to 100000");
    Check(std::isfinite(synth.recordSeconds) && synth.recordSeconds > 0.0,
          "the record length must be positive");
    // Rounds to the nearest whole tick. The range is tested while the count is still a double, as
    // converting a value that does not fit to int32_t is undefined.
    const double ticksD = std::floor(synth.recordSeconds * synth.sampleRate + 0.5);
    Check(ticksD >= 1.0 && ticksD <= static_cast<double>(std::numeric_limits<int32_t>::max()),
          "the record must have 1 to 2^31-1 ticks");
    Check(std::isfinite(synth.eventRate) && synth.eventRate >= 0.0 && synth.eventRate <= synth.sampleRate,
          "the event rate must be 0 to the sample rate");
    // Written as what must hold, so that a NaN, which fails every such comparison, is refused too.
    Check(synth.jitter >= 0.0 && synth.jitter <= 0.9, "the jitter must be 0 to 0.9");
    Check(synth.noiseRms >= 0.0 && std::isfinite(synth.noiseRms), "the noise must not be negative");
    Check(synth.riseMs > 0.0 && synth.decayMs > 0.0 && synth.plateauMs > 0.0, "shape times must be positive");

    Check(synth.kind != SyntheticKind::EvokedResponses ||
              (synth.responseLatencyMs > 0.0 && synth.popSpikeLatencyMs > 0.0),
          "response latencies must be positive");
    const int32_t ticks = static_cast<int32_t>(ticksD);
    const double dt = 1.0 / synth.sampleRate;
    const double rise = synth.riseMs * 1e-3, decay = synth.decayMs * 1e-3, plateau = synth.plateauMs * 1e-3;
    const double latency = synth.responseLatencyMs * 1e-3, popLatency = synth.popSpikeLatencyMs * 1e-3;
    const double popWidth = 0.3e-3;

    SyntheticRecording out;
    out.recording.channels.push_back({L"Vm", SplitUnit(L"mV")});
    // Made once, outside the loop: seeding it again for each record would give them all the same
    // jitter and noise.
    Random random(synth.seed);

    for (int r = 0; r < synth.records; ++r) {
        Record& record = out.recording.AddRecord(dt, r * synth.recordSeconds);
        std::vector<double> signal(static_cast<size_t>(ticks));
        for (int32_t i = 0; i < ticks; ++i)
            signal[static_cast<size_t>(i)] = synth.baseline + synth.drift * i * dt;

        // Event ticks: mean interval 1/rate, each interval shortened or lengthened at random.
        std::vector<int32_t> eventTicks;
        if (synth.eventRate > 0.0) {
            const double mean = 1.0 / synth.eventRate;
            // The first event falls around half an interval in: at 10 events per second and a
            // jitter of 0.2, between 0.04 and 0.06 s.
            double t = mean * (0.5 + synth.jitter * (random.Uniform() - 0.5));
            while (t < synth.recordSeconds) {
                const double at = std::floor(t * synth.sampleRate);
                // Rounding the length to ticks can cut off the last moment: 1.00004 s at 10000 per
                // second has 10000 ticks, and an event at 1.00002 s would land on tick 10000, one
                // past the end.
                if (at < ticks)
                    eventTicks.push_back(static_cast<int32_t>(at));
                // With the jitter at most 0.9 an interval is at least a tenth of the mean, so t
                // keeps growing and the loop ends.
                t += mean * (1.0 + synth.jitter * (2.0 * random.Uniform() - 1.0));
            }
        }

        // Each event's shape is added over the stretch where it matters (10 time constants).
        auto addShape = [&](int32_t at, double before, double after, auto shape) {
            // The extra ticks on both sides make up for the truncating casts, so a shape may be
            // asked for slightly outside its reach and must cope with that. The stretch is cut to
            // the record.
            const int32_t from = std::max<int32_t>(0, at - static_cast<int32_t>(before / dt) - 1);
            // Summed in 64 bits, since an event near the end of a very long record plus its tail
            // can exceed int32_t.
            const int64_t to = std::min<int64_t>(ticks, int64_t(at) + static_cast<int64_t>(after / dt) + 2);
            for (int64_t i = from; i < to; ++i)
                signal[static_cast<size_t>(i)] += shape((i - at) * dt);
        };
        for (int32_t at : eventTicks) {
            switch (synth.kind) {
            case SyntheticKind::ActionPotentials:
                addShape(at, rise, 80.0 * decay,
                         [&](double x) { return synth.amplitude * SpikeShape(x, rise, decay); });
                break;
            case SyntheticKind::CardiacPotentials:
                addShape(at, rise, 1.2 * plateau,
                         [&](double x) { return synth.amplitude * CardiacShape(x, rise, plateau); });
                break;
            case SyntheticKind::EvokedResponses: {
                // Biphasic artefact: one tick up, one tick down, from the stimulus tick.
                signal[static_cast<size_t>(at)] += synth.artefactAmplitude;
                // The event tick is inside the record, but the one after it need not be.
                if (at + 1 < ticks)
                    signal[static_cast<size_t>(at) + 1] -= synth.artefactAmplitude;
                const int32_t from = at + 2;
                addShape(from, 0.0, 20.0 * latency, [&](double x) {
                    // The shape starts two ticks after the stimulus, clear of the artefact, and
                    // adding 2 * dt keeps its time counted from the stimulus. The test for x < 0
                    // is needed because addShape starts one tick early, on the artefact's second
                    // phase.
                    return x < 0.0 ? 0.0 : synth.amplitude * ResponseShape(x + 2 * dt, latency);
                });
                if (synth.popSpikeAmplitude > 0.0) {
                    // Rounded exactly as for the event list below, so the noted tick is the one
                    // the shape is centred on: 2 ms at 10000 per second is 20 ticks.
                    const int32_t pop = at + static_cast<int32_t>(std::floor(popLatency / dt + 0.5));
                    addShape(pop, 6.0 * popWidth, 6.0 * popWidth,
                             [&](double x) { return synth.popSpikeAmplitude * PopSpikeShape(x, popWidth); });
                }
                break;
            }
            }
        }

        // Known positions, taken from the noise-free signal.
        for (int32_t at : eventTicks) {
            // A separate pass after all shapes are in, so each value includes the tails of
            // neighbouring events.
            if (synth.kind != SyntheticKind::EvokedResponses) {
                out.events.push_back({SyntheticEventKind::Peak, r, at, signal[static_cast<size_t>(at)]});
                continue;
            }
            out.events.push_back({SyntheticEventKind::Stimulus, r, at, signal[static_cast<size_t>(at)]});
            const int32_t resp = at + static_cast<int32_t>(std::floor(latency / dt + 0.5));
            if (resp < ticks)
                out.events.push_back(
                    {SyntheticEventKind::Response, r, resp, signal[static_cast<size_t>(resp)]});
            const int32_t pop = at + static_cast<int32_t>(std::floor(popLatency / dt + 0.5));
            if (synth.popSpikeAmplitude > 0.0 && pop < ticks)
                out.events.push_back(
                    {SyntheticEventKind::PopulationSpike, r, pop, signal[static_cast<size_t>(pop)]});
        }

        std::vector<float>& samples = record.samples[0];
        samples.resize(static_cast<size_t>(ticks));
        for (int32_t i = 0; i < ticks; ++i) {
            double v = signal[static_cast<size_t>(i)];
            // Without noise nothing is drawn here. Switching noise on therefore leaves the first
            // record's event ticks alone but moves those of later records, if there is jitter.
            if (synth.noiseRms > 0.0)
                v += synth.noiseRms * random.Gauss();
            samples[static_cast<size_t>(i)] = static_cast<float>(v);
        }
    }
    return out;
}

namespace {

// The recipe's spikes computed sample by sample: each sample sums the spikes whose shape
// reaches it (as GenerateSynthetic adds them, over 80 decay times after the peak).
class ComputedSpikes : public SampleGenerator
{
public:
    // Members are initialised in the order they are declared, so mBefore and mAfter must stay
    // declared after the times they are computed from. The recipe is copied, so the caller's may
    // go away.
    ComputedSpikes(const SyntheticRecipe& synth, int32_t ticks)
        : mSynth(synth), mTicks(ticks), mDt(1.0 / synth.sampleRate), mRise(synth.riseMs * 1e-3),
          mDecay(synth.decayMs * 1e-3), mPeriod(synth.sampleRate / synth.eventRate),
          mBefore(static_cast<int64_t>(mRise / mDt) + 1),
          mAfter(static_cast<int64_t>(80.0 * mDecay / mDt) + 2)
    {
    }

    // Each sample depends only on its tick and the recipe, with no state kept between calls, so
    // stretches can be read in any order or repeatedly with equal results.
    void Fill(size_t, int32_t tick, int32_t count, float* out) const override
    {
        for (int32_t i = 0; i < count; ++i) {
            const int64_t t = int64_t{tick} + i;
            double v = mSynth.baseline;
            // Narrows the search to spikes near t, with one to spare at either end for rounding;
            // the loop makes the exact test. At 10 spikes per second, 10000 ticks per second and a
            // decay of 1 ms, tick 1600 tries spikes 0 to 3, which peak at 500, 1500, 2500 and
            // 3500, and only spike 1 reaches it.
            const int64_t first =
                std::max<int64_t>(0, static_cast<int64_t>(std::floor((t - mAfter) / mPeriod)) - 1);
            const int64_t last = static_cast<int64_t>(std::ceil((t + mBefore) / mPeriod)) + 1;
            for (int64_t k = first; k <= last; ++k) {
                const int64_t peak = ComputedSpikeTick(mSynth, k);
                // A spike peaking past the end is left out whole, rise included, as
                // GenerateSynthetic does.
                if (peak >= mTicks || t < peak - mBefore || t >= peak + mAfter)
                    continue;
                v += mSynth.amplitude * SpikeShape(static_cast<double>(t - peak) * mDt, mRise, mDecay);
            }
            out[i] = static_cast<float>(v);
        }
    }

private:
    SyntheticRecipe mSynth;
    int32_t mTicks;
    double mDt, mRise, mDecay, mPeriod;
    int64_t mBefore, mAfter;
};

} // namespace

int64_t ComputedSpikeTick(const SyntheticRecipe& synth, int64_t k)
{
    // Half an interval is put before the first spike, as in GenerateSynthetic without jitter: with
    // 1000 ticks between spikes they peak at 500, 1500, 2500. Fill uses this same function, so
    // callers get the very ticks the samples peak at.
    return static_cast<int64_t>(
        std::floor((static_cast<double>(k) + 0.5) * synth.sampleRate / synth.eventRate));
}

Recording ComputedSpikeRecording(const SyntheticRecipe& synth, int32_t ticks)
{
    Check(std::isfinite(synth.sampleRate) && synth.sampleRate >= 1.0,
          "the sample rate must be at least 1 per second");
    Check(ticks >= 1, "the record must have 1 to 2^31-1 ticks");
    Check(synth.riseMs > 0.0 && synth.decayMs > 0.0, "shape times must be positive");
    // The rate is tested before it divides. With the default shape the reach is 10000 * 80.5 *
    // 1e-3 = 805 ticks: 10 spikes per second lie 1000 apart and pass, 12.5 per second lie 800
    // apart and are refused.
    Check(std::isfinite(synth.eventRate) && synth.eventRate > 0.0 &&
              synth.sampleRate / synth.eventRate >
                  synth.sampleRate * (synth.riseMs + 80.0 * synth.decayMs) * 1e-3,
          "the spikes must lie further apart than their shape reaches");
    Recording recording;
    recording.channels.push_back({L"Vm", SplitUnit(L"mV")});
    Record& record = recording.AddRecord(1.0 / synth.sampleRate, 0.0);
    record.generator = std::make_shared<ComputedSpikes>(synth, ticks);
    // The record's length has to be given here, as no samples are stored to count; it must match
    // the ticks handed to the generator.
    record.generatedTicks = ticks;
    return recording;
}

} // namespace Host
