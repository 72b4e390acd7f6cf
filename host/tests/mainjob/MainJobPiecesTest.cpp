// The noise that judges a peak is the noise of the stretch it lies in: recordings whose noise is
// stationary piece by piece (a burst of noise of 0.1 to 2 s at a record's start, inside it or at its
// end, a hum of the mains for a while, a step up or down, one sweep of a file noisier or quieter
// than the others, a run of noisier sweeps), analysed whole and cut into their stationary pieces,
// each piece analysed apart (in a file of its own where it is too short to measure its noise
// alone). Whole, a recording gives at most the rows on no current that its pieces give apart, plus
// one a change, and finds at least the currents they find, less one a change; noise alone and
// synaptic currents, types 0 and 2, both modes, at 10 and 20 kHz.
#include "host/tests/AmplifierNoise.h"
#include "host/tests/HostRun.h"
#include "host/vy/CycleScanner.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace MainJobPiecesTests {
namespace {

using namespace AnalyseTests;

constexpr double kHolding = -20.0; // pA
constexpr double kNoise = 2.0;     // pA RMS, behind a 2 kHz filter
constexpr double kRise = 0.5e-3, kDecay = 5e-3;
// A row within this of a current's onset is its row.
constexpr double kBefore = 1e-3, kAfter = 4e-3;

// A stretch of a record whose noise stays: from, to (seconds) and its noise (pA RMS), with a hum of
// the mains (50 Hz) of this amplitude on top.
struct Piece
{
    double from, to, noise;
    double hum = 0.0;
};

// A record and its truth: its samples (pA), the onsets of its currents (seconds) and its pieces.
struct Record
{
    std::vector<float> samples;
    std::vector<double> onsets;
    std::vector<Piece> pieces;
};

// Currents of 10 to 40 pA about 5 a second (none without currents) on -20 pA, in noise as the
// pieces have it, through a 2 kHz filter.
Record Make(double rate, const std::vector<Piece>& pieces, bool currents, uint32_t seed)
{
    std::mt19937 random(seed);
    Record r;
    r.pieces = pieces;
    const double seconds = pieces.back().to;
    std::exponential_distribution<double> gaps(5.0);
    std::uniform_real_distribution<double> heights(10.0, 40.0);
    std::vector<double> amplitudes;
    for (double at = 0.02 + gaps(random); currents && at < seconds - 0.02; at += 0.002 + gaps(random)) {
        r.onsets.push_back(at);
        amplitudes.push_back(heights(random));
    }
    size_t first = 0;
    const auto recorded = Host::Tests::RecordThroughAmplifier(
        static_cast<size_t>(std::lround(seconds * rate)), rate, 2000.0, random, [&](double t) {
            while (first < r.onsets.size() && t > r.onsets[first] + 12 * kDecay)
                ++first;
            double v = kHolding;
            for (size_t k = first; k < r.onsets.size() && r.onsets[k] <= t; ++k)
                v -= amplitudes[k] * Host::Tests::CurrentShape(t - r.onsets[k], kRise, kDecay);
            return v;
        });
    r.samples.resize(recorded.clean.size());
    for (size_t i = 0; i < r.samples.size(); ++i) {
        const double t = static_cast<double>(i) / rate;
        const auto piece =
            std::find_if(pieces.begin(), pieces.end(), [t](const Piece& p) { return t < p.to; });
        const Piece& p = piece == pieces.end() ? pieces.back() : *piece;
        r.samples[i] = static_cast<float>(recorded.clean[i] + p.noise * recorded.noise[i] +
                                          p.hum * std::sin(2.0 * 3.14159265358979 * 50.0 * t));
    }
    return r;
}

// Rows on no current, and which currents have a row, of rows at these times (seconds) of a record
// whose currents begin at onsets.
struct Tally
{
    int stray = 0;
    std::vector<bool> found;
};

void Count(const std::vector<double>& rows, const std::vector<double>& onsets, Tally& tally)
{
    tally.found.resize(onsets.size(), false);
    for (double t : rows) {
        const auto after = std::upper_bound(onsets.begin(), onsets.end(), t + kBefore);
        bool on = false;
        for (auto k = after; k != onsets.begin();) {
            --k;
            if (t - *k > kAfter)
                break;
            tally.found[static_cast<size_t>(k - onsets.begin())] = true;
            on = true;
        }
        tally.stray += on ? 0 : 1;
    }
}

int Found(const Tally& tally)
{
    return static_cast<int>(std::count(tally.found.begin(), tally.found.end(), true));
}

// A file of records to analyse, and where each record of the file comes from: a recording's
// index, and the seconds of that recording where the record begins.
struct File
{
    std::vector<const std::vector<float>*> records;
    std::vector<std::pair<size_t, double>> from;
    bool whole = true;
};

// The analyses: each type and mode.
struct Setting
{
    int type;
    bool sdMode;
    const char* name;
};
constexpr Setting kSettings[] = {{2, false, "type 2, absolute"},
                                 {2, true, "type 2, 1 S.D."},
                                 {0, false, "type 0, absolute"},
                                 {0, true, "type 0, 1 S.D."}};

std::vector<std::wstring> Arguments(const std::wstring& path, const Setting& s)
{
    // Inward currents on the channel turned over, 10 pA past the holding current; or one S.D. of the
    // record past its mean, below the smallest current in the whole and in every piece (a piece's
    // S.D. is not the whole record's, nor its level), where most peaks of the noise reach the level
    // and how far they stand out decides.
    const std::wstring set = s.sdMode ? L"1010=mode=sd;function=negative;threshold=1"
                                      : L"1010=mode=absolute;function=negative;threshold=3e-11";
    return {L"analyse", path, L"--type", std::to_wstring(s.type), L"--record-column", L"--set", set};
}

// A group of recordings analysed whole and in pieces, with a label for each recording and the
// changes each holds.
struct Group
{
    double rate = 20000.0;
    std::vector<std::string> labels;
    std::vector<Record> recordings;          // a recording of sweeps is several records: see sweeps
    std::vector<std::vector<size_t>> sweeps; // the records of each recording (one each when empty)
    std::vector<int> changes;
};

struct Outcome
{
    Tally whole, pieces;
};

// Files of a group: its recordings whole (one file for records that are each a recording; a file
// each for recordings of sweeps), and the pieces: those long enough to measure their noise alone
// together in one file, each shorter one in a file of its own; a run of sweeps that are one piece in
// a file of their own.
std::vector<File> Files(const Group& g, std::vector<std::vector<float>>& cut)
{
    std::vector<File> files;
    const bool sweeps = !g.sweeps.empty();
    if (!sweeps) {
        File whole;
        for (size_t r = 0; r < g.recordings.size(); ++r) {
            whole.records.push_back(&g.recordings[r].samples);
            whole.from.push_back({r, 0.0});
        }
        files.push_back(whole);
        File longPieces;
        longPieces.whole = false;
        // The pieces first, so that the pointers to them stay.
        for (const Record& r : g.recordings)
            for (const Piece& p : r.pieces) {
                const auto a = static_cast<size_t>(std::lround(p.from * g.rate)),
                           e = std::min(r.samples.size(), static_cast<size_t>(std::lround(p.to * g.rate)));
                cut.emplace_back(r.samples.begin() + static_cast<long>(a),
                                 r.samples.begin() + static_cast<long>(e));
            }
        size_t k = 0;
        for (size_t r = 0; r < g.recordings.size(); ++r)
            for (const Piece& p : g.recordings[r].pieces) {
                const std::vector<float>& piece = cut[k++];
                if (static_cast<int64_t>(piece.size()) >= Host::VY::kFewestDifferences + 64) {
                    longPieces.records.push_back(&piece);
                    longPieces.from.push_back({r, p.from});
                } else {
                    File alone;
                    alone.whole = false;
                    alone.records.push_back(&piece);
                    alone.from.push_back({r, p.from});
                    files.push_back(alone);
                }
            }
        files.push_back(longPieces);
        return files;
    }
    // Sweeps: each recording is the records sweeps[r] of recordings; its pieces are runs of sweeps
    // whose noise is alike.
    for (size_t r = 0; r < g.sweeps.size(); ++r) {
        File whole;
        for (size_t k : g.sweeps[r]) {
            whole.records.push_back(&g.recordings[k].samples);
            whole.from.push_back({k, 0.0});
        }
        files.push_back(whole);
        File piece;
        piece.whole = false;
        double noise = -1.0;
        for (size_t k : g.sweeps[r]) {
            const double own = g.recordings[k].pieces.front().noise;
            if (noise >= 0.0 && own != noise) {
                files.push_back(piece);
                piece.records.clear();
                piece.from.clear();
            }
            noise = own;
            piece.records.push_back(&g.recordings[k].samples);
            piece.from.push_back({k, 0.0});
        }
        files.push_back(piece);
    }
    return files;
}

// The group analysed whole and in pieces, each setting: per setting, per recording (per recording of
// sweeps, its sweeps together) what the whole and the pieces found.
std::vector<std::vector<Outcome>> Analyse(const Group& g, const std::string& name)
{
    std::vector<std::vector<float>> cut;
    cut.reserve(64);
    const std::vector<File> files = Files(g, cut);
    std::vector<std::wstring> paths;
    std::vector<std::vector<std::wstring>> runs;
    for (size_t f = 0; f < files.size(); ++f) {
        paths.push_back(ScratchPath(L"pieces-" + std::wstring(name.begin(), name.end()) + L"-" +
                                    std::to_wstring(f) + L".csv"));
        WriteBytes(paths.back(), RecordsCsv("Im (pA)", g.rate, files[f].records));
        for (const Setting& s : kSettings)
            runs.push_back(Arguments(paths.back(), s));
    }
    const std::vector<HostRun> results = RunHosts(runs);
    for (const std::wstring& p : paths)
        DeleteFileW(p.c_str());
    const size_t recordings = g.sweeps.empty() ? g.recordings.size() : g.sweeps.size();
    std::vector<std::vector<Outcome>> outcomes(std::size(kSettings), std::vector<Outcome>(recordings));
    // The recording a record of the group belongs to.
    std::vector<size_t> owner(g.recordings.size());
    for (size_t r = 0; r < g.recordings.size(); ++r)
        owner[r] = r;
    for (size_t r = 0; r < g.sweeps.size(); ++r)
        for (size_t k : g.sweeps[r])
            owner[k] = r;
    for (size_t f = 0; f < files.size(); ++f)
        for (size_t s = 0; s < std::size(kSettings); ++s) {
            const HostRun& run = results[f * std::size(kSettings) + s];
            EXPECT_EQ(0u, run.exitCode)
                << name << ", file " << f << ", " << kSettings[s].name << ": " << run.err;
            std::vector<std::vector<double>> rows(files[f].records.size());
            for (const RowPlace& p : RowPlaces(MainRows(run.out)))
                if (p.record < rows.size())
                    rows[p.record].push_back(p.seconds);
            // Each record's rows, in the times of the recording it comes from, tallied against the
            // recording's currents (a recording of sweeps: each sweep's own).
            for (size_t k = 0; k < rows.size(); ++k) {
                const auto [record, at] = files[f].from[k];
                std::vector<double> times;
                for (double t : rows[k])
                    times.push_back(t + at);
                Outcome& o = outcomes[s][owner[record]];
                Tally& tally = files[f].whole ? o.whole : o.pieces;
                if (g.sweeps.empty()) {
                    Count(times, g.recordings[record].onsets, tally);
                } else {
                    // Sweeps: a tally over all of them, the currents of each after those before it.
                    Tally own;
                    Count(times, g.recordings[record].onsets, own);
                    tally.stray += own.stray;
                    tally.found.insert(tally.found.end(), own.found.begin(), own.found.end());
                }
            }
        }
    return outcomes;
}

// What a group's table says, and whether each recording keeps to the rule.
void Check(const Group& g, const std::vector<std::vector<Outcome>>& outcomes, const char* title)
{
    std::printf("\n%s\n%-52s %-18s %6s %6s %6s %6s %7s\n", title, "recording", "analysis", "stray", "apart",
                "found", "apart", "changes");
    for (size_t s = 0; s < std::size(kSettings); ++s)
        for (size_t r = 0; r < outcomes[s].size(); ++r) {
            const Outcome& o = outcomes[s][r];
            const int changes = g.changes[r];
            std::printf("%-52s %-18s %6d %6d %6d %6d %7d\n", g.labels[r].c_str(), kSettings[s].name,
                        o.whole.stray, o.pieces.stray, Found(o.whole), Found(o.pieces), changes);
            EXPECT_LE(o.whole.stray, o.pieces.stray + changes) << g.labels[r] << ", " << kSettings[s].name;
            EXPECT_GE(Found(o.whole), Found(o.pieces) - changes) << g.labels[r] << ", " << kSettings[s].name;
        }
    std::fflush(stdout);
}

// Records of 6 s with a burst of 6 pA RMS of 0.1, 0.3, 1 and 2 s at the start, the middle and the
// end; a hum of 8 pA for 2 s in the middle (at 20 kHz); steps from 2 to 6 pA and back halfway; the issue's
// seals: 6 pA for the first 0.3 s of 10 s, and from 9.5 s of 10 s.
Group Bursts(double rate, bool currents, uint32_t seed)
{
    Group g;
    g.rate = rate;
    const auto add = [&](const std::string& label, const std::vector<Piece>& pieces) {
        g.labels.push_back(label + (currents ? ", minis" : ", noise alone"));
        g.recordings.push_back(Make(rate, pieces, currents, seed++));
        g.changes.push_back(static_cast<int>(pieces.size()) - 1);
    };
    const double seconds = 6.0, burst = 3.0 * kNoise;
    for (const double length : {0.1, 0.3, 1.0, 2.0}) {
        char label[64];
        std::snprintf(label, sizeof label, "%.1f s of 6 pA at the start", length);
        add(label, {{0.0, length, burst}, {length, seconds, kNoise}});
        std::snprintf(label, sizeof label, "%.1f s of 6 pA in the middle", length);
        add(label, {{0.0, 3.0, kNoise}, {3.0, 3.0 + length, burst}, {3.0 + length, seconds, kNoise}});
        std::snprintf(label, sizeof label, "%.1f s of 6 pA at the end", length);
        add(label, {{0.0, seconds - length, kNoise}, {seconds - length, seconds, burst}});
    }
    // At 20 kHz a hum's cycles stand out of the noise it makes plainly; at 10 kHz its differences 12
    // samples apart are twice as large, and its cycles stand out by about as much as the bound they
    // raise, so that which of them count is chance, whole or in pieces alike.
    if (rate >= 20000.0)
        add("2 s of a hum of 8 pA in the middle",
            {{0.0, 2.0, kNoise}, {2.0, 4.0, kNoise, 8.0}, {4.0, seconds, kNoise}});
    add("2 pA, then 6 pA from the middle", {{0.0, 3.0, kNoise}, {3.0, seconds, burst}});
    add("6 pA, then 2 pA from the middle", {{0.0, 3.0, burst}, {3.0, seconds, kNoise}});
    add("6 pA for the first 0.3 s of 10 s", {{0.0, 0.3, burst}, {0.3, 10.0, kNoise}});
    add("6 pA from 9.5 s of 10 s", {{0.0, 9.5, kNoise}, {9.5, 10.0, burst}});
    return g;
}

TEST(MainJobPieces, ABurstOfNoiseAtARecordsStartMiddleOrEndIsJudgedByItsOwnNoise)
{
    uint32_t seed = 1310;
    for (const double rate : {20000.0, 10000.0})
        for (const bool currents : {true, false}) {
            const Group g = Bursts(rate, currents, seed);
            seed += 100;
            char title[96];
            std::snprintf(title, sizeof title, "%.0f kHz, %s", rate / 1000.0,
                          currents ? "minis of 10 to 40 pA" : "noise alone");
            SCOPED_TRACE(title);
            Check(g, Analyse(g, std::string(currents ? "m" : "n") + std::to_string(static_cast<int>(rate))),
                  title);
        }
}

// Files of 60 sweeps of 50 ms at 10 kHz, each with 0 to 3 currents of 15 to 40 pA: one sweep (the
// eleventh) at 3, 4, 6 and 8 times the others' noise of 2 pA, one at a third to an eighth of the
// others' 6 to 16 pA; and sweeps 1 to 45 at 2 pA, 46 to 60 at 5 pA.
Group Sweeps(uint32_t seed)
{
    Group g;
    g.rate = 10000.0;
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const auto file = [&](const std::string& label, const std::vector<double>& noises, int changes) {
        g.labels.push_back(label);
        g.changes.push_back(changes);
        g.sweeps.emplace_back();
        for (double noise : noises) {
            const int count = static_cast<int>(uniform(random) * 4.0);
            std::vector<double> onsets, heights;
            for (int c = 0; c < count; ++c)
                onsets.push_back(0.003 + uniform(random) * 0.037);
            std::sort(onsets.begin(), onsets.end());
            for (int c = 0; c < count; ++c)
                heights.push_back(15.0 + 25.0 * uniform(random));
            const auto recorded =
                Host::Tests::RecordThroughAmplifier(500, g.rate, 2000.0, random, [&](double t) {
                    double v = kHolding;
                    for (size_t c = 0; c < onsets.size(); ++c)
                        v -= heights[c] * Host::Tests::CurrentShape(t - onsets[c], kRise, kDecay);
                    return v;
                });
            Record r;
            r.onsets = onsets;
            r.pieces = {{0.0, 0.05, noise}};
            for (size_t i = 0; i < recorded.clean.size(); ++i)
                r.samples.push_back(static_cast<float>(recorded.clean[i] + noise * recorded.noise[i]));
            g.sweeps.back().push_back(g.recordings.size());
            g.recordings.push_back(std::move(r));
        }
    };
    for (const double times : {3.0, 4.0, 6.0, 8.0}) {
        std::vector<double> noisier(60, kNoise), quieter(60, kNoise * times);
        noisier[10] = kNoise * times;
        quieter[10] = kNoise;
        char label[96];
        std::snprintf(label, sizeof label, "sweep 11 at %.0f times the others' 2 pA", times);
        file(label, noisier, 2);
        std::snprintf(label, sizeof label, "sweep 11 at 2 pA, the others at %.0f pA", kNoise * times);
        file(label, quieter, 2);
    }
    std::vector<double> run(60, kNoise);
    std::fill(run.begin() + 45, run.end(), 5.0);
    file("sweeps 1-45 at 2 pA, 46-60 at 5 pA", run, 1);
    return g;
}

TEST(MainJobPieces, OneNoisySweepAmongQuietOnesIsJudgedByItsOwnNoiseAndTheReverse)
{
    const Group g = Sweeps(1390);
    Check(g, Analyse(g, "sweeps"), "60 sweeps of 50 ms at 10 kHz");
}

} // namespace
} // namespace MainJobPiecesTests
