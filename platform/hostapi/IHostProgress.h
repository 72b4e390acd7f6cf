// Progress of a long run, as the host shows it. Slots 4 and 5 are the host's; the id and
// the form of slot 3 are the stand-in's. Releasing an opened progress closes its display.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IHostProgress : public IUnknown
{
    // Slot 3: opens a progress display and gives its object with a reference.
    virtual HRESULT STDMETHODCALLTYPE Open(LONG kind, BSTR title, BSTR text, BSTR detail, LONG cancellable,
                                           IHostProgress** progress) = 0;
    // Slot 4: percent done. S_OK to go on; non-zero (S_FALSE) when the user cancelled.
    virtual HRESULT STDMETHODCALLTYPE Step(LONG percent) = 0;
    // Slot 5.
    virtual HRESULT STDMETHODCALLTYPE SetText(BSTR text) = 0;
};
NORVEX_HOSTAPI_IID(IHostProgress, 0xC46E47D6, 0xD893, 0x4763, 0x9D, 0x5E, 0xC2, 0xC7, 0x77, 0xDC, 0xEB, 0xC2)
