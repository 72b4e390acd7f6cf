// An event stream that plays back a fixed list of records, for the iterator and the
// comment source tests.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IEnumEventEx.h"

#include <cstring>
#include <vector>

namespace HostClientTests {

// Plays back a fixed list of tick and value pairs as raw event records. Next copies records into
// the caller's buffer and advances one position, which Find sets anew and GetPosition reports.
// Events are expected in ascending tick order, since both Next and Find stop at the first tick
// that reaches their limit. The public counters show a test how the stream was called.
struct ScriptedEvent
{
    LONG tick;
    double value;
};

class ScriptedEventStream : public Host::ComObject<IEnumEventEx>
{
public:
    // The event size must be at least 16, because the tick fills bytes 0 to 3 and the value bytes
    // 8 to 15.
    ScriptedEventStream(std::vector<ScriptedEvent> events, long eventSize = 24, long drawType = 0)
        : mEvents(std::move(events)), mEventSize(eventSize), mDrawType(drawType)
    {
    }

    bool honoursEndTick = true; // a faulty host delivers past the end tick
    int nextCalls = 0;
    int findCalls = 0;
    ULONG lastBufferBytes = 0;

    void SetEventSize(long size) { mEventSize = size; }
    size_t Position() const { return mPos; }

    HRESULT STDMETHODCALLTYPE Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count,
                                   long* nextTick) override
    {
        ++nextCalls;
        lastBufferBytes = bufferBytes;
        ULONG n = 0;
        auto* out = static_cast<unsigned char*>(buffer);
        // Checks room for one more record before writing it: with 50 bytes and 24-byte records, 48
        // fit and 72 do not, so two are delivered.
        while (mPos < mEvents.size() && (n + 1) * static_cast<ULONG>(mEventSize) <= bufferBytes &&
               (mEvents[mPos].tick < endTick || !honoursEndTick)) {
            unsigned char* record = out + n * mEventSize;
            // The fill pattern stays in the bytes that carry neither tick nor value, so code that
            // reads them does not find convenient zeros.
            std::memset(record, 0xAB, mEventSize);
            std::memcpy(record, &mEvents[mPos].tick, 4);
            std::memcpy(record + 8, &mEvents[mPos].value, 8);
            ++n;
            ++mPos;
        }
        *count = n;
        // The end is reported together with the last records, so a caller must use the count even
        // when the result is S_FALSE.
        const bool done = mPos >= mEvents.size();
        if (nextTick)
            *nextTick = done ? kRecordEndOffset : mEvents[mPos].tick;
        return done ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Find(long, long from, long, long) override
    {
        ++findCalls;
        // Starts again from the front, so a search can also go backwards. With ticks 10, 20, 20,
        // 30, a search from 20 stops at the first 20.
        mPos = 0;
        while (mPos < mEvents.size() && mEvents[mPos].tick < from)
            ++mPos;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPosition(long* tick) override
    {
        *tick = mPos < mEvents.size() ? mEvents[mPos].tick : kRecordEndOffset;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved6(long, long, long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloneEnum(IEnumEventEx** copy) override
    {
        auto* clone = new ScriptedEventStream(mEvents, mEventSize, mDrawType);
        // The clone continues from the same event, then moves independently; its counters start at
        // zero and honoursEndTick at true.
        clone->mPos = mPos;
        *copy = clone;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEventSize(long* bytes) override { return *bytes = mEventSize, S_OK; }
    HRESULT STDMETHODCALLTYPE GetEventDrawType(long* typeId) override { return *typeId = mDrawType, S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved10(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming* info) override
    {
        *info = HostSampleTiming{1, 1, 0.0};
        return S_OK;
    }

private:
    std::vector<ScriptedEvent> mEvents;
    long mEventSize;
    long mDrawType;
    size_t mPos = 0;
};

} // namespace HostClientTests
