/*
 * Compiles formula texts against a table of two test functions and runs the resulting programs
 * over a small recording. Build turns a text into a Program; event formulas then go through an
 * EventChain, sample formulas through a SampleSourceFactory. The test functions write their
 * argument texts and Initialise calls to a shared Log, which the fixture clears before each test.
 * Expected events and samples can be worked out by hand from the two records in TwoCalcRecords.
 */
#include "host/calc/EventChain.h"
#include "host/calc/FormulaSamples.h"
#include "host/calc/FunctionTable.h"
#include "host/data/DataFile.h"
#include "host/tests/TestFunctionClass.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Host::Calc;
using CalcTest::Log;
using CalcTest::TestEvent;

namespace {

// Two channels and two records of eight samples, with 1 ms and 2 ms per tick. Many expectations
// below depend on these exact values, so changing a sample means working them out again. Each
// record is filled before the next one is added, so no reference is used after a further
// AddRecord.
Host::Recording TwoCalcRecords()
{
    Host::Recording r;
    r.channels.push_back({L"Vm", {}});
    r.channels.push_back({L"I", {}});
    auto& a = r.AddRecord(0.001, 0.0);
    a.samples[0] = {0, 1, 0, 2, 0, 0, 3, 0};
    a.samples[1] = {1, 1, 1, 1, 1, 1, 1, 1};
    auto& b = r.AddRecord(0.002, 10.0);
    b.samples[0] = {5, 0, 0, 1, 1, 0, 2, 0};
    b.samples[1] = {2, 2, 2, 2, 2, 2, 2, 2};
    return r;
}

struct CalcFunctionTest : ::testing::Test
{
    CalcFunctionTest()
    {
        for (bool shift : {false, true}) {
            auto* c = new CalcTest::TestFunctionClass(shift);
            EXPECT_TRUE(table.Add(static_cast<ICalcEnumClass2*>(c)));
            // Gives up the creator's reference; from here on the table has to keep the class
            // alive.
            c->Release();
        }
        // Clears what earlier tests logged, since the log is shared by all of them.
        Log() = {};
    }
    std::shared_ptr<const Program> Build(const std::wstring& text)
    {
        // The context is needed only while compiling; the returned Program outlives it.
        TableContext context(table);
        return std::make_shared<Program>(Compile(text, context));
    }

    // Every event of every record, as "record:tick=value".
    std::vector<std::string> EventsOf(const std::wstring& text)
    {
        EventChain chain(Build(text), table, file.Get());
        EXPECT_EQ(chain.EventSize(), 16);
        std::vector<std::string> out;
        for (int32_t record = 0; record < 2; ++record) {
            chain.Initialise(record, 0);
            // Room for just two events, so a record with three events takes more than one Next
            // call.
            TestEvent buffer[2];
            ULONG count = 0;
            long next = 0;
            HRESULT hr = S_OK;
            do {
                hr = chain.Events()->Next(sizeof buffer, kRecordEndOffset, buffer, &count, &next);
                // The events are taken before hr is tested, because the last call can return
                // S_FALSE and still deliver some.
                for (ULONG i = 0; i < count; ++i)
                    out.push_back(std::to_string(record) + ":" + std::to_string(buffer[i].tick) + "=" +
                                  std::to_string(static_cast<int>(buffer[i].value)));
            } while (hr == S_OK);
            // Sources belong to one record and are released before the next Initialise.
            chain.ReleaseSources();
        }
        return out;
    }

    // Returns the message of the expected compile error and, if asked, its position. A text that
    // compiles is itself a test failure and gives an empty string.
    std::wstring ErrorOf(const std::wstring& text, size_t* position = nullptr)
    {
        try {
            Build(text);
        } catch (const ExpressionError& e) {
            if (position)
                *position = e.Position();
            return e.Message();
        }
        ADD_FAILURE() << "no error";
        return {};
    }

    FunctionTable table;
    const ComRef<Host::DataFile> file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(TwoCalcRecords()));
};

} // namespace

