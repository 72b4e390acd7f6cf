#pragma once
// Root of the module's COM objects: an atomic reference count and an object lock.
#include "base/ReleaseGuard.h"
#include "platform/atl/CComObjectRootEx.h"

#include <windows.h>

namespace KVT {

class CComObjectRoot : public ATL::CComObjectRootEx<ATL::CComMultiThreadModel>
{
public:
    // The count a heap object is left with once its last reference is gone, so that a
    // stray AddRef/Release during destruction cannot run the destructor a second time.
    static constexpr LONG kDestroyedRefCount = KVT::kDestroyedRefCount;

    // Sets up the object lock; throws std::bad_alloc when the system cannot make it.
    CComObjectRoot();
    virtual ~CComObjectRoot();

    CRITICAL_SECTION* GetCriticalSection() noexcept { return mCritSec.Get(); }
    bool IsCriticalSectionInitialized() const noexcept { return mCritSec.IsInitialized(); }

    // Release for heap objects: drops one reference and deletes the object with the last.
    ULONG ReleaseHeapObject() noexcept;
};

} // namespace KVT
