// Host builder of the text of a call on a named target (a message written as text).
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

struct ICallTextBuilder : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Begin(IAutoKVTString* targetName, IAutoKVTString* messageName) = 0; // 3
    // typeCode: 0 plain, 1 variable name, 2 string, 3 array, 4 rectangle, 5 boolean.
    virtual HRESULT STDMETHODCALLTYPE AddParameter(IAutoKVTString* name, IAutoKVTString* value,
                                                   long typeCode) = 0;    // 4
    virtual HRESULT STDMETHODCALLTYPE GetText(IAutoKVTString** text) = 0; // 5
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(ICallTextBuilder, 0x3B81D6A2, 0x5F0C, 0x4E3B, 0x8D, 0x47, 0x12, 0xA9, 0x6E, 0xC0, 0x5B,
                   0x73)
