// A class object of the stand-in host that the framework finds by its id and that makes plain
// instances through a function: no category, a fixed name.
#pragma once

#include "host/com/ComObject.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/hostapi/IHUXClassObject.h"

#include <oleauto.h>

#include <functional>

namespace Host {

// Answers questions about a class from the id and name set at construction, and passes
// CreateInstance on to the stored function, so one type serves for many classes. Interface queries
// enter through the base's QueryInterface, which calls FindInterface here.
class PlainClassObject : public ComObject<IGenericClassObject>
{
public:
    using Make = std::function<HRESULT(IUnknown* outer, REFIID iid, void** object)>;

    PlainClassObject(unsigned long classId, const wchar_t* name, Make make)
        : mClassId(classId), mName(name), mMake(std::move(make))
    {
    }

    HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) override
    {
        if (!classId)
            return E_POINTER;
        *classId = mClassId;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) override
    {
        if (category)
            *category = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetName(BSTR* name) override
    {
        if (!name)
            return E_POINTER;
        OWL::ReplaceBstr(name);
        *name = SysAllocString(mName);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsCategory(const GUID*) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        // An exception must not cross the COM boundary, so whatever the function throws reaches
        // the caller as a failure code.
        try {
            return mMake(outer, iid, object);
        } catch (...) {
            return E_OUTOFMEMORY;
        }
    }

protected:
    void* FindInterface(REFIID iid) override
    {
        // The base knows the listed IGenericClassObject and IUnknown; without this test a query
        // for IID_IHUXClassObject would end in E_NOINTERFACE.
        if (iid == IID_IHUXClassObject)
            return static_cast<IHUXClassObject*>(this);
        return ComObject::FindInterface(iid);
    }

private:
    unsigned long mClassId;
    // Kept as a bare pointer, so the text must outlive this object, as a string literal does.
    const wchar_t* mName;
    Make mMake;
};

} // namespace Host
