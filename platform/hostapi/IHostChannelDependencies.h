// The data file's channel service: which channels are computed from a channel. The id is the
// host's; the slot order the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTBitset.h"

struct IHostChannelDependencies : public IUnknown
{
    // Slot 3: the channels whose data follows from channel (0-based bit positions): those
    // computed from it directly, and every channel reached from it. mask 0xFFFF asks for
    // every kind of dependence. Each set is handed out with a reference (the caller's
    // KVT::Bitset receives it).
    virtual HRESULT STDMETHODCALLTYPE GetDependents(LONG reserved, LONG channel, LONG mask,
                                                    IKVTBitset** direct, IKVTBitset** all) = 0;
};
NORVEX_HOSTAPI_IID(IHostChannelDependencies, 0xBACA8B2B, 0x09EF, 0x4547, 0x95, 0x49, 0x86, 0x26, 0x6F, 0xBC,
                   0xA9, 0x74)
