// The events of an expression that an extension keeps for a record because it has read them
// already: an analysis run that walked the record from its first tick to its end through that
// expression holds every event it gives there. A host that would read the same events again
// (to mark them on its trace) asks the data file's child data for them first. Answered by an
// extension's child data; the slot order is the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

struct IKeptEvents : public IUnknown
{
    // Slot 3: S_OK when the events that text (a host object's key text) gives in record, of
    // length ticks, are kept: their number and the size of one in bytes. S_FALSE when they are
    // not (another expression, a record read in part, data changed since).
    virtual HRESULT STDMETHODCALLTYPE FindKeptEvents(IAutoKVTString* text, LONG record, LONG length,
                                                     ULONG* count, LONG* eventSize) = 0;
    // Slot 4: copies the kept events first, first + 1, ... of text in record into buffer, as
    // many whole ones as bufferBytes holds and there are; count: how many. S_FALSE when they
    // are no longer kept.
    virtual HRESULT STDMETHODCALLTYPE ReadKeptEvents(IAutoKVTString* text, LONG record, ULONG first,
                                                     ULONG bufferBytes, void* buffer, ULONG* count) = 0;
};
NORVEX_HOSTAPI_IID(IKeptEvents, 0x5CD3BA8D, 0x1670, 0x42FC, 0x88, 0x5F, 0x2C, 0xC7, 0x96, 0x4C, 0xD9, 0x2B)
