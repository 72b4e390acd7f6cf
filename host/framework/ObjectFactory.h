// The framework's object factory: services under fixed ids, class objects under their
// class ids, and instances made by generic class objects.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IObjectFactory.h"

#include "platform/hostapi/ComRef.h"

#include <map>
#include <mutex>
#include <vector>

namespace Host {

class ObjectFactory : public ComPart<IObjectFactory>
{
public:
    explicit ObjectFactory(IUnknown& owner) : ComPart(owner) {}

    // The object under id: a service first, then a class object; null when there is none.
    ComRef<IUnknown> Find(unsigned long id) const;
    // Every class object registered, in the order of their ids.
    std::vector<ComRef<IUnknown>> ClassObjects() const;
    // Drops every service and class object (the framework's shutdown: they may refer back).
    void Clear();

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, unsigned long classId, REFIID iid,
                                             void** object) override;
    HRESULT STDMETHODCALLTYPE RegisterService(unsigned long id, IUnknown* service) override;
    HRESULT STDMETHODCALLTYPE GetObject(unsigned long id, REFIID iid, void** object) override;
    HRESULT STDMETHODCALLTYPE RegisterClassObject(IUnknown* classObject) override;

private:
    mutable std::mutex mLock;
    std::map<unsigned long, ComRef<IUnknown>> mServices;
    std::map<unsigned long, ComRef<IUnknown>> mClassObjects;
};

} // namespace Host
