// "CacheSelector" and "PSCacheSelector" over cache entries that the test puts in: one event
// per cached peak at its tick, valued by the chosen parameter times the factor.
#include "engine/GenericCacheSelector.h"
#include "engine/KVTEventBase.h"
#include "engine/tests/CacheTestData.h"
#include "engine/tests/EnumeratorTestSources.h"

#include "base/String.h"
#include "host/data/DataFile.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

#include <vector>

using namespace CacheTest;
using NX::Enum::CacheSelector::CacheSelectorEnum;
using NX::Enum::CacheSelector::PSCacheSelectorEnum;

namespace {

constexpr int kHeightId = 5;

// Each test gets a data file of its own, and the cache is reached through that file, so entries
// put in by one test are not seen by the next.
class CacheSelectorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnumeratorTest::InstallFakeTypeRegistry();
        mFile = ComRef<Host::DataFile>::Adopt(new Host::DataFile);
    }

    IHostDataFile* DataFile() const { return static_cast<IHostDataFile*>(mFile.Get()); }

    // Record 1 of the newest bulk entry holds these events.
    void Cache(std::initializer_list<Event> events, int32_t record = 1)
    {
        // The entry is filled first and then handed to the file's coordinator; the test neither
        // changes nor frees it afterwards.
        CacheListItemType* entry = MakeEntry(0);
        for (const Event& e : events)
            entry->mRecordArray->GetRecord(record)->AddEvent(e);
        EEH::BulkCacheCoordinator::GetOrCreate(DataFile())->AppendEntry(entry);
    }

    // A selector made by the class object for the data file, set up for record 1.
    template <class Selector = CacheSelectorEnum>
    ComRef<IEnumEventEx> MakeSelector(const wchar_t* arguments = L"0 5 1000", long record = 1)
    {
        ICalcEnum* calc = nullptr;
        EXPECT_EQ(Selector::GetClass().CreateEnum(DataFile(), &calc), S_OK);
        // Takes over the reference that CreateEnum returned and drops it on return. The selector
        // lives on through the reference that QueryInterface put into the returned stream.
        auto owned = ComRef<ICalcEnum>::Adopt(calc);
        long flags = 0;
        EXPECT_EQ(calc->SetArgumentText(KVT::String(arguments).GetInterfaceAddRef(), &flags), S_OK);
        EXPECT_EQ(flags, 0x40000000);
        // No sources are passed, since the events come from the cache of the data file; 0.001 is
        // the length of a tick in seconds.
        EXPECT_EQ(calc->Initialise(record, 0, nullptr, nullptr, 0.001, 0), S_OK);
        ComRef<IEnumEventEx> events;
        EXPECT_EQ(calc->QueryInterface(IID_IEnumEventEx, events.OutVoid()), S_OK);
        return events;
    }

    ComRef<Host::DataFile> mFile;
};

struct Pulled
{
    HRESULT hr;
    std::vector<SelectorEvent> events;
    long next;
};

// Makes one Next call with space for the given number of events, at 16 bytes each. The count and
// the next tick start at 99 and -7, so a call that leaves either unwritten is noticed. The buffer
// has one element more than Next is told about, which also keeps it non-empty for a room of 0.
Pulled Pull(IEnumEventEx* e, ULONG room, long endTick)
{
    std::vector<SelectorEvent> buffer(room + 1);
    ULONG count = 99;
    long next = -7;
    const HRESULT hr = e->Next(room * 16, endTick, buffer.data(), &count, &next);
    buffer.resize(count);
    return {hr, buffer, next};
}

std::vector<int32_t> TicksOf(const std::vector<SelectorEvent>& events)
{
    std::vector<int32_t> ticks;
    for (const SelectorEvent& e : events)
        ticks.push_back(e.mTick);
    return ticks;
}

