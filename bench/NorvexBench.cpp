// norvex-bench: throughput of the detectors and chains over synthetic recordings written to
// files that the Python comparison (compare_peaks.py) reads too, through the host's real
// path and through the algorithms directly; the cost of Find, also at growing depths of a long
// record; the peak memory against the recording's length. Figures are medians of several runs;
// results.tsv keeps them for the comparison.
//   norvex-bench [--quick] [--runs N] [--data DIR] [--storage | --main-job | --records | --currents |
//                --sensitivity [--per-amplitude N] [--seed S] | --responsiveness | --channel-memory]
//                                     (--storage: only the scratch-file rewrite; --main-job: only the
//                                     CSV file of the main job and the reader's throughput over it;
//                                     --records: only many short records against one record;
//                                     --currents: only the hour of synaptic currents;
//                                     --sensitivity: only what the cycle detector finds near the noise,
//                                     N currents of each amplitude (200), the recordings made from
//                                     seed S (119) on;
//                                     --responsiveness: only the main window while the module works,
//                                     on a display; --channel-memory: only the main window's
//                                     resident memory with a computed channel and without, on a
//                                     display)
//   norvex-bench [--data DIR] --profile RECORDING REPEAT EXPRESSION   (one expression, for a profiler;
//                                     "document": the analysis run through the document)
//   norvex-bench --dump FILE   (every record of the chains over varied recordings, to compare builds)
#include "bench/BenchData.h"
#include "bench/CsvBench.h"
#include "host/com/AsciiText.h"
#include "bench/DirectPath.h"
#include "bench/DocumentRun.h"
#include "bench/RecordDump.h"
#include "bench/RealPath.h"
#include "bench/Responsiveness.h"
#include "bench/Sensitivity.h"
#include "bench/ShortRecords.h"
#include "bench/Stopwatch.h"
#include "bench/StorageRewrite.h"

#include "engine/CAPPeakDet.h"
#include "engine/CalcAMax.h"
#include "engine/CalcBase.h"
#include "engine/CalcBase2.h"
#include "host/calc/Expression.h"

#include <objbase.h>
#include <shellapi.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <string>
#include <vector>

namespace {

using namespace Bench;
namespace E = NX::Enum;

// The stand-in host with the module loaded, for the whole run.
HostWithModule* gHost = nullptr;

struct Options
{
    std::string dir = "bench-data";
    int runs = 5;
    bool quick = false;
    bool storageOnly = false;
    bool mainJobOnly = false;
    bool recordsOnly = false;
    bool currentsOnly = false;
    bool sensitivityOnly = false;
    bool responsivenessOnly = false;
    bool channelMemoryOnly = false;
    SensitivityOptions sensitivity;
};

// One measured row: median seconds of the runs, with the events the last run gave.
struct Row
{
    std::string what, recording, path;
    int64_t samples = 0;
    double seconds = 0.0;
    int64_t events = 0;
};

class Report
{
public:
    explicit Report(double load) : mLoad(load) {}

    void Header(const std::string& title)
    {
        std::printf("\n== %s\n%-46s %-8s %-7s %10s %12s %9s %8s\n", title.c_str(), "what", "data", "path",
                    "Msample/s", "events/s", "events", "of sum");
    }
    void Ceiling(const std::string& recording, double samplesPerSecond)
    {
        mCeiling[recording] = samplesPerSecond;
    }
    void Add(const Row& row)
    {
        const double rate = row.samples / row.seconds, eventRate = row.events / row.seconds;
        const double ceiling = mCeiling.count(row.recording) ? mCeiling[row.recording] : 0.0;
        std::printf("%-46s %-8s %-7s %10.1f %12.0f %9lld %7.1f%%\n", row.what.c_str(), row.recording.c_str(),
                    row.path.c_str(), rate / 1e6, eventRate, static_cast<long long>(row.events),
                    ceiling > 0 ? 100.0 * rate / ceiling : 0.0);
        std::fflush(stdout);
        mRows.push_back(row);
    }
    void Note(const std::string& text)
    {
        std::printf("   %s\n", text.c_str());
        std::fflush(stdout);
    }
    void Value(const std::string& key, double value) { mValues.emplace_back(key, value); }

    void Write(const std::string& path) const
    {
        std::ofstream out(path);
        out << "key\tvalue\n";
        out << "load_average\t" << mLoad << '\n';
        for (const Row& r : mRows) {
            const std::string key = r.path + ":" + r.what + ":" + r.recording;
            out << key << ":samples_per_s\t" << r.samples / r.seconds << '\n';
            out << key << ":events_per_s\t" << r.events / r.seconds << '\n';
            out << key << ":events\t" << r.events << '\n';
        }
        for (const auto& [key, value] : mValues)
            out << key << '\t' << value << '\n';
    }

private:
    double mLoad;
    std::map<std::string, double> mCeiling;
    std::vector<Row> mRows;
    std::vector<std::pair<std::string, double>> mValues;
};

// Median seconds of runs calls; events from the last call.
Row Measure(int runs, const std::string& what, const std::string& recording, const std::string& path,
            int64_t samples, const std::function<int64_t()>& run)
{
    Row row{what, recording, path, samples};
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        Stopwatch watch;
        row.events = run();
        times.push_back(watch.Seconds());
    }
    row.seconds = Median(times);
    return row;
}

// The memory-bandwidth ceiling: a pass that only sums the samples.
double SumPass(const std::vector<float>& samples)
{
    float s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    const size_t n = samples.size() / 4 * 4;
    for (size_t i = 0; i < n; i += 4) {
        s0 += samples[i];
        s1 += samples[i + 1];
        s2 += samples[i + 2];
        s3 += samples[i + 3];
    }
    for (size_t i = n; i < samples.size(); ++i)
        s0 += samples[i];
    return static_cast<double>(s0) + s1 + s2 + s3;
}

double LoadAverage()
{
    // Wine shows the Unix root as drive Z:.
    std::ifstream in("Z:\\proc\\loadavg");
    double load = -1.0;
    in >> load;
    return load;
}

