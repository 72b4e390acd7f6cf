// The host's calculation on a channel or host object: what makes its values. Which slot
// gives the type id and which takes the settings is the stand-in's; slot 4 is the host's
// (the callers let a calculation go through it, without arguments).
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct ICalculation : public IUnknown
{
    // Slot 3: the class id of the calculation.
    virtual HRESULT STDMETHODCALLTYPE GetTypeId(unsigned long* typeId) = 0;
    // Slot 4: the calculation lets go of its target; a successor takes over from it.
    virtual HRESULT STDMETHODCALLTYPE Detach() = 0;
    // Slot 5: the calculation's settings object (flags 0xFFFF: every part of it).
    virtual HRESULT STDMETHODCALLTYPE SetSettings(IUnknown* settings, LONG flags) = 0;
    // Slot 6: the calculation takes its settings again and the host reads its values anew
    // (count: the rows of the parameter column the settings choose from).
    virtual HRESULT STDMETHODCALLTYPE Refresh(IUnknown* settings, LONG reserved, LONG count) = 0;
};
NORVEX_HOSTAPI_IID(ICalculation, 0xECFC777E, 0x98C1, 0x4FDB, 0xAD, 0x97, 0xED, 0xA2, 0x19, 0xD6, 0xB8, 0x93)