// The pointer is borrowed: callers must not release it and may use it only while they hold the
// stream.
ICalcEnum* CalcOf(IEnumEventEx* e)
{
    ICalcEnum* calc = nullptr;
    e->QueryInterface(IID_ICalcEnum, reinterpret_cast<void**>(&calc));
    calc->Release(); // the stream's reference keeps it
    return calc;
}

} // namespace

TEST_F(CacheSelectorFixture, ReadsTheArgumentTextAndWritesItBack)
{
    struct Case
    {
        const wchar_t* text;
        int32_t analysisType, calcIndex;
        double factor;
    };
    // The first two numbers are rounded to the nearest integer: 2.6 becomes 3, 4.4 becomes 4 and
    // the half in 32.5 goes up to 33. The factor is kept as it is.
    const Case cases[] = {
        {L"2.6 4.4 1000", 3, 4, 1000.0},
        {L"1 32.5 0.25", 1, 33, 0.25},
        {L"5", 5, 0, 0.0}, // what cannot be read gives 0
        {L"", 0, 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.analysisType << ' ' << c.calcIndex << ' ' << c.factor);
        auto events = MakeSelector(c.text);
        // The cast down is valid because the fixture made this object from the same class.
        auto* selector = static_cast<CacheSelectorEnum*>(CalcOf(events.Get()));
        EXPECT_EQ(selector->GetAnalysisType(), c.analysisType);
        EXPECT_EQ(selector->GetCalcIndex(), c.calcIndex);
        EXPECT_EQ(selector->GetConvertFactor(), c.factor);

        // The written text is not compared itself. It is given to a second selector, which must
        // arrive at the same three values, so the format may change as long as it can be read
        // back.
        IAutoKVTString* text = nullptr;
        ASSERT_EQ(selector->GetArgumentText(&text), S_OK);
        auto copy = MakeSelector(KVT::String(text).ToWString().c_str());
        text->Release();
        auto* again = static_cast<CacheSelectorEnum*>(CalcOf(copy.Get()));
        EXPECT_EQ(again->GetAnalysisType(), c.analysisType);
        EXPECT_EQ(again->GetCalcIndex(), c.calcIndex);
        EXPECT_EQ(again->GetConvertFactor(), c.factor);
    }
}

TEST_F(CacheSelectorFixture, DeliversTheChosenValueTimesTheFactorAtEachCachedPeak)
{
    // The third argument is the peak's fraction of a tick. The event goes to the nearest whole
    // tick and keeps the signed rest, so 200 + 0.25 stays at 200 while 300 + 0.6 moves on to 301.
    Cache({PeakAt(100, 2.5f), PeakAt(200, 4.0f, 0.25f), PeakAt(300, 1.0f, 0.6f)});
    auto events = MakeSelector(L"0 5 1000");
    const Pulled all = Pull(events.Get(), 10, kRecordEndOffset);
    EXPECT_EQ(all.hr, S_OK);
    ASSERT_EQ(TicksOf(all.events), (std::vector<int32_t>{100, 200, 301}));
    EXPECT_EQ(all.events[0].mValue, 2500.0);
    EXPECT_EQ(all.events[1].mValue, 4000.0);
    EXPECT_EQ(all.events[1].mTickFraction, 0.25f);
    // 300.6 rounds to 301, 0.4 before it.
    EXPECT_NEAR(all.events[2].mTickFraction, -0.4f, 1e-6);
    // Running out of cached events is no failure: the answer stays S_OK and the next tick is the
    // end that was asked for.
    EXPECT_EQ(all.next, kRecordEndOffset);

    // Another parameter of the same peaks: the count (id 1) of an event that has none set.
    auto counts = MakeSelector(L"0 1 2");
    const Pulled c = Pull(counts.Get(), 1, kRecordEndOffset);
    ASSERT_EQ(c.events.size(), 1u);
    // The expected value comes from a fresh event, so the test holds whatever an unset count reads
    // as. The factor is applied to that value like to any other.
    EXPECT_EQ(c.events[0].mValue, static_cast<double>(Event().GetValue(1)) * 2.0);
}

