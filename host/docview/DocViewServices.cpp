/*
 * Creates one instance of each document and view service and registers it with the framework's
 * object factory, which from then on keeps it alive.
 */
#include "host/docview/DocViewServices.h"

#include "host/docview/Commands.h"
#include "host/docview/DocumentSites.h"
#include "host/docview/ViewSites.h"
#include "platform/hostapi/FrameworkIds.h"

namespace Host {

namespace {

template <class Service> Service& Install(Framework& framework, unsigned long id)
{
    ComRef<Service> service = ComRef<Service>::Adopt(new Service);
    framework.Objects().RegisterService(id, static_cast<IUnknown*>(service.Get()));
    // The local reference ends with this return, so the result stays valid only while the service
    // is registered.
    return *service.Get(); // the factory keeps it
}

} // namespace

CommandFactory& InstallDocViewServices(Framework& framework)
{
    Install<DocumentSiteFactory>(framework, kServiceDocumentSiteFactory);
    Install<DocClassSiteFactory>(framework, kServiceDocClassSiteFactory);
    Install<CommandListFactory>(framework, kServiceCommandListFactory);
    Install<ViewClassSiteClass>(framework, kServiceGenericClassObject);
    return Install<CommandFactory>(framework, kServiceCommandFactory);
}

} // namespace Host
