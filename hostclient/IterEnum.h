// A COM enumerator over an array it does not own, as the host's IEnumInterface. The owner
// (when given) keeps the array alive; every enumerator holds a lock on the module while it
// exists, so the module is not unloaded under the host.
#pragma once

#include "base/CComObjectRoot.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IDocView.h"

#include <atomic>
#include <cstring>
#include <new>

namespace KVTCOM {

// The module's lock count: objects the host may hold after the module's own objects went.
class ModuleLock
{
public:
    static void Lock() noexcept { Count().fetch_add(1); }
    static void Unlock() noexcept { Count().fetch_sub(1); }
    static long GetLockCount() noexcept { return Count().load(); }

private:
    static std::atomic<long>& Count() noexcept
    {
        static std::atomic<long> count{0};
        return count;
    }
};

// Copies elements with memcpy.
template <class T> struct MemCopy
{
    static void Copy(T* to, const T* from) noexcept { std::memcpy(static_cast<void*>(to), from, sizeof(T)); }
};

// The enumeration ends at the array's last element.
struct TestAgainstLast
{
    template <class T> static bool AtEnd(const T* current, const T* end) noexcept { return current >= end; }
};

template <class Itf, class T, class CopyPolicy = MemCopy<T>, class EndPolicy = TestAgainstLast>
class IterEnumImpl : public Itf, public KVT::CComObjectRoot
{
public:
    IterEnumImpl(IUnknown* owner, const T* begin, const T* end) noexcept
        : mOwner(owner), mBegin(begin), mCurrent(begin), mEnd(end)
    {
        ModuleLock::Lock();
        // Made with its maker's reference, which the maker adopts.
        InternalAddRef();
    }
    ~IterEnumImpl() override
    {
        // The owner goes while the module is still locked.
        mOwner.Reset();
        ModuleLock::Unlock();
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != __uuidof(Itf)) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<Itf*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InternalAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ReleaseHeapObject(); }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, T* items, ULONG* fetched) override
    {
        if (!items || (count != 1 && !fetched))
            return E_POINTER;
        ULONG done = 0;
        while (done < count && !EndPolicy::AtEnd(mCurrent, mEnd)) {
            CopyPolicy::Copy(items + done, mCurrent);
            ++mCurrent;
            ++done;
        }
        if (fetched)
            *fetched = done;
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        ULONG done = 0;
        while (done < count && !EndPolicy::AtEnd(mCurrent, mEnd)) {
            ++mCurrent;
            ++done;
        }
        return done == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        mCurrent = mBegin;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(Itf** copy) override
    {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        const ComRef<IterEnumImpl> made = Make(mOwner.Get(), mBegin, mEnd); // ends a copy not handed out
        if (!made)
            return E_OUTOFMEMORY;
        made->mCurrent = mCurrent;
        return made->QueryInterface(__uuidof(Itf), reinterpret_cast<void**>(copy));
    }

    // A new enumerator with one reference for the caller, or null.
    static Itf* Create(IUnknown* owner, const T* begin, const T* end) noexcept
    {
        return Make(owner, begin, end).Detach();
    }

private:
    // Null when the object or its lock cannot be made.
    static ComRef<IterEnumImpl> Make(IUnknown* owner, const T* begin, const T* end) noexcept
    {
        try {
            return ComRef<IterEnumImpl>::Adopt(new IterEnumImpl(owner, begin, end));
        } catch (...) {
            return {};
        }
    }

    ComRef<IUnknown> mOwner;
    const T* mBegin;
    const T* mCurrent;
    const T* mEnd;
};

// The host's enumerator of interface ids.
using IterEnum = IterEnumImpl<IEnumInterface, const GUID*>;

} // namespace KVTCOM
