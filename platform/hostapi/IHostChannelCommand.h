// The host's channel commands: framework messages that the host carries out on a channel.
// The interface id and its slots are the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"

// {3FC27026-21AB-424D-B22D-2B97ED30E06F}: the host's channel commands; the type index
// shifted left by 16, plus kChannelCalcOffCommand, is the command that turns a channel's
// calculation off.
inline constexpr GUID kHostChannelCommandGUID = {
    0x3FC27026, 0x21AB, 0x424D, {0xB2, 0x2D, 0x2B, 0x97, 0xED, 0x30, 0xE0, 0x6F}};
inline constexpr unsigned long kChannelCalcOffCommand = 11;

struct IHostChannelCommand : public IUnknown
{
    // Slot 3: the channel the command acts on (reserved values 0).
    virtual HRESULT STDMETHODCALLTYPE Set(LONG reserved, LONG channel, LONG reserved2) = 0;
    // Slot 4: the channel it was set for (-1 before).
    virtual HRESULT STDMETHODCALLTYPE GetChannel(LONG* channel) = 0;
};
NORVEX_HOSTAPI_IID(IHostChannelCommand, 0x5D0B8E47, 0x2C19, 0x4A63, 0x9F, 0x04, 0x7B, 0xE2, 0x31, 0xA8, 0x6C,
                   0x95)
