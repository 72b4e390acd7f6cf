// Cached access to a class object that the host or the framework registers with COM.
#pragma once

#include "hostclient/AccessorLock.h"
#include "hostclient/FrameworkBootstrap.h"
#include "hostclient/FrameworkCalls.h"
#include "platform/hostapi/ComRef.h"

#include <objbase.h>

#include <atomic>

// Get() fetches the class object's I once and keeps the pointer without a reference: the
// host and the framework keep their class objects alive for the life of the process. When
// the first fetch fails, the framework is bootstrapped and the fetch tried once more; null
// when that fails too (the next call tries again). Bootstrap errors reach the caller.
template <class I, const CLSID* Clsid> class COMClassObjectAccessor
{
public:
    static I* Get()
    {
        static HostClient::AccessorLock lock;
        if (I* cached = Cache().load(std::memory_order_acquire))
            return cached;

        HostClient::AccessorLock::Hold hold(lock);
        if (!Cache().load(std::memory_order_relaxed)) {
            auto& calls = HostClient::GetFrameworkCalls();
            ComRef<I> object;
            if (FAILED(calls.getClassObject(*Clsid, CLSCTX_ALL, nullptr, __uuidof(I), object.OutVoid()))) {
                EnsureFrameworkAvailable();
                calls.getClassObject(*Clsid, CLSCTX_ALL, nullptr, __uuidof(I), object.OutVoid());
            }
            // The cache keeps the pointer, the reference goes with object.
            if (object)
                Cache().store(object.Get(), std::memory_order_release);
        }
        return Cache().load(std::memory_order_relaxed);
    }

private:
    static std::atomic<I*>& Cache()
    {
        static std::atomic<I*> cache{nullptr};
        return cache;
    }
};
