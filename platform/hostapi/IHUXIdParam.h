// The id parameter of a framework message (a view type, for instance), present on messages
// whose flags carry kMessageHasIdParam.
#pragma once

#include "platform/hostapi/HostApiIid.h"

inline constexpr unsigned long kMessageHasIdParam = 0x40;

struct IHUXIdParam : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetId(unsigned long* id) = 0; // 3
};
NORVEX_HOSTAPI_IID(IHUXIdParam, 0xEB7E2D0C, 0xD419, 0x4DBB, 0xB4, 0xD5, 0x4C, 0x68, 0x6E, 0xE5, 0xF9, 0xCE)
