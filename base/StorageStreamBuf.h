// A narrow stream buffer over a COM IStream, with one fixed 1024-byte buffer
// used for reading or writing at a time, so binary streams never allocate
// per value and the IStream sees only whole-buffer reads and writes.
#pragma once

#include "platform/hostapi/ComRef.h"

#include <objidl.h>

#include <cstdint>
#include <streambuf>

class StorageStreamBuf : public std::streambuf
{
public:
    static constexpr int kBufferSize = 1024;
    static constexpr int kPutBackSize = 4;

    StorageStreamBuf();
    ~StorageStreamBuf() override;
    StorageStreamBuf(const StorageStreamBuf&) = delete;
    StorageStreamBuf& operator=(const StorageStreamBuf&) = delete;

    // Works from the stream's current position; the stream is not moved.
    StorageStreamBuf* Attach(IStream* stream);
    // Writes out what is pending, or seeks the stream back over what was read
    // ahead and not consumed, and drops the stream.
    void Detach();

    bool IsOpen() const { return mOpen != 0; }
    IStream* GetStream() const { return mStream.Get(); }
    int32_t GetMode() const { return mMode; }

    // Bytes from the read position to the end of the stream; -1 when unknown.
    int64_t BytesRemaining();
    // Forgets the bytes written into the buffer but not yet handed to the stream.
    void DiscardPending();

protected:
    int sync() override;
    int_type underflow() override;
    int_type overflow(int_type c) override;
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;

    char* Buffer() { return mArea + kPutBackSize; }
    std::streamsize PutCount() const { return pptr() - pbase(); }
    std::streamsize GetLeft() const { return egptr() - gptr(); }
    // Both areas empty at the buffer start: nothing buffered matches the stream position.
    void ResetAreas();

    ComRef<IStream> mStream;
    int32_t mMode = 0;
    int16_t mOpen = 0;
    int64_t mPosition = 0;
    int32_t mHighWater = 0;
    // The put-back room directly precedes the buffer, in one array so that
    // pointers may run across the two.
    char mArea[kPutBackSize + kBufferSize];
};

// Serves seeks that land inside the bytes already read without touching the stream.
class StorageInStreamBuf : public StorageStreamBuf
{
protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
};

// Moves the put pointer inside the bytes already written without touching the stream.
class StorageOutStreamBuf : public StorageStreamBuf
{
protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
};
