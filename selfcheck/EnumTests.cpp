/*
 * Registers the sub-tests of the enumerator self-checks and sets what each one runs on.
 * RegisterTests only names the sub-tests; they read the configuration when they run, so Configure
 * has to have stored it through Use by then. Most expressions build on one another: the detector's
 * events feed calcbase, its result feeds calcamax, and so on up to CalcBulk.
 */
#include "selfcheck/EnumTests.h"

#include <utility>

namespace {

// The standard signal: sharp peaks of rising height every 2 pi / 5 seconds.
const wchar_t* const kStandardSignal = L"1/(0.01+(1-sin(5*t)))^2 * 0.0001 + "
                                       L"threshold(sin(5*t - 2.5),.5)*(sin(5*t-2.5)-0.5)*(1+ 0.1*t)";

// The configuration of a class whose expression also runs as a calculated channel.
EnumTestConfig WithCalculatedChannel(EnumTestConfig config)
{
    // The same text serves twice, as the expression under test and as the calculated channel vch1.
    config.mCalcExpressions.push_back(config.mArithString);
    return config;
}

} // namespace

namespace Norvex::Enum {

void CAPPeakDet::Test::RegisterTests()
{
    const char* const name = "Norvex::Enum::CAPPeakDet::Test";
    // These two are added ahead of the common sub-tests.
    AddSubTests(name, {{"DeterministicBounceTest", &Test::DeterministicBounceTest},
                       {"DeterministicFindTest", &Test::DeterministicFindTest}});
    AddEnumSubTests(name, true);
}

void CAPPeakDet::Test::Configure()
{
    Use(WithCalculatedChannel(EnumTestConfig(kStandardSignal, L"cappeakdet(ch1,0.3)")));
}

void ERStimDet::Test::RegisterTests()
{
    AddEnumSubTests("Norvex::Enum::ERStimDet::Test", true);
}

void ERStimDet::Test::Configure()
{
    // This check has a plain sine as its signal and installs no calculated channel.
    Use(EnumTestConfig(L"5*sin(10*t)", L"ERStimDet(ch1,8,1000,2000,0,0)"));
}

void CalcBase::Test::RegisterTests()
{
    const char* const name = "Norvex::Enum::CalcBase::Test";
    // Only the find check is added, as the fixed-seed bounce check is provided for EventPkStm
    // alone.
    AddSubTests(name, {{"DeterministicFindTest", &Test::DeterministicFindTest}});
    AddEnumSubTests(name, true);
}

void CalcBase::Test::Configure()
{
    Use(WithCalculatedChannel(EnumTestConfig(kStandardSignal, L"calcbase(ch1,cappeakdet(ch1,0.3))")));
}

void CalcBase::TestAR::RegisterTests()
{
    const char* const name = "Norvex::Enum::CalcBase::TestAR";
    AddSubTests(name, {{"DeterministicFindTest", &TestAR::DeterministicFindTest}});
    // False leaves out EventEnumTestNextOnline and EventEnumOnlineOfflineComparison, which read
    // the record while it is being filled.
    AddEnumSubTests(name, false);
}

void CalcBase::TestAR::Configure()
{
    // Both functions limited to record 0, ticks 10000 to 20000; the baseline stage's own
    // parameters given explicitly.
    EnumTestConfig config = WithCalculatedChannel(
        EnumTestConfig(kStandardSignal,
                       L"calcbase(ch1,cappeakdet(ch1,0.3,0,0,10000,0,20000),0,0,-1,-1,0,0,0,10000,0,20000)"));
    // Both functions stay within record 0, so one record is enough; its 32599 ticks also cover the
    // upper limit of 20000.
    config.mNumRecords = 1;
    Use(std::move(config));
}

void CalcAMax::Test::RegisterTests()
{
    AddEnumSubTests("Norvex::Enum::CalcAMax::Test", true);
}

void CalcAMax::Test::Configure()
{
    Use(WithCalculatedChannel(
        EnumTestConfig(kStandardSignal, L"calcamax(ch1,calcbase(ch1,cappeakdet(ch1,0.3)))")));
}

void CalcBase2::Test::RegisterTests()
{
    AddEnumSubTests("Norvex::Enum::CalcBase2::Test", true);
}

void CalcBase2::Test::Configure()
{
    // Read from the inside out: cappeakdet, calcbase, calcamax, then CalcBase2, each stage also
    // taking the source channel ch1.
    Use(EnumTestConfig(kStandardSignal, L"CalcBase2(ch1,calcamax(ch1,calcbase(ch1,cappeakdet(ch1,0.3))))"));
}

void CalcBulk::Test::RegisterTests()
{
    AddEnumSubTests("Norvex::Enum::CalcBulk::Test", true);
}

void CalcBulk::Test::Configure()
{
    Use(EnumTestConfig(kStandardSignal,
                       L"CalcBulk(ch1,CalcBase2(ch1,calcamax(ch1,calcbase(ch1,cappeakdet(ch1,0.3)))))"));
}

void EventData::Test::RegisterTests()
{
    AddEnumSubTests("Norvex::Enum::EventData::Test", true);
}

void EventData::Test::Configure()
{
    // The detector runs as the calculated channel vch1; the expression reads its events.
    EnumTestConfig config;
    // Starting from the defaults, the channel's formula, flag and rate must each be added here.
    // vch1 resolves to the first entry of mCalcExpressions, so the detector has to stay first in
    // that list.
    config.mArithString = L"CalcBase2(ch1,calcamax(ch1,calcbase(ch1,vch1)))";
    config.mChannelExpressions.push_back(kStandardSignal);
    config.mCalcExpressions.push_back(L"cappeakdet(ch1,0.3)");
    config.mChannelFlags.push_back(0);
    config.mNumRecords = 1;
    config.mNumSamplesToTest = 23110;
    config.mChannelRates.push_back(1000.0);
    Use(std::move(config));
}

} // namespace Norvex::Enum
