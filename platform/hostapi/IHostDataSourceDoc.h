// Sampling into a host data object: the data object answers IHostSampleTarget, which
// answers the sampling sink IHostDataSourceDoc; a data source (IDrevikDataSource) drives
// the sink and hands out the samples of each channel. Slot numbers are the host's; the
// sink's interface id and the argument forms the callers leave open are the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"

struct IHostSampleTarget : public IUnknown
{
};
NORVEX_HOSTAPI_IID(IHostSampleTarget, 0xDB6C3257, 0xBF15, 0x4C5D, 0xB5, 0x7B, 0xFA, 0xB4, 0x6C, 0xD0, 0xE3,
                   0x9A)

// The description record of a channel (scale, offset, value bounds, decimals, prefix code).
struct HostChannelRange
{
    double scale;
    double offset;
    float upper;
    float lower;
    LONG decimals;
    LONG prefixCode;
    short reserved;
};

struct IHostDataSourceDoc : public IUnknown
{
    // Slot 3: whether sampling can start (flag a 16-bit boolean); the reason when not.
    virtual HRESULT STDMETHODCALLTYPE CanStartSampling(BSTR* reason, short* canSample) = 0;
    // Slot 4: before the start.
    virtual HRESULT STDMETHODCALLTYPE PrepareSampling(LONG reserved) = 0;
    // Slot 5: opens a record fed by source (an IDrevikDataSource) at secondsPerTick;
    // startTime points at two doubles: seconds since 1970 and 0.0.
    virtual HRESULT STDMETHODCALLTYPE StartRecord(LONG reserved, IUnknown* source, double secondsPerTick,
                                                  const double* startTime, LONG reserved2, LONG startParam,
                                                  short flag) = 0;
    // Slot 6: count more ticks are ready at the source (recordTicks: the planned length);
    // the sink reads them from the source's channels before it returns.
    virtual HRESULT STDMETHODCALLTYPE TicksAdded(LONG count, LONG recordTicks) = 0;
    // Slot 7: sampling stops; the open record is complete.
    virtual HRESULT STDMETHODCALLTYPE StopSampling(LONG reserved, LONG* result) = 0;
    // Slot 8: after the stop.
    virtual HRESULT STDMETHODCALLTYPE SamplingStopped(short flag) = 0;
    NORVEX_HOSTAPI_RESERVED(9)
    NORVEX_HOSTAPI_RESERVED(10)
    NORVEX_HOSTAPI_RESERVED(11)
    NORVEX_HOSTAPI_RESERVED(12)
    NORVEX_HOSTAPI_RESERVED(13)
    // Slot 14: describes channel (low half of channelKey; selected 0 or 1 in the high half).
    // Only selected channels are sampled; the settings object is kept with the channel.
    virtual HRESULT STDMETHODCALLTYPE DescribeChannel(LONGLONG channelKey, short selected, IUnknown* settings,
                                                      HostRational channelInterval, HostRational tickInterval,
                                                      HRESULT code, IUnknown* source) = 0;
};
NORVEX_HOSTAPI_IID(IHostDataSourceDoc, 0xAB9BC6F8, 0x96EE, 0x4566, 0xAD, 0xC2, 0xBE, 0x6E, 0xF6, 0xF0, 0x63,
                   0x98)

// The channel that a key of slot 14 describes.
inline LONG SourceChannelIndex(LONGLONG key)
{
    return static_cast<LONG>(static_cast<ULONGLONG>(key) & 0xFFFFFFFFu);
}

// A data source: what the sink asks of it. Slots 8 to 12 (its channel-set extension)
// belong to the source and are not called by the host.
struct IDrevikDataSource : public IUnknown
{
    NORVEX_HOSTAPI_RESERVED(3)
    // Slot 4: the sample enumerator (IEnumFloatEx) of a channel, from the record's start.
    virtual HRESULT STDMETHODCALLTYPE GetChannelData(LONG reserved, LONG channel, IUnknown** samples) = 0;
    NORVEX_HOSTAPI_RESERVED(5)
    // Slot 6: as slot 7.
    virtual HRESULT STDMETHODCALLTYPE GetRecordLength2(LONGLONG* ticks) = 0;
    // Slot 7: the planned record length in ticks.
    virtual HRESULT STDMETHODCALLTYPE GetRecordLength(LONGLONG* ticks) = 0;
};
NORVEX_HOSTAPI_IID(IDrevikDataSource, 0xA8FEED54, 0x052F, 0x44F0, 0xA8, 0x48, 0xE4, 0xA3, 0x4B, 0xD0, 0x05,
                   0xBE)
