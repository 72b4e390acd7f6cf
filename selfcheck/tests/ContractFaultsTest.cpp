// The contract checks and standard routines against faulty enumerators: the stand-in host's
// "Scripted" function breaks one part of the contract at a time, and each check must fail
// with its condition and message, while the faultless enumerator passes every routine.
#include "engine/EventPkStm.h"
#include "platform/hostapi/SelfCheckSeed.h"
#include "selfcheck/DeterministicChecks.h"
#include "selfcheck/ETB.h"
#include "selfcheck/GenericHelper.h"
#include "selfcheck/StandardRoutines.h"
#include "selfcheck/TestGetter.h"
#include "selfcheck/tests/ScriptedFunction.h"
#include "selfcheck/tests/SelfCheckTestHost.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace {

using namespace ScriptedTests;
using Peaks = stdtests::GenericHelper<NX::Enum::EventPkStm>;

// An ETB to hand the deterministic checks; they only read the configuration they are given.
class FaultedEnumSelfCheck : public ETB
{
protected:
    // Lists nothing, because the checks are called directly and no runner asks this object for its
    // sub-tests.
    void RegisterTests() override {}
};

// The values serve as indexes into the names in RoutineName, so the order here and there must
// agree. A new routine also needs its case in Run and its place in kEveryRoutine.
enum class Routine {
    Offline,
    Online,
    Bounce,
    DeterministicBounce,
    OnlineOffline,
    Find,
    DeterministicFind,
    SetSourcesAtTheEnd,
};

const char* RoutineName(Routine routine)
{
    static const char* const names[] = {"TestNextOffline",         "TestNextOnline",          "BounceTest",
                                        "DeterministicBounceTest", "OnlineOfflineComparison", "TestFind",
                                        "DeterministicFindTest",   "TestSetSourcesEdulane"};
    // The enumerators count up from 0, so Routine::Find, the sixth, has value 5 and picks
    // "TestFind".
    return names[static_cast<int>(routine)];
}

// Gives the tests a host that knows the scripted function, a configuration for a chosen fault, and
// one entry point to the eight routines. Run lets a failed check's exception pass through; the
// tests wrap it in FailureOf to get the text.
class ContractFaults : public testing::Test
{
protected:
    // Runs once, before the first test of the suite, so the tests share one registered class
    // object and one seed. What the scripted function records is shared too, which is why tests
    // that read StartTicks or EndTicks clear them first.
    static void SetUpTestSuite()
    {
        Host::Framework& framework = SelfCheckTests::HostWithFunctions().GetFramework();
        auto* scripted = new ScriptedFunctionClass;
        EXPECT_EQ(S_OK, framework.Objects().RegisterClassObject(static_cast<ICalcEnumClass2*>(scripted)));
        // Gives up the reference that came with new, after the framework has been handed the
        // object.
        scripted->Release();
        // The generic bounce and find draw from a fixed seed, never from the clock.
        SetEnvironmentVariableW(kSelfCheckSeedVariable, L"20260101");
    }

    // The scripted enumerator with one fault over a channel of 32599 ticks per record.
    static EnumTestConfig Config(int fault)
    {
        // The fault's number travels as the second argument of the enumerator's expression: fault
        // 3 gives "scripted(ch1,3)". Choosing a fault therefore needs no state outside the
        // configuration.
        EnumTestConfig config(L"sin(t)", L"scripted(ch1," + std::to_wstring(fault) + L")");
        // The expression reads ch1 alone, so no calculated channel is needed, and AddCalcChannels
        // returns at once for an empty list.
        config.mCalcExpressions.clear();
        return config;
    }

    static void Run(Routine routine, const EnumTestConfig& config)
    {
        // Made anew for each call, though just the two deterministic checks take it; the other
        // routines work from the configuration alone.
        FaultedEnumSelfCheck test;
        switch (routine) {
        case Routine::Offline:
            // The standard routines know events only as bytes and need the record's size, while
            // the helpers get the event type as a template argument.
            return stdtests::TestNextOffline(config, sizeof(NX::Enum::EventPkStm));
        case Routine::Online:
            return stdtests::TestNextOnline(config, sizeof(NX::Enum::EventPkStm));
        case Routine::Bounce:
            return Peaks::BounceTest(config, false);
        case Routine::DeterministicBounce:
            return Norvex::Enum::DeterministicBounceTest<NX::Enum::EventPkStm>(test, config);
        case Routine::OnlineOffline:
            return Peaks::OnlineOfflineComparison(config);
        case Routine::Find:
            return Peaks::TestFind(config);
        case Routine::DeterministicFind:
            return Norvex::Enum::DeterministicFindTest<NX::Enum::EventPkStm>(test, config);
        case Routine::SetSourcesAtTheEnd:
            return Peaks::TestSetSourcesEdulane(config);
        }
    }
};

