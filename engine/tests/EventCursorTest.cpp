/*
 * Exercises the cursor that reads typed event records out of a stream through a small buffer.
 * Scripted streams serve prepared records and log the Next and Find calls they get, so the tests
 * can check both what the cursor delivers and what it asked for. A reading loop tests HasData,
 * takes GetEvent and then calls Advance. The request end limits how far the cursor reads for now,
 * while the hard end helps decide whether it has finished. A seek stays inside the buffer where it
 * can and otherwise goes to the stream.
 */
#include "ScriptedSources.h"
#include "engine/EventBCalcMax.h"
#include "engine/EventWrapper.h"

#include <gtest/gtest.h>

using namespace EngineTest;
using NX::Enum::EventBCalcBase;
using NX::Enum::EventBCalcMax;
using NX::Enum::EventPkStm;

namespace {

// The value is ten times the tick, so a test can tell from the value alone which record it was
// given: 500.0 belongs to tick 50.
std::vector<EventPkStm> Peaks(std::initializer_list<int32_t> ticks)
{
    std::vector<EventPkStm> v;
    for (int32_t t : ticks) {
        EventPkStm e;
        e.mTick = t;
        e.mValue = t * 10.0;
        e.mKind = EventPkStm::kPeak;
        v.push_back(e);
    }
    return v;
}

// Reads until HasData fails and leaves the cursor standing there, so a second call after raising
// the request end returns just the events that follow. Before each Advance, the position must
// equal the tick of the current event.
template <class T> std::vector<int32_t> ReadTicks(EEH3::EventWrapperEx<T>& cursor)
{
    std::vector<int32_t> ticks;
    while (cursor.HasData()) {
        const T e = cursor.GetEvent();
        EXPECT_EQ(cursor.GetPosition(), e.mTick);
        ticks.push_back(e.mTick);
        cursor.Advance();
    }
    return ticks;
}

} // namespace

TEST(EventCursor, ReadsEightRecordsAtATimeUpToTheRequestEnd)
{
    std::vector<EventPkStm> peaks;
    // The ticks run from 3 to 98 in steps of 5. Twelve of the twenty lie below the request end of
    // 60, which leaves the eight from 63 to 98 for the second read.
    for (int32_t t = 0; t < 20; ++t)
        peaks.push_back(Peaks({t * 5 + 3})[0]);
    auto stream = ScriptedEventStream::Of(peaks);
    EEH3::EventWrapperEx<EventPkStm> cursor(&stream);
    EXPECT_EQ(cursor.GetRecordSize(), 24);
    cursor.SetRequestEnd(60);
    cursor.SetHardEnd(200);

    const auto ticks = ReadTicks(cursor);
    ASSERT_EQ(ticks.size(), 12u); // 3, 8, ... 58
    EXPECT_EQ(ticks.back(), 58);
    ASSERT_GE(stream.mNextCalls.size(), 2u);
    // One request asks for eight records of 24 bytes, so the twelve events need at least two
    // calls.
    EXPECT_EQ(stream.mNextCalls[0].bytes, 8u * 24u);
    EXPECT_EQ(stream.mNextCalls[0].endTick, 60);
    // Not at end: the stream only looked up to tick 60, below the hard end.
    EXPECT_FALSE(cursor.IsAtEnd());

    cursor.SetRequestEnd(kRecordEndOffset);
    EXPECT_EQ(ReadTicks(cursor).size(), 8u);
    EXPECT_TRUE(cursor.IsAtEnd()); // the stream answered S_FALSE
    EXPECT_EQ(cursor.GetPosition(), kRecordEndOffset);
}

TEST(EventCursor, EndsWhenTheStreamLooksPastTheHardEnd)
{
    // With the open flag the stream answers S_OK even when it has no more records, so the end has
    // to follow from the tick it looked up to, compared with the hard end.
    auto stream = ScriptedEventStream::Of(Peaks({5}), /*open*/ true);
    EEH3::EventWrapperEx<EventPkStm> cursor(&stream);
    cursor.SetHardEnd(100);
    cursor.SetRequestEnd(50);
    EXPECT_EQ(ReadTicks(cursor), (std::vector<int32_t>{5}));
    EXPECT_FALSE(cursor.IsAtEnd()); // S_OK, next tick 50 < 100: more may come

    cursor.SetRequestEnd(100);
    // No event is delivered here, yet the cursor finishes: having looked as far as the hard end is
    // enough, without an S_FALSE from the stream.
    EXPECT_FALSE(cursor.HasData());
    EXPECT_TRUE(cursor.IsAtEnd()); // next tick 100 >= hard end
}

