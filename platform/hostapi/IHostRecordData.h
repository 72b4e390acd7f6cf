// Record access of a host data object: records, their lengths in ticks, seconds per tick,
// start times, channel texts and sample readers. Slots 10, 13, 14, 17, 19, 20, 21, 32 and 46
// are the host's; the stand-in orders the rest and keeps the slots between as reserved.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IEnumFloatEx.h"
#include "platform/hostapi/IHostChannelText.h"
#include "platform/hostapi/IKVTString.h"

// Reader flags: what slots 20, 32 and 46 and IHostSourceOpener::Open are asked for. A
// channel reference of an expression asks for one of three readings by its prefix.
inline constexpr LONG kReadVChannel = 4;         // vchN: channel N calculated, read as its formula
inline constexpr LONG kReadRChannel = 1;         // rchN
inline constexpr LONG kReadChannel = 0x40000000; // chN: the channel as the host shows it
// Marks a word as reader flags, never a reference's kind word (slot 46 takes either).
inline constexpr LONG kReaderFlags = 0x1000;
// Set by readers that do not follow online sampling.
inline constexpr LONG kReadOffline = static_cast<LONG>(0x80000000u);

// A reader's maxCount that sets no bound: it gives what its record holds.
inline constexpr LONG kReadNoLimit = 0x7FFFFFFF;

// Slot 9's flags: the channel as the host shows it, as reader flags.
inline constexpr LONG kChannelScaleFlags = kReadChannel | kReaderFlags;

// Asks a units, has-data or scaling query about the channel's scaled values (a reader's
// request carries kReaderFlags instead).
inline constexpr LONG kScaleRequest = 0x2000;

// Slot 10's flags as the analysis passes them (the stand-in answers alike for 0).
inline constexpr LONG kLatestPositionFlags = static_cast<LONG>(0x80000000u);

// Slot 24's maxCount that sets no limit.
inline constexpr LONG kEventEnumeratorNoLimit = 0x7FFFFFFF;