// Holds each value of Routine once. A routine left out here would still be run by the fault table,
// but not against the faultless enumerator.
const Routine kEveryRoutine[] = {Routine::Offline,
                                 Routine::Online,
                                 Routine::Bounce,
                                 Routine::DeterministicBounce,
                                 Routine::OnlineOffline,
                                 Routine::Find,
                                 Routine::DeterministicFind,
                                 Routine::SetSourcesAtTheEnd};

// The counterpart of the fault table: a check that failed for any enumerator at all would satisfy
// its row there, and shows up here instead.
TEST_F(ContractFaults, AnEnumeratorThatKeepsTheContractPassesEveryRoutine)
{
    for (const Routine routine : kEveryRoutine)
        EXPECT_EQ(L"(no failure)",
                  SelfCheckTests::FailureOf([&] { Run(routine, Config(kKeepsTheContract)); }))
            << RoutineName(routine);
}

// One expected failure: the routine run with the fault must stop at the named check. The file is a
// base name, as failure texts carry no directories. The condition is plain text and must repeat
// the source's spelling, spaces included: "hr==S_OK" and "hr == S_OK" are different texts.
struct FaultCase
{
    int fault;
    Routine routine;
    const wchar_t* file;
    const wchar_t* condition;
    // A regular expression for the message; empty: the failure has none.
    const wchar_t* message;
};

