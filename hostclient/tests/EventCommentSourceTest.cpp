/*
 * Exercises EventDataCommentSource, which merges the event streams linked to one channel into a
 * single run ordered by tick. The tests put links and scripted events into LinkedData;
 * constructing a source reads the links, gets the factories behind the event links and opens their
 * streams, and NextEvent then hands out one event at a time. DrainSource turns that run into a
 * list that can be compared whole. Slots count from 1 in the order the iterators were added. Some
 * tests add an iterator by hand, to feed the source a stream that Open never positioned.
 */
#include "hostclient/EventDataCommentSource.h"
#include "hostclient/tests/ScriptedEventStream.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IHostSourceOpener.h"
#include "platform/hostapi/IHostSourceTiming.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

using HostClientTests::ScriptedEvent;
using HostClientTests::ScriptedEventStream;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The source factory of one linked object: its time base and its events.
class FakeFactory : public Host::ComObject<IHostSourceOpener, IHostSourceTiming>
{
public:
    FakeFactory(std::vector<ScriptedEvent> events, HostSampleTiming timing, bool delivers = true)
        : mEvents(std::move(events)), mTiming(timing), mDelivers(delivers)
    {
    }

    // Written before the `mDelivers` check, so a refused Open is recorded too; -1 means Open has
    // not been called.
    LONG openedFrom = -1;

    HRESULT STDMETHODCALLTYPE Open(LONG, LONG tick, LONG, LONG, IUnknown** source) override
    {
        openedFrom = tick;
        *source = nullptr;
        if (!mDelivers)
            return E_FAIL;
        // The stream's first reference passes to the caller through `source`, so nothing is
        // released here. 24 is the event size in bytes, which DrainSource checks on arrival.
        auto* stream = new ScriptedEventStream(mEvents, 24);
        stream->Find(0, tick, tick, kRecordEndOffset);
        *source = static_cast<IEnumEventEx*>(stream);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTiming(LONG, HostSampleTiming* timing) override
    {
        *timing = mTiming;
        return S_OK;
    }

private:
    std::vector<ScriptedEvent> mEvents;
    HostSampleTiming mTiming;
    bool mDelivers;
};

// A document's data object whose channel 2 carries the links the test adds.
class LinkedData : public Host::ComObject<IHostRecordData, IHostDocumentInfo>
{
public:
    static constexpr LONG kChannel = 2;

    std::vector<HostLinkRecord> links;
    std::map<LONG, ComRef<FakeFactory>> factories; // by object index

    // Adds a link together with the factory it leads to, since the source finds the stream by the
    // object index inside the link's reference. The returned pointer is borrowed: the map holds
    // the reference, so the pointer lasts only while this object lives and the same index is not
    // added again.
    FakeFactory* AddStream(LONG object, std::vector<ScriptedEvent> events,
                           HostSampleTiming timing = {1, 1, 0.0}, ULONG type = kCalcEventLinkType,
                           bool delivers = true)
    {
        links.push_back(HostLinkRecord{MakeChannelReference(object, kRefKindObject), type, 0});
        auto factory = ComRef<FakeFactory>::Adopt(new FakeFactory(std::move(events), timing, delivers));
        factories[object] = factory;
        return factory.Get();
    }

