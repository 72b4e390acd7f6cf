/*
 * Keeps services and class objects in two maps under one lock. Lookups take a counted reference
 * while the lock is held and call the object only after letting go, so an object may call back
 * into the factory.
 */
#include "host/framework/ObjectFactory.h"

#include "platform/hostapi/IHUXClassObject.h"

namespace Host {

// Services are searched first, so a service hides a class object registered under the same id.
ComRef<IUnknown> ObjectFactory::Find(unsigned long id) const
{
    std::lock_guard<std::mutex> hold(mLock);
    if (const auto found = mServices.find(id); found != mServices.end())
        return found->second;
    if (const auto found = mClassObjects.find(id); found != mClassObjects.end())
        return found->second;
    return ComRef<IUnknown>();
}

std::vector<ComRef<IUnknown>> ObjectFactory::ClassObjects() const
{
    std::lock_guard<std::mutex> hold(mLock);
    std::vector<ComRef<IUnknown>> all;
    for (const auto& entry : mClassObjects)
        all.push_back(entry.second);
    return all;
}

void ObjectFactory::Clear()
{
    std::map<unsigned long, ComRef<IUnknown>> services, classObjects;
    {
        std::lock_guard<std::mutex> hold(mLock);
        services.swap(mServices);
        classObjects.swap(mClassObjects);
    }
    // Released here, outside the lock: a class object may call back into the factory.
}

HRESULT ObjectFactory::CreateInstance(IUnknown* outer, unsigned long classId, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // An aggregated object hands its outer object the inner IUnknown and nothing else.
    if (outer && iid != IID_IUnknown)
        return CLASS_E_NOAGGREGATION;
    // Find may also return a service; one without IGenericClassObject ends in E_NOINTERFACE below,
    // while an unknown id gives REGDB_E_CLASSNOTREG.
    const ComRef<IUnknown> found = Find(classId);
    if (!found)
        return REGDB_E_CLASSNOTREG;
    ComRef<IGenericClassObject> classObject;
    if (FAILED(found->QueryInterface(IID_IGenericClassObject, classObject.OutVoid())))
        return E_NOINTERFACE;
    return classObject->CreateInstance(outer, iid, object);
}

HRESULT ObjectFactory::RegisterService(unsigned long id, IUnknown* service)
{
    if (!service)
        return E_POINTER;
    std::lock_guard<std::mutex> hold(mLock);
    // A second registration under the same id replaces the first.
    mServices[id] = ComRef<IUnknown>(service);
    return S_OK;
}

HRESULT ObjectFactory::GetObject(unsigned long id, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    const ComRef<IUnknown> found = Find(id);
    if (!found)
        return REGDB_E_CLASSNOTREG;
    return found->QueryInterface(iid, object);
}

// The class object names its own id, so the caller passes none; if it cannot tell its id, nothing
// is stored and its error is returned.
HRESULT ObjectFactory::RegisterClassObject(IUnknown* classObject)
{
    if (!classObject)
        return E_POINTER;
    ComRef<IHUXClassObject> face;
    if (FAILED(classObject->QueryInterface(IID_IHUXClassObject, reinterpret_cast<void**>(face.Out()))))
        return E_NOINTERFACE;
    unsigned long classId = 0;
    const HRESULT hr = face->GetClassId(&classId);
    if (FAILED(hr))
        return hr;
    // Taken only now, so that the calls into the class object above run without the lock.
    std::lock_guard<std::mutex> hold(mLock);
    mClassObjects[classId] = ComRef<IUnknown>(classObject);
    return S_OK;
}

} // namespace Host
