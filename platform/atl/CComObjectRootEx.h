#pragma once
// The reference count and object lock of a COM object, for a given threading model.
#include "platform/atl/CComCriticalSection.h"

#include <windows.h>

namespace ATL {

struct CComMultiThreadModel
{
    static ULONG Increment(LONG volatile* p) noexcept { return static_cast<ULONG>(InterlockedIncrement(p)); }
    static ULONG Decrement(LONG volatile* p) noexcept { return static_cast<ULONG>(InterlockedDecrement(p)); }
    using AutoCriticalSection = CComAutoCriticalSection;
    using AutoDeleteCriticalSection = CComAutoDeleteCriticalSection;
    using CriticalSection = CComCriticalSection;
};

template <class ThreadModel> class CComObjectRootEx
{
public:
    using ThreadModelType = ThreadModel;

    CComObjectRootEx() noexcept = default;
    CComObjectRootEx(const CComObjectRootEx&) = delete;
    CComObjectRootEx& operator=(const CComObjectRootEx&) = delete;

    ULONG InternalAddRef() noexcept { return ThreadModel::Increment(&mRefCount); }
    ULONG InternalRelease() noexcept { return ThreadModel::Decrement(&mRefCount); }

    // Sets up the object lock; called once when the object is built.
    HRESULT InitialConstruct() noexcept { return mCritSec.Init(); }

    void Lock() noexcept { mCritSec.Lock(); }
    void Unlock() noexcept { mCritSec.Unlock(); }

    LONG GetRefCount() const noexcept { return mRefCount; }

protected:
    LONG volatile mRefCount = 0;
    typename ThreadModel::AutoDeleteCriticalSection mCritSec;
};

} // namespace ATL
