/*
 * Puts a refusing face before a KVTStorage that other holders may be changing. Creating,
 * destroying and renaming elements, setting times or class, and committing are refused here
 * without asking the storage. Opens are passed on only if their mode asks for no write access, and
 * lock bytes are wrapped before they leave, so what a caller obtains through the view is read-only
 * as well. Enumeration and Stat go straight to the shared storage and show its present state.
 */
#include "base/storage/ReadOnlyStorage.h"

#include "base/ReleaseGuard.h"
#include "base/storage/KVTStorage.h"
#include "base/storage/ReadOnlyLockBytes.h"
#include "base/storage/StorageFormat.h"

namespace {

// A refused call that has an out pointer leaves it null.
template <class T> HRESULT RefuseWith(T** out)
{
    // A null out pointer is reported as such, ahead of the access refusal.
    if (!out)
        return STG_E_INVALIDPOINTER;
    *out = nullptr;
    return STG_E_ACCESSDENIED;
}

} // namespace

ReadOnlyStorage::ReadOnlyStorage(KVTStorage* storage) : mStorage(storage) {}

ReadOnlyStorage::~ReadOnlyStorage() = default;

HRESULT ReadOnlyStorage::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // The view answers with itself, so a query does not lead to the shared storage behind it.
    if (iid == IID_IUnknown || iid == IID_IStorage || iid == IID_IKVTStorage) {
        *out = static_cast<IKVTStorage*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG ReadOnlyStorage::AddRef()
{
    return static_cast<ULONG>(++mRefs);
}

ULONG ReadOnlyStorage::Release()
{
    return KVT::ReleaseReference(this, mRefs);
}

HRESULT ReadOnlyStorage::CreateStream(const OLECHAR*, DWORD, DWORD, DWORD, IStream** out)
{
    return RefuseWith(out);
}

HRESULT ReadOnlyStorage::OpenStream(const OLECHAR* name, void* reserved, DWORD grfMode, DWORD reserved2,
                                    IStream** out)
{
    // Must be decided here: the shared storage may itself be writable and would then grant the
    // write access.
    if (StorageFormat::HasWriteAccess(grfMode))
        return RefuseWith(out);
    return mStorage->OpenStream(name, reserved, grfMode, reserved2, out);
}

HRESULT ReadOnlyStorage::CreateStorage(const OLECHAR*, DWORD, DWORD, DWORD, IStorage** out)
{
    return RefuseWith(out);
}

HRESULT ReadOnlyStorage::OpenStorage(const OLECHAR* name, IStorage* priority, DWORD grfMode, SNB exclude,
                                     DWORD reserved, IStorage** out)
{
    if (StorageFormat::HasWriteAccess(grfMode))
        return RefuseWith(out);
    // For a mode without write access the storage hands out another ReadOnlyStorage, so the
    // restriction carries on down the tree.
    return mStorage->OpenStorage(name, priority, grfMode, exclude, reserved, out);
}

HRESULT ReadOnlyStorage::CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude, IStorage* dest)
{
    return mStorage->CopyTo(ciidExclude, rgiidExclude, snbExclude, dest);
}

HRESULT ReadOnlyStorage::MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT ReadOnlyStorage::Commit(DWORD)
{
    // A commit would write what the holders with write access changed.
    return STG_E_ACCESSDENIED;
}

HRESULT ReadOnlyStorage::Revert()
{
    return mStorage->Revert();
}

HRESULT ReadOnlyStorage::EnumElements(DWORD reserved1, void* reserved2, DWORD reserved3, IEnumSTATSTG** out)
{
    return mStorage->EnumElements(reserved1, reserved2, reserved3, out);
}

HRESULT ReadOnlyStorage::DestroyElement(const OLECHAR* name)
{
    // The name is not looked up, so one that does not exist is refused with STG_E_ACCESSDENIED
    // too, not reported as missing.
    return name ? STG_E_ACCESSDENIED : STG_E_INVALIDPOINTER;
}

HRESULT ReadOnlyStorage::RenameElement(const OLECHAR* oldName, const OLECHAR* newName)
{
    // The condition is the whole of oldName && newName, so either one being null gives
    // STG_E_INVALIDPOINTER.
    return oldName && newName ? STG_E_ACCESSDENIED : STG_E_INVALIDPOINTER;
}

HRESULT ReadOnlyStorage::SetElementTimes(const OLECHAR* name, const FILETIME*, const FILETIME*,
                                         const FILETIME*)
{
    return name ? STG_E_ACCESSDENIED : STG_E_INVALIDPOINTER;
}

HRESULT ReadOnlyStorage::SetClass(REFCLSID)
{
    return STG_E_ACCESSDENIED;
}

HRESULT ReadOnlyStorage::SetStateBits(DWORD bits, DWORD mask)
{
    return mStorage->SetStateBits(bits, mask);
}

HRESULT ReadOnlyStorage::Stat(STATSTG* stat, DWORD flags)
{
    return mStorage->Stat(stat, flags);
}

HRESULT ReadOnlyStorage::GetExtendedInfo(int* info, void* reserved)
{
    return mStorage->GetExtendedInfo(info, reserved);
}

HRESULT ReadOnlyStorage::GetLockBytes(ILockBytes** out)
{
    const HRESULT hr = mStorage->GetLockBytes(out);
    // The storage returns the file's own lock bytes, through which a holder could write past every
    // check above. Wrap takes over their reference; if it fails, *out is null and its result is
    // returned in place of hr.
    if (out && *out) {
        const HRESULT wrapped = ReadOnlyLockBytes::Wrap(out);
        if (FAILED(wrapped))
            return wrapped;
    }
    return hr;
}

int ReadOnlyStorage::SetExtendedOption(int value)
{
    return mStorage->SetExtendedOption(value);
}
