/*
 * Drives the event iterator over a scripted stream and checks which ticks come out, block by
 * block. Reset takes the event size from the stream and sizes a buffer for eight events, but reads
 * nothing; FetchNext then fills the buffer, and Advance steps through it. The end tick, the buffer
 * and the enumerator's position are state of each iterator, so a copy must be able to go on alone.
 */
#include "hostclient/ConstEventIterBase.h"
#include "hostclient/tests/ScriptedEventStream.h"

#include <gtest/gtest.h>

#include <vector>

using HostClientTests::ScriptedEvent;
using HostClientTests::ScriptedEventStream;
using KVTEvent::ConstEventIterBase;

namespace {

// Event i lies at tick first + 10 * i, so Ticks(100, 11) runs from 100 to 200.
std::vector<ScriptedEvent> Ticks(int first, int count)
{
    std::vector<ScriptedEvent> events;
    for (int i = 0; i < count; ++i)
        events.push_back({first + 10 * i, 0.5 * i});
    return events;
}

// Reads the current block to its end before it fetches, because FetchNext replaces whatever is
// left in the buffer. It therefore works both right after Reset and from the middle of a block.
std::vector<LONG> Drain(ConstEventIterBase& it)
{
    std::vector<LONG> ticks;
    for (;;) {
        while (it.HasRecord()) {
            ticks.push_back(ConstEventIterBase::TickOf(it.Current()));
            it.Advance();
        }
        if (!it.FetchNext())
            return ticks;
    }
}

} // namespace

TEST(ConstEventIter, ResetSizesBufferAndFetchReadsBlocksOfEight)
{
    auto* stream = new ScriptedEventStream(Ticks(100, 11), 24);
    ConstEventIterBase it(stream);
    // The iterator holds its own reference, which keeps the stream alive for the checks on it
    // below.
    stream->Release();
    it.Reset();
    EXPECT_EQ(24, it.GetEventSize());
    EXPECT_EQ(8u * 24u, it.mBufferSize);
    EXPECT_FALSE(it.HasRecord());
    EXPECT_EQ(kRecordEndOffset, it.GetEndTick());

    ASSERT_TRUE(it.FetchNext());
    EXPECT_EQ(8u, it.GetCount());
    EXPECT_EQ(8u * 24u, stream->lastBufferBytes);
    EXPECT_EQ(100, ConstEventIterBase::TickOf(it.Current()));
    EXPECT_DOUBLE_EQ(0.0, ConstEventIterBase::ValueOf(it.Current()));
    EXPECT_EQ(S_OK, it.GetLastResult());
    EXPECT_EQ(180, it.GetNextPosition());

    // The three events left, 180 to 200, still count as success although the enumerator answers
    // S_FALSE; only the fetch after them fails.
    ASSERT_TRUE(it.FetchNext());
    EXPECT_EQ(3u, it.GetCount());
    EXPECT_EQ(S_FALSE, it.GetLastResult());
    EXPECT_EQ(kRecordEndOffset, it.GetNextPosition());
    EXPECT_FALSE(it.FetchNext());
    EXPECT_FALSE(it.HasRecord());
}

TEST(ConstEventIter, EndTickBoundsTheBlock)
{
    auto* stream = new ScriptedEventStream(Ticks(0, 6), 16);
    ConstEventIterBase it(stream);
    stream->Release();
    it.Reset();
    it.SetEndTick(25);
    EXPECT_EQ((std::vector<LONG>{0, 10, 20}), Drain(it));
}

TEST(ConstEventIter, CopyInTheMiddleOfABlockDeliversTheSameRemainingRecords)
{
    auto* stream = new ScriptedEventStream(Ticks(0, 12), 24);
    ConstEventIterBase it(stream);
    stream->Release();
    it.Reset();
    ASSERT_TRUE(it.FetchNext());
    it.Advance();
    it.Advance();
    it.Advance();

    // Three of the first eight events are consumed, so both iterators stand at 30 with 80 as next
    // position. With a shared enumerator, draining the original would leave the copy only 30 to
    // 70.
    ConstEventIterBase copy(it);
    EXPECT_NE(it.mBuffer, copy.mBuffer);
    EXPECT_NE(it.GetEnumerator(), copy.GetEnumerator());
    EXPECT_EQ(it.GetCount(), copy.GetCount());
    EXPECT_EQ(it.GetNextPosition(), copy.GetNextPosition());
    // The original goes on and overwrites its buffer; the copy reads its own.
    const std::vector<LONG> expected{30, 40, 50, 60, 70, 80, 90, 100, 110};
    EXPECT_EQ(expected, Drain(it));
    EXPECT_EQ(expected, Drain(copy));
}

TEST(ConstEventIter, CopyOfAnIteratorWithoutEnumeratorIsEmpty)
{
    ConstEventIterBase empty;
    ConstEventIterBase copy(empty);
    EXPECT_EQ(nullptr, copy.GetEnumerator());
    EXPECT_EQ(nullptr, copy.mBuffer);
    EXPECT_FALSE(copy.HasRecord());
    EXPECT_EQ(kRecordEndOffset, copy.GetEndTick());
    EXPECT_FALSE(copy.FetchNext());
}

TEST(ConstEventIter, EventSizeThatGrowsAfterResetResizesTheBuffer)
{
    auto* stream = new ScriptedEventStream(Ticks(0, 20), 16);
    ConstEventIterBase it(stream);
    stream->Release();
    it.Reset();
    ASSERT_TRUE(it.FetchNext());
    EXPECT_EQ(8u * 16u, it.mBufferSize);
    while (it.HasRecord())
        it.Advance();

    // The first block, ticks 0 to 70, is read out before the size changes. The next one must start
    // at 80, and Advance must step by 48 bytes instead of 16 to find 90.
    stream->SetEventSize(48);
    it.UpdateEventSize();
    EXPECT_EQ(48, it.GetEventSize());
    EXPECT_EQ(8u * 48u, it.mBufferSize);
    ASSERT_TRUE(it.FetchNext());
    EXPECT_EQ(8u * 48u, stream->lastBufferBytes);
    EXPECT_EQ(8u, it.GetCount());
    EXPECT_EQ(80, ConstEventIterBase::TickOf(it.Current()));
    it.Advance();
    EXPECT_EQ(90, ConstEventIterBase::TickOf(it.Current()));
}

TEST(ConstEventIter, RefusesEventSizesThatCannotHoldTheEventHead)
{
    // Eight bytes cannot hold both a tick and a double value, and the last size is one byte over 1
    // MiB. A refused size leaves no buffer, so FetchNext fails without asking the stream.
    for (long size : {0L, -24L, 8L, (1L << 20) + 1}) {
        auto* stream = new ScriptedEventStream(Ticks(0, 3), 16);
        stream->SetEventSize(size);
        ConstEventIterBase it(stream);
        stream->Release();
        it.Reset();
        EXPECT_EQ(nullptr, it.mBuffer) << size;
        EXPECT_FALSE(it.FetchNext()) << size;
        EXPECT_EQ(0, stream->nextCalls) << size;
    }
}
