// The enumerator self-checks' configurations: what each runs, on what data.
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/SelfCheckSeed.h"
#include "selfcheck/EnumTests.h"
#include "selfcheck/tests/SelfCheckTestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// The two literals join into one line of text, with the plus sign and space that end the first
// half between them. The tests compare this text character for character with mChannelExpressions,
// so even a change of spacing here fails them.
const std::wstring kSignal = L"1/(0.01+(1-sin(5*t)))^2 * 0.0001 + "
                             L"threshold(sin(5*t - 2.5),.5)*(sin(5*t-2.5)-0.5)*(1+ 0.1*t)";

// A self-check whose configuration a test can build without running a sub-test.
template <class T> class Configurable : public T
{
public:
    // T is a dependent base, so a bare Configure would not be looked up in it; this-> delays the
    // lookup until T is known.
    void ConfigureNow() { this->Configure(); }
};

// One row of the table below. The loop builds the object with make and compares the other fields
// with its configuration, so a new self-check needs only a new row.
struct ExpectedConfig
{
    const char* name;
    std::function<ETB*()> make;
    std::vector<std::wstring> channels;
    std::wstring arith;
    // Empty where the self-check is expected to set no calculated channel expression, as for
    // ERStimDet, CalcBase2 and CalcBulk.
    std::vector<std::wstring> calc;
    int32_t samples;
    int32_t records;
    // Compared with GetEventSize, which answers 0 until the object has been configured.
    int32_t eventSize;
};

// Returns a function instead of an object, so nothing is constructed while the table is being
// built. Each call gives a new object that is already configured, and the common ETB* return type
// lets one table hold self-checks of different classes.
template <class T> std::function<ETB*()> Maker()
{
    return [] {
        auto* test = new Configurable<T>;
        test->ConfigureNow();
        return test;
    };
}

TEST(EnumTestConfig, DefaultHasNothingToRunYet)
{
    SelfCheckTests::TestHost();
    const EnumTestConfig config;
    EXPECT_EQ(static_cast<int32_t>(GetFormulaSourceTypeId()), config.mEnumID);
    EXPECT_EQ(L"NOT SET", config.mArithString);
    // The configured self-checks below expect 32599 or 23110 samples, so those rows also show that
    // this default was replaced. The default of 3 records equals the expectation of six rows; only
    // the two rows with 1 record show a change there.
    EXPECT_EQ(26123, config.mNumSamplesToTest);
    EXPECT_EQ(3, config.mNumRecords);
    EXPECT_FALSE(config.mMapPositions);
    EXPECT_TRUE(config.mChannelExpressions.empty());
    EXPECT_TRUE(config.mChannelFlags.empty());
    EXPECT_TRUE(config.mChannelRates.empty());
    EXPECT_TRUE(config.mCalcExpressions.empty());

    // A new self-check holds it until its first run.
    const auto test = ComRef<ETB>::Adopt(new Norvex::Enum::CAPPeakDet::Test);
    // Construction alone configures nothing: without Initialise or RunTest, the object still shows
    // the defaults checked above.
    EXPECT_EQ(L"NOT SET", test->GetConfig().mArithString);
    EXPECT_TRUE(test->GetConfig().mChannelExpressions.empty());
    EXPECT_EQ(0, test->GetEventSize());
}

