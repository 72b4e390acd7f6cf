// The data source that a data file hands out for trace panes: it makes a record pixel map for
// a pane, takes the pane as an online sink and names the record being sampled. The interface
// id and the slots are the stand-in's own.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IRecordDataPixMap.h"

// AttachPane: the pane is advised as the source's online sink (IOnlineDataSink).
inline constexpr ULONG kPaneSourceOnlineSink = 0x80000000u;

struct IPaneDataSource : public IUnknown
{
    // Slot 3: a new record pixel map over the source's records, with a reference.
    virtual HRESULT STDMETHODCALLTYPE CreatePixMap(ULONG flags, IRecordDataPixMap** map) = 0;
    // Slot 4: S_FALSE when the pane is attached already.
    virtual HRESULT STDMETHODCALLTYPE AttachPane(ULONG flags, IUnknown* pane) = 0;
    // Slot 5: S_FALSE when the pane was not attached.
    virtual HRESULT STDMETHODCALLTYPE DetachPane(ULONG flags, IUnknown* pane) = 0;
    // Slot 6: the record being sampled, -1 (and S_FALSE) while none is.
    virtual HRESULT STDMETHODCALLTYPE GetSampledRecord(LONG* record) = 0;
};
NORVEX_HOSTAPI_IID(IPaneDataSource, 0x3E0B7A52, 0x61D4, 0x4C8E, 0x9B, 0x27, 0x5A, 0xC1, 0x0D, 0x84, 0xE6,
                   0x13)
