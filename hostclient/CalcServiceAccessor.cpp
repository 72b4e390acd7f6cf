/*
 * Asks the framework's object factory for the calculation service by a type id made from a GUID,
 * and caches the raw pointer for later calls. Get reads the cache without the lock first and again
 * under it, so threads racing at first use share one successful lookup.
 */
#include "hostclient/CalcServiceAccessor.h"
#include "platform/owl/Window.h"

#include "hostclient/AccessorLock.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIdClass.h"
#include "platform/hostapi/ComRef.h"

#include <atomic>

namespace {

std::atomic<ICalcService*> gCalcService{nullptr};

} // namespace

ICalcService* CalcServiceAccessor::Get()
{
    static HostClient::AccessorLock lock;
    if (ICalcService* cached = gCalcService.load(std::memory_order_acquire))
        return cached;

    HostClient::AccessorLock::Hold hold(lock);
    // A thread that waited for the lock finds the pointer already stored; the lock orders this
    // read, so relaxed is enough.
    if (!gCalcService.load(std::memory_order_relaxed)) {
        try {
            if (IObjectFactory* factory = ObjectFactoryAccessor::Get()) {
                const unsigned long typeId = TypeIdClass<&kCalcServiceGUID, 0>::GetTypeId();
                ComRef<ICalcService> object;
                factory->GetObject(typeId, IID_ICalcService, object.OutVoid());
                // The framework keeps the service alive; we keep no reference of our own.
                if (object)
                    gCalcService.store(object.Get(), std::memory_order_release);
            }
        } catch (...) {
            // No framework yet: nothing cached, the next call tries again.
            OWL::LogCaught("Asking the framework for the calculation service");
        }
    }
    return gCalcService.load(std::memory_order_relaxed);
}
