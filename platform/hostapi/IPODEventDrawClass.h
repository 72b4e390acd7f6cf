// The event-draw class registered under an event stream's draw type id: the colour of each
// event's marker and the text shown with it.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

struct IPODEventDrawClass : public IUnknown
{
    // Slot 3: E_FAIL for a null record.
    virtual HRESULT STDMETHODCALLTYPE GetEventColour(LONG ignored, const void* event, COLORREF* colour) = 0;
    // Slot 4: recordData answers IHostRecordData and IHostDataFile.
    virtual HRESULT STDMETHODCALLTYPE GetEventText(LONG ignored, IUnknown* recordData, LONG record,
                                                   const void* event, double secondsPerTick,
                                                   IAutoKVTString** text) = 0;
};
NORVEX_HOSTAPI_IID(IPODEventDrawClass, 0x23A58853, 0x1E34, 0x487A, 0xB8, 0xC8, 0x3D, 0x4E, 0xBF, 0xF2, 0x6F,
                   0x1D)
