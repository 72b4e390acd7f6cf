// The source interface of a host source factory (what IHostRecordData slot 46 gives): opens
// the samples or events of a channel or host object in one record from a tick.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IHostSourceOpener : public IUnknown
{
    // Slot 3: a sample enumerator (IEnumFloatEx) or event enumerator (IEnumEventEx) from tick,
    // giving at most maxCount values.
    virtual HRESULT STDMETHODCALLTYPE Open(LONG flags, LONG tick, LONG maxCount, LONG reserved,
                                           IUnknown** source) = 0;
};
NORVEX_HOSTAPI_IID(IHostSourceOpener, 0x5AE7797D, 0xADEC, 0x4890, 0x83, 0x96, 0xAF, 0xBA, 0xC1, 0x8F, 0x90,
                   0x9E)
