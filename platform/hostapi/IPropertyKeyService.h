// Makes the key objects of host property ids (service 0x8000000A of the object factory).
#pragma once

#include "platform/hostapi/HostApiIid.h"

// A property key as the stand-in makes it. The interface and its id are the stand-in's own.
struct IHostPropertyKey : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetKey(unsigned long* id, long* channel, long* index) = 0; // 3
};
NORVEX_HOSTAPI_IID(IHostPropertyKey, 0x48852E04, 0xB4FA, 0x4D11, 0x8E, 0xC0, 0x1F, 0xB4, 0x2C, 0x5E, 0x7B,
                   0xE0)

struct IPropertyKeyService : public IUnknown
{
    // Slots 3 and 4 (order chosen by the stand-in); reserved is 0. A plain key has index -1.
    virtual HRESULT STDMETHODCALLTYPE CreateKey(unsigned long id, long channel, long reserved,
                                                IHostPropertyKey** key) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateIndexedKey(unsigned long id, long channel, long index,
                                                       long reserved, IHostPropertyKey** key) = 0;
};
NORVEX_HOSTAPI_IID(IPropertyKeyService, 0x58246990, 0x5844, 0x4646, 0xA8, 0x1A, 0x03, 0x87, 0xE5, 0x71, 0xC3,
                   0x38)
