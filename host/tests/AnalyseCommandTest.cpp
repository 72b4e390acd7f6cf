// "norvex-host analyse" run as a user runs it: a process of its own, its table on the
// standard output and its messages on the error stream, against the known events of
// synthetic recordings.
#include "host/analyse/AnalyseOptions.h"
#include "host/analyse/ExampleRecording.h"
#include "host/calc/EvalCommand.h"
#include "host/data/SyntheticRecording.h"
#include "host/tests/HostRun.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <iterator>
#include <string>
#include <vector>

namespace AnalyseTests {

// These table columns shown (where the type has them).
std::vector<std::wstring> ShowColumns(std::initializer_list<int> ids)
{
    // Each id becomes two arguments, ready to append to a command line: {0, 3} gives --set 0=1
    // --set 3=1.
    std::vector<std::wstring> args;
    for (int id : ids) {
        args.push_back(L"--set");
        args.push_back(std::to_wstring(id) + L"=1");
    }
    return args;
}

// Calls the parser directly, without a process: first one command line that uses many options
// together, then argument lists that must each throw OptionError.
TEST(AnalyseOptions, OptionsAreReadOrRefused)
{
    const Host::Analyse::Options o = Host::Analyse::ParseOptions(
        {L"rec.csv", L"--type", L"Action potential", L"--channel", L"2", L"--selection", L"1:100-2:0",
         L"--set", L"1006=0.002", L"--format", L"csv", L"--rate", L"2000", L"--output", L"t.csv"});
    EXPECT_EQ(L"rec.csv", o.source);
    // The name is given here with a small p, while the help lists "Action Potential": names match
    // whatever their case.
    EXPECT_EQ(5, o.type.value());
    EXPECT_EQ(2, o.channel.value());
    // A selection reads as record:tick-record:tick. Records count from 1 and are kept as given, so
    // 1:100-2:0 starts at tick 100 of record 1 and ends in record 2.
    EXPECT_EQ(100, o.selection->startTick);
    EXPECT_EQ(2, o.selection->endRecord);
    ASSERT_EQ(1u, o.settings.size());
    EXPECT_EQ(1006, o.settings[0].first);
    // The value stays text at this stage; the parser checks the id before the equals sign, which
    // is why x=1 is among the refusals below.
    EXPECT_EQ(L"0.002", o.settings[0].second);
    EXPECT_TRUE(o.csv);
    EXPECT_EQ(2000.0, o.rate);
    EXPECT_EQ(L"t.csv", o.output);
    EXPECT_EQ(3, Host::Analyse::ParseOptions({L"--type", L"3"}).type.value());

    // Covers an unknown option, a second source, a missing value, numbers with trailing letters,
    // and values just outside their range: type 6, channel 0, record 0, rate 0. 2:0-1:0 is refused
    // because it ends before it starts.
    const std::vector<std::vector<std::wstring>> refused = {
        {L"--bogus"},
        {L"a", L"b"},
        {L"--type", L"6"},
        {L"--type", L"Cardiac"},
        {L"--channel", L"0"},
        {L"--channel", L"1x"},
        {L"--channel", L"\u0662"}, // a digit of another script is no number here
        {L"--selection", L"1:0-1:\u0665"},
        {L"--selection", L"1:5"},
        {L"--selection", L"2:0-1:0"},
        {L"--selection", L"0:0-1:0"},
        {L"--set", L"1006"},
        {L"--set", L"x=1"},
        {L"--format", L"xls"},
        {L"--rate", L"0"},
        {L"--rate", L"1k"},
        {L"--output"},
    };
    for (const auto& args : refused)
        EXPECT_THROW(Host::Analyse::ParseOptions(args), Host::Analyse::OptionError)
            << testing::PrintToString(args);
}

// Compares the table of a run with the events the generator placed in the same recording: their
// count, order, time and height.
TEST(AnalyseCommand, EveryTypeGivesOneRowPerGeneratedEvent)
{
    struct Case
    {
        const wchar_t* recording;
        int type;
        std::vector<std::wstring> settings;
        Host::SyntheticEventKind kind;
        bool popSpike;   // its height is the population spike's
        double heightMv; // expected height
        double heightTolMv;
        // Used in two ways: around the peak where the table has a time to peak, and as the
        // furthest the start may lie before the peak where it has none.
        double timeTolMs; // of the peak; without a time to peak, how long before it the event starts
    };
    // Setting 1006 is in volts, so 0.0005 is a minimum of 0.5 mV. The default of 30 mV would pass
    // over these responses, which are about 0.85 mV high.
    const std::vector<std::wstring> evoked = {L"--set", L"1000=3",      L"--set", L"1002=0.003",
                                              L"--set", L"1006=0.0005", L"--set", L"1007=2.5",
                                              L"--set", L"1008=50"};
    // The type 5 case lowers the minimum peak width (1035) to 0.5 ms, because the default of 4 ms
    // is wider than such action potentials and would filter them out.
    const Case cases[] = {
        {L"ap", 0, {}, Host::SyntheticEventKind::Peak, false, 100.0, 1.0, 0.3},
        {L"ap", 2, {}, Host::SyntheticEventKind::Peak, false, 100.0, 1.0, 0.3},
        {L"ap", 5, {L"--set", L"1035=0.5"}, Host::SyntheticEventKind::Peak, false, 100.0, 1.0, 0.3},
        {L"cardiac", 1, {}, Host::SyntheticEventKind::Peak, false, 100.0, 0.5, 10.0},
        {L"evoked", 3, evoked, Host::SyntheticEventKind::Response, false, 0.85, 0.15, 0.5},
        {L"evoked",
         4,
         {L"--set", L"1000=3", L"--set", L"1028=0.003", L"--set", L"1007=0.5", L"--set", L"1008=10"},
         Host::SyntheticEventKind::PopulationSpike,
         true,
         3.0,
         0.5,
         3.0},
    };
    // Every case's run at once (each a process of its own), then each checked.
    std::vector<std::vector<std::wstring>> argsOfRuns;
    for (const Case& c : cases) {
        std::vector<std::wstring> args = {L"analyse", c.recording, L"--type", std::to_wstring(c.type)};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        // Switches on the columns that the checks below look up by their header text, so that the
        // test does not depend on which are shown by default.
        const std::vector<std::wstring> columns = ShowColumns({0, 3, 5, 49});
        args.insert(args.end(), columns.begin(), columns.end());
        argsOfRuns.push_back(args);
    }
    const std::vector<HostRun> runs = RunHosts(argsOfRuns);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(testing::Message()
                     << testing::PrintToString(std::wstring(c.recording)) << " type " << c.type);
        // The same recipe generates the known events here and the recording in the child process,
        // so the two can be compared event by event.
        const Host::SyntheticRecipe recipe = *Host::Calc::SyntheticRecipeNamed(c.recording);
        std::vector<Host::SyntheticEvent> known;
        for (const Host::SyntheticEvent& e : Host::GenerateSynthetic(recipe).events)
            if (e.kind == c.kind)
                known.push_back(e);
        // With a single event, a table that always had one row would pass, so the recording must
        // hold at least two.
        ASSERT_GT(known.size(), 1u);

        const HostRun& run = runs[k];
        // Adds what the run said on its error stream to each failure reported from here on.
        SCOPED_TRACE(run.err);
        ASSERT_EQ(0u, run.exitCode);
        const std::vector<std::vector<std::string>> rows = MainRows(run.out);
        ASSERT_FALSE(rows.empty());
        const std::vector<std::string>& header = rows[0];
        const int start = Column(header, "TStart (s)");
        const int toPeak = Column(header, "TimeToPeak (ms)");
        // Column gives a negative number for a header that is not there, so the larger of the two
        // is the one this type's table has: -1 and 4 give 4.
        const int height = c.popSpike ? Column(header, "PopSpikeHeight (mV)")
                                      : std::max(Column(header, "Height (mV)"), Column(header, "APA (mV)"));
        // From 1, not 0: the first column holds the event's number, so a match there would be as
        // wrong as none.
        ASSERT_GE(start, 1);
        ASSERT_GE(height, 1);
        // One row more than the events, for the header. This has to be fatal, since the loop reads
        // rows[i + 1] for each known event.
        ASSERT_EQ(known.size() + 1, rows.size());
        for (size_t i = 0; i < known.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "event " << i);
            const std::vector<std::string>& row = rows[i + 1];
            ASSERT_EQ(header.size(), row.size());
            EXPECT_EQ(std::to_string(i + 1), row[0]);
            // Ticks become milliseconds: at 10000 samples a second, tick 5000 is 1000.0 * 5000 /
            // 10000 = 500 ms. The table gives the start in seconds but the time to peak in
            // milliseconds, hence the second conversion.
            const double knownMs = 1000.0 * known[i].tick / recipe.sampleRate;
            double ms = 1000.0 * std::stod(row[start]);
            if (toPeak < 0) {
                // Types without a time to peak: the event starts shortly before its peak.
                EXPECT_LE(ms, knownMs + 1.0);
                // With a tolerance of 10, a peak at 500 ms allows a start from 490 to 501 ms.
                EXPECT_GE(ms, knownMs - c.timeTolMs);
            } else {
                // Start plus time to peak is the time of the peak itself, which can be held to the
                // known tick from both sides.
                ms += std::stod(row[toPeak]);
                EXPECT_NEAR(knownMs, ms, c.timeTolMs);
            }
            EXPECT_NEAR(c.heightMv, std::stod(row[height]), c.heightTolMv);
        }
    }
}

