// What the host's drag-scale axis controls tell their observers: a drag begins and ends, the
// scale changed, an axis command; and what they ask: the data range the observer shows.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct IDragScaleObserver : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnBeginDrag(int id, int value) = 0;          // 3
    virtual HRESULT STDMETHODCALLTYPE OnEndDrag(int id, int value, int extra) = 0; // 4
    // map: the control's (scale, offset).
    virtual HRESULT STDMETHODCALLTYPE OnScalingChanged(int id, int info, const double* map) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE OnAutoScale(int id, int ignored, int value) = 0;           // 6
    // The data range the observer shows on axis id, as (upper, lower).
    virtual HRESULT STDMETHODCALLTYPE GetDataRange(int id, double* range, short* unscaled) = 0; // 7
};
NORVEX_HOSTAPI_IID(IDragScaleObserver, 0x480186B0, 0xE178, 0x4667, 0x89, 0x82, 0x65, 0x04, 0x39, 0x2D, 0xAA,
                   0xCF)
