#include "host/data/CsvRecording.h"

#include <gtest/gtest.h>

#include <sstream>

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
    // The time goes back at row 4: a second record, sampled twice as fast.
    const Recording r = ReadCsv("\xEF\xBB\xBFTime (s),Vm (mV),I (nA)\r\n"
                                "0.000,-65.0,0.5\r\n"
                                "0.001,-64.5,0.25\r\n"
                                "0.002,-64.0,0\r\n"
                                "10.0000,1e1,-1\r\n"
                                "10.0005,11,-2\r\n");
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
    EXPECT_NEAR(r.records[1]->secondsPerTick, 0.0005, 1e-12);
    EXPECT_DOUBLE_EQ(r.records[1]->startTime, 10.0);
    EXPECT_EQ(r.records[1]->samples[0], (std::vector<float>{0.01f, 0.011f}));
    EXPECT_FALSE(r.records[1]->open);
}

TEST(CsvRecording, JumpStartsRecordAndOptionsGiveTheInterval)
{
    // Milliseconds, semicolons, a jump of 5 intervals.
    Recording r = ReadCsv("Time (ms);A\n0;1\n1;2\n2;3\n7;4\n8;5\n");
    ASSERT_EQ(r.records.size(), 2u);
    EXPECT_EQ(r.records[0]->LengthTicks(), 3);
    EXPECT_NEAR(r.records[1]->startTime, 0.007, 1e-12);
    EXPECT_NEAR(r.records[1]->secondsPerTick, 0.001, 1e-12);

    // No time column: one record at the given interval; quoted titles keep their commas.
    r = ReadCsv("\"a, b\"\tB (uV)\n1\t2\n3\t4\n", CsvOptions{0.01});
    ASSERT_EQ(r.records.size(), 1u);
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
    EXPECT_EQ(milli.records[0]->samples, si.records[0]->samples);
    EXPECT_EQ(milli.channels[0].unit.GetText(), L"mV");
    EXPECT_EQ(milli.channels[1].unit.GetText(), L"kV");
    EXPECT_EQ(si.channels[0].unit.GetText(), L"V");
    // A unit without a prefix, or no unit at all, leaves the values as written.
    const Recording plain = ReadCsv("Time (s),Force,Vm (V)\n0,-65.5,-65.5\n0.001,1,1\n");
    EXPECT_EQ(plain.records[0]->samples[0], (std::vector<float>{-65.5f, 1.0f}));
    EXPECT_EQ(plain.records[0]->samples[1], (std::vector<float>{-65.5f, 1.0f}));
}

TEST(CsvRecording, MalformedFilesNameTheirLine)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "line 1: the file is empty; a header row of channel titles is expected"},
        {"Time (s),Vm\n", "line 1: there are no data rows"},
        {"Time (s)\n0\n", "line 1: the header names no channel"},
        {"Vm,I\n1,2\n", "line 1: there is no \"Time (s)\" column; the sampling interval must be given"},
        {"Time (s),Vm,\n0,1,2\n", "line 1: column 3 has no title"},
        {"Time (h),Vm\n0,1\n", "line 1: the time column must be in s or ms"},
        {"Time (s),Vm\n0,1\n0.1,2,3\n", "line 3: 3 values where the header has 2"},
        {"Time (s),Vm\n0,1\n\n0.1,abc\n", "line 4: column 2: \"abc\" is not a number"},
        {"Time (s),Vm\n0,1\n0.1,nan\n", "line 3: column 2: \"nan\" is not a number"},
        {"Time (s),Vm\n0,1\n0.1,1e300\n", "line 3: column 2: the value is out of range"},
        {"Time (s),Vm (GV)\n0,1\n0.1,1e30\n", "line 3: column 2: the value is out of range"},
        {"Time (s),Vm\n0,1\n0.1,2\n0.12,3\n",
         "line 4: the time step is irregular (0.020000 s where 0.100000 s is expected)"},
        {"Time (s),Vm\n0,1\n", "line 2: a record of one row gives no sampling interval"},
        {"Time (s),\"Vm\n0,1\n", "line 1: a quoted field is not closed"},
    };
    for (const Case& c : cases) {
        try {
            ReadCsv(c.text);
            ADD_FAILURE() << "no error for: " << c.text;
        } catch (const RecordingError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(CsvRecording, MissingFileIsAnError)
{
    EXPECT_THROW(LoadCsvRecording(L"Z:\\no\\such\\file.csv"), RecordingError);
}
