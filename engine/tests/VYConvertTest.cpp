// "PeakVantConvert" over a scripted event stream standing in for the sibling extension's
// cycle events, and a scripted channel.
#include "engine/VYConvert.h"
#include "engine/EventPkStm.h"
#include "engine/KVTEventBase.h"
#include "engine/tests/EnumeratorTestSources.h"
#include "engine/tests/ScriptedSources.h"

#include "base/String.h"
#include "platform/hostapi/ComRef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace EngineTest;
using NX::Enum::EventPkStm;
using NX::Enum::VYConvert;

namespace {

KVTEventBase Cycle(int32_t tick, float fraction = 0.0f, double value = 1.0)
{
    KVTEventBase e;
    e.mTick = tick;
    e.mTickFraction = fraction;
    e.mValue = value;
    return e;
}

// The converter as the host drives it: made by its class object, given its limits, and
// initialised per record over the scripted channel and cycle events.
class ConverterFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnumeratorTest::InstallFakeTypeRegistry();
        ICalcEnum* calc = nullptr;
        ASSERT_EQ(VYConvert::GetClass().CreateEnum(nullptr, &calc), S_OK);
        mCalc = ComRef<ICalcEnum>::Adopt(calc);
        mConverter = static_cast<VYConvert*>(calc);
        mEvents = static_cast<IEnumEventEx*>(mConverter);
    }

    void SetLimits(const wchar_t* text)
    {
        long flags = 0;
        ASSERT_EQ(mCalc->SetArgumentText(KVT::String(text).GetInterfaceAddRef(), &flags), S_OK);
        EXPECT_EQ(flags, 0x40000000);
    }

    // calcFace: the stream answers ICalcEnum (an object's faces stay what they are while it is
    // a source).
    void Initialise(long record, std::vector<KVTEventBase> cycles, bool open = false, bool calcFace = true)
    {
        mCycles = ScriptedEventStream::Of(cycles, open);
        mCycles.mCalcFace = calcFace ? &mStarts : nullptr;
        IUnknown* sources[2] = {&mChannel, &mCycles};
        ASSERT_EQ(mCalc->Initialise(record, 2, sources, nullptr, 0.001, 0), S_OK);
    }

    struct Pulled
    {
        HRESULT hr;
        std::vector<EventPkStm> events;
        long next;
    };
    Pulled Pull(ULONG room = 16, long endTick = kRecordEndOffset, IEnumEventEx* from = nullptr)
    {
        std::vector<EventPkStm> buffer(room);
        ULONG count = 99;
        long next = -7;
        const HRESULT hr = (from ? from : mEvents)->Next(room * 24, endTick, buffer.data(), &count, &next);
        buffer.resize(count);
        return {hr, buffer, next};
    }
    static std::vector<int32_t> Ticks(const Pulled& p)
    {
        std::vector<int32_t> ticks;
        for (const EventPkStm& e : p.events)
            ticks.push_back(e.mTick);
        return ticks;
    }

    ScriptedFloatEnum mChannel{Ramp(1000)}; // sample i is i / 2
    ScriptedEventStream mCycles{16, false};
    StartRecorder mStarts{&mCycles};
    ComRef<ICalcEnum> mCalc;
    VYConvert* mConverter = nullptr;
    IEnumEventEx* mEvents = nullptr;
};

} // namespace

TEST_F(ConverterFixture, RoundsEventTimesToTicksAndReadsTheChannelAtTheCycleTick)
{
    SetLimits(L"0 0 0 0"); // the whole recording
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Initialise(5, {Cycle(100, 0.4f), Cycle(100, 0.6f), Cycle(200, 0.0f, nan), Cycle(300, 0.0f, 0.0),
                   Cycle(400, 0.0f, inf), Cycle(2000, 0.25f)});
    const Pulled p = Pull();
    EXPECT_EQ(p.hr, S_FALSE);
    EXPECT_EQ(p.next, kRecordEndOffset);
    ASSERT_EQ(Ticks(p), (std::vector<int32_t>{100, 101, 300, 2000}));
    EXPECT_FLOAT_EQ(p.events[0].mTickFraction, 0.4f);
    EXPECT_NEAR(p.events[1].mTickFraction, -0.4f, 1e-6);
    // Valued at the cycle's own tick (100), not the rounded one; -1 where the channel ends.
    const double values[] = {50.0, 50.0, 150.0, -1.0};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(p.events[i].mValue, values[i]);
        EXPECT_EQ(p.events[i].mKind, EventPkStm::kPeak);
    }
}

