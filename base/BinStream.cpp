/*
 * Moves bytes between the stream buffer and memory for both the reader and the writer. The
 * transfers test the state before they touch mBuffer, and a null buffer makes the state bad from
 * the start, so the pointer is not followed then. A transfer that comes up short sets the state,
 * which has no way back to good here.
 */
#include "base/BinStream.h"

#include "base/StorageStreamBuf.h"

#include <algorithm>
#include <cstring>

namespace KVT {

BinStream::BinStream(std::streambuf* buffer, bool ownsBuffer) : mBuffer(buffer), mOwnsBuffer(ownsBuffer)
{
    if (!buffer)
        mState = kStateNoBuffer;
}

BinStream::~BinStream()
{
    if (mOwnsBuffer)
        delete mBuffer;
}

bool BinStream::ReadRaw(void* target, std::streamsize n)
{
    if (mState != kStateGood)
        return false;
    if (n <= 0)
        return true;
    // Read into a scratch copy so a short read never leaves half a value behind.
    char scratch[kMaxValueSize];
    // The size test has to come first, or sgetn could write past the 16 bytes of scratch.
    if (n > kMaxValueSize || mBuffer->sgetn(scratch, n) != n) {
        SetBad(kStateShort);
        return false;
    }
    std::memcpy(target, scratch, static_cast<size_t>(n));
    return true;
}

bool BinStream::ReadInto(char* target, uint64_t n)
{
    if (mState != kStateGood)
        return false;
    constexpr uint64_t kPiece = 64 * 1024;
    while (n > 0) {
        // Clamping before the cast keeps a huge unsigned n from turning negative. 150000 bytes are
        // read as 65536, 65536 and 18928.
        const auto step = static_cast<std::streamsize>(std::min(n, kPiece));
        if (mBuffer->sgetn(target, step) != step) {
            SetBad(kStateShort);
            return false;
        }
        target += step;
        n -= static_cast<uint64_t>(step);
    }
    return true;
}

bool BinStream::WriteRaw(const void* data, std::streamsize n)
{
    if (mState != kStateGood)
        return false;
    if (n <= 0)
        return true;
    // A short write is not undone: the bytes that were accepted stay in the buffer.
    if (mBuffer->sputn(static_cast<const char*>(data), n) != n) {
        SetBad(kStateShort);
        return false;
    }
    return true;
}

HRESULT BinStream::TellPosition(std::ios_base::openmode which, int32_t* position) noexcept
{
    if (!position)
        return E_POINTER;
    *position = -1;
    return AtBoundary([&] {
        if (!IsGood())
            return E_FAIL;
        const std::streamoff at = mBuffer->pubseekoff(0, std::ios_base::cur, which);
        if (at < 0) {
            SetBad(kStateShort);
            return E_FAIL;
        }
        *position = static_cast<int32_t>(static_cast<uint32_t>(at));
        return S_OK;
    });
}

int64_t BinStream::BytesRemaining()
{
    if (!mBuffer)
        return -1;
    // This buffer type reports its remaining bytes itself, so no seeking is needed.
    if (auto* storage = dynamic_cast<StorageStreamBuf*>(mBuffer))
        return storage->BytesRemaining();
    const auto in = std::ios_base::in;
    const std::streamoff here = mBuffer->pubseekoff(0, std::ios_base::cur, in);
    if (here < 0)
        return -1;
    const std::streamoff end = mBuffer->pubseekoff(0, std::ios_base::end, in);
    // Goes back before the end is judged, so the read position is restored even when the seek to
    // the end failed. If it cannot be restored, later reads would start at the wrong place, hence
    // the bad state.
    if (mBuffer->pubseekoff(here, std::ios_base::beg, in) != here) {
        SetBad(kStateShort);
        return -1;
    }
    if (end < 0)
        return -1;
    return end > here ? end - here : 0;
}

} // namespace KVT