TEST(AnalyseCommand, WithoutArgumentsTheExampleIsAnalysed)
{
    // The bundled recording is what its generator gives.
    const HostRun generated = RunHost({L"example"});
    // The next checks tie three copies of the example together byte for byte: what the example
    // command prints, what the library function returns, and the file in the examples folder. A
    // change to the generator means writing that file anew.
    ASSERT_EQ(0u, generated.exitCode);
    EXPECT_EQ(Host::Analyse::ExampleRecordingCsv(), generated.out);
    EXPECT_EQ(ReadBytes(Folder() + L"examples\\ap.csv"), generated.out);
    EXPECT_LT(generated.out.size(), 200000u);

    // No source and no type are given, so the run has to supply both, and it must do so without a
    // message.
    const HostRun run = RunHost({L"analyse"});
    EXPECT_EQ(0u, run.exitCode) << run.err;
    EXPECT_EQ("", run.err);
    size_t peaks = 0;
    for (const Host::SyntheticEvent& e : Host::GenerateSynthetic(Host::Analyse::ExampleRecipe()).events)
        peaks += e.kind == Host::SyntheticEventKind::Peak ? 1 : 0;
    const std::vector<std::vector<std::string>> rows = MainRows(run.out);
    ASSERT_EQ(peaks + 1, rows.size());
    // The resting column comes straight after the event number, in the unit of the example's own
    // header.
    EXPECT_EQ("RMP (mV)", rows[0].at(1));
}

