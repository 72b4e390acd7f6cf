// Objects the host can store and recreate: they save themselves to a binary stream and
// name the class id under which the host finds their class object again.
#pragma once

#include "platform/hostapi/HostApiIid.h"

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