TEST_F(ConverterFixture, DeliversOnlyCyclesWithinTheLimits)
{
    SetLimits(L"1 50 2 500");
    struct Case
    {
        long record;
        std::vector<int32_t> delivered;
        bool pastEnd;
    };
    const std::vector<KVTEventBase> cycles = {Cycle(40), Cycle(60), Cycle(400), Cycle(500), Cycle(600)};
    const Case cases[] = {
        {0, {}, false},
        {1, {60, 400, 500, 600}, false},
        {2, {40, 60, 400}, true},
        {3, {}, true}, // past the end record from the start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        Initialise(c.record, cycles);
        const Pulled p = Pull();
        EXPECT_EQ(Ticks(p), c.delivered);
        // Past the end limit or at the end of the inner stream: the record's end either way.
        EXPECT_EQ(p.hr, S_FALSE);
        EXPECT_EQ(p.next, kRecordEndOffset);
        EXPECT_EQ(mConverter->IsPastEnd(), c.pastEnd);
    }
}

TEST_F(ConverterFixture, ThePastEndMarkHoldsUntilAFind)
{
    SetLimits(L"1 50 2 500");
    Initialise(2, {Cycle(400), Cycle(500), Cycle(600)});
    EXPECT_EQ(Ticks(Pull()), (std::vector<int32_t>{400}));
    const size_t callsBefore = mCycles.mNextCalls.size();
    const Pulled after = Pull();
    EXPECT_EQ(after.hr, S_FALSE);
    EXPECT_TRUE(after.events.empty());
    EXPECT_EQ(after.next, kRecordEndOffset);
    EXPECT_EQ(mCycles.mNextCalls.size(), callsBefore); // the inner stream is not asked
    long position = 0;
    EXPECT_EQ(mEvents->GetPosition(&position), S_OK);
    EXPECT_EQ(position, kRecordEndOffset);

    // SetStartPosition leaves the mark; Find clears it and is passed on as it is.
    EXPECT_EQ(mCalc->SetStartPosition(0), S_OK);
    EXPECT_TRUE(mConverter->IsPastEnd());
    EXPECT_EQ(mEvents->Find(0, 0, 0, kRecordEndOffset), S_OK);
    ASSERT_EQ(mCycles.mFinds.size(), 1u);
    EXPECT_EQ(mCycles.mFinds[0].upper, kRecordEndOffset);
    EXPECT_FALSE(mConverter->IsPastEnd());
    mEvents->GetPosition(&position);
    EXPECT_EQ(position, 400);
    EXPECT_EQ(Ticks(Pull()), (std::vector<int32_t>{400}));
}

TEST_F(ConverterFixture, KeepsTheInnerStreamsPace)
{
    SetLimits(L"1 50 2 500");
    Initialise(1, {Cycle(40), Cycle(60), Cycle(70), Cycle(80)});
    // Room for two: the inner stream is asked for two records, then for the one whose place
    // the skipped cycle took.
    Pulled p = Pull(2);
    EXPECT_EQ(Ticks(p), (std::vector<int32_t>{60, 70}));
    EXPECT_EQ(p.hr, S_OK);
    ASSERT_EQ(mCycles.mNextCalls.size(), 2u);
    EXPECT_EQ(mCycles.mNextCalls[0].bytes, 32u);
    EXPECT_EQ(mCycles.mNextCalls[1].bytes, 16u);
    EXPECT_EQ(p.next, 80);

    // The inner stream's end of the record is S_FALSE, below an end tick, without one, and
    // when the last cycle fills the buffer.
    p = Pull(4, 5000);
    EXPECT_EQ(Ticks(p), (std::vector<int32_t>{80}));
    EXPECT_EQ(p.hr, S_FALSE);
    EXPECT_EQ(p.next, kRecordEndOffset);
    Initialise(1, {Cycle(80)});
    p = Pull(4, kRecordEndOffset);
    EXPECT_EQ(p.hr, S_FALSE);
    EXPECT_EQ(p.next, kRecordEndOffset);
    Initialise(1, {Cycle(80)});
    p = Pull(1, kRecordEndOffset);
    EXPECT_EQ(Ticks(p), (std::vector<int32_t>{80}));
    EXPECT_EQ(p.hr, S_FALSE);
    EXPECT_EQ(p.next, kRecordEndOffset);

    // An open record: the inner stream reached the end tick, so the converter did too.
    Initialise(1, {Cycle(80)}, true);
    p = Pull(4, 5000);
    EXPECT_EQ(p.hr, S_OK);
    EXPECT_EQ(p.next, 5000);

    // Not even one record fits.
    ULONG count = 9;
    long next = 0;
    EventPkStm one;
    EXPECT_EQ(mEvents->Next(23, 5000, &one, &count, &next), E_INVALIDARG);
    EXPECT_EQ(count, 0u);
}

