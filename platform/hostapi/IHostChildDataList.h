// A data file's list of child data objects (IDrevikDataChildData), keyed by type id.
// Slots 14 and 15 are the host's; the stand-in orders the rest; the interface id is the
// stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"

struct IHostChildDataList : public IUnknown
{
    // Slot 3.
    virtual HRESULT STDMETHODCALLTYPE GetCount(LONG* count) = 0;
    // Slot 4: the child at an index, with a reference for the caller.
    virtual HRESULT STDMETHODCALLTYPE GetChild(LONG index, IUnknown** child) = 0;
    // Slot 5: detaches a child; S_FALSE when it was not attached.
    virtual HRESULT STDMETHODCALLTYPE RemoveChild(LONG reserved, IUnknown* child) = 0;
    NORVEX_HOSTAPI_RESERVED(6)
    NORVEX_HOSTAPI_RESERVED(7)
    NORVEX_HOSTAPI_RESERVED(8)
    NORVEX_HOSTAPI_RESERVED(9)
    NORVEX_HOSTAPI_RESERVED(10)
    NORVEX_HOSTAPI_RESERVED(11)
    NORVEX_HOSTAPI_RESERVED(12)
    NORVEX_HOSTAPI_RESERVED(13)
    // Slot 14: attaches a child (the list takes its own reference); E_INVALIDARG when it
    // does not answer IDrevikDataChildData.
    virtual HRESULT STDMETHODCALLTYPE AddChild(LONG reserved, IUnknown* child) = 0;
    // Slot 15: the first child of a type id, with a reference; S_FALSE and null when none.
    virtual HRESULT STDMETHODCALLTYPE FindChild(LONG reserved, ULONG typeId, IUnknown** child) = 0;
};
NORVEX_HOSTAPI_IID(IHostChildDataList, 0x0CCCA1CC, 0x7091, 0x4B23, 0xAA, 0xE8, 0x75, 0xCD, 0x4D, 0xE5, 0x24,
                   0xBE)
