// The host's state object of a menu or toolbar command, filled in by a command's state query.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

struct IHUXCommandState : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetText(IAutoKVTString* text) = 0; // 3
    // VARIANT_TRUE (0xFFFF) enabled, VARIANT_FALSE disabled.
    virtual HRESULT STDMETHODCALLTYPE SetEnabled(VARIANT_BOOL enabled) = 0; // 4
    // Slot 5: the check state, bits of value under mask (1 checked).
    virtual HRESULT STDMETHODCALLTYPE SetCheck(unsigned long value, unsigned long mask) = 0;
};
// The interface id is the stand-in's own.
NORVEX_HOSTAPI_IID(IHUXCommandState, 0x5E0B7A31, 0x2C4D, 0x4F8E, 0x9A, 0x61, 0x3D, 0x72, 0xB4, 0x0E, 0x19,
                   0xC5)