namespace {

// A record still being sampled: cycles up to a tick are there, the rest is yet to come.
class GrowingStream : public ScriptedEventStream
{
public:
    GrowingStream(std::vector<KVTEventBase> cycles, long availableUntil)
        : ScriptedEventStream(Of(cycles, true)), mAvailableUntil(availableUntil)
    {
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG bytes, long endTick, void* buffer, ULONG* count,
                                   long* nextTick) override
    {
        return ScriptedEventStream::Next(bytes, std::min(endTick, mAvailableUntil), buffer, count, nextTick);
    }
    long mAvailableUntil;
};

} // namespace

TEST_F(ConverterFixture, StopsWhereTheInnerStreamsDataEndsForNow)
{
    SetLimits(L"0 0 0 0");
    GrowingStream cycles({Cycle(10), Cycle(20), Cycle(300)}, 150);
    IUnknown* sources[2] = {&mChannel, &cycles};
    ASSERT_EQ(mCalc->Initialise(0, 2, sources, nullptr, 0.001, 0), S_OK);
    // Fewer records than asked, short of the end tick: one inner call, S_OK at tick 150.
    Pulled p = Pull(8, 5000);
    EXPECT_EQ(Ticks(p), (std::vector<int32_t>{10, 20}));
    EXPECT_EQ(p.hr, S_OK);
    EXPECT_EQ(p.next, 150);
    EXPECT_EQ(cycles.mNextCalls.size(), 1u);

    cycles.mAvailableUntil = kRecordEndOffset;
    cycles.mOpen = false;
    p = Pull(8, 5000);
    EXPECT_EQ(Ticks(p), (std::vector<int32_t>{300}));
    EXPECT_EQ(p.hr, S_FALSE);
    // The stream dies with the test: the converter lets go of it first.
    EXPECT_EQ(mCalc->ReleaseSources(), S_OK);
    EXPECT_EQ(cycles.mRefs, 1u);
}

TEST_F(ConverterFixture, ReadsAndWritesItsLimits)
{
    struct Case
    {
        const wchar_t* text;
        int32_t startRecord, startTick, endRecord, endTick;
    };
    const Case cases[] = {
        {L"1 50 2 500", 1, 50, 2, 500},
        {L"0 0 0 0", 0, 0, kRecordEndOffset, kRecordEndOffset},
        {L"", 0, 0, kRecordEndOffset, kRecordEndOffset},
        {L"-1 -1 -1 -1", 0, 0, kRecordEndOffset, kRecordEndOffset},
        {L"0 0 3 0", 0, 0, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startRecord << ' ' << c.startTick << ' ' << c.endRecord);
        SetLimits(c.text);
        IAutoKVTString* text = nullptr;
        ASSERT_EQ(mCalc->GetArgumentText(&text), S_OK);
        const std::wstring written = KVT::String(text).ToWString();
        text->Release();
        SetLimits(L"7 7 7 7");
        SetLimits(written.c_str());
        EXPECT_EQ(mConverter->GetLimitStartRecord(), c.startRecord);
        EXPECT_EQ(mConverter->GetLimitStartTick(), c.startTick);
        EXPECT_EQ(mConverter->GetLimitEndRecord(), c.endRecord);
        EXPECT_EQ(mConverter->GetLimitEndTick(), c.endTick);
    }
}

TEST_F(ConverterFixture, SetStartPositionMovesTheInnerStreamThroughItsCalcFace)
{
    SetLimits(L"0 0 0 0");
    Initialise(0, {Cycle(10)});
    EXPECT_EQ(mCalc->SetStartPosition(300), S_OK);
    EXPECT_EQ(mStarts.mStarts, (std::vector<long>{300}));
    Initialise(0, {Cycle(10)}, false, false);
    EXPECT_EQ(mCalc->SetStartPosition(400), E_FAIL);
    EXPECT_EQ(mStarts.mStarts.size(), 1u);
}

