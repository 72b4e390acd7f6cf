// Common part of the binary reader and writer: the stream buffer and a state
// word that, once bad, stays bad so a caller can test it once at the end.
#pragma once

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
    // Reads exactly n bytes into target; on a short read target is left as it was.
    bool ReadRaw(void* target, std::streamsize n);
    bool WriteRaw(const void* data, std::streamsize n);
    // Bytes between the read position and the end of the data; -1 when the
    // buffer cannot tell.
    int64_t BytesRemaining();

    std::streambuf* mBuffer;
    int32_t mState = kStateGood;
    bool mOwnsBuffer;
};

} // namespace KVT
