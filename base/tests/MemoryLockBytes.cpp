/*
 * Implements ILockBytes over a byte vector, or passes the calls on to other lock bytes when mOver
 * is set. WriteAt applies the size limit and the failure range before it chooses between the two,
 * so injected faults work in both modes. Flush likewise returns a failing flushResult before
 * anything is forwarded. The counters let a test see how many writes succeeded and how many
 * flushes were asked for. The object lives by its reference count and deletes itself on the last
 * Release.
 */
#include "base/tests/MemoryLockBytes.h"

#include <algorithm>
#include <cstring>
#include <exception>

namespace {
constexpr uint64_t kMaxSize = uint64_t{1} << 40; // far beyond what memory holds; refuses absurd offsets
}

HRESULT MemoryLockBytes::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ILockBytes) {
        *out = static_cast<ILockBytes*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

MemoryLockBytes::MemoryLockBytes(ILockBytes* over) : mOver(over)
{
    if (mOver)
        mOver->AddRef();
}

MemoryLockBytes::~MemoryLockBytes()
{
    if (mOver)
        mOver->Release();
}

ULONG MemoryLockBytes::AddRef()
{
    return ++mRefs;
}

ULONG MemoryLockBytes::Release()
{
    // The new count is kept in a local because mRefs no longer exists after the delete.
    const ULONG refs = --mRefs;
    if (refs == 0) {
        if (onLastRelease)
            onLastRelease();
        delete this;
    }
    return refs;
}

HRESULT MemoryLockBytes::ReadAt(ULARGE_INTEGER offset, void* buffer, ULONG count, ULONG* read)
{
    if (mOver)
        return mOver->ReadAt(offset, buffer, count, read);
    // Reading at or past the end succeeds with 0 bytes, and a short read shows only in *read: with
    // 10 bytes held, 4 bytes asked at offset 8 give n = 2.
    ULONG n = 0;
    if (offset.QuadPart < mBytes.size()) {
        n = static_cast<ULONG>(std::min<uint64_t>(count, mBytes.size() - offset.QuadPart));
        std::memcpy(buffer, mBytes.data() + offset.QuadPart, n);
    }
    if (read)
        *read = n;
    return S_OK;
}

HRESULT MemoryLockBytes::WriteAt(ULARGE_INTEGER offset, const void* buffer, ULONG count, ULONG* written)
{
    // Cleared first, so that each refusal below reports nothing written.
    if (written)
        *written = 0;
    const uint64_t end = offset.QuadPart + count;
    if (end > kMaxSize)
        return STG_E_MEDIUMFULL;
    // Both ranges are half-open. With a failure range of 100 to 200, a write of 90 to 100 passes
    // and one of 90 to 101 fails. The default range, 0 to 0, matches no write.
    if (offset.QuadPart < failTo && end > failFrom)
        return STG_E_WRITEFAULT;
    if (mOver) {
        const HRESULT hr = mOver->WriteAt(offset, buffer, count, written);
        // Adds 1 only for a write that the underlying object accepted.
        writes += SUCCEEDED(hr);
        return hr;
    }
    try {
        // Grows only; resize fills a gap before offset with zeros.
        if (end > mBytes.size())
            mBytes.resize(end);
    } catch (const std::exception&) {
        // A failed allocation becomes an error code, as no exception may leave a COM method.
        return STG_E_MEDIUMFULL;
    }
    std::memcpy(mBytes.data() + offset.QuadPart, buffer, count);
    ++writes;
    if (written)
        *written = count;
    return S_OK;
}

HRESULT MemoryLockBytes::Flush()
{
    ++flushes;
    if (FAILED(flushResult) || !mOver)
        return flushResult;
    return mOver->Flush();
}

HRESULT MemoryLockBytes::SetSize(ULARGE_INTEGER size)
{
    if (mOver)
        return mOver->SetSize(size);
    if (size.QuadPart > kMaxSize)
        return STG_E_MEDIUMFULL;
    try {
        mBytes.resize(size.QuadPart);
    } catch (const std::exception&) {
        return STG_E_MEDIUMFULL;
    }
    return S_OK;
}

HRESULT MemoryLockBytes::LockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return S_OK;
}

HRESULT MemoryLockBytes::UnlockRegion(ULARGE_INTEGER, ULARGE_INTEGER, DWORD)
{
    return S_OK;
}

HRESULT MemoryLockBytes::Stat(STATSTG* stat, DWORD flags)
{
    if (mOver)
        return mOver->Stat(stat, flags);
    if (!stat)
        return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    // The name stays null whatever flags say, so the caller has no string to free.
    stat->type = STGTY_LOCKBYTES;
    stat->cbSize.QuadPart = mBytes.size();
    return S_OK;
}
