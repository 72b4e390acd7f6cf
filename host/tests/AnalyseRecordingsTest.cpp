// The main job on recordings as physiologists bring them: long records whose peak times must
// keep their sample, synaptic currents in noise found through the sibling extension's detection
// text, and recordings of many sweeps. Each is a generated CSV file with known events, analysed
// by norvex-host as a user runs it.
#include "host/tests/Epscs.h"
#include "host/tests/HostRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace AnalyseTests;

struct KnownPeak
{
    int record; // from 1
    int32_t tick;
};

void AppendNumber(std::string& text, const char* format, double value)
{
    char cell[48];
    std::snprintf(cell, sizeof cell, format, value);
    text += cell;
}

// Records of rate ticks per second, each as long as given, in one CSV file with a time column in
// ms whose times start again at 0 in each record; a peak about every second (an instant rise of
// 50 mV, a return with a time constant of 2 ms), elsewhere 0 mV.
std::string PeaksFile(double rate, const std::vector<double>& recordSeconds, std::vector<KnownPeak>& peaks)
{
    std::mt19937 random(85);
    std::uniform_real_distribution<double> jitter(0.7, 1.3);
    std::string text = "Time (ms),Vm (mV)\n";
    for (size_t r = 0; r < recordSeconds.size(); ++r) {
        const auto ticks = static_cast<int32_t>(recordSeconds[r] * rate);
        std::vector<double> mv(static_cast<size_t>(ticks), 0.0);
        for (int32_t at = static_cast<int32_t>(0.5 * rate); at + static_cast<int32_t>(0.05 * rate) < ticks;
             at += static_cast<int32_t>(jitter(random) * rate)) {
            peaks.push_back({static_cast<int>(r) + 1, at});
            for (int32_t t = at; t < at + static_cast<int32_t>(0.02 * rate); ++t)
                mv[static_cast<size_t>(t)] = 50.0 * std::exp(-(t - at) / (0.002 * rate));
        }
        text.reserve(text.size() + mv.size() * 14);
        for (size_t t = 0; t < mv.size(); ++t) {
            AppendNumber(text, "%.2f,", 1000.0 * static_cast<double>(t) / rate);
            if (mv[t] == 0.0)
                text += "0\n";
            else
                AppendNumber(text, "%.3f\n", mv[t]);
        }
    }
    return text;
}

TEST(AnalyseRecordings, EveryPeakTimeOfA600SecondRecordingKeepsItsSampleAndRecord)
{
    // 600 s, then a second record of 30 s: TStart runs to almost 600 s, where four figures
    // would round it to a tenth of a second.
    const double rate = 4000.0;
    std::vector<KnownPeak> peaks;
    const std::wstring path = ScratchPath(L"600s.csv");
    WriteBytes(path, PeaksFile(rate, {600.0, 30.0}, peaks));
    const HostRun run = RunHost({L"analyse", path, L"--type", L"0", L"--set",
                                 L"1010=mode=absolute;function=channel;threshold=0.01", L"--record-column"});
    DeleteFileW(path.c_str());
    ASSERT_EQ(0u, run.exitCode) << run.err;
    // Only what the detector's rule used: noise-free peaks written with three decimals stand out
    // by the rounding to that step.
    EXPECT_EQ(
        "analyse: an event stands out by 0.00231 mV or more: 8 x the smoothed noise, 0.000289 mV; the "
        "samples lie on steps of 0.001 mV and their noise is finer than that: the noise is taken as the "
        "rounding to the step, 0.001 mV / sqrt(12) = 0.000289 mV, on the blocks where it is more than "
        "the noise measured.\n",
        run.err);
    const auto rows = MainRows(run.out);
    ASSERT_GT(peaks.size(), 600u);
    ASSERT_EQ(peaks.size() + 1, rows.size());
    ASSERT_EQ("Record", rows[0].at(0));
    const int start = Column(rows[0], "TStart (s)");
    ASSERT_GT(start, 1);
    const double sample = 1.0 / rate;
    double worst = 0.0;
    for (size_t i = 0; i < peaks.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "peak " << i << " at tick " << peaks[i].tick);
        const std::vector<std::string>& row = rows[i + 1];
        ASSERT_EQ(std::to_string(peaks[i].record), row.at(0));
        // The rise lies between the last quiet sample, where the measure puts the start, and
        // the first high one.
        const double truth = (peaks[i].tick - 0.5) * sample;
        const double error = std::fabs(std::stod(row.at(static_cast<size_t>(start))) - truth);
        ASSERT_LE(error, sample);
        worst = std::max(worst, error);
    }
    // The last peaks of the long record lie beyond 500 s.
    EXPECT_GT(peaks[peaks.size() - 40].tick * sample, 500.0);
    RecordProperty("worst_tstart_error_us", static_cast<int>(worst * 1e6));
}

