// The common part of the engine's source cursors: where the cursor stands in its buffer,
// where its input ends, and the operations every cursor answers. The engine has two
// generations of cursors (EEH3 and the older EEH) with the same layout and behaviour; each
// instantiates these templates under its own names, so the two never mix.
#pragma once

#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/HostDataTypes.h"

#include <cstdint>

namespace EEHImpl {

template <int Generation> class BasicSourceEnum
{
public:
    BasicSourceEnum() = default;
    BasicSourceEnum(const BasicSourceEnum&) = delete;
    BasicSourceEnum& operator=(const BasicSourceEnum&) = delete;

    virtual ~BasicSourceEnum() = default;
    // Tick of the current element, or where the input stands.
    virtual int32_t GetPosition() = 0;
    // Moves to the next element, fetching a new buffer when needed; true when there is one.
    virtual bool Advance() = 0;
    virtual bool HasData()
    {
        if (mAtEnd)
            return false;
        if (HasBuffered())
            return true;
        return Advance();
    }
    virtual bool HasDataNow() { return HasData(); }
    virtual void Seek(int32_t tick) = 0;
    // Moves the host object itself to a tick.
    virtual void SetStartPosition(int32_t tick) = 0;
    virtual void GetEventTypeInfo(HostSampleTiming* info) = 0;
    virtual void ResetBuffer()
    {
        mBufferIndex = 0;
        mBufferCount = 0;
    }
    virtual bool HasBuffered() { return mBufferIndex < mBufferCount; }

    bool IsAtEnd() const { return mAtEnd != 0; }
    bool IsStarted() const { return mStarted != 0; }
    int32_t GetRequestEnd() const { return mRequestEnd; }
    void SetRequestEnd(int32_t tick) { mRequestEnd = tick; }
    int32_t GetHardEnd() const { return mHardEnd; }
    void SetHardEnd(int32_t tick) { mHardEnd = tick; }
    int32_t GetBufferIndex() const { return mBufferIndex; }
    int32_t GetBufferCount() const { return mBufferCount; }

protected:
    // Back to where a new cursor stands: nothing read, nothing buffered, no end set.
    void ResetCursor()
    {
        mAtEnd = 0;
        mRequestEnd = kRecordEndOffset;
        mHardEnd = kRecordEndOffset;
        mBufferIndex = 0;
        mBufferCount = 0;
        mStarted = 0;
    }

    static void SetDefaultTypeInfo(HostSampleTiming* info)
    {
        if (info)
            *info = HostSampleTiming{1, 1, 0.0};
    }

    uint8_t mAtEnd = 0;
    int32_t mRequestEnd = kRecordEndOffset; // end tick passed to an inner stream's Next
    int32_t mHardEnd = kRecordEndOffset;    // where the input ends for the current step
    int32_t mBufferIndex = 0;
    int32_t mBufferCount = 0;
    uint8_t mStarted = 0;
};

} // namespace EEHImpl
