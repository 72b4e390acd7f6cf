/*
 * Fills a new framework's object factory with its built-in services, one object made per id.
 */
#include "host/framework/Framework.h"
#include "host/framework/MessageService.h"
#include "host/framework/PropertyKeyService.h"
#include "platform/hostapi/FrameworkIds.h"

#include "platform/hostapi/ComRef.h"

namespace Host {

namespace {

template <class Service> void Install(Framework& framework, unsigned long id)
{
    ComRef<Service> service;
    // Adopt takes over the reference that new gives; the factory stores its own ComRef, so the
    // service outlives this local.
    service = ComRef<Service>::Adopt(new Service);
    framework.Objects().RegisterService(id, service.Get());
}

} // namespace

void InstallFrameworkServices(Framework& framework)
{
    Install<MessageService>(framework, kServiceMessage);
    Install<PropertyKeyService>(framework, kServicePropertyKey);
}

} // namespace Host