// A fault may appear in several rows, since each routine meets it at a different check: S_FALSE in
// mid-record breaks the HResult rule offline, the pairing rule online, and leaves the comparison
// without events. Where two checks share a message, as with "Bad HResult from Next.", the
// condition tells them apart. The event texts put the first events at 350.25, 1050.25 and 1750.25,
// that is 700 ticks apart; in 32599 ticks the last one falls at 32550 and is the 47th, which gives
// the count in the row for the lost event.
const FaultCase kFaultCases[] = {
    // The standard routines.
    {kSFalseAt5000, Routine::Offline, L"StandardRoutines.cpp", L"nut==kRecordEndOffset || hr==S_OK",
     L"Bad HResult from Next\\."},
    {kSFalseAt5000, Routine::Online, L"StandardRoutines.cpp", L"hr==S_OK || nut==kRecordEndOffset",
     L"S_FALSE and kRecordEndOffset must go together\\."},
    {kFailureCode, Routine::Offline, L"StandardRoutines.cpp", L"hr==S_OK || hr==S_FALSE",
     L"Bad HResult from Next\\."},
    {kFailureCode, Routine::Online, L"StandardRoutines.cpp", L"hr==S_OK || hr==S_FALSE",
     L"Unexpected HResult from Next"},
    {kPastTheEndTick, Routine::Offline, L"StandardRoutines.cpp", L"nut<=endTick || nut==kRecordEndOffset",
     L"Bad nextUnexaminedTick from Next\\."},
    {kThreeAtATime, Routine::Offline, L"StandardRoutines.cpp",
     L"nRetd == numbufelems || nut == endTick || nut == kRecordEndOffset",
     L"nRetd and nextUnexaminedTick inconsistent in Next\\."},
    {kNeverEnds, Routine::Offline, L"StandardRoutines.cpp", L"preventinfiniteloop<4",
     L"Enumerator isn't returning kRecordEndOffset at end of record"},
    {kOkAtTheEnd, Routine::Offline, L"StandardRoutines.cpp", L"hr == S_FALSE",
     L"Enumerators should return S_FALSE when out of data and not filling\\."},
    {kPastTheTicksGiven, Routine::Online, L"StandardRoutines.cpp", L"nut==kRecordEndOffset || nut <= itot",
     L"NextUnusedTick returned by Next is bad\\."},
    {kRoundsUpWhileFilling, Routine::Online, L"StandardRoutines.cpp",
     L"nut<=numsamples || nut==kRecordEndOffset", L""},
    {kNoEventStream, Routine::Offline, L"StandardRoutines.cpp", L"theenum",
     L"The enumerator under test gave no event stream to read .*"},
    {kRefusesItsArguments, Routine::Online, L"StandardRoutines.cpp", L"theenum",
     L"The enumerator under test gave no event stream to read .*"},
    // Online against offline.
    {kSFalseAt5000, Routine::OnlineOffline, L"GenericHelper.cpp", L"vec.size()>0",
     L"OnlineOffline Comparison needs some events to work with\\."},
    {kLosesTheLastOnline, Routine::OnlineOffline, L"GenericHelper.cpp", L"ndx==vec.size()",
     L"Offline found 47 events, but online found 46 events!"},
    {kExtraOnline, Routine::OnlineOffline, L"GenericHelper.cpp", L"vec.size() > ndx+i", L""},
    {kDiffersOnline, Routine::OnlineOffline, L"GenericHelper.cpp", L"EventHelper::same(buf[i],vec[ndx+i])",
     L"Event #0 differs between online and offline \\(\\[350\\.25, 1\\.35\\] vs \\[350\\.25, "
     L"0\\.35\\]\\)\\."},
    // Bounces.
    {kBounceOffByATick, Routine::DeterministicBounce, L"GenericHelper.cpp", L"tp1 == tp2",
     L"Bounce gave different result! Peak was at (\\d+), but bouncing put it at \\d+\\."},
    {kBounceOffByAFraction, Routine::DeterministicBounce, L"GenericHelper.cpp", L"fabs( to1 - to2 ) < 0.01",
     L""},
    {kBounceFindsNothing, Routine::Bounce, L"GenericHelper.cpp", L"n>0", L""},
    {kNoEvents, Routine::Bounce, L"GenericHelper.cpp", L"nn>0", L""},
    {kNoSources, Routine::Bounce, L"GenericHelper.cpp", L"edg.GetRecordData<TBufType>(i,results[i])", L""},
    {kNoEventStream, Routine::Bounce, L"GenericHelper.cpp",
     L"edg.CreateEnum(config.mEnumID, config.mArithString)", L""},
    {kRefusesItsArguments, Routine::Bounce, L"GenericHelper.cpp",
     L"edg.CreateEnum(config.mEnumID, config.mArithString)", L""},
    // Finds.
    {kTwoEvents, Routine::Find, L"GenericHelper.cpp", L"vec.size() > 2",
     L"EventEnumTestFind Comparison needs > 2 events to work with\\."},
    {kTwoEvents, Routine::DeterministicFind, L"GenericHelper.cpp", L"vec.size()>2",
     L"EventEnumTestFind Comparison needs some events to work with\\."},
    {kFindSkipsForwards, Routine::DeterministicFind, L"GenericHelper.cpp", L"nPos == pos1",
     L"Find fails to find known event going forwards\\."},
    {kFindSkipsBackwards, Routine::DeterministicFind, L"GenericHelper.cpp", L"nPos == pos0",
     L"Find fails to find known event going backwards\\."},
    {kFindNeverForwards, Routine::DeterministicFind, L"GenericHelper.cpp", L"hr==S_OK", L""},
    {kFindAlwaysFinds, Routine::DeterministicFind, L"GenericHelper.cpp", L"hr==S_FALSE", L""},
    {kMissStaysBehind, Routine::DeterministicFind, L"GenericHelper.cpp", L"nPos>pos0 && nPos<=pos1", L""},
    {kMissBackwardsBehind, Routine::DeterministicFind, L"GenericHelper.cpp", L"nPos>pos0 && nPos<=pos1",
     L"Bad position returned by Find when going backwards and no event found\\."},
    {kStartIgnored, Routine::Find, L"GenericHelper.cpp", L"startpos==numsamples-1", L""},
    {kNoPositionAtStart, Routine::Find, L"GenericHelper.cpp", L"theenum->GetPosition(&startpos)==S_OK", L""},
    {kMissesLastFromEnd, Routine::Find, L"GenericHelper.cpp", L"pos==vec[vec.size()-1].GetPosition()", L""},
    {kNoPositionFromEnd, Routine::Find, L"GenericHelper.cpp", L"theenum->GetPosition(&pos)==S_OK", L""},
    // The last tick of a record.
    {kStartIgnored, Routine::SetSourcesAtTheEnd, L"GenericHelper.cpp", L"posok",
     L"Incorrect position after SetSources \\(0 instead of 16999 in record with 17000 ticks\\)\\."},
    {kNoSourcesInside, Routine::SetSourcesAtTheEnd, L"GenericHelper.cpp",
     L"edg2.SetSources(TickPosition(0,ticknum))", L""},
    {kRefusesItsArguments, Routine::SetSourcesAtTheEnd, L"GenericHelper.cpp",
     L"edg1.CreateEnum(config.mEnumID, config.mArithString)", L""},
    {kNoSources, Routine::SetSourcesAtTheEnd, L"GenericHelper.cpp", L"edg1.GetRecordData<TBufType>(0,vec)",
     L""},
    {kNoSources, Routine::Offline, L"StandardRoutines.cpp", L"theenum",
     L"The enumerator under test gave no event stream to read .*"},
    // Enumerators that never move on: each loop gives up within its bound instead of hanging.
    {kFullForever, Routine::Offline, L"StandardRoutines.cpp", L"stalled<kMaxStalledAnswers",
     L"Next answered 100 times in a row without moving on\\."},
    {kStuckAtTheEndTick, Routine::Offline, L"StandardRoutines.cpp", L"stalled<kMaxStalledAnswers",
     L"Next answered 100 times in a row without moving on\\."},
    {kRepeatsWhileWaiting, Routine::Online, L"StandardRoutines.cpp", L"stalled<kMaxStalledAnswers",
     L"Next answered 100 times in a row without moving on\\."},
    {kEndlessAtTheEnd, Routine::Bounce, L"GenericHelper.cpp", L"edg.GetRecordData<TBufType>(i,results[i])",
     L""},
    // The record read one event per call against the same record read 100 at a time.
    {kLosesWhenFull, Routine::OnlineOffline, L"GenericHelper.cpp", L"EventHelper::same(one[0],vec[ndx])",
     L"Event #1 differs when read one at a time \\(\\[1750\\.25, 1\\.75\\] vs \\[1050\\.25, "
     L"1\\.05\\]\\)\\."},
    {kRepeatsWhenFull, Routine::OnlineOffline, L"GenericHelper.cpp", L"EventHelper::same(one[0],vec[ndx])",
     L"Event #1 differs when read one at a time \\(\\[350\\.25, 0\\.35\\] vs \\[1050\\.25, "
     L"1\\.05\\]\\)\\."},
};

