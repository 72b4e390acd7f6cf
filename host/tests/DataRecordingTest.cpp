/*
 * Checks how units are split and how CSV text becomes a Recording: channels with titles and units,
 * and records with a start time, an interval and samples in SI values. Most tests feed a string
 * through ReadCsv and compare the result, while faults arrive as a RecordingError and doubtful but
 * readable input through the onWarning callback. Several tests read the same signal written in two
 * ways, or with different thread counts, and demand equal samples. A record boundary comes from
 * the time column, when time goes back or jumps ahead.
 */
#include "host/data/CsvRecording.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace Host;

TEST(Unit, SplitsKnownPrefixesOnly)
{
    struct Case
    {
        const wchar_t* text;
        wchar_t prefix;
        const wchar_t* unit;
        int code;
        int exponent;
    };
    // A prefix is split off only in front of a unit that is known to take one, so "m", "mol" and
    // "mmHg" stay whole although they start with an m. A plain u and the micro sign both give
    // U+00B5, so later code has one form to handle.
    const Case cases[] = {
        {L"mV", L'm', L"V", 7, -3},    {L"uA", 0x00B5, L"A", 6, -6},   {L"\u00B5V", 0x00B5, L"V", 6, -6},
        {L"kOhm", L'k', L"Ohm", 9, 3}, {L"V", 0, L"V", 1, 0},          {L"mol", 0, L"mol", 1, 0},
        {L"m", 0, L"m", 1, 0},         {L"mmHg", 0, L"mmHg", 1, 0},    {L"nS", L'n', L"S", 5, -9},
        {L"pA", L'p', L"A", 4, -12},   {L"MOhm", L'M', L"Ohm", 10, 6}, {L"", 0, L"", 1, 0},
    };
    for (const Case& c : cases) {
        const UnitText u = SplitUnit(c.text);
        EXPECT_EQ(u.prefix, c.prefix) << c.text;
        EXPECT_EQ(u.unit, c.unit) << c.text;
        EXPECT_EQ(u.GetPrefixCode(), c.code) << c.text;
        EXPECT_EQ(u.GetExponent(), c.exponent) << c.text;
    }
}

TEST(Unit, SplitsTitleAndUnit)
{
    std::wstring title;
    UnitText unit;
    SplitTitle(L"  Vm (mV) ", title, unit);
    EXPECT_EQ(title, L"Vm");
    EXPECT_EQ(unit.GetText(), L"mV");
    // Reuses the variables of the first call on purpose: a title without brackets must clear the
    // old unit, not leave "mV" behind.
    SplitTitle(L"Force", title, unit);
    EXPECT_EQ(title, L"Force");
    EXPECT_EQ(unit.GetText(), L"");
}

namespace {
Recording ReadCsv(const std::string& text, CsvOptions options = {})
{
    std::istringstream in(text);
    return ReadCsvRecording(in, options);
}
} // namespace

TEST(CsvRecording, LoadsTwoRecordsWithUnits)
{
    // The time goes back at row 4: a second record.
    const Recording r = ReadCsv("\xEF\xBB\xBFTime (s),Vm (mV),I (nA)\r\n"
                                "0.000,-65.0,0.5\r\n"
                                "0.001,-64.5,0.25\r\n"
                                "0.002,-64.0,0\r\n"
                                "-10.000,1e1,-1\r\n"
                                "-9.999,11,-2\r\n");
    // The time column gives the ticks and is not a channel, so three columns make two channels.
    ASSERT_EQ(r.channels.size(), 2u);
    EXPECT_EQ(r.channels[0].title, L"Vm");
    EXPECT_EQ(r.channels[0].unit.GetText(), L"mV");
    EXPECT_EQ(r.channels[1].title, L"I");
    EXPECT_EQ(r.channels[1].unit.GetPrefixCode(), 5);
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0]->LengthTicks(), 3);
    EXPECT_NEAR(r.records[0]->secondsPerTick, 0.001, 1e-12);
    EXPECT_DOUBLE_EQ(r.records[0]->startTime, 0.0);
    // Kept as SI values: volts and amperes.
    EXPECT_EQ(r.records[0]->samples[0], (std::vector<float>{-0.065f, -0.0645f, -0.064f}));
    EXPECT_EQ(r.records[0]->samples[1], (std::vector<float>{0.5e-9f, 0.25e-9f, 0.0f}));
    EXPECT_EQ(r.records[1]->LengthTicks(), 2);
    EXPECT_NEAR(r.records[1]->secondsPerTick, 0.001, 1e-12);
    // The start time is the record's own first time cell, not an offset from the record before it.
    EXPECT_DOUBLE_EQ(r.records[1]->startTime, -10.0);
    // The cell 1e1 is 10 mV, stored as 0.01 V.
    EXPECT_EQ(r.records[1]->samples[0], (std::vector<float>{0.01f, 0.011f}));
    EXPECT_FALSE(r.records[1]->open);
}