struct Stage
{
    std::string what;
    std::wstring expression;
    // The same through the algorithms directly; null when there is no direct form here.
    std::function<int64_t(const std::vector<float>&, double)> direct;
};

// The cardiac chain, one stage added at a time, over a detector of the given height.
std::vector<Stage> CardiacStages(const std::wstring& height)
{
    const std::wstring det = L"CAPPeakDet(ch1," + height + L")";
    const std::wstring base = L"CalcBase(ch1," + det + L")";
    const std::wstring amax = L"CalcAMax(ch1," + base + L")";
    const std::wstring base2 = L"CalcBase2(ch1," + amax + L")";
    const std::wstring bulk = L"CalcBulk(ch1," + base2 + L")";
    auto peaks = [height](const std::vector<float>& s, double spt) {
        return RunDetector<E::CAPPeakDet::Algorithm>(s, spt, height);
    };
    auto bases = [peaks](const std::vector<float>& s, double spt) {
        return RunStage<E::CalcBase::Algorithm>(s, peaks(s, spt), spt, L"");
    };
    auto maxima = [bases](const std::vector<float>& s, double spt) {
        return RunStage<E::CalcAMax::Algorithm>(s, bases(s, spt), spt, L"");
    };
    auto plateaus = [maxima](const std::vector<float>& s, double spt) {
        return RunStage<E::CalcBase2::Algorithm>(s, maxima(s, spt), spt, L"");
    };
    auto count = [](auto f) {
        return
            [f](const std::vector<float>& s, double spt) { return static_cast<int64_t>(f(s, spt).size()); };
    };
    return {
        {"CAPPeakDet", det, count(peaks)},
        {"+CalcBase", base, count(bases)},
        {"CAPPWF width filter over CalcBase", L"CAPPWF(ch1," + base + L",50)", nullptr},
        {"+CalcAMax", amax, count(maxima)},
        {"+CalcBase2", base2, count(plateaus)},
        {"+CalcBulk (full cardiac chain)", bulk, nullptr},
    };
}

// Stimulated recordings: stimulus detection, the evoked-response chain and the
// population-spike chain, through the real path.
std::vector<Stage> EvokedStages()
{
    const std::wstring stim = L"ERStimDet(ch1,0.003,1)";
    const std::wstring er = L"ERPeakDet(ch1," + stim + L",0.0005,1,10)";
    const std::wstring ps = L"PSPeakDet(ch1," + stim + L",0.5,10)";
    return {
        {"ERStimDet", stim, nullptr},
        {"ERPeakDet", er, nullptr},
        {"stimulated chain (CalcBulk over ERPeakDet)",
         L"CalcBulk(ch1,CalcBase2(ch1,CalcAMax(ch1,CalcBase(ch1," + er + L"))))", nullptr},
        {"PSPeakDet", ps, nullptr},
        {"population-spike chain (PSCalcBase)", L"PSCalcBase(ch1," + ps + L",0,1,5)", nullptr},
    };
}

std::wstring Number(double v)
{
    std::wostringstream out;
    out << v;
    return out.str();
}

// Runs the stages over one recording through both paths.
void RunStages(Report& report, const Options& options, int runs, const RecordingFile& file,
               const std::vector<float>& samples, RealPath& real, const std::vector<Stage>& stages)
{
    const double spt = 1.0 / file.sampleRate;
    // Each stage of the chain beside the one before it (the width filter is no link of it).
    std::vector<std::pair<std::string, double>> chain;
    for (const Stage& stage : stages) {
        try {
            const Row row = Measure(runs, stage.what, file.name, "real", file.samples,
                                    [&] { return real.ReadAll(stage.expression).events; });
            report.Add(row);
            if (chain.empty() || stage.what.front() == '+')
                chain.emplace_back(stage.what, row.samples / row.seconds);
        } catch (const Host::Calc::ExpressionError& e) {
            report.Note(stage.what + ": not available here (" + Host::AsciiText(e.Text()) + ")");
            continue;
        } catch (const std::exception& e) {
            report.Note(stage.what + ": failed (" + e.what() + ")");
            continue;
        }
        if (stage.direct)
            report.Add(Measure(runs, stage.what, file.name, "direct", file.samples,
                               [&] { return stage.direct(samples, spt); }));
    }
    if (chain.size() > 1) {
        std::printf("   stage by stage (real path), Msample/s and the share of the rate before it:\n");
        for (size_t i = 0; i < chain.size(); ++i) {
            std::printf("   %-44s %10.1f", chain[i].first.c_str(), chain[i].second / 1e6);
            if (i > 0)
                std::printf("   %5.1f%% of %.1f", 100.0 * chain[i].second / chain[i - 1].second,
                            chain[i - 1].second / 1e6);
            std::printf("\n");
        }
    }
    (void)options;
}

void RunSum(Report& report, int runs, const RecordingFile& file, const std::vector<float>& samples)
{
    volatile double sink = 0;
    Row row = Measure(runs, "sum of the samples (ceiling)", file.name, "plain", file.samples, [&] {
        sink = sink + SumPass(samples);
        return int64_t{0};
    });
    report.Ceiling(file.name, row.samples / row.seconds);
    report.Add(row);
}

// An Action Potential analysis run through the module's document beside the host's own read of
// the calculation object the run made: the run should add little to the chain.
void RunDocument(Report& report, int runs, const RecordingFile& file, std::vector<float> samples)
{
    try {
        const DocumentRunFigures f = TimeDocumentRun(*gHost, MakeRecording(samples, file.sampleRate), runs);
        std::printf("   calculation object: %s\n", Host::AsciiText(f.expression).c_str());
        report.Add({"Action Potential analysis run (document)", file.name, "doc", file.samples, f.runSeconds,
                    f.runEvents});
        report.Add({"its calculation object read by the host", file.name, "real", file.samples,
                    f.chainSeconds, f.chainEvents});
        // The same chain through the calculation service alone.
        RealPath real(*gHost, MakeRecording(std::move(samples), file.sampleRate));
        const Row chain = Measure(runs, "the same chain alone", file.name, "real", file.samples,
                                  [&] { return real.ReadAll(f.expression).events; });
        report.Add(chain);
        std::printf(
            "   the analysis run takes x%.2f the time of its chain alone (x%.2f of the object's read)\n",
            f.runSeconds / chain.seconds, f.runSeconds / f.chainSeconds);
        report.Value("document:run_over_chain", f.runSeconds / chain.seconds);
        report.Value("document:run_over_object_read", f.runSeconds / f.chainSeconds);
    } catch (const std::exception& e) {
        report.Note(std::string("the analysis run through the document: failed (") + e.what() + ")");
    }
}

