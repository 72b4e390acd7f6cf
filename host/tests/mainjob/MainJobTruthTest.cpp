// Detection through the main job, as a user runs it, on generated recordings whose truth is
// known, from a table of families with fixed seeds: the holding current stepping or ramping
// toward and away from the threshold under trains of currents, bursts, close pairs, records that
// begin and end inside a current, empty cells inside currents, a holding current past an
// absolute level, action potentials with the level near the baseline; inward and outward
// currents, potentials in current clamp; both modes. In every case each current that stands out
// by the detector's rule (with a margin of 3 noise S.D.s: a prominence of kProminence + 3 noise
// S.D.s on the noise-free recording) and reaches 3 noise S.D.s past the threshold has exactly
// one row at it, no row stands on a decay or tail, no Height has the wrong sign, and rows on no
// current stand only where the recording itself reaches the threshold. On samples on a
// digitiser's steps or a CSV's decimals (equal maxima are common, and a noise may be finer than
// the step), every event whose noise-free peak passes the level by 2 noise S.D.s has exactly one
// row, and no row stands on no event.
#include "host/tests/Epscs.h"
#include "host/tests/HostRun.h"
#include "host/vy/CycleScanner.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace AnalyseTests;

// One record: its samples in the recording's unit (pA or mV), the noise-free signal, and each
// event's onset, peak, signed height and the tick where what is left of it is one noise S.D.
struct TruthRecord
{
    std::vector<float> samples;
    std::vector<double> clean;
    std::vector<int32_t> onsets, peaks, ends;
    std::vector<double> heights;
    std::vector<double> decays; // ticks
};

struct TruthShape
{
    double rate = 20000.0;
    double noise = 2.0;      // S.D. after the filter, in the unit
    double direction = -1.0; // -1 inward currents (found on the negated channel), +1 outward or potentials
    double riseMs = 0.5;
    std::function<double(double)> baseline; // seconds from the record's start -> level
    double step = 0.0;                      // the samples are rounded to multiples of it (0: not)
};

struct TruthEvent
{
    double at;     // s from the record's start (before 0: the record begins inside it)
    double height; // from the baseline, in the events' direction, unit
    double decayMs;
};

// Events on a baseline, in noise low-passed at 2 kHz; the signal is filtered too.
TruthRecord Generate(const TruthShape& s, double seconds, const std::vector<TruthEvent>& events,
                     uint32_t seed)
{
    TruthRecord g;
    const auto ticks = static_cast<size_t>(seconds * s.rate);
    // The filter settles over a lead of samples that are cut off: a record that begins inside a
    // current begins inside its filtered shape.
    const size_t lead = static_cast<size_t>(0.05 * s.rate);
    std::vector<double> signal(ticks + lead, 0.0);
    const double rise = s.riseMs * 1e-3 * s.rate;
    for (const TruthEvent& e : events) {
        const double tau = e.decayMs * 1e-3 * s.rate;
        const double peakAt = tau * rise / (tau - rise) * std::log(tau / rise);
        const double scale = 1.0 / (std::exp(-peakAt / tau) - std::exp(-peakAt / rise));
        const double onset = e.at * s.rate + static_cast<double>(lead);
        for (auto t = static_cast<int64_t>(std::max(0.0, std::ceil(onset)));
             t < static_cast<int64_t>(signal.size()) && t < onset + 12 * tau; ++t)
            signal[static_cast<size_t>(t)] += s.direction * e.height * scale *
                                              (std::exp(-(t - onset) / tau) - std::exp(-(t - onset) / rise));
        g.onsets.push_back(static_cast<int32_t>(std::floor(e.at * s.rate)));
        g.heights.push_back(s.direction * e.height);
        g.decays.push_back(tau);
        g.peaks.push_back(static_cast<int32_t>(std::floor(e.at * s.rate + peakAt)));
        g.ends.push_back(static_cast<int32_t>(
            std::ceil(e.at * s.rate + peakAt + tau * std::log(std::max(1.0, e.height / s.noise)))));
    }
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    std::vector<double> n(signal.size());
    for (double& v : n)
        v = gauss(random);
    Host::Tests::Detail::LowPass(signal, 2000.0, s.rate);
    Host::Tests::Detail::LowPass(n, 2000.0, s.rate);
    double squares = 0.0;
    for (size_t t = lead; t < n.size(); ++t)
        squares += n[t] * n[t];
    const double gain = s.noise / std::sqrt(squares / static_cast<double>(ticks));
    g.clean.resize(ticks);
    g.samples.resize(ticks);
    for (size_t t = 0; t < ticks; ++t) {
        g.clean[t] = s.baseline(static_cast<double>(t) / s.rate) + signal[t + lead];
        const double v = g.clean[t] + gain * n[t + lead];
        g.samples[t] = static_cast<float>(s.step > 0.0 ? std::round(v / s.step) * s.step : v);
    }
    return g;
}