TEST(CsvRecording, JumpStartsRecordAndOptionsGiveTheInterval)
{
    // Milliseconds, semicolons, a jump of 5 intervals.
    Recording r = ReadCsv("Time (ms);A\n0;1\n1;2\n2;3\n7;4\n8;5\n");
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0]->LengthTicks(), 3);
    // The jump from 2 to 7 ms ends the first record, and the second starts at the file's own time
    // of 7 ms, so the gap is kept instead of closed up.
    EXPECT_NEAR(r.records[1]->startTime, 0.007, 1e-12);
    EXPECT_NEAR(r.records[1]->secondsPerTick, 0.001, 1e-12);

    // No time column: one record at the given interval; quoted titles keep their commas.
    r = ReadCsv("\"a, b\"\tB (uV)\n1\t2\n3\t4\n", CsvOptions{0.01});
    ASSERT_EQ(r.records.size(), 1u);
    // The tab separates the columns here, and the comma inside the quotes belongs to the title.
    EXPECT_EQ(r.channels[0].title, L"a, b");
    EXPECT_EQ(r.channels[1].unit.prefix, wchar_t(0x00B5));
    EXPECT_DOUBLE_EQ(r.records[0]->secondsPerTick, 0.01);
    EXPECT_EQ(r.records[0]->samples[1], (std::vector<float>{2e-6f, 4e-6f}));
}

TEST(CsvRecording, ColumnInAPrefixedUnitReadsAsItsSITwin)
{
    // The same signal written in mV and in V, and in kV and V: the same samples; the unit
    // that shows them stays the column's.
    const Recording milli = ReadCsv("Time (s),Vm (mV),Big (kV)\n0,-65.1234,1.5\n0.001,0.0625,-0.002\n"
                                    "0.002,12,0\n0.003,-0.001,250\n");
    const Recording si = ReadCsv("Time (s),Vm (V),Big (V)\n0,-0.0651234,1500\n0.001,0.0000625,-2\n"
                                 "0.002,0.012,0\n0.003,-0.000001,250000\n");
    ASSERT_EQ(milli.records.size(), 1u);
    ASSERT_EQ(si.records.size(), 1u);
    // The samples must be equal to the last bit, not just close: -65.1234 in mV and -0.0651234 in
    // V have to round to the same float. Scaling a value that was already rounded to float could
    // miss this.
    EXPECT_EQ(milli.records[0]->samples, si.records[0]->samples);
    EXPECT_EQ(milli.channels[0].unit.GetText(), L"mV");
    EXPECT_EQ(milli.channels[1].unit.GetText(), L"kV");
    EXPECT_EQ(si.channels[0].unit.GetText(), L"V");
    // A unit without a prefix, or no unit at all, leaves the values as written.
    const Recording plain = ReadCsv("Time (s),Force,Vm (V)\n0,-65.5,-65.5\n0.001,1,1\n");
    EXPECT_EQ(plain.records[0]->samples[0], (std::vector<float>{-65.5f, 1.0f}));
    EXPECT_EQ(plain.records[0]->samples[1], (std::vector<float>{-65.5f, 1.0f}));
}

