// Detection through the main job where the noise is not one number for the whole file: noise that
// steps inside a record (a seal that worsens, and one that recovers), wherever the step falls; and
// sweeps too short to measure their own noise, which the noise of the sweeps around them judges,
// the first sweep and a file of nothing but short sweeps included.
#include "host/tests/AmplifierNoise.h"
#include "host/tests/HostRun.h"
#include "host/vy/CycleScanner.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace MainJobNoiseTests {
namespace {

using namespace AnalyseTests;

constexpr double kRate = 20000.0;
// Where the noise was measured in stretches of this many samples from a record's start, a step
// inside a stretch moved the bound a stretch away from it.
constexpr size_t kOldStretch = 65536;

// Noise alone on -20 pA behind a 2 kHz filter: `from` pA RMS, then `to` from sample `at` on.
std::vector<float> SteppingNoise(size_t count, size_t at, double from, double to, uint32_t seed)
{
    std::mt19937 random(seed);
    const auto r =
        Host::Tests::RecordThroughAmplifier(count, kRate, 2000.0, random, [](double) { return 0.0; });
    std::vector<float> x(count);
    for (size_t i = 0; i < count; ++i)
        x[i] = static_cast<float>(-20.0 + r.noise[i] * (i < at ? from : to));
    return x;
}

// Rows of a run by record (from 0).
std::vector<std::vector<double>> RowsByRecord(const HostRun& run, size_t records)
{
    std::vector<std::vector<double>> rows(records);
    for (const RowPlace& p : RowPlaces(MainRows(run.out)))
        if (p.record < records)
            rows[p.record].push_back(p.seconds);
    return rows;
}

TEST(MainJobNoise, ANoiseThatStepsInARecordGivesNoMoreRowsThanItsHalvesApart)
{
    // 8 s of noise that goes from 2 to 6 pA RMS (or back) at 0.1 to 0.9 of the second old
    // stretch, at an absolute level 10 pA past the holding current: 5 noise RMS of the quiet part,
    // less than 2 of the noisy one, whose peaks must stand out by the noisy part's bound. The
    // record is analysed whole and as its two halves apart, in one file.
    const size_t count = 160000;
    struct Case
    {
        double share;
        bool up;
        size_t at;
    };
    std::vector<Case> cases;
    std::vector<std::vector<float>> records;
    uint32_t seed = 301;
    for (const double share : {0.1, 0.3, 0.5, 0.7, 0.9})
        for (const bool up : {true, false}) {
            const auto at = static_cast<size_t>((1.0 + share) * kOldStretch);
            const std::vector<float> whole = SteppingNoise(count, at, up ? 2.0 : 6.0, up ? 6.0 : 2.0, seed++);
            cases.push_back({share, up, at});
            records.push_back(whole);
            records.emplace_back(whole.begin(), whole.begin() + static_cast<long>(at));
            records.emplace_back(whole.begin() + static_cast<long>(at), whole.end());
        }
    std::vector<const std::vector<float>*> pointers;
    for (const auto& r : records)
        pointers.push_back(&r);
    const std::wstring path = ScratchPath(L"noise-steps.csv");
    WriteBytes(path, RecordsCsv("Im (pA)", kRate, pointers));
    const HostRun run = RunHost({L"analyse", path, L"--type", L"2", L"--record-column", L"--set",
                                 L"1010=mode=absolute;function=negative;threshold=3e-11"});
    DeleteFileW(path.c_str());
    ASSERT_EQ(0u, run.exitCode) << run.err;
    std::printf("%s", run.err.c_str());
    const auto rows = RowsByRecord(run, records.size());
    std::printf("%-32s %6s %6s %6s\n", "noise step", "whole", "before", "after");
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const size_t whole = rows[3 * i].size(), before = rows[3 * i + 1].size(),
                     after = rows[3 * i + 2].size();
        char label[64];
        std::snprintf(label, sizeof label, "%s at %.1f of a stretch (%.3f s)",
                      c.up ? "2 to 6 pA" : "6 to 2 pA", c.share, static_cast<double>(c.at) / kRate);
        std::printf("%-32s %6zu %6zu %6zu\n", label, whole, before, after);
        EXPECT_LE(whole, before + after + 1) << label;
    }
    // Where the noise changes is told, with the record, the time (within two blocks of
    // differences) and the noise on each side.
    const std::string opening = "analyse: the noise changes in record 1 at ";
    const size_t told = run.err.find(opening);
    ASSERT_NE(std::string::npos, told) << run.err;
    const double at = std::atof(run.err.c_str() + told + opening.size());
    EXPECT_NEAR(at, static_cast<double>(cases[0].at) / kRate, 2.0 * Host::VY::kNoiseBlock / kRate) << run.err;
    for (const char* words : {" pA to ", "; in record 4 at ", "; in record 7 at ", "and in 5 more records",
                              "each peak is judged by the noise around it"})
        EXPECT_NE(std::string::npos, run.err.find(words, told)) << words << "\n" << run.err;
}

