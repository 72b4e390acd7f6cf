// The document's selection of data. Slot 3 is the host's; the rest, and the id, are the
// stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"

struct IHostSelection : public IUnknown
{
    // Slot 3: the selection's start and end; S_FALSE and the positions untouched when
    // nothing is selected.
    virtual HRESULT STDMETHODCALLTYPE GetSelection(LONG reserved, HostPosition* start, HostPosition* end) = 0;
    // Slot 4: S_OK when something is selected, S_FALSE otherwise.
    virtual HRESULT STDMETHODCALLTYPE HasSelection() = 0;
    // Slot 5: E_INVALIDARG when end lies before start.
    virtual HRESULT STDMETHODCALLTYPE SetSelection(LONG reserved, const HostPosition* start,
                                                   const HostPosition* end) = 0;
    // Slot 6.
    virtual HRESULT STDMETHODCALLTYPE Clear() = 0;
    // Slot 7: the channels the selection covers.
    // The selected channel and the value range shown for it (high, low).
    virtual HRESULT STDMETHODCALLTYPE SetChannelRange(LONG reserved, LONG channel, double high,
                                                      double low) = 0;
};
NORVEX_HOSTAPI_IID(IHostSelection, 0x55D7AA5B, 0xD17E, 0x4B85, 0x98, 0xFB, 0x0B, 0x5E, 0x92, 0x93, 0x85, 0x93)
