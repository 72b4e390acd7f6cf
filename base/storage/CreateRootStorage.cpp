/*
 * Builds a root storage on a FileLockBytes, at the given path or a temporary one, and turns
 * exceptions into results with CallAtBoundary.
 */
#include "base/storage/CreateRootStorage.h"

#include "base/XKVT.h"
#include "base/storage/FileLockBytes.h"
#include "base/storage/KVTStorage.h"

namespace KVT {

HRESULT CreateRootStorage(const KVT::String& path, IStorage** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Declared outside the lambda because the deletion after it still needs the name and the flag.
    KVT::String file = path;
    bool madeTemporary = false;
    const HRESULT hr = CallAtBoundary([&]() -> HRESULT {
        if (file.IsEmpty()) {
            wchar_t folder[MAX_PATH + 1] = {};
            const DWORD n = GetTempPathW(MAX_PATH, folder);
            if (n == 0 || n > MAX_PATH)
                return E_FAIL;
            wchar_t name[MAX_PATH] = {};
            // Given 0 as its number, GetTempFileNameW picks an unused name and creates the file.
            if (GetTempFileNameW(folder, L"KVT", 0, name) == 0)
                return HRESULT_FROM_WIN32(GetLastError());
            madeTemporary = true;
            file = name;
        }
        // Adopt takes over the reference made by the constructor; adding another would keep the
        // file open.
        const auto lockBytes =
            ComRef<FileLockBytesImpl::FileLockBytes>::Adopt(new FileLockBytesImpl::FileLockBytes(file));
        *out = KVTStorage::CreateRoot(lockBytes.Get()).Detach();
        return S_OK;
    });
    // The empty file that reserved the temporary name must not stay behind.
    if (FAILED(hr) && madeTemporary)
        DeleteFileW(file.CStr());
    return hr;
}

HRESULT CreateRootStorage(const KVT::String& path, DWORD, DWORD, IStorage** out)
{
    return CreateRootStorage(path, out);
}

} // namespace KVT