TEST_F(ConverterFixture, PlainClonesNeedInitialisingWhileAnAggregatesCloneGoesOn)
{
    SetLimits(L"0 0 0 0");
    Initialise(0, {Cycle(10), Cycle(20), Cycle(30)});

    IUnknown* plain = nullptr;
    ASSERT_EQ(mCalc->Clone(nullptr, &plain), S_OK);
    auto* plainConverter = static_cast<VYConvert*>(static_cast<ICalcEnum*>(plain));
    EXPECT_EQ(plainConverter->GetInnerStream(), nullptr);
    EXPECT_EQ(plainConverter->GetLimitEndRecord(), kRecordEndOffset);
    EXPECT_TRUE(Pull(4, kRecordEndOffset, plainConverter).events.empty());
    plain->Release();
    IEnumEventEx* cloned = nullptr;
    ASSERT_EQ(mEvents->CloneEnum(&cloned), S_OK);
    EXPECT_EQ(static_cast<VYConvert*>(cloned)->GetInnerStream(), nullptr);
    cloned->Release();

    // An aggregated converter's copy shares the inner stream and goes on where it stands.
    EnumeratorTest::SampleSource outer(std::make_shared<const std::vector<float>>());
    IUnknown* innerUnknown = nullptr;
    ASSERT_EQ(VYConvert::GetClass().CreateEnumAggregated(&outer, nullptr, &innerUnknown), S_OK);
    ComRef<ICalcEnum> aggregate;
    ASSERT_EQ(innerUnknown->QueryInterface(IID_ICalcEnum, aggregate.OutVoid()), S_OK);
    aggregate->SetArgumentText(KVT::String(L"0 0 0 0").GetInterfaceAddRef(), nullptr);
    IUnknown* sources[2] = {&mChannel, &mCycles};
    ASSERT_EQ(aggregate->Initialise(0, 2, sources, nullptr, 0.001, 0), S_OK);
    auto* aggregateConverter = static_cast<VYConvert*>(aggregate.Get());
    EXPECT_EQ(Ticks(Pull(1, kRecordEndOffset, aggregateConverter)), (std::vector<int32_t>{10}));

    IUnknown* copy = nullptr;
    ASSERT_EQ(aggregate->Clone(&outer, &copy), S_OK);
    ComRef<IEnumEventEx> copyEvents;
    ASSERT_EQ(copy->QueryInterface(IID_IEnumEventEx, copyEvents.OutVoid()), S_OK);
    EXPECT_EQ(Ticks(Pull(1, kRecordEndOffset, copyEvents.Get())), (std::vector<int32_t>{20}));
    EXPECT_EQ(Ticks(Pull(1, kRecordEndOffset, aggregateConverter)), (std::vector<int32_t>{30}));
    copyEvents.Reset();
    aggregate.Reset();
    EXPECT_EQ(copy->Release(), 0u);
    EXPECT_EQ(innerUnknown->Release(), 0u);
}

TEST_F(ConverterFixture, PassesOnTheInnerStreamsTimingAndTheGivenUnits)
{
    SetLimits(L"0 0 0 0");
    mCycles = ScriptedEventStream::Of(std::vector<KVTEventBase>{Cycle(10)});
    IKVTString* units = KVT::String(L"ms").GetInterfaceAddRef();
    PlainUnknown first;
    IUnknown* extras[2] = {&first, units};
    IUnknown* sources[2] = {&mChannel, &mCycles};
    ASSERT_EQ(mCalc->Initialise(0, 2, sources, extras, 0.002, 0), S_OK);

    double interval = 0;
    IAutoKVTString* given = nullptr;
    EXPECT_EQ(mCalc->GetTickInterval(&interval, &given), S_OK);
    EXPECT_EQ(interval, 0.002);
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(KVT::String(given).ToWString(), L"ms");
    given->Release();

    HostSampleTiming timing{};
    EXPECT_EQ(mCalc->GetEventTypeInfo(&timing), S_OK);
    EXPECT_EQ(timing.o, 0.5); // the scripted stream's
    long value = 0;
    mEvents->GetEventSize(&value);
    EXPECT_EQ(value, 24);
    mCalc->GetCapabilities(&value);
    EXPECT_EQ(value, 0x10000000);
    mCalc.Reset(); // the converter lets go of the units object
    units->Release();
}

TEST_F(ConverterFixture, ReadsOnlyTheSourcesItIsGiven)
{
    SetLimits(L"0 0 0 0");
    mCycles = ScriptedEventStream::Of(std::vector<KVTEventBase>{Cycle(10)});
    IUnknown* sources[2] = {&mChannel, &mCycles};
    ASSERT_EQ(mCalc->Initialise(0, 1, sources, nullptr, 0.001, 0), S_OK);
    EXPECT_EQ(mConverter->GetInnerStream(), nullptr);
    EXPECT_EQ(mCycles.mRefs, 1u);
    EXPECT_TRUE(Pull().events.empty());
}
