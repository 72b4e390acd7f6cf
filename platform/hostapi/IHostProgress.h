// Progress of a long run, as the host shows it. Interface, id and slot order are the
// stand-in's; the operations are those the callers use.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IHostProgress : public IUnknown
{
    // Slot 3: opens a progress display and gives its object.
    virtual HRESULT STDMETHODCALLTYPE Open(LONG kind, BSTR title, BSTR text, BSTR detail, LONG cancellable,
                                           IHostProgress** progress) = 0;
    // Slot 4.
    virtual HRESULT STDMETHODCALLTYPE SetText(BSTR text) = 0;
    // Slot 5: percent done. S_OK to go on; S_FALSE (non-zero) when the user cancelled.
    virtual HRESULT STDMETHODCALLTYPE Step(LONG percent) = 0;
    // Slot 6.
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
};
NORVEX_HOSTAPI_IID(IHostProgress, 0xC46E47D6, 0xD893, 0x4763, 0x9D, 0x5E, 0xC2, 0xC7, 0x77, 0xDC, 0xEB, 0xC2)