// The first run takes its type and settings from options and saves them; the second gets them from
// that file alone and writes the other format. Equal cells therefore show both that the formats
// agree and that the file carries the whole choice.
TEST(AnalyseCommand, TextAndCsvHoldTheSameCellsAndSettingsRoundTrip)
{
    const std::wstring saved = ScratchPath(L"saved.norvex");
    const std::wstring again = ScratchPath(L"again.norvex");
    const std::wstring csvFile = ScratchPath(L"table.csv");
    const HostRun text = RunHost({L"analyse", L"ap", L"--type", L"Action Potential", L"--set", L"1035=0.5",
                                  L"--set", L"2002=1", L"--save-settings", saved});
    ASSERT_EQ(0u, text.exitCode) << text.err;
    const HostRun csv = RunHost({L"analyse", L"ap", L"--settings", saved, L"--save-settings", again,
                                 L"--format", L"csv", L"--output", csvFile});
    ASSERT_EQ(0u, csv.exitCode) << csv.err;
    // With --output the table goes to the file, and nothing of it may appear on the standard
    // output as well.
    EXPECT_EQ("", csv.out);
    const std::vector<std::vector<std::string>> cells = Cells(text.out, '\t');
    EXPECT_GT(cells.size(), 10u);
    // Compares the complete texts, summary rows included, once each is split at its own separator.
    EXPECT_EQ(cells, Cells(ReadBytes(csvFile), ','));
    // The summary follows the events.
    EXPECT_NE(std::string::npos, text.out.find("\r\n\r\n\t"));
    // The summary is set off by an empty line, its header starts with an empty cell, and each of
    // its rows is named in the first cell, as here.
    EXPECT_NE(std::string::npos, text.out.find("\r\nCount\t"));

    const std::string first = ReadBytes(saved);
    EXPECT_FALSE(first.empty());
    // Saving what was just loaded must give the same bytes, so nothing is lost, reordered or
    // reformatted on the way through.
    EXPECT_EQ(first, ReadBytes(again));
    for (const std::wstring& path : {saved, again, csvFile})
        DeleteFileW(path.c_str());
}