// Find: random forward Finds over a record with events, and backward Finds across stretches
// without events of growing length, each after a stretch with events.
void RunFind(Report& report, const Options& options, const RecordingFile& ap,
             const std::vector<float>& apSamples, const std::vector<Stage>& stages)
{
    std::printf("\n== Find (real path, the chain named; medians of %d runs)\n", options.runs);
    const double rate = ap.sampleRate;
    // Random forward Finds, each followed by the read of one event.
    {
        RealPath real(*gHost, MakeRecording(apSamples, rate));
        std::mt19937 random(5);
        std::vector<int32_t> from(options.quick ? 50 : 200);
        for (int32_t& f : from)
            f = static_cast<int32_t>(random() % apSamples.size());
        for (size_t i : {size_t{0}, stages.size() - 1}) {
            std::vector<double> cold, warm;
            for (int r = 0; r < options.runs; ++r) {
                const auto t = real.SecondsPerFind(stages[i].expression, 0, from, 2);
                cold.push_back(t[0]);
                warm.push_back(t[1]);
            }
            std::printf("%-46s %-8s  %10.1f us per Find on a new chain, %10.1f us on the same ticks again\n",
                        ("random Find + Next, " + stages[i].what).c_str(), ap.name.c_str(),
                        Median(cold) * 1e6, Median(warm) * 1e6);
            report.Value("find:random:" + stages[i].what + ":seconds", Median(cold));
            report.Value("find:random_again:" + stages[i].what + ":seconds", Median(warm));
        }
    }
    // Backwards across L ticks without events: a second of spikes, then noise alone.
    const int64_t lead = static_cast<int64_t>(rate);
    Host::SyntheticRecipe quiet;
    quiet.kind = Host::SyntheticKind::ActionPotentials;
    quiet.seed = 77;
    quiet.sampleRate = rate;
    quiet.eventRate = 0.0;
    quiet.noiseRms = 0.001;
    std::vector<int64_t> lengths = options.quick ? std::vector<int64_t>{100000, 300000, 1000000}
                                                 : std::vector<int64_t>{300000, 1000000, 3000000, 10000000};
    quiet.recordSeconds = static_cast<double>(lengths.back()) / rate;
    const Host::SyntheticRecording noise = Host::GenerateSynthetic(quiet);
    const std::vector<float>& silent = noise.recording.records[0]->samples[0];
    for (size_t i : {size_t{0}, stages.size() - 1}) {
        double first = 0.0;
        for (int64_t length : lengths) {
            std::vector<float> s(apSamples.begin(), apSamples.begin() + lead);
            s.insert(s.end(), silent.begin(), silent.begin() + length);
            const int32_t end = static_cast<int32_t>(s.size());
            RealPath real(*gHost, MakeRecording(std::move(s), rate));
            std::vector<double> times;
            for (int r = 0; r < options.runs; ++r)
                times.push_back(real.SecondsPerFind(stages[i].expression, 1, {end}).front());
            const double t = Median(times);
            if (first == 0.0)
                first = t / static_cast<double>(length);
            std::printf("%-46s %-8s  %8lld ticks back: %9.2f ms, %6.2f ns/tick (x%.2f of the shortest)\n",
                        ("backward Find, " + stages[i].what).c_str(), "quiet", static_cast<long long>(length),
                        t * 1e3, t / length * 1e9, t / length / first);
            report.Value("find:backward:" + stages[i].what + ":" + std::to_string(length) + ":seconds", t);
        }
    }
}

// Random forward Finds on the full chain after it has read the whole record once, at three
// depths of a long record: from ticks just below 10^6, 10^7 and 10^8 (ten times less with
// --quick). With a snapshot of every stage at every chunk border, a Find costs a walk of at
// most one chunk per stage wherever it lands, so the three should cost about the same.
void RunFindAcrossLength(Report& report, const Options& options, const RecordingFile& file, RealPath& real,
                         const Stage& chain)
{
    const int64_t top = options.quick ? 10000000 : 100000000;
    std::mt19937 random(9);
    std::vector<int64_t> depths;
    std::vector<std::vector<int32_t>> sets;
    for (int64_t depth = top / 100; depth <= top; depth *= 10) {
        const int64_t end = std::min<int64_t>(depth, file.samples);
        std::vector<int32_t> ticks(options.quick ? 10 : 20);
        for (int32_t& t : ticks)
            t = static_cast<int32_t>(end - 1 -
                                     static_cast<int64_t>(random() % static_cast<uint32_t>(end / 10)));
        depths.push_back(end);
        sets.push_back(std::move(ticks));
    }
    std::printf("\n== Find at growing depths after one full read (real path, %s; medians of %d passes)\n",
                chain.what.c_str(), options.runs);
    const std::vector<double> seconds = real.SecondsPerFindAfterRead(chain.expression, sets, options.runs);
    double lowest = 0.0, highest = 0.0;
    for (size_t i = 0; i < depths.size(); ++i) {
        std::printf("%-46s %-8s  %10.1f us per Find from ticks in the last tenth below %lld\n",
                    "random Find + Next after a full read", file.name.c_str(), seconds[i] * 1e6,
                    static_cast<long long>(depths[i]));
        report.Value("find:depth:" + std::to_string(depths[i]) + ":seconds", seconds[i]);
        lowest = i == 0 ? seconds[i] : std::min(lowest, seconds[i]);
        highest = i == 0 ? seconds[i] : std::max(highest, seconds[i]);
    }
    if (lowest > 0.0)
        report.Note("deepest / shallowest cost: x" + std::to_string(seconds.back() / seconds.front()) +
                    ", largest / smallest: x" + std::to_string(highest / lowest));
}

