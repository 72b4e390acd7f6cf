// The host application's view host (asked of the host application object): the colours its
// views use. The interface id and slot order are the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IHostViewHost : public IUnknown
{
    // Slot 3: the colour of a host colour index (the low 16 bits of a stored value).
    virtual HRESULT STDMETHODCALLTYPE GetColour(unsigned short index, COLORREF* colour) = 0;
};
NORVEX_HOSTAPI_IID(IHostViewHost, 0x8F27D4B0, 0x61A3, 0x4E95, 0xB2, 0x0C, 0x5D, 0x96, 0x1E, 0x7F, 0x43, 0xA8)
