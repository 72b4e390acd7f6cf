// Test double of the storage tests: lock bytes held in memory, with the
// semantics of a file (reads stop at the end, writes beyond it extend it with
// zeros), or placed in front of other lock bytes (a scratch file, for sizes that
// memory cannot hold). Writes to a chosen range and flushes can be made to fail.
#pragma once

#include <objidl.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

class MemoryLockBytes final : public ILockBytes
{
public:
    // Starts with one reference. With over, every call that does not fail goes on to
    // it (a reference is held), and Bytes() is not used.
    explicit MemoryLockBytes(ILockBytes* over = nullptr);
    MemoryLockBytes(const MemoryLockBytes&) = delete;
    MemoryLockBytes& operator=(const MemoryLockBytes&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read) override;
    HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count,
                                      ULONG* written) override;
    HRESULT STDMETHODCALLTYPE Flush() override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER count, DWORD type) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;

    std::vector<uint8_t>& Bytes() noexcept { return mBytes; }

    // A write that touches [failFrom, failTo) fails with STG_E_WRITEFAULT and writes nothing.
    uint64_t failFrom = 0;
    uint64_t failTo = 0;
    HRESULT flushResult = S_OK;
    // Runs as the last reference goes, before the object is deleted.
    std::function<void()> onLastRelease;
    unsigned flushes = 0;
    unsigned writes = 0;

private:
    ~MemoryLockBytes();

    std::atomic<ULONG> mRefs{1};
    std::vector<uint8_t> mBytes;
    ILockBytes* mOver = nullptr;
};