TEST(AnalyseCommand, BadInputEndsWithItsReasonAndCode)
{
    const std::wstring bad = ScratchPath(L"bad.csv");
    WriteBytes(bad, "Time (ms),Vm (mV)\n0.0,-65\n0.1,-6x5\n0.2,-65\n");
    struct Case
    {
        std::vector<std::wstring> args;
        // 2 is for an option or setting that is refused, 1 for a recording that cannot be read or
        // an analysis that fails, and 0 for a run that finishes, even with a message.
        DWORD code;
        // Each text must occur somewhere in the error stream; their order and what stands between
        // them are left open.
        std::vector<std::string> said;
        // Whether the standard output holds anything. It is compared both ways below, so a refused
        // run that still prints part of a table fails too.
        bool table = false;
    };
    // Most cases pair an option with the words a user needs to put it right: its allowed range,
    // the names to choose from, or what the recording really holds. A new setting with a limited
    // range belongs here with its own words.
    const Case cases[] = {
        {{L"analyse", bad}, 1, {"line 3", "column 2"}},
        {{L"analyse", ScratchPath(L"missing.csv")}, 1, {"cannot be opened"}},
        {{L"analyse", L"ap", L"--colour", L"red"}, 2, {"unknown option '--colour'", "--save-settings"}},
        {{L"analyse", L"ap", L"--output"}, 2, {"--output needs a value: --output FILE"}},
        {{L"analyse", L"ap", L"--set", L"1006=-1"},
         2,
         {"Invalid Height", "The Minimum Peak Height must be zero or larger."}},
        {{L"analyse", L"ap", L"--set", L"1006=abc"},
         2,
         {"\"abc\" is not a number", "takes a number of 0 or more"}},
        // Settings whose dialog message says nothing a user can act on: their range instead.
        {{L"analyse", L"ap", L"--set", L"2000=7"},
         2,
         {"--set 2000=7", "analysis type from 0 to 5", "5 Action Potential"}},
        {{L"analyse", L"ap", L"--set", L"2000=6"}, 2, {"--set 2000=6", "analysis type from 0 to 5"}},
        {{L"analyse", L"ap", L"--set", L"58=2"}, 2, {"--set 58=2", "TimeDate", "1 or 0"}},
        {{L"analyse", L"ap", L"--set", L"2002=maybe"}, 2, {"--set 2002=maybe", "summary rows", "1 or 0"}},
        {{L"analyse", L"ap", L"--set", L"1011=45"}, 2, {"--set 1011=45", "a multiple of 10 from 0 to 100"}},
        {{L"analyse", L"ap", L"--set", L"1000=7"}, 2, {"--set 1000=7", "from 2 to 5", "every artefact"}},
        {{L"analyse", L"ap", L"--set", L"1050=1"}, 2, {"--set 1050=1", "there is no setting 1050"}},
        {{L"analyse", L"ap", L"--type", L"7"}, 2, {"--type 7", "0 General - Unstimulated"}},
        {{L"analyse", L"ap", L"--rate", L"-3"}, 2, {"--rate -3", "above 0"}},
        {{L"analyse", L"ap", L"--selection", L"99:0-99:5"},
         2,
         {"--selection 99:0-99:5", "the recording has"}},
        {{L"analyse", L"ap", L"--selection", L"1:0-1:99999999"}, 2, {"record 1 ends at tick"}},
        {{L"analyse", L"ap", L"--channel", L"2"}, 2, {"1 channel"}},
        {{L"analyse", L"ap", L"--set", L"2001=1"}, 2, {"--set 2001=1", "1 channel"}},
        {{L"analyse", L"ap", L"--settings", bad},
         2,
         {"--settings", "not settings that --save-settings wrote"}},
        // Analysing the selection with none made: the document refuses the empty region.
        {{L"analyse", L"ap", L"--set", L"2004=1"}, 1, {"nothing was analysed"}},
        // A message the module has for the user is printed; the run goes on with its first answer.
        {{L"analyse", L"ap", L"--set", L"2009=1", L"--selection", L"1:0-1:5000"},
         0,
         {"Online data would be discontinuous with the new analysis region."},
         true},
    };
    std::vector<std::vector<std::wstring>> argsOfRuns;
    for (const Case& c : cases)
        argsOfRuns.push_back(c.args);
    // The results come back in the order of the arguments, so runs[k] belongs to cases[k].
    const std::vector<HostRun> runs = RunHosts(argsOfRuns);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const HostRun& run = runs[k];
        SCOPED_TRACE(testing::PrintToString(c.args));
        EXPECT_EQ(c.code, run.exitCode);
        EXPECT_EQ(c.table, !run.out.empty());
        for (const std::string& text : c.said)
            EXPECT_NE(std::string::npos, run.err.find(text)) << run.err;
        // Nothing the user cannot act on: no internal log lines, no placeholder message.
        for (const char* text : {"KVTBOOTLOG", "invalid caption", "invalid text", "Internal Error"})
            EXPECT_EQ(std::string::npos, run.err.find(text)) << run.err;
    }
    // Deleted after the runs, since two of the cases read it.
    DeleteFileW(bad.c_str());

    // A table that cannot reach the standard output is no success, small (held in the C
    // library's buffer to the end) or large.
    for (const std::vector<std::wstring>& args :
         {std::vector<std::wstring>{L"analyse", L"ap"}, std::vector<std::wstring>{L"analyse"}}) {
        // The last argument, false, gives the run a standard output that it cannot write to. The
        // analysis itself succeeds, so the failure must come from checking the writes, and it ends
        // with 1, not 0.
        const HostRun unwritable = RunHost(args, L"100000000", false);
        EXPECT_EQ(1u, unwritable.exitCode) << testing::PrintToString(args);
        EXPECT_NE(std::string::npos, unwritable.err.find("standard output")) << unwritable.err;
    }
}

