// The face by which every class object tells the framework what it is, and the generic
// class object that makes plain instances.
#pragma once

#include "platform/hostapi/HostApiIid.h"

#include <oaidl.h>

struct IHUXClassObject : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetClassId(unsigned long* classId) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE GetCategory(const GUID** category) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE GetName(BSTR* name) = 0;                // 5, in/out
    virtual HRESULT STDMETHODCALLTYPE IsCategory(const GUID* category) = 0;   // 6, S_OK or S_FALSE
};
NORVEX_HOSTAPI_IID(IHUXClassObject, 0x402A403E, 0xB143, 0x4D3D, 0xAE, 0x33, 0x06, 0x0D, 0x2B, 0x25, 0xE7,
                   0xAF)

struct IGenericClassObject : public IHUXClassObject
{
    // Slot 7: a plain instance, aggregated by outer when given.
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
};
NORVEX_HOSTAPI_IID(IGenericClassObject, 0x335BF489, 0xB456, 0x42AA, 0x89, 0xAA, 0xFA, 0xF7, 0xFB, 0x94, 0x84,
                   0xD4)
