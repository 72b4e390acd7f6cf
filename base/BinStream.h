// Common part of the binary reader and writer: the stream buffer and a state
// word that, once bad, stays bad so a caller can test it once at the end.
#pragma once

#include "base/XKVT.h"

#include <cstdint>
#include <streambuf>

namespace KVT {

class BinStream
{
public:
    static constexpr int32_t kStateGood = 0;
    // A read or write moved fewer bytes than asked, or a seek failed.
    static constexpr int32_t kStateShort = 2;
    // No buffer could be attached, or a flush failed.
    static constexpr int32_t kStateNoBuffer = 4;

    BinStream(std::streambuf* buffer, bool ownsBuffer);
    virtual ~BinStream();
    BinStream(const BinStream&) = delete;
    BinStream& operator=(const BinStream&) = delete;

    int32_t GetState() const { return mState; }
    bool IsGood() const { return mState == kStateGood; }
    std::streambuf* GetStreamBuffer() const { return mBuffer; }

protected:
    // Keeps the first bad state.
    void SetBad(int32_t state)
    {
        if (mState == kStateGood)
            mState = state;
    }
    // Reads a value of n bytes (at most kMaxValueSize) into target; on a short
    // read target is left as it was.
    static constexpr std::streamsize kMaxValueSize = 16;
    bool ReadRaw(void* target, std::streamsize n);
    // Reads n bytes straight into target, in bounded pieces: nothing is sized by
    // n, and a short read may leave target partly filled.
    bool ReadInto(char* target, uint64_t n);
    bool WriteRaw(const void* data, std::streamsize n);
    // Bytes between the read position and the end of the data; -1 when the
    // buffer cannot tell.
    int64_t BytesRemaining();
    // The GetPosition slot of either direction: the position's low 32 bits, -1
    // when the stream is bad or the buffer cannot tell (then it goes bad).
    HRESULT TellPosition(std::ios_base::openmode which, int32_t* position) noexcept;

    // Runs an interface slot so that no exception leaves it: one that would
    // becomes the slot's result (the boundary rule) and leaves the stream bad.
    template <class F> HRESULT AtBoundary(F&& slot, int32_t badState = kStateShort) noexcept
    {
        try {
            return slot();
        } catch (...) {
            SetBad(badState);
            return CurrentExceptionResult();
        }
    }
    HRESULT Status() const { return mState == kStateGood ? S_OK : E_FAIL; }

    std::streambuf* mBuffer;
    int32_t mState = kStateGood;
    bool mOwnsBuffer;
};

} // namespace KVT