TEST(AnalyseCommand, HelpExplainsOptionsTypesSettingsAndExitCodes)
{
    // Also after an option that would be refused.
    const HostRun run = RunHost({L"analyse", L"ap", L"--colour", L"--help"});
    // --help wins over the unknown option before it: the text goes to the standard output, the
    // code is 0 and nothing is refused.
    EXPECT_EQ(0u, run.exitCode);
    EXPECT_EQ("", run.err);
    for (const char* text :
         {"usage: analyse", "--type N|NAME", "--channel N", "--selection R:T-R:T", "--set ID=VALUE",
          "--format tsv|csv", "--rate HZ", "--output FILE", "--settings FILE", "--save-settings FILE",
          "5 Action Potential", "0 General - Unstimulated", "1006", "minimum peak height (V)", "Exit codes",
          "a bad option or setting"})
        EXPECT_NE(std::string::npos, run.out.find(text)) << text;
    // No line wider than a terminal.
    std::istringstream lines(run.out);
    // A line is measured as getline returns it, so a carriage return before the line feed would
    // count as one of the 100.
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 100u) << line;
}

// The stored settings of the bundled example (Action Potential) with one value changed, as a
// file that another program, or another version, might have left.
std::wstring ExampleSettingsWith(const std::wstring& name, const wchar_t* from, const wchar_t* to)
{
    // Works on raw bytes: the file holds its texts in two-byte units, as wchar_t has on Windows,
    // so the search text is taken as 2 bytes a character.
    std::string bytes = ReadBytes(Folder() + L"examples\\ap.norvex");
    const std::string a(reinterpret_cast<const char*>(from), 2 * std::wcslen(from));
    const std::string b(reinterpret_cast<const char*>(to), 2 * std::wcslen(to));
    // The lengths must agree, because the count stored before the text is left as it is: "0.03"
    // and "-0.5" are both 8 bytes. EXPECT is used because ASSERT cannot stand in a function that
    // returns a value.
    EXPECT_EQ(a.size(), b.size());
    const size_t at = bytes.find(a);
    EXPECT_NE(std::string::npos, at);
    // The text must occur once, or the wrong setting might be changed. If it was not found at all,
    // at + 1 wraps to 0 and this search finds nothing either.
    EXPECT_EQ(std::string::npos, bytes.find(a, at + 1));
    if (at != std::string::npos)
        bytes.replace(at, a.size(), b);
    const std::wstring path = ScratchPath(name);
    // Written even when a check above has failed; the failure is already recorded. Deleting the
    // file is left to the caller.
    WriteBytes(path, bytes);
    return path;
}

// A value loaded from a file must meet the same check as one given with --set: exit code 2, no
// table, and the same sentence about the height.
TEST(AnalyseCommand, StoredSettingsAreCheckedAsSettingsGivenByNumber)
{
    // The minimum height (1006) of the example's Action Potential analysis, stored as -0.5.
    const std::wstring stored = ExampleSettingsWith(L"negative-height.norvex", L"0.03", L"-0.5");
    const HostRun run = RunHost({L"analyse", Folder() + L"examples\\ap.csv", L"--settings", stored});
    DeleteFileW(stored.c_str());
    EXPECT_EQ(2u, run.exitCode);
    EXPECT_EQ("", run.out);
    for (const char* text :
         {"--settings", "1006=-0.5", "Invalid Height: The Minimum Peak Height must be zero or larger."})
        EXPECT_NE(std::string::npos, run.err.find(text)) << run.err;
    // The same value given by number says the same.
    const HostRun given = RunHost({L"analyse", L"ap", L"--set", L"1006=-0.5"});
    EXPECT_EQ(2u, given.exitCode);
    EXPECT_NE(std::string::npos,
              given.err.find("Invalid Height: The Minimum Peak Height must be zero or larger."));
}

