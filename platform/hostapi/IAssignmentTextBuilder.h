// Host builder of the text of a variable assignment written before a call.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

struct IAssignmentTextBuilder : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetTarget(long reserved, IAutoKVTString* variableName) = 0;        // 3
    virtual HRESULT STDMETHODCALLTYPE SetValue(long reserved, IAutoKVTString* value, long typeCode) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE GetText(long reserved, IAutoKVTString** text) = 0;                 // 5
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IAssignmentTextBuilder, 0x0F6A93B4, 0xC27E, 0x4A18, 0x9E, 0x5D, 0x67, 0x3B, 0x80, 0xD2,
                   0x4C, 0x1F)