TEST_F(CacheSelectorFixture, NextStopsAtTheEndTickOrAFullBuffer)
{
    Cache({PeakAt(100), PeakAt(200)});
    auto events = MakeSelector();
    ICalcEnum* calc = CalcOf(events.Get());

    Pulled p = Pull(events.Get(), 10, 150);
    EXPECT_EQ(TicksOf(p.events), (std::vector<int32_t>{100}));
    EXPECT_EQ(p.next, 150);

    // Reading moves the selector's position, so it is set back before each new case.
    calc->SetStartPosition(0);
    p = Pull(events.Get(), 1, 201);
    EXPECT_EQ(TicksOf(p.events), (std::vector<int32_t>{100}));
    // A full buffer ends the call early, and the position is then one past the last delivered
    // tick, 100 + 1. The next call goes on from there without repeating the event at 100.
    EXPECT_EQ(p.next, 101);
    p = Pull(events.Get(), 1, 201);
    EXPECT_EQ(TicksOf(p.events), (std::vector<int32_t>{200}));
    EXPECT_EQ(p.next, 201);

    // An event at end tick - 1 is delivered, one at the end tick is not.
    calc->SetStartPosition(0);
    EXPECT_EQ(TicksOf(Pull(events.Get(), 10, 201).events), (std::vector<int32_t>{100, 200}));
    calc->SetStartPosition(0);
    p = Pull(events.Get(), 10, 200);
    EXPECT_EQ(TicksOf(p.events), (std::vector<int32_t>{100}));
    EXPECT_EQ(p.next, 200);

    // 40 bytes hold two events.
    calc->SetStartPosition(0);
    std::vector<SelectorEvent> buffer(4);
    ULONG count = 0;
    long next = 0;
    Cache({PeakAt(100), PeakAt(200), PeakAt(300)});
    // Two events take 32 of the 40 bytes, and the 8 left over are too few for a third. The next
    // tick is again one past the last event, 201.
    EXPECT_EQ(events->Next(40, kRecordEndOffset, buffer.data(), &count, &next), S_OK);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(next, 201);
}

TEST_F(CacheSelectorFixture, NextAndFindGoOnAcrossChunks)
{
    Cache({PeakAt(100), PeakAt(16384), PeakAt(40000)});
    auto events = MakeSelector();
    // Tick 16000 lies in the first chunk after its only event, so reading has to go on in the
    // second chunk and then the third.
    CalcOf(events.Get())->SetStartPosition(16000);
    EXPECT_EQ(TicksOf(Pull(events.Get(), 10, kRecordEndOffset).events), (std::vector<int32_t>{16384, 40000}));

    long position = 0;
    EXPECT_EQ(events->Find(0, 16385, 0, kRecordEndOffset), S_OK);
    events->GetPosition(&position);
    EXPECT_EQ(position, 40000);
    // Tick 39999 shares a chunk with 40000, which is too late for a backward search, so the answer
    // comes from the chunk before.
    EXPECT_EQ(events->Find(1, 39999, 0, kRecordEndOffset), S_OK);
    events->GetPosition(&position);
    EXPECT_EQ(position, 16384);
}

