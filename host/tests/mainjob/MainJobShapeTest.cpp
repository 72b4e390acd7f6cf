// The main job says what it did: the table has one shape whatever was found, a column asked for
// that the type lacks is named, a gap in the times says where (the file's line) and that TStart
// starts again, time columns in any unit of seconds are read and a second one is no channel, an
// empty channel and a window that ends before it starts are told, devices and read-only files
// are written or refused as the system does, and stimuli without a response are counted. Each is
// run by norvex-host as a user runs it.
#include "host/data/CsvRecording.h"
#include "host/tests/HostRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace AnalyseTests;

std::string Cell(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Whether every text is in the error stream, and none of the unwanted.
void ExpectSaid(const HostRun& run, const std::vector<std::string>& said,
                const std::vector<std::string>& unsaid = {})
{
    for (const std::string& text : said)
        EXPECT_NE(std::string::npos, run.err.find(text)) << "missing: " << text << "\n" << run.err;
    for (const std::string& text : unsaid)
        EXPECT_EQ(std::string::npos, run.err.find(text)) << "unwanted: " << text << "\n" << run.err;
}

TEST(MainJobTable, OneHeaderWhateverWasFoundAndANoteForAColumnTheTypeLacks)
{
    // Action potentials found, and none (a minimum height of 10 V), in both formats, with and
    // without the record's columns: the header is the same, and every row has its cells.
    const std::vector<std::wstring> base = {L"analyse", L"ap", L"--type", L"5", L"--set", L"1035=0.5"};
    struct Form
    {
        const char* name;
        std::vector<std::wstring> args;
        char separator;
        bool records;
    };
    const Form forms[] = {
        {"tsv", {}, '\t', false},
        {"tsv, --record-column", {L"--record-column"}, '\t', true},
        {"csv", {L"--format", L"csv"}, ',', false},
        {"csv, --record-column", {L"--format", L"csv", L"--record-column"}, ',', true},
    };
    std::vector<std::vector<std::wstring>> runs;
    for (const Form& form : forms)
        for (const bool nothing : {false, true}) {
            std::vector<std::wstring> args = base;
            args.insert(args.end(), form.args.begin(), form.args.end());
            if (nothing)
                args.insert(args.end(), {L"--set", L"1006=10"});
            runs.push_back(args);
        }
    const std::vector<HostRun> results = RunHosts(runs);
    for (size_t f = 0; f < std::size(forms); ++f) {
        const Form& form = forms[f];
        SCOPED_TRACE(form.name);
        const HostRun& found = results[2 * f];
        const HostRun& nothing = results[2 * f + 1];
        ASSERT_EQ(0u, found.exitCode) << found.err;
        ASSERT_EQ(0u, nothing.exitCode) << nothing.err;
        ExpectSaid(nothing, {"nothing was detected"});
        const auto foundRows = MainRows(found.out, form.separator);
        const auto nothingRows = MainRows(nothing.out, form.separator);
        ASSERT_GT(foundRows.size(), 2u);
        ASSERT_EQ(1u, nothingRows.size()) << nothing.out;
        EXPECT_EQ(foundRows[0], nothingRows[0]);
        if (form.records) {
            EXPECT_EQ("Record", nothingRows[0].at(0));
            EXPECT_EQ("RecordStart (s)", nothingRows[0].at(1));
            EXPECT_EQ("", nothingRows[0].at(2));
            EXPECT_EQ("1", foundRows[1].at(0));
            EXPECT_EQ("0", foundRows[1].at(1));
        }
        EXPECT_EQ(std::string::npos, nothingRows[0].at(0).find("RecordStart")) << "moved";
        for (const auto& row : foundRows)
            EXPECT_EQ(foundRows[0].size(), row.size());
        // The summary's rows line up with the table's too.
        const auto all = Cells(found.out, form.separator);
        for (size_t i = foundRows.size() + 1; i < all.size(); ++i)
            EXPECT_EQ(foundRows[0].size(), all[i].size()) << "summary row " << i;
    }

    // A column asked for that the type's table lacks: named, with the types that have it; none
    // where the type has it, or where it was turned off again.
    const std::vector<std::wstring> evoked = {L"analyse", L"evoked", L"--type",     L"3",     L"--set",
                                              L"1000=3",  L"--set",  L"1002=0.003", L"--set", L"1006=0.0005"};
    struct Asked
    {
        std::vector<std::wstring> args;
        std::vector<std::string> said;
        std::vector<std::string> unsaid;
    };
    const Asked asked[] = {
        {{L"--set", L"42=1", L"--set", L"1=1"},
         {"--set 42=1: the table of Evoked Response (type 3) has no column 42 (APD90), so it is not shown; "
          "type 1 Cardiac Action Potential shows it",
          "--set 1=1: the table of Evoked Response (type 3) has no column 1 (Count)",
          "types 1 Cardiac Action Potential and 5 Action Potential show it"},
         {}},
        {{L"--set", L"42=1", L"--set", L"42=0"}, {}, {"no column"}},
        {{L"--set", L"46=1"}, {}, {"no column"}},
    };
    std::vector<std::vector<std::wstring>> askedRuns;
    for (const Asked& a : asked) {
        std::vector<std::wstring> args = evoked;
        args.insert(args.end(), a.args.begin(), a.args.end());
        askedRuns.push_back(args);
    }
    const std::vector<HostRun> askedResults = RunHosts(askedRuns);
    for (size_t i = 0; i < std::size(asked); ++i) {
        SCOPED_TRACE(testing::PrintToString(askedRuns[i]));
        EXPECT_EQ(0u, askedResults[i].exitCode) << askedResults[i].err;
        ExpectSaid(askedResults[i], asked[i].said, asked[i].unsaid);
    }
}

// Spikes at rate ticks a second (a rise of 50 mV, a return with 2 ms), written one row a tick
// from the file's time start on, with lines before the header and blank lines among the rows;
// rows whose tick drop says to leave out. The spikes' file times go to spikes.
std::string SpikesWithGaps(double rate, double start, int64_t ticks, const std::function<bool(int64_t)>& drop,
                           std::vector<double>& spikes, std::vector<int64_t>& lines)
{
    std::string text = "# made for the gap test\n\nTime (s),Vm (mV)\n";
    int64_t line = 3;
    const auto every = static_cast<int64_t>(0.1 * rate);
    for (int64_t t = 0; t < ticks; ++t) {
        if (t % 997 == 500) {
            text += "\n";
            ++line;
        }
        if (drop(t))
            continue;
        const int64_t since = (t + every / 2) % every;
        const double mv = since < 0.02 * rate ? 50.0 * std::exp(-since / (0.002 * rate)) : 0.0;
        if (since == 0)
            spikes.push_back(start + t / rate);
        text += Cell("%.5f", start + t / rate) + "," + Cell("%.3f", mv) + "\n";
        lines.push_back(++line);
    }
    return text;
}

TEST(MainJobTable, AGapSaysAtTheFilesLineThatTStartStartsAgainWithTimesThatTellItsEndsApart)
{
    // 20 kHz near an hour into a recording: the row at 3630 s is missing. Six figures showed
    // both ends as 3630 s, and the row's number was no line of the file.
    const double rate = 20000.0, start = 3629.5;
    std::vector<double> spikes;
    std::vector<int64_t> lines;
    const std::wstring path = ScratchPath(L"gap-3630.csv");
    WriteBytes(path, SpikesWithGaps(
                         rate, start, 20000, [](int64_t t) { return t == 10000; }, spikes, lines));
    const HostRun run = RunHost({L"analyse", path, L"--type", L"0", L"--set",
                                 L"1010=mode=absolute;function=channel;threshold=0.01", L"--record-column"});
    ASSERT_EQ(0u, run.exitCode) << run.err;
    // The first row after the gap is the 10000th written (from 0).
    ExpectSaid(run, {"the time jumps forward from 3629.99995 s to 3630.00005 s (line " +
                         std::to_string(lines[10000]) + ", a gap): a new record starts there",
                     "TStart counts from 0 again there", "--record-column adds each row's record",
                     "the time column starts at 3629.5 s"});
    const auto rows = MainRows(run.out);
    ASSERT_EQ(spikes.size() + 1, rows.size());
    const int tstart = Column(rows[0], "TStart (s)");
    ASSERT_GT(tstart, 1);
    for (size_t i = 0; i < spikes.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "spike " << i << " at " << spikes[i]);
        const auto& row = rows[i + 1];
        const bool after = spikes[i] > 3630.0;
        EXPECT_EQ(after ? "2" : "1", row.at(0));
        EXPECT_EQ(after ? "3630.00005" : "3629.5", row.at(1));
        // TStart from the record's start; with it, the file's time within a sample (the start
        // lies between the last quiet sample and the rise).
        EXPECT_LT(std::stod(row.at(static_cast<size_t>(tstart))), after ? 1.0 : 0.5);
        EXPECT_NEAR(spikes[i] - 0.5 / rate,
                    std::stod(row.at(1)) + std::stod(row.at(static_cast<size_t>(tstart))), 1.0 / rate);
    }

    // More breaks than are told one by one: the count, and that TStart starts again at each.
    spikes.clear();
    lines.clear();
    WriteBytes(path, SpikesWithGaps(
                         rate, 0.0, 20000, [](int64_t t) { return t % 3000 == 1500; }, spikes, lines));
    const HostRun many = RunHost(
        {L"analyse", path, L"--type", L"0", L"--set", L"1010=mode=absolute;function=channel;threshold=0.01"});
    DeleteFileW(path.c_str());
    EXPECT_EQ(0u, many.exitCode) << many.err;
    ExpectSaid(many,
               {"(line " + std::to_string(lines[1500]) + ", a gap)",
                "7 such breaks in all (7 gaps, 0 steps back); the file has 8 records, and TStart counts "
                "from the start of each"});
}

