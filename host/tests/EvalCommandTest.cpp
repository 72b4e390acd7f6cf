/*
 * Runs the eval command in-process and checks its exit code and the text it writes. The fixture
 * owns one function table, filled with the test function class, and two streams that each Run
 * empties and fills again, so results have to be read between runs. Output is taken apart as
 * tab-separated lines, a header first and then one row per sample or event. The last test needs no
 * fixture: it hands raw event records to the column and field functions directly.
 */
#include "host/calc/EvalCommand.h"
#include "host/tests/TestFunctionClass.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Host::Calc;

namespace {

struct EvalCommandTest : ::testing::Test
{
    EvalCommandTest()
    {
        // The object starts with a reference held here, which Release gives up after the add; from
        // then on the table has to keep it alive, as TPEAK is called through it later.
        auto* c = new CalcTest::TestFunctionClass(false);
        table.Add(static_cast<ICalcEnumClass2*>(c));
        c->Release();
    }

    int Run(std::vector<std::wstring> args)
    {
        out.str(L"");
        err.str(L"");
        return RunEval(args, table, out, err);
    }

    std::vector<std::wstring> Lines() const
    {
        std::vector<std::wstring> lines;
        std::wistringstream in(out.str());
        for (std::wstring line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    FunctionTable table;
    std::wostringstream out, err;
};

} // namespace

TEST_F(EvalCommandTest, PrintsTheSamplesOfAFormula)
{
    ASSERT_EQ(Run({L"5*sin(10*t)", L"sine"}), 0) << err.str();
    const auto lines = Lines();
    // One header and 32599 samples, so the sample at tick n stands on line n + 1: tick 1000 is
    // lines[1001].
    ASSERT_EQ(lines.size(), 32600u);
    EXPECT_EQ(lines[0], L"record\ttick\tvalue");
    EXPECT_EQ(lines[1], L"0\t0\t0");
    // Each row: record, tick, the value at t = tick / 1000.
    std::wistringstream row(lines[1001]);
    int record = -1, tick = -1;
    double value = 0;
    row >> record >> tick >> value;
    EXPECT_EQ(record, 0);
    EXPECT_EQ(tick, 1000);
    EXPECT_NEAR(value, 5 * std::sin(10.0), 1e-5);
}

TEST_F(EvalCommandTest, PrintsTheEventsOfAModuleFunctionPerRecordInSIValues)
{
    // One signal written in mV and in V: the numbers of the expression are SI values, and
    // both files give the same events.
    const std::filesystem::path milli = std::filesystem::temp_directory_path() / L"norvex-eval-mv.csv";
    const std::filesystem::path volts = std::filesystem::temp_directory_path() / L"norvex-eval-v.csv";
    {
        std::ofstream csv(milli);
        // Time falling back from 0.003 to 0 starts a second record. The inner braces close both
        // files, and so flush them, before Run reads them.
        csv << "Time (s),Vm (mV)\n0,0\n0.001,1\n0.002,0\n0.003,2\n0,0\n0.001,3\n";
        std::ofstream si(volts);
        si << "Time (s),Vm (V)\n0,0\n0.001,0.001\n0.002,0\n0.003,0.002\n0,0\n0.001,0.003\n";
    }
    ASSERT_EQ(Run({L"TPEAK(ch1, 0.0005)", volts.wstring()}), 0) << err.str();
    const std::vector<std::wstring> fromVolts = Lines();
    ASSERT_EQ(Run({L"TPEAK(ch1, 0.0005)", milli.wstring()}), 0) << err.str();
    EXPECT_EQ(Lines(), fromVolts);
    ASSERT_EQ(fromVolts.size(), 4u);
    EXPECT_EQ(fromVolts[0], L"record\ttick\tfraction\tvalue");
    const struct
    {
        int record, tick;
        float value;
    } expected[] = {{0, 1, 0.001f}, {0, 3, 0.002f}, {1, 1, 0.003f}};
    for (size_t i = 0; i < 3; ++i) {
        std::wistringstream row(fromVolts[i + 1]);
        int record = -1, tick = -1;
        double fraction = -1, value = 0;
        row >> record >> tick >> fraction >> value;
        EXPECT_EQ(record, expected[i].record) << i;
        EXPECT_EQ(tick, expected[i].tick) << i;
        // Exact comparison: the printed digits must read back as the float widened to double, not
        // as the nearest double to 0.001.
        EXPECT_EQ(value, double(expected[i].value)) << i;
    }
    // A threshold in mV numbers finds nothing in volts.
    ASSERT_EQ(Run({L"TPEAK(ch1, 0.5)", milli.wstring()}), 0) << err.str();
    // 0.5 means 500 mV here, far above the 2 and 3 mV peaks, so only the header is left.
    EXPECT_EQ(Lines().size(), 1u);
    std::filesystem::remove(milli);
    std::filesystem::remove(volts);
}

TEST_F(EvalCommandTest, FaultsAreReportedWithTheirPlace)
{
    // ch1 is the first argument, so the 6 is the seventh; it is the 27th character, counted from
    // one.
    EXPECT_EQ(Run({L"tpeak(ch1, 1, 2, 3, 4, 5, 6)"}), 1);
    EXPECT_NE(
        err.str().find(L"TestPeaks takes at most 6 arguments; argument 7 is one too many at position 27"),
        std::wstring::npos)
        << err.str();
    EXPECT_EQ(Run({L"ch2", L"signal"}), 1);
    EXPECT_NE(err.str().find(L"no channel ch2"), std::wstring::npos);
    EXPECT_EQ(Run({L"ch1", L"no-such-file.csv"}), 1);
    EXPECT_EQ(Run({}), 2);
    EXPECT_TRUE(out.str().empty());
}

TEST(EvalRecordLayout, FieldsFollowTheRecordType)
{
    // A peak record: tick, fraction, value, kind, padding.
    unsigned char record[24] = {};
    const int32_t tick = 7, kind = 2;
    const float fraction = 0.25f;
    const double value = -1.5;
    std::memcpy(record, &tick, 4);
    std::memcpy(record + 4, &fraction, 4);
    std::memcpy(record + 8, &value, 8);
    std::memcpy(record + 16, &kind, 4);
    EXPECT_EQ(EventColumns(24), (std::vector<std::wstring>{L"fraction", L"value", L"kind"}));
    EXPECT_EQ(EventFields(record, 24), (std::vector<std::wstring>{L"0.25", L"-1.5", L"2"}));
    // Every known layout names each of its fields once.
    for (long size : {16L, 24L, 48L, 72L, 112L, 344L}) {
        std::vector<unsigned char> zero(static_cast<size_t>(size));
        EXPECT_EQ(EventColumns(size).size(), EventFields(zero.data(), size).size()) << size;
    }
    // Fraction and value take indexes 0 and 1, so this is index 23.
    EXPECT_EQ(EventColumns(344)[2 + 21], L"Count");
    EXPECT_EQ(EventColumns(344).back(), L"half last tick");
    // Unknown sizes show their words.
    EXPECT_EQ(EventColumns(20), (std::vector<std::wstring>{L"fraction", L"value", L"@16"}));
}
