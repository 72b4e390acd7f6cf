#include "graph/DragScaleFactory.h"
#include "platform/owl/Window.h"

#include "hostclient/AccessorLock.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIds.h"

#include "platform/hostapi/ComRef.h"

#include <atomic>

IDragScaleFactory* GetDragScaleFactory()
{
    static HostClient::AccessorLock lock;
    static std::atomic<bool> asked{false};
    static std::atomic<IDragScaleFactory*> cached{nullptr};
    if (asked.load(std::memory_order_acquire))
        return cached.load(std::memory_order_relaxed);

    HostClient::AccessorLock::Hold hold(lock);
    if (!asked.load(std::memory_order_relaxed)) {
        try {
            if (IObjectFactory* objects = ObjectFactoryAccessor::Get()) {
                const unsigned long id =
                    TypeIdClass<&kHostPropertyGUID, kDragScaleFactoryObject>::GetTypeId();
                ComRef<IDragScaleFactory> factory;
                // The host owns it for the process: a reference kept here would be released at
                // unload, after the framework is gone, so it goes with factory.
                if (SUCCEEDED(objects->GetObject(id, IID_IDragScaleFactory, factory.OutVoid())) && factory)
                    cached.store(factory.Get(), std::memory_order_relaxed);
                asked.store(true, std::memory_order_release);
            }
        } catch (...) {
            // The framework could not be reached: nothing is cached, the next call asks again.
            OWL::LogCaught("Asking the framework for the drag-scale factory");
        }
    }
    return cached.load(std::memory_order_relaxed);
}

HRESULT CreateDragScaleControl(IDragScale** control, int a, int b, int c)
{
    if (!control)
        return E_POINTER;
    *control = nullptr;
    const ComRef<IDragScaleFactory> factory(GetDragScaleFactory());
    if (!factory)
        return E_FAIL;
    return factory->Create(a, b, c, control);
}