    // Reports the count on each call but fills `link` only for an index inside the list, so a
    // caller can ask for the count alone with an index such as -1. Another channel gets a count of
    // 0 with S_OK, as an empty one would, not an error.
    HRESULT STDMETHODCALLTYPE GetLink(LONG, LONGLONG channel, LONG index, HostLinkRecord* link,
                                      LONG* count) override
    {
        if (ReferenceIndex(channel) != kChannel) {
            *count = 0;
            return S_OK;
        }
        *count = static_cast<LONG>(links.size());
        if (index >= 0 && index < *count)
            *link = links[index];
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSourceFactory(LONG kind, LONG, LONG index, IUnknown** factory) override
    {
        *factory = nullptr;
        const auto found = factories.find(index);
        if (static_cast<ULONG>(kind) != kRefKindObject || found == factories.end())
            return E_FAIL;
        *factory = static_cast<IHostSourceOpener*>(found->second.Get());
        (*factory)->AddRef();
        return S_OK;
    }

    // The methods from here on fail with E_NOTIMPL and leave their out values unwritten, so links
    // and factories are all that this fake can supply.
    HRESULT STDMETHODCALLTYPE CreateObject(LONG, short, LONG, IAutoKVTString**, LONGLONG*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetKeyText(LONG, LONGLONG, IAutoKVTString**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Link(LONG, LONGLONG, const HostLinkRecord*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unlink(LONG, LONGLONG, const HostLinkRecord*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteObject(LONG, IAutoKVTString*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetTitle(LONG, IAutoKVTString*, IAutoKVTString*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFlag(LONG, IAutoKVTString*, short*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetFlag(LONG, IAutoKVTString*, short) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRecordCount(LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRecordLength(LONG, LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelCount(LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRecordStartTime(LONG, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsValidPosition(LONGLONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE MapPosition(LONGLONG, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLatestPosition(LONG, HostPosition*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCommentPosition(LONGLONG, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelText(LONG, LONG, LONG, IHostTextSource**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetSecondsPerTick(LONG, LONG, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelSecondsPerTick(LONG, LONG, LONG, double*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetChannelTiming(LONG, LONG, LONG, HostSampleTiming*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenSampleReader(LONG, LONG, LONGLONG, LONG, LONG, IEnumFloatEx**) override
    {
        return E_NOTIMPL;
    }
};

// One event with the slot it came from. The defaulted comparison is exact on `value`, which suits
// the small whole numbers the tests expect; a NaN would not even equal itself.
struct Delivered
{
    LONG tick;
    double value;
    LONG slot;
    bool operator==(const Delivered&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Delivered& d)
{
    return out << "{" << d.tick << ", " << d.value << ", slot " << d.slot << "}";
}

// Every event the source delivers, in order, until it has none.
std::vector<Delivered> DrainSource(EventDataCommentSource& source)
{
    std::vector<Delivered> out;
    EventDataCommentSource::EventHolder event;
    HRESULT hr;
    while ((hr = source.NextEvent(event)) == S_OK) {
        EXPECT_EQ(24u, event->Size());
        out.push_back({KVTEvent::ConstEventIterBase::TickOf(event->Data()),
                       KVTEvent::ConstEventIterBase::ValueOf(event->Data()), source.GetChosenSlot()});
        // A source that never ends leaves the loop after 101 events with `hr` still S_OK, so the
        // check below fails instead of the test hanging.
        if (out.size() > 100)
            break;
    }
    EXPECT_EQ(S_FALSE, hr);
    EXPECT_FALSE(event);
    return out;
}

LONGLONG Channel(LONG index)
{
    return MakeChannelReference(index, kRefKindChannel);
}

} // namespace

TEST(EventDataCommentSource, MergesLinkedStreamsByTickLowerSlotFirst)
{
    auto data = ComRef<LinkedData>::Adopt(new LinkedData);
    data->AddStream(11, {{5, 1.0}, {20, 2.0}, {40, 3.0}, {60, 4.0}});
    data->AddStream(12, {{0, 9.0}, {20, 8.0}, {30, 7.0}});
    data->AddStream(13, {{20, 6.0}, {50, kNaN}, {55, kInf}, {56, -kInf}, {70, 5.0}});
    data->AddStream(14, {{1, 0.0}}, {1, 1, 0.0}, 0x801D0002); // another link type: not an event stream

    EventDataCommentSource source(data.Get(), 0, Channel(LinkedData::kChannel), 5);
    ASSERT_EQ(3u, source.GetIteratorCount());
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(LinkedData::kChannel, source.GetIteratorChannel(i));
    // The start is 5, so slot 2's event at tick 0 is gone. At tick 20 three streams tie and come
    // out as slots 1, 2, 3. Slot 3 then loses its NaN and infinities at 50, 55 and 56 but still
    // delivers 70: a value that is not finite costs that event, not the rest of the stream.
    const std::vector<Delivered> expected{
        {5, 1.0, 1},  {20, 2.0, 1}, {20, 8.0, 2}, {20, 6.0, 3},
        {30, 7.0, 2}, {40, 3.0, 1}, {60, 4.0, 1}, {70, 5.0, 3},
    };
    EXPECT_EQ(expected, DrainSource(source));
}

TEST(EventDataCommentSource, StartTickIsInclusive)
{
    auto data = ComRef<LinkedData>::Adopt(new LinkedData);
    data->AddStream(1, {{99, 1.0}, {100, 2.0}, {101, 3.0}});
    EventDataCommentSource source(data.Get(), 0, Channel(LinkedData::kChannel), 100);
    EventDataCommentSource::EventHolder event;
    ASSERT_EQ(S_OK, source.NextEvent(event));
    EXPECT_EQ(100, KVTEvent::ConstEventIterBase::TickOf(event->Data()));
    EXPECT_EQ(1, source.GetChosenSlot());
}

TEST(EventDataCommentSource, SkipsRecordsBeforeTheStartTickThatTheStreamStillDelivers)
{
    // The stream ignores where it was opened: the source's own check must hold.
    auto data = ComRef<LinkedData>::Adopt(new LinkedData);
    data->AddStream(1, {});
    EventDataCommentSource source(data.Get(), 0, Channel(LinkedData::kChannel), 30);
    ASSERT_EQ(1u, source.GetIteratorCount());
    // 10 and 29 lie before the start, and 30 is on it but has no usable value, so 31 comes out
    // first. Its slot is 2 because the empty stream above holds slot 1.
    auto* stream = new ScriptedEventStream({{10, 1.0}, {29, 1.0}, {30, kNaN}, {31, 4.0}}, 24);
    auto extra = std::make_unique<KVTEvent::ConstEventIterBase>(stream);
    // The iterator keeps its own reference, so the test can give up the one from `new` before the
    // stream is used.
    stream->Release();
    extra->Reset();
    source.AddIterator(std::move(extra), 7);
    EXPECT_EQ(7, source.GetIteratorChannel(1));
    EXPECT_EQ((std::vector<Delivered>{{31, 4.0, 2}}), DrainSource(source));
}

TEST(EventDataCommentSource, NothingToFind)
{
    // No link of the event type, or no links at all.
    auto data = ComRef<LinkedData>::Adopt(new LinkedData);
    data->AddStream(1, {{10, 1.0}}, {1, 1, 0.0}, 0x80000001);
    EventDataCommentSource other(data.Get(), 0, Channel(LinkedData::kChannel), 0);
    // The holder starts out full, so the check below shows that NextEvent empties it even when
    // there was never an event to give.
    EventDataCommentSource::EventHolder event = std::make_shared<EventDataCommentSource::Event>(4);
    EXPECT_EQ(S_FALSE, other.NextEvent(event));
    EXPECT_FALSE(event);
    EventDataCommentSource elsewhere(data.Get(), 0, Channel(5), 0);
    EXPECT_EQ(S_FALSE, elsewhere.NextEvent(event));

    // A link whose object delivers no enumerator is skipped; the rest still work.
    auto mixed = ComRef<LinkedData>::Adopt(new LinkedData);
    mixed->AddStream(1, {{10, 1.0}}, {1, 1, 0.0}, kCalcEventLinkType, false);
    mixed->AddStream(2, {{12, 2.0}});
    EventDataCommentSource source(mixed.Get(), 0, Channel(LinkedData::kChannel), 0);
    EXPECT_EQ(1u, source.GetIteratorCount());
    // Object 2 delivers as slot 1 although its link is second: slots number the iterators that
    // were made, not the links.
    EXPECT_EQ((std::vector<Delivered>{{12, 2.0, 1}}), DrainSource(source));

    // A null data object gives a source without iterators.
    EventDataCommentSource none(nullptr, 0, Channel(LinkedData::kChannel), 0);
    EXPECT_EQ(S_FALSE, none.NextEvent(event));
}

// An event at kRecordEndOffset is not delivered. NextEvent answers E_FAIL here, not the S_FALSE of
// a stream that has simply run out, and leaves the holder empty.
TEST(EventDataCommentSource, CandidatesAtTheRecordEndAreNoEvent)
{
    auto data = ComRef<LinkedData>::Adopt(new LinkedData);
    data->AddStream(1, {});
    EventDataCommentSource source(data.Get(), 0, Channel(LinkedData::kChannel), 0);
    auto* stream = new ScriptedEventStream({{kRecordEndOffset, 1.0}}, 24);
    stream->honoursEndTick = false;
    auto extra = std::make_unique<KVTEvent::ConstEventIterBase>(stream);
    stream->Release();
    extra->Reset();
    source.AddIterator(std::move(extra), LinkedData::kChannel);
    EventDataCommentSource::EventHolder event;
    EXPECT_EQ(E_FAIL, source.NextEvent(event));
    EXPECT_FALSE(event);
}

TEST(EventDataCommentSource, StreamsOnAnotherTimeBaseStartAtTheirNextWholeTick)
{
    struct Case
    {
        LONG start;
        HostSampleTiming timing;
        LONG opened;
    };
    // A start maps to start times the first timing number over the second, plus the third. When
    // the result is whole the start is kept: 10 with {3, 1, 0.0} maps to 30.0 and opens at 10.
    const Case cases[] = {
        {100, {1, 1, 0.0}, 100},  // whole: unchanged
        {100, {1, 2, 0.0}, 100},  // 50.0
        {101, {1, 2, 0.0}, 103},  // 50.5: trunc((51 - 0) / 0.5 + 1)
        {100, {1, 1, 0.25}, 101}, // 100.25: trunc((101 - 0.25) / 1 + 1)
        {10, {3, 1, 0.0}, 10},    // 30.0
        {7, {2, 3, 0.0}, 8},      // 4.667: trunc(5 / 0.6667 + 1) = 8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.opened, EventDataCommentSource::AlignStartTick(c.start, c.timing)) << c.start;
        auto data = ComRef<LinkedData>::Adopt(new LinkedData);
        FakeFactory* factory = data->AddStream(1, {{200, 1.0}}, c.timing);
        // Construction alone opens the stream, so `openedFrom` is set without a call to NextEvent.
        // `factory` stays valid because `data` holds it until this pass ends.
        EventDataCommentSource source(data.Get(), 0, Channel(LinkedData::kChannel), c.start);
        EXPECT_EQ(c.opened, factory->openedFrom) << c.start;
    }
    // A time base the host got wrong leaves the start as it is.
    EXPECT_EQ(55, EventDataCommentSource::AlignStartTick(55, {1, 0, 0.0}));
    // With a zero here every start maps to the same position, so there is no ratio to divide by
    // when going back to a tick.
    EXPECT_EQ(55, EventDataCommentSource::AlignStartTick(55, {0, 1, 0.0}));
}

// The stream changes its event size while the source still holds part of a block. The event
// already read keeps its old size, and the next block needs a buffer for the new one. The test
// keeps its own stream reference to the end, because it goes on using the stream directly.
TEST(EventDataCommentSource, EventSizeThatGrowsBetweenBlocksIsReadWhole)
{
    auto data = ComRef<LinkedData>::Adopt(new LinkedData);
    data->AddStream(1, {});
    EventDataCommentSource source(data.Get(), 0, Channel(LinkedData::kChannel), 0);
    std::vector<ScriptedEvent> events;
    for (int i = 0; i < 10; ++i)
        events.push_back({i, 1.0 * i});
    auto* stream = new ScriptedEventStream(events, 16);
    auto extra = std::make_unique<KVTEvent::ConstEventIterBase>(stream);
    extra->Reset();
    source.AddIterator(std::move(extra), 0);

    EventDataCommentSource::EventHolder event;
    // Takes ticks 0 to 6, which leaves tick 7 as the one event still held from the first block of
    // eight.
    for (int i = 0; i < 7; ++i)
        ASSERT_EQ(S_OK, source.NextEvent(event));
    EXPECT_EQ(16u, event->Size());
    stream->SetEventSize(64);
    ASSERT_EQ(S_OK, source.NextEvent(event)); // the last of the first block, already held
    EXPECT_EQ(7, KVTEvent::ConstEventIterBase::TickOf(event->Data()));
    ASSERT_EQ(S_OK, source.NextEvent(event));
    EXPECT_EQ(64u, event->Size());
    // Eight events of 64 bytes need 512; a buffer kept from the first block would have had 16 * 8
    // = 128.
    EXPECT_EQ(64u * 8u, stream->lastBufferBytes);
    EXPECT_EQ(8, KVTEvent::ConstEventIterBase::TickOf(event->Data()));
    EXPECT_DOUBLE_EQ(8.0, KVTEvent::ConstEventIterBase::ValueOf(event->Data()));
    stream->Release();
}
