// Searches in one event chunk and across the chunks of a cached record.
#include "engine/CachedRecordArray.h"
#include "engine/EventChunk.h"

#include <gtest/gtest.h>

namespace {

using EEH::CachedRecord;
using Event = NX::Enum::EventFCalc;

// Only the tick is set here, so a case that must tell events with equal ticks apart has to mark
// them itself, as the next test does with mCount.
Event At(int32_t tick)
{
    Event e;
    e.mTick = tick;
    return e;
}

EEH::EventChunk<Event> ChunkOf(std::initializer_list<int32_t> ticks)
{
    EEH::EventChunk<Event> chunk;
    for (int32_t t : ticks)
        chunk.Insert(At(t));
    return chunk;
}

// None of the events inserted in these tests has this tick, so a failed search cannot be mistaken
// for a found event.
constexpr int32_t kNone = -999;

struct ChunkCase
{
    int32_t t;
    int32_t forwards; // kNone: not found
    int32_t backwards;
};

} // namespace

TEST(EventChunk, FindsAtOrAfterAndAtOrBeforeATick)
{
    const auto chunk = ChunkOf({30, 10, 20}); // inserted out of order: kept sorted
    // A tick that holds an event is found in both directions: 20 gives 20 and 20. Between events
    // the directions part: 25 gives 30 forwards and 20 backwards. Outside the events one direction
    // has nothing left, as with 5 backwards and 35 forwards.
    const ChunkCase cases[] = {
        {20, 20, 20}, {25, 30, 20}, {5, 10, kNone}, {35, kNone, 30}, {10, 10, 10}, {30, 30, 30}, {11, 20, 10},
    };
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.t);
        Event out;
        // The tick in out is read only after Find returned true, so the test relies on nothing
        // about out when the search fails.
        EXPECT_EQ(chunk.Find(c.t, true, out) ? out.mTick : kNone, c.forwards);
        EXPECT_EQ(chunk.Find(c.t, false, out) ? out.mTick : kNone, c.backwards);
    }
    Event out;
    EXPECT_FALSE(ChunkOf({}).Find(0, true, out));
    EXPECT_FALSE(ChunkOf({}).Find(0, false, out));
}

TEST(EventChunk, EqualTicksGiveTheFirstAtTheStartAndOtherwiseTheLast)
{
    // mCount tells the equal ticks apart: tick 10 gets counts 0 and 1, tick 20 gets 10, 11 and 12.
    // The group at the very start answers with its first event, the group at 20 with its last one,
    // count 12, whichever way the search goes.
    EEH::EventChunk<Event> chunk;
    for (int32_t i = 0; i < 2; ++i) {
        Event e = At(10);
        e.mCount = i;
        chunk.Insert(e);
    }
    for (int32_t i = 0; i < 3; ++i) {
        Event e = At(20);
        e.mCount = 10 + i;
        chunk.Insert(e);
    }
    chunk.Insert(At(30));
    Event out;
    ASSERT_TRUE(chunk.Find(10, true, out));
    EXPECT_EQ(out.mCount, 0);
    ASSERT_TRUE(chunk.Find(20, true, out));
    EXPECT_EQ(out.mCount, 12);
    ASSERT_TRUE(chunk.Find(20, false, out));
    EXPECT_EQ(out.mCount, 12);
}

TEST(EventChunk, RecordSearchGoesOnAcrossChunkBorders)
{
    CachedRecord record;
    // A chunk spans 16384 ticks, so 100 falls into chunk 0, 16384 is the first tick of chunk 1,
    // and 40000 and 40010 share chunk 2, which begins at 32768.
    for (int32_t t : {100, 16384, 40000, 40010})
        ASSERT_TRUE(record.AddEvent(At(t)));
    // A negative tick belongs to no chunk and is refused; the chunk count checked next shows that
    // it left nothing behind.
    EXPECT_FALSE(record.AddEvent(At(-1)));
    ASSERT_EQ(record.GetChunkCount(), 3u);
    EXPECT_EQ(record.GetChunk(0)->GetCount(), 1u);
    EXPECT_EQ(record.GetChunk(1)->GetCount(), 1u);
    EXPECT_EQ(record.GetChunk(2)->GetCount(), 2u);

    const ChunkCase cases[] = {
        {16000, 16384, 100},                           // forwards from chunk 0 into chunk 1
        {16385, 40000, 16384},                         // forwards from chunk 1 into chunk 2
        {40005, 40010, 40000}, {-5, 100, kNone},       // before the record: from the first chunk
        {50, 100, kNone},      {100000, kNone, 40010}, // beyond the last chunk: backwards from the last
        {32767, 40000, 16384},                         // the last tick of chunk 1
    };
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.t);
        Event out;
        EXPECT_EQ(record.FindForward(c.t, out) ? out.mTick : kNone, c.forwards);
        EXPECT_EQ(record.FindBackward(c.t, out) ? out.mTick : kNone, c.backwards);
    }
}

TEST(EventChunk, RecordSearchSkipsEmptyChunks)
{
    CachedRecord record;
    record.AddEvent(At(100));
    record.AddEvent(At(3 * 16384 + 7)); // chunks 1 and 2 stay empty
    Event out;
    // Tick 200 lies in chunk 0 but after its only event, so the search has to pass two empty
    // chunks to reach chunk 3.
    ASSERT_TRUE(record.FindForward(200, out));
    EXPECT_EQ(out.mTick, 3 * 16384 + 7);
    // This is the first tick of chunk 3, seven before its only event, so the backward search finds
    // nothing there and must walk through chunks 2 and 1 down to chunk 0.
    ASSERT_TRUE(record.FindBackward(3 * 16384, out));
    EXPECT_EQ(out.mTick, 100);
}