TEST_F(CalcFunctionTest, FindsFunctionsByNameAndAliasInAnyCase)
{
    for (const wchar_t* name : {L"TestPeaks", L"testpeaks", L"TPEAK", L"tPeak"}) {
        const FunctionInfo* f = table.Find(name);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->name, L"TestPeaks");
    }
    const FunctionInfo* shift = table.Find(L"tshift");
    ASSERT_NE(shift, nullptr);
    EXPECT_EQ(shift->params.size(), 2u);
    EXPECT_EQ(shift->params[1].name, L"Offset");
    // TestShift uses the plain argument text, which holds just its numbers, as the nested call
    // test shows.
    EXPECT_FALSE(shift->TemplateForm());
    EXPECT_EQ(table.Find(L"ALEND"), nullptr);
    EXPECT_FALSE(table.Add(nullptr));
}

TEST_F(CalcFunctionTest, EvaluatesRecordByRecordWithArgumentTexts)
{
    // Record 0 of ch1 is 0 1 0 2 0 0 3 0, giving events at ticks 1, 3 and 6. In record 1 the 5 at
    // tick 0 gives none, and the two equal samples at ticks 3 and 4 give one, at tick 3.
    EXPECT_EQ(EventsOf(L"tPeak(CH1, 0.5)"),
              (std::vector<std::string>{"0:1=1", "0:3=2", "0:6=3", "1:3=1", "1:6=2"}));
    // Template form: word, integer, the values, the limits (all zero: the whole recording).
    ASSERT_EQ(Log().argumentTexts.size(), 1u);
    EXPECT_EQ(Log().argumentTexts[0], L"TestPeaks 0 0.5 0 0 0 0");
    // The argument text was logged once, but Initialise runs once per record.
    EXPECT_EQ(Log().initialised, (std::vector<std::wstring>{L"TestPeaks 0 1 0", L"TestPeaks 1 1 0"}));
}

TEST_F(CalcFunctionTest, NestedCallsGetInnerEnumeratorsAsSources)
{
    // In record 0, ch1*2 - ch2 is -1 1 -1 3 -1 -1 5 -1: peaks at ticks 1, 3 and 6, moved by -1 to
    // 0, 2 and 5. In record 1 only the 2 at tick 6 counts, moved to 5.
    EXPECT_EQ(EventsOf(L"TSHIFT(testpeaks(ch1*2 - ch2, 0.5), -1)"),
              (std::vector<std::string>{"0:0=1", "0:2=3", "0:5=5", "1:5=2"}));
    // The plain form carries only the numbers; the inner call is made and started first.
    EXPECT_EQ(Log().argumentTexts, (std::vector<std::wstring>{L"-1", L"TestPeaks 0 0.5 0 0 0 0"}));
    // In each record the inner peaks start before the shift that reads them.
    EXPECT_EQ(Log().initialised, (std::vector<std::wstring>{L"TestPeaks 0 1 0", L"TestShift 0 1 0",
                                                            L"TestPeaks 1 1 0", L"TestShift 1 1 0"}));
}

TEST_F(CalcFunctionTest, WrongCallsNameTheFunctionAndArgument)
{
    struct Case
    {
        const wchar_t* text;
        // Zero-based character offset of the offending part: in "testpeaks()" the closing bracket
        // is at 10. For a text that breaks off, it is the length of the text.
        size_t position;
        const wchar_t* message;
    } cases[] = {
        {L"testpeaks()", 10, L"TestPeaks: argument 1 (Tick Source) is missing"},
        {L"tpeak(ch1, 1, 2, 3, 4, 5, 6)", 26,
         L"TestPeaks takes at most 6 arguments; argument 7 is one too many"},
        {L"tshift(ch1, 2)", 7, L"TestShift: argument 1 (Event Source) must be the events of a function"},
        {L"tpeak(tpeak(ch1), 2)", 6, L"TestPeaks: argument 1 (Tick Source) must be a channel or formula"},
        {L"tpeak(ch1, ch2)", 11, L"TestPeaks: argument 2 (Level) must be a number"},
        {L"1 + tpeak(ch1)", 4, L"TestPeaks gives events, which cannot be used as a value"},
        {L"tpeek(ch1)", 0, L"unknown function 'tpeek'"},
        {L"tpeak(ch1,", 10, L"unexpected end of the text"},
    };
    for (const auto& c : cases) {
        size_t position = 0;
        EXPECT_EQ(ErrorOf(c.text, &position), c.message);
        EXPECT_EQ(position, c.position) << std::string(c.message, c.message + wcslen(c.message));
    }
}

