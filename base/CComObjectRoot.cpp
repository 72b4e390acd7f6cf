/*
 * Ties the object lock to the object's lifetime and deletes a heap object when its last reference
 * is dropped.
 */
#include "base/CComObjectRoot.h"

#include <new>

namespace KVT {

CComObjectRoot::CComObjectRoot()
{
    if (FAILED(InitialConstruct()))
        throw std::bad_alloc();
}

CComObjectRoot::~CComObjectRoot()
{
    mCritSec.Term();
}

ULONG CComObjectRoot::ReleaseHeapObject() noexcept
{
    ULONG n = InternalRelease();
    if (n == 0) {
        mRefCount = kDestroyedRefCount;
        delete this;
    }
    // Returned from a local, since the object may be gone.
    return n;
}

} // namespace KVT