TEST(CsvRecording, MalformedFilesNameTheirLineAndColumn)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "line 1: the file is empty; a header row of channel titles is expected"},
        {"# only a note\n\n", "line 2: the file is empty; a header row of channel titles is expected"},
        {"Time (s),Vm\n", "line 1: there are no data rows"},
        {"Time (s)\n0\n", "line 1: the header names no channel"},
        {"Vm,I\n1,2\n", "line 1: there is no \"Time (s)\" column: the header, split at each comma, has 2 "
                        "titles: \"Vm\", \"I\". "
                        "A first column \"Time (s)\" or \"Time (ms)\" is expected"},
        {"Time (s),,Vm\n0,1,2\n", "line 1: column 2 has no title"},
        {"Time (h),Vm\n0,1\n", "line 1: the time column must be in s, ms, us or ns"},
        {"Time (s),Vm\n0,1\n0.1,2,3\n", "line 3: 3 values where the header has 2"},
        {"Time (s),Vm,\n0,1,2\n", "line 2: 3 values where the header has 2"},
        {"Time (s),Vm,I\n0,1,2\n0.1,2\n", "line 3: 2 values where the header has 3"},
        {"Time (s),Vm\n0,1\n\n0.1,abc\n", "line 4: column 2: \"abc\" is not a number"},
        {"Time (s),Vm\n0,1\n0.1,1.5x\n", "line 3: column 2: \"1.5x\" is not a number"},
        {"Time (s),Vm\n0,1\n0.1,inf\n", "line 3: column 2: \"inf\" is not a number"},
        {"Time (s),Vm\n0,1\n0.1,1,5\n", "line 3: 3 values where the header has 2"},
        {"Time (s);Vm\n0;1\n0,1;1.5.1\n", "line 3: column 2: \"1.5.1\" is not a number"},
        {"Time (s),Vm\n0,1\nnan,2\n", "line 3: column 1: \"nan\" is not a number"},
        {"Time (s),Vm\n0,1\n,2\n", "line 3: column 1: the time is missing"},
        {"Time (s),Vm\n0,1\n0.1,1e300\n", "line 3: column 2: the value is out of range"},
        {"Time (s),Vm\n0,1\n0.1,1e999\n", "line 3: column 2: the value is out of range"},
        {"Time (s),Vm (GV)\n0,1\n0.1,1e30\n", "line 3: column 2: the value is out of range"},
        {"Time (s),Vm\n0,1\n", "line 2: a record of one row gives no sampling interval"},
        {"Time (s),Vm\n5,1\n5,2\n4,3\n",
         "line 4: the time column gives no sampling interval: it never increases"},
        {"Time (s),\"Vm\n0,1\n", "line 1: a quoted field is not closed"},
        {"Time (s),Vm\n0,\"1\n", "line 2: a quoted field is not closed"},
    };
    for (const Case& c : cases) {
        try {
            ReadCsv(c.text);
            // Without this, a text that is read without complaint would pass the test unnoticed.
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const RecordingError& e) {
            // The message starts so; what follows says what is accepted.
            EXPECT_EQ(0u, std::string(e.what()).find(c.message)) << e.what();
        }
    }
}