// The stored settings of the bundled example with the value of one setting replaced by a text
// (of any length): its entry's string record is written anew.
std::wstring ExampleSettingsWithValue(const std::wstring& name, int32_t id, const std::wstring& text)
{
    std::string bytes = ReadBytes(Folder() + L"examples\\ap.norvex");
    // An entry is found by its three leading words together, since the id alone could also occur
    // as some other number in the file.
    const int32_t head[3] = {0, id, static_cast<int32_t>(0x80000001u)};
    const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(head), sizeof head));
    EXPECT_NE(std::string::npos, at) << id;
    if (at != std::string::npos) {
        const size_t record = at + sizeof head;
        int32_t units = 0;
        // Copied out with memcpy because the record may start at any byte, not just at an address
        // fit for an int32_t.
        std::memcpy(&units, &bytes[record], sizeof units);
        // A string record is its count of units with the terminating null, the same count negated,
        // then the units. "abc" gives 4, -4 and 8 bytes, 16 in all.
        const int32_t n = static_cast<int32_t>(text.size() + 1);
        std::string replaced(reinterpret_cast<const char*>(&n), 4);
        const int32_t check = -n;
        replaced.append(reinterpret_cast<const char*>(&check), 4);
        // c_str() has a null after the last character, so reading one unit more than the text's
        // size is within bounds.
        replaced.append(reinterpret_cast<const char*>(text.c_str()), 2 * static_cast<size_t>(n));
        // Removes the old record by its own count: "0.03" with its null is 5 units, so 8 + 10 = 18
        // bytes go and the 16 of "abc" take their place. The bytes after it move, which is how the
        // text may have any length.
        bytes.replace(record, 8 + 2 * static_cast<size_t>(units), replaced);
    }
    const std::wstring path = ScratchPath(name);
    WriteBytes(path, bytes);
    return path;
}

// What the run said after "prefix", to the end of its line.
std::string SaidAfter(const std::string& err, const std::string& prefix)
{
    // Returns an empty string when the prefix does not occur. If the last line has no line feed,
    // the length becomes huge and substr stops at the end of the text.
    const size_t at = err.find(prefix);
    if (at == std::string::npos)
        return {};
    const size_t from = at + prefix.size();
    return err.substr(from, err.find('\n', from) - from);
}

// Takes the refusal that --set gives for a value and requires the same words when that value comes
// from a settings file, so no wording is fixed here.
TEST(AnalyseCommand, StoredValuesOfAnotherKindAreRefusedWithTheWordsOfTheSameValueGivenByNumber)
{
    const std::wstring recording = Folder() + L"examples\\ap.csv";
    const std::wstring example = Folder() + L"examples\\ap.norvex";
    struct Case
    {
        int32_t id;
        const wchar_t* text;
        std::vector<std::wstring> options; // the detection text 1010 is read by type 0
    } const cases[] = {
        // One of each kind: a number, a whole number (also of a long and of a multiple of 10), a
        // switch (also a column's), the detection text.
        {1006, L"abc"},
        {2000, L"5x"},
        {2001, L"one"},
        {1011, L"4.5"},
        {2002, L"maybe"},
        {9, L"abc"},
        {1010, L"abc", {L"--type", L"0"}},
    };
    for (const Case& c : cases) {
        const std::string setting = std::to_string(c.id) + "=" + testing::PrintToString(std::wstring(c.text));
        SCOPED_TRACE(setting);
        const std::wstring value = std::to_wstring(c.id) + L"=" + c.text;
        // Both runs start from the example's settings and differ in how the value arrives: here by
        // --set on top of the file, below inside it.
        std::vector<std::wstring> given{L"analyse", recording, L"--settings", example};
        given.insert(given.end(), c.options.begin(), c.options.end());
        given.insert(given.end(), {L"--set", value});
        const HostRun byNumber = RunHost(given);
        EXPECT_EQ(2u, byNumber.exitCode);
        // Rebuilds the option as the message quotes it, "--set 1006=abc". Casting each character
        // is enough while the texts in the cases are plain ASCII.
        std::string option = "--set " + std::to_string(c.id) + "=";
        for (const wchar_t* ch = c.text; *ch; ++ch)
            option += static_cast<char>(*ch);
        const std::string refusal = SaidAfter(byNumber.err, option + ": ");
        // Must be fatal: an empty text is found in any string, so the last check of this loop
        // would pass without testing anything.
        ASSERT_FALSE(refusal.empty()) << byNumber.err;

        const std::wstring stored = ExampleSettingsWithValue(L"stored-kind.norvex", c.id, c.text);
        std::vector<std::wstring> args{L"analyse", recording, L"--settings", stored};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const HostRun run = RunHost(args);
        DeleteFileW(stored.c_str());
        EXPECT_EQ(2u, run.exitCode);
        EXPECT_EQ("", run.out);
        // The message about the file must also name the setting, as nothing on the command line
        // would tell the user which one is meant.
        EXPECT_NE(std::string::npos, run.err.find(std::to_string(c.id) + "=")) << run.err;
        EXPECT_NE(std::string::npos, run.err.find(refusal)) << refusal << "\n" << run.err;
    }
}

