/*
 * Moves characters between the std::streambuf interface and a COM stream through one array, which
 * holds either bytes read ahead or bytes waiting to be written. mPosition is where the COM stream
 * itself stands, so the logical position is mPosition plus the put count less the unread bytes. A
 * change of direction passes through underflow or overflow, where sync first writes out or gives
 * back what the array holds. The two derived buffers answer short seeks inside the array and pass
 * the rest to the base seekoff. Attach has to succeed before data can flow, and Detach settles
 * what is left.
 */
#include "base/StorageStreamBuf.h"

#include <algorithm>
#include <cstring>

namespace {

using pos_type = std::streambuf::pos_type;
using off_type = std::streambuf::off_type;

pos_type BadPos()
{
    return pos_type(off_type(-1));
}

} // namespace

StorageStreamBuf::StorageStreamBuf()
{
    std::memset(mArea, 0, sizeof mArea);
    ResetAreas();
}

StorageStreamBuf::~StorageStreamBuf()
{
    Detach();
}

void StorageStreamBuf::ResetAreas()
{
    // Empty areas force the next read or write into underflow or overflow.
    setg(Buffer(), Buffer(), Buffer());
    setp(Buffer(), Buffer());
}

StorageStreamBuf* StorageStreamBuf::Attach(IStream* stream)
{
    mHighWater = 0;
    if (mOpen || !stream)
        return nullptr;
    STATSTG stat{};
    if (FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        return nullptr;
    LARGE_INTEGER zero{};
    ULARGE_INTEGER here{};
    if (FAILED(stream->Seek(zero, STREAM_SEEK_CUR, &here)))
        return nullptr;
    mStream = ComRef<IStream>(stream);
    mOpen = 1;
    // The low two bits hold the access: 1 is write, 2 is read and write, and the others give mode
    // 1. In mode 2 underflow refuses to read.
    switch (stat.grfMode & 3) {
    case STGM_WRITE:
        mMode = 2;
        break;
    case STGM_READWRITE:
        mMode = 3;
        break;
    default:
        mMode = 1;
        break;
    }
    mPosition = static_cast<int64_t>(here.QuadPart);
    ResetAreas();
    return this;
}

void StorageStreamBuf::Detach()
{
    if (!mOpen)
        return;
    // The high-water mark counts too: the put pointer may have been moved back
    // to the buffer start over bytes that still have to go out.
    if (PutCount() > 0 || mHighWater > 0)
        overflow(traits_type::eof());
    else if (GetLeft() > 0)
        // Give back what was read ahead: callers read on through the same
        // stream, and the next reader must start behind the last byte consumed.
        sync();
    mStream.Reset();
    mOpen = 0;
    mHighWater = 0;
    ResetAreas();
}

void StorageStreamBuf::DiscardPending()
{
    // sync writes up to the higher of this mark and the put pointer, so both go back to the start.
    mHighWater = 0;
    setp(pbase(), epptr());
}

int64_t StorageStreamBuf::BytesRemaining()
{
    if (!mOpen)
        return -1;
    STATSTG stat{};
    if (FAILED(mStream->Stat(&stat, STATFLAG_NONAME)))
        return -1;
    const int64_t size = static_cast<int64_t>(stat.cbSize.QuadPart);
    // Bytes read ahead are not consumed yet: of 3000 bytes with 1024 read and 24 consumed, here is
    // 24 and 2976 remain.
    const int64_t here = mPosition - GetLeft();
    return size > here ? size - here : 0;
}

int StorageStreamBuf::sync()
{
    if (!mOpen)
        return -1;
    const std::streamsize k = PutCount();
    // After a seek back the put pointer may stand at 4 with 10 bytes written, and all 10 must go
    // out.
    const std::streamsize m = std::max<std::streamsize>(mHighWater, k);
    mHighWater = 0;
    if (m > 0) {
        ULONG written = 0;
        const HRESULT hr = mStream->Write(Buffer(), static_cast<ULONG>(m), &written);
        written = std::min<ULONG>(written, static_cast<ULONG>(m));
        mPosition += written;
        if (FAILED(hr) || written < m) {
            // Never hand the same bytes out twice after a partial write.
            ResetAreas();
            return -1;
        }
        setp(Buffer(), Buffer() + kBufferSize);
        setg(Buffer(), Buffer(), Buffer());
        return 0;
    }
    const std::streamsize u = GetLeft();
    if (u > 0) {
        // Give the unread bytes back so the stream stands at the read position.
        LARGE_INTEGER move{};
        move.QuadPart = -u;
        ULARGE_INTEGER now{};
        if (FAILED(mStream->Seek(move, STREAM_SEEK_CUR, &now)))
            return -1;
        mPosition = static_cast<int64_t>(now.QuadPart);
        ResetAreas();
    }
    return 0;
}

StorageStreamBuf::int_type StorageStreamBuf::underflow()
{
    if (!mOpen || mMode == 2)
        return traits_type::eof();
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    // Keep the last bytes read in the put-back room.
    std::ptrdiff_t keep = 0;
    // Only bytes that were read may be kept. They move to just below the buffer, where the next
    // Read does not overwrite them and a put-back still finds them.
    if (PutCount() == 0 && mHighWater == 0 && gptr() > Buffer())
        keep = std::min<std::ptrdiff_t>(kPutBackSize, gptr() - Buffer());
    if (keep > 0)
        std::memmove(Buffer() - keep, gptr() - keep, static_cast<size_t>(keep));
    if (sync() != 0)
        return traits_type::eof();
    ULONG got = 0;
    const HRESULT hr = mStream->Read(Buffer(), kBufferSize, &got);
    got = std::min<ULONG>(got, kBufferSize);
    mPosition += got;
    if (FAILED(hr)) {
        ResetAreas();
        return traits_type::eof();
    }
    setg(Buffer() - keep, Buffer(), Buffer() + got);
    // With no put area the next write has to enter overflow, whose sync first seeks back over the
    // unread bytes.
    setp(Buffer(), Buffer());
    if (got == 0)
        return traits_type::eof();
    return traits_type::to_int_type(*gptr());
}

StorageStreamBuf::int_type StorageStreamBuf::overflow(int_type c)
{
    // Mode 1 comes from access bits 0, which is also what streams report that
    // state no access at all (OLE memory streams do, and take writes); a
    // read-only stream refuses the write itself, which ends the same way.
    if (!mOpen)
        return traits_type::eof();
    if (sync() != 0)
        return traits_type::eof();
    setp(Buffer(), Buffer() + kBufferSize);
    setg(Buffer(), Buffer(), Buffer());
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    // A call with eof only flushes; not_eof turns it into a value that does not read as failure.
    return traits_type::not_eof(c);
}

StorageStreamBuf::pos_type StorageStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                     std::ios_base::openmode)
{
    if (!mOpen)
        return BadPos();
    // A relative move counts from the logical position, which differs from the
    // stream's own once the put pointer was moved back inside the buffer.
    const int64_t logical = mPosition + PutCount() - GetLeft();
    if (sync() != 0)
        return BadPos();
    LARGE_INTEGER move{};
    DWORD origin = STREAM_SEEK_SET;
    if (dir == std::ios_base::cur) {
        // sync may leave the stream past the logical position. With mPosition 100, 10 bytes
        // written and the put pointer back at 4, logical is 104, so a move by 20 goes to 124
        // although the stream stands at 110.
        move.QuadPart = logical + off;
        if (move.QuadPart < 0)
            return BadPos();
    } else {
        move.QuadPart = off;
        origin = dir == std::ios_base::end ? STREAM_SEEK_END : STREAM_SEEK_SET;
        if (dir == std::ios_base::beg && off < 0)
            return BadPos();
    }
    ULARGE_INTEGER now{};
    if (FAILED(mStream->Seek(move, origin, &now)))
        return BadPos();
    mPosition = static_cast<int64_t>(now.QuadPart);
    ResetAreas();
    return pos_type(off_type(mPosition));
}

