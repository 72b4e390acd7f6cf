/*
 * Makes record-data objects through a class object that is looked up by type id on first use and
 * then shared by later calls.
 */
#include "hostclient/SourceDataObject.h"

#include "hostclient/AccessorLock.h"
#include "hostclient/HostAccessors.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHUXClassObject.h"

#include <atomic>

namespace {

// The factory's generic class object, fetched once and kept without a reference.
IGenericClassObject* GetRecordDataFactory()
{
    static std::atomic<IGenericClassObject*> cache{nullptr};
    static HostClient::AccessorLock lock;
    // The acquire pairs with the release store below, so a filled cache needs no lock.
    if (IGenericClassObject* cached = cache.load(std::memory_order_acquire))
        return cached;

    HostClient::AccessorLock::Hold hold(lock);
    // Looked at again under the lock, as another thread may have filled it meanwhile. A failed
    // lookup stores nothing, so the next call tries again.
    if (!cache.load(std::memory_order_relaxed)) {
        const unsigned long typeId = TypeIdClass<&kHostRecordDataFactoryGUID, 0>::GetTypeId();
        if (IObjectFactory* factory = ObjectFactoryAccessor::Get()) {
            ComRef<IGenericClassObject> object;
            factory->GetObject(typeId, IID_IGenericClassObject, object.OutVoid());
            // The cache keeps the pointer, the reference goes with object.
            if (object)
                cache.store(object.Get(), std::memory_order_release);
        }
    }
    return cache.load(std::memory_order_relaxed);
}

} // namespace

void MakeSourceDataObject(ComRef<IHostRecordData>& out)
{
    // Fetched before the reset: when the type registry lookup throws, out still holds its old
    // object.
    IGenericClassObject* factory = GetRecordDataFactory();
    out.Reset();
    if (factory)
        factory->CreateInstance(nullptr, IID_IHostRecordData, reinterpret_cast<void**>(out.Out()));
}

void GetSourceDataObject(IHostRecordData** out)
{
    ComRef<IHostRecordData> made;
    MakeSourceDataObject(made);
    if (out)
        *out = made.Detach();
}
