#include "hostclient/HUXSubject.h"

#include "base/XKVT.h"
#include "hostclient/HostAccessors.h"

namespace {

// The registry, or null when the framework cannot be reached.
IObserverRegistry* Registry() noexcept
{
    try {
        return ObserverRegistryAccessor::Get();
    } catch (...) {
        return nullptr;
    }
}

} // namespace

HUXSubject::~HUXSubject()
{
    if (IObserverRegistry* registry = Registry())
        registry->DropSubject(this);
}

HRESULT HUXSubject::Notify(unsigned long eventId, void* payload)
{
    IObserverRegistry* registry = Registry();
    return registry ? registry->Notify(this, eventId, payload) : E_FAIL;
}

HRESULT HUXSubject::Attach(IObserver* observer)
{
    IObserverRegistry* registry = Registry();
    return registry ? registry->Attach(this, observer) : E_FAIL;
}

HRESULT HUXSubject::Detach(IObserver* observer)
{
    IObserverRegistry* registry = Registry();
    return registry ? registry->Detach(this, observer) : E_FAIL;
}

HRESULT HUXSubject::AttachForEvent(IObserver* observer, unsigned long eventId, ULONG_PTR value)
{
    IObserverRegistry* registry = Registry();
    return registry ? registry->AttachForEvent(this, observer, eventId, value) : E_FAIL;
}