std::wstring SelfPath()
{
    std::wstring path(MAX_PATH, L'\0');
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    path.resize(n);
    return path;
}

// Rewriting a committed stream of the scratch compound file: the cost per MiB must not grow
// with the stream's size.
void RunStorageRewrite(Report& report, const Options& options)
{
    const std::vector<int64_t> sizes =
        options.quick ? std::vector<int64_t>{16, 32, 64, 128} : std::vector<int64_t>{64, 128, 256, 512};
    const int runs = std::max(3, options.runs / 2 + 1);
    // On the scratch file as the module uses it, and over lock bytes in memory: a busy disk
    // can decide the first figure, never the second.
    const struct
    {
        RewriteStore store;
        const char* what;
        std::string key;
    } stores[] = {{RewriteStore::ScratchFile, "scratch file on disk", "storage:rewrite:"},
                  {RewriteStore::Memory, "lock bytes in memory", "storage:rewrite:memory:"}};
    for (const auto& where : stores) {
        std::printf("\n== compound file, %s: rewriting a committed stream from its start, then committing "
                    "(medians of %d runs)\n",
                    where.what, runs);
        const auto figures = TimeStorageRewrites(sizes, runs, where.store);
        double cheapest = 0.0, dearest = 0.0;
        for (const RewriteFigure& f : figures) {
            const double perMiB = f.seconds / static_cast<double>(f.mebibytes);
            cheapest = cheapest == 0.0 ? perMiB : std::min(cheapest, perMiB);
            dearest = std::max(dearest, perMiB);
            std::printf("%5lld MiB: %8.3f s, %7.2f ms per MiB\n", static_cast<long long>(f.mebibytes),
                        f.seconds, perMiB * 1e3);
            report.Value(where.key + std::to_string(f.mebibytes) + "MiB:seconds", f.seconds);
        }
        const double spread = cheapest > 0.0 ? dearest / cheapest : 0.0;
        std::printf("cost per MiB, dearest over cheapest: x%.2f (%s 1.5)\n", spread,
                    spread <= 1.5 ? "within" : "BEYOND");
        report.Value(where.key + "per_mib_spread", spread);
        std::fflush(stdout);
    }
}

// Many records of 100 samples against the same samples in one record, through the document's
// run: the records should cost no more than their samples (at most twice the one record's time
// at 8,000 records), and the time should grow in proportion to their number.
void RunShortRecords(Report& report, const Options& options)
{
    const std::vector<int64_t> counts = {250, 1000, 2000, 4000, 8000};
    const int runs = std::max(5, options.runs / 2 + 1);
    std::printf("\n== many short records: a General - Unstimulated analysis run through the document over "
                "records of 100 samples\n   (10 kHz, one action potential each) against the same samples in "
                "one record (medians of %d runs, the two taking turns;\n   x of one: the median of each run "
                "over the records against the run over one record beside it)\n",
                runs);
    std::printf("%8s %9s %10s %10s %9s %14s %16s %8s %8s\n", "records", "samples", "records s", "one s",
                "x of one", "us per record", "us per added one", "events", "getters");
    CreateDirectoryA(options.dir.c_str(), nullptr);
    const std::vector<ShortRecordsFigures> figures = TimeShortRecords(*gHost, counts, runs, options.dir);
    double firstAdded = 0.0, lastAdded = 0.0;
    for (size_t i = 0; i < figures.size(); ++i) {
        const ShortRecordsFigures& f = figures[i];
        // The cost of each record added since the count before: constant when the time is linear.
        double added = 0.0;
        if (i > 0)
            added = (f.manySeconds - figures[i - 1].manySeconds) /
                    static_cast<double>(f.records - figures[i - 1].records);
        if (i == 1)
            firstAdded = added;
        lastAdded = added;
        std::printf("%8lld %9lld %10.3f %10.3f %9.2f %14.1f %16s %8lld %8llu\n",
                    static_cast<long long>(f.records), static_cast<long long>(f.samples), f.manySeconds,
                    f.oneSeconds, f.overOne, f.manySeconds / static_cast<double>(f.records) * 1e6,
                    i > 0 ? std::to_string(static_cast<int>(std::lround(added * 1e6))).c_str() : "",
                    static_cast<long long>(f.manyEvents), static_cast<unsigned long long>(f.gettersMade));
        const std::string key = "records:" + std::to_string(f.records) + ":";
        report.Value(key + "seconds", f.manySeconds);
        report.Value(key + "one_record_seconds", f.oneSeconds);
    }
    const ShortRecordsFigures& last = figures.back();
    const double overOne = last.overOne;
    const double growth = firstAdded > 0.0 ? lastAdded / firstAdded : 0.0;
    // Linear: the records cost the same times the one record (whose time is its samples') at
    // every count. The pairs' ratios hold whatever pace the machine keeps from count to count;
    // an added record's cost, from medians taken a while apart, does not.
    const double ratioGrowth = figures.size() > 1 ? last.overOne / figures[1].overOne : 0.0;
    std::printf(
        "%lld records over one record: x%.2f (%s 2); that over the same at %lld records: x%.2f (%s 1.5)"
        "\nan added record's cost at the most records over that at the fewest: x%.2f\n",
        static_cast<long long>(last.records), overOne, overOne <= 2.0 ? "within" : "BEYOND",
        figures.size() > 1 ? static_cast<long long>(figures[1].records) : 0LL, ratioGrowth,
        ratioGrowth <= 1.5 ? "within" : "BEYOND", growth);
    report.Value("records:over_one_record", overOne);
    report.Value("records:over_one_growth", ratioGrowth);
    report.Value("records:added_cost_growth", growth);
    std::fflush(stdout);
}

