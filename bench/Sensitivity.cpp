#include "bench/Sensitivity.h"

#include "bench/BenchData.h"
#include "bench/Stopwatch.h"
#include "host/tests/AmplifierNoise.h"
#include "host/vy/CycleDetect.h"
#include "host/vy/CycleExtension.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace Bench {

namespace {

using Host::Tests::AmplifierRecording;
using Host::Tests::RecordThroughAmplifier;

// Inward currents from a holding current of -20 pA in noise of 2 pA RMS (as sampled, after the
// filter), found 6 pA past it (3 noise RMS): vydetect on the channel turned over.
constexpr double kNoise = 2e-12;
constexpr double kHolding = -20e-12;
constexpr double kLevel = 3.0; // noise RMS past the holding current
constexpr double kRise = 0.5e-3, kDecay = 5e-3;
constexpr double kSpacing = 0.1; // seconds from one current to the next, and up to a fifth more
constexpr int kLowest = 2, kHighest = 15;
constexpr int kAmplitudes = kHighest - kLowest + 1;
// A row within this of a current's onset is its row: from before it (a sample of noise) to well
// past its peak, also behind a 1 kHz filter.
constexpr double kBefore = 1e-3, kAfter = 4e-3;
// Rows further than this after an onset stand on no current.
constexpr double kSpan = 12 * kDecay;

struct NoiseKind
{
    double rate;
    double cornerHz; // 0: white
    const char* name;
};

const NoiseKind kNoises[] = {
    {20000.0, 0.0, "20 kHz white"},     {20000.0, 5000.0, "20 kHz, 5 kHz"},
    {20000.0, 2000.0, "20 kHz, 2 kHz"}, {20000.0, 1000.0, "20 kHz, 1 kHz"},
    {10000.0, 0.0, "10 kHz white"},     {10000.0, 5000.0, "10 kHz, 5 kHz"},
    {10000.0, 2000.0, "10 kHz, 2 kHz"}, {10000.0, 1000.0, "10 kHz, 1 kHz"},
};

struct Made
{
    std::vector<float> samples;
    std::vector<double> onsets;  // seconds
    std::vector<int> amplitudes; // noise RMS
    double seconds = 0.0;
};

// perAmplitude currents of each amplitude in a shuffled order; an amplitude is the current's
// peak as recorded (behind the filter), from the holding current.
Made Make(const NoiseKind& kind, int perAmplitude, uint32_t seed)
{
    std::mt19937 random(seed);
    Made m;
    for (int a = kLowest; a <= kHighest; ++a)
        m.amplitudes.insert(m.amplitudes.end(), static_cast<size_t>(perAmplitude), a);
    std::shuffle(m.amplitudes.begin(), m.amplitudes.end(), random);
    std::uniform_real_distribution<double> jitter(0.0, 0.2 * kSpacing);
    for (size_t k = 0; k < m.amplitudes.size(); ++k)
        m.onsets.push_back(0.05 + static_cast<double>(k) * kSpacing + jitter(random));
    m.seconds = m.onsets.back() + 0.1;
    // The filter lowers a fast current's peak: each is scaled by what it keeps of a unit one.
    double kept = 1.0;
    if (kind.cornerHz > 0.0) {
        std::mt19937 unused(0);
        const AmplifierRecording unit = RecordThroughAmplifier(
            static_cast<size_t>(0.05 * kind.rate), kind.rate, kind.cornerHz, unused,
            [](double t) { return Host::Tests::CurrentShape(t - 0.005, kRise, kDecay); });
        kept = *std::max_element(unit.clean.begin(), unit.clean.end());
    }
    size_t first = 0; // the first current that may still be going on
    const auto signal = [&](double t) {
        while (first < m.onsets.size() && t > m.onsets[first] + kSpan)
            ++first;
        double v = kHolding;
        for (size_t k = first; k < m.onsets.size() && m.onsets[k] <= t; ++k)
            v -= m.amplitudes[k] * kNoise / kept * Host::Tests::CurrentShape(t - m.onsets[k], kRise, kDecay);
        return v;
    };
    const AmplifierRecording r = RecordThroughAmplifier(static_cast<size_t>(m.seconds * kind.rate), kind.rate,
                                                        kind.cornerHz, random, signal);
    m.samples.resize(r.clean.size());
    for (size_t i = 0; i < m.samples.size(); ++i)
        m.samples[i] = static_cast<float>(r.clean[i] + kNoise * r.noise[i]);
    return m;
}

// Noise alone, from the holding current.
std::vector<float> NoiseAlone(const NoiseKind& kind, double seconds, uint32_t seed)
{
    std::mt19937 random(seed);
    const AmplifierRecording r =
        RecordThroughAmplifier(static_cast<size_t>(seconds * kind.rate), kind.rate, kind.cornerHz, random,
                               [](double) { return kHolding; });
    std::vector<float> samples(r.clean.size());
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(r.clean[i] + kNoise * r.noise[i]);
    return samples;
}

// Levels past the holding current at which the noise alone is read.
constexpr double kNoiseLevels[] = {3.0, 4.0, 5.0};

// The threshold that puts the level `past` noise RMS past the holding current: absolute, or in
// S.D.s of the record (its mean plus k of its S.D.s).
std::wstring Expression(const std::vector<float>& samples, bool sdMode, double past = kLevel)
{
    const double level = -kHolding + past * kNoise;
    char text[96];
    if (sdMode) {
        double sum = 0.0, squares = 0.0;
        for (float v : samples)
            sum -= v;
        const double mean = sum / static_cast<double>(samples.size());
        for (float v : samples)
            squares += (-v - mean) * (-v - mean);
        const double deviation = std::sqrt(squares / static_cast<double>(samples.size()));
        std::snprintf(text, sizeof text, "vydetect( -(ch1), %.9g, 1 )", (level - mean) / deviation);
    } else {
        std::snprintf(text, sizeof text, "vydetect( -(ch1), %.9g, 0 )", level);
    }
    return std::wstring(text, text + std::strlen(text));
}

struct Figures
{
    int found[kAmplitudes] = {};
    int total[kAmplitudes] = {};
    int doubled = 0;
    int stray = 0; // rows on no current
    double seconds = 0.0;
    double bound = 0.0;                             // how far an event must stand out, in noise RMS
    double noiseRows[std::size(kNoiseLevels)] = {}; // per minute of noise alone, at each level
};

Figures Count(const Made& m, double rate, const std::vector<int32_t>& ticks)
{
    Figures f;
    f.seconds = m.seconds;
    std::vector<int> rowsOf(m.onsets.size(), 0);
    size_t k = 0; // the last current that began by the row
    for (int32_t tick : ticks) {
        const double t = tick / rate;
        while (k + 1 < m.onsets.size() && m.onsets[k + 1] - kBefore <= t)
            ++k;
        const double since = t - m.onsets[k];
        if (since >= -kBefore && since <= kAfter)
            ++rowsOf[k];
        else if (since < -kBefore || since > kSpan)
            ++f.stray;
    }
    for (size_t c = 0; c < m.onsets.size(); ++c) {
        const int a = m.amplitudes[c] - kLowest;
        ++f.total[a];
        f.found[a] += rowsOf[c] > 0;
        f.doubled += rowsOf[c] > 1;
    }
    return f;
}

std::vector<int32_t> Ticks(const RealPath::Records& records)
{
    std::vector<int32_t> ticks;
    for (int64_t i = 0; i < records.count; ++i) {
        int32_t tick = 0;
        std::memcpy(&tick, records.bytes.data() + i * records.size, sizeof tick);
        ticks.push_back(tick);
    }
    return ticks;
}

void PrintTable(const char* mode, const std::vector<Figures>& figures)
{
    std::printf("\n%s: the share of currents found (%%), by amplitude in noise RMS\n\n| amplitude |", mode);
    for (const NoiseKind& n : kNoises)
        std::printf(" %s |", n.name);
    std::printf("\n|---|");
    for (size_t i = 0; i < std::size(kNoises); ++i)
        std::printf("---|");
    std::printf("\n");
    for (int a = 0; a < kAmplitudes; ++a) {
        std::printf("| %d |", a + kLowest);
        for (const Figures& f : figures)
            std::printf(" %.1f |", 100.0 * f.found[a] / std::max(1, f.total[a]));
        std::printf("\n");
    }
    std::printf("| 95 %% found from |");
    for (const Figures& f : figures) {
        int from = kHighest + 1;
        while (from > kLowest && f.found[from - 1 - kLowest] >= 0.95 * f.total[from - 1 - kLowest])
            --from;
        if (from > kHighest)
            std::printf(" never |");
        else
            std::printf(" %d |", from);
    }
    std::printf("\n| currents with more than one row |");
    for (const Figures& f : figures)
        std::printf(" %d |", f.doubled);
    std::printf("\n| rows on no current per minute |");
    for (const Figures& f : figures)
        std::printf(" %.1f |", f.stray * 60.0 / f.seconds);
    for (size_t l = 0; l < std::size(kNoiseLevels); ++l) {
        std::printf("\n| rows on noise alone per minute, level %.0f noise RMS |", kNoiseLevels[l]);
        for (const Figures& f : figures)
            std::printf(" %.1f |", f.noiseRows[l]);
    }
    std::printf("\n| an event stands out by (noise RMS) |");
    for (const Figures& f : figures)
        std::printf(" %.1f |", f.bound);
    std::printf("\n");
    std::fflush(stdout);
}

// Minis in a record whose noise goes from 2 to 6 pA RMS halfway (a seal that worsens): found and
// stray rows per minute against the truth.
void RunNoiseStep(HostWithModule& host, bool quick)
{
    const double rate = 20000.0, seconds = quick ? 120.0 : 600.0, step = seconds / 2.0;
    std::mt19937 random(601);
    std::exponential_distribution<double> gaps(5.0);
    std::uniform_real_distribution<double> heights(10.0, 40.0);
    std::vector<double> onsets, amplitudes;
    for (double at = 0.05 + gaps(random); at < seconds - 0.1; at += 0.002 + gaps(random)) {
        onsets.push_back(at);
        amplitudes.push_back(heights(random) * 1e-12);
    }
    size_t first = 0;
    const AmplifierRecording r =
        RecordThroughAmplifier(static_cast<size_t>(seconds * rate), rate, 2000.0, random, [&](double t) {
            while (first < onsets.size() && t > onsets[first] + kSpan)
                ++first;
            double v = kHolding;
            for (size_t k = first; k < onsets.size() && onsets[k] <= t; ++k)
                v -= amplitudes[k] * Host::Tests::CurrentShape(t - onsets[k], kRise, kDecay);
            return v;
        });
    std::vector<float> samples(r.clean.size());
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(r.clean[i] + r.noise[i] * (i < step * rate ? 2e-12 : 6e-12));
    RealPath path(host, MakeRecording(samples, rate));
    const std::vector<int32_t> ticks = Ticks(path.ReadRecords(L"vydetect( -(ch1), 3e-11, 0 )"));
    const auto minutes = static_cast<size_t>(std::ceil(seconds / 60.0));
    std::vector<int> currents(minutes), found(minutes), stray(minutes), rows(minutes);
    std::vector<int> rowsOf(onsets.size(), 0);
    size_t k = 0;
    for (int32_t tick : ticks) {
        const double t = tick / rate;
        ++rows[std::min(minutes - 1, static_cast<size_t>(t / 60.0))];
        while (k + 1 < onsets.size() && onsets[k + 1] - kBefore <= t)
            ++k;
        const double since = t - onsets[k];
        if (since >= -kBefore && since <= kAfter)
            ++rowsOf[k];
        else if (since < -kBefore || since > kSpan)
            ++stray[std::min(minutes - 1, static_cast<size_t>(t / 60.0))];
    }
    for (size_t c = 0; c < onsets.size(); ++c) {
        const size_t m = std::min(minutes - 1, static_cast<size_t>(onsets[c] / 60.0));
        ++currents[m];
        found[m] += rowsOf[c] > 0;
    }
    std::printf(
        "\n%.0f minutes of minis (10 to 40 pA, about 5 a second) in noise of 2 pA RMS that becomes 6 pA "
        "at %.0f s, found 10 pA past the holding current: the currents, those with a row, the rows and "
        "the rows on no current, by minute\n\n| minute | currents | found | rows | stray rows |\n"
        "|---|---|---|---|---|\n",
        seconds / 60.0, step);
    for (size_t m = 0; m < minutes; ++m)
        std::printf("| %zu | %d | %d | %d | %d |\n", m + 1, currents[m], found[m], rows[m], stray[m]);
    std::fflush(stdout);
}

} // namespace

