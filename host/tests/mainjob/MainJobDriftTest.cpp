// Detection on a drifting baseline through the main job, as a user runs it: synaptic currents
// (inward and outward) and potentials on a baseline that drifts toward or away from the
// threshold, or as a slow sine, in filtered noise, in absolute and S.D. mode. Every event that
// reaches 3 noise S.D.s past the threshold has exactly one row, no row stands in another
// event's decay, and every Height has the sign of the detection's direction.
#include "host/tests/DriftingEvents.h"
#include "host/tests/HostRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using namespace AnalyseTests;
using Host::Tests::DriftShape;

struct DriftCase
{
    const char* label;
    int type;       // analysis type: 2 Synaptic, 0 General - Unstimulated
    bool potential; // mV (current clamp), else pA
    bool sdMode;
    double k; // threshold: noise S.D.s from the starting baseline (absolute), or S.D.s of the record
    DriftShape shape;
};

DriftShape Shape(double direction, double baseline, double noise, double decayMs, double driftPer10s,
                 double seconds, uint32_t seed)
{
    DriftShape s;
    s.direction = direction;
    s.baseline = baseline;
    s.noise = noise;
    s.decayMs = decayMs;
    s.driftPer10s = driftPer10s;
    s.seconds = seconds;
    s.seed = seed;
    return s;
}

DriftShape Sine(DriftShape s, double amplitude)
{
    s.sineAmplitude = amplitude;
    return s;
}

// Events up to 40 noise S.D.s high: in S.D. mode the record's S.D. (events and drift in it) sets
// the threshold far beyond the noise.
DriftShape Tall(DriftShape s)
{
    s.largest = 40.0;
    return s;
}

// Events of these heights in the recording's unit.
DriftShape Heights(DriftShape s, double smallest, double largest)
{
    s.smallest = smallest / s.noise;
    s.largest = largest / s.noise;
    return s;
}

DriftShape Potentials(DriftShape s)
{
    s.rate = 10000.0;
    s.riseMs = 1.0;
    return s;
}

// Inward currents fall from -20 pA, outward ones rise from 10 pA, potentials rise from -65 mV;
// a drift toward the threshold is as long as leaves it 2.5 noise S.D.s from the baseline.
const DriftCase kCases[] = {
    {"inward, no drift, 4 pA, 5 S.D., 10 ms", 2, false, false, 5, Shape(-1, -20, 4, 10, 0, 10, 1)},
    {"inward, 3 pA/10 s toward, 2 pA, 5 S.D., 5 ms", 2, false, false, 5, Shape(-1, -20, 2, 5, 3, 16, 2)},
    {"inward, 3 pA/10 s toward, 1 pA, 5 S.D., 20 ms", 2, false, false, 5, Shape(-1, -20, 1, 20, 3, 8, 3)},
    {"inward, 5 pA/10 s toward, 4 pA, 5 S.D., 10 ms", 2, false, false, 5, Shape(-1, -20, 4, 10, 5, 20, 4)},
    {"inward, 5 pA/10 s toward, 3 pA, 4 S.D., 20 ms", 2, false, false, 4, Shape(-1, -20, 3, 20, 5, 9, 5)},
    {"inward, 10 pA/10 s toward, 4 pA, 5 S.D., 20 ms", 2, false, false, 5, Shape(-1, -20, 4, 20, 10, 10, 6)},
    {"inward, 10 pA/10 s toward, 4 pA, 4 S.D., 5 ms", 0, false, false, 4, Shape(-1, -20, 4, 5, 10, 6, 7)},
    // 100 currents of 30 to 80 pA about 100 ms apart, found 20 pA below the baseline of -20 pA
    // (threshold=4e-11, function=negative).
    {"inward, 5 pA/10 s toward, 4 pA, 20 pA, 10 ms, 30 to 80 pA", 2, false, false, 5,
     Heights(Shape(-1, -20, 4, 10, 5, 10, 21), 30, 80)},
    {"inward, 10 pA/10 s toward, 3 pA, 20 pA, 10 ms, 30 to 80 pA", 2, false, false, 20.0 / 3.0,
     Heights(Shape(-1, -20, 3, 10, 10, 10, 22), 30, 80)},
    {"inward, 3 pA/10 s away, 3 pA, 4 S.D., 20 ms", 2, false, false, 4, Shape(-1, -20, 3, 20, -3, 20, 8)},
    {"inward, 5 pA/10 s away, 2 pA, 3 S.D., 5 ms", 2, false, false, 3, Shape(-1, -20, 2, 5, -5, 20, 9)},
    {"inward, 10 pA/10 s away, 4 pA, 4 S.D., 10 ms", 2, false, false, 4, Shape(-1, -20, 4, 10, -10, 20, 10)},
    {"inward, sine of 5 pA, 4 pA, 5 S.D., 10 ms", 2, false, false, 5,
     Sine(Shape(-1, -20, 4, 10, 0, 30, 11), 5)},
    {"inward, sine of 5 pA, 1 pA, 3 S.D. of the record, 5 ms", 2, false, true, 3,
     Tall(Sine(Shape(-1, -20, 1, 5, 0, 30, 12), 5))},
    {"inward, 5 pA/10 s toward, 2 pA, 4 S.D. of the record, 20 ms", 2, false, true, 4,
     Tall(Shape(-1, -20, 2, 20, 5, 20, 13))},
    {"inward, 10 pA/10 s away, 1 pA, 3 S.D. of the record, 10 ms", 2, false, true, 3,
     Tall(Shape(-1, -20, 1, 10, -10, 20, 14))},
    {"outward, 5 pA/10 s toward, 3 pA, 5 S.D., 10 ms", 2, false, false, 5, Shape(1, 10, 3, 10, 5, 15, 15)},
    {"outward, 10 pA/10 s toward, 4 pA, 4 S.D., 5 ms", 2, false, false, 4, Shape(1, 10, 4, 5, 10, 6, 16)},
    {"outward, 5 pA/10 s away, 2 pA, 5 S.D., 20 ms", 2, false, false, 5, Shape(1, 10, 2, 20, -5, 20, 17)},
    {"outward, sine of 5 pA, 2 pA, 4 S.D. of the record, 10 ms", 2, false, true, 4,
     Tall(Sine(Shape(1, 10, 2, 10, 0, 30, 18), 5))},
    {"potentials, 1 mV/10 s toward, 0.4 mV, 5 S.D., 20 ms", 0, true, false, 5,
     Potentials(Shape(1, -65, 0.4, 20, 1, 10, 19))},
    {"potentials, 1 mV/10 s away, 0.2 mV, 3 S.D. of the record, 20 ms", 0, true, true, 3,
     Tall(Potentials(Shape(1, -65, 0.2, 20, -1, 20, 20)))},
};

