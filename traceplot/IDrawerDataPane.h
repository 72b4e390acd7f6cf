// The services of a data pane that its record drawers and child panes call: printing context
// and device scale, layer clips and values, data rectangles, colours and lane information.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

struct IDrawerDataPane : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetPrintContext(LONG ignored, void** context) = 0;         // 3
    virtual HRESULT STDMETHODCALLTYPE GetPixelsPerMmX(LONG ignored, HDC dc, double* pixels) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE GetPixelsPerMmY(LONG ignored, HDC dc, double* pixels) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE GetDeviceScale(LONG ignored, double* x, double* y) = 0;    // 6
    // -1 for a pane that draws for print, else 0; with a null out pointer the result answers.
    virtual HRESULT STDMETHODCALLTYPE IsPrintStyle(LONG ignored, short* printStyle) = 0; // 7
    virtual HRESULT STDMETHODCALLTYPE SetLayerClip(LONG ignored, int lane, int typeCode,
                                                   const RECT* clip) = 0;                                 // 8
    virtual HRESULT STDMETHODCALLTYPE SetLayerValue(LONG ignored, int lane, int typeCode, int value) = 0; // 9
    virtual HRESULT STDMETHODCALLTYPE GetDataRect(int lane, RECT* rect) = 0; // 10
    // A negative code refreshes the controls; otherwise the rectangle is invalidated.
    virtual HRESULT STDMETHODCALLTYPE Invalidate(int code, const RECT* rect) = 0;                     // 11
    virtual bool STDMETHODCALLTYPE IsNotSampling() = 0;                                               // 12
    virtual bool STDMETHODCALLTYPE IsNotFollowing() = 0;                                              // 13
    virtual HRESULT STDMETHODCALLTYPE GetBackground(COLORREF* colour) = 0;                            // 14
    virtual HRESULT STDMETHODCALLTYPE AdjustColour(COLORREF colour, COLORREF* adjusted) = 0;          // 15
    virtual HRESULT STDMETHODCALLTYPE GetLaneChannel(int lane, LONG ignored, LONGLONG* key) = 0;      // 16
    virtual HRESULT STDMETHODCALLTYPE GetLaneAxisControl(int lane, int axis, IUnknown** control) = 0; // 17
    // The lane's axis units: units text, scale pair (scale, offset), channel key, range
    // {max, min} and display factor of the first drawer with data in the record.
    virtual HRESULT STDMETHODCALLTYPE GetLaneDataInfo(int lane, int axis, int axisMode, LONG record,
                                                      IAutoKVTString** units, double* pair, LONGLONG* channel,
                                                      double* range, double* factor) = 0;        // 18
    virtual HRESULT STDMETHODCALLTYPE GetLaneAxisMode(int lane, int* mode) = 0;                  // 19
    virtual HRESULT STDMETHODCALLTYPE GetPaneModes(int* newLaneAxisMode, ULONG* styleFlags) = 0; // 20
};
NORVEX_HOSTAPI_IID(IDrawerDataPane, 0xE62C4770, 0x59EC, 0x4091, 0xB4, 0x3D, 0xCB, 0x80, 0xFA, 0x8A, 0x22,
                   0xBF)