TEST(EventCursor, StepsByTheStreamsRecordSize)
{
    // A later stage's records read through an earlier stage's type: the cursor sees the
    // first 48 bytes of each 72-byte record.
    std::vector<EventBCalcMax> records(11);
    // Eleven records are more than one buffer of eight, so the step between records must also hold
    // across a refill. Every field gets a value derived from i, which makes a read at a wrong
    // offset visible.
    for (int i = 0; i < 11; ++i) {
        records[i].mTick = 100 + i;
        records[i].mStimulusTick = i;
        records[i].mBaseline = static_cast<float>(i) * 0.5f;
        records[i].mMaxTick = 1000 + i;
    }
    auto stream = ScriptedEventStream::Of(records);
    EEH3::EventWrapperEx<EventBCalcBase> cursor(&stream);
    // The step is the stream's 72 bytes and not the 48 of the cursor's own type; with 48, the
    // second event would begin inside the first record.
    EXPECT_EQ(cursor.GetRecordSize(), 72);
    int i = 0;
    while (cursor.HasData()) {
        const EventBCalcBase e = cursor.GetEvent();
        EXPECT_EQ(e.mTick, 100 + i);
        EXPECT_EQ(e.mStimulusTick, i);
        EXPECT_EQ(e.mBaseline, static_cast<float>(i) * 0.5f);
        ++i;
        cursor.Advance();
    }
    EXPECT_EQ(i, 11);
    EXPECT_EQ(stream.mNextCalls[0].bytes, 8u * 72u);
}

TEST(EventCursor, ShorterStreamRecordsFillOnlyTheirBytes)
{
    std::vector<KVTEventBase> records(3);
    // These records are shorter than EventPkStm. The ticks 10 and 20 come out right only if the
    // cursor steps by the stream's record size instead of its own type's.
    for (int i = 0; i < 3; ++i)
        records[i] = KVTEventBase{10 * i, 0.25f, 1.5};
    auto stream = ScriptedEventStream::Of(records);
    EEH3::EventWrapperEx<EventPkStm> cursor(&stream);
    const auto ticks = ReadTicks(cursor);
    EXPECT_EQ(ticks, (std::vector<int32_t>{0, 10, 20}));
}

TEST(EventCursor, SeekBetweenBufferedRecordsLandsOnTheLaterOne)
{
    auto stream = ScriptedEventStream::Of(Peaks({10, 20, 30, 40, 50}));
    EEH3::EventWrapperEx<EventPkStm> cursor(&stream);
    // This call fills the buffer with all five events. The seeks that follow, backwards as well as
    // forwards, are then served from it, which is why no Find and just one Next are logged at the
    // end.
    ASSERT_TRUE(cursor.HasData());
    cursor.Seek(25);
    EXPECT_EQ(cursor.GetPosition(), 30);
    cursor.Seek(10);
    EXPECT_EQ(cursor.GetPosition(), 10);
    cursor.Seek(50);
    EXPECT_EQ(cursor.GetEvent().mValue, 500.0);
    EXPECT_TRUE(stream.mFinds.empty());
    EXPECT_EQ(stream.mNextCalls.size(), 1u);
}

TEST(EventCursor, SeekOutsideTheBufferFindsInTheStream)
{
    auto stream = ScriptedEventStream::Of(Peaks({10, 20, 30, 40, 50, 60, 70, 80, 90, 100}));
    EEH3::EventWrapperEx<EventPkStm> cursor(&stream);
    ASSERT_TRUE(cursor.HasData()); // holds 10 .. 80
    // The last buffered tick is 80, so 95 cannot be answered from the buffer.
    cursor.Seek(95);
    ASSERT_EQ(stream.mFinds.size(), 1u);
    const auto& f = stream.mFinds[0];
    EXPECT_EQ(f.direction, 0);
    EXPECT_EQ(f.from, 95);
    EXPECT_EQ(f.lower, 0);
    // The upper bound is one tick past the target, 95 + 1. The event at 100 lies beyond that bound
    // and is still the next one read.
    EXPECT_EQ(f.upper, 96);
    EXPECT_EQ(ReadTicks(cursor), (std::vector<int32_t>{100}));
    EXPECT_TRUE(cursor.IsAtEnd());

    // A seek back before the hard end clears the end.
    cursor.Seek(5);
    EXPECT_FALSE(cursor.IsAtEnd());
    // All ten events come back, including those the buffer had already let go.
    EXPECT_EQ(ReadTicks(cursor).size(), 10u);
}

