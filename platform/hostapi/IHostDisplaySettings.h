// The display settings of a view as the host hands them to the panes and drawers: the grid,
// the record separators and the per-channel trace settings. Slot order chosen by the stand-in.
#pragma once

#include "platform/hostapi/HostApiIid.h"

// Value kinds of GetChannelValue: the lane's axis option and the trace style of a channel.
inline constexpr LONG kDisplayLaneValue = 1;
inline constexpr LONG kDisplayTraceStyle = 2;
// Flag of GetChannelColour: the key is a whole channel key (index low, selector high).
inline constexpr ULONG kDisplayColourByKey = 0x80000000u;

struct IHostDisplaySettings : public IUnknown
{
    // Slot 3: whether the grid is shown, its colour and its style (0 lines, else dots).
    virtual HRESULT STDMETHODCALLTYPE GetGrid(const void* reserved, short* shown, COLORREF* colour,
                                              int* style) = 0;
    // Slot 4: whether records are separated by a gap with a line.
    virtual HRESULT STDMETHODCALLTYPE GetRecordSeparators(const void* reserved, short* on) = 0;
    // Slot 5: a value of kind (kDisplay...Value) for a channel index.
    virtual HRESULT STDMETHODCALLTYPE GetChannelValue(LONG kind, LONG channel, LONG* value) = 0;
    // Slot 6: the trace colour of a channel key.
    virtual HRESULT STDMETHODCALLTYPE GetChannelColour(ULONG flags, LONGLONG key, COLORREF* colour) = 0;
    // Slot 7: the print pen width of a channel index, in device pixels at 1.0 device scale.
    virtual HRESULT STDMETHODCALLTYPE GetPenWidth(LONG channel, int* width) = 0;
};
NORVEX_HOSTAPI_IID(IHostDisplaySettings, 0x7A93D086, 0xF52B, 0x4227, 0xAA, 0x92, 0x8A, 0xD2, 0x1D, 0xA7, 0xC8,
                   0x7C)
