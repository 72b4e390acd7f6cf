/*
 * Builds OLE memory streams from byte strings, reads their bytes back, and implements the scripted
 * stream that sits over one of them. Its Read, Write and Seek record the call first, then test
 * their failure switch, and only then forward to the inner stream, so a failed call is still
 * counted but leaves content and position alone.
 */
#include "base/tests/BinStreamTestStream.h"

#include <algorithm>
#include <stdexcept>

namespace bin_stream_test {

ComRef<IStream> NewMemoryStream(const std::string& bytes)
{
    ComRef<IStream> stream;
    // TRUE hands the memory block to the stream, which frees it with its last reference.
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Out())))
        throw std::runtime_error("CreateStreamOnHGlobal failed");
    if (!bytes.empty()) {
        ULONG written = 0;
        stream->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
        // Writing leaves the position behind the last byte; without this seek the first read would
        // find nothing.
        LARGE_INTEGER zero{};
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    }
    return stream;
}

std::string StreamBytes(IStream* stream)
{
    HGLOBAL global = nullptr;
    STATSTG stat{};
    // The length comes from Stat because the global block can be larger than the stream's logical
    // size. STATFLAG_NONAME avoids a name the caller would have to free.
    if (FAILED(GetHGlobalFromStream(stream, &global)) || FAILED(stream->Stat(&stat, STATFLAG_NONAME)))
        throw std::runtime_error("not a memory stream");
    const char* data = static_cast<const char*>(GlobalLock(global));
    std::string bytes(data, data + stat.cbSize.QuadPart);
    GlobalUnlock(global);
    return bytes;
}

std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(static_cast<char>(v));
    return bytes;
}

ScriptedStream::ScriptedStream(const std::string& bytes) : mInner(NewMemoryStream(bytes)) {}

ScriptedStream::~ScriptedStream() = default;

HRESULT ScriptedStream::QueryInterface(REFIID iid, void** out)
{
    if (iid == IID_IUnknown || iid == IID_IStream || iid == IID_ISequentialStream) {
        *out = static_cast<IStream*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT ScriptedStream::Read(void* data, ULONG size, ULONG* read)
{
    ++reads;
    if (read)
        *read = 0;
    if (failRead)
        return STG_E_READFAULT;
    return mInner->Read(data, std::min(size, maxRead), read);
}

HRESULT ScriptedStream::Write(const void* data, ULONG size, ULONG* written)
{
    // Logs the size asked for, not the size taken: with maxWrite 4, a write of 10 logs 10 and
    // stores 4.
    writes.push_back(size);
    if (written)
        *written = 0;
    if (failWrite)
        return STG_E_WRITEFAULT;
    return mInner->Write(data, std::min(size, maxWrite), written);
}

HRESULT ScriptedStream::Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* now)
{
    ++seeks;
    if (failSeek)
        return STG_E_INVALIDFUNCTION;
    return mInner->Seek(move, origin, now);
}

HRESULT ScriptedStream::Stat(STATSTG* stat, DWORD flags)
{
    if (failStat)
        return STG_E_ACCESSDENIED;
    const HRESULT hr = mInner->Stat(stat, flags);
    if (SUCCEEDED(hr))
        stat->grfMode = grfMode;
    return hr;
}

} // namespace bin_stream_test
