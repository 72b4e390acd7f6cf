// The time base of a host source factory (what IHostRecordData slot 46 gives): how the
// linked object's ticks stand against the record's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"

struct IHostSourceTiming : public IUnknown
{
    NORVEX_HOSTAPI_RESERVED(3)
    NORVEX_HOSTAPI_RESERVED(4)
    NORVEX_HOSTAPI_RESERVED(5)
    NORVEX_HOSTAPI_RESERVED(6)
    NORVEX_HOSTAPI_RESERVED(7)
    NORVEX_HOSTAPI_RESERVED(8)
    NORVEX_HOSTAPI_RESERVED(9)
    NORVEX_HOSTAPI_RESERVED(10)
    NORVEX_HOSTAPI_RESERVED(11)
    NORVEX_HOSTAPI_RESERVED(12)
    NORVEX_HOSTAPI_RESERVED(13)
    // Slot 14: a sample every p/q record ticks, starting o ticks in (flags 0).
    virtual HRESULT STDMETHODCALLTYPE GetTiming(LONG flags, HostSampleTiming* timing) = 0;
};
// The stand-in's own id: a factory that does not answer it has the record's time base.
NORVEX_HOSTAPI_IID(IHostSourceTiming, 0xB4B6C2FA, 0x6DA3, 0x4C2C, 0xB9, 0x71, 0xBF, 0xF8, 0x66, 0x74, 0xF6,
                   0xEB)
