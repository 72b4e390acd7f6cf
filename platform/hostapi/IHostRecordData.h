// Record access of a host data object (records, record lengths, ticks, channel units).
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IHostRecordData : public IUnknown
{
    // The operations follow here, in slot order from 3, as the host's data model
    // declares them.
};
NORVEX_HOSTAPI_IID(IHostRecordData, 0xB55EF338, 0x59D8, 0x4713, 0xB0, 0xDA, 0x67, 0x52, 0xB9, 0x62, 0x9F, 0xA0)
