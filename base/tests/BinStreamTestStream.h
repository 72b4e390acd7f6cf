// Test streams for the binary stream tests: a real OLE memory stream, and a
// stream of our own over one that records the calls and fails on demand.
#pragma once

#include "platform/hostapi/ComRef.h"

#include <objidl.h>
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bin_stream_test {

// An OLE memory stream (CreateStreamOnHGlobal) holding the given bytes, at position 0.
ComRef<IStream> NewMemoryStream(const std::string& bytes = {});
// Everything the stream holds, whatever its position.
std::string StreamBytes(IStream* stream);
std::string Bytes(std::initializer_list<int> values);

class ScriptedStream : public IStream
{
public:
    explicit ScriptedStream(const std::string& bytes = {});
    virtual ~ScriptedStream();

    // What the next calls do.
    ULONG maxRead = 0xFFFFFFFFu; // a Read returns at most this many bytes
    bool failRead = false;
    bool failWrite = false;
    ULONG maxWrite = 0xFFFFFFFFu; // a Write takes at most this many bytes (S_OK)
    bool failSeek = false;
    bool failStat = false;
    DWORD grfMode = STGM_READWRITE;

    // What happened.
    std::vector<ULONG> writes;
    int seeks = 0;
    int reads = 0;
    IStream* Inner() const { return mInner.Get(); }
    std::string Content() const { return StreamBytes(mInner.Get()); }
    LONG Refs() const { return mRefs; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    ULONG STDMETHODCALLTYPE Release() override { return --mRefs; } // lives on the test's stack
    HRESULT STDMETHODCALLTYPE Read(void* data, ULONG size, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE Write(const void* data, ULONG size, ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* now) override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return mInner->SetSize(size); }
    HRESULT STDMETHODCALLTYPE CopyTo(IStream*, ULARGE_INTEGER, ULARGE_INTEGER*, ULARGE_INTEGER*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Commit(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Clone(IStream**) override { return E_NOTIMPL; }

private:
    ComRef<IStream> mInner;
    LONG mRefs = 1;
};

// The four little-endian bytes of v, as the streams write them.
inline std::string Int32(int32_t v)
{
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

} // namespace bin_stream_test
