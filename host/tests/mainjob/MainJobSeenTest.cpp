// Detection through the main job on recordings a user checks by eye, each with its truth: sweeps
// that open with a large current, narrow spikes whose peak crosses the level on the trace, a
// spike ringing at a quarter of the sample rate, a record of 4 ms among records of 1 s. What
// must have a row comes from the recording, not from the detector's rule: every current, every
// spike whose peak sample crosses the level by 3 noise S.D.s. Each of those has exactly one row,
// nothing else more than one, and no row stands where the recording stays inside the level.
#include "host/tests/AmplifierNoise.h"
#include "host/tests/HostRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace MainJobSeenTests {
namespace {

using namespace AnalyseTests;
using Host::Tests::CurrentShape;
using Host::Tests::RecordThroughAmplifier;

// What the recording holds: a current or a spike, where its row may stand (ticks, both
// included), and whether it must have one.
struct Item
{
    int32_t first, last;
    bool must;
    std::string what;
};

struct SeenRecord
{
    std::vector<float> samples; // in the recording's unit
    std::vector<Item> items;
};

struct SeenCase
{
    std::string label;
    int type = 2;
    bool potential = false; // mV, else pA
    double rate = 20000.0;
    double direction = -1.0; // the events' direction on the channel
    double level = 0.0;      // the absolute threshold as a level of the channel, in its unit
    std::vector<SeenRecord> records;
};

double Uniform(std::mt19937& r, double low, double high)
{
    return std::uniform_real_distribution<double>(low, high)(r);
}

// Currents (onset s, height, rise s, decay s) on a holding current, behind a 4-pole Bessel at
// 2 kHz with noise of 2 pA RMS: an item from the onset to half a decay past the peak.
SeenRecord Currents(double rate, double seconds, double holding,
                    const std::vector<std::vector<double>>& currents, uint32_t seed)
{
    std::mt19937 random(seed);
    const auto signal = [&](double t) {
        double v = holding;
        for (const auto& c : currents)
            v -= c[1] * CurrentShape(t - c[0], c[2], c[3]);
        return v;
    };
    const auto r = RecordThroughAmplifier(static_cast<size_t>(std::lround(seconds * rate)), rate, 2000.0,
                                          random, signal);
    SeenRecord g;
    for (size_t i = 0; i < r.clean.size(); ++i)
        g.samples.push_back(static_cast<float>(r.clean[i] + 2.0 * r.noise[i]));
    for (const auto& c : currents) {
        const double peakAt = c[3] * c[2] / (c[3] - c[2]) * std::log(c[3] / c[2]);
        g.items.push_back(
            {static_cast<int32_t>(std::floor((c[0] - 0.5e-3) * rate)),
             static_cast<int32_t>(std::ceil((c[0] + peakAt + 0.5 * c[3]) * rate)), true,
             "the current of " + std::to_string(int(c[1])) + " pA at " + std::to_string(c[0] * 1e3) + " ms"});
    }
    return g;
}

// Spikes of a half-width of 0.42 ms (a Gaussian rise and a slower fall) on -65 mV in white
// noise; each must have its row when its largest noise-free sample crosses the level by 3 noise
// S.D.s.
SeenRecord Spikes(double rate, double seconds, const std::vector<std::pair<double, double>>& peaks,
                  double noise, double level, uint32_t seed)
{
    std::mt19937 random(seed);
    const double up = 0.14e-3, down = 0.22e-3;
    const auto signal = [&](double t) {
        double v = -65.0;
        for (const auto& [at, top] : peaks) {
            const double x = (t - at) / (t < at ? up : down);
            v += (top + 65.0) * std::exp(-0.5 * x * x);
        }
        return v;
    };
    const auto r =
        RecordThroughAmplifier(static_cast<size_t>(std::lround(seconds * rate)), rate, 0.0, random, signal);
    SeenRecord g;
    for (size_t i = 0; i < r.clean.size(); ++i)
        g.samples.push_back(static_cast<float>(r.clean[i] + noise * r.noise[i]));
    for (const auto& [at, top] : peaks) {
        const auto from = static_cast<int32_t>(std::floor((at - 0.5e-3) * rate));
        const auto to = static_cast<int32_t>(std::ceil((at + 0.5e-3) * rate));
        double largest = -1e300;
        for (int32_t t = from; t <= to; ++t)
            largest = std::max(largest, r.clean[static_cast<size_t>(t)]);
        char what[96];
        std::snprintf(what, sizeof what, "the spike at %.2f ms, its peak sample %.2f mV past the level",
                      at * 1e3, largest - level);
        g.items.push_back({from, to, largest >= level + 3.0 * noise, what});
    }
    return g;
}

// A record of 4 ms between records of 1 s: its current reaches 50 pA past the level.
SeenCase ShortRecordCase()
{
    SeenCase c;
    c.label = "a record of 4 ms among records of 1 s";
    c.level = -30.0;
    std::mt19937 r(1192);
    for (uint32_t k = 0; k < 4; ++k) {
        std::vector<std::vector<double>> currents;
        if (k == 2) {
            currents.push_back({0.0005, 60.0, 0.5e-3, 4e-3});
        } else {
            for (double at = 0.05; at < 0.95; at += Uniform(r, 0.08, 0.12))
                currents.push_back({at, Uniform(r, 25.0, 60.0), 0.5e-3, 4e-3});
        }
        c.records.push_back(Currents(c.rate, k == 2 ? 0.004 : 1.0, -20.0, currents, 1192 + k));
    }
    return c;
}

// count spikes about 90 ms apart peaking at lowest to highest mV, in a record of seconds (type
// 0, current clamp).
SeenCase SpikeCase(const std::string& label, double rate, double seconds, int count, double lowest,
                   double highest, double noise, double level, uint32_t seed)
{
    SeenCase c;
    c.label = label;
    c.type = 0;
    c.potential = true;
    c.rate = rate;
    c.direction = 1.0;
    c.level = level;
    std::mt19937 r(seed);
    std::vector<std::pair<double, double>> peaks;
    for (int k = 0; k < count; ++k)
        peaks.push_back({0.05 + 0.08 * k + Uniform(r, 0.0, 0.02), Uniform(r, lowest, highest)});
    c.records.push_back(Spikes(rate, seconds, peaks, noise, level, seed));
    return c;
}

std::vector<SeenCase> Cases()
{
    std::vector<SeenCase> cases;
    {
        // 20 sweeps of 0.5 s, each opening with a current of 300 pA (decay 15 ms) at 5 ms, then
        // one of 25 pA about every 30 ms, found 10 pA past the holding current of -20 pA.
        SeenCase c;
        c.label = "20 sweeps opening with 300 pA, then 25 pA every 30 ms";
        c.level = -30.0;
        std::mt19937 r(1191);
        for (uint32_t k = 0; k < 20; ++k) {
            std::vector<std::vector<double>> currents = {{0.005, 300.0, 0.5e-3, 15e-3}};
            for (int j = 0; j < 15; ++j)
                currents.push_back({0.035 + 0.03 * j + Uniform(r, -0.003, 0.003), 25.0, 0.5e-3, 4e-3});
            c.records.push_back(Currents(c.rate, 0.5, -20.0, currents, 1191 + k));
        }
        cases.push_back(std::move(c));
    }
    cases.push_back(ShortRecordCase());
    // 118 action potentials at 10 kHz peaking from -6 to +14 mV, noise 0.3 mV, found at a level
    // of +0.1 mV; spikelets at 20 kHz that cross a level of -58 mV by -1 to 3 mV, noise 0.2 mV.
    cases.push_back(SpikeCase("118 action potentials at 10 kHz peaking near a level of +0.1 mV", 10000.0, 9.6,
                              118, -6.0, 14.0, 0.3, 0.1, 1193));
    cases.push_back(SpikeCase("60 spikelets at 20 kHz crossing a level of -58 mV by -1 to 3 mV", 20000.0, 5.0,
                              60, -59.0, -55.0, 0.2, -58.0, 1194));
    for (const double noise : {0.0, 0.05}) {
        // 47 samples at 10 kHz, 0 but for 0, 5, 0, 10, 0, 5, 0 in the middle: a sharp spike
        // ringing at a quarter of the sample rate, found at 2 mV.
        SeenCase c;
        c.label = noise > 0.0 ? "a ringing spike in 0.05 mV of noise" : "a ringing spike";
        c.type = 0;
        c.potential = true;
        c.rate = 10000.0;
        c.direction = 1.0;
        c.level = 2.0;
        SeenRecord g;
        std::mt19937 r(1195);
        std::normal_distribution<double> gauss(0.0, noise > 0.0 ? noise : 1.0);
        const float ringing[] = {0, 5, 0, 10, 0, 5, 0};
        for (int t = 0; t < 47; ++t)
            g.samples.push_back(static_cast<float>((t >= 20 && t < 27 ? ringing[t - 20] : 0.0f) +
                                                   (noise > 0.0 ? gauss(r) : 0.0)));
        g.items.push_back({20, 26, true, "the ringing spike"});
        c.records.push_back(std::move(g));
        cases.push_back(std::move(c));
    }
    return cases;
}

// The recording as CSV: a time column that starts again at each record.
std::string Csv(const SeenCase& c)
{
    std::vector<const std::vector<float>*> records;
    for (const SeenRecord& g : c.records)
        records.push_back(&g.samples);
    return RecordsCsv(c.potential ? "Vm (mV)" : "Im (pA)", c.rate, records);
}

struct SeenCounts
{
    int rows = 0, must = 0, found = 0, missed = 0, doubled = 0, crossing = 0, stray = 0;
};

TEST(MainJobSeen, EveryCurrentAndEverySpikePastTheLevelHasOneRow)
{
    const std::vector<SeenCase> cases = Cases();
    std::vector<std::wstring> paths;
    std::vector<std::vector<std::wstring>> runs;
    for (const SeenCase& c : cases) {
        paths.push_back(ScratchPath(L"seen-" + std::to_wstring(paths.size()) + L".csv"));
        WriteBytes(paths.back(), Csv(c));
        const bool negative = c.direction < 0;
        const double si = (negative ? -1.0 : 1.0) * c.level * (c.potential ? 1e-3 : 1e-12);
        char set[128];
        std::snprintf(set, sizeof set, "1010=mode=absolute;function=%s;threshold=%.10g%s",
                      negative ? "negative" : "channel", si, si <= 0.0 || c.potential ? ";negative=1" : "");
        runs.push_back({L"analyse", paths.back(), L"--type", std::to_wstring(c.type), L"--record-column",
                        L"--set", std::wstring(set, set + std::strlen(set))});
    }
    const std::vector<HostRun> results = RunHosts(runs);
    for (const std::wstring& path : paths)
        DeleteFileW(path.c_str());

    std::printf("%-66s %5s %5s %5s %6s %7s %8s %5s\n", "case", "rows", "must", "found", "missed", "doubled",
                "crossing", "stray");
    for (size_t i = 0; i < cases.size(); ++i) {
        const SeenCase& c = cases[i];
        const HostRun& run = results[i];
        SCOPED_TRACE(c.label);
        ASSERT_EQ(0u, run.exitCode) << run.err;
        const auto rows = MainRows(run.out);
        ASSERT_GE(rows.size(), 1u) << run.err;
        const std::vector<RowPlace> places = RowPlaces(rows);
        ASSERT_EQ(places.size() + 1, rows.size()) << "no TStart or TimeToPeak column";
        SeenCounts n;
        std::string faults;
        const auto fault = [&](const std::string& text) {
            if (std::count(faults.begin(), faults.end(), '\n') < 8)
                faults += text + "\n";
        };
        std::vector<std::vector<int>> rowsAt(c.records.size());
        for (size_t r = 0; r < c.records.size(); ++r)
            rowsAt[r].assign(c.records[r].items.size(), 0);
        for (const RowPlace& place : places) {
            ++n.rows;
            const size_t record = place.record;
            ASSERT_LT(record, c.records.size());
            const SeenRecord& g = c.records[record];
            const double t = place.seconds;
            const auto tick = static_cast<int32_t>(std::lround(t * c.rate));
            const auto item = std::find_if(g.items.begin(), g.items.end(), [&](const Item& it) {
                return it.first <= tick && tick <= it.last;
            });
            if (item != g.items.end()) {
                ++rowsAt[record][static_cast<size_t>(item - g.items.begin())];
                continue;
            }
            // On nothing the recording holds: the recording itself must reach the level there.
            bool reaches = false;
            for (int32_t j = std::max(0, tick - 3);
                 j <= std::min<int32_t>(int32_t(g.samples.size()) - 1, tick + 3); ++j)
                reaches = reaches || c.direction * g.samples[static_cast<size_t>(j)] >= c.direction * c.level;
            ++(reaches ? n.crossing : n.stray);
            if (!reaches)
                fault("record " + std::to_string(record + 1) + ": a row at " + std::to_string(t * 1e3) +
                      " ms, where the recording stays inside the level");
        }
        for (size_t r = 0; r < c.records.size(); ++r)
            for (size_t k = 0; k < c.records[r].items.size(); ++k) {
                const Item& item = c.records[r].items[k];
                const int got = rowsAt[r][k];
                n.must += item.must;
                n.found += item.must && got == 1;
                if (item.must && got == 0) {
                    ++n.missed;
                    fault("record " + std::to_string(r + 1) + ": " + item.what + " has no row");
                }
                if (got > 1) {
                    n.doubled += got - 1;
                    fault("record " + std::to_string(r + 1) + ": " + item.what + " has " +
                          std::to_string(got) + " rows");
                }
            }
        std::printf("%-66s %5d %5d %5d %6d %7d %8d %5d\n", c.label.c_str(), n.rows, n.must, n.found, n.missed,
                    n.doubled, n.crossing, n.stray);
        EXPECT_EQ(0, n.missed + n.doubled + n.stray) << faults;
        EXPECT_GT(n.must, 0);
    }
}

TEST(MainJobSeen, TheErrorStreamSaysWhatTheRuleUsed)
{
    // What the noise and the bound were, in the channel's unit; the record of 4 ms took the
    // noise of the records before it. A seal that gives way 2 s into a record of 10 s (the
    // holding current jumps 30 pA toward the events and stays) in S.D. mode: the record's S.D.
    // puts the level past every current of 25 pA, and the run says why.
    const SeenCase shortOne = ShortRecordCase();
    std::vector<std::vector<double>> currents;
    std::mt19937 r(1196);
    for (double at = 0.1; at < 9.9; at += Uniform(r, 0.08, 0.12))
        currents.push_back({at, 25.0, 0.5e-3, 4e-3});
    SeenCase seal;
    seal.label = "a seal that gives way";
    seal.records.push_back(Currents(seal.rate, 10.0, -20.0, currents, 1196));
    for (size_t t = static_cast<size_t>(2.0 * seal.rate); t < seal.records[0].samples.size(); ++t)
        seal.records[0].samples[t] -= 30.0f;
    const std::wstring shortPath = ScratchPath(L"seen-short.csv"), sealPath = ScratchPath(L"seen-seal.csv");
    WriteBytes(shortPath, Csv(shortOne));
    WriteBytes(sealPath, Csv(seal));
    const std::vector<HostRun> runs = RunHosts(
        {{L"analyse", shortPath, L"--type", L"2", L"--set",
          L"1010=mode=absolute;function=negative;threshold=3e-11"},
         {L"analyse", sealPath, L"--type", L"2", L"--set", L"1010=mode=sd;function=negative;threshold=3"}});
    DeleteFileW(shortPath.c_str());
    DeleteFileW(sealPath.c_str());
    std::printf("%s%s", runs[0].err.c_str(), runs[1].err.c_str());
    ASSERT_EQ(0u, runs[0].exitCode) << runs[0].err;
    // Noise of 2 pA RMS behind a 2 kHz filter, smoothed over 0.25 ms: about 1.9 pA.
    const std::string& err = runs[0].err;
    const size_t bound = err.find("analyse: an event stands out by 1");
    ASSERT_NE(std::string::npos, bound) << err;
    EXPECT_NE(std::string::npos, err.find(" pA or more: 8 x the smoothed noise, 1.", bound)) << err;
    EXPECT_NE(
        std::string::npos,
        err.find("record 3 is too short to measure its noise (fewer than 4096 differences): it was judged "
                 "by its differences together with the nearest of the records around it, 1."))
        << err;
    // A record that is mostly its current says nothing of where its baseline lies.
    EXPECT_EQ(std::string::npos, err.find("baseline itself is past")) << err;
    ASSERT_EQ(0u, runs[1].exitCode) << runs[1].err;
    EXPECT_EQ(1u, MainRows(runs[1].out).size()) << "no row: the level lies past every current";
    const size_t told = runs[1].err.find("analyse: the threshold of 3 S.D.s of record 1 lies ");
    ASSERT_NE(std::string::npos, told) << runs[1].err;
    for (const char* words : {" pA past its mean, further than an event must stand out", "no peak reaches it",
                              "a baseline that steps or drifts", "mode=absolute"})
        EXPECT_NE(std::string::npos, runs[1].err.find(words, told)) << words << "\n" << runs[1].err;
}

} // namespace
} // namespace MainJobSeenTests