// This program again with the data folder and the arguments, waited for; false when it could not
// start.
bool RunChild(const Options& options, const std::wstring& arguments)
{
    std::wstring command = L"\"" + SelfPath() + L"\" --data \"" +
                           std::wstring(options.dir.begin(), options.dir.end()) + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

// A child process per length, so that each high-water mark is its own.
void RunMemory(Report& report, const Options& options, const RecordingFile& file,
               const std::wstring& expression, const std::string& what)
{
    report.Header("peak memory of the real path, " + what + " (a process per length; GetProcessMemoryInfo)");
    std::vector<int64_t> lengths;
    for (int64_t n = file.samples; n >= 1000000 && lengths.size() < 3; n /= 10)
        lengths.insert(lengths.begin(), n);
    for (int64_t n : lengths) {
        const std::string out = options.dir + "/memory-" + std::to_string(n) + ".txt";
        DeleteFileA(out.c_str());
        if (!RunChild(options, L"--memory " + std::wstring(file.name.begin(), file.name.end()) + L" " +
                                   std::to_wstring(n) + L" \"" + expression + L"\"")) {
            report.Note("could not start the memory run");
            return;
        }
        std::ifstream in(out);
        double loaded = 0, peakBefore = 0, peakAfter = 0;
        long long events = 0;
        if (!(in >> loaded >> peakBefore >> peakAfter >> events)) {
            report.Note("the memory run for " + std::to_string(n) + " samples gave no figures");
            continue;
        }
        const double data = static_cast<double>(n) * 4;
        std::printf("%11lld samples (%6.1f MB of data): working set with the data %7.1f MB, peak during the "
                    "analysis %7.1f MB, added by the analysis %6.1f MB, %lld events\n",
                    static_cast<long long>(n), data / 1e6, loaded / 1e6, peakAfter / 1e6,
                    (peakAfter - std::max(loaded, peakBefore)) / 1e6, events);
        report.Value("memory:" + what + ":" + std::to_string(n) + ":added_bytes",
                     peakAfter - std::max(loaded, peakBefore));
    }
}

// The main job's CSV file (600 s at 20 kHz; 60 s with --quick) and the reader's throughput
// over it. ./norvex bench then runs the main job on the same file, and the Python side reads it
// with numpy.
void RunCsvReader(Report& report, const Options& options)
{
    Host::SyntheticRecipe recipe;
    recipe.kind = Host::SyntheticKind::ActionPotentials;
    recipe.seed = 600;
    recipe.sampleRate = 20000.0;
    recipe.recordSeconds = options.quick ? 60.0 : 600.0;
    recipe.eventRate = 12.0;
    recipe.noiseRms = 0.0002;
    const CsvFile file = PrepareCsvFile(options.dir, "main-job", recipe);
    {
        std::ofstream about(options.dir + "/main-job.tsv");
        about << "rows\tknown_events\tbytes\n"
              << file.rows << '\t' << file.knownEvents << '\t' << file.bytes << '\n';
    }
    const int runs = std::max(3, options.runs / 2 + 1);
    std::printf(
        "\n== CSV reader (LoadCsvRecording) over %s: %lld rows of time and Vm, %.0f MB (medians of %d "
        "runs)\n",
        file.path.c_str(), static_cast<long long>(file.rows), static_cast<double>(file.bytes) / 1e6, runs);
    for (const size_t threads : {size_t(1), size_t(0)}) {
        const CsvReadFigures f = TimeCsvReader(file, runs, threads);
        const double values = static_cast<double>(f.values) / f.seconds;
        std::printf("%-28s %8.3f s: %6.1f M values/s, %6.1f M rows/s, %6.1f MB/s, %lld record(s)%s\n",
                    threads == 1 ? "one thread" : "the main job's threads", f.seconds, values / 1e6,
                    static_cast<double>(file.rows) / f.seconds / 1e6,
                    static_cast<double>(file.bytes) / f.seconds / 1e6, static_cast<long long>(f.records),
                    threads == 1 ? (values >= 20e6 ? "  (target 20 M values/s met)"
                                                   : "  (target 20 M values/s NOT met)")
                                 : "");
        std::fflush(stdout);
        const std::string key = threads == 1 ? "csv:read:one_thread:" : "csv:read:threads:";
        report.Value(key + "seconds", f.seconds);
        report.Value(key + "values_per_s", values);
    }
}

// An hour of synaptic currents at 20 kHz (six minutes with --quick), about ten a second: 10 to
// 200 pA, decays of 3 to 30 ms (many on the decay of the one before), on a baseline of 20 pA
// with a slow sine of 5 pA, in noise of 2 pA through a 2 kHz low-pass. Outward, so that the
// Synaptic analysis with its stored detection (3 S.D.s of the record, upward) finds them.
std::vector<float> HourOfCurrents(double seconds, double rate, int64_t& currents)
{
    const auto ticks = static_cast<size_t>(seconds * rate);
    std::vector<float> samples(ticks);
    std::mt19937 random(3600);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> gauss(0.0, 1.0);
    // The noise: four first-order sections with their combined corner at 2 kHz.
    const double poleHz = 2000.0 / std::sqrt(std::pow(2.0, 0.25) - 1.0);
    const double a = 1.0 - std::exp(-2.0 * 3.14159265358979323846 * poleHz / rate);
    double p[4] = {}, squares = 0.0;
    std::vector<double> noise(ticks);
    for (size_t t = 0; t < ticks; ++t) {
        double v = gauss(random);
        for (double& y : p)
            v = y += a * (v - y);
        noise[t] = v;
        squares += v * v;
    }
    const double gain = 2e-12 / std::sqrt(squares / static_cast<double>(ticks));
    for (size_t t = 0; t < ticks; ++t)
        samples[t] = static_cast<float>(
            20e-12 + 5e-12 * std::sin(2.0 * 3.14159265358979323846 * t / (40.0 * rate)) + gain * noise[t]);
    currents = 0;
    const double rise = 0.5e-3 * rate;
    for (double at = 0.05 * rate; at < static_cast<double>(ticks);
         at += -std::log(1.0 - unit(random)) * 0.1 * rate) {
        const double height = (10.0 + 190.0 * unit(random)) * 1e-12;
        const double tau = (3.0 + 27.0 * unit(random)) * 1e-3 * rate;
        const double peakAt = tau * rise / (tau - rise) * std::log(tau / rise);
        const double scale = height / (std::exp(-peakAt / tau) - std::exp(-peakAt / rise));
        const auto onset = static_cast<size_t>(at);
        for (size_t t = onset; t < ticks && t < onset + static_cast<size_t>(8.0 * tau); ++t) {
            const double d = static_cast<double>(t - onset);
            samples[t] += static_cast<float>(scale * (std::exp(-d / tau) - std::exp(-d / rise)));
        }
        ++currents;
    }
    return samples;
}

// The cycle detector over the hour of currents, alone through the real path (absolute and S.D.
// mode) and as the Synaptic analysis run through the document.
void RunHourOfCurrents(Report& report, const Options& options)
{
    const double rate = 20000.0;
    const double seconds = options.quick ? 360.0 : 3600.0;
    int64_t currents = 0;
    std::vector<float> samples = HourOfCurrents(seconds, rate, currents);
    const auto n = static_cast<int64_t>(samples.size());
    const int runs = std::max(3, options.runs / 2 + 1);
    report.Header("an hour of synaptic currents (" + std::to_string(currents) + " currents, medians of " +
                  std::to_string(runs) + " runs)");
    {
        RealPath real(*gHost, MakeRecording(samples, rate));
        // 15 pA past the baseline of 20 pA: the sine leaves it at least 5 noise S.D.s away.
        for (const auto& [what, expression] :
             {std::pair<std::string, std::wstring>{"vydetect absolute 35 pA", L"vydetect( ch1, 3.5e-11, 0 )"},
              {"vydetect 3 S.D.s of the record", L"vydetect( ch1, 3, 1 )"}}) {
            const Row row =
                Measure(runs, what, "currents", "real", n, [&] { return real.ReadAll(expression).events; });
            report.Add(row);
            report.Value("currents:" + what + ":seconds", row.seconds);
        }
    }
    try {
        const DocumentRunFigures f =
            TimeDocumentRun(*gHost, MakeRecording(std::move(samples), rate), runs, false, NX::Doc::kSynaptic);
        std::printf("   calculation object: %s\n", Host::AsciiText(f.expression).c_str());
        report.Add({"Synaptic analysis run (document)", "currents", "doc", n, f.runSeconds, f.runEvents});
        report.Value("currents:synaptic_run:seconds", f.runSeconds);
    } catch (const std::exception& e) {
        report.Note(std::string("the Synaptic analysis run through the document: failed (") + e.what() + ")");
    }
    report.Note("currents made: " + std::to_string(currents));
}

RecordingFile FindRecording(const Options& options, const std::string& name)
{
    std::ifstream manifest(options.dir + "/manifest.tsv");
    std::string line;
    std::getline(manifest, line);
    RecordingFile file;
    while (manifest >> file.name >> file.sampleRate >> file.samples >> file.knownEvents >> file.minHeight)
        if (file.name == name)
            return file;
    throw std::runtime_error("no recording " + name + " in " + options.dir + "/manifest.tsv");
}

// For a profiler: the expression read `repeat` times over a recording, nothing else (or the
// analysis run through the document, for the expression "document").
int ProfileRun(const Options& options, const std::string& name, int repeat, const std::wstring& expression)
{
    const RecordingFile file = FindRecording(options, name);
    std::vector<float> samples = LoadSamples(options.dir, file);
    int64_t events = 0;
    std::vector<double> times;
    if (expression == L"document") {
        // The Action Potential analysis run through the document, as RunDocument times it.
        const DocumentRunFigures f =
            TimeDocumentRun(*gHost, MakeRecording(std::move(samples), file.sampleRate), repeat, false);
        events = f.runEvents * repeat;
        times.push_back(f.runSeconds);
    } else {
        RealPath real(*gHost, MakeRecording(std::move(samples), file.sampleRate));
        for (int i = 0; i < repeat; ++i) {
            Stopwatch watch;
            events += real.ReadAll(expression).events;
            times.push_back(watch.Seconds());
        }
    }
    std::printf(
        "%lld events; per read: fastest %.4f s, median %.4f s; norvex.dll at %p, norvex-bench.exe at %p\n",
        static_cast<long long>(events), *std::min_element(times.begin(), times.end()), Median(times),
        static_cast<void*>(GetModuleHandleW(L"norvex.dll")), static_cast<void*>(GetModuleHandleW(nullptr)));
    return 0;
}

int MemoryChild(const Options& options, const std::string& name, int64_t samples,
                const std::wstring& expression)
{
    const RecordingFile file = FindRecording(options, name);
    std::vector<float> data = LoadSamples(options.dir, file, samples);
    RealPath real(*gHost, MakeRecording(std::move(data), file.sampleRate));
    const Memory before = ProcessMemory();
    const auto outcome = real.ReadAll(expression);
    const Memory after = ProcessMemory();
    std::ofstream out(options.dir + "/memory-" + std::to_string(samples) + ".txt");
    out << before.workingSet << ' ' << before.peakWorkingSet << ' ' << after.peakWorkingSet << ' '
        << outcome.events << '\n';
    return out ? 0 : 1;
}

// The main window on an Xvfb display: an Analyze and a change of record with a computed channel
// shown against the same without it, and the longest time without an answer during an Analyze.
void RunResponsiveness(const Options& options, double load)
{
    const int runs = std::max(3, options.runs);
    std::printf(
        "\n== the main window while the module works (load average %.1f; medians of %d runs; a record "
        "change:\n   each record's first visit after a run; gap: the longest time without an answer "
        "during an Analyze;\n   command: from the run's progress window closing to Ctrl+S, pressed then, "
        "being taken)\n",
        load, runs);
    std::printf("%-34s %10s %8s %10s %9s %9s %12s %12s %10s %10s\n", "what", "samples", "events", "Analyze s",
                "gap s", "gap at s", "record s", "longest s", "command s", "longest s");
    TimeResponsiveness(*gHost, runs, options.quick, [](const ResponsivenessRow& row) {
        std::printf("%-34s %10lld %8lld %10.3f %9.3f %9.3f %12.4f %12.4f %10.4f %10.4f\n", row.what.c_str(),
                    static_cast<long long>(row.samples), static_cast<long long>(row.events),
                    row.analyzeSeconds, row.analyzeGap, row.analyzeGapAt, row.recordChangeSeconds,
                    row.recordChangeLongest, row.firstCommandSeconds, row.firstCommandLongest);
        std::fflush(stdout);
    });
}

// The main window's resident memory with a computed channel against without it, on the hour and
// the ten hours held in memory (a tenth of each with --quick): a process each, so that each
// high-water mark is its own.
void RunChannelMemory(const Options& options)
{
    std::printf(
        "\n== the main window's resident memory, a computed Height channel shown or not (a process "
        "each;\n   after an Analyze walked the record whole, and after one walked it in part, the channel "
        "put on after it)\n%-44s %9s %12s %12s %12s %8s\n",
        "what", "samples", "samples MB", "resident MB", "peak MB", "events");
    CreateDirectoryA(options.dir.c_str(), nullptr);
    const int64_t scale = options.quick ? 10 : 1;
    for (const auto& [ticks, length] :
         {std::pair{72000000 / scale, options.quick ? "a tenth of 1 hour" : "1 hour"},
          std::pair{720000000 / scale, options.quick ? "a tenth of 10 hours" : "10 hours"}})
        for (const bool part : {false, true})
            for (const bool channel : {false, true}) {
                const std::string out = options.dir + "/channel-memory.txt";
                DeleteFileA(out.c_str());
                if (!RunChild(options, L"--channel-memory-child " + std::to_wstring(ticks) + L" " +
                                           (channel ? L"1 " : L"0 ") + (part ? L"1" : L"0"))) {
                    std::printf("could not start the memory run\n");
                    return;
                }
                std::ifstream in(out);
                ChannelMemory m;
                if (!(in >> m.samplesBytes >> m.workingSet >> m.peak >> m.events)) {
                    std::printf("the memory run of %s gave no figures\n", length);
                    continue;
                }
                const std::string what = std::string(length) +
                                         (part ? ", walked in part" : ", walked whole") +
                                         (channel ? ", Height shown" : "");
                std::printf("%-44s %9lld %12.1f %12.1f %12.1f %8lld\n", what.c_str(),
                            static_cast<long long>(ticks), m.samplesBytes / 1e6, m.workingSet / 1e6,
                            m.peak / 1e6, static_cast<long long>(m.events));
                std::fflush(stdout);
            }
}

int ChannelMemoryChild(const Options& options, int32_t ticks, bool channel, bool part)
{
    const ChannelMemory m = MeasureChannelMemory(*gHost, ticks, channel, part);
    std::ofstream out(options.dir + "/channel-memory.txt");
    out << m.samplesBytes << ' ' << m.workingSet << ' ' << m.peak << ' ' << m.events << '\n';
    return out ? 0 : 1;
}

int Main(const std::vector<std::wstring>& args)
{
    Options options;
    std::string memoryName;
    int64_t memorySamples = 0;
    std::wstring memoryExpression;
    std::string profileName;
    int profileRepeat = 0;
    bool dataGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::wstring& a = args[i];
        if (a == L"--quick")
            options.quick = true;
        else if (a == L"--storage")
            options.storageOnly = true;
        else if (a == L"--main-job")
            options.mainJobOnly = true;
        else if (a == L"--records")
            options.recordsOnly = true;
        else if (a == L"--currents")
            options.currentsOnly = true;
        else if (a == L"--sensitivity")
            options.sensitivityOnly = true;
        else if (a == L"--responsiveness")
            options.responsivenessOnly = true;
        else if (a == L"--channel-memory")
            options.channelMemoryOnly = true;
        else if (a == L"--channel-memory-child" && i + 3 < args.size()) {
            const int32_t ticks = std::stoi(args[i + 1]);
            const bool channel = args[i + 2] == L"1", part = args[i + 3] == L"1";
            return ChannelMemoryChild(options, ticks, channel, part);
        } else if (a == L"--runs" && i + 1 < args.size())
            options.runs = std::max(1, std::stoi(args[++i]));
        else if (a == L"--per-amplitude" && i + 1 < args.size())
            options.sensitivity.perAmplitude = std::max(1, std::stoi(args[++i]));
        else if (a == L"--seed" && i + 1 < args.size())
            options.sensitivity.seed = static_cast<uint32_t>(std::stoul(args[++i]));
        else if (a == L"--data" && i + 1 < args.size()) {
            options.dir = Host::AsciiText(args[++i]);
            dataGiven = true;
        } else if (a == L"--memory" && i + 3 < args.size()) {
            memoryName = Host::AsciiText(args[++i]);
            memorySamples = std::stoll(args[++i]);
            memoryExpression = args[++i];
        } else if (a == L"--dump" && i + 1 < args.size()) {
            const std::string path = Host::AsciiText(args[++i]);
            const int64_t n = DumpChainRecords(*gHost, path);
            std::printf("%lld records written to %s\n", static_cast<long long>(n), path.c_str());
            return 0;
        } else if (a == L"--profile" && i + 3 < args.size()) {
            profileName = Host::AsciiText(args[++i]);
            profileRepeat = std::max(1, std::stoi(args[++i]));
            memoryExpression = args[++i];
        } else {
            std::fprintf(
                stderr,
                "usage: norvex-bench [--quick] [--runs N] [--data DIR] [--storage | --main-job | --records | "
                "--currents | --sensitivity [--per-amplitude N] [--seed S] | --responsiveness | "
                "--channel-memory]\n");
            return 2;
        }
    }
    if (options.quick && !dataGiven)
        options.dir = "bench-data-quick";
    if (!profileName.empty())
        return ProfileRun(options, profileName, profileRepeat, memoryExpression);
    if (!memoryName.empty())
        return MemoryChild(options, memoryName, memorySamples, memoryExpression);

    const double load = LoadAverage();
    if (options.storageOnly) {
        Report report(load);
        RunStorageRewrite(report, options);
        return 0;
    }
    if (options.recordsOnly) {
        Report report(load);
        RunShortRecords(report, options);
        return 0;
    }
    if (options.currentsOnly) {
        Report report(load);
        RunHourOfCurrents(report, options);
        return 0;
    }
    if (options.sensitivityOnly) {
        RunSensitivity(*gHost, options.quick, options.sensitivity);
        return 0;
    }
    if (options.responsivenessOnly) {
        RunResponsiveness(options, load);
        return 0;
    }
    if (options.channelMemoryOnly) {
        RunChannelMemory(options);
        return 0;
    }
    if (options.mainJobOnly) {
        CreateDirectoryA(options.dir.c_str(), nullptr);
        Report report(load);
        RunCsvReader(report, options);
        report.Write(options.dir + "/results-main-job.tsv");
        return 0;
    }
    const int64_t scale = options.quick ? 10 : 1;
    // The recordings: an action-potential train, cardiac action potentials, stimulated evoked
    // responses with population spikes, and a long train for scaling and memory.
    auto synth = [&](Host::SyntheticKind kind, double rate, int64_t samples, double events, double noise) {
        Host::SyntheticRecipe s;
        s.kind = kind;
        s.seed = 1234;
        s.sampleRate = rate;
        s.recordSeconds = static_cast<double>(samples / scale) / rate;
        s.eventRate = events;
        s.noiseRms = noise;
        return s;
    };
    // Levels in volts, as the host's samples are.
    Host::SyntheticRecipe evoked = synth(Host::SyntheticKind::EvokedResponses, 20000, 10000000, 10, 0.00005);
    evoked.amplitude = -0.001;
    evoked.popSpikeAmplitude = 0.003;
    std::vector<RecordingFile> files = {
        PrepareRecording(options.dir, "ap",
                         synth(Host::SyntheticKind::ActionPotentials, 20000, 10000000, 20, 0.001), 0.02),
        PrepareRecording(options.dir, "cardiac",
                         synth(Host::SyntheticKind::CardiacPotentials, 10000, 10000000, 2, 0.0005), 0.03),
        PrepareRecording(options.dir, "evoked", evoked, 0.003),
        PrepareRecording(options.dir, "ap-long",
                         synth(Host::SyntheticKind::ActionPotentials, 20000, 100000000, 20, 0.001), 0.02),
    };
    WriteManifest(options.dir, files);

    std::printf("norvex-bench: medians of %d runs; load average %.1f on %u processors when started.\n"
                "Our side runs under Wine; figures taken on a loaded machine vary from run to run.\n",
                options.runs, load, std::thread::hardware_concurrency());
    Report report(load);
    std::printf(
        "Real path: the stand-in host evaluates the expression over the functions norvex.dll registers.\n");
    for (const std::wstring& name : gHost->LinkedIn())
        std::printf(
            "  %s is not registered by norvex.dll yet: taken from the engine linked into the benchmark.\n",
            Host::AsciiText(name).c_str());
    const RecordingFile& ap = files[0];
    const RecordingFile& cardiac = files[1];
    const RecordingFile& longAp = files[3];

    std::vector<float> apSamples;
    {
        report.Header("action-potential train");
        apSamples = LoadSamples(options.dir, ap);
        RealPath real(*gHost, MakeRecording(apSamples, ap.sampleRate));
        RunSum(report, options.runs, ap, apSamples);
        RunStages(report, options, options.runs, ap, apSamples, real,
                  {CardiacStages(Number(ap.minHeight)).front()});
        report.Note("known spikes: " + std::to_string(ap.knownEvents));
    }
    const auto cardiacStages = CardiacStages(Number(cardiac.minHeight));
    {
        report.Header("cardiac action potentials, one stage added at a time");
        std::vector<float> samples = LoadSamples(options.dir, cardiac);
        RealPath real(*gHost, MakeRecording(samples, cardiac.sampleRate));
        RunSum(report, options.runs, cardiac, samples);
        RunStages(report, options, options.runs, cardiac, samples, real, cardiacStages);
        report.Note("known beats: " + std::to_string(cardiac.knownEvents));
    }
    {
        const RecordingFile& file = files[2];
        report.Header("stimulated evoked responses with population spikes");
        std::vector<float> samples = LoadSamples(options.dir, file);
        RealPath real(*gHost, MakeRecording(samples, file.sampleRate));
        RunSum(report, options.runs, file, samples);
        RunStages(report, options, options.runs, file, samples, real, EvokedStages());
        report.Note("known stimuli: " + std::to_string(file.knownEvents));
    }
    {
        report.Header("long action-potential train (scaling with length)");
        const int runs = std::max(1, options.runs / 2 + 1);
        std::vector<float> samples = LoadSamples(options.dir, longAp);
        RealPath real(*gHost, MakeRecording(samples, longAp.sampleRate));
        RunSum(report, runs, longAp, samples);
        RunStages(report, options, runs, longAp, samples, real,
                  {CardiacStages(Number(longAp.minHeight)).front()});
        report.Note("known spikes: " + std::to_string(longAp.knownEvents));
        RunDocument(report, runs, longAp, std::move(samples));
        samples = {};
        RunFindAcrossLength(report, options, longAp, real, CardiacStages(Number(longAp.minHeight)).back());
    }
    RunFind(report, options, ap, apSamples, CardiacStages(Number(ap.minHeight)));
    apSamples = {};
    RunShortRecords(report, options);

    const Memory memory = ProcessMemory();
    std::printf("\npeak working set of this process: %.1f MB\n", memory.peakWorkingSet / 1e6);
    RunMemory(report, options, longAp, CardiacStages(Number(longAp.minHeight)).back().expression,
              "full chain (CalcBulk)");
    RunStorageRewrite(report, options);
    RunCsvReader(report, options);
    RunHourOfCurrents(report, options);
    RunSensitivity(*gHost, options.quick);

    report.Write(options.dir + "/results.tsv");
    return 0;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::vector<std::wstring> args(argv ? argv + 1 : nullptr, argv ? argv + argc : nullptr);
    LocalFree(argv);
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    int result = 1;
    try {
        HostWithModule host;
        gHost = &host;
        result = Main(args);
        gHost = nullptr;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "norvex-bench: %s\n", e.what());
    }
    CoUninitialize();
    return result;
}
