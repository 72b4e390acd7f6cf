#include "bench/ShortRecords.h"

#include "bench/BenchData.h"
#include "bench/DocumentRun.h"
#include "bench/Stopwatch.h"

#include "document/AnalysisType.h"
#include "host/data/Recording.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace Bench {

namespace {

constexpr int kRecordTicks = 100;
constexpr double kSampleRate = 10000.0;

// One action potential in 100 samples, in volts: a rise over half a millisecond to +35 mV, a
// fall and an after-hyperpolarisation, on a resting potential of -65 mV with 50 uV of noise.
void AppendActionPotential(std::vector<float>& samples, std::mt19937& random)
{
    std::normal_distribution<double> noise(0.0, 0.00005);
    const int peak = kRecordTicks * 2 / 5;
    for (int i = 0; i < kRecordTicks; ++i) {
        const double d = i - peak;
        double mv = -65.0;
        if (d >= -5 && d < 0)
            mv += 100.0 * std::exp(-(d / 2.0) * (d / 2.0));
        else if (d >= 0)
            mv += 100.0 * std::exp(-(d / 3.0) * (d / 3.0)) -
                  8.0 * (1.0 - std::exp(-d / 2.0)) * std::exp(-d / 20.0);
        samples.push_back(static_cast<float>(mv * 0.001 + noise(random)));
    }
}

// The samples in mV under "Time (ms)": a time that goes back starts a new record.
void WriteCsv(const std::string& path, const std::vector<float>& samples, bool records)
{
    std::ofstream out(path, std::ios::binary);
    out << "Time (ms),Vm (mV)\n";
    char line[64];
    for (size_t i = 0; i < samples.size(); ++i) {
        const size_t tick = records ? i % kRecordTicks : i;
        std::snprintf(line, sizeof line, "%.1f,%.4f\n", static_cast<double>(tick) * 0.1, samples[i] * 1000.0);
        out << line;
    }
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

} // namespace

std::vector<ShortRecordsFigures> TimeShortRecords(HostWithModule& host, const std::vector<int64_t>& counts,
                                                  int runs, const std::string& csvDir)
{
    std::vector<ShortRecordsFigures> all;
    for (const int64_t count : counts) {
        std::mt19937 random(static_cast<uint32_t>(count));
        std::vector<float> samples;
        samples.reserve(static_cast<size_t>(count) * kRecordTicks);
        for (int64_t r = 0; r < count; ++r)
            AppendActionPotential(samples, random);

        if (!csvDir.empty()) {
            const std::string name = csvDir + "/records-" + std::to_string(count);
            WriteCsv(name + ".csv", samples, true);
            WriteCsv(name + "-one.csv", samples, false);
        }
        Host::Recording many;
        many.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
        for (int64_t r = 0; r < count; ++r) {
            Host::Record& record =
                many.AddRecord(1.0 / kSampleRate, static_cast<double>(r) * kRecordTicks / kSampleRate);
            record.samples[0].assign(samples.begin() + r * kRecordTicks,
                                     samples.begin() + (r + 1) * kRecordTicks);
        }
        ShortRecordsFigures f;
        f.records = count;
        f.samples = static_cast<int64_t>(samples.size());
        // The two take turns, run by run: a machine that speeds up or slows down while they go
        // on does so for both, not for the one that happened to run then.
        AnalysisDocumentRuns split(host, std::move(many), NX::Doc::kGeneralUnstimulated);
        AnalysisDocumentRuns whole(host, MakeRecording(std::move(samples), kSampleRate),
                                   NX::Doc::kGeneralUnstimulated);
        std::vector<double> manyRuns, oneRuns, ratios;
        for (int i = 0; i < runs; ++i) {
            manyRuns.push_back(split.Run());
            oneRuns.push_back(whole.Run());
            ratios.push_back(manyRuns.back() / oneRuns.back());
        }
        f.manySeconds = Median(manyRuns);
        f.manyEvents = split.Events();
        f.gettersMade = split.GettersMade();
        f.oneSeconds = Median(oneRuns);
        f.oneEvents = whole.Events();
        f.overOne = Median(ratios);
        // A run that detects nothing is quick and proves nothing.
        if (f.manyEvents != count || f.oneEvents != count)
            throw std::runtime_error("the runs found " + std::to_string(f.manyEvents) + " and " +
                                     std::to_string(f.oneEvents) + " action potentials of " +
                                     std::to_string(count));
        all.push_back(f);
    }
    return all;
}

} // namespace Bench
