// The lock bytes under a scratch compound file: a file opened exclusively and
// deleted by the system when its handle closes.
#pragma once

#include "base/CComObjectRoot.h"
#include "base/String.h"
#include "base/storage/StorageFormat.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/hostapi/IKVTLockBytes.h"

namespace FileLockBytesImpl {

class FileLockBytes : public IKVTLockBytes, public KVT::CComObjectRoot
{
public:
    // Creates the file at path (made absolute); throws KVT::XLockBytesCreate
    // with the Win32 error when it cannot. Starts with no reference.
    explicit FileLockBytes(const KVT::String& path);
    ~FileLockBytes() override;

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

    // The absolute, lower-cased path of the file.
    const KVT::String& Path() const noexcept { return mPath; }

private:
    HRESULT MoveTo(int64_t offset);

    OWL::TFileHandle mFile;
    int64_t mFilePointer = 0; // where the handle stands, so sequential access does not seek
    KVT::String mPath;
    DWORD mOpenMode = StorageFormat::kRootOpenMode;
    DWORD mCreationFlags = StorageFormat::kCreationFlags;
};

} // namespace FileLockBytesImpl