// "file, Line n [condition]" and, with a message, ", [message]".
::testing::AssertionResult IsFailure(const std::wstring& text, const FaultCase& c)
{
    // The condition is to match literally, so each character with a meaning in regular expressions
    // gets a backslash: "vec.size()>0" becomes "vec\.size\(\)>0". Unescaped, the parentheses would
    // form a group and match nothing of the text.
    std::wstring condition;
    for (const wchar_t ch : std::wstring(c.condition)) {
        if (std::wcschr(L"\\^$.|?*+()[]{}", ch))
            condition += L'\\';
        condition += ch;
    }
    // The line number is left open, so that edits to the checked sources do not break the table.
    // It follows that a condition written twice in a routine, like the HResult checks in the two
    // offline loops, is not told apart.
    std::wstring pattern = std::wstring(c.file) + L", Line \\d+ \\[" + condition + L"\\]";
    if (*c.message)
        pattern += L", \\[" + std::wstring(c.message) + L"\\]";
    // The whole text has to match, not just a part of it. A row with an empty message therefore
    // also demands that the failure has none.
    if (std::regex_match(text, std::wregex(pattern)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << testing::PrintToString(text) << " does not match " << testing::PrintToString(pattern);
}

TEST_F(ContractFaults, EachWrongAnswerFailsItsCheckWithConditionAndMessage)
{
    // Goes on after a mismatch, so one run shows all the rows that disagree. A routine that does
    // not fail at all yields "(no failure)", which fits no pattern and is reported as well.
    for (const FaultCase& c : kFaultCases) {
        const std::wstring text = SelfCheckTests::FailureOf([&] { Run(c.routine, Config(c.fault)); });
        EXPECT_TRUE(IsFailure(text, c)) << "fault " << c.fault << " in " << RoutineName(c.routine);
    }
}

TEST_F(ContractFaults, ABounceOffByATickNamesTheOfflineTickThenTheBouncedOne)
{
    const std::wstring text =
        SelfCheckTests::FailureOf([&] { Run(Routine::DeterministicBounce, Config(kBounceOffByATick)); });
    // The matches point into text, which must therefore be a named string that outlives them.
    std::wsmatch ticks;
    // Has to stop the test when nothing is found, as the lines below convert both groups to
    // numbers.
    ASSERT_TRUE(
        std::regex_search(text, ticks, std::wregex(L"Peak was at (\\d+), but bouncing put it at (\\d+)")))
        << testing::PrintToString(text);
    // The first number is the offline tick and the second the bounced one, one tick later: 350 is
    // followed by 351. The next line confirms that the first really is an event's tick, because
    // dividing by the period leaves the first event's place: with events 700 apart from 350 on,
    // 1050 leaves 350.
    EXPECT_EQ(std::stol(ticks[1]) + 1, std::stol(ticks[2]));
    EXPECT_EQ(kFirst, std::stol(ticks[1]) % kPeriod);
}

TEST_F(ContractFaults, MappingPositionsLetsAnEnumeratorEndWithOkAndSkipsTheLastTick)
{
    EnumTestConfig config = Config(kOkAtTheEnd);
    // Turns off the closing checks of the offline routine, the ones that this fault fails in the
    // table above.
    config.mMapPositions = true;
    EXPECT_EQ(L"(no failure)", SelfCheckTests::FailureOf([&] { Run(Routine::Offline, config); }));
    // Nothing is made: not even a fault that breaks every reading reaches a check.
    config = Config(kNoEventStream);
    config.mMapPositions = true;
    EXPECT_EQ(L"(no failure)", SelfCheckTests::FailureOf([&] { Run(Routine::SetSourcesAtTheEnd, config); }));
}

TEST_F(ContractFaults, TheOfflineReadingStartsAtAThirdAndStopsTenTicksBeforeTheEnd)
{
    EnumTestConfig config = Config(kKeepsTheContract);
    // Not divisible by three, so the rounding shows: 26123 / 3 is cut to 8707, and 26123 - 10
    // gives 26113.
    config.mNumSamplesToTest = 26123;
    StartTicks().clear();
    EndTicks().clear();
    Run(Routine::Offline, config);
    ASSERT_FALSE(StartTicks().empty());
    EXPECT_EQ(8707, StartTicks().back()) << testing::PrintToString(StartTicks());
    ASSERT_FALSE(EndTicks().empty());
    // The first end tick recorded belongs to the loop that stops short of the end; the second loop
    // asks for kRecordEndOffset instead.
    EXPECT_EQ(26113, EndTicks()[0]);
}

TEST_F(ContractFaults, TwoHundredTicksOrFewerFailAtOnce)
{
    for (const Routine routine : {Routine::Offline, Routine::Online}) {
        EnumTestConfig config = Config(kKeepsTheContract);
        // The boundary itself: the routines demand more than 200 ticks, so 200 is the largest
        // number refused.
        config.mNumSamplesToTest = 200;
        StartTicks().clear();
        const std::wstring text = SelfCheckTests::FailureOf([&] { Run(routine, config); });
        EXPECT_TRUE(
            SelfCheckTests::NamesCheck(text, L"StandardRoutines.cpp", L"config.mNumSamplesToTest > 200"));
        // No start was recorded, so the check failed before the enumerator was given a position.
        EXPECT_TRUE(StartTicks().empty()) << RoutineName(routine);
    }
}

TEST_F(ContractFaults, TheDeterministicChecksVisitTheSameTicksOnEveryRun)
{
    // Each entry takes the start ticks of both checks, bounce first and then find, so the
    // comparison covers the order of the visits as well as the places.
    std::vector<long> runs[2];
    for (auto& run : runs) {
        StartTicks().clear();
        Run(Routine::DeterministicBounce, Config(kKeepsTheContract));
        Run(Routine::DeterministicFind, Config(kKeepsTheContract));
        run = StartTicks();
    }
    // Two empty lists would be equal too; the count of distinct ticks that follows rules that out.
    EXPECT_EQ(runs[0], runs[1]);
    // Bounces land all over the records, not at one place.
    EXPECT_GT(std::set<long>(runs[0].begin(), runs[0].end()).size(), 20u);
}

} // namespace
