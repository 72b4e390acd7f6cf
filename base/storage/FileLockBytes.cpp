/*
 * Offers a file as ILockBytes, opened without sharing and deleted when its handle closes. Each
 * read or write names an absolute offset, and MoveTo seeks only if mFilePointer says that the file
 * stands elsewhere. Code that moves the file pointer therefore has to update mFilePointer, or set
 * it to -1 when the position is unknown. Win32 failures become HRESULTs through LastError.
 */
#include "base/storage/FileLockBytes.h"

#include "base/XKVT.h"

#include <cwctype>

namespace FileLockBytesImpl {

namespace {
HRESULT LastError()
{
    const DWORD error = GetLastError();
    // HRESULT_FROM_WIN32(0) is S_OK, which would report a failed call as a success. Call this
    // straight after the failure, before another call can change the error.
    return error == 0 ? E_FAIL : HRESULT_FROM_WIN32(error);
}

// The absolute path; on failure the given one, cut to what a path may hold.
std::wstring FullPath(const KVT::String& path)
{
    wchar_t buffer[MAX_PATH] = {};
    const DWORD n = GetFullPathNameW(path.CStr(), MAX_PATH, buffer, nullptr);
    // If the buffer is too small, n is the size needed including the terminator; on success it is
    // the length without it.
    if (n == 0 || n >= MAX_PATH)
        return path.ToWString().substr(0, MAX_PATH - 1);
    return std::wstring(buffer, n);
}

// The path with its file name as the file system spells it (the long form), lower-cased.
std::wstring LongLowerPath(const std::wstring& path)
{
    std::wstring result = path;
    WIN32_FIND_DATAW found{};
    // Only the last part of the path is looked up, so folders keep their given spelling. For
    // C:\Tmp\LONGNA~1.TMP the slash is at 6, and the first 7 characters are joined to the long
    // name. If nothing is found the path is only lower-cased.
    if (const OWL::TFindHandle find(FindFirstFileW(path.c_str(), &found)); find) {
        const size_t slash = path.find_last_of(L"\\/");
        result = (slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1)) + found.cFileName;
    }
    for (auto& ch : result)
        ch = static_cast<wchar_t>(std::towlower(ch));
    return result;
}
} // namespace

