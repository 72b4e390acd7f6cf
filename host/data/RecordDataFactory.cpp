/*
 * Creates empty data objects on request, through a class object registered with the framework.
 * Installing it looks up the type's index, builds the class id from that and registers the factory
 * under it.
 */
#include "host/data/RecordDataFactory.h"

#include "host/com/ComGuard.h"
#include "host/data/DataFile.h"
#include "platform/hostapi/ComRef.h"

namespace Host {

HRESULT RecordDataFactory::GetClassId(unsigned long* classId)
{
    if (!classId)
        return E_POINTER;
    *classId = mClassId;
    return S_OK;
}

HRESULT RecordDataFactory::GetCategory(const GUID** category)
{
    if (!category)
        return E_POINTER;
    *category = nullptr;
    return S_OK;
}

HRESULT RecordDataFactory::GetName(BSTR* name)
{
    if (!name)
        return E_POINTER;
    *name = SysAllocString(L"Record data");
    return *name ? S_OK : E_OUTOFMEMORY;
}

HRESULT RecordDataFactory::IsCategory(const GUID*)
{
    return S_FALSE;
}

HRESULT RecordDataFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    // The out pointer is already null here, so a refused caller holds no stale object.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    return Guard([&] {
        // The local reference goes at the end of this block: the object lives on only if the query
        // gave the caller one, and is freed otherwise.
        const auto data = ComRef<DataFile>::Adopt(new DataFile);
        return data->QueryInterface(iid, object);
    });
}

void* RecordDataFactory::FindInterface(REFIID iid)
{
    // The base is given only IGenericClassObject, so this interface is answered here.
    if (iid == IID_IHUXClassObject)
        return static_cast<IHUXClassObject*>(this);
    return ComObject::FindInterface(iid);
}

HRESULT InstallRecordDataFactory(Framework& framework)
{
    const unsigned short index = framework.Types().IndexOf(kRecordDataFactoryGUID);
    if (index == 0)
        return E_FAIL;
    return Guard([&] {
        // The index fills the upper half of the id: index 5 gives 0x50000.
        const auto factory =
            ComRef<RecordDataFactory>::Adopt(new RecordDataFactory(static_cast<unsigned long>(index) << 16));
        return framework.Objects().RegisterClassObject(static_cast<IGenericClassObject*>(factory.Get()));
    });
}

} // namespace Host
