// Child data that hangs in a host data file's child-data list: found by its type id,
// copied with the data file, told when records or channels change.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IDrevikDataChildData : public IUnknown
{
    // Slot 3.
    virtual HRESULT STDMETHODCALLTYPE GetTypeId(ULONG* typeId) = 0;
    // Slot 4: a copy for the data file given as object (the first three values are unused).
    virtual HRESULT STDMETHODCALLTYPE Clone(LONG a, LONG b, LONG c, IUnknown* object,
                                            IDrevikDataChildData** child) = 0;
    // Slot 5: records [first, end) changed.
    virtual HRESULT STDMETHODCALLTYPE OnRecordsChanged(LONG a, LONG b, LONG c, LONG first, LONG end) = 0;
    // Slot 6: the records from index from onward now begin at index to.
    virtual HRESULT STDMETHODCALLTYPE OnRecordsMoved(LONG a, LONG from, LONG to) = 0;
    // Slot 7: a channel's data changed in records [first, end).
    virtual HRESULT STDMETHODCALLTYPE OnChannelChanged(LONG a, LONG b, LONGLONG channel, LONG c, LONG d,
                                                       LONG e, LONG first, LONG end) = 0;
};
NORVEX_HOSTAPI_IID(IDrevikDataChildData, 0xC4A63737, 0x0D09, 0x4264, 0x94, 0xB4, 0x6D, 0x78, 0x59, 0x05, 0x09,
                   0x0D)