// The settings' channel group with its channel number damaged: the load is refused with the
// group's number, never run with the source channel's settings at their defaults.
TEST(AnalyseCommand, ADamagedChannelGroupIsRefusedWithItsNumber)
{
    const std::string bytes = ReadBytes(Folder() + L"examples\\ap.norvex");
    // The global group's last entry, one channel group, its channel 0, its group version.
    const int32_t words[4] = {777, 1, 0, 1};
    const size_t at = bytes.find(std::string(reinterpret_cast<const char*>(words), sizeof words));
    // Fatal because the writes below depend on it: with npos, at + 8 would wrap to 7 and damage
    // the start of the file instead.
    ASSERT_NE(std::string::npos, at);
    // One negative number, a small one, both sides of 1024 and the largest int32_t; each must be
    // refused, and none may crash the run.
    for (const int32_t channel : {-1, 5, 1023, 1024, 0x7FFFFFFF}) {
        SCOPED_TRACE(channel);
        std::string damaged = bytes;
        // Byte 8 is the third of the four words matched above, the channel number. Each pass
        // starts from a fresh copy, so one value is damaged at a time.
        std::memcpy(&damaged[at + 8], &channel, sizeof channel);
        const std::wstring path = ScratchPath(L"damaged-group.norvex");
        WriteBytes(path, damaged);
        const HostRun run = RunHost({L"analyse", Folder() + L"examples\\ap.csv", L"--settings", path});
        DeleteFileW(path.c_str());
        EXPECT_EQ(2u, run.exitCode);
        EXPECT_EQ("", run.out);
        EXPECT_NE(std::string::npos, run.err.find("channel group " + std::to_string(channel) + ":"))
            << run.err;
    }
}

TEST(AnalyseCommand, ARunThatDetectsNothingSaysWhyOnTheErrorStream)
{
    // The example's action potentials are narrower than the type's default minimum width.
    const HostRun run = RunHost({L"analyse", Folder() + L"examples\\ap.csv", L"--type", L"5"});
    // Finding nothing is a result and not an error: the code is 0 and the table is its header. The
    // explanation goes to the error stream, where it cannot mix with the table.
    EXPECT_EQ(0u, run.exitCode);
    ASSERT_EQ(1u, MainRows(run.out).size()); // the header alone
    for (const char* text :
         {"analyse: nothing was detected", "Action Potential (type 5)",
          "minimum peak height 30 mV (setting 1006)", "minimum peak width 4 ms (setting 1035)",
          "width filter on (setting 1036)", "--set"})
        EXPECT_NE(std::string::npos, run.err.find(text)) << text << "\n" << run.err;

    // An Evoked Response names its stimulus and response settings.
    const HostRun evoked = RunHost({L"analyse", L"evoked", L"--type", L"3"});
    // Run with the defaults. The message gives levels in millivolts, though --set takes 1006 in
    // volts: 0.03 V is named as 30 mV.
    EXPECT_EQ(0u, evoked.exitCode);
    for (const char* text :
         {"Evoked Response (type 3)", "stimulus artefacts of at least 1000 mV (setting 1002)",
          "responses of at least 30 mV (setting 1006) from 0 ms to 100 ms"})
        EXPECT_NE(std::string::npos, evoked.err.find(text)) << text << "\n" << evoked.err;

    // A run that detects something says nothing.
    const HostRun found =
        RunHost({L"analyse", Folder() + L"examples\\ap.csv", L"--type", L"5", L"--set", L"1035=0.5"});
    // Counterpart of the first run: lowering the minimum width from 4 to 0.5 ms is enough to find
    // events, and the explanation must then be gone.
    EXPECT_EQ(0u, found.exitCode);
    EXPECT_GT(MainRows(found.out).size(), 1u);
    EXPECT_EQ("", found.err);
}