// Sweeps of a file, in pA, with the onsets (ticks) of their currents.
struct Sweeps
{
    std::string label;
    double rate = 10000.0;
    std::vector<std::vector<float>> samples;
    std::vector<std::vector<int32_t>> onsets;
    bool pulse = false; // a test pulse's transients at 5 and 15 ms
};

constexpr double kDecay = 5e-3;

Sweeps MakeSweeps(const std::string& label, size_t count, double seconds, double rate, bool pulse,
                  uint32_t seed)
{
    Sweeps s;
    s.label = label;
    s.rate = rate;
    s.pulse = pulse;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const auto ticks = static_cast<size_t>(seconds * rate);
    for (size_t k = 0; k < count; ++k) {
        const int currents = static_cast<int>(uniform(random) * 4.0);
        std::vector<double> at, heights;
        for (int c = 0; c < currents; ++c) {
            at.push_back(0.003 + uniform(random) * (seconds - 0.013));
            heights.push_back(15.0 + 25.0 * uniform(random));
        }
        std::sort(at.begin(), at.end());
        const auto r = Host::Tests::RecordThroughAmplifier(ticks, rate, 2000.0, random, [&](double t) {
            double v = -20.0;
            for (size_t c = 0; c < at.size(); ++c)
                v -= heights[c] * Host::Tests::CurrentShape(t - at[c], 0.5e-3, kDecay);
            if (pulse)
                v += -100.0 * (t >= 0.005 ? std::exp(-(t - 0.005) / 0.3e-3) : 0.0) +
                     100.0 * (t >= 0.015 ? std::exp(-(t - 0.015) / 0.3e-3) : 0.0);
            return v;
        });
        std::vector<float> x(ticks);
        for (size_t i = 0; i < ticks; ++i)
            x[i] = static_cast<float>(std::round((r.clean[i] + 2.0 * r.noise[i]) * 1e4) / 1e4);
        s.samples.push_back(std::move(x));
        std::vector<int32_t> onsets;
        for (double a : at)
            onsets.push_back(static_cast<int32_t>(std::ceil(a * rate)));
        s.onsets.push_back(std::move(onsets));
    }
    return s;
}

// The centred moving average over the samples there are (fewer at the ends), and the noise of
// some records' smoothed samples together: the median of the differences 12 apart.
std::vector<double> Smoothed(const std::vector<float>& x, size_t width)
{
    const auto half = static_cast<int64_t>(width / 2), n = static_cast<int64_t>(x.size());
    std::vector<double> s(x.size());
    for (int64_t i = 0; i < n; ++i) {
        double sum = 0.0;
        const int64_t low = std::max<int64_t>(i - half, 0), high = std::min<int64_t>(i + half, n - 1);
        for (int64_t j = low; j <= high; ++j)
            sum += x[static_cast<size_t>(j)];
        s[static_cast<size_t>(i)] = sum / static_cast<double>(high - low + 1);
    }
    return s;
}

double NoiseOf(const std::vector<const std::vector<float>*>& records, size_t width)
{
    std::vector<double> d;
    for (const auto* r : records) {
        const std::vector<double> s = Smoothed(*r, width);
        for (size_t i = Host::VY::kNoiseLag; i < s.size(); ++i)
            d.push_back(std::fabs(s[i] - s[i - Host::VY::kNoiseLag]));
    }
    std::nth_element(d.begin(), d.begin() + static_cast<long>(d.size() / 2), d.end());
    return d[d.size() / 2] / (0.6744897501960817 * std::sqrt(2.0));
}

struct SweepCounts
{
    int currents = 0, found = 0, stray = 0, firstCurrents = 0, firstFound = 0;
};

// Each current has its row when one stands from its onset to 4 ms after it; a row elsewhere is
// stray unless it stands on a test pulse's transients (3 ms from each: the filter rings after a
// transient, and a row may stand where that reaches the level).
SweepCounts Count(const Sweeps& s, const std::vector<std::vector<int32_t>>& rowTicks)
{
    SweepCounts n;
    for (size_t r = 0; r < s.samples.size(); ++r) {
        const std::vector<int32_t>& onsets = s.onsets[r];
        std::vector<bool> found(onsets.size(), false);
        for (int32_t t : rowTicks[r]) {
            bool on = false;
            for (size_t k = 0; k < onsets.size(); ++k)
                if (t >= onsets[k] && t <= onsets[k] + static_cast<int32_t>(4e-3 * s.rate)) {
                    found[k] = true;
                    on = true;
                }
            const double seconds = t / s.rate;
            // The transients and what the amplifier's filter makes of their ends.
            const bool transient =
                s.pulse && ((seconds >= 0.005 && seconds < 0.008) || (seconds >= 0.015 && seconds < 0.018));
            n.stray += !on && !transient;
        }
        const auto got = static_cast<int>(std::count(found.begin(), found.end(), true));
        n.currents += static_cast<int>(onsets.size());
        n.found += got;
        if (r == 0) {
            n.firstCurrents = static_cast<int>(onsets.size());
            n.firstFound = got;
        }
    }
    return n;
}

