// The functions that deliver events and that the nine self-checks leave out, run through the
// same routines with configurations of our own: every routine passes for each. CacheSelector
// and PSCacheSelector are not among them: they read the calculation cache that only the
// analysis document fills, so on their own they deliver no events to check.
#include "engine/EventFCalc.h"
#include "engine/EventPkStm.h"
#include "engine/KVTEventBase.h"
#include "hostclient/SourceDataObject.h"
#include "platform/hostapi/SelfCheckSeed.h"
#include "selfcheck/FormulaDataAdder.h"
#include "selfcheck/GenericHelper.h"
#include "selfcheck/StandardRoutines.h"
#include "selfcheck/TestGetter.h"
#include "selfcheck/tests/SelfCheckTestHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The standard signal of the self-checks: sharp peaks of rising height every 2 pi / 5 s.
const wchar_t* const kPeakSignal = L"1/(0.01+(1-sin(5*t)))^2 * 0.0001 + "
                                   L"threshold(sin(5*t - 2.5),.5)*(sin(5*t-2.5)-0.5)*(1+ 0.1*t)";
// The stimulus detector's signal in the self-checks: a 10 rad/s sine of amplitude 5.
const wchar_t* const kStimulusSignal = L"5*sin(10*t)";
const wchar_t* const kStimuli = L"ERStimDet(ch1,8,1000,2000,0,0)";

struct OtherFunction
{
    const char* name;
    const wchar_t* channel;
    std::wstring expression;
    long eventSize;
    // The routines that run, each with the configuration.
    std::vector<std::pair<const char*, std::function<void(const EnumTestConfig&)>>> routines;
};

template <class E> std::vector<std::pair<const char*, std::function<void(const EnumTestConfig&)>>> Routines()
{
    using Checks = stdtests::GenericHelper<E>;
    const auto size = static_cast<int32_t>(sizeof(E));
    return {{"TestNextOffline", [=](const EnumTestConfig& c) { stdtests::TestNextOffline(c, size); }},
            {"TestNextOnline", [=](const EnumTestConfig& c) { stdtests::TestNextOnline(c, size); }},
            {"BounceTest", [](const EnumTestConfig& c) { Checks::BounceTest(c, false); }},
            {"BounceTest reusing", [](const EnumTestConfig& c) { Checks::BounceTest(c, true); }},
            {"OnlineOfflineComparison", [](const EnumTestConfig& c) { Checks::OnlineOfflineComparison(c); }},
            {"TestFind", [](const EnumTestConfig& c) { Checks::TestFind(c); }},
            {"TestSetSourcesEdulane", [](const EnumTestConfig& c) { Checks::TestSetSourcesEdulane(c); }}};
}

template <class E> OtherFunction Function(const char* name, const wchar_t* channel, std::wstring expression)
{
    return {name, channel, std::move(expression), static_cast<long>(sizeof(E)), Routines<E>()};
}

// The same without the find check, for a function that gives one event per record (the find
// check needs three in one record).
template <class E>
OtherFunction OneEventPerRecord(const char* name, const wchar_t* channel, std::wstring expression)
{
    OtherFunction function = Function<E>(name, channel, std::move(expression));
    std::erase_if(function.routines,
                  [](const auto& routine) { return std::string(routine.first) == "TestFind"; });
    return function;
}

// The size of the records the expression's enumerator delivers, as it says itself.
long EventSizeOf(const EnumTestConfig& config)
{
    const ComRef<IHostRecordData> data = stdtests::NewDataObject();
    const auto adder = ComRef<FormulaDataAdder>::Adopt(new FormulaDataAdder(data.Get()));
    adder->AddRecord(config.mChannelExpressions, 2000, 1000.0, 0.0);
    stdtests::TestGetter getter(data.Get());
    long size = -1;
    if (getter.CreateEnum(config.mEnumID, config.mArithString) &&
        getter.SetSources(stdtests::TickPosition(0, 0)))
        if (const ComRef<IEnumEventEx> stream = getter.Stream())
            stream->GetEventSize(&size);
    return size;
}

TEST(OtherFunctions, PassEveryRoutineWithConfigurationsOfOurOwn)
{
    SelfCheckTests::HostWithFunctions();
    SetEnvironmentVariableW(kSelfCheckSeedVariable, L"77");
    const std::wstring detector = L"cappeakdet(ch1,0.3)";
    const std::wstring baseline = L"calcbase(ch1," + detector + L")";
    const std::wstring bulk = L"CalcBulk(ch1,CalcBase2(ch1,calcamax(ch1," + baseline + L")))";
    const std::wstring spikes = L"pspeakdet(ch1," + std::wstring(kStimuli) + L",0.5,10)";
    const OtherFunction functions[] = {
        Function<NX::Enum::EventPkStm>("CAPPWF", kPeakSignal, L"cappwf(ch1," + baseline + L",0.001)"),
        OneEventPerRecord<NX::Enum::EventPkStm>("ERStimSOB", kStimulusSignal, L"erstimsob(50,0,0,0,0)"),
        Function<NX::Enum::EventPkStm>("ERPeakDet", kStimulusSignal,
                                       L"erpeakdet(ch1," + std::wstring(kStimuli) + L",0.0005,2.5,50)"),
        Function<NX::Enum::EventPkStm>("PSPeakDet", kStimulusSignal, spikes),
        Function<NX::Enum::EventFCalc>("PSCalcBase", kStimulusSignal, L"pscalc(ch1," + spikes + L")"),
        Function<SelectorEvent>("Selector", kPeakSignal, L"selector(" + bulk + L",3)"),
        Function<NX::Enum::EventPkStm>("PeakVantConvert", kPeakSignal, L"pvc(ch1,vydetect(ch1,3,1),0,0,0,0)"),
        // The record ends rising through the threshold: its last cycle peaks on its last sample.
        Function<NX::Enum::EventPkStm>("PeakVantConvert, a cycle at the last sample", L"sin(5*t)",
                                       L"pvc(ch1,vydetect(ch1,-0.5,0),0,0,0,0)"),
    };
    for (const OtherFunction& function : functions) {
        const EnumTestConfig config(function.channel, function.expression);
        EXPECT_EQ(function.eventSize, EventSizeOf(config)) << function.name;
        for (const auto& [routine, run] : function.routines)
            EXPECT_EQ(L"(no failure)", SelfCheckTests::FailureOf([&] { run(config); }))
                << function.name << " " << routine;
    }
}

} // namespace