struct TruthCase
{
    std::string family;
    std::string label;
    int type = 2;
    bool potential = false; // mV, else pA
    bool sdMode = false;
    double level = 0.0; // absolute: the threshold in the unit (a level of the channel); S.D. mode: k
    TruthShape shape;
    std::vector<TruthRecord> records;
    bool pastLevel = false; // the baseline lies past the absolute level
    // On steps: an event must have its row when its noise-free peak passes the level by 2 noise
    // S.D.s, and a row on no event is a fault even where the recording reaches the level.
    bool onSteps = false;
};

double Uniform(std::mt19937& r, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(r);
}

// A train of currents at a rate (jittered by a tenth), heights and decays drawn from ranges.
std::vector<TruthEvent> Train(std::mt19937& r, double from, double to, double hz, double low, double high,
                              double decayLow, double decayHigh)
{
    std::vector<TruthEvent> events;
    for (double at = from; at < to; at += (0.9 + 0.2 * Uniform(r, 0, 1)) / hz)
        events.push_back({at, Uniform(r, low, high), Uniform(r, decayLow, decayHigh)});
    return events;
}

std::vector<TruthCase> Cases()
{
    std::vector<TruthCase> cases;
    // The holding current steps or ramps by 5 to 20 pA toward or away from the threshold under a
    // train of 10 to 50 Hz; inward and outward; the threshold 4 noise S.D.s beyond where the
    // baseline comes nearest to it.
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 r(seed);
        TruthCase c;
        const bool ramp = seed % 2 == 0;
        const bool toward = seed % 4 < 2;
        const bool outward = seed % 3 == 0;
        c.family = ramp ? "ramp" : "step";
        c.sdMode = seed == 5 || seed == 10;
        const double size = Uniform(r, 5, 20), hz = Uniform(r, 10, 50), when = Uniform(r, 2, 5);
        const double span = ramp ? Uniform(r, 0.5, 2.0) : 0.0;
        c.shape.direction = outward ? 1.0 : -1.0;
        const double start = outward ? 10.0 : -20.0;
        // Toward the threshold: in the events' direction.
        const double move = (toward ? 1.0 : -1.0) * c.shape.direction * size;
        c.shape.baseline = [=](double t) {
            return start +
                   move * std::clamp(span > 0 ? (t - when) / span : (t >= when ? 1.0 : 0.0), 0.0, 1.0);
        };
        const double nearest =
            c.shape.direction > 0 ? std::max(start, start + move) : std::min(start, start + move);
        c.level = c.sdMode ? 3.0 : nearest + c.shape.direction * 4.0 * c.shape.noise;
        c.label = std::string(outward ? "outward" : "inward") + (ramp ? ", ramp of " : ", step of ") +
                  std::to_string(int(size)) + " pA " + (toward ? "toward" : "away") + ", " +
                  std::to_string(int(hz)) + " Hz" + (c.sdMode ? ", 3 S.D." : "");
        c.records.push_back(Generate(c.shape, 10.0, Train(r, 0.3, 9.8, hz, 25, 60, 3, 10), seed));
        cases.push_back(std::move(c));
    }
    // Bursts of 5 to 30 currents of 100 to 200 pA, 22 ms apart (decay 20 ms), a second apart,
    // on -20 pA; found 8 pA beyond it, or at 3 S.D.s.
    for (uint32_t seed = 21; seed <= 24; ++seed) {
        std::mt19937 r(seed);
        TruthCase c;
        c.family = "bursts";
        c.sdMode = seed % 2 == 0;
        c.shape.baseline = [](double) { return -20.0; };
        c.level = c.sdMode ? 3.0 : -28.0;
        std::vector<TruthEvent> events;
        double at = 0.3;
        while (at < 9.0) {
            const int n = static_cast<int>(Uniform(r, 5, 31));
            for (int i = 0; i < n; ++i, at += 0.022)
                events.push_back({at, Uniform(r, 100, 200), 20.0});
            at += 1.0;
        }
        c.label = std::string("bursts, ") + (c.sdMode ? "3 S.D." : "absolute 8 pA beyond");
        c.records.push_back(Generate(c.shape, at + 0.5, events, seed));
        cases.push_back(std::move(c));
    }
    // Pairs: a current of 100 to 200 pA, then another 2 to 6 decays later, on -20 pA.
    for (uint32_t seed = 31; seed <= 34; ++seed) {
        std::mt19937 r(seed);
        TruthCase c;
        c.family = "pairs";
        c.sdMode = seed % 2 == 1;
        c.shape.baseline = [](double) { return -20.0; };
        c.level = c.sdMode ? 3.0 : -28.0;
        std::vector<TruthEvent> events;
        for (double at = 0.3; at < 9.5; at += 0.3) {
            const double decay = Uniform(r, 5, 10);
            events.push_back({at, Uniform(r, 100, 200), decay});
            events.push_back({at + Uniform(r, 2, 6) * decay * 1e-3, Uniform(r, 100, 200), decay});
        }
        c.label = std::string("pairs 2 to 6 decays apart, ") + (c.sdMode ? "3 S.D." : "absolute");
        c.records.push_back(Generate(c.shape, 10.0, events, seed));
        cases.push_back(std::move(c));
    }
    // Records of 0.1 s that begin 0.75 ms into a 40 pA current and end 1 ms into another, with
    // two currents between.
    for (uint32_t seed = 41; seed <= 42; ++seed) {
        std::mt19937 r(seed);
        TruthCase c;
        c.family = "record ends";
        c.sdMode = seed == 42;
        c.shape.baseline = [](double) { return -20.0; };
        c.level = c.sdMode ? 3.0 : -28.0;
        for (int k = 0; k < 30; ++k) {
            const std::vector<TruthEvent> events = {{-0.00075, 40.0, 5.0},
                                                    {Uniform(r, 0.01, 0.04), Uniform(r, 30, 60), 5.0},
                                                    {Uniform(r, 0.05, 0.08), Uniform(r, 30, 60), 5.0},
                                                    {0.099, 40.0, 5.0}};
            c.records.push_back(Generate(c.shape, 0.1, events, seed * 100 + static_cast<uint32_t>(k)));
        }
        c.label =
            std::string("30 records inside currents at both ends, ") + (c.sdMode ? "3 S.D." : "absolute");
        cases.push_back(std::move(c));
    }
    // An empty cell 2 ms after each current's onset (and a gap of 10 in every fourth).
    for (uint32_t seed = 51; seed <= 52; ++seed) {
        std::mt19937 r(seed);
        TruthCase c;
        c.family = "empty cells";
        c.sdMode = seed == 52;
        c.shape.baseline = [](double) { return -20.0; };
        c.level = c.sdMode ? 4.0 : -28.0;
        TruthRecord g = Generate(c.shape, 5.0, Train(r, 0.3, 4.7, 4, 30, 60, 5, 5), seed);
        for (size_t k = 0; k < g.onsets.size(); ++k)
            for (int i = 0; i < (k % 4 == 3 ? 10 : 1); ++i)
                g.samples[static_cast<size_t>(g.onsets[k] + 40 + i)] = std::nanf("");
        c.records.push_back(std::move(g));
        c.label = std::string("empty cells inside currents, ") + (c.sdMode ? "4 S.D." : "absolute");
        cases.push_back(std::move(c));
    }
    // The holding current drifts from -30 to -45 pA, past the level of 20 pA.
    {
        std::mt19937 r(61);
        TruthCase c;
        c.family = "past the level";
        c.pastLevel = true;
        c.shape.baseline = [](double t) { return -30.0 - 1.5 * t; };
        c.level = -20.0;
        c.label = "inward currents on a holding current past the absolute level";
        c.records.push_back(Generate(c.shape, 10.0, Train(r, 0.3, 9.8, 6, 20, 80, 3, 10), 61));
        cases.push_back(std::move(c));
    }
    // Action potentials (type 0, current clamp, 10 kHz), the level 1 noise S.D. above -65 mV;
    // and EPSPs of 2 to 8 mV on a resting potential that steps 3 mV toward the level.
    for (uint32_t seed = 71; seed <= 73; ++seed) {
        std::mt19937 r(seed);
        TruthCase c;
        c.family = "potentials";
        c.type = 0;
        c.potential = true;
        c.shape.rate = 10000.0;
        c.shape.direction = 1.0;
        if (seed < 73) {
            c.shape.noise = 0.2;
            c.shape.riseMs = 0.3;
            c.shape.baseline = [](double) { return -65.0; };
            c.sdMode = seed == 72;
            c.level = c.sdMode ? 2.0 : -64.8;
            c.label =
                std::string("action potentials, ") + (c.sdMode ? "2 S.D." : "level 1 noise S.D. above rest");
            c.records.push_back(Generate(c.shape, 10.0, Train(r, 0.3, 9.7, 5, 90, 110, 2, 4), seed));
        } else {
            c.shape.noise = 0.3;
            c.shape.riseMs = 1.0;
            c.shape.baseline = [](double t) { return t < 4.0 ? -70.0 : -67.0; };
            c.level = -65.5;
            c.label = "EPSPs, resting potential stepping 3 mV toward the level";
            c.records.push_back(Generate(c.shape, 10.0, Train(r, 0.3, 9.7, 10, 4, 10, 10, 20), seed));
        }
        cases.push_back(std::move(c));
    }
    // Samples on steps: currents on a 16-bit digitiser's steps at 0.5 and 1 mV/pA (0.61 and 0.305
    // pA), potentials at a gain of 10 and 5 (0.0305 and 0.061 mV), both in noise larger than the
    // step; potentials written with one decimal and currents written as whole pA, both in noise
    // finer than the step. Each in both modes, the absolute level 5 noise S.D.s past the baseline.
    const struct
    {
        const char* label;
        bool potential;
        double step, noise, low, high, riseMs, decayMs, rate;
    } steps[] = {
        {"currents on steps of 0.61 pA", false, 0.61, 3.0, 30, 60, 0.5, 8, 20000.0},
        {"currents on steps of 0.305 pA", false, 0.305, 3.0, 30, 60, 0.5, 8, 20000.0},
        {"EPSPs on steps of 0.0305 mV", true, 0.0305, 0.1, 1.5, 3, 1.0, 15, 10000.0},
        {"EPSPs on steps of 0.061 mV", true, 0.061, 0.1, 1.5, 3, 1.0, 15, 10000.0},
        {"EPSPs written with one decimal, noise 0.02 mV", true, 0.1, 0.02, 1.5, 3, 1.0, 15, 10000.0},
        {"currents written as whole pA, noise 0.2 pA", false, 1.0, 0.2, 10, 40, 0.5, 8, 20000.0},
    };
    for (uint32_t seed = 81; seed < 81 + 2 * std::size(steps); ++seed) {
        const auto& k = steps[(seed - 81) / 2];
        std::mt19937 r(seed);
        TruthCase c;
        c.family = "on steps";
        c.onSteps = true;
        c.sdMode = seed % 2 == 0;
        c.potential = k.potential;
        c.type = k.potential ? 0 : 2;
        c.shape.rate = k.rate;
        c.shape.noise = k.noise;
        c.shape.riseMs = k.riseMs;
        c.shape.step = k.step;
        c.shape.direction = k.potential ? 1.0 : -1.0;
        const double rest = k.potential ? -65.0 : -20.0;
        c.shape.baseline = [rest](double) { return rest; };
        c.level = c.sdMode ? 2.0 : rest + c.shape.direction * 5.0 * k.noise;
        c.label = std::string(k.label) + (c.sdMode ? ", 2 S.D." : ", absolute");
        c.records.push_back(
            Generate(c.shape, 10.0, Train(r, 0.2, 9.8, 8, k.low, k.high, k.decayMs, k.decayMs), seed));
        cases.push_back(std::move(c));
    }
    return cases;
}