void RunSensitivity(HostWithModule& host, bool quick, const SensitivityOptions& options)
{
    const int perAmplitude = options.perAmplitude > 0 ? options.perAmplitude : quick ? 50 : 200;
    const double noiseSeconds = quick ? 30.0 : 120.0;
    std::printf(
        "\n== the cycle detector near the noise: %d currents of each amplitude from %d to %d noise RMS "
        "(rise %.1f ms, decay %.0f ms, %.0f to %.0f ms apart) from a holding current of %.0f pA "
        "in noise of %.0f pA RMS, found %.0f noise RMS past it; and %.0f s of noise alone\n",
        perAmplitude, kLowest, kHighest, kRise * 1e3, kDecay * 1e3, kSpacing * 1e3, 1.2 * kSpacing * 1e3,
        kHolding * 1e12, kNoise * 1e12, kLevel, noiseSeconds);
    std::fflush(stdout);
    Stopwatch watch;
    const ComRef<Host::VY::CycleExtension> extension = Host::VY::FindCycleExtension(host.Framework());
    if (!extension || !extension->Detector()) {
        std::printf("   the cycle detector is not installed\n");
        return;
    }
    Host::VY::CycleDetectClass& notes = *extension->Detector().Get();
    std::vector<Figures> absolute, sd;
    uint32_t seed = options.seed;
    for (const NoiseKind& kind : kNoises) {
        const Made m = Make(kind, perAmplitude, seed);
        const std::vector<float> alone = NoiseAlone(kind, noiseSeconds, seed + 1000);
        ++seed;
        RealPath real(host, MakeRecording(m.samples, kind.rate));
        RealPath quiet(host, MakeRecording(alone, kind.rate));
        for (const bool sdMode : {false, true}) {
            notes.TakeRecordNotes();
            Figures f = Count(m, kind.rate, Ticks(real.ReadRecords(Expression(m.samples, sdMode))));
            // The bound the rule used, as the detector noted it for the record.
            for (const Host::VY::RecordNote& n : notes.TakeRecordNotes())
                f.bound = Host::VY::kProminence * n.noise / kNoise;
            for (size_t l = 0; l < std::size(kNoiseLevels); ++l)
                f.noiseRows[l] =
                    static_cast<double>(quiet.ReadRecords(Expression(alone, sdMode, kNoiseLevels[l])).count) *
                    60.0 / noiseSeconds;
            (sdMode ? sd : absolute).push_back(f);
        }
    }
    PrintTable("absolute mode", absolute);
    PrintTable("S.D. mode (k set so that the level is the same)", sd);
    RunNoiseStep(host, quick);
    std::printf("\n   %.1f s (recordings made and read)\n", watch.Seconds());
}

} // namespace Bench