FileLockBytes::FileLockBytes(const KVT::String& path)
{
    const std::wstring full = FullPath(path);
    // CREATE_ALWAYS empties a file that already exists, such as the one that reserved a temporary
    // name. The system deletes the file with the last handle, even if the process ends early.
    mFile.Reset(CreateFileW(full.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_FLAG_DELETE_ON_CLOSE | FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!mFile) {
        // Taken before the text is built, since the string work may change the thread's last
        // error.
        const HRESULT hr = LastError();
        KVT::String text(L"Cannot create the storage file ");
        text.Append(KVT::String(full));
        throw KVT::XLockBytesCreate(text, hr);
    }
    // Needs the file to exist already, because the long name comes from a directory search.
    mPath = KVT::String(LongLowerPath(full));
    // Made with its maker's reference, which the maker adopts.
    InternalAddRef();
}

FileLockBytes::~FileLockBytes() = default;

HRESULT FileLockBytes::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ILockBytes || iid == IID_IKVTLockBytes) {
        *out = static_cast<IKVTLockBytes*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG FileLockBytes::AddRef()
{
    return InternalAddRef();
}

ULONG FileLockBytes::Release()
{
    return ReleaseHeapObject();
}

HRESULT FileLockBytes::MoveTo(int64_t offset)
{
    // The unknown position -1 never matches, as ReadAt and WriteAt pass no offset above INT64_MAX.
    if (offset == mFilePointer)
        return S_OK;
    LARGE_INTEGER to;
    to.QuadPart = offset;
    if (!SetFilePointerEx(mFile.Get(), to, nullptr, FILE_BEGIN))
        return LastError();
    mFilePointer = offset;
    return S_OK;
}

HRESULT FileLockBytes::ReadAt(ULARGE_INTEGER offset, void* pv, ULONG cb, ULONG* pcbRead)
{
    ULONG dummy = 0;
    ULONG& read = pcbRead ? *pcbRead : dummy;
    read = 0;
    if (!pv)
        return STG_E_INVALIDPOINTER;
    if (offset.QuadPart > static_cast<uint64_t>(INT64_MAX))
        return STG_E_INVALIDPARAMETER;
    HRESULT hr = MoveTo(static_cast<int64_t>(offset.QuadPart));
    if (FAILED(hr))
        return hr;
    DWORD n = 0;
    // Reading at or beyond the end of the file succeeds with fewer bytes or none, so callers have
    // to look at the count and not just at the result.
    const BOOL ok = ReadFile(mFile.Get(), pv, cb, &n, nullptr);
    hr = ok ? S_OK : LastError();
    // Advances by the bytes really read: 160 asked for at 512 with 100 left gives 612.
    mFilePointer = static_cast<int64_t>(offset.QuadPart) + n;
    if (!ok)
        mFilePointer = -1; // unknown: the next access seeks
    read = n;
    return hr;
}

HRESULT FileLockBytes::WriteAt(ULARGE_INTEGER offset, const void* pv, ULONG cb, ULONG* pcbWritten)
{
    ULONG dummy = 0;
    ULONG& written = pcbWritten ? *pcbWritten : dummy;
    written = 0;
    if (!pv)
        return STG_E_INVALIDPOINTER;
    if (offset.QuadPart > static_cast<uint64_t>(INT64_MAX))
        return STG_E_INVALIDPARAMETER;
    HRESULT hr = MoveTo(static_cast<int64_t>(offset.QuadPart));
    if (FAILED(hr))
        return hr;
    DWORD n = 0;
    const BOOL ok = WriteFile(mFile.Get(), pv, cb, &n, nullptr);
    // A full disk is reported at once; nobody is asked to make room.
    hr = ok ? S_OK : LastError();
    // MoveTo has left mFilePointer at the offset, so adding n gives the new position.
    mFilePointer += n;
    if (!ok)
        mFilePointer = -1;
    written = n;
    return hr;
}

HRESULT FileLockBytes::Flush()
{
    return FlushFileBuffers(mFile.Get()) ? S_OK : LastError();
}

HRESULT FileLockBytes::SetSize(ULARGE_INTEGER cb)
{
    if (cb.QuadPart > static_cast<uint64_t>(INT64_MAX))
        return STG_E_INVALIDPARAMETER;
    LARGE_INTEGER to;
    to.QuadPart = static_cast<int64_t>(cb.QuadPart);
    // SetEndOfFile cuts or extends the file at the file pointer, so the pointer has to go there
    // first. It stays at the new end, and the next access elsewhere seeks.
    if (!SetFilePointerEx(mFile.Get(), to, nullptr, FILE_BEGIN)) {
        mFilePointer = -1;
        return LastError();
    }
    mFilePointer = to.QuadPart;
    return SetEndOfFile(mFile.Get()) ? S_OK : LastError();
}

HRESULT FileLockBytes::LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD)
{
    // The lock type is ignored: LockFile takes an exclusive lock and fails at once if the region
    // is held. UnlockRegion must be given exactly the same region.
    return LockFile(mFile.Get(), offset.LowPart, offset.HighPart, cb.LowPart, cb.HighPart) ? S_OK
                                                                                           : LastError();
}

HRESULT FileLockBytes::UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD)
{
    return UnlockFile(mFile.Get(), offset.LowPart, offset.HighPart, cb.LowPart, cb.HighPart) ? S_OK
                                                                                             : LastError();
}

HRESULT FileLockBytes::Stat(STATSTG* stat, DWORD flags)
{
    if (!stat)
        return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    HRESULT hr = S_OK;
    if (!(flags & STATFLAG_NONAME)) {
        // One unit more for the terminator. The caller frees the name with CoTaskMemFree; if it
        // cannot be allocated, the other fields are still filled in and the result tells of it.
        const size_t bytes = (static_cast<size_t>(mPath.Length()) + 1) * sizeof(wchar_t);
        stat->pwcsName = static_cast<LPOLESTR>(CoTaskMemAlloc(bytes));
        if (stat->pwcsName)
            memcpy(stat->pwcsName, mPath.CStr(), bytes);
        else
            hr = STG_E_INSUFFICIENTMEMORY;
    }
    stat->type = STGTY_LOCKBYTES;
    stat->grfMode = mOpenMode;
    LARGE_INTEGER size{};
    // If the size cannot be read, cbSize keeps the 0 set above and the result is unaffected.
    if (GetFileSizeEx(mFile.Get(), &size))
        stat->cbSize.QuadPart = static_cast<uint64_t>(size.QuadPart);
    GetFileTime(mFile.Get(), &stat->ctime, &stat->atime, &stat->mtime);
    return hr;
}

void* FileLockBytes::GetMappedAddress()
{
    // Null because the file is never mapped here; its data goes through ReadAt and WriteAt.
    return nullptr;
}

HRESULT FileLockBytes::GetExtendedInfo(int* info, void*)
{
    if (info)
        *info = 0;
    return S_OK;
}

int FileLockBytes::SetExtendedOption(int)
{
    return 0;
}

} // namespace FileLockBytesImpl