TEST(AnalyseRecordings, SynapticCurrentsInNoiseSetUpByTheExtensionsDetectionText)
{
    // 144 downward currents in noise of 0.5 pA, found at 4 S.D. of the record.
    const Host::Tests::Epscs epscs = Host::Tests::GenerateEpscs(144, 0.5e-12);
    const std::wstring path = ScratchPath(L"epscs.csv");
    WriteBytes(path, Host::Tests::EpscsCsv(epscs));
    const HostRun run =
        RunHost({L"analyse", path, L"--type", L"2", L"--set", L"1010=mode=sd;function=negative;threshold=4"});
    // A detection text that the extension cannot read is refused with the setting's number.
    const HostRun refused = RunHost({L"analyse", path, L"--type", L"2", L"--set", L"1010=threshold=four"});
    DeleteFileW(path.c_str());
    ASSERT_EQ(0u, run.exitCode) << run.err;
    // Only what the detector's rule used, in pA: 8 times the noise of 0.5 pA RMS smoothed over
    // 0.25 ms.
    EXPECT_EQ(0u, run.err.find("analyse: an event stands out by ")) << run.err;
    EXPECT_NE(std::string::npos, run.err.find(" pA or more: 8 x the smoothed noise, 0.")) << run.err;
    EXPECT_EQ(run.err.size() - 1, run.err.find('\n')) << run.err;
    const auto rows = MainRows(run.out);
    ASSERT_EQ(epscs.onsets.size() + 1, rows.size()) << run.out.substr(0, 2000);
    const int start = Column(rows[0], "TStart (s)");
    ASSERT_GE(start, 1);
    for (size_t i = 0; i < epscs.onsets.size(); ++i) {
        // Each row's event starts within a millisecond of a current's onset.
        const double onset = epscs.onsets[i] / epscs.rate;
        EXPECT_NEAR(onset, std::stod(rows[i + 1].at(static_cast<size_t>(start))), 0.001) << "row " << i + 1;
    }
    EXPECT_EQ(2u, refused.exitCode);
    EXPECT_NE(std::string::npos, refused.err.find("--set 1010=threshold=four")) << refused.err;
    // The help gives this very setting as its example.
    const HostRun help = RunHost({L"analyse", L"--help"});
    EXPECT_NE(std::string::npos, help.out.find("--set \"1010=mode=sd;function=negative;threshold=4\""))
        << help.out;
}

TEST(AnalyseRecordings, ManySweepsShowALineATenthNotOneASweep)
{
    // 400 sweeps of 0.6 s: the run's display tells of a block at each tenth only.
    std::vector<KnownPeak> peaks;
    const std::wstring path = ScratchPath(L"sweeps.csv");
    WriteBytes(path, PeaksFile(2000.0, std::vector<double>(400, 0.6), peaks));
    const HostRun run = RunHost(
        {L"analyse", path, L"--type", L"0", L"--set", L"1010=mode=absolute;function=channel;threshold=0.01"},
        L"0");
    DeleteFileW(path.c_str());
    ASSERT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ(peaks.size() + 1, MainRows(run.out).size());
    std::istringstream lines(run.err);
    std::vector<std::string> processing;
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.compare(0, 2, "  ") != 0)
            inside = line == "Processing";
        else if (inside)
            processing.push_back(line);
    }
    ASSERT_FALSE(processing.empty()) << run.err;
    EXPECT_LE(processing.size(), 11u) << run.err;
    EXPECT_EQ("  100 %  Block 400", processing.back());
}

} // namespace