std::vector<std::string> Warnings(const std::string& text, double secondsPerTick, Host::Recording& recording)
{
    std::vector<std::string> warnings;
    Host::CsvOptions options;
    options.secondsPerTick = secondsPerTick;
    options.onWarning = [&](const std::string& warning) { warnings.push_back(warning); };
    recording = Host::ReadCsvText(text.data(), text.size(), options);
    return warnings;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& line : lines)
        all += line + "\n";
    return all;
}

// Leaves a file's attributes as they were, whatever the test does.
struct ReadOnlyFile
{
    std::wstring path;
    explicit ReadOnlyFile(const std::wstring& p, const std::string& bytes) : path(p)
    {
        WriteBytes(path, bytes);
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    }
    ~ReadOnlyFile()
    {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
};

TEST(MainJobMessages, TimeColumnsEmptyChannelsWindowsAndTargetsAreToldAsWhatTheyAre)
{
    // Time columns in any unit of seconds: samples 1 ms apart, whatever unit writes them.
    const struct
    {
        const char* name;
        std::string header;
        double perMs; // the time column's value of 1 ms
    } units[] = {
        {"us in brackets", "t [us],Vm (mV)", 1000.0},
        {"micro sign, UTF-8", "t (\xC2\xB5s),Vm (mV)", 1000.0},
        {"Greek mu, UTF-8", "Time (\xCE\xBCs),Vm (mV)", 1000.0},
        {"micro sign, Latin-1", "Time (\xB5s),Vm (mV)", 1000.0},
        {"ns", "Time (ns),Vm (mV)", 1e6},
        {"ms", "Time (ms),Vm (mV)", 1.0},
    };
    for (const auto& u : units) {
        SCOPED_TRACE(u.name);
        std::string text = u.header + "\n";
        for (int t = 0; t < 4; ++t)
            text += Cell("%.0f", t * u.perMs) + "," + std::to_string(t) + "\n";
        Host::Recording r;
        try {
            Warnings(text, 0.0, r);
        } catch (const Host::RecordingError& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        ASSERT_EQ(1u, r.records.size());
        EXPECT_NEAR(0.001, r.records[0]->secondsPerTick, 1e-12);
        EXPECT_EQ((std::vector<float>{0.0f, 0.001f, 0.002f, 0.003f}), r.records[0]->samples.at(0));
    }

    // A second time column is no channel; a channel without a number is told.
    {
        Host::Recording r;
        const std::string warned = Joined(
            Warnings("Time (s),Time (ms),Vm (mV),I (pA)\n0,0,1,\n0.001,1,2,NaN\n0.002,2,3,\n", 0.0, r));
        ASSERT_EQ(2u, r.channels.size());
        EXPECT_EQ(L"Vm", r.channels[0].title);
        EXPECT_EQ((std::vector<float>{0.001f, 0.002f, 0.003f}), r.records[0]->samples.at(0));
        for (const char* text :
             {"column 2 \"Time (ms)\" holds times too: it is not read as a channel (the times are column "
              "1's); "
              "channel 1 is column 3 \"Vm (mV)\"",
              "channel 2 \"I (pA)\" (column 4) holds no numbers: every one of its cells is empty or NaN"})
            EXPECT_NE(std::string::npos, warned.find(text)) << warned;
        // A time column after a channel: no channel with a rate given, and named without one.
        const std::string later = Joined(Warnings("Vm (mV),Time (s)\n1,0\n2,0.001\n", 0.001, r));
        EXPECT_EQ(1u, r.channels.size());
        EXPECT_NE(std::string::npos, later.find("a time column is read only as the first")) << later;
        try {
            Warnings("Vm (mV),Time (s)\n1,0\n2,0.001\n", 0.0, r);
            ADD_FAILURE() << "read";
        } catch (const Host::RecordingError& e) {
            EXPECT_NE(
                std::string::npos,
                e.Detail().find("column 2 \"Time (s)\" holds times, but only a first column is read as the "
                                "times"))
                << e.Detail();
        }
    }

    // Through the main job.
    const std::wstring empty = ScratchPath(L"no-numbers.csv");
    {
        std::string text = "Time (s),Vm (mV),I (pA)\n";
        for (int t = 0; t < 2000; ++t)
            text += Cell("%.3f", t / 1000.0) + ",NaN," + std::to_string(t % 100 == 50 ? 50 : 0) + "\n";
        WriteBytes(empty, text);
    }
    const std::wstring readOnlyPath = ScratchPath(L"read-only.tsv");
    const ReadOnlyFile readOnly(readOnlyPath, "an earlier table\r\n");
    const std::wstring folder = ScratchPath(L"a-folder");
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::vector<std::wstring> evoked = {L"evoked", L"--type", L"3",         L"--set",
                                              L"1000=3", L"--set",  L"1002=0.003"};
    struct Case
    {
        const char* name;
        std::vector<std::wstring> args;
        DWORD code;
        std::vector<std::string> said;
        std::vector<std::string> unsaid;
    };
    auto with = [](std::vector<std::wstring> first, std::initializer_list<std::wstring> more) {
        first.insert(first.end(), more);
        return first;
    };
    const Case cases[] = {
        {"an all-NaN source channel",
         {empty, L"--type", L"5"},
         0,
         {"holds no numbers", "nothing was detected: the source channel 1 \"Vm\" holds no numbers"},
         {"minimum peak height"}},
        {"a window that ends before it starts",
         with(evoked, {L"--set", L"1007=50", L"--set", L"1008=40"}),
         2,
         {"--set 1007=50, --set 1008=40: Invalid Detection End: the Detection End (setting 1008, 40 ms after "
          "the stimulus) lies before the Detection Start (setting 1007, 50 ms)",
          "give 1008 a value of 50 or more, or 1007 one of 40 or less"},
         {}},
        {"the same values in the other order end where they start",
         with(evoked, {L"--set", L"1008=40", L"--set", L"1007=10"}),
         0,
         {},
         {"Invalid Detection End"}},
        {"a window of a type that searches in none",
         {L"ap", L"--set", L"1007=50", L"--set", L"1008=40"},
         0,
         {},
         {}},
        {"the baseline modes", {L"ap", L"--set", L"1039=4"}, 2, {"2 window minimum, 3 the same as 0"}, {}},
        {"--output /dev/null", {L"ap", L"--output", L"/dev/null"}, 0, {}, {"cannot be written"}},
        {"--save-settings /dev/null",
         {L"ap", L"--output", L"/dev/null", L"--save-settings", L"/dev/null"},
         0,
         {},
         {"cannot be written", "name one file"}},
        {"--output /dev/stderr", {L"ap", L"--output", L"/dev/stderr"}, 0, {"\tTStart (s)\t"}, {}},
        {"a read-only --output",
         {L"ap", L"--output", readOnlyPath},
         1,
         {"--output " + std::string(readOnlyPath.begin(), readOnlyPath.end()) +
          ": the table cannot be written: the file is read-only, and the system replaces no read-only file"},
         {}},
        {"a read-only --save-settings",
         {L"ap", L"--save-settings", readOnlyPath},
         1,
         {"the file is read-only"},
         {}},
        {"a folder for --output", {L"ap", L"--output", folder}, 1, {"it is a folder"}, {}},
        {"a folder for --settings",
         {L"ap", L"--settings", folder},
         2,
         {"the file cannot be opened: it is a folder; name the file that --save-settings wrote"},
         {"writing there is not allowed"}},
    };
    std::vector<std::vector<std::wstring>> runs = {{L"analyse", L"ap"},
                                                   {L"analyse", L"ap", L"--output", L"/dev/stdout"}};
    for (const Case& c : cases) {
        runs.push_back({L"analyse"});
        runs.back().insert(runs.back().end(), c.args.begin(), c.args.end());
    }
    const std::vector<HostRun> results = RunHosts(runs);
    DeleteFileW(empty.c_str());
    RemoveDirectoryW(folder.c_str());
    // The run's own standard output by its Unix name: the table as without --output.
    ASSERT_EQ(0u, results[1].exitCode) << results[1].err;
    EXPECT_FALSE(results[0].out.empty());
    EXPECT_EQ(results[0].out, results[1].out);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const HostRun& run = results[i + 2];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.code, run.exitCode) << run.err;
        ExpectSaid(run, c.said, c.unsaid);
        EXPECT_EQ(std::string::npos, run.err.find("(0x")) << run.err;
        // Where the table went elsewhere, the standard output is empty.
        if (c.args.size() > 2 && c.args[1] == L"--output" && c.code == 0) {
            EXPECT_EQ("", run.out);
        }
    }
    // Nothing was made beside a device or a read-only file, and the file is as it was.
    EXPECT_EQ(0u, Leftovers(L"/dev/null"));
    EXPECT_EQ(0u, Leftovers(readOnlyPath));
    EXPECT_EQ("an earlier table\r\n", ReadBytes(readOnlyPath));
}

