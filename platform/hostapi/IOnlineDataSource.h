// Online sampling: a data object that grows while the host samples calls its sinks, in
// order and on the sampling thread, as records start, grow and end.
#pragma once

#include "platform/hostapi/HostApiIid.h"

// The slots are the host's. The stand-in's values: sampling started (0, 0, 0); record started
// (record index, the record's reference {tick 0, record}, its start time in seconds, the
// position {tick 0, record}, 0, 0, analyse flag); record ended (record index, its length in
// ticks, 0); sampling stopped (0, 0, 0); record updated (record index, 0, 0).
struct IOnlineDataSink : public IUnknown
{
    // Slot 3.
    virtual HRESULT STDMETHODCALLTYPE GetOnlineInfo(LONGLONG* info, short* flag) = 0;
    // Slot 4.
    virtual HRESULT STDMETHODCALLTYPE OnSamplingStarted(LONG a, LONG b, LONG c) = 0;
    // Slot 5: flag is a 16-bit boolean: non-zero when the record is to be analysed (it
    // continues the recording).
    virtual HRESULT STDMETHODCALLTYPE OnRecordStarted(ULONG record, LONGLONG reference, double startTime,
                                                      LONGLONG position, LONGLONG c, LONG d, short flag) = 0;
    // Slot 6: count more ticks are in the open record.
    virtual HRESULT STDMETHODCALLTYPE OnDataAdded(LONG count) = 0;
    // Slot 7: the open record is complete.
    virtual HRESULT STDMETHODCALLTYPE OnRecordEnded(LONG record, LONG ticks, LONG reserved) = 0;
    // Slot 8.
    virtual HRESULT STDMETHODCALLTYPE OnSamplingStopped(short flag, LONG a, LONG b) = 0;
    // Slot 9.
    virtual HRESULT STDMETHODCALLTYPE OnRecordUpdated(LONG a, LONG b, LONG c) = 0;
    // Slots 10 to 12: not called by the stand-in; sinks answer E_NOTIMPL, E_NOTIMPL, S_OK.
    virtual HRESULT STDMETHODCALLTYPE Reserved10() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved11() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved12() = 0;
    // Slot 13: how often the sink wants to be called, in ms.
    virtual HRESULT STDMETHODCALLTYPE GetOnlineInterval(LONG* ms) = 0;
    // Slot 14.
    virtual HRESULT STDMETHODCALLTYPE GetOnlineIntervalFor(LONG a, LONG b, LONG c, LONG* ms) = 0;
};
NORVEX_HOSTAPI_IID(IOnlineDataSink, 0x5C798854, 0xEEBF, 0x43DC, 0xB0, 0x05, 0xA3, 0x70, 0xED, 0x3B, 0x2B,
                   0xE4)

struct IOnlineDataSource : public IUnknown
{
    // Slot 3: the source keeps a reference until Unadvise; advising twice is S_FALSE.
    virtual HRESULT STDMETHODCALLTYPE Advise(IOnlineDataSink* sink) = 0;
    // Slot 4: S_FALSE when the sink was not advised.
    virtual HRESULT STDMETHODCALLTYPE Unadvise(IOnlineDataSink* sink) = 0;
};
NORVEX_HOSTAPI_IID(IOnlineDataSource, 0x7CF5142D, 0x68C4, 0x452F, 0x8C, 0x68, 0x70, 0x66, 0x63, 0xAD, 0xA0,
                   0x57)
