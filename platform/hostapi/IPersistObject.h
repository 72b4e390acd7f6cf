// Objects the host can store and recreate: they save themselves to a binary stream and
// name the class id under which the host finds their class object again.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IHUXClassObject.h"

struct IBinInStream;
struct IBinOutStream;

struct IPersistObject : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Load(IBinInStream* stream) = 0;  // 3
    virtual HRESULT STDMETHODCALLTYPE Save(IBinOutStream* stream) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE GetClassId(long* classId) = 0;   // 5
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IPersistObject, 0x019C6FED, 0xA58A, 0x43E4, 0xA0, 0xDD, 0xB3, 0xDC, 0x3F, 0xC9, 0x86, 0x59)

// A class object of persistent objects: the host recreates a stored object through it.
struct IPersistClassObject : public IGenericClassObject
{
    // Slot 8: a new object loaded from the stream, handed out whatever the load gave; the
    // load's result.
    virtual HRESULT STDMETHODCALLTYPE CreateFromStream(IUnknown* reserved, IBinInStream* stream,
                                                       IPersistObject** object) = 0;
};
NORVEX_HOSTAPI_IID(IPersistClassObject, 0x88A5DE41, 0x31C7, 0x42C9, 0x90, 0x7E, 0x29, 0x64, 0xC8, 0xA6, 0x65,
                   0x4B)
