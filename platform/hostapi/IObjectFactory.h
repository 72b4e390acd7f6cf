// The framework's object factory: services under fixed ids, class objects under their
// type ids, and instances made by those class objects.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IObjectFactory : public IUnknown
{
    // Slot 3 (order chosen by the stand-in): a new instance of the class registered under
    // classId, aggregated by outer when given (outer then must ask for IID_IUnknown).
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, unsigned long classId, REFIID iid,
                                                     void** object) = 0;
    // Slot 4 (chosen by the stand-in): puts a service under a fixed id, replacing one there.
    virtual HRESULT STDMETHODCALLTYPE RegisterService(unsigned long id, IUnknown* service) = 0;
    // Slot 5: the class object or service registered under id, with a reference for the caller.
    virtual HRESULT STDMETHODCALLTYPE GetObject(unsigned long id, REFIID iid, void** object) = 0;
    // Slot 6: registers a class object; its IHUXClassObject face names its class id.
    virtual HRESULT STDMETHODCALLTYPE RegisterClassObject(IUnknown* classObject) = 0;
};
NORVEX_HOSTAPI_IID(IObjectFactory, 0x704B6C4C, 0x191D, 0x4346, 0x84, 0x2D, 0x5F, 0xE9, 0xF5, 0x4F, 0xB9, 0x38)
