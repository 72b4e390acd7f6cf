// What a data pane's owner puts over the data: cursors, markers, bands that draw over the
// lanes and react to the mouse and to the pane's events. The pane calls every operation but
// the reserved ones; the interface id is ours.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IBinInStream.h"
#include "platform/hostapi/IBinOutStream.h"
#include "platform/hostapi/IRecordDataPixMap.h"

// The kinds of event an object may keep to its own group (AllowsOthers).
inline constexpr int kInteractiveButtonDown = 1;
inline constexpr int kInteractiveMouseMove = 2;
inline constexpr int kInteractiveDraw = 3;
// OnScrolled kinds.
inline constexpr ULONG kInteractiveShiftedOff = 0x40000000u;
inline constexpr ULONG kInteractiveShiftedOn = 0x20000000u;
inline constexpr ULONG kInteractiveRedrawn = 0x80000000u;

struct IInteractiveObject : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE Reserved3() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAttached() = 0;
    // handled is false on entry; an object that lays the lanes out itself sets it.
    virtual HRESULT STDMETHODCALLTYPE OnSize(const RECT* area, bool* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLaneRect(int lane, const RECT* rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLButtonDown(UINT keys, POINT point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLButtonUp(UINT keys, POINT point) = 0;
    // handled is shared by every object of one double click.
    virtual HRESULT STDMETHODCALLTYPE OnLButtonDblClk(UINT keys, POINT point, bool* handled) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseMove(UINT keys, POINT point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnMouseLeave() = 0;
    // True when the object set the cursor; keepAsking lets the next objects be asked too.
    virtual bool STDMETHODCALLTYPE OnSetCursor(HWND window, UINT hitTest, UINT message, bool* keepAsking) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLaneAdded(int lane) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLaneRemoved(int lane) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnLaneCount(int count) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnBeginPaint() = 0;
    virtual HRESULT STDMETHODCALLTYPE Draw(HDC dc, const RECT* clip) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnScrollBarUpdated() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved19() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnBeginScroll() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnScrolled(int shift, ULONG kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnRButtonDown(UINT keys, POINT point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnRButtonUp(UINT keys, POINT point) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnTimer(UINT_PTR id) = 0;
    virtual bool STDMETHODCALLTYPE OnNotify(WPARAM a, LPARAM b) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnUpdate(int value) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnAxisScaleChanged() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPixelMap(IRecordDataPixMap* map) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved30() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnCommand(LONG a, LONG b, LONG c) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDisplaySettings(IUnknown* settings, IUnknown* document,
                                                        LONG filter) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSamplingStarted(LONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSamplingStopped() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSamplingTick() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved36() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved37() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadPreferences(IBinInStream* stream) = 0;
    virtual HRESULT STDMETHODCALLTYPE SavePreferences(IBinOutStream* stream) = 0;
    // False when the object keeps events of this kind to its own group.
    virtual bool STDMETHODCALLTYPE AllowsOthers(int kind) = 0;
    virtual int STDMETHODCALLTYPE GetGroup() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved42() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnTimeDisplayMode(int ignored, ULONG mode) = 0;
};
NORVEX_HOSTAPI_IID(IInteractiveObject, 0x6B1E93C4, 0x2F57, 0x4D0A, 0x8E, 0x61, 0x3C, 0x9A, 0x05, 0xB7, 0xD2,
                   0x48)

// A second face that some objects answer; the container keeps it beside the object.
struct IInteractiveObjectExtra : public IUnknown
{
};
NORVEX_HOSTAPI_IID(IInteractiveObjectExtra, 0x20E1A4D7, 0xB8AE, 0x47E0, 0xB2, 0x91, 0x1E, 0x0B, 0x7F, 0x2E,
                   0x55, 0x33)
