// The lock bytes of a compound file as a holder without write access sees them:
// reads, locks and the file's figures pass to the file's own lock bytes; writes
// and size changes are refused with STG_E_ACCESSDENIED, so that nothing reached
// through a read-only storage or stream changes the file's bytes.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IKVTLockBytes.h"

#include <atomic>
#include <utility>

class ReadOnlyLockBytes final : public IKVTLockBytes
{
public:
    // Replaces the lock bytes in *out (taking over their reference) by a read-only view
    // of them; a null *out stays null. E_OUTOFMEMORY, with *out null, when no view can be made.
    static HRESULT Wrap(ILockBytes** out) noexcept;
    ~ReadOnlyLockBytes() = default;
    ReadOnlyLockBytes(const ReadOnlyLockBytes&) = delete;
    ReadOnlyLockBytes& operator=(const ReadOnlyLockBytes&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    HRESULT STDMETHODCALLTYPE ReadAt(ULARGE_INTEGER offset, void* pv, ULONG cb, ULONG* pcbRead) override;
    HRESULT STDMETHODCALLTYPE WriteAt(ULARGE_INTEGER offset, const void* pv, ULONG cb,
                                      ULONG* pcbWritten) override;
    HRESULT STDMETHODCALLTYPE Flush() override;
    HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER cb) override;
    HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) override;
    HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;

    void* STDMETHODCALLTYPE GetMappedAddress() override;
    HRESULT STDMETHODCALLTYPE GetExtendedInfo(int* info, void* reserved) override;
    int STDMETHODCALLTYPE SetExtendedOption(int value) override;

private:
    explicit ReadOnlyLockBytes(ComRef<ILockBytes> inner) noexcept : mInner(std::move(inner)) {}

    ComRef<ILockBytes> mInner;
    std::atomic<LONG> mRefs{1};
};