TEST_F(CacheSelectorFixture, FindAnswersWhetherTheEventLiesWithinTheBound)
{
    Cache({PeakAt(100), PeakAt(200)});
    auto events = MakeSelector();
    struct Case
    {
        long direction, from, lower, upper;
        HRESULT hr;
        long position;
    };
    // Backwards, the lower bound decides; forwards, the upper one. An event outside the bound
    // gives S_FALSE but still moves the position to it: from 150 back with a lower bound of 120
    // the result is S_FALSE at 100. S_FALSE alone therefore does not mean that there is no event.
    const Case cases[] = {
        {1, 150, 120, 0, S_FALSE, 100},  {1, 150, 50, 0, S_OK, 100},
        {1, 50, 0, 0, S_FALSE, 0}, // nothing before: position 0
        {0, 150, 0, 180, S_FALSE, 200},  {0, 150, 0, 250, S_OK, 200},
        {0, 250, 0, 1000, S_FALSE, 250}, // nothing after: position stays at the tick
        {2, 150, 0, 250, S_OK, 200},     // only direction 1 searches backwards
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.direction << " from " << c.from);
        EXPECT_EQ(events->Find(c.direction, c.from, c.lower, c.upper), c.hr);
        long position = -1;
        EXPECT_EQ(events->GetPosition(&position), S_OK);
        EXPECT_EQ(position, c.position);
    }
    // Find keeps no event: Next looks it up again from the position.
    events->Find(0, 150, 0, 250);
    // The position is inclusive: Find stopped at 200, and the event at 200 is the first one
    // delivered.
    EXPECT_EQ(TicksOf(Pull(events.Get(), 10, kRecordEndOffset).events), (std::vector<int32_t>{200}));
}

TEST_F(CacheSelectorFixture, AnEmptyCacheGivesNoEvents)
{
    auto events = MakeSelector();
    Pulled p = Pull(events.Get(), 10, 5000);
    EXPECT_EQ(p.hr, S_OK);
    EXPECT_TRUE(p.events.empty());
    EXPECT_EQ(p.next, 5000);
    // Unlike Next, which answers S_OK with no events, Find reports an empty cache with S_FALSE in
    // both directions.
    EXPECT_EQ(events->Find(0, 0, 0, kRecordEndOffset), S_FALSE);
    EXPECT_EQ(events->Find(1, 100, 0, kRecordEndOffset), S_FALSE);

    // Another record of a filled cache is empty too, and so is the other kind's cache.
    Cache({PeakAt(100)}, 3);
    // The temporary selector lives until the end of the full expression, so it outlasts the Pull
    // that reads from it.
    EXPECT_TRUE(Pull(MakeSelector(L"0 5 1", 1).Get(), 10, kRecordEndOffset).events.empty());
    EXPECT_EQ(Pull(MakeSelector(L"0 5 1", 3).Get(), 10, kRecordEndOffset).events.size(), 1u);
    EXPECT_TRUE(
        Pull(MakeSelector<PSCacheSelectorEnum>(L"0 5 1", 3).Get(), 10, kRecordEndOffset).events.empty());
}

TEST(CacheSelector, WithoutADataFileReadsRecordZeroOfNoCache)
{
    EnumeratorTest::InstallFakeTypeRegistry();
    ICalcEnum* calc = nullptr;
    ASSERT_EQ(CacheSelectorEnum::GetClass().CreateEnum(nullptr, &calc), S_OK);
    auto owned = ComRef<ICalcEnum>::Adopt(calc);
    // Record 4 is asked for, but without a data file there is no coordinator and the record stays
    // 0. The tick interval is taken over all the same, as the end of the test shows.
    EXPECT_EQ(calc->Initialise(4, 0, nullptr, nullptr, 0.5, 0), S_OK);
    auto* selector = static_cast<CacheSelectorEnum*>(calc);
    EXPECT_EQ(selector->GetRecord(), 0);
    EXPECT_EQ(selector->GetCoordinator(), nullptr);
    auto* events = static_cast<IEnumEventEx*>(selector);
    const Pulled p = Pull(events, 4, 77);
    EXPECT_EQ(p.hr, S_OK);
    EXPECT_TRUE(p.events.empty());
    EXPECT_EQ(p.next, 77);
    double interval = 0;
    EXPECT_EQ(calc->GetTickInterval(&interval, nullptr), S_OK);
    EXPECT_EQ(interval, 0.5);
}

