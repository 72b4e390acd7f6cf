// A storage opened without write access while the same storage is open with it:
// both holders work on one table (two tables over one chain would overwrite each
// other's commits), but this handle keeps refusing every change, every open with
// write access and every commit (STG_E_ACCESSDENIED), whatever later opens asked
// for; its lock bytes refuse writes. The rest is passed on to the shared storage.
#pragma once

#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IKVTStorage.h"

#include <atomic>

class KVTStorage;

class ReadOnlyStorage : public IKVTStorage
{
public:
    // Holds a reference to storage; starts with one reference of its own.
    explicit ReadOnlyStorage(KVTStorage* storage);
    virtual ~ReadOnlyStorage();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE CreateStream(const OLECHAR* name, DWORD grfMode, DWORD, DWORD,
                                           IStream** out) override;
    HRESULT STDMETHODCALLTYPE OpenStream(const OLECHAR* name, void* reserved, DWORD grfMode, DWORD,
                                         IStream** out) override;
    HRESULT STDMETHODCALLTYPE CreateStorage(const OLECHAR* name, DWORD grfMode, DWORD, DWORD,
                                            IStorage** out) override;
    HRESULT STDMETHODCALLTYPE OpenStorage(const OLECHAR* name, IStorage* priority, DWORD grfMode, SNB exclude,
                                          DWORD, IStorage** out) override;
    HRESULT STDMETHODCALLTYPE CopyTo(DWORD ciidExclude, const IID* rgiidExclude, SNB snbExclude,
                                     IStorage* dest) override;
    HRESULT STDMETHODCALLTYPE MoveElementTo(const OLECHAR*, IStorage*, const OLECHAR*, DWORD) override;
    HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override;
    HRESULT STDMETHODCALLTYPE Revert() override;
    HRESULT STDMETHODCALLTYPE EnumElements(DWORD, void*, DWORD, IEnumSTATSTG** out) override;
    HRESULT STDMETHODCALLTYPE DestroyElement(const OLECHAR* name) override;
    HRESULT STDMETHODCALLTYPE RenameElement(const OLECHAR* oldName, const OLECHAR* newName) override;
    HRESULT STDMETHODCALLTYPE SetElementTimes(const OLECHAR* name, const FILETIME* ctime,
                                              const FILETIME* atime, const FILETIME* mtime) override;
    HRESULT STDMETHODCALLTYPE SetClass(REFCLSID clsid) override;
    HRESULT STDMETHODCALLTYPE SetStateBits(DWORD bits, DWORD mask) override;
    HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override;

    HRESULT STDMETHODCALLTYPE GetExtendedInfo(int* info, void* reserved) override;
    HRESULT STDMETHODCALLTYPE GetLockBytes(ILockBytes** out) override;
    int STDMETHODCALLTYPE SetExtendedOption(int value) override;

private:
    ComRef<KVTStorage> mStorage;
    std::atomic<LONG> mRefs{1};
};