// The rule's events of each sweep with a noise given for each (pA, the detection function the
// channel turned over, at 30 pA).
std::vector<std::vector<int32_t>> RuleEvents(const Sweeps& s, const std::vector<double>& noises)
{
    const size_t width = Host::VY::SmoothingWidth(1.0 / s.rate),
                 reach = Host::VY::ProminenceReach(1.0 / s.rate);
    std::vector<std::vector<int32_t>> ticks;
    Host::VY::CycleScanner scanner;
    for (size_t r = 0; r < s.samples.size(); ++r) {
        std::vector<float> down(s.samples[r].size());
        for (size_t i = 0; i < down.size(); ++i)
            down[i] = -s.samples[r][i];
        scanner.Restart(30.0, width, reach, std::vector<double>{noises[r]});
        std::vector<Host::VY::CycleEvent> events;
        scanner.Feed(down.data(), down.size(), events);
        scanner.Finish(events);
        ticks.emplace_back();
        for (const auto& e : events)
            ticks.back().push_back(e.tick);
    }
    return ticks;
}

TEST(MainJobNoise, ShortSweepsAreJudgedByTheNoiseOfTheSweepsAroundThem)
{
    // Files of nothing but sweeps too short to measure their noise (under 4,096 differences),
    // each with 0 to 3 currents of 15 to 40 pA in 2 pA of noise behind a 2 kHz filter, found at
    // 30 pA from 0 on a holding current of -20 pA: 60 sweeps of 50 ms at 10 kHz, without and
    // with a test pulse, and 40 of 200 ms at 20 kHz. A sweep's own few hundred differences hold
    // its currents and transients, which raise its noise; the file's noise does not. Found:
    // at least as many as the rule finds with the file's noise, less 2 %, and as many as with
    // each sweep's own noise (as short sweeps were judged before), in the first sweep too; no
    // stray row.
    const std::vector<Sweeps> files = {
        MakeSweeps("60 sweeps of 50 ms at 10 kHz", 60, 0.05, 10000.0, false, 401),
        MakeSweeps("60 sweeps of 50 ms with a test pulse", 60, 0.05, 10000.0, true, 402),
        MakeSweeps("40 sweeps of 200 ms at 20 kHz", 40, 0.2, 20000.0, false, 403)};
    std::vector<std::wstring> paths;
    std::vector<std::vector<std::wstring>> args;
    for (const Sweeps& s : files) {
        std::vector<const std::vector<float>*> pointers;
        for (const auto& r : s.samples)
            pointers.push_back(&r);
        paths.push_back(ScratchPath(L"sweeps-" + std::to_wstring(paths.size()) + L".csv"));
        WriteBytes(paths.back(), RecordsCsv("Im (pA)", s.rate, pointers));
        args.push_back({L"analyse", paths.back(), L"--type", L"2", L"--record-column", L"--set",
                        L"1010=mode=absolute;function=negative;threshold=3e-11"});
    }
    const std::vector<HostRun> runs = RunHosts(args);
    for (const std::wstring& p : paths)
        DeleteFileW(p.c_str());
    std::printf("%-40s %8s %10s %10s %10s %6s %12s\n", "file", "currents", "found", "file noise", "own noise",
                "stray", "first sweep");
    for (size_t f = 0; f < files.size(); ++f) {
        const Sweeps& s = files[f];
        SCOPED_TRACE(s.label);
        ASSERT_EQ(0u, runs[f].exitCode) << runs[f].err;
        EXPECT_NE(std::string::npos, runs[f].err.find("are too short to measure their noise (fewer than 4096 "
                                                      "differences): each was judged by its differences "
                                                      "together with the nearest of the records around it"))
            << runs[f].err;
        std::vector<std::vector<int32_t>> rowTicks(s.samples.size());
        for (const RowPlace& p : RowPlaces(MainRows(runs[f].out))) {
            ASSERT_LT(p.record, rowTicks.size());
            rowTicks[p.record].push_back(static_cast<int32_t>(std::floor(p.seconds * s.rate + 0.5)));
        }
        const size_t width = Host::VY::SmoothingWidth(1.0 / s.rate);
        std::vector<const std::vector<float>*> all;
        for (const auto& r : s.samples)
            all.push_back(&r);
        const std::vector<double> fileNoise(s.samples.size(), NoiseOf(all, width));
        std::vector<double> ownNoise;
        for (const auto& r : s.samples)
            ownNoise.push_back(NoiseOf({&r}, width));
        const SweepCounts run = Count(s, rowTicks), file = Count(s, RuleEvents(s, fileNoise)),
                          own = Count(s, RuleEvents(s, ownNoise));
        std::printf("%-40s %8d %10d %10d %10d %6d %5d of %d\n", s.label.c_str(), run.currents, run.found,
                    file.found, own.found, run.stray, run.firstFound, run.firstCurrents);
        EXPECT_GE(run.found, file.found - file.found / 50);
        EXPECT_GE(run.found, own.found);
        EXPECT_EQ(run.stray, 0);
        EXPECT_GE(run.firstFound, own.firstFound);
        EXPECT_GE(run.firstFound, file.firstFound - 1);
    }
}

} // namespace
} // namespace MainJobNoiseTests
