// Reads a host event stream eight records at a time into a reusable buffer and hands the
// records out one by one. Records start with the common event head: the tick (i32) at byte
// 0 and the value (f64) at byte 8.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IEnumEventEx.h"

#include <cstdint>

namespace KVTEvent {

// Owns the record buffer.
class DynamicStoragePolicy
{
public:
    DynamicStoragePolicy() = default;
    DynamicStoragePolicy(const DynamicStoragePolicy&) = delete;
    DynamicStoragePolicy& operator=(const DynamicStoragePolicy&) = delete;
    ~DynamicStoragePolicy() { Free(); }

    void Allocate(uint64_t bytes);
    void Free();

    uint8_t* mBuffer = nullptr;
    uint64_t mBufferSize = 0;
};

// Room for a block of whole records.
struct PODEventBufferSizePolicy
{
    static uint64_t BufferSize(long eventSize, int blockRecords)
    {
        return eventSize > 0 ? static_cast<uint64_t>(eventSize) * static_cast<uint64_t>(blockRecords) : 0;
    }
};

class ConstEventIterBase : public DynamicStoragePolicy
{
public:
    static constexpr int kBlockRecords = 8;
    // A record must hold the event head; larger sizes than this are refused as corrupt.
    static constexpr long kMinEventSize = 16;
    static constexpr long kMaxEventSize = 1 << 20;

    // Takes a reference on the enumerator (none for null).
    explicit ConstEventIterBase(IEnumEventEx* enumerator = nullptr);
    ConstEventIterBase(const ConstEventIterBase& other);
    ConstEventIterBase& operator=(const ConstEventIterBase&) = delete;
    ~ConstEventIterBase();

    // Back to the state before the first fetch; sizes the buffer for the enumerator's
    // event size.
    void Reset();
    // Reads the next block up to the end tick; true when it holds records.
    bool FetchNext();
    // Re-reads the enumerator's event size and resizes the buffer when it changed. Only
    // between blocks: records already buffered keep the size they were read with.
    void UpdateEventSize();

    bool HasRecord() const { return mCurrent && mCurrent < mEnd; }
    const uint8_t* Current() const { return mCurrent; }
    void Advance() { mCurrent += mEventSize; }
    static LONG TickOf(const uint8_t* record);
    static double ValueOf(const uint8_t* record);

    IEnumEventEx* GetEnumerator() const { return mEnumerator.Get(); }
    long GetEventSize() const { return mEventSize; }
    ULONG GetCount() const { return mCount; }
    HRESULT GetLastResult() const { return mLastResult; }
    LONG GetNextPosition() const { return mNextPosition; }
    void SetNextPosition(LONG position) { mNextPosition = position; }
    LONG GetEndTick() const { return mEndTick; }
    void SetEndTick(LONG tick) { mEndTick = tick; }
    // Forgets the buffered block.
    void ClearBlock();

private:
    void SizeBuffer(long eventSize);

    long mEventSize = 0;
    uint8_t* mCurrent = nullptr;
    uint8_t* mBegin = nullptr;
    uint8_t* mEnd = nullptr;
    ComRef<IEnumEventEx> mEnumerator;
    ULONG mCount = 0;
    HRESULT mLastResult = S_OK;
    LONG mNextPosition = 0;
    LONG mEndTick = kRecordEndOffset;
};

} // namespace KVTEvent
