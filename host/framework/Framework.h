// The framework object: the class object registered under CLSID_HUXFrameWork. One object
// answers the object factory, the message factory, the dispatcher, the observer registry
// and the type registry; the other services hang off its object factory.
#pragma once

#include "host/com/ComObject.h"
#include "host/framework/MessageDispatcher.h"
#include "host/framework/MessageFactory.h"
#include "host/framework/ObjectFactory.h"
#include "host/framework/ObserverRegistry.h"
#include "host/framework/TypeRegistry.h"

namespace Host {

class Framework : public ComObject<IUnknown>
{
public:
    Framework();

    ObjectFactory& Objects() { return mObjects; }
    TypeRegistry& Types() { return mTypes; }
    MessageFactory& MessageClasses() { return mMessageClasses; }
    MessageDispatcher& Dispatcher() { return mDispatcher; }
    ObserverRegistry& Observers() { return mObservers; }

    // Drops every service, class object and message class, which may hold references back.
    void Shutdown();

protected:
    void* FindInterface(REFIID iid) override;

private:
    ObjectFactory mObjects;
    TypeRegistry mTypes;
    MessageFactory mMessageClasses;
    MessageDispatcher mDispatcher;
    ObserverRegistry mObservers;
};

// Puts the framework's services into its object factory under their fixed ids. Services of
// later parts of the stand-in are added here.
void InstallFrameworkServices(Framework& framework);

} // namespace Host