StorageStreamBuf::pos_type StorageStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    // The qualified call stays in this class and does not reach a derived seekoff.
    return StorageStreamBuf::seekoff(off_type(pos), std::ios_base::beg, which);
}

StorageInStreamBuf::pos_type StorageInStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                         std::ios_base::openmode which)
{
    if (!mOpen)
        return BadPos();
    const int64_t here = mPosition - GetLeft();
    if (off == 0 && dir == std::ios_base::cur)
        return pos_type(off_type(here));
    const std::ptrdiff_t filled = egptr() - Buffer();
    // A seek from the end depends on the stream's size, which is not known here, so the base
    // handles it.
    if (dir != std::ios_base::end && filled > 0) {
        const int64_t d = dir == std::ios_base::cur ? int64_t(off) : int64_t(off) - here;
        // With 1024 bytes read from position 0 and 24 consumed, a seek to 100 has d = 76 and index
        // 100, so only the get pointer moves.
        const int64_t index = (gptr() - Buffer()) + d;
        if (index >= 0 && index < filled) {
            setg(eback(), Buffer() + index, egptr());
            return pos_type(off_type(mPosition - GetLeft()));
        }
    }
    return StorageStreamBuf::seekoff(off, dir, which);
}

StorageInStreamBuf::pos_type StorageInStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}

StorageOutStreamBuf::pos_type StorageOutStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                           std::ios_base::openmode which)
{
    if (!mOpen)
        return BadPos();
    const int64_t k = PutCount();
    if (off == 0 && dir == std::ios_base::cur)
        return pos_type(off_type(mPosition + k));
    if (dir != std::ios_base::end && epptr() > pbase()) {
        // Recorded before the pointer moves back, or sync would lose the bytes behind it.
        mHighWater = static_cast<int32_t>(std::max<int64_t>(mHighWater, k));
        const int64_t d = dir == std::ios_base::cur ? int64_t(off) : int64_t(off) - mPosition - k;
        // The end of the written bytes is a valid target, since writing goes on there. A target
        // beyond it would leave a gap of stale bytes in the buffer.
        if (k + d >= 0 && k + d <= mHighWater) {
            pbump(static_cast<int>(d));
            return pos_type(off_type(mPosition + k + d));
        }
    }
    return StorageStreamBuf::seekoff(off, dir, which);
}

StorageOutStreamBuf::pos_type StorageOutStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which)
{
    return seekoff(off_type(pos), std::ios_base::beg, which);
}