// The threshold's level in the recording's unit, as the detector sets it: from the starting
// baseline, or the record's mean and S.D. of the detection function (the channel, or it turned
// over) in S.D. mode.
double ThresholdLevel(const DriftCase& c, const std::vector<float>& samples)
{
    const double d = c.shape.direction;
    if (!c.sdMode)
        return c.shape.baseline + d * c.k * c.shape.noise;
    double sum = 0.0, squares = 0.0;
    for (float v : samples)
        sum += d * v;
    const double mean = sum / static_cast<double>(samples.size());
    for (float v : samples)
        squares += (d * v - mean) * (d * v - mean);
    return d * (mean + c.k * std::sqrt(squares / static_cast<double>(samples.size())));
}

std::wstring Wide(const std::string& text)
{
    return std::wstring(text.begin(), text.end());
}

struct Counts
{
    int events = 0, must = 0, found = 0, missed = 0, twice = 0, inDecay = 0, wrongSign = 0, noise = 0;
};

TEST(MainJobDrift, OneRowPerEventOnADriftingBaseline)
{
    std::vector<Host::Tests::DriftingEvents> recordings;
    std::vector<double> levels;
    std::vector<std::wstring> paths;
    std::vector<std::vector<std::wstring>> runs;
    for (const DriftCase& c : kCases) {
        recordings.push_back(Host::Tests::GenerateDriftingEvents(c.shape));
        const Host::Tests::DriftingEvents& e = recordings.back();
        levels.push_back(ThresholdLevel(c, e.samples));
        paths.push_back(ScratchPath(L"drift-" + std::to_wstring(paths.size()) + L".csv"));
        WriteBytes(paths.back(),
                   Host::Tests::DriftingEventsCsv(e, c.shape.rate, c.potential ? "Vm (mV)" : "Im (pA)"));
        const bool negative = c.shape.direction < 0;
        const double si = (negative ? -1.0 : 1.0) * levels.back() * (c.potential ? 1e-3 : 1e-12);
        char threshold[64];
        std::snprintf(threshold, sizeof threshold, "%.10g", c.sdMode ? c.k : si);
        std::string set = std::string("1010=mode=") + (c.sdMode ? "sd" : "absolute") +
                          (negative ? ";function=negative" : ";function=channel") + ";threshold=" + threshold;
        if (!c.sdMode && si <= 0.0)
            set += ";negative=1";
        runs.push_back({L"analyse", paths.back(), L"--type", std::to_wstring(c.type), L"--set", Wide(set)});
    }
    const std::vector<HostRun> results = RunHosts(runs);
    for (const std::wstring& path : paths)
        DeleteFileW(path.c_str());

    std::printf("%-62s %6s %5s %5s %6s %5s %8s %6s %s\n", "case", "events", "must", "found", "missed",
                "twice", "in decay", "noise", "wrong sign");
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const DriftCase& c = kCases[i];
        const Host::Tests::DriftingEvents& e = recordings[i];
        const HostRun& run = results[i];
        SCOPED_TRACE(c.label);
        ASSERT_EQ(0u, run.exitCode) << run.err;
        const auto rows = MainRows(run.out);
        ASSERT_GE(rows.size(), 1u) << run.err;
        const int start = Column(rows[0], "TStart (s)");
        const int height = Column(rows[0], "Height (");
        const int toPeak = Column(rows[0], "TimeToPeak (ms)");
        ASSERT_GE(toPeak, 1);
        ASSERT_GE(start, 1);
        ASSERT_GE(height, 1);
        const double rate = c.shape.rate;
        const double tau = c.shape.decayMs * 1e-3;
        Counts n;
        std::string examples; // the first few faults, in words
        const auto fault = [&](const std::string& text) {
            if (std::count(examples.begin(), examples.end(), '\n') < 6)
                examples += text + "\n";
        };
        n.events = static_cast<int>(e.onsets.size());
        // Each row stands where its peak is (TStart + TimeToPeak: the detector's event), and
        // belongs to the last event that began by then while it lies in that event's span, until
        // what is left of it is one noise S.D.; else it is the noise's own crossing of the
        // threshold, which points the detection's way too: many of those come soon after a large
        // event, whose peak the baseline stage's back-search passes over.
        std::vector<std::vector<double>> rowsOf(e.onsets.size());
        for (size_t r = 1; r < rows.size(); ++r) {
            const double t = std::stod(rows[r].at(static_cast<size_t>(start))) +
                             1e-3 * std::stod(rows[r].at(static_cast<size_t>(toPeak)));
            const double h = std::stod(rows[r].at(static_cast<size_t>(height)));
            if (!(h * c.shape.direction > 0.0)) {
                ++n.wrongSign;
                fault("row " + std::to_string(r) + " at " + rows[r].at(static_cast<size_t>(start)) +
                      " s has a Height of " + rows[r].at(static_cast<size_t>(height)));
            }
            const auto after = std::upper_bound(e.onsets.begin(), e.onsets.end(),
                                                static_cast<int32_t>(std::floor((t + 0.0005) * rate)));
            const size_t k = static_cast<size_t>(after - e.onsets.begin()) - 1;
            if (after == e.onsets.begin() || t >= e.decayEnds[k] / rate) {
                ++n.noise;
                continue;
            }
            rowsOf[k].push_back(t - e.peaks[k] / rate);
        }
        // An event that reaches 3 noise S.D.s past the threshold has one row, at its start
        // (within half a decay); a smaller one may have one anywhere in it, where the noise puts
        // its largest sample. Any other row in an event is a stray: a second one at its start,
        // or one in its decay.
        for (size_t k = 0; k < e.onsets.size(); ++k) {
            const double past =
                c.shape.direction * (e.clean[static_cast<size_t>(e.peaks[k])] - levels[i]) / c.shape.noise;
            const auto& own = rowsOf[k];
            const bool must = past >= 3.0;
            const bool atStart = !own.empty() && own.front() < 0.5 * tau;
            n.must += must;
            if (must && own.size() == 1 && atStart)
                ++n.found;
            if (must && !atStart) {
                ++n.missed;
                fault("event " + std::to_string(k) + " at " + std::to_string(e.onsets[k] / rate) + " s, " +
                      std::to_string(past) + " noise S.D.s past the threshold, has no row at its start");
            }
            for (size_t j = (must && !atStart) ? 0 : 1; j < own.size(); ++j) {
                ++(own[j] < 0.5 * tau ? n.twice : n.inDecay);
                fault("a row " + std::to_string(own[j] * 1e3) + " ms into event " + std::to_string(k) +
                      " at " + std::to_string(e.onsets[k] / rate) + " s (" + std::to_string(e.heights[k]) +
                      ")");
            }
        }
        std::printf("%-62s %6d %5d %5d %6d %5d %8d %6d %d\n", c.label, n.events, n.must, n.found, n.missed,
                    n.twice, n.inDecay, n.noise, n.wrongSign);
        EXPECT_EQ(0, n.missed + n.twice + n.inDecay + n.wrongSign) << examples;
        EXPECT_GT(n.must, 20);
    }
}

} // namespace
