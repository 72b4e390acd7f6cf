// Enumerator of the elements of a storage, in table order. It holds a
// reference to the storage and reads its table under the file's mutex, so it
// stays safe while elements are added or destroyed.
#pragma once

#include "platform/hostapi/ComRef.h"

#include <objidl.h>

#include <cstddef>

class KVTStorage;

namespace KVT {

class IEnumImp : public IEnumSTATSTG
{
public:
    // Under the file's mutex; starts with its maker's reference.
    explicit IEnumImp(KVTStorage* storage);
    virtual ~IEnumImp();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE Next(ULONG celt, STATSTG* rgelt, ULONG* fetched) override;
    HRESULT STDMETHODCALLTYPE Skip(ULONG celt) override;
    HRESULT STDMETHODCALLTYPE Reset() override;
    HRESULT STDMETHODCALLTYPE Clone(IEnumSTATSTG** out) override;

private:
    ComRef<KVTStorage> mStorage;
    size_t mNext = 0;
    size_t mEnd; // the table's count when the enumerator was made
    LONG mRefs = 1;
};

} // namespace KVT