TEST(EnumTestConfig, EachSelfCheckRunsItsExpressionOnItsChannels)
{
    SelfCheckTests::TestHost();
    using namespace Norvex::Enum;
    // Each string wraps the one before, so amax becomes
    // calcamax(ch1,calcbase(ch1,cappeakdet(ch1,0.3))). The comparison is by exact text, so the mix
    // of lower case and CalcBase2 has to stay as it is.
    const std::wstring peaks = L"cappeakdet(ch1,0.3)";
    const std::wstring chain = L"calcbase(ch1," + peaks + L")";
    const std::wstring amax = L"calcamax(ch1," + chain + L")";
    const std::wstring base2 = L"CalcBase2(ch1," + amax + L")";
    // Written out in full because its detector call carries further arguments, so the shorter
    // peaks string cannot be reused inside it.
    const std::wstring limited =
        L"calcbase(ch1,cappeakdet(ch1,0.3,0,0,10000,0,20000),0,0,-1,-1,0,0,0,10000,0,20000)";
    // The detector as the calculated channel vch1, whose events the chain reads.
    const std::wstring onEvents = L"CalcBase2(ch1,calcamax(ch1,calcbase(ch1,vch1)))";
    const std::wstring sine = L"5*sin(10*t)";
    // clang-format off
    const ExpectedConfig cases[] = {
        {"CAPPeakDet", Maker<CAPPeakDet::Test>(), {kSignal}, peaks, {peaks}, 32599, 3, 24},
        {"ERStimDet", Maker<ERStimDet::Test>(), {sine}, L"ERStimDet(ch1,8,1000,2000,0,0)", {}, 32599, 3, 24},
        {"CalcBase", Maker<CalcBase::Test>(), {kSignal}, chain, {chain}, 32599, 3, 48},
        {"CalcBase TestAR", Maker<CalcBase::TestAR>(), {kSignal}, limited, {limited}, 32599, 1, 48},
        {"CalcAMax", Maker<CalcAMax::Test>(), {kSignal}, amax, {amax}, 32599, 3, 72},
        {"CalcBase2", Maker<CalcBase2::Test>(), {kSignal}, base2, {}, 32599, 3, 112},
        {"CalcBulk", Maker<CalcBulk::Test>(), {kSignal}, L"CalcBulk(ch1," + base2 + L")", {}, 32599, 3, 344},
        {"EventData", Maker<EventData::Test>(), {kSignal}, onEvents, {peaks}, 23110, 1, 112},
    };
    // clang-format on
    for (const ExpectedConfig& c : cases) {
        // All rows share the same expectation lines, so the row's name is what tells a failure of
        // one self-check from another's.
        SCOPED_TRACE(c.name);
        const ComRef<ETB> test(c.make());
        const EnumTestConfig& config = test->GetConfig();
        EXPECT_EQ(c.arith, config.mArithString);
        EXPECT_EQ(c.channels, config.mChannelExpressions);
        // The braces make a vector with one element of value 0; parentheses would make an empty
        // one. Every row has a single channel, hence one flag and one rate.
        EXPECT_EQ(std::vector<int32_t>{0}, config.mChannelFlags);
        EXPECT_EQ(std::vector<double>{1000.0}, config.mChannelRates);
        EXPECT_EQ(c.calc, config.mCalcExpressions);
        EXPECT_EQ(c.samples, config.mNumSamplesToTest);
        EXPECT_EQ(c.records, config.mNumRecords);
        EXPECT_FALSE(config.mMapPositions);
        EXPECT_EQ(static_cast<int32_t>(GetFormulaSourceTypeId()), config.mEnumID);
        // The size follows the outermost function of the expression: 24 for the detector, then 48,
        // 72, 112 and 344 as the chain grows. EventData gives 112 like CalcBase2, because its
        // expression also has CalcBase2 outermost.
        EXPECT_EQ(c.eventSize, test->GetEventSize());
    }
}

TEST(EnumTestConfig, EveryRunStartsFromAFreshConfiguration)
{
    SelfCheckTests::TestHost();
    const auto test = ComRef<ETB>::Adopt(new Norvex::Enum::CAPPeakDet::Test);
    ASSERT_EQ(S_OK, test->Initialise());
    // Index 4: its offline reading.
    ASSERT_EQ(S_OK, test->RunTest(4));
    // The second run is the point of this test. If configuring appended to the vectors left by the
    // first run, each would now hold two entries and the one-element comparisons below would fail.
    ASSERT_EQ(S_OK, test->RunTest(4));
    EXPECT_EQ(std::vector<std::wstring>{L"cappeakdet(ch1,0.3)"}, test->GetConfig().mCalcExpressions);
    EXPECT_EQ(std::vector<std::wstring>{kSignal}, test->GetConfig().mChannelExpressions);
}

// Every sub-test runs its routine against the module's own functions and passes, with a
// fixed seed for the randomised ones.
TEST(EnumSelfChecks, EverySubTestPassesAgainstTheModulesFunctions)
{
    SelfCheckTests::HostWithFunctions();
    // The variable belongs to the whole process and is not cleared here, so tests that run later
    // in the same process see it too.
    SetEnvironmentVariableW(kSelfCheckSeedVariable, L"4242");
    using namespace Norvex::Enum;
    // Plain objects, unlike those from Maker: here RunTest itself has to bring about the
    // configuration.
    const std::vector<std::function<ETB*()>> makers = {
        [] { return new CAPPeakDet::Test; }, [] { return new ERStimDet::Test; },
        [] { return new CalcBase::Test; },   [] { return new CalcBase::TestAR; },
        [] { return new CalcAMax::Test; },   [] { return new CalcBase2::Test; },
        [] { return new CalcBulk::Test; },   [] { return new EventData::Test; }};
    for (const auto& make : makers) {
        const auto test = ComRef<ETB>::Adopt(make());
        ASSERT_EQ(S_OK, test->Initialise());
        int count = 0;
        test->GetTestCount(&count);
        for (unsigned i = 0; i < static_cast<unsigned>(count); ++i) {
            // S_OK says only that the sub-test could be run; whether it passed comes from
            // GetResult. A failed ASSERT leaves the whole test, so later sub-tests and self-checks
            // are then not tried, while the EXPECT on the outcome lets the loop go on.
            ASSERT_EQ(S_OK, test->RunTest(i));
            short passed = 0;
            IAutoKVTString* message = nullptr;
            ASSERT_EQ(S_OK, test->GetResult(&passed, &message));
            KVT::String text;
            text.Attach(message);
            IAutoKVTString* name = nullptr;
            test->GetTestName(i, &name);
            KVT::String named;
            named.Attach(name);
            // Success is exactly -1, the COM form of true, so a result of 1 would count as a
            // failure here. The sub-test's name and message go into the output, because the loop
            // index alone would not identify it.
            EXPECT_EQ(-1, passed) << named.ToWString() << ": " << text.ToWString();
        }
    }
}

} // namespace
