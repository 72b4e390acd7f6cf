// Cached access to a service that the framework's object factory hands out under a fixed id.
#pragma once

#include "hostclient/AccessorLock.h"
#include "hostclient/HostAccessors.h"
#include "platform/hostapi/ComRef.h"

#include <atomic>

// Get() asks the object factory once for the service's I and keeps the pointer without a
// reference; null when the factory or the service is missing (the next call tries again).
// The factory's own accessor bootstraps the framework when needed.
template <class I, unsigned long ServiceId> class FrameworkServiceAccessor
{
public:
    static I* Get()
    {
        static HostClient::AccessorLock lock;
        if (I* cached = Cache().load(std::memory_order_acquire))
            return cached;

        HostClient::AccessorLock::Hold hold(lock);
        if (!Cache().load(std::memory_order_relaxed)) {
            if (IObjectFactory* factory = ObjectFactoryAccessor::Get()) {
                ComRef<I> object;
                factory->GetObject(ServiceId, __uuidof(I), object.OutVoid());
                // The cache keeps the pointer, the reference goes with object.
                if (object)
                    Cache().store(object.Get(), std::memory_order_release);
            }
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

using MessageServiceAccessor = FrameworkServiceAccessor<IMessageService, kServiceMessage>;
using PropertyKeyServiceAccessor = FrameworkServiceAccessor<IPropertyKeyService, kServicePropertyKey>;
