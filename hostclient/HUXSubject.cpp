/*
 * Forwards observer operations to the framework's registry with this object as the key, fetching
 * the registry afresh for each call. Without a registry the operations return E_FAIL and the
 * destructor does nothing.
 */
#include "hostclient/HUXSubject.h"

#include "base/XKVT.h"
#include "hostclient/HostAccessors.h"

HUXSubject::~HUXSubject()
{
    // Registrations are keyed on this address, so they must go before another object can be placed
    // there.
    if (IObserverRegistry* registry = ObserverRegistryOrNull())
        registry->DropSubject(this);
}

HRESULT HUXSubject::Notify(unsigned long eventId, void* payload)
{
    IObserverRegistry* registry = ObserverRegistryOrNull();
    return registry ? registry->Notify(this, eventId, payload) : E_FAIL;
}

HRESULT HUXSubject::Attach(IObserver* observer)
{
    IObserverRegistry* registry = ObserverRegistryOrNull();
    return registry ? registry->Attach(this, observer) : E_FAIL;
}

HRESULT HUXSubject::Detach(IObserver* observer)
{
    IObserverRegistry* registry = ObserverRegistryOrNull();
    return registry ? registry->Detach(this, observer) : E_FAIL;
}

HRESULT HUXSubject::AttachForEvent(IObserver* observer, unsigned long eventId, ULONG_PTR value)
{
    IObserverRegistry* registry = ObserverRegistryOrNull();
    return registry ? registry->AttachForEvent(this, observer, eventId, value) : E_FAIL;
}
