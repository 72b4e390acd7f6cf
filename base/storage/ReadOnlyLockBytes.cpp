/*
 * Forwards reads, region locks and Stat to the wrapped lock bytes, while writes and size changes
 * are answered here and never reach them. Wrap puts such a view in the place of a caller's
 * pointer, and the view keeps the inner reference for as long as it lives.
 */
#include "base/storage/ReadOnlyLockBytes.h"

#include "base/ReleaseGuard.h"

#include <new>

HRESULT ReadOnlyLockBytes::Wrap(ILockBytes** out) noexcept
{
    if (!out || !*out)
        return S_OK;
    // The reference moves into inner before the allocation. If that fails, inner releases it on
    // return and the caller holds null, not the writable object.
    auto inner = ComRef<ILockBytes>::Adopt(*out);
    *out = new (std::nothrow) ReadOnlyLockBytes(std::move(inner));
    return *out ? S_OK : E_OUTOFMEMORY;
}

HRESULT ReadOnlyLockBytes::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // Answered by the view itself and not passed on, so no query made here leads to the inner
    // object.
    if (iid == IID_IUnknown || iid == IID_ILockBytes || iid == IID_IKVTLockBytes) {
        *out = static_cast<IKVTLockBytes*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG ReadOnlyLockBytes::AddRef()
{
    return static_cast<ULONG>(++mRefs);
}

ULONG ReadOnlyLockBytes::Release()
{
    return KVT::ReleaseReference(this, mRefs);
}

HRESULT ReadOnlyLockBytes::ReadAt(ULARGE_INTEGER offset, void* pv, ULONG cb, ULONG* pcbRead)
{
    return mInner->ReadAt(offset, pv, cb, pcbRead);
}

HRESULT ReadOnlyLockBytes::WriteAt(ULARGE_INTEGER, const void*, ULONG, ULONG* pcbWritten)
{
    if (pcbWritten)
        *pcbWritten = 0;
    return STG_E_ACCESSDENIED;
}

HRESULT ReadOnlyLockBytes::Flush()
{
    return S_OK; // nothing was written through this view
}

HRESULT ReadOnlyLockBytes::SetSize(ULARGE_INTEGER)
{
    return STG_E_ACCESSDENIED;
}

HRESULT ReadOnlyLockBytes::LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type)
{
    return mInner->LockRegion(offset, cb, type);
}

HRESULT ReadOnlyLockBytes::UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type)
{
    return mInner->UnlockRegion(offset, cb, type);
}

HRESULT ReadOnlyLockBytes::Stat(STATSTG* stat, DWORD flags)
{
    return mInner->Stat(stat, flags);
}

void* ReadOnlyLockBytes::GetMappedAddress()
{
    return nullptr; // a mapping would let a reader write
}

HRESULT ReadOnlyLockBytes::GetExtendedInfo(int* info, void* reserved)
{
    if (info)
        *info = 0;
    // The inner object is known only as ILockBytes and may lack the wider interface; the caller
    // then gets S_FALSE and a figure of 0.
    ComRef<IKVTLockBytes> extended;
    if (FAILED(mInner->QueryInterface(IID_IKVTLockBytes, extended.OutVoid())) || !extended)
        return S_FALSE;
    return extended->GetExtendedInfo(info, reserved);
}

int ReadOnlyLockBytes::SetExtendedOption(int)
{
    return 0; // an option is the writer's to set
}