// Stimulus artefacts (a sample 5 mV high) every 100 ms at 10 kHz on -65 mV; after every other
// one a response of 1 mV, 5 ms after it. Which stimuli have one goes to answered.
std::string EvokedCsv(int stimuli, std::vector<bool>& answered)
{
    const double rate = 10000.0;
    const int every = 1000;
    std::string text = "Time (s),Vm (mV)\n";
    for (int t = 0; t < stimuli * every + 500; ++t) {
        const int stimulus = (t - 500) / every;
        const int since = (t - 500) % every;
        double mv = -65.0;
        if (t >= 500 && since == 0)
            mv += 5.0;
        const bool responds = t >= 500 && stimulus % 2 == 0;
        if (responds && since >= 30) {
            const double x = (since - 30) / 20.0; // a peak 2 ms after its start
            mv += 1.0 * x * std::exp(1.0 - x);
        }
        if (t >= 500 && since == 0 && static_cast<int>(answered.size()) == stimulus)
            answered.push_back(responds);
        text += Cell("%.4f", t / rate) + "," + Cell("%.4f", mv) + "\n";
    }
    return text;
}

TEST(MainJobEvoked, StimuliWithoutAResponseAreCountedAndKeepTheirRows)
{
    std::vector<bool> answered;
    const std::wstring path = ScratchPath(L"evoked-half.csv");
    WriteBytes(path, EvokedCsv(20, answered));
    const std::vector<std::wstring> args = {L"analyse", path,        L"--type",     L"3",      L"--set",
                                            L"1000=3",  L"--set",    L"1002=0.003", L"--set",  L"1006=0.0005",
                                            L"--set",   L"1007=2.5", L"--set",      L"1008=50"};
    std::vector<std::wstring> searchOff = args;
    searchOff.insert(searchOff.end(), {L"--set", L"1009=0"});
    const std::vector<HostRun> runs = RunHosts({args, searchOff, {L"analyse", L"--help"}});
    DeleteFileW(path.c_str());
    ASSERT_EQ(20u, answered.size());

    const HostRun& half = runs[0];
    ASSERT_EQ(0u, half.exitCode) << half.err;
    ExpectSaid(half, {"10 of 20 stimuli had no response with Evoked Response (type 3)",
                      "a Baseline that is not measured but the analysis's stand-in",
                      "count in the summary's Avg, Min and Max"});
    const auto rows = MainRows(half.out);
    ASSERT_EQ(21u, rows.size()) << half.out;
    const int baseline = Column(rows[0], "Baseline (mV)");
    const int tstart = Column(rows[0], "TStart (s)");
    ASSERT_GE(baseline, 1);
    ASSERT_GE(tstart, 1);
    double sum = 0.0;
    for (size_t i = 0; i < answered.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "stimulus " << i);
        const auto& row = rows[i + 1];
        const double b = std::stod(row.at(static_cast<size_t>(baseline)));
        sum += b;
        if (answered[i]) {
            EXPECT_NEAR(-65.0, b, 0.1);
            EXPECT_NE(" ", row.at(static_cast<size_t>(tstart)));
        } else {
            // The stand-in the analysis gives a stimulus without a peak: its mark's 1 V x 0.999999.
            EXPECT_EQ("1000", row.at(static_cast<size_t>(baseline)));
            EXPECT_EQ(" ", row.at(static_cast<size_t>(tstart)));
        }
    }
    // The summary counts every finite value, these stand-ins too.
    const auto all = Cells(half.out, '\t');
    bool averaged = false;
    for (const auto& row : all)
        if (row.size() > static_cast<size_t>(baseline) && row.at(0) == "Avg") {
            EXPECT_NEAR(sum / 20.0, std::stod(row.at(static_cast<size_t>(baseline))), 0.1);
            averaged = true;
        }
    EXPECT_TRUE(averaged) << half.out;

    // No response searched: every stimulus has its row, all without one, and the error stream
    // says why.
    const HostRun& off = runs[1];
    ASSERT_EQ(0u, off.exitCode) << off.err;
    ExpectSaid(off, {"20 of 20 stimuli had no response", "no response searched (setting 1009) = 0"});
    const auto offRows = MainRows(off.out);
    ASSERT_EQ(21u, offRows.size());
    for (size_t i = 1; i < offRows.size(); ++i)
        EXPECT_EQ("1000", offRows[i].at(static_cast<size_t>(baseline)));
    // And the help says so.
    EXPECT_NE(std::string::npos, runs[2].out.find("0 search none: every stimulus gets a row")) << runs[2].out;
}

} // namespace
