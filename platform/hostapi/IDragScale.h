// The host's drag-scale axis controls: the factory that makes them, the control, its tick
// geometry and the observer it calls. Pairs of bounds cross these interfaces as (upper,
// lower), in the units the control shows; maps are (scale, offset) with pixel = (value +
// offset) * scale + origin, value in the observers' (data) units.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

// Control options (the style value of the factory's operations).
inline constexpr int kDragScaleHorizontal = 0x1;   // an x axis; otherwise a vertical one
inline constexpr int kDragScaleOppositeSide = 0x2; // ticks at the top edge (x) or the left edge (y)
// GetState: the user drags the scale live. The control sets this bit itself; SetState keeps
// the other bits as its owner writes them.
inline constexpr int kDragScaleStateDragging = 0x8000;
// A flag the Analysis View's plot sets on its axes; its meaning is the host's.
inline constexpr int kDragScaleStatePlotAxis = 0x200;
// Measure: the space the axis needs across its length on a device.
inline constexpr int kDragScaleMeasureExtent = 6;
// Draw: on screen (0 when rendering onto another device).
inline constexpr int kDragScaleDrawScreen = 0xFFFF;

// One tick of IDragScaleTicks::GetTicks: its pixel position from the plot's origin.
struct DragScaleTick
{
    int position;
    int kind; // 2 for a major (labelled) tick, 1 for a minor one
};
static_assert(sizeof(DragScaleTick) == 8, "tick records are 8 bytes apart");

struct IDragScale;

struct IDragScaleObserver : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnBeginDrag(int id, int value) = 0;                        // 3
    virtual HRESULT STDMETHODCALLTYPE OnEndDrag(int id, int value, int extra) = 0;               // 4
    virtual HRESULT STDMETHODCALLTYPE OnScalingChanged(int id, int info, const double* map) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE OnAutoScale(int id, int ignored, int value) = 0;           // 6
    // The data range the observer shows on axis id, as (upper, lower), in values; an observer
    // that clears unscaled gives it in the control's shown units.
    virtual HRESULT STDMETHODCALLTYPE GetDataRange(int id, double* range, short* unscaled) = 0; // 7
};
NORVEX_HOSTAPI_IID(IDragScaleObserver, 0x480186B0, 0xE178, 0x4667, 0x89, 0x82, 0x65, 0x04, 0x39, 0x2D, 0xAA,
                   0xCF)

