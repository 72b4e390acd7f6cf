// The noise of samples on a grid, through the main job: a noise that stays, on a digitiser's step
// about its size or on a CSV's decimals, is one noise, judged as the same noise off the grid is
// (rows on noise alone at 3, 4 and 5 noise RMS past the baseline, per minute, at most 2 more), and
// no change of noise is told; and a noise finer than the step, whatever share of the samples
// change, is never taken as 0: one row for each event, and a bound above 0.
#include "host/tests/AmplifierNoise.h"
#include "host/tests/HostRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace MainJobGridTests {
namespace {

using namespace AnalyseTests;

struct GridCase
{
    const char* label;
    bool potential; // mV, else pA
    double rate, cornerHz, noise, step;
};

// Rows of a run by record (from 0).
std::vector<size_t> RowsByRecord(const HostRun& run, size_t records)
{
    std::vector<size_t> rows(records, 0);
    for (const RowPlace& p : RowPlaces(MainRows(run.out)))
        if (p.record < records)
            ++rows[p.record];
    return rows;
}

TEST(MainJobGrid, ANoiseOnAGridIsTheNoiseOffItAndNoChangeIsTold)
{
    // A minute of noise alone on -20 pA or -65 mV, as recorded (one record) and rounded to the grid
    // (another), found at 3, 4 and 5 noise RMS past the baseline.
    const GridCase cases[] = {
        {"a 12-bit converter's 1.953 pA, 2 pA at 10 kHz", false, 10000.0, 2000.0, 2.0, 1.953},
        {"0.98 pA, 2 pA of white noise at 20 kHz", false, 20000.0, 0.0, 2.0, 0.98},
        {"whole pA, 1 pA at 20 kHz", false, 20000.0, 2000.0, 1.0, 1.0},
        {"0.61 pA, 3 pA at 20 kHz", false, 20000.0, 2000.0, 3.0, 0.61},
        {"0.305 pA, 3 pA at 20 kHz", false, 20000.0, 2000.0, 3.0, 0.305},
        {"0.0305 mV, 0.1 mV at 10 kHz", true, 10000.0, 2000.0, 0.1, 0.0305},
        {"0.061 mV, 0.1 mV at 10 kHz", true, 10000.0, 2000.0, 0.1, 0.061},
    };
    constexpr double kSeconds = 60.0;
    const double levels[] = {3.0, 4.0, 5.0};
    std::vector<std::wstring> paths;
    std::vector<std::vector<std::wstring>> runs;
    uint32_t seed = 1451;
    for (const GridCase& c : cases) {
        std::mt19937 random(seed++);
        const double base = c.potential ? -65.0 : -20.0;
        const auto r = Host::Tests::RecordThroughAmplifier(static_cast<size_t>(kSeconds * c.rate), c.rate,
                                                           c.cornerHz, random, [](double) { return 0.0; });
        std::vector<float> off(r.noise.size()), on(r.noise.size());
        for (size_t i = 0; i < off.size(); ++i) {
            const double v = base + c.noise * r.noise[i];
            off[i] = static_cast<float>(v);
            on[i] = static_cast<float>(std::round(v / c.step) * c.step);
        }
        paths.push_back(ScratchPath(L"grid-" + std::to_wstring(paths.size()) + L".csv"));
        WriteBytes(paths.back(), RecordsCsv(c.potential ? "Vm (mV)" : "Im (pA)", c.rate, {&off, &on}));
        for (const double level : levels) {
            // Currents are found on the channel turned over, potentials on the channel.
            const double si =
                c.potential ? (base + level * c.noise) * 1e-3 : -(base - level * c.noise) * 1e-12;
            // (A level below 0 is one with negative=1.)
            char set[128];
            std::snprintf(set, sizeof set, "1010=mode=absolute;function=%s;threshold=%.10g%s",
                          c.potential ? "channel" : "negative", si, si < 0.0 ? ";negative=1" : "");
            const std::string text(set);
            runs.push_back({L"analyse", paths.back(), L"--type", c.potential ? L"0" : L"2",
                            L"--record-column", L"--set", std::wstring(text.begin(), text.end())});
        }
    }
    const std::vector<HostRun> results = RunHosts(runs);
    for (const std::wstring& p : paths)
        DeleteFileW(p.c_str());
    std::printf("%-48s %6s %12s %12s\n", "noise on a grid", "level", "off, /min", "on, /min");
    for (size_t k = 0; k < std::size(cases); ++k)
        for (size_t l = 0; l < std::size(levels); ++l) {
            const HostRun& run = results[k * std::size(levels) + l];
            SCOPED_TRACE(testing::Message() << cases[k].label << ", level " << levels[l] << " RMS");
            ASSERT_EQ(0u, run.exitCode) << run.err;
            const std::vector<size_t> rows = RowsByRecord(run, 2);
            const double minutes = kSeconds / 60.0;
            std::printf("%-48s %6.0f %12.1f %12.1f\n", cases[k].label, levels[l], rows[0] / minutes,
                        rows[1] / minutes);
            EXPECT_LE(static_cast<double>(rows[1]), static_cast<double>(rows[0]) + 2.0 * minutes);
            EXPECT_EQ(std::string::npos, run.err.find("the noise changes")) << run.err;
        }
}

TEST(MainJobGrid, ANoiseFinerThanTheStepIsNeverTakenAs0)
{
    // 10 EPSPs of 2 mV at 10 kHz in 0.005 mV of noise written with one decimal (one sample in 200
    // differs from the one before), found at 3, 2 and 1 S.D.s of the record and 1 mV past rest; 96
    // currents of 10 to 40 pA in a minute at 20 kHz in 0.15 pA of noise written as whole pA, found
    // at 3 S.D.s and 5 pA past the holding current. One row for each, and the bound told above 0.
    struct Case
    {
        const char* label;
        bool potential;
        double rate, seconds, noise, step, low, high, decay;
        size_t events;
    };
    const Case cases[] = {
        {"10 EPSPs of 2 mV on one decimal", true, 10000.0, 10.5, 0.005, 0.1, 2.0, 2.0, 15e-3, 10},
        {"96 currents of 10 to 40 pA in whole pA", false, 20000.0, 60.0, 0.15, 1.0, 10.0, 40.0, 5e-3, 96},
    };
    std::vector<std::wstring> paths;
    std::vector<std::vector<std::wstring>> runs;
    std::vector<std::vector<double>> onsets;
    std::vector<std::string> labels;
    uint32_t seed = 1471;
    for (const Case& c : cases) {
        std::mt19937 random(seed++);
        std::uniform_real_distribution<double> uniform(0.0, 1.0);
        std::vector<double> at, heights;
        const double gap = (c.seconds - 0.5) / static_cast<double>(c.events);
        for (size_t k = 0; k < c.events; ++k) {
            at.push_back(0.3 + gap * (static_cast<double>(k) + 0.3 * uniform(random)));
            heights.push_back(c.low + (c.high - c.low) * uniform(random));
        }
        const double rest = c.potential ? -65.0 : -20.0, sign = c.potential ? 1.0 : -1.0;
        size_t first = 0;
        const auto r = Host::Tests::RecordThroughAmplifier(
            static_cast<size_t>(c.seconds * c.rate), c.rate, 2000.0, random, [&](double t) {
                while (first < at.size() && t > at[first] + 12 * c.decay)
                    ++first;
                double v = rest;
                for (size_t k = first; k < at.size() && at[k] <= t; ++k)
                    v += sign * heights[k] * Host::Tests::CurrentShape(t - at[k], 1e-3, c.decay);
                return v;
            });
        std::vector<float> samples(r.clean.size());
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] =
                static_cast<float>(std::round((r.clean[i] + c.noise * r.noise[i]) / c.step) * c.step);
        paths.push_back(ScratchPath(L"finer-" + std::to_wstring(paths.size()) + L".csv"));
        WriteBytes(paths.back(), RecordsCsv(c.potential ? "Vm (mV)" : "Im (pA)", c.rate, {&samples}));
        const std::string function = c.potential ? "channel" : "negative";
        char absolute[96];
        std::snprintf(absolute, sizeof absolute, "threshold=%.10g",
                      c.potential ? (rest + 1.0) * 1e-3 : -(rest - 5.0) * 1e-12);
        std::vector<std::string> sets = {std::string("mode=absolute;") + absolute +
                                         (c.potential ? ";negative=1" : "")};
        for (const char* k :
             c.potential ? std::vector<const char*>{"3", "2", "1"} : std::vector<const char*>{"3"})
            sets.push_back(std::string("mode=sd;threshold=") + k);
        for (const std::string& set : sets) {
            const std::string text = "1010=" + set + ";function=" + function;
            runs.push_back({L"analyse", paths.back(), L"--type", c.potential ? L"0" : L"2", L"--set",
                            std::wstring(text.begin(), text.end())});
            onsets.push_back(at);
            labels.push_back(std::string(c.label) + ", " + set);
        }
    }
    const std::vector<HostRun> results = RunHosts(runs);
    for (const std::wstring& p : paths)
        DeleteFileW(p.c_str());
    for (size_t i = 0; i < results.size(); ++i) {
        const HostRun& run = results[i];
        SCOPED_TRACE(labels[i]);
        ASSERT_EQ(0u, run.exitCode) << run.err;
        // One row for each event, within 4 ms of its onset, and none elsewhere.
        std::vector<int> rowsOf(onsets[i].size(), 0);
        int stray = 0;
        for (const RowPlace& p : RowPlaces(MainRows(run.out))) {
            const auto after = std::upper_bound(onsets[i].begin(), onsets[i].end(), p.seconds + 1e-3);
            if (after == onsets[i].begin() || p.seconds - *(after - 1) > 4e-3)
                ++stray;
            else
                ++rowsOf[static_cast<size_t>(after - onsets[i].begin()) - 1];
        }
        std::printf("%-60s %zu rows, %d stray\n", labels[i].c_str(), RowPlaces(MainRows(run.out)).size(),
                    stray);
        EXPECT_EQ(std::count(rowsOf.begin(), rowsOf.end(), 1), static_cast<long>(onsets[i].size()))
            << run.out;
        EXPECT_EQ(stray, 0);
        // The bound told is above 0: "an event stands out by X <unit> or more", X > 0.
        const std::string opening = "analyse: an event stands out by ";
        const size_t told = run.err.find(opening);
        ASSERT_NE(std::string::npos, told) << run.err;
        EXPECT_GT(std::atof(run.err.c_str() + told + opening.size()), 0.0) << run.err;
        EXPECT_NE(std::string::npos, run.err.find("the samples lie on steps of", told)) << run.err;
    }
}

} // namespace
} // namespace MainJobGridTests