struct IHostRecordData : public IUnknown
{
    // Slot 3: the number of records (flags 0).
    virtual HRESULT STDMETHODCALLTYPE GetRecordCount(LONG flags, LONG* count) = 0;
    // Slot 4: the length of a record in ticks (flags 0); E_INVALIDARG for no such record.
    virtual HRESULT STDMETHODCALLTYPE GetRecordLength(LONG flags, LONG record, LONG* ticks) = 0;
    // Slot 5: the number of channels.
    virtual HRESULT STDMETHODCALLTYPE GetChannelCount(LONG* count) = 0;
    // Slot 6: the start time of a record in seconds.
    virtual HRESULT STDMETHODCALLTYPE GetRecordStartTime(LONG record, double* seconds) = 0;
    // Slot 7: S_OK when the position lies in the data (its tick at most the record's
    // length), S_FALSE otherwise.
    virtual HRESULT STDMETHODCALLTYPE IsValidPosition(LONGLONG position) = 0;
    // Slot 8: maps a position onto the data: a tick beyond its record's end moves on into
    // the following records; the result is clamped to the end of the data.
    virtual HRESULT STDMETHODCALLTYPE MapPosition(LONGLONG position, LONGLONG* mapped) = 0;
    // Slot 9: the scale of a channel's samples in a record (value = (sample + offset) x
    // factor); flags kChannelScaleFlags. The record kHostAllRecordsUnits stands for every record.
    virtual HRESULT STDMETHODCALLTYPE GetChannelScale(LONG /*flags*/, LONG /*record*/, LONG /*channel*/,
                                                      double* /*factor*/, double* /*offset*/)
    {
        return E_NOTIMPL;
    }
    // Slot 10: the end of the data: the last record and its length (flags 0 or kLatestPositionFlags);
    // S_FALSE and the position untouched when there is no record.
    virtual HRESULT STDMETHODCALLTYPE GetLatestPosition(LONG flags, HostPosition* end) = 0;
    // Slot 11: the host position of an event position (both tick low, record high).
    virtual HRESULT STDMETHODCALLTYPE GetCommentPosition(LONGLONG eventPosition, LONGLONG* hostPosition) = 0;
    // Slot 12: the title of a referenced channel (kind 0xC0000000) or object (kind 4).
    virtual HRESULT STDMETHODCALLTYPE GetReferenceText(LONG /*kind*/, LONG /*index*/, LONG /*option*/,
                                                       IAutoKVTString** /*text*/)
    {
        return E_NOTIMPL;
    }
    // Slots 13 to 16, 18 and 22 to 24 answer the trace drawers. Their flags are request flags
    // whose low byte is the selector: 0 for a recorded channel, 4 for a host object (channel
    // is then the object's id), whose samples and events come from its expression.
    // Slot 13: the channel's scaling object (IHostChannelScaling); what is not read.
    virtual HRESULT STDMETHODCALLTYPE GetChannelInfo(LONG /*flags*/, ULONG /*what*/, LONG /*channel*/,
                                                     IUnknown** /*info*/)
    {
        return E_NOTIMPL;
    }
    // Slot 14: the current record (the one being sampled, else the last).
    virtual HRESULT STDMETHODCALLTYPE GetCurrentRecord(LONG /*flags*/, LONG* /*record*/) { return E_NOTIMPL; }
    // Slot 15: whether the channel has data in the record (-1 yes, 0 no).
    virtual HRESULT STDMETHODCALLTYPE HasChannelData(LONG /*flags*/, LONG /*record*/, LONG /*channel*/,
                                                     short* /*hasData*/)
    {
        return E_NOTIMPL;
    }
    // Slot 16: the channel's unit text (prefix letter and unit) in the record.
    virtual HRESULT STDMETHODCALLTYPE GetChannelUnits(LONG /*flags*/, LONG /*record*/, LONG /*channel*/,
                                                      IAutoKVTString** /*units*/)
    {
        return E_NOTIMPL;
    }
    // Slot 17: the text source of a channel's title and unit in a record (the record
    // values 0x7FFFFFFE and 0xFFFFFFFE stand for every record).
    virtual HRESULT STDMETHODCALLTYPE GetChannelText(LONG flags, LONG record, LONG channel,
                                                     IHostTextSource** source) = 0;
    // Slot 18: the channels of a selector (flags' low byte) with data in the record: their
    // indices into channels, at most capacity of them; count receives how many there are.
    virtual HRESULT STDMETHODCALLTYPE GetRecordChannels(LONG /*flags*/, LONG /*record*/, LONG /*capacity*/,
                                                        LONG* /*channels*/, LONG* /*count*/)
    {
        return E_NOTIMPL;
    }
    // Slot 19: seconds per tick of a record (the channel word is not used here).
    virtual HRESULT STDMETHODCALLTYPE GetSecondsPerTick(LONG channelWord, LONG record, double* seconds) = 0;
    // Slot 20: seconds per sample of a channel in a record.
    virtual HRESULT STDMETHODCALLTYPE GetChannelSecondsPerTick(LONG flags, LONG record, LONG channel,
                                                               double* seconds) = 0;
    // Slot 21: the channel's sample timing in a record.
    virtual HRESULT STDMETHODCALLTYPE GetChannelTiming(LONG flags, LONG record, LONG channel,
                                                       HostSampleTiming* timing) = 0;
    // Slot 22: the {max, min} of a channel's values between two positions (tick low, record
    // high; last included); S_FALSE when no value lies there.
    virtual HRESULT STDMETHODCALLTYPE GetChannelDataRange(LONG /*flags*/, LONGLONG /*channelKey*/,
                                                          LONGLONG /*first*/, LONGLONG /*last*/, LONG, LONG,
                                                          LONG, double* /*range*/)
    {
        return E_NOTIMPL;
    }
    // Slot 23: a point cursor (IHostPointCursor) over a channel in start's record, laid out
    // at extent {ticks, pixels} of that record and standing at the pixel offset start.tick;
    // rows are (value + pair[1]) x pair[0]; length and style as the drawer gives.
    virtual HRESULT STDMETHODCALLTYPE CreatePointCursor(LONG /*flags*/, LONG /*channel*/,
                                                        const LONGLONG* /*extent*/,
                                                        const HostPosition* /*start*/, LONGLONG /*length*/,
                                                        const double* /*pair*/, LONG /*style*/,
                                                        IUnknown** /*cursor*/)
    {
        return E_NOTIMPL;
    }
    // Slot 24: an event enumerator (IEnumEventEx) over the events of a channel or host object
    // in start's record from start's tick; what and maxCount as the drawer gives
    // (kEventEnumeratorNoLimit: no limit).
    virtual HRESULT STDMETHODCALLTYPE CreateEventEnumerator(LONG /*flags*/, LONG /*channel*/, LONG /*what*/,
                                                            const HostPosition* /*start*/, LONG /*maxCount*/,
                                                            LONG /*reserved*/, IUnknown** /*enumerator*/)
    {
        return E_NOTIMPL;
    }
    // Slot 25: a channel calculation begins to give values (flags 0, the two host values
    // its Begin was handed).
    virtual HRESULT STDMETHODCALLTYPE BeginCalcRead(LONG /*flags*/, LONG /*value*/, LONGLONG /*value64*/)
    {
        return E_NOTIMPL;
    }
    NORVEX_HOSTAPI_RESERVED(26)
    NORVEX_HOSTAPI_RESERVED(27)
    NORVEX_HOSTAPI_RESERVED(28)
    NORVEX_HOSTAPI_RESERVED(29)
    NORVEX_HOSTAPI_RESERVED(30)
    NORVEX_HOSTAPI_RESERVED(31)
    // Slot 32: a sample enumerator over a channel from a position (tick low, record high)
    // that gives at most maxCount samples. S_FALSE and no reader when nothing can be read
    // (no such channel or record, or a tick beyond the end of a complete record).
    // kReadVChannel without kReadChannel: channel is a calculated channel (vch1 is 0).
    virtual HRESULT STDMETHODCALLTYPE OpenSampleReader(LONG flags, LONG channel, LONGLONG position,
                                                       LONG maxCount, LONG reserved,
                                                       IEnumFloatEx** reader) = 0;
    NORVEX_HOSTAPI_RESERVED(33)
    NORVEX_HOSTAPI_RESERVED(34)
    NORVEX_HOSTAPI_RESERVED(35)
    NORVEX_HOSTAPI_RESERVED(36)
    NORVEX_HOSTAPI_RESERVED(37)
    NORVEX_HOSTAPI_RESERVED(38)
    NORVEX_HOSTAPI_RESERVED(39)
    NORVEX_HOSTAPI_RESERVED(40)
    NORVEX_HOSTAPI_RESERVED(41)
    NORVEX_HOSTAPI_RESERVED(42)
    NORVEX_HOSTAPI_RESERVED(43)
    // Slots 44 and 45: a position of data still being filled, turned into the host's key
    // (tick low, record high) and back. The stand-in fills no data that maps positions: it
    // answers E_NOTIMPL and leaves the values as they came.
    virtual HRESULT STDMETHODCALLTYPE GetPositionKey(LONGLONG /*position*/, LONGLONG* /*key*/)
    {
        return E_NOTIMPL;
    }
    virtual HRESULT STDMETHODCALLTYPE PositionFromKey(HostPosition /*key*/, LONGLONG* /*position*/)
    {
        return E_NOTIMPL;
    }
    // Slot 46: the source factory of a channel or host object in a record: for a host object
    // the kind word of its reference (4) and its id, for a channel the flags of its reader
    // (as for slot 32) and its index. The factory answers IHostSourceOpener and
    // IHostSourceTiming. E_INVALIDARG and null for no such record, object or channel.
    virtual HRESULT STDMETHODCALLTYPE GetSourceFactory(LONG kind, LONG record, LONG index,
                                                       IUnknown** factory) = 0;
};
NORVEX_HOSTAPI_IID(IHostRecordData, 0xB55EF338, 0x59D8, 0x4713, 0xB0, 0xDA, 0x67, 0x52, 0xB9, 0x62, 0x9F,
                   0xA0)
