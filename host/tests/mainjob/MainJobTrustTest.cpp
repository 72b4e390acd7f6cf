// The main job's times, files and messages as a physiologist must be able to trust them: long
// recordings whose time column is inexact (32-bit float times, jittered times) keep every peak
// within one sample; gaps and offset starts keep the file's own times and say so; a file the run
// writes replaces an earlier one only when whole, however the run ends; synaptic currents in
// realistic noise give one row each. Each is run by norvex-host as a user runs it.
#include "base/Latin1File.h"
#include "host/analyse/AnalyseRun.h"
#include "host/data/CsvRecording.h"
#include "host/tests/Epscs.h"
#include "host/tests/HostRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace AnalyseTests;

void AppendCell(std::string& text, const char* format, double value)
{
    char cell[48];
    std::snprintf(cell, sizeof cell, format, value);
    text += cell;
}

// One record of rate ticks per second with a peak about every second (an instant rise of 50 mV,
// a return with a time constant of 2 ms), elsewhere 0 mV; each row's time (seconds) as timeOf
// writes it. The ticks of the peaks go to peaks.
std::string PeaksCsv(double rate, double seconds, const std::function<void(std::string&, int64_t)>& timeOf,
                     std::vector<int64_t>& peaks, double spacing = 1.0)
{
    std::mt19937 random(93);
    std::uniform_real_distribution<double> jitter(0.7, 1.3);
    const auto ticks = static_cast<int64_t>(seconds * rate);
    const auto decay = static_cast<int64_t>(std::min(0.02, 0.5 * spacing) * rate);
    std::vector<float> mv(static_cast<size_t>(ticks), 0.0f);
    for (auto at = static_cast<int64_t>(0.5 * spacing * rate);
         at + static_cast<int64_t>(0.05 * spacing * rate) + decay < ticks;
         at += static_cast<int64_t>(jitter(random) * spacing * rate)) {
        peaks.push_back(at);
        for (int64_t t = at; t < at + decay; ++t)
            mv[static_cast<size_t>(t)] = static_cast<float>(50.0 * std::exp(-(t - at) / (0.002 * rate)));
    }
    std::string text = "Time (s),Vm (mV)\n";
    text.reserve(static_cast<size_t>(ticks) * 20);
    for (int64_t t = 0; t < ticks; ++t) {
        timeOf(text, t);
        text += ',';
        if (mv[static_cast<size_t>(t)] == 0.0f)
            text += "0\n";
        else
            AppendCell(text, "%.3f\n", mv[static_cast<size_t>(t)]);
    }
    return text;
}

struct Row
{
    int record = 0;
    double recordStart = 0.0;
    double tstart = 0.0;
};

// The rows of a run with --record-column: record, its start in the file and TStart.
std::vector<Row> RowsOf(const HostRun& run)
{
    std::vector<Row> rows;
    const auto cells = MainRows(run.out);
    if (cells.empty())
        return rows;
    EXPECT_EQ("Record", cells[0].at(0));
    EXPECT_EQ("RecordStart (s)", cells[0].at(1));
    const int start = Column(cells[0], "TStart (s)");
    EXPECT_GT(start, 1);
    if (start <= 1)
        return rows;
    for (size_t i = 1; i < cells.size(); ++i)
        rows.push_back({std::stoi(cells[i].at(0)), std::stod(cells[i].at(1)),
                        std::stod(cells[i].at(static_cast<size_t>(start)))});
    return rows;
}

const std::vector<std::wstring> kPeakArgs = {
    L"--type", L"0", L"--set", L"1010=mode=absolute;function=channel;threshold=0.01", L"--record-column"};

