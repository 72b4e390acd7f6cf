/*
 * Builds the framework with its services already in the object factory, routes interface requests
 * to the member that implements them, and on shutdown empties the two registries that hold
 * references to outside objects.
 */
#include "host/framework/Framework.h"

namespace Host {

Framework::Framework()
    : mObjects(*Identity()), mTypes(*Identity()), mMessageClasses(*Identity()), mDispatcher(*Identity()),
      mObservers(*Identity())
{
    // Runs in the body because it registers into mObjects, which must be constructed first.
    InstallFrameworkServices(*this);
}

void Framework::Shutdown()
{
    mObjects.Clear();
    mMessageClasses.Clear();
}

void* Framework::FindInterface(REFIID iid)
{
    if (iid == IID_IObjectFactory)
        return static_cast<IObjectFactory*>(&mObjects);
    if (iid == IID_ITypeRegistry)
        return static_cast<ITypeRegistry*>(&mTypes);
    if (iid == IID_IMessageFactory)
        return static_cast<IMessageFactory*>(&mMessageClasses);
    if (iid == IID_IMessageDispatcher)
        return static_cast<IMessageDispatcher*>(&mDispatcher);
    if (iid == IID_IObserverRegistry)
        return static_cast<IObserverRegistry*>(&mObservers);
    return ComObject::FindInterface(iid);
}

} // namespace Host