struct IDragScale : public IUnknown
{
    // conversion: (factor, offset) of the shown units, shown = (value + offset) * factor (a
    // milli prefix is (1000, 0)), or null to keep; text null to keep.
    virtual HRESULT STDMETHODCALLTYPE SetUnits(const double* conversion, IAutoKVTString* text) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE GetUnits(double* conversion, IAutoKVTString** text) = 0;      // 4
    virtual HRESULT STDMETHODCALLTYPE SetRange(const double* range) = 0;                            // 5
    virtual HRESULT STDMETHODCALLTYPE GetRange(double* range) = 0;                                  // 6
    // The observer's data range in shown units, as (upper, lower); the auto-scale range when
    // there is none.
    virtual HRESULT STDMETHODCALLTYPE GetDataRange(double* range) = 0;    // 7
    virtual HRESULT STDMETHODCALLTYPE SetBounds(const RECT* bounds) = 0;  // 8
    virtual HRESULT STDMETHODCALLTYPE GetMap(int* info, double* map) = 0; // 9
    // The width that labels of labelSize characters need on a device context (the screen
    // when both are null). Callers pass it second or third, the other null.
    virtual HRESULT STDMETHODCALLTYPE GetLabelWidth(int labelSize, HDC dc, HDC dcThird,
                                                    int* width) = 0;                              // 10
    virtual HRESULT STDMETHODCALLTYPE Measure(int code, HDC dc, int reserved, int* extent) = 0;   // 11
    virtual HRESULT STDMETHODCALLTYPE GetTickSpacing(int* info, double* start, double* step) = 0; // 12
    virtual HRESULT STDMETHODCALLTYPE SetTitle(IAutoKVTString* title) = 0;                        // 13
    virtual HRESULT STDMETHODCALLTYPE SetOption(short on, int value) = 0;                         // 14
    virtual HRESULT STDMETHODCALLTYPE Refresh() = 0;                                              // 15
    virtual HRESULT STDMETHODCALLTYPE Enable(short on) = 0;                                       // 16
    // 0 switches the scale off (no trace stands against it: the control shows nothing), any
    // other value on again.
    virtual HRESULT STDMETHODCALLTYPE SetFlag(int reserved, short value, IDragScale* self) = 0; // 17
    virtual HRESULT STDMETHODCALLTYPE SetScaleOption(int reserved, short option, int value,
                                                     int reserved2) = 0;                       // 18
    virtual HRESULT STDMETHODCALLTYPE Draw(HDC dc, HDC attributeDc, int flags) = 0;            // 19
    virtual HRESULT STDMETHODCALLTYPE Reserved20() = 0;                                        // 20
    virtual HRESULT STDMETHODCALLTYPE Reserved21() = 0;                                        // 21
    virtual HRESULT STDMETHODCALLTYPE Reserved22() = 0;                                        // 22
    virtual HRESULT STDMETHODCALLTYPE SetAutoScaleRange(const double* range) = 0;              // 23
    virtual HRESULT STDMETHODCALLTYPE Reserved24() = 0;                                        // 24
    virtual HRESULT STDMETHODCALLTYPE Advise(IDragScaleObserver* observer, void* context) = 0; // 25
    virtual HRESULT STDMETHODCALLTYPE Unadvise(IDragScaleObserver* observer) = 0;              // 26
    virtual HRESULT STDMETHODCALLTYPE SetLimits(double upper, double lower) = 0;               // 27
    virtual HRESULT STDMETHODCALLTYPE SetMinimumSpan(double span, double second) = 0;          // 28
    virtual HRESULT STDMETHODCALLTYPE Reserved29() = 0;                                        // 29
    virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;                                        // 30
    virtual HRESULT STDMETHODCALLTYPE Reserved31() = 0;                                        // 31
    virtual HRESULT STDMETHODCALLTYPE GetState(int* state) = 0;                                // 32
    virtual HRESULT STDMETHODCALLTYPE SetState(int state) = 0;                                 // 33
    // A control without window that keeps the current scale (the copy operation).
    virtual HRESULT STDMETHODCALLTYPE CloneScaling(int reserved, IDragScale** clone) = 0; // 34
    virtual HRESULT STDMETHODCALLTYPE Reserved35() = 0;                                   // 35
    // Marks the axis as carrying a second trace.
    virtual HRESULT STDMETHODCALLTYPE ShowSecondary(short reserved, short on) = 0; // 36
};
NORVEX_HOSTAPI_IID(IDragScale, 0x4F7030CB, 0xC24E, 0x461B, 0x88, 0xBA, 0x4E, 0x04, 0xF8, 0x01, 0x91, 0x2F)

struct IDragScaleTicks : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetTickCount(int* count) = 0;                                   // 3
    virtual HRESULT STDMETHODCALLTYPE GetTicks(int capacity, DragScaleTick* ticks, int* written) = 0; // 4
    // Fails while the control has no bounds.
    virtual HRESULT STDMETHODCALLTYPE GetRect(RECT* rect) = 0; // 5
    // The range limits, as (upper, lower).
    virtual HRESULT STDMETHODCALLTYPE GetRangeLimits(double* upper, double* lower) = 0;                 // 6
    virtual HRESULT STDMETHODCALLTYPE SetRangeBounds(int reserved, double minimum, double maximum) = 0; // 7
    virtual HRESULT STDMETHODCALLTYPE SetAxisMode(int mode, const double* map, int paneHeight) = 0;     // 8
};
NORVEX_HOSTAPI_IID(IDragScaleTicks, 0x93571344, 0x9454, 0x4B4D, 0x8F, 0x10, 0x56, 0x19, 0x99, 0xA6, 0x54,
                   0xDB)

struct IDragScaleFactory : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE Reserved4() = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE Reserved5() = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE Reserved6() = 0; // 6
    // A control with a child window of parent; id is its control id and the id it reports.
    virtual HRESULT STDMETHODCALLTYPE CreateWindowed(HWND parent, int first, int second, int style, int id,
                                                     IDragScale** control) = 0; // 7
    // A control without window, drawn into whatever device it is given.
    virtual HRESULT STDMETHODCALLTYPE Create(int first, int second, int style, IDragScale** control) = 0; // 8
};
NORVEX_HOSTAPI_IID(IDragScaleFactory, 0xA3D97D16, 0x7D03, 0x4ED6, 0xB5, 0x89, 0xBC, 0x4B, 0x5A, 0xBC, 0xF7,
                   0x3A)

// The factory's object id in the framework: (type index of the host object kinds' GUID,
// {C6E94774-08F5-4D20-8407-0F7C3C2FA228}, << 16) + kDragScaleFactoryObject.
inline constexpr unsigned short kDragScaleFactoryObject = 9;
