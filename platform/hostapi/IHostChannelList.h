// The channels of a data file. Slot 10 is the host's; the rest is the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"

// One channel (stand-in interface and id).
struct IHostChannel : public IUnknown
{
    // Slot 3: the 0-based channel index.
    virtual HRESULT STDMETHODCALLTYPE GetIndex(LONG* index) = 0;
    // Slot 4: the channel's title; the caller frees it.
    virtual HRESULT STDMETHODCALLTYPE GetTitle(BSTR* title) = 0;
    // Slot 5: the unit without prefix, and the prefix code (as IHostUnitText gives it).
    virtual HRESULT STDMETHODCALLTYPE GetUnit(LONG* prefixCode, BSTR* unit) = 0;
};
NORVEX_HOSTAPI_IID(IHostChannel, 0x994594DF, 0x55D3, 0x40CD, 0x92, 0x99, 0xCD, 0x1F, 0x60, 0x9F, 0xBA, 0x4A)

struct IHostChannelList : public IUnknown
{
    // Slot 3: the number of channels.
    virtual HRESULT STDMETHODCALLTYPE GetCount(LONG* count) = 0;
    NORVEX_HOSTAPI_RESERVED(4)
    NORVEX_HOSTAPI_RESERVED(5)
    NORVEX_HOSTAPI_RESERVED(6)
    NORVEX_HOSTAPI_RESERVED(7)
    NORVEX_HOSTAPI_RESERVED(8)
    NORVEX_HOSTAPI_RESERVED(9)
    // Slot 10: the channel of a reference (index low, kind high; kinds kRefKindChannel and
    // kRefKindChannelIndex name a 0-based channel, kRefKindObject a host object by id,
    // IHostCalcObject), with a reference;
    // E_INVALIDARG and null for none.
    virtual HRESULT STDMETHODCALLTYPE GetChannel(LONGLONG reference, IUnknown** channel) = 0;
};
NORVEX_HOSTAPI_IID(IHostChannelList, 0xBACA8B2B, 0x09EF, 0x4547, 0x95, 0x49, 0x86, 0x26, 0x6F, 0xCB, 0xA9,
                   0x74)
