// Sample cursor over the host's sample enumerator of a channel: reads 1024 samples at a time
// and moves to any tick, reusing its buffer where it can. Shared by both cursor generations.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IEnumFloatEx.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace EEHImpl {

template <class Base> class BasicFloatExWrapper : public Base
{
public:
    static constexpr int32_t kBufferSize = 1024;

    // A host object without a sample enumerator (or none at all) gives a cursor whose input
    // has ended: it has no samples to give, and counting ticks in their place would walk the
    // whole tick range.
    explicit BasicFloatExWrapper(IUnknown* hostObject) : mBuffer(kBufferSize, 0.0f) { Attach(hostObject); }

    // Starts again as a new cursor over hostObject, keeping the buffer's memory: a stage that
    // reads record after record does not allocate one for each.
    void Attach(IUnknown* hostObject)
    {
        this->ResetCursor();
        mBaseTick = 0;
        mBuffer[0] = 0.0f;
        mHostEnum.Reset();
        if (hostObject && FAILED(hostObject->QueryInterface(IID_IEnumFloatEx, mHostEnum.OutVoid())))
            mHostEnum.Reset();
        if (!mHostEnum)
            this->mAtEnd = 1;
    }
    // Lets the host's enumerator go; the cursor has no input until it is attached again.
    void Detach() { Attach(nullptr); }

    bool Advance() override
    {
        // The common case, kept small enough to inline: the next sample is buffered.
        if (this->mBufferIndex + 1 < this->mBufferCount) {
            ++this->mBufferIndex;
            return true;
        }
        return AdvanceFetching();
    }

    int32_t GetPosition() override
    {
        if (!mHostEnum || this->mAtEnd)
            return mBaseTick;
        if (this->mBufferIndex < this->mBufferCount)
            return mBaseTick + this->mBufferIndex;
        return HostPosition();
    }

    bool HasData() override
    {
        if (this->mAtEnd)
            return false;
        if (this->mBufferIndex < this->mBufferCount)
            return true;
        return Advance();
    }

private:
    // Advance at the end of the buffer: reads the next buffer from the host.
    bool AdvanceFetching()
    {
        if (!mHostEnum) {
            this->mAtEnd = 1;
            return false;
        }
        if (this->HasBuffered()) {
            ++this->mBufferIndex;
            if (this->HasBuffered())
                return true;
            ResetBuffer();
        }
        const int32_t p = HostPosition();
        mBaseTick = p;
        // The tick just before the hard end is not read on its own.
        if (int64_t{p} >= int64_t{this->mHardEnd} - 1) {
            mBaseTick = this->mHardEnd;
            this->mAtEnd = 1;
            return false;
        }
        const int32_t wanted =
            static_cast<int32_t>(std::min<int64_t>(int64_t{this->mHardEnd} - p, kBufferSize));
        LONG read = 0;
        const HRESULT hr = mHostEnum->Read(wanted, mBuffer.data(), &read);
        read = std::min<LONG>(read, wanted); // never trust more than was asked for
        if (read > 0) {
            this->mBufferCount = static_cast<int32_t>(read);
            this->mBufferIndex = 0;
            return true;
        }
        if (hr != S_OK)
            this->mAtEnd = 1;
        return false;
    }

public:
    void Seek(int32_t tick) override
    {
        if (tick >= this->mHardEnd) {
            // The buffer goes too: its samples no longer start at the base tick.
            this->mBufferIndex = 0;
            this->mBufferCount = 0;
            this->mAtEnd = 1;
            mBaseTick = this->mHardEnd;
            return;
        }
        if (!mHostEnum) {
            mBaseTick = tick;
            return;
        }
        if (mBaseTick <= tick && int64_t{tick} < int64_t{mBaseTick} + this->mBufferCount) {
            this->mBufferIndex = tick - mBaseTick;
            return;
        }
        if (tick == GetPosition())
            return;
        const int32_t p = RawHostPosition();
        mHostEnum->Skip(static_cast<LONG>(int64_t{tick} - p));
        const int32_t now = RawHostPosition();
        ResetBuffer();
        mBaseTick = now;
        this->mAtEnd = 0;
    }

    void SetStartPosition(int32_t tick) override
    {
        this->mStarted = 1;
        if (!mHostEnum) {
            mBaseTick = tick;
            return;
        }
        // The buffer holds what the host gave from where it stood before: the next read
        // must come from where it stands now, not continue the buffer.
        ResetBuffer();
        ComRef<ICalcEnum> calc;
        if (SUCCEEDED(mHostEnum->QueryInterface(IID_ICalcEnum, calc.OutVoid())) && calc) {
            calc->SetStartPosition(tick);
        } else {
            const int32_t pos = RawHostPosition();
            mHostEnum->Skip(static_cast<LONG>(int64_t{tick} - pos));
        }
        mBaseTick = RawHostPosition();
        this->mAtEnd = 0;
    }

    void GetEventTypeInfo(HostSampleTiming* info) override
    {
        this->SetDefaultTypeInfo(info);
        if (mHostEnum && info)
            mHostEnum->GetTypeInfo(info);
    }

    void ResetBuffer() override
    {
        this->mBufferIndex = 0;
        this->mBufferCount = 0;
        mBaseTick = 0;
        mBuffer[0] = 0.0f;
    }

    // The current sample; only meaningful while HasData() is true.
    float GetValue() const { return mBuffer[static_cast<size_t>(this->mBufferIndex)]; }
    // The buffered samples from the current one on, and their number (at least one while
    // HasData() is true).
    const float* GetValues() const { return mBuffer.data() + this->mBufferIndex; }
    int32_t GetBufferedCount() const { return this->mBufferCount - this->mBufferIndex; }
    // n Advances at once, 1 <= n <= GetBufferedCount(): the last one fetches as Advance does.
    void Skip(int32_t n)
    {
        this->mBufferIndex += n - 1;
        Advance();
    }
    int32_t GetBaseTick() const { return mBaseTick; }
    IEnumFloatEx* GetHostEnum() const { return mHostEnum.Get(); }

private:
    int32_t RawHostPosition()
    {
        LONG tick = mBaseTick; // kept when the host writes nothing
        mHostEnum->GetPosition(&tick);
        return static_cast<int32_t>(tick);
    }

    int32_t HostPosition() { return std::min(RawHostPosition(), this->mHardEnd); }

    std::vector<float> mBuffer;
    int32_t mBaseTick = 0;
    ComRef<IEnumFloatEx> mHostEnum;
};

} // namespace EEHImpl
