/*
 * Attaches one small COM object to a host data file and lets callers read and write a 64-bit
 * channel reference through it. GetOrCreate looks the object up in the file's child-data list by
 * type id and adds a new one only when none is found, so a later call can find the same object.
 * The reference is atomic, and a clone starts with the value its source held at that moment.
 */
#include "engine/DocChildDataStandIn.h"

#include "base/XKVT.h"
#include "hostclient/TypeIdClass.h"
#include "platform/hostapi/IHostChildDataList.h"

#include <new>

namespace NX::Doc {

namespace {

// {D8AA2BED-3FB0-45FD-869D-D02BB0EB9829}
constexpr GUID kDrevikDataChildDataGuid = {0xD8AA2BED, 0x3FB0, 0x45FD, {0x86, 0x9D, 0xD0, 0x2B, 0xB0, 0xEB, 0x98, 0x29}};

// Releases a COM reference at scope end.
template <class T>
struct Held
{
    T* p = nullptr;
    ~Held()
    {
        if (p)
            p->Release();
    }
};

} // namespace

unsigned long DrevikDataChildData::GetChildTypeId()
{
    return TypeIdClass<&kDrevikDataChildDataGuid, 0>::GetTypeId();
}

DrevikDataChildData* DrevikDataChildData::GetOrCreate(IHostDataFile* dataFile)
{
    if (!dataFile)
        return nullptr;
    try {
        const unsigned long typeId = GetChildTypeId();
        Held<IHostChildDataList> list;
        if (FAILED(dataFile->GetChildDataList(&list.p)) || !list.p)
            return nullptr;
        Held<IUnknown> found;
        // Only S_OK counts as found: another success code such as S_FALSE falls through to
        // creating a child.
        if (list.p->FindChild(0, typeId, &found.p) == S_OK && found.p) {
            Held<IDrevikDataChildData> child;
            if (SUCCEEDED(found.p->QueryInterface(IID_IDrevikDataChildData, reinterpret_cast<void**>(&child.p))) &&
                child.p)
                return static_cast<DrevikDataChildData*>(child.p); // only this module makes children of the id
            // A child under this id without the interface gives null, not a second child under the
            // same id.
            return nullptr;
        }
        Held<DrevikDataChildData> created{new DrevikDataChildData()};
        if (FAILED(list.p->AddChild(0, static_cast<IDrevikDataChildData*>(created.p))))
            return nullptr;
        return created.p; // the list keeps its own reference
    } catch (...) {
        return nullptr;
    }
}

HRESULT DrevikDataChildData::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    // Both bases derive from IUnknown, so the identity pointer must come from one fixed base;
    // IUnknown queries answer with the IDrevikDataChildData side.
    if (iid == IID_IUnknown || iid == IID_IDrevikDataChildData)
        *object = static_cast<IDrevikDataChildData*>(this);
    else if (iid == IID_INXSettingsChildData)
        *object = static_cast<INXSettingsChildData*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG DrevikDataChildData::Release()
{
    // The count is kept in a local because mRefs is gone once the object deletes itself.
    const ULONG left = --mRefs;
    if (left == 0)
        delete this;
    return left;
}

HRESULT DrevikDataChildData::GetTypeId(ULONG* typeId)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!typeId)
            return E_POINTER;
        *typeId = GetChildTypeId();
        return S_OK;
    });
}

HRESULT DrevikDataChildData::Clone(LONG, LONG, LONG, IUnknown*, IDrevikDataChildData** child)
{
    if (!child)
        return E_POINTER;
    // The copy is born with a count of one, which passes to the caller.
    auto* copy = new (std::nothrow) DrevikDataChildData();
    if (!copy) {
        *child = nullptr;
        return E_OUTOFMEMORY;
    }
    copy->mChannelReference = mChannelReference.load();
    *child = copy;
    return S_OK;
}

HRESULT DrevikDataChildData::GetChannelReference(LONGLONG* reference)
{
    if (!reference)
        return E_POINTER;
    *reference = mChannelReference.load();
    return S_OK;
}

HRESULT DrevikDataChildData::SetChannelReference(LONGLONG reference)
{
    mChannelReference = reference;
    return S_OK;
}

} // namespace NX::Doc
