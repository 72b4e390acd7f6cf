// Host builder of the text of an array (or rectangle) parameter written before its call.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

struct IArrayTextBuilder : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetName(IAutoKVTString* name) = 0;    // 3
    virtual HRESULT STDMETHODCALLTYPE AddElement(IAutoKVTString* text) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE GetText(IAutoKVTString** text) = 0;   // 5
    // What stands for the array where it is passed as a parameter.
    virtual HRESULT STDMETHODCALLTYPE GetReference(IAutoKVTString** text) = 0; // 6
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IArrayTextBuilder, 0x7D25C0E8, 0x1A94, 0x4B6F, 0xA3, 0x0C, 0x58, 0xE1, 0x2F, 0x96, 0xB4,
                   0x21)