// The recording as CSV: a time column that starts again at each record.
std::string Csv(const TruthCase& c)
{
    std::vector<const std::vector<float>*> records;
    for (const TruthRecord& g : c.records)
        records.push_back(&g.samples);
    return RecordsCsv(c.potential ? "Vm (mV)" : "Im (pA)", c.shape.rate, records);
}

// The threshold as a level of the channel, per record.
double LevelOf(const TruthCase& c, const TruthRecord& g)
{
    if (!c.sdMode)
        return c.level;
    const double d = c.shape.direction;
    double sum = 0.0, squares = 0.0;
    int64_t n = 0;
    for (float v : g.samples)
        if (std::isfinite(v)) {
            sum += d * v;
            ++n;
        }
    const double mean = sum / static_cast<double>(n);
    for (float v : g.samples)
        if (std::isfinite(v))
            squares += (d * v - mean) * (d * v - mean);
    return d * (mean + c.level * std::sqrt(squares / static_cast<double>(n)));
}

// The prominence of the noise-free detection function's peak nearest a tick (within reach
// samples on each side), as the rule measures it.
double CleanProminence(const std::vector<double>& x, int32_t around, int64_t reach)
{
    const auto n = static_cast<int64_t>(x.size());
    int64_t p = std::clamp<int64_t>(around, 1, n - 2);
    // Climb to the local peak.
    for (int guard = 0; guard < 100000; ++guard) {
        if (p + 1 < n && x[p + 1] > x[p])
            ++p;
        else if (p > 0 && x[p - 1] > x[p])
            --p;
        else
            break;
    }
    if (p == 0 || p == n - 1)
        return 0.0;
    double left = x[p], right = x[p];
    for (int64_t i = p; i >= std::max<int64_t>(0, p - reach) && x[i] <= x[p]; --i)
        left = std::min(left, x[i]);
    for (int64_t i = p; i <= std::min(n - 1, p + reach) && x[i] <= x[p]; ++i)
        right = std::min(right, x[i]);
    return x[p] - std::max(left, right);
}