TEST(MainJobTimes, EveryPeakOfA400SecondRecordingWithInexactTimesKeepsItsSample)
{
    const double rate = 20000.0;
    std::mt19937 random(5);
    std::uniform_real_distribution<double> jitter(-0.02, 0.02);
    const struct
    {
        const char* name;
        std::function<void(std::string&, int64_t)> time;
        bool uneven; // the steps are told as uneven
    } cases[] = {
        {"exact", [&](std::string& text, int64_t t) { AppendCell(text, "%.5f", t / rate); }, false},
        // Times kept as 32-bit floats and written with the nine figures that give them back.
        {"32-bit float",
         [&](std::string& text, int64_t t) {
             AppendCell(text, "%.9g", static_cast<double>(static_cast<float>(t / rate)));
         },
         false},
        {"jittered by 2 %",
         [&](std::string& text, int64_t t) { AppendCell(text, "%.9f", (t + jitter(random)) / rate); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int64_t> peaks;
        const std::wstring path = ScratchPath(L"400s.csv");
        WriteBytes(path, PeaksCsv(rate, 400.0, c.time, peaks));
        std::vector<std::wstring> args = {L"analyse", path};
        args.insert(args.end(), kPeakArgs.begin(), kPeakArgs.end());
        const HostRun run = RunHost(args);
        DeleteFileW(path.c_str());
        ASSERT_EQ(0u, run.exitCode) << run.err;
        EXPECT_EQ(c.uneven, run.err.find("uneven") != std::string::npos) << run.err;
        const std::vector<Row> rows = RowsOf(run);
        ASSERT_GT(peaks.size(), 300u);
        ASSERT_EQ(peaks.size(), rows.size());
        double worst = 0.0;
        for (size_t i = 0; i < peaks.size(); ++i) {
            // The rise lies between the last quiet sample, where the measure puts the start,
            // and the first high one.
            const double truth = (static_cast<double>(peaks[i]) - 0.5) / rate;
            const double error = std::fabs(rows[i].recordStart + rows[i].tstart - truth);
            ASSERT_LE(error, 1.0 / rate) << "peak " << i << " at tick " << peaks[i];
            worst = std::max(worst, error);
        }
        EXPECT_GT(static_cast<double>(peaks.back()) / rate, 398.0);
        RecordProperty(std::string("worst_error_us_") + (c.name[0] == 'e'   ? "exact"
                                                         : c.name[0] == '3' ? "float"
                                                                            : "jitter"),
                       static_cast<int>(worst * 1e6));
    }
}

TEST(MainJobTimes, TStartKeepsItsSampleBeyondWhatAFloatTellsApart)
{
    // 2,200 s at 20 kHz without a time column (--rate): past 1,024 s a 32-bit float's step is
    // 2.4 samples, so a TStart taken from the float kept in the measured record would be up to
    // 1.2 samples off; the table takes it from its tick.
    const double rate = 20000.0;
    const int64_t ticks = static_cast<int64_t>(2200.0 * rate);
    std::vector<int64_t> peaks;
    std::mt19937 random(11);
    std::uniform_int_distribution<int64_t> step(static_cast<int64_t>(7 * rate),
                                                static_cast<int64_t>(13 * rate));
    for (int64_t at = static_cast<int64_t>(1000.0 * rate) + 7; at + 200 < ticks; at += step(random))
        peaks.push_back(at);
    std::string text = "Vm (mV)\n";
    text.reserve(static_cast<size_t>(ticks) * 2 + 4096);
    size_t next = 0;
    for (int64_t t = 0; t < ticks; ++t) {
        if (next < peaks.size() && t >= peaks[next] && t < peaks[next] + 20) {
            AppendCell(text, "%.3f\n", 50.0 * std::exp(-(t - peaks[next]) / 4.0));
            if (t == peaks[next] + 19)
                ++next;
        } else {
            text += "0\n";
        }
    }
    const std::wstring path = ScratchPath(L"2200s.csv");
    WriteBytes(path, text);
    text = {};
    std::vector<std::wstring> args = {L"analyse", path, L"--rate", L"20000"};
    args.insert(args.end(), kPeakArgs.begin(), kPeakArgs.end());
    const HostRun run = RunHost(args);
    DeleteFileW(path.c_str());
    ASSERT_EQ(0u, run.exitCode) << run.err;
    const std::vector<Row> rows = RowsOf(run);
    ASSERT_GT(peaks.size(), 80u);
    ASSERT_EQ(peaks.size(), rows.size());
    for (size_t i = 0; i < peaks.size(); ++i)
        EXPECT_NEAR((static_cast<double>(peaks[i]) - 0.5) / rate, rows[i].tstart, 0.5 / rate + 1e-9)
            << "peak " << i << " at tick " << peaks[i];
}

TEST(MainJobTimes, AGapAndAnOffsetStartKeepTheFilesTimesAndSaySo)
{
    const double rate = 20000.0;
    const struct
    {
        const char* name;
        double offset;     // the file's first time
        int64_t gapAt;     // the tick after which the times jump (-1: none)
        double gapSeconds; // by how much more than an interval
        const char* said;  // on the error stream
        int records;
    } cases[] = {
        {"a 10 ms gap at 4.6 s", 0.0, 92000, 0.01, "the time jumps forward from 4.6 s to 4.61005 s", 2},
        {"two rows dropped", 0.0, 92000, 2.0 / 20000.0, "the time jumps forward", 2},
        {"a start at 100 s", 100.0, -1, 0.0, "the time column starts at 100 s", 1},
        {"a start 0.5 s before a trigger", -0.5, -1, 0.0, "the time column starts at -0.5 s", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int64_t> peaks;
        auto fileTime = [&](int64_t t) {
            return c.offset + t / rate + (c.gapAt >= 0 && t > c.gapAt ? c.gapSeconds : 0.0);
        };
        const std::wstring path = ScratchPath(L"gap.csv");
        WriteBytes(path,
                   PeaksCsv(
                       rate, 10.0,
                       [&](std::string& text, int64_t t) { AppendCell(text, "%.5f", fileTime(t)); }, peaks));
        std::vector<std::wstring> args = {L"analyse", path};
        args.insert(args.end(), kPeakArgs.begin(), kPeakArgs.end());
        const HostRun run = RunHost(args);
        DeleteFileW(path.c_str());
        ASSERT_EQ(0u, run.exitCode) << run.err;
        EXPECT_NE(std::string::npos, run.err.find(c.said)) << run.err;
        const std::vector<Row> rows = RowsOf(run);
        ASSERT_EQ(peaks.size(), rows.size());
        for (size_t i = 0; i < peaks.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "peak " << i << " at tick " << peaks[i]);
            EXPECT_EQ(c.gapAt >= 0 && peaks[i] > c.gapAt ? 2 : 1, rows[i].record);
            // As in the file: the time of the peak's tick, less half a sample.
            const double truth = fileTime(peaks[i]) - 0.5 / rate;
            EXPECT_NEAR(truth, rows[i].recordStart + rows[i].tstart, 1.0 / rate);
        }
        EXPECT_EQ(c.records, rows.back().record);
    }
}

TEST(MainJobFiles, AKilledExportLeavesTheEarlierTableAndNoPartialFile)
{
    // 2 x 10^6 ticks with a peak every 10 ms and many columns shown: a long table to export.
    std::vector<int64_t> peaks;
    const std::wstring source = ScratchPath(L"kill-source.csv");
    WriteBytes(source,
               PeaksCsv(
                   20000.0, 100.0,
                   [](std::string& text, int64_t t) { AppendCell(text, "%.5f", t / 20000.0); }, peaks, 0.01));
    const std::wstring table = ScratchPath(L"kill-table.txt");
    std::vector<std::wstring> shown = {L"analyse", source, L"--output", table};
    shown.insert(shown.end(), kPeakArgs.begin(), kPeakArgs.end());
    for (int id : {0, 3, 4, 5, 9, 10, 11, 12, 23, 24, 25, 26, 27, 28, 29, 30, 31})
        shown.insert(shown.end(), {L"--set", std::to_wstring(id) + L"=1"});
    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
        WriteBytes(table, "an older table\r\n");
        // Ended once the export's progress display is up.
        const HostRun run = RunHostUntil(
            shown,
            [](const std::string& err) { return err.find("Exporting Table View") != std::string::npos; },
            L"0");
        const DWORD code = run.exitCode;
        SCOPED_TRACE(run.err);
        const std::string after = ReadBytes(table);
        EXPECT_EQ(0u, Leftovers(table));
        if (code == 0) {
            // The export ended before the kill: the whole new table.
            EXPECT_EQ(peaks.size() + 1, MainRows(after).size());
            continue;
        }
        EXPECT_EQ(static_cast<DWORD>(STILL_ACTIVE), code);
        // A kill that came after the new table was put in place (the program not yet ended)
        // finds it whole; one during the export finds the older table. Never anything between.
        if (after != "an older table\r\n") {
            EXPECT_EQ(peaks.size() + 1, MainRows(after).size());
            continue;
        }
        killed = true;
    }
    EXPECT_TRUE(killed) << "every export ended before it could be killed";
    DeleteFileW(table.c_str());
    DeleteFileW(source.c_str());
}

TEST(MainJobFiles, OutputsNeverReplaceInputsAndRefusedRunsKeepSavedSettings)
{
    const std::wstring recording = ScratchPath(L"own-input.csv");
    const std::string example = ReadBytes(Folder() + L"examples\\ap.csv");
    WriteBytes(recording, example);
    const std::wstring settings = ScratchPath(L"kept.norvex");
    const std::string older = "settings that an earlier run saved";
    WriteBytes(settings, older);
    const std::wstring missing = ScratchPath(L"no-such-folder-93\\table.txt");
    struct Case
    {
        std::vector<std::wstring> args;
        DWORD code;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {{L"analyse", recording, L"--output", recording},
         2,
         {"--output", "that is the recording this run reads"}},
        {{L"analyse", recording, L"--save-settings", recording}, 2, {"--save-settings", "the recording"}},
        {{L"analyse", L"ap", L"--output", settings, L"--save-settings", settings}, 2, {"name one file"}},
        // Refused settings, given or stored: the saved file is left as it was.
        {{L"analyse", L"ap", L"--set", L"1006=-1", L"--save-settings", settings}, 2, {"Invalid Height"}},
        {{L"analyse", L"ap", L"--set", L"2000=9", L"--save-settings", settings}, 2, {"--set 2000=9"}},
        // Empty values name no file: refused, not taken as the default.
        {{L"analyse", L""}, 2, {"an empty recording name"}},
        {{L"analyse", L"ap", L"--output", L""}, 2, {"--output \"\": an empty value; --output takes FILE"}},
        {{L"analyse", L"ap", L"--settings", L""}, 2, {"--settings \"\": an empty value"}},
        {{L"analyse", L"ap", L"--save-settings", L""}, 2, {"--save-settings \"\": an empty value"}},
        {{L"analyse", L"ap", L"--set", L""}, 2, {"--set \"\": an empty value"}},
        // Why a file cannot be written, in words, with its path.
        {{L"analyse", L"ap", L"--output", missing}, 1, {"its folder does not exist", "no-such-folder-93"}},
        {{L"analyse", L"ap", L"--save-settings", missing},
         1,
         {"its folder does not exist", "no-such-folder-93"}},
        {{L"analyse", L"ap", L"--settings", missing}, 2, {"cannot be opened", "does not exist"}},
        {{L"analyse", missing}, 1, {"cannot be opened: its folder does not exist"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const HostRun run = RunHost(c.args);
        EXPECT_EQ(c.code, run.exitCode);
        for (const std::string& text : c.said)
            EXPECT_NE(std::string::npos, run.err.find(text)) << run.err;
        EXPECT_EQ(std::string::npos, run.err.find("(0x")) << run.err;
        EXPECT_EQ(example, ReadBytes(recording));
        EXPECT_EQ(older, ReadBytes(settings));
        EXPECT_EQ(0u, Leftovers(settings));
    }
    // A run that passes replaces it with the settings.
    const HostRun saved = RunHost({L"analyse", L"ap", L"--save-settings", settings});
    EXPECT_EQ(0u, saved.exitCode) << saved.err;
    EXPECT_NE(older, ReadBytes(settings));
    EXPECT_EQ(0u, Leftovers(settings));
    // A full disk and a refused write in words.
    EXPECT_EQ(L"the disk is full", Host::Analyse::WriteFailureText(HRESULT_FROM_WIN32(ERROR_DISK_FULL)));
    EXPECT_EQ(L"the disk is full", Host::Analyse::WriteFailureText(STG_E_MEDIUMFULL));
    EXPECT_EQ(0u, Host::Analyse::WriteFailureText(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED))
                      .find(L"writing there is not allowed"));
    // A clash names the files in the way: a live writer's beside the target.
    {
        const std::wstring target = ScratchPath(L"in-the-way.tsv");
        KVT::Latin1File writer(target.c_str());
        ASSERT_EQ(S_OK, writer.Error());
        const std::wstring text =
            Host::Analyse::WriteFailureText(HRESULT_FROM_WIN32(ERROR_FILE_EXISTS), target);
        EXPECT_NE(std::wstring::npos, text.find(L"in the way: " + target + KVT::Latin1File::kTemporaryMark))
            << std::string(text.begin(), text.end());
    }
    for (const std::wstring& path : {recording, settings})
        DeleteFileW(path.c_str());
}

TEST(MainJobDetection, OneRowPerSynapticCurrentInFourPicoampNoise)
{
    // 100 downward currents of 25 to 40 pA in noise of 4 pA, found at 4 S.D. of the record:
    // the decay's noise must not start a second event.
    const Host::Tests::Epscs epscs = Host::Tests::GenerateEpscs(100, 4e-12, 93);
    const std::wstring path = ScratchPath(L"epscs-4pA.csv");
    WriteBytes(path, Host::Tests::EpscsCsv(epscs));
    const HostRun run =
        RunHost({L"analyse", path, L"--type", L"2", L"--set", L"1010=mode=sd;function=negative;threshold=4"});
    DeleteFileW(path.c_str());
    ASSERT_EQ(0u, run.exitCode) << run.err;
    const auto rows = MainRows(run.out);
    ASSERT_EQ(epscs.onsets.size() + 1, rows.size());
    const int start = Column(rows[0], "TStart (s)");
    ASSERT_GE(start, 1);
    for (size_t i = 0; i < epscs.onsets.size(); ++i)
        EXPECT_NEAR(epscs.onsets[i] / epscs.rate, std::stod(rows[i + 1].at(static_cast<size_t>(start))),
                    0.002)
            << "row " << i + 1;
}

TEST(MainJobDetection, OneRowPerSlowCurrentInFilteredNoiseInAbsoluteMode)
{
    // 100 currents of 10 to 60 pA with a rise of 0.2 ms and a decay of 20 ms, 50 to 200 ms
    // apart (some start on the decay of the one before), in noise of 4 pA, all through a
    // 2 kHz low-pass and sampled at 20 kHz, found 20 pA below the baseline of -20 pA. The
    // filter hides the noise from the steps between samples, and the decays linger near the
    // threshold: neither may give a current a second row.
    const Host::Tests::EpscShape shape = Host::Tests::SlowCurrents(20000.0, 2000.0);
    const double noise = 4e-12;
    const Host::Tests::Epscs epscs = Host::Tests::GenerateEpscs(100, noise, 99, shape);
    const std::wstring path = ScratchPath(L"slow-epscs.csv");
    WriteBytes(path, Host::Tests::EpscsCsv(epscs));
    const HostRun run = RunHost({L"analyse", path, L"--type", L"2", L"--set",
                                 L"1010=mode=absolute;function=negative;threshold=4e-11"});
    DeleteFileW(path.c_str());
    ASSERT_EQ(0u, run.exitCode) << run.err;
    const auto rows = MainRows(run.out);
    ASSERT_GE(rows.size(), 2u) << run.err;
    const int start = Column(rows[0], "TStart (s)");
    ASSERT_GE(start, 1);
    // Each row belongs to the last current that began by its TStart (2 ms of leeway), and starts
    // within half a decay of it (a small current on the decay of another starts late).
    std::vector<int> rowsOf(epscs.onsets.size(), 0);
    for (size_t r = 1; r < rows.size(); ++r) {
        const double t = std::stod(rows[r].at(static_cast<size_t>(start)));
        const auto after = std::upper_bound(epscs.onsets.begin(), epscs.onsets.end(),
                                            static_cast<int32_t>(std::floor((t + 0.002) * epscs.rate)));
        ASSERT_NE(after, epscs.onsets.begin()) << "row " << r << " at " << t << " s is before every current";
        const size_t k = static_cast<size_t>(after - epscs.onsets.begin()) - 1;
        EXPECT_LT(t - epscs.onsets[k] / epscs.rate, 0.01) << "row " << r << " is no current's start";
        EXPECT_EQ(1, ++rowsOf[k]) << "current " << k << " at " << epscs.onsets[k] / epscs.rate << " s, row "
                                  << r;
    }
    // Every current that reaches 3 noise S.D.s past the threshold from a settled baseline (what
    // the currents before it left is within a quarter of the noise S.D., where the detector
    // takes a decay to have ended) has its row.
    int found = 0, settled = 0;
    for (size_t k = 0; k < epscs.onsets.size(); ++k) {
        found += rowsOf[k] > 0;
        double left = 0.0;
        for (size_t j = 0; j < k; ++j)
            left += epscs.amplitudes[j] *
                    std::exp(-(epscs.onsets[k] - epscs.onsets[j]) / (shape.decayMs * 1e-3 * epscs.rate));
        if (left < 0.25 * noise && epscs.amplitudes[k] >= 20e-12 + 3 * noise) {
            ++settled;
            EXPECT_EQ(1, rowsOf[k]) << "current " << k << " of " << epscs.amplitudes[k] * 1e12 << " pA";
        }
    }
    EXPECT_GT(settled, 40);
    RecordProperty("currents_found", found);
    std::printf("%d of %zu currents have a row, the %d that start settled among them\n", found,
                epscs.onsets.size(), settled);
}

// before, a NUL byte, after.
std::string WithNul(const std::string& before, const std::string& after)
{
    return before + std::string(1, '\0') + after;
}

// UTF-16 text with a BOM, little- or big-endian, of ASCII text.
std::string Utf16(const std::string& text, bool bigEndian)
{
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : text) {
        bytes += bigEndian ? '\0' : c;
        bytes += bigEndian ? c : '\0';
    }
    return bytes;
}

TEST(MainJobMessages, FormsThatReadAndFormsThatSayWhatWasFoundAndWhatIsAccepted)
{
    // Forms that read as the plain file: two channels' samples 1, 2 at 1 kHz.
    const std::string plain = "Time (s),Vm (mV)\n0,1\n0.001,2\n";
    const struct
    {
        const char* name;
        std::string text;
    } reads[] = {
        {"UTF-8 BOM", "\xEF\xBB\xBF" + plain},
        {"UTF-16 BOM, little-endian", Utf16(plain, false)},
        {"UTF-16 BOM, big-endian", Utf16(plain, true)},
        {"Excel's sep= line", "sep=;\nTime (s);Vm (mV)\n0;1\n0,001;2\n"},
        {"CR line ends", "Time (s),Vm (mV)\r0,1\r0.001,2\r"},
        {"German titles", "Zeit [s];Spannung [mV]\n0;1\n0,001;2\n"},
        {"a quoted title holding the separator", "Time (s),\"Vm, soma (mV)\"\n0,1\n0.001,2\n"},
    };
    for (const auto& c : reads) {
        SCOPED_TRACE(c.name);
        try {
            const Host::Recording r = Host::ReadCsvText(c.text.data(), c.text.size());
            ASSERT_EQ(1u, r.records.size());
            EXPECT_NEAR(0.001, r.records[0]->secondsPerTick, 1e-12);
            EXPECT_EQ((std::vector<float>{0.001f, 0.002f}), r.records[0]->samples.at(0));
        } catch (const Host::RecordingError& e) {
            ADD_FAILURE() << e.what();
        }
    }
    // Forms that cannot be read: the message names what was found and what is accepted.
    const struct
    {
        const char* name;
        std::string text;
        std::vector<std::string> said;
    } refused[] = {
        {"columns separated by spaces",
         "Time (s) Vm (mV)\n0 1\n",
         {"has 1 title: \"Time (s) Vm (mV)\"", "separated by spaces are not read", "--rate"}},
        {"no time column", "Vm;I\n1;2\n", {"split at each semicolon", "\"Vm\", \"I\"", "\"Time (s)\""}},
        {"a time in hours", "Time (h),Vm\n0,1\n", {"\"Time (h)\" is not", "\"Time (ms)\""}},
        {"a word for a number", "Time (s),Vm\n0,1\n0.001,abc\n", {"\"abc\" is not a number", "1.5e-3"}},
        {"a NUL byte in a number", WithNul("Time (s),Vm\n0,1\n0.001,1", "2\n"), {"is not a number"}},
        {"one value too many",
         "Time (s),Vm\n0,1\n0.001,1,5\n",
         {"3 values where the header has 2", "commas"}},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        try {
            Host::ReadCsvText(c.text.data(), c.text.size());
            ADD_FAILURE() << "read";
        } catch (const Host::RecordingError& e) {
            for (const std::string& text : c.said)
                EXPECT_NE(std::string::npos, e.Detail().find(text)) << e.Detail();
        }
    }

    // Through the main job: options and settings.
    const std::wstring nul = ScratchPath(L"nul.csv");
    WriteBytes(nul, WithNul("Time (s),Vm\n0,1\n0.001,1", "2\n0.002,3\n"));
    struct Case
    {
        std::vector<std::wstring> args;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {{L"--set", L"1006=abc"}, {"\"abc\" is not a number", "takes a number of 0 or more"}},
        {{L"--set", L"1006=0.002 "}, {"space before or after it", "takes a number"}},
        {{L"--set", L"1006=1,5"}, {"decimal comma", "1.5"}},
        {{L"--set", L"1006=0x10"}, {"hexadecimal"}},
        {{L"--set", L"1006=nan"}, {"no finite number"}},
        {{L"--set", L"1006=1e309"}, {"beyond the largest number"}},
        {{L"--set", L"6=1"}, {"parameter 6 has no column", "6, 7, 8, 22, 51", "--help"}},
        {{L"--set", L"7=1"}, {"parameter 7 has no column"}},
        {{L"--set", L"8=1"}, {"parameter 8 has no column"}},
        {{L"--set", L"22=1"}, {"parameter 22 has no column"}},
        {{L"--set", L"51=1"}, {"parameter 51 has no column"}},
        {{L"--set", L"2024=-1"}, {"--set 2024=-1", "makes itself"}},
        {{L"--set", L"2022=2"}, {"marker of PopSpikeArea"}},
        {{L"--rate", L"1e-320"}, {"--rate 1e-320", "from 1e-6 to 1e12"}},
        {{L"--type", L"\u00DCber"},
         {"--type \xC3\x9C"
          "ber"}},
        {{L"--set", L"1010=threshold=-3.5e-11"},
         {"setting 1010", "in mode=sd the threshold is from 0.05 to 9"}},
        {{L"--set", L"1010=mode=absolute;function=negative;threshold=-3.5e-11"},
         {"threshold=-3.5e-11", "still above 0", "negative=1"}},
        {{L"--set", L"1010=mode=SD"}, {"mode=SD", "in small letters"}},
        {{L"--set", L"1010=mode=sd "}, {"a space at character 8"}},
        {{L"--set", L"1010=level=3"}, {"there is no key \"level\"", "threshold"}},
        {{L"--set", L"1010=channel=-1;mode=sd;function=negative;threshold=3"},
         {"1010=channel=-1;", "channel=-1: channel takes a channel index from 0", "--channel"}},
    };
    for (const Case& c : cases) {
        std::vector<std::wstring> args = {L"analyse", L"ap"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(testing::PrintToString(args));
        const HostRun run = RunHost(args);
        EXPECT_EQ(2u, run.exitCode);
        for (const std::string& text : c.said)
            EXPECT_NE(std::string::npos, run.err.find(text)) << run.err;
        EXPECT_EQ(std::string::npos, run.err.find("must be zero or larger")) << run.err;
    }
    const HostRun nulRun = RunHost({L"analyse", nul});
    DeleteFileW(nul.c_str());
    EXPECT_EQ(1u, nulRun.exitCode);
    EXPECT_NE(std::string::npos, nulRun.err.find("\"1\\x002\" is not a number (numbers are written"))
        << nulRun.err;

    // The help maps the column ids and says what function=negative and negative= mean.
    const HostRun help = RunHost({L"analyse", L"--help"});
    for (const char* text : {"Table columns", "0 TStart", "49 PopSpikeHeight", "58 TimeDate",
                             "function=negative", "threshold is still positive", "negative=1", "RecordStart",
                             "the S.D. of all its samples, events included"})
        EXPECT_NE(std::string::npos, help.out.find(text)) << text;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 100u) << line;

    // Units as a physiologist writes them, and a default that cannot fit a pA channel.
    const std::wstring unitless = ScratchPath(L"unitless.csv");
    std::string text = "Time (s),Vm\n";
    std::vector<int64_t> none;
    const std::string peaks = PeaksCsv(
        20000.0, 3.0, [](std::string& t, int64_t tick) { AppendCell(t, "%.5f", tick / 20000.0); }, none);
    text += peaks.substr(peaks.find('\n') + 1);
    WriteBytes(unitless, text);
    const HostRun units = RunHost({L"analyse", unitless, L"--type", L"5", L"--set", L"1006=10", L"--set",
                                   L"1035=0.5", L"--set", L"11=1", L"--set", L"56=1"});
    DeleteFileW(unitless.c_str());
    EXPECT_EQ(0u, units.exitCode) << units.err;
    EXPECT_EQ(std::string::npos, units.out.find("(Hz)")) << units.out.substr(0, 300);
    EXPECT_EQ(std::string::npos, units.out.find("Units")) << units.out.substr(0, 300);
    EXPECT_NE(std::string::npos, units.out.find("(/s)")) << units.out.substr(0, 300);

    const Host::Tests::Epscs epscs = Host::Tests::GenerateEpscs(5, 1e-12, 3);
    const std::wstring pa = ScratchPath(L"pa.csv");
    WriteBytes(pa, Host::Tests::EpscsCsv(epscs));
    const HostRun nothing = RunHost({L"analyse", pa, L"--type", L"5"});
    DeleteFileW(pa.c_str());
    EXPECT_EQ(0u, nothing.exitCode);
    EXPECT_NE(std::string::npos, nothing.err.find("minimum peak height 0.03 A (3e+10 pA, far beyond"))
        << nothing.err;
    EXPECT_NE(std::string::npos, nothing.err.find("20 pA is 2e-11")) << nothing.err;
    // The default is a voltage's, which the note says on a channel in A too, where the value is
    // no number far beyond its unit (0.03 A): the same currents written in A.
    const std::string inPicoamps = Host::Tests::EpscsCsv(epscs);
    std::string inAmperes = "Time (s),Im (A)\n";
    std::istringstream rows(inPicoamps.substr(inPicoamps.find('\n') + 1));
    for (std::string row; std::getline(rows, row);) {
        const size_t comma = row.find(',');
        inAmperes += row.substr(0, comma + 1);
        AppendCell(inAmperes, "%.6e\n", std::strtod(row.c_str() + comma + 1, nullptr) * 1e-12);
    }
    const std::wstring amperes = ScratchPath(L"amperes.csv");
    WriteBytes(amperes, inAmperes);
    const HostRun inA = RunHost({L"analyse", amperes, L"--type", L"5"});
    DeleteFileW(amperes.c_str());
    EXPECT_EQ(0u, inA.exitCode);
    for (const HostRun* run : {&nothing, &inA})
        EXPECT_NE(std::string::npos,
                  run->err.find(
                      "the default, which is made for a voltage (0.03 V); on a channel in A give it in A"))
            << run->err;
}

} // namespace
