// The class object registered under an event stream's event-draw type id: the colour of an
// event's marker and the text shown with it.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

struct IPODEventDrawClass : public IUnknown
{
    // Slot 3: E_FAIL for a null event.
    virtual HRESULT STDMETHODCALLTYPE GetEventColour(LONG reserved, const void* event, ULONG* colour) = 0;
    // Slot 4: recordData is the trace's record data (IHostRecordData and IHostDataFile); the
    // text comes with one reference for the caller. E_FAIL for a null event.
    virtual HRESULT STDMETHODCALLTYPE GetEventText(LONG reserved, IUnknown* recordData, LONG record,
                                                   const void* event, double secondsPerTick,
                                                   IAutoKVTString** text) = 0;
};
NORVEX_HOSTAPI_IID(IPODEventDrawClass, 0x23A58853, 0x1E34, 0x487A, 0xB8, 0xC8, 0x3D, 0x4E, 0xBF, 0xF2, 0x6F,
                   0x1D)