struct TruthCounts
{
    int rows = 0, must = 0, found = 0, missed = 0, doubled = 0, tail = 0, crossing = 0, stray = 0,
        wrongSign = 0, beginEnd = 0;
    void Add(const TruthCounts& o)
    {
        rows += o.rows, must += o.must, found += o.found, missed += o.missed, doubled += o.doubled;
        tail += o.tail, crossing += o.crossing, stray += o.stray, wrongSign += o.wrongSign;
        beginEnd += o.beginEnd;
    }
};

TEST(MainJobTruth, OneRowPerCurrentThatStandsOutByTheRule)
{
    std::vector<TruthCase> cases = Cases();
    std::vector<std::wstring> paths;
    std::vector<std::vector<std::wstring>> runs;
    for (const TruthCase& c : cases) {
        paths.push_back(ScratchPath(L"truth-" + std::to_wstring(paths.size()) + L".csv"));
        WriteBytes(paths.back(), Csv(c));
        const bool negative = c.shape.direction < 0;
        const double si = (negative ? -1.0 : 1.0) * c.level * (c.potential ? 1e-3 : 1e-12);
        char threshold[64];
        std::snprintf(threshold, sizeof threshold, "%.10g", c.sdMode ? c.level : si);
        std::string set = std::string("1010=mode=") + (c.sdMode ? "sd" : "absolute") +
                          (negative ? ";function=negative" : ";function=channel") + ";threshold=" + threshold;
        if (!c.sdMode && si <= 0.0)
            set += ";negative=1";
        runs.push_back({L"analyse", paths.back(), L"--type", std::to_wstring(c.type), L"--record-column",
                        L"--set", std::wstring(set.begin(), set.end())});
    }
    const std::vector<HostRun> results = RunHosts(runs);
    for (const std::wstring& path : paths)
        DeleteFileW(path.c_str());

    std::map<std::string, TruthCounts> families;
    std::printf("%-66s %5s %5s %5s %6s %7s %4s %8s %5s %5s\n", "case", "rows", "must", "found", "missed",
                "doubled", "tail", "crossing", "stray", "sign");
    for (size_t i = 0; i < cases.size(); ++i) {
        const TruthCase& c = cases[i];
        const HostRun& run = results[i];
        SCOPED_TRACE(c.label);
        ASSERT_EQ(0u, run.exitCode) << run.err;
        const auto rows = MainRows(run.out);
        ASSERT_GE(rows.size(), 1u) << run.err;
        const int recordColumn = Column(rows[0], "Record");
        const int start = Column(rows[0], "TStart (s)");
        const int toPeak = Column(rows[0], "TimeToPeak (ms)");
        const int height = Column(rows[0], "Height (");
        ASSERT_GE(recordColumn, 0);
        ASSERT_GE(start, 1);
        ASSERT_GE(toPeak, 1);
        ASSERT_GE(height, 1);
        const double rate = c.shape.rate, d = c.shape.direction, noise = c.shape.noise;
        const auto reach = static_cast<int64_t>(Host::VY::ProminenceReach(1.0 / rate));
        TruthCounts n;
        std::string faults;
        const auto fault = [&](const std::string& text) {
            if (std::count(faults.begin(), faults.end(), '\n') < 8)
                faults += text + "\n";
        };
        // Rows by record: where each stands (TStart + TimeToPeak, the detector's event).
        std::vector<std::vector<std::pair<double, double>>> rowsOf(c.records.size());
        for (size_t r = 1; r < rows.size(); ++r) {
            const size_t record =
                static_cast<size_t>(std::stoi(rows[r].at(static_cast<size_t>(recordColumn)))) - 1;
            ASSERT_LT(record, c.records.size());
            const double t = std::stod(rows[r].at(static_cast<size_t>(start))) +
                             1e-3 * std::stod(rows[r].at(static_cast<size_t>(toPeak)));
            rowsOf[record].push_back({t, std::stod(rows[r].at(static_cast<size_t>(height)))});
        }
        if (c.pastLevel) {
            EXPECT_NE(run.err.find("its baseline itself is past that level"), std::string::npos)
                << "the error stream says nothing of the baseline past the level: " << run.err;
        } else {
            EXPECT_EQ(run.err.find("its baseline itself is past that level"), std::string::npos) << run.err;
        }
        for (size_t r = 0; r < c.records.size(); ++r) {
            const TruthRecord& g = c.records[r];
            const double level = LevelOf(c, g);
            std::vector<double> detection(g.clean.size());
            for (size_t t = 0; t < g.clean.size(); ++t)
                detection[t] = d * g.clean[t];
            std::vector<std::vector<double>> own(g.onsets.size()); // rows at each event, from its peak
            for (const auto& [t, h] : rowsOf[r]) {
                ++n.rows;
                if (!(h * d > 0.0)) {
                    ++n.wrongSign;
                    fault("record " + std::to_string(r + 1) + ": a row at " + std::to_string(t) +
                          " s has a Height of " + std::to_string(h));
                }
                const auto tick = static_cast<int32_t>(std::floor((t + 0.0005) * rate));
                const auto after = std::upper_bound(g.onsets.begin(), g.onsets.end(), tick);
                const size_t k = static_cast<size_t>(after - g.onsets.begin()) - 1;
                if (after == g.onsets.begin() || tick >= g.ends[k]) {
                    // On no current: the recording itself must reach the threshold there.
                    const auto at = static_cast<int64_t>(std::llround(t * rate));
                    bool reaches = false;
                    for (int64_t j = std::max<int64_t>(0, at - 3);
                         j <= std::min<int64_t>(static_cast<int64_t>(g.samples.size()) - 1, at + 3); ++j)
                        reaches = reaches || d * g.samples[static_cast<size_t>(j)] >= d * level;
                    ++(reaches && !c.onSteps ? n.crossing : n.stray);
                    if (!reaches || c.onSteps)
                        fault("record " + std::to_string(r + 1) + ": a row at " + std::to_string(t) +
                              " s on no current" +
                              (reaches ? "" : ", where the recording stays inside the threshold"));
                    continue;
                }
                own[k].push_back(t - g.peaks[k] / rate);
            }
            for (size_t k = 0; k < g.onsets.size(); ++k) {
                const double tau = g.decays[k] / rate;
                const bool inside = g.onsets[k] >= 0 && g.ends[k] < static_cast<int32_t>(g.samples.size());
                const auto peak =
                    std::clamp<int32_t>(g.peaks[k], 0, static_cast<int32_t>(g.clean.size()) - 1);
                const double past = (d * g.clean[static_cast<size_t>(peak)] - d * level) / noise;
                const double prominence = CleanProminence(detection, peak, reach) / noise;
                const bool must = c.onSteps
                                      ? inside && past >= 2.0
                                      : inside && past >= 3.0 && prominence >= Host::VY::kProminence + 3.0;
                std::vector<double> atStart, inDecay;
                for (double off : own[k])
                    (off < 0.5 * tau ? atStart : inDecay).push_back(off);
                n.must += must;
                if (!inside) {
                    // A record that begins or ends inside a current: at most one row for it.
                    n.beginEnd += static_cast<int>(own[k].size());
                    if (own[k].size() > 1) {
                        n.doubled += static_cast<int>(own[k].size()) - 1;
                        fault("record " + std::to_string(r + 1) + ": " + std::to_string(own[k].size()) +
                              " rows for the current at its end");
                    }
                    continue;
                }
                if (must && atStart.size() == 1)
                    ++n.found;
                if (must && atStart.empty()) {
                    ++n.missed;
                    fault("record " + std::to_string(r + 1) + ": the current at " +
                          std::to_string(g.onsets[k] / rate) + " s (" + std::to_string(past) +
                          " noise S.D.s past the threshold, prominence " + std::to_string(prominence) +
                          ") has no row");
                }
                if (atStart.size() > 1) {
                    n.doubled += static_cast<int>(atStart.size()) - 1;
                    fault("record " + std::to_string(r + 1) + ": the current at " +
                          std::to_string(g.onsets[k] / rate) + " s has " + std::to_string(atStart.size()) +
                          " rows");
                }
                n.tail += static_cast<int>(inDecay.size());
                if (!inDecay.empty())
                    fault("record " + std::to_string(r + 1) + ": a row " + std::to_string(inDecay[0] * 1e3) +
                          " ms into the decay of the current at " + std::to_string(g.onsets[k] / rate) +
                          " s");
            }
        }
        std::printf("%-66s %5d %5d %5d %6d %7d %4d %8d %5d %5d\n", c.label.c_str(), n.rows, n.must, n.found,
                    n.missed, n.doubled, n.tail, n.crossing, n.stray, n.wrongSign);
        families[c.family].Add(n);
        EXPECT_EQ(0, n.missed + n.doubled + n.tail + n.stray + n.wrongSign) << faults;
        EXPECT_GT(n.must, 5);
    }
    std::printf("\n%-66s %5s %5s %5s %6s %7s %4s %8s %5s %5s\n", "family", "rows", "must", "found", "missed",
                "doubled", "tail", "crossing", "stray", "sign");
    for (const auto& [family, n] : families)
        std::printf("%-66s %5d %5d %5d %6d %7d %4d %8d %5d %5d\n", family.c_str(), n.rows, n.must, n.found,
                    n.missed, n.doubled, n.tail, n.crossing, n.stray, n.wrongSign);
}

} // namespace