TEST_F(CacheSelectorFixture, ACloneDeliversTheSameEventsFromTheSamePosition)
{
    Cache({PeakAt(100, 1.0f), PeakAt(200, 2.0f), PeakAt(300, 3.0f)});
    auto events = MakeSelector(L"0 5 10");
    // Moves the original off its start before it is cloned, so that a clone which began at 0 would
    // give itself away by delivering the event at 100.
    Pull(events.Get(), 1, kRecordEndOffset); // stands at 101

    IEnumEventEx* cloned = nullptr;
    ASSERT_EQ(events->CloneEnum(&cloned), S_OK);
    auto clone = ComRef<IEnumEventEx>::Adopt(cloned);
    IUnknown* plain = nullptr;
    ASSERT_EQ(CalcOf(events.Get())->Clone(nullptr, &plain), S_OK);
    ComRef<IEnumEventEx> second;
    ASSERT_EQ(plain->QueryInterface(IID_IEnumEventEx, second.OutVoid()), S_OK);
    // CloneEnum and Clone each hand over a reference. This one can go once the stream face holds
    // its own.
    plain->Release();

    // All three deliver both events although they are read one after the other, so each has its
    // own position. The last value, 3.0 times 10, shows that the arguments were copied too.
    for (IEnumEventEx* e : {events.Get(), clone.Get(), second.Get()}) {
        const Pulled p = Pull(e, 10, kRecordEndOffset);
        EXPECT_EQ(TicksOf(p.events), (std::vector<int32_t>{200, 300}));
        ASSERT_EQ(p.events.size(), 2u);
        EXPECT_EQ(p.events[1].mValue, 30.0);
    }
    // Each holds its own reference to the one coordinator: the list's and three selectors'.
    auto* coordinator = EEH::BulkCacheCoordinator::GetOrCreate(DataFile());
    // AddRef returns the new count: one for the list, three for the selectors and one for this
    // very call, which the Release below takes back. The pointer from GetOrCreate adds none.
    EXPECT_EQ(coordinator->AddRef(), 5u);
    coordinator->Release();
}

TEST_F(CacheSelectorFixture, AnAggregatedSelectorClonesIntoTheGivenOuterObject)
{
    Cache({PeakAt(100)});
    // The outer object is a plain stand-in: the aggregate's faces count on it.
    EnumeratorTest::SampleSource outer(std::make_shared<const std::vector<float>>());
    // CreateEnumAggregated returns the selector's inner object, whose reference count is its own.
    // It is what keeps the selector alive, whereas the faces obtained from it count on the outer
    // object.
    IUnknown* inner = nullptr;
    ASSERT_EQ(CacheSelectorEnum::GetClass().CreateEnumAggregated(&outer, DataFile(), &inner), S_OK);
    ComRef<ICalcEnum> calc;
    ASSERT_EQ(inner->QueryInterface(IID_ICalcEnum, calc.OutVoid()), S_OK);
    calc->SetArgumentText(KVT::String(L"0 5 3").GetInterfaceAddRef(), nullptr);
    calc->Initialise(1, 0, nullptr, nullptr, 0.001, 0);

    IUnknown* copy = nullptr;
    ASSERT_EQ(calc->Clone(&outer, &copy), S_OK);
    ComRef<IEnumEventEx> copyEvents;
    ASSERT_EQ(copy->QueryInterface(IID_IEnumEventEx, copyEvents.OutVoid()), S_OK);
    const Pulled p = Pull(copyEvents.Get(), 4, kRecordEndOffset);
    EXPECT_EQ(TicksOf(p.events), (std::vector<int32_t>{100}));
    // PeakAt gives a height of 1 when none is named, and the factor 3 set before the cloning makes
    // it 3.0.
    EXPECT_EQ(p.events[0].mValue, 3.0);
    // The faces have to go first, while the objects behind them still exist. Releasing the inner
    // objects then brings each count to 0, which shows that neither the copy nor the original is
    // held by anyone else.
    copyEvents.Reset();
    calc.Reset();
    EXPECT_EQ(copy->Release(), 0u);
    EXPECT_EQ(inner->Release(), 0u);
}