TEST_F(CalcFunctionTest, FormulaSamplesFollowTheirChannelsAndEndWithThem)
{
    auto program = Build(L"ch1*10 + ch2");
    ComRef<IHostRecordData> data;
    file->QueryInterface(IID_IHostRecordData, data.OutVoid());
    SampleSourceFactory factory(program, data.Get());
    // Opens record 1 at tick 2 without a limit, so the end comes from the channels. The whole
    // record evaluates to 52 2 2 12 12 2 22 2.
    ComRef<IEnumFloatEx> samples = factory.Open(*program->samples, 1, 2, FormulaSamples::kUnbounded);
    float buffer[8] = {};
    LONG read = 0;
    EXPECT_EQ(samples->Read(3, buffer, &read), S_OK);
    ASSERT_EQ(read, 3);
    EXPECT_EQ(std::vector<float>(buffer, buffer + 3), (std::vector<float>{2, 12, 12}));
    LONG at = 0;
    samples->GetPosition(&at);
    EXPECT_EQ(at, 5);
    // Goes back from tick 5 to tick 1, which leaves seven samples; asking for eight therefore
    // gives S_FALSE.
    EXPECT_EQ(samples->Skip(-4), S_OK);
    EXPECT_EQ(samples->Read(8, buffer, &read), S_FALSE);
    ASSERT_EQ(read, 7);
    EXPECT_EQ(buffer[0], 2.0f);
    EXPECT_EQ(buffer[6], 2.0f);
    EXPECT_EQ(buffer[5], 22.0f);
}

TEST_F(CalcFunctionTest, TimeFormulaRunsToItsLimit)
{
    auto program = Build(L"5*sin(10*t)");
    ComRef<IHostRecordData> data;
    file->QueryInterface(IID_IHostRecordData, data.OutVoid());
    SampleSourceFactory factory(program, data.Get());
    // Record 2 has 2 ms per tick.
    ComRef<IEnumFloatEx> samples = factory.Open(*program->samples, 1, 0, 5000);
    std::vector<float> all(6000);
    LONG read = 0;
    EXPECT_EQ(samples->Read(6000, all.data(), &read), S_FALSE);
    ASSERT_EQ(read, 5000);
    for (int i = 0; i < 5000; i += 123)
        EXPECT_NEAR(all[static_cast<size_t>(i)], 5.0 * std::sin(10.0 * i * 0.002), 1e-5) << i;
}

// Compiling alone produces the argument text, so no chain is run. An omitted level becomes -1, and
// constant expressions are reduced to a number, 2^-1 to 0.5. Without limits all four are 0; if
// just the first pair is given, the second is filled with 2147483647. A plain-form call without
// its number gives an empty text.
TEST_F(CalcFunctionTest, TemplateArgumentTextFillsDefaultsAndLimits)
{
    struct Case
    {
        const wchar_t* text;
        const wchar_t* argumentText;
    } cases[] = {
        {L"tpeak(ch1)", L"TestPeaks 0 -1 0 0 0 0"},
        {L"tpeak(ch1, 2^-1)", L"TestPeaks 0 0.5 0 0 0 0"},
        {L"tpeak(ch1, 1, 0, 10)", L"TestPeaks 0 1 0 10 2147483647 2147483647"},
        {L"tpeak(ch1, -1, 0, 10000, 0, 20000)", L"TestPeaks 0 -1 0 10000 0 20000"},
        {L"tshift(tpeak(ch1), 1e3)", L"1000"},
        {L"tshift(tpeak(ch1))", L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Build(c.text)->events->argumentText, c.argumentText);
}