TEST(AnalyseCommand, UnitsReadAsUtf8OnTheStandardOutputAndAsLatin1InAFile)
{
    // The example in microvolts: "Vm (µV)" in a UTF-8 header.
    std::istringstream example(ReadBytes(Folder() + L"examples\\ap.csv"));
    // The micro sign is the two bytes C2 B5 in UTF-8 and the single byte B5 in Latin-1. The V
    // after the escape is no hex digit, so it does not become part of it.
    std::string csv = "Time (ms),Vm (\xC2\xB5V)\n";
    std::string line;
    // Read and dropped, as csv already begins with the microvolt header.
    std::getline(example, line); // the header
    while (std::getline(example, line)) {
        const size_t comma = line.find(',');
        if (comma == std::string::npos)
            continue;
        char value[64];
        // The numbers are scaled with the unit: -65 mV becomes -65000.000. The potentials stay
        // what they were, so the same type and width setting still find the events.
        std::snprintf(value, sizeof value, "%.3f", std::stod(line.substr(comma + 1)) * 1000.0);
        csv += line.substr(0, comma) + "," + value + "\n";
    }
    const std::wstring path = ScratchPath(L"microvolts.csv");
    WriteBytes(path, csv);
    const std::wstring file = ScratchPath(L"microvolts-table.txt");
    const std::vector<std::wstring> args = {L"analyse", path, L"--type", L"5", L"--set", L"1035=0.5"};
    const HostRun out = RunHost(args);
    std::vector<std::wstring> toFile = args;
    toFile.insert(toFile.end(), {L"--output", file});
    const HostRun written = RunHost(toFile);
    const std::string bytes = ReadBytes(file);
    // Both files are read or used up by now and go before the first fatal check, so a failure
    // leaves nothing behind.
    DeleteFileW(path.c_str());
    DeleteFileW(file.c_str());
    ASSERT_EQ(0u, out.exitCode) << out.err;
    ASSERT_EQ(0u, written.exitCode) << written.err;

    const std::vector<std::vector<std::string>> rows = MainRows(out.out);
    ASSERT_GT(rows.size(), 2u);
    EXPECT_EQ("RMP (\xC2\xB5V)", rows[0].at(1));
    // A question mark before the V would show that the sign was lost in a conversion to a
    // character set without it.
    EXPECT_EQ(std::string::npos, out.out.find("?V"));
    const std::vector<std::vector<std::string>> fileRows = MainRows(bytes);
    ASSERT_EQ(rows.size(), fileRows.size());
    EXPECT_EQ("RMP (\xB5V)", fileRows[0].at(1));
    // C2 is the first byte of the sign in UTF-8, so finding one would mean that the file had been
    // written in that encoding.
    EXPECT_EQ(std::string::npos, bytes.find('\xC2'));
    // The cells are the same apart from the encoding.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], fileRows[i]) << i;
}

TEST(AnalyseCommand, LongRecordingShowsProgressAndTheSameTable)
{
    // 10^6 ticks of action potentials as a CSV without a time column.
    Host::SyntheticRecipe recipe = Host::Analyse::ExampleRecipe();
    // At the example's 10000 samples a second, 100 s give the 1000000 samples checked below.
    recipe.recordSeconds = 100.0;
    const Host::SyntheticRecording synthetic = Host::GenerateSynthetic(recipe);
    const std::vector<float>& samples = synthetic.recording.records.front()->samples[0];
    ASSERT_EQ(1000000u, samples.size());
    // Without a time column the file says nothing about its sample rate, so the run needs --rate
    // 10000. The values are in volts, and six decimals keep them to a microvolt.
    std::string csv = "Vm (V)\n";
    char line[32];
    for (float v : samples) {
        std::snprintf(line, sizeof line, "%.6f\n", v);
        csv += line;
    }
    const std::wstring path = ScratchPath(L"long.csv");
    WriteBytes(path, csv);
    const std::vector<std::wstring> args = {L"analyse", path,     L"--rate",   L"10000", L"--type",
                                            L"5",       L"--set", L"1035=0.5", L"--set", L"2002=0"};
    const HostRun quiet = RunHost(args);
    // The same run with "0" as second argument writes its progress; the one above, without it,
    // must stay silent. Equal tables show that displaying progress does not disturb the analysis.
    const HostRun shown = RunHost(args, L"0");
    DeleteFileW(path.c_str());
    ASSERT_EQ(0u, quiet.exitCode) << quiet.err;
    ASSERT_EQ(0u, shown.exitCode) << shown.err;
    EXPECT_EQ("", quiet.err);
    EXPECT_EQ(quiet.out, shown.out);
    EXPECT_GT(MainRows(shown.out).size(), 1000u);
    // Each display's title, then a line a tenth up to 100 % with the block the run is in.
    for (const char* text : {"Reading norvex-analyse-long.csv\n", "Processing\n", "  0 %  Block 1\n",
                             "  50 %  Block 1\n", "Exporting Table View\n", "  10 %\n", "  100 %\n"})
        EXPECT_NE(std::string::npos, shown.err.find(text)) << text << "\n" << shown.err;
    // Never a tenth twice, nor a line for each percent.
    std::istringstream lines(shown.err);
    // Below 0, so that a display's first line, 0 %, counts as a rise.
    int last = -1;
    size_t displays = 0;
    for (std::string line; std::getline(lines, line);) {
        // Progress lines begin with two spaces and titles do not. A title opens a new display,
        // whose percentages start again from the bottom.
        if (line.compare(0, 2, "  ") != 0) {
            ++displays;
            last = -1;
            continue;
        }
        // stoi stops at the first character that is no digit, so "  50 %  Block 1" without its two
        // spaces gives 50.
        const int percent = std::stoi(line.substr(2));
        EXPECT_EQ(0, percent % 10) << line;
        // Strictly greater, so a repeated tenth fails as well as a step back.
        EXPECT_GT(percent, last) << line;
        last = percent;
    }
    // One display each for reading the file, processing it and exporting the table.
    EXPECT_EQ(3u, displays) << shown.err;
}

} // namespace AnalyseTests
