/*
 * Steps through a host event stream one record at a time while fetching up to eight per call.
 * Attach takes the stream and fits the buffer to its record size; Seek or SetStartPosition moves
 * it, and Advance walks the buffered block and asks for the next when that is used up. GetPosition
 * answers from the current record if one is buffered, otherwise from the stream. Without a usable
 * stream the cursor is at its end from the start.
 */
#include "engine/EventWrapper.h"

#include <algorithm>

namespace EEH3 {

namespace {
ModuleCalcEnumLookup gModuleCalcEnumLookup = nullptr;
} // namespace

ModuleCalcEnumLookup SetModuleCalcEnumLookup(ModuleCalcEnumLookup lookup)
{
    const ModuleCalcEnumLookup previous = gModuleCalcEnumLookup;
    gModuleCalcEnumLookup = lookup;
    return previous;
}

ICalcEnum* FindModuleCalcEnum(IEnumEventEx* stream)
{
    return stream && gModuleCalcEnumLookup ? gModuleCalcEnumLookup(stream) : nullptr;
}

EventWrapper::EventWrapper(IUnknown* hostObject)
{
    Attach(hostObject);
}

void EventWrapper::Attach(IUnknown* hostObject)
{
    ResetCursor();
    mStream.Reset();
    mModuleCalc = nullptr;
    mModuleCalcKnown = false;
    mRecordSize = 0;
    mCapacity = kBufferRecords;
    if (hostObject && FAILED(hostObject->QueryInterface(IID_IEnumEventEx, mStream.OutVoid())))
        mStream.Reset();
    if (mStream) {
        long size = 0;
        mStream->GetEventSize(&size);
        if (size > 0 && size <= kMaxRecordSize)
            mRecordSize = static_cast<int32_t>(size);
    }
    mRecordSizeCopy = mRecordSize;
    mBufferBytes = mRecordSize > 0 ? kBufferRecords * mRecordSize : 0;
    // A cursor started again keeps its room: only the records it reads are ever looked at.
    const size_t room = static_cast<size_t>(std::max(mBufferBytes, 1));
    if (mBytes.size() < room)
        mBytes.resize(room, 0);
    // Taken after the resize, which can move the storage; at least one byte of room keeps it
    // non-null.
    mBufferStart = mBytes.data();
    // Without a stream, or with one whose records cannot be held, there is no input.
    if (!mStream || mRecordSize <= 0)
        mAtEnd = 1;
}

EventWrapper::~EventWrapper() = default;

int32_t EventWrapper::GetPosition()
{
    if (mAtEnd || !mStream)
        return kRecordEndOffset;
    if (HasBuffered())
        return RecordTick(mBufferIndex);
    long tick = kRecordEndOffset;
    mStream->GetPosition(&tick);
    return static_cast<int32_t>(tick);
}

bool EventWrapper::Advance()
{
    if (HasBuffered()) {
        ++mBufferIndex;
        if (HasBuffered())
            return true;
        mBufferIndex = 0;
        mBufferCount = 0;
    }
    if (!mStream || mRecordSize <= 0) {
        mAtEnd = 1;
        return false;
    }
    ULONG n = 0;
    long nextTick = kRecordEndOffset;
    const HRESULT hr =
        mStream->Next(static_cast<ULONG>(mBufferBytes), mRequestEnd, mBufferStart, &n, &nextTick);
    n = std::min<ULONG>(n, static_cast<ULONG>(mCapacity)); // never trust more than fits
    if (n > 0) {
        mBufferCount = static_cast<int32_t>(n);
        mBufferIndex = 0;
        return true;
    }
    // An empty block alone is not the end: the stream may only have reached mRequestEnd. With
    // mRequestEnd 100, mHardEnd 500 and nextTick 100 the flag stays clear, so a later call with a
    // higher request end can go on.
    if (nextTick >= mHardEnd || hr != S_OK)
        mAtEnd = 1;
    return false;
}

void EventWrapper::Seek(int32_t tick)
{
    if (!mStream || mRecordSize <= 0)
        return;
    if (tick == GetPosition())
        return;
    if (tick >= mHardEnd) {
        mAtEnd = 1;
        return;
    }
    mAtEnd = 0;
    // With buffered ticks 10, 20 and 30, a seek to 15 lands on index 1 without a Find, and one to
    // 35 falls through to the stream. The upper test also bounds the loop.
    if (mBufferCount > 0 && RecordTick(0) <= tick && tick <= RecordTick(mBufferCount - 1)) {
        int32_t i = 0;
        while (RecordTick(i) < tick)
            ++i;
        mBufferIndex = i;
        return;
    }
    ResetBuffer();
    mStream->Find(0, tick, 0, tick + 1);
    // Nothing is buffered after this path, so a record is there only after the next Advance.
    long position = kRecordEndOffset;
    mStream->GetPosition(&position);
    if (position == kRecordEndOffset)
        mAtEnd = 1;
}

void EventWrapper::SetStartPosition(int32_t tick)
{
    mStarted = 1;
    if (!mStream || mRecordSize <= 0)
        return;
    // The buffered records follow where the stream stood before: none of them may be taken
    // for what follows the new start.
    ResetBuffer();
    if (!mModuleCalcKnown) {
        mModuleCalc = FindModuleCalcEnum(mStream.Get());
        mModuleCalcKnown = true;
    }
    if (mModuleCalc)
        mModuleCalc->SetStartPosition(tick);
    else
        mStream->Find(0, tick, tick, tick < kRecordEndOffset ? tick + 1 : tick);
    long position = kRecordEndOffset;
    mStream->GetPosition(&position);
    mAtEnd = position == kRecordEndOffset ? 1 : 0;
}

void EventWrapper::GetEventTypeInfo(HostSampleTiming* info)
{
    // These defaults stand when there is no stream or it writes nothing, as GenericCacheSelector
    // does.
    SetDefaultTypeInfo(info);
    if (mStream && info)
        mStream->GetEventTypeInfo(info);
}

} // namespace EEH3