TEST(CsvRecording, ForgivingFormsReadAsThePlainFile)
{
    // The reference for all the forms below: three rows 1 ms apart, with 1, -2.5 and 3 mV.
    const Recording plain = ReadCsv("Time (s),Vm (mV)\n0,1\n0.001,-2.5\n0.002,3\n");
    ASSERT_EQ(plain.records.size(), 1u);
    // Decimal commas appear only with semicolons or tabs between the columns, where they cannot be
    // taken for separators. The micro rows hold values 1000 times larger, so -2500 in microvolts
    // is the same sample as -2.5 in mV. A lone byte B5 or C4 is not valid UTF-8 and has to be read
    // as Latin-1.
    const struct
    {
        const char* name;
        const char* text;
        const wchar_t* unit;
    } cases[] = {
        {"brackets", "Time [s],Vm [mV]\n0,1\n0.001,-2.5\n0.002,3\n", L"mV"},
        {"decimal commas", "Time (s);Vm (mV)\n0;1\n0,001;-2,5\n0,002;3\n", L"mV"},
        {"tabs and decimal commas", "Time (s)\tVm (mV)\n0\t1\n0,001\t-2,5\n0,002\t3\n", L"mV"},
        {"trailing separators", "Time (s),Vm (mV),\n0,1,\n0.001,-2.5,\n0.002,3,\n", L"mV"},
        {"trailing semicolons", "Time (s);Vm (mV);\r\n0;1;\r\n0,001;-2,5;\r\n0,002;3;\r\n", L"mV"},
        {"notes above the header",
         "# recorded 2026-12-15\n#rate: 1 kHz\n\nTime (s),Vm (mV)\n0,1\n0.001,-2.5\n0.002,3\n", L"mV"},
        {"spaces and quotes", "Time (s) , Vm (mV)\n 0 , 1 \n\"0.001\",\"-2.5\"\n0.002 ,3\n", L"mV"},
        {"milliseconds", "Time (ms),Vm (mV)\n0,1\n1,-2.5\n2,3\n", L"mV"},
        {"Latin-1 micro", "Time (s),Vm (\xB5V)\n0,1000\n0.001,-2500\n0.002,3000\n", L"\u00B5V"},
        {"UTF-8 micro", "Time (s),Vm (\xC2\xB5V)\n0,1000\n0.001,-2500\n0.002,3000\n", L"\u00B5V"},
        {"Latin-1 title", "Time (s),\xC4nderung (mV)\n0,1\n0.001,-2.5\n0.002,3\n", L"mV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        CsvOptions options;
        options.onWarning = [&](const std::string& w) { warnings.push_back(w); };
        const Recording r = ReadCsv(c.text, options);
        // The streamed part is evaluated only when the check fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(warnings.empty()) << warnings.front();
        ASSERT_EQ(r.channels.size(), 1u);
        EXPECT_EQ(r.channels[0].title, std::string(c.name) == "Latin-1 title" ? L"\u00C4nderung" : L"Vm");
        EXPECT_EQ(r.channels[0].unit.GetText(), c.unit);
        ASSERT_EQ(r.records.size(), 1u);
        EXPECT_NEAR(r.records[0]->secondsPerTick, 0.001, 1e-15);
        EXPECT_EQ(r.records[0]->startTime, 0.0);
        EXPECT_EQ(r.records[0]->samples, plain.records[0]->samples);
    }
}

TEST(CsvRecording, EmptyAndNaNCellsAreSamplesThatAreNoNumber)
{
    const Recording r = ReadCsv("Time (s),Vm (mV),I (nA)\n0,NaN,1\n0.001,,2\n0.002,3,nan\n0.003,-nan,\n");
    ASSERT_EQ(r.records.size(), 1u);
    // Row 1 is an empty cell and row 3 is "-nan"; both keep their place as NaN, so the samples
    // after them stay at their own ticks. A missing or NaN time, in contrast, is an error, since
    // it would leave the row without a position.
    const auto& vm = r.records[0]->samples[0];
    const auto& i = r.records[0]->samples[1];
    EXPECT_TRUE(std::isnan(vm[0]) && std::isnan(vm[1]) && std::isnan(vm[3]));
    EXPECT_EQ(vm[2], 0.003f);
    EXPECT_EQ(i[0], 1e-9f);
    EXPECT_TRUE(std::isnan(i[2]) && std::isnan(i[3]));
}

TEST(CsvRecording, NumbersReadAsTheLibraryReadsThem)
{
    // Short numbers take the exact fast path; long ones, tiny and huge ones the library's.
    const char* const numbers[] = {"0",
                                   "-0",
                                   "1",
                                   "-65.123",
                                   "0.0625",
                                   "1e-3",
                                   ".5",
                                   "5.",
                                   "+2.5",
                                   "1E2",
                                   "2.5e+1",
                                   "123456789",
                                   "0.000000001",
                                   "1e-30",
                                   "3.4e38",
                                   "12345678901234567890123",
                                   "0.1234567890123456789012"};
    for (const char* number : numbers) {
        SCOPED_TRACE(number);
        // One row is enough here because the interval is given and there is no time column to take
        // it from.
        const Recording r = ReadCsv(std::string("Vm\n") + number + "\n", CsvOptions{0.001});
        double expected = 0.0;
        // std::from_chars does not accept a leading plus, which the CSV reader does, so the sign
        // is skipped for the expected value.
        const char* first = number[0] == '+' ? number + 1 : number;
        std::from_chars(first, number + std::strlen(number), expected);
        // Both sides are floats made from a double, so exact equality is the right check. It does
        // not tell -0 from 0, which compare equal.
        EXPECT_EQ(r.records[0]->samples[0][0], static_cast<float>(expected));
    }
}

TEST(CsvRecording, UnevenStepsAndAnotherIntervalAreReadWithAWarning)
{
    struct Case
    {
        const char* name;
        std::string text;
        double secondsPerTick;
        const char* warned; // nothing when empty
        size_t records;
    };
    std::string missing = "Time (s),Vm\n";
    for (int i = 0; i < 10; ++i)
        if (i != 5)
            missing += "0.00" + std::to_string(i) + "0,1\n"; // finer than the interval
    // An interval of 0.0 means that none is given. A single double step among even ones starts a
    // new record, while steps that alternate between 1 and 2 ms count as uneven and stay in one
    // record. A given interval wins over the column's, with a warning only when the two differ.
    const Case cases[] = {
        // A missing row would shift every later sample: a record of its own, at the file's time.
        {"a row missing", missing, 0.0, "the time jumps forward from 0.004 s to 0.006 s (line 7, a gap)", 2},
        {"steps of 1 and 2 ms", "Time (ms),Vm\n0.0,1\n1.0,1\n3.0,1\n4.0,1\n6.0,1\n", 0.0,
         "the time steps are uneven", 1},
        {"a gap of 5 steps starts a record", "Time (ms),Vm\n0,1\n1,1\n2,1\n7,1\n8,1\n", 0.0,
         "the time jumps forward from 0.002 s to 0.007 s", 2},
        {"sweeps that start again at 0 say nothing", "Time (ms),Vm\n0,1\n1,1\n2,1\n0,1\n1,1\n2,1\n", 0.0, "",
         2},
        {"a given interval", "Time (ms),Vm\n0,1\n1,1\n2,1\n", 0.002,
         "the time column's interval is 0.001 s; the given 0.002 s is used", 1},
        {"the same interval given", "Time (ms),Vm\n0,1\n1,1\n2,1\n", 0.001, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> warnings;
        CsvOptions options{c.secondsPerTick};
        options.onWarning = [&](const std::string& w) { warnings.push_back(w); };
        const Recording r = ReadCsv(c.text, options);
        EXPECT_EQ(r.records.size(), c.records);
        if (*c.warned == '\0') {
            EXPECT_TRUE(warnings.empty()) << warnings.front();
            continue;
        }
        // Exactly one warning, so a single gap is not reported again as uneven steps.
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_NE(warnings[0].find(c.warned), std::string::npos) << warnings[0];
    }
}

TEST(CsvRecording, ProgressComesEachPercentOnceUpToTheEnd)
{
    std::string text = "Vm\n";
    for (int i = 0; i < 200000; ++i)
        text += std::to_string(i % 97) + "\n";
    std::vector<int> shown;
    CsvOptions options{0.001};
    options.onProgress = [&](int percent) { shown.push_back(percent); };
    ReadCsv(text, options);
    // Not all percents have to appear, since the reader may pass several in one stretch. Those
    // that do must rise strictly, so none comes twice, and the last must be 100.
    ASSERT_GT(shown.size(), 50u);
    EXPECT_EQ(shown.back(), 100);
    for (size_t i = 1; i < shown.size(); ++i)
        EXPECT_GT(shown[i], shown[i - 1]);
}

TEST(CsvRecording, ThreadsReadAsOneThreadDoes)
{
    // Three records (the time goes back twice), blank lines, empty and NaN cells, quotes: read
    // in stretches by several threads, the same recording, warnings and faults as by one.
    std::string text = "# three sweeps\nTime (ms),Vm (mV),I (nA)\n";
    for (int sweep = 0; sweep < 3; ++sweep)
        for (int i = 0; i < 10000; ++i) {
            // Builds the time from whole numbers, so i = 123 gives "12.3" without rounding noise.
            // Each sweep starts again at 0.0, which begins a new record.
            text += std::to_string(i / 10) + "." + std::to_string(i % 10) + ",";
            // The odd cells come at unrelated distances (997, 1499, 1201 and 3001 rows), so they
            // fall at varying places within the stretches that the threads read. The other values
            // lie between -50 and 50 and depend on the sweep, so records that were swapped would
            // be noticed.
            text += i % 997 == 5 ? "NaN" : std::to_string((i * 7 + sweep) % 101 - 50);
            text += i % 1499 == 3 ? ",\"2\"\n" : i % 1201 == 7 ? ",\n" : ",1.5\n";
            if (i % 3001 == 11)
                text += "\n";
        }
    auto read = [&](const std::string& t, size_t threads, std::vector<std::string>& warnings) {
        CsvOptions options;
        options.threads = threads;
        options.onWarning = [&](const std::string& w) { warnings.push_back(w); };
        return ReadCsv(t, options);
    };
    std::vector<std::string> oneWarned;
    // The reading with one thread is the reference for all the others.
    const Recording one = read(text, 1, oneWarned);
    ASSERT_EQ(one.records.size(), 3u);
    for (size_t threads : {2u, 3u, 7u}) {
        SCOPED_TRACE(threads);
        std::vector<std::string> warned;
        const Recording many = read(text, threads, warned);
        EXPECT_EQ(warned, oneWarned);
        ASSERT_EQ(many.records.size(), one.records.size());
        for (size_t r = 0; r < one.records.size(); ++r) {
            // Compared exactly: the interval must not depend on where the text was cut for the
            // threads.
            EXPECT_EQ(many.records[r]->secondsPerTick, one.records[r]->secondsPerTick);
            EXPECT_EQ(many.records[r]->startTime, one.records[r]->startTime);
            ASSERT_EQ(many.records[r]->LengthTicks(), 10000);
            for (size_t c = 0; c < 2; ++c)
                for (size_t i = 0; i < 10000; ++i) {
                    const float a = one.records[r]->samples[c][i], b = many.records[r]->samples[c][i];
                    // NaN is not equal to itself, so two NaN cells need their own check to count
                    // as the same.
                    ASSERT_TRUE(a == b || (std::isnan(a) && std::isnan(b))) << r << " " << c << " " << i;
                }
        }
    }
    // A fault late in the file: the same line from every thread count.
    std::string bad = text;
    // Searches back from 300 characters before the end to a line break and inserts just after it,
    // so the bad row is a whole line of its own near the end of the last sweep.
    bad.insert(bad.rfind("\n", bad.size() - 300) + 1, "12.3,4,five\n");
    std::string message;
    for (size_t threads : {1u, 4u, 9u}) {
        std::vector<std::string> warned;
        try {
            read(bad, threads, warned);
            ADD_FAILURE() << "no error with " << threads << " threads";
        } catch (const RecordingError& e) {
            // The run with one thread comes first and sets the message; the runs with 4 and 9
            // threads must repeat it word for word.
            if (message.empty())
                message = e.what();
            EXPECT_EQ(message, e.what()) << threads << " threads";
        }
    }
    // Counts the line breaks before the bad row and adds 1, because lines are numbered from 1.
    // Notes and blank lines are part of the count, so a thread that starts in the middle of the
    // file still has to know how many lines precede its stretch.
    const int lines =
        static_cast<int>(std::count(
            bad.begin(), bad.begin() + static_cast<std::ptrdiff_t>(bad.find("12.3,4,five")), '\n')) +
        1;
    EXPECT_EQ(0u, message.find("line " + std::to_string(lines) + ": column 3: \"five\" is not a number"))
        << message;
}

TEST(CsvRecording, MissingFileIsAnError)
{
    // A file that cannot be opened gives the same exception type as a malformed one, so callers
    // need a single handler for both.
    EXPECT_THROW(LoadCsvRecording(L"Z:\\no\\such\\file.csv"), RecordingError);
}