TEST(EventCursor, SeekPastTheLastEventEndsTheCursor)
{
    auto stream = ScriptedEventStream::Of(Peaks({10, 20}));
    EEH3::EventWrapperEx<EventPkStm> cursor(&stream);
    cursor.Seek(500); // the stream's Find reaches the end of the record
    EXPECT_TRUE(cursor.IsAtEnd());
    EXPECT_EQ(cursor.GetPosition(), kRecordEndOffset);

    cursor.SetHardEnd(300);
    // A seek to the hard end itself finishes the cursor without asking the stream: the single
    // logged Find is the one from the seek to 500.
    cursor.Seek(300);
    EXPECT_TRUE(cursor.IsAtEnd());
    EXPECT_EQ(stream.mFinds.size(), 1u);
}

TEST(EventCursor, WithoutAStreamTheCursorIsAtEnd)
{
    PlainUnknown plain;
    // A null object and an object without an event stream must behave alike: seeking and setting a
    // start are harmless calls that leave the cursor at its end.
    for (IUnknown* object : {static_cast<IUnknown*>(nullptr), static_cast<IUnknown*>(&plain)}) {
        EEH3::EventWrapperEx<EventPkStm> cursor(object);
        EXPECT_TRUE(cursor.IsAtEnd());
        EXPECT_FALSE(cursor.HasData());
        EXPECT_EQ(cursor.GetPosition(), kRecordEndOffset);
        cursor.Seek(10);
        cursor.SetStartPosition(10);
        EXPECT_FALSE(cursor.HasData());
        HostSampleTiming info{};
        cursor.GetEventTypeInfo(&info);
        // The structure starts zeroed, so the 1 must have been written by the call.
        EXPECT_EQ(info.p, 1);
        EXPECT_EQ(info.o, 0.0);
    }
}

TEST(EventCursor, AStreamWithAnUnusableRecordSizeGivesNoInput)
{
    // With a record size of 0 there is no step from one record to the next. The cursor gives the
    // stream up before asking it for any data.
    ScriptedEventStream stream(0, false);
    EEH3::EventWrapperEx<EventPkStm> cursor(&stream);
    EXPECT_TRUE(cursor.IsAtEnd());
    EXPECT_FALSE(cursor.Advance());
    EXPECT_TRUE(stream.mNextCalls.empty());
}

namespace {
// What the test's lookup answers, whatever stream it is asked about. The test below sets it before
// installing the lookup and clears it after putting the framework's own one back, so no later test
// meets a pointer to its local object.
StartRecorder* gModuleFace = nullptr;
ICalcEnum* LookupForTest(IEnumEventEx*)
{
    return gModuleFace;
}
} // namespace

TEST(EventCursor, StartPositionUsesTheModulesOwnFaceOrFinds)
{
    auto stream = ScriptedEventStream::Of(Peaks({10, 20}));
    StartRecorder calc(&stream);
    stream.mCalcFace = &calc; // a foreign stream may answer ICalcEnum too: still Find
    {
        // The inner scopes end the cursors' lives before the reference count is checked at the end
        // of the test.
        EEH3::EventWrapperEx<EventPkStm> cursor(&stream);
        cursor.SetStartPosition(15);
        EXPECT_TRUE(cursor.IsStarted());
        ASSERT_EQ(stream.mFinds.size(), 1u);
        EXPECT_EQ(stream.mFinds[0].from, 15);
        // The lower bound is the start tick itself, whereas the Find made by a Seek has 0 there.
        EXPECT_EQ(stream.mFinds[0].lower, 15);
        EXPECT_EQ(stream.mFinds[0].upper, 16);
        EXPECT_TRUE(calc.mStarts.empty());
        HostSampleTiming info{};
        cursor.GetEventTypeInfo(&info);
        EXPECT_EQ(info.p, 3);
    }
    gModuleFace = &calc;
    // The framework's own lookup is put back afterwards: the tests after this one rely on it.
    const EEH3::ModuleCalcEnumLookup framework = EEH3::SetModuleCalcEnumLookup(&LookupForTest);
    {
        EEH3::EventWrapperEx<EventPkStm> cursor(&stream);
        cursor.SetStartPosition(15);
        // Once the lookup gives a face for the stream, the start goes to that face and the number
        // of Finds stays at the one made by the first cursor.
        EXPECT_EQ(calc.mStarts, (std::vector<long>{15}));
        EXPECT_EQ(stream.mFinds.size(), 1u);
    }
    EEH3::SetModuleCalcEnumLookup(framework);
    gModuleFace = nullptr;
    // Both cursors are gone, so a count of 1 shows that they gave back every reference they took.
    EXPECT_EQ(stream.mRefs, 1u);
}
