/*
 * Pulls event records from a host enumerator into a buffer the iterator owns. Reset or
 * UpdateEventSize must run first, because the buffer is sized from the enumerator's event size and
 * FetchNext fails without one. FetchNext then reads from mNextPosition up to mEndTick and points
 * mBegin, mCurrent and mEnd into the buffer; the caller walks the block with HasRecord, Current
 * and Advance before fetching again.
 */
#include "hostclient/ConstEventIterBase.h"

#include <cstring>
#include <utility>

namespace KVTEvent {

void DynamicStoragePolicy::Allocate(uint64_t bytes)
{
    // Freeing first leaves a null buffer and size 0 if the new allocation throws or bytes is 0, so
    // the destructor's Free stays harmless.
    Free();
    if (bytes) {
        mBuffer = new uint8_t[bytes]();
        mBufferSize = bytes;
    }
}

void DynamicStoragePolicy::Free()
{
    delete[] mBuffer;
    mBuffer = nullptr;
    mBufferSize = 0;
}

ConstEventIterBase::ConstEventIterBase(IEnumEventEx* enumerator) : mEnumerator(enumerator) {}

// The copy gets its own cloned enumerator and buffer, so both iterators advance independently. If
// cloning fails, only the event size is taken over and FetchNext yields nothing.
ConstEventIterBase::ConstEventIterBase(const ConstEventIterBase& other) : mEventSize(other.mEventSize)
{
    if (!other.mEnumerator)
        return;
    ComRef<IEnumEventEx> clone;
    if (FAILED(other.mEnumerator->CloneEnum(clone.Out())) || !clone)
        return;
    mEnumerator = std::move(clone);
    mCount = other.mCount;
    mLastResult = other.mLastResult;
    mNextPosition = other.mNextPosition;
    mEndTick = other.mEndTick;
    Allocate(PODEventBufferSizePolicy::BufferSize(mEventSize, kBlockRecords));
    if (other.mBegin && mBuffer) {
        const uint64_t bytes = static_cast<uint64_t>(other.mEnd - other.mBegin);
        std::memcpy(mBuffer, other.mBegin, bytes <= mBufferSize ? bytes : mBufferSize);
        mBegin = mBuffer;
        // Pointers are rebased by offset: with 24-byte records and two already consumed, mCurrent
        // lands 48 bytes into the new buffer.
        mCurrent = mBuffer + (other.mCurrent - other.mBegin);
        mEnd = mBuffer + bytes;
    }
}

ConstEventIterBase::~ConstEventIterBase() = default;

void ConstEventIterBase::SizeBuffer(long eventSize)
{
    // An unusable size becomes 0, which frees the buffer and makes FetchNext stop. The upper limit
    // keeps the buffer at 8,388,608 bytes at most, so its size fits the ULONG passed to Next.
    if (eventSize < kMinEventSize || eventSize > kMaxEventSize)
        eventSize = 0;
    mEventSize = eventSize;
    const uint64_t wanted = PODEventBufferSizePolicy::BufferSize(eventSize, kBlockRecords);
    if (wanted != mBufferSize)
        Allocate(wanted);
}

void ConstEventIterBase::ClearBlock()
{
    mCurrent = mBegin = mEnd = nullptr;
    mCount = 0;
}

void ConstEventIterBase::Reset()
{
    mEndTick = kRecordEndOffset;
    ClearBlock();
    mLastResult = S_OK;
    mNextPosition = 0;
    if (mEnumerator) {
        long size = 0;
        if (FAILED(mEnumerator->GetEventSize(&size)))
            size = 0;
        SizeBuffer(size);
    }
}

void ConstEventIterBase::UpdateEventSize()
{
    // Resizing would free memory that unread records still occupy, so nothing happens while a
    // record is pending.
    if (!mEnumerator || HasRecord())
        return;
    long size = 0;
    if (FAILED(mEnumerator->GetEventSize(&size)))
        size = 0;
    if (size != mEventSize || !mBuffer)
        SizeBuffer(size);
}

bool ConstEventIterBase::FetchNext()
{
    ClearBlock();
    if (!mEnumerator || !mBuffer || mEventSize <= 0) {
        mLastResult = S_FALSE;
        return false;
    }
    ULONG count = 0;
    // Preset to the current position, so a call that writes no new position leaves it unchanged.
    LONG next = mNextPosition;
    mLastResult = mEnumerator->Next(static_cast<ULONG>(mBufferSize), mEndTick, mBuffer, &count, &next);
    mNextPosition = next;
    // The host may not deliver more than the buffer holds.
    if (FAILED(mLastResult) || count > static_cast<ULONG>(kBlockRecords))
        count = FAILED(mLastResult) ? 0 : kBlockRecords;
    mCount = count;
    mCurrent = mBegin = mBuffer;
    // Three 24-byte records put mEnd 72 bytes in; a count of 0 makes it equal mBegin, so HasRecord
    // is false.
    mEnd = mBuffer + static_cast<uint64_t>(count) * static_cast<uint64_t>(mEventSize);
    return count != 0;
}

LONG ConstEventIterBase::TickOf(const uint8_t* record)
{
    // Copied bytewise because a record may be unaligned: with 20-byte records, the second value
    // starts at byte 28.
    LONG tick;
    std::memcpy(&tick, record, sizeof(tick));
    return tick;
}

double ConstEventIterBase::ValueOf(const uint8_t* record)
{
    double value;
    std::memcpy(&value, record + 8, sizeof(value));
    return value;
}

} // namespace KVTEvent
