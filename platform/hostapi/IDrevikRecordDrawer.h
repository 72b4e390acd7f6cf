// A record drawer: draws one kind of thing (grid, trace, event markers, time labels) for the
// records visible in a trace pane. The pane holds its drawers and calls them in this slot
// order, which the host fixes.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"
#include "platform/hostapi/IRecordDataPixMap.h"

// The pane services a drawer calls (the module's own interface).
struct IDrawerDataPane;

// A channel key: channel index in the low half (negative: none), selector in the high half,
// whose low byte goes into every request to the host's record data.
inline constexpr LONGLONG kDrawerNoChannel = static_cast<LONGLONG>(0xC000000080000000ull);
// Also the key that stands for every channel when drawers are removed.
inline constexpr LONGLONG kDrawerAllChannels = kDrawerNoChannel;
inline constexpr LONG kDrawerNoChannelIndex = static_cast<LONG>(0x80000000u);

inline LONG DrawerChannelIndex(LONGLONG key)
{
    return static_cast<LONG>(static_cast<ULONGLONG>(key) & 0xFFFFFFFFu);
}
inline ULONG DrawerChannelSelector(LONGLONG key)
{
    return static_cast<ULONG>(static_cast<ULONGLONG>(key) >> 32);
}
// Selectors (low byte): a recorded channel, and a host object such as a formula.
inline constexpr ULONG kDrawerSelectorMask = 0xFFu;
inline constexpr ULONG kDrawerSelectorChannel = 0;
inline constexpr ULONG kDrawerSelectorHostObject = 4;

inline LONGLONG MakeDrawerChannel(LONG index, ULONG selector)
{
    return static_cast<LONGLONG>((static_cast<ULONGLONG>(selector) << 32) | static_cast<ULONG>(index));
}

// Draw flags of GetDrawExtent, read by the pane.
inline constexpr ULONG kDrawerBackground = 0x80000000u; // the graticule: a RemoveDrawers mask picks it out
inline constexpr ULONG kDrawerSkippedInOverlay = 0x40000000u; // not drawn when the pane draws with 0x200000
inline constexpr ULONG kDrawerNeedsClip = 0x20000000u;        // not drawn into an empty clip rectangle
// A trace's draw flags.
inline constexpr ULONG kDrawerTrace = kDrawerSkippedInOverlay | kDrawerNeedsClip;

// SetPaneRect's pane value: bit 31 marks the first lane that shows.
inline constexpr int kPaneValueFirstLane = static_cast<int>(0x80000000u);
// Clone's flags: a copy that draws into a metafile (a printed pane's).
inline constexpr ULONG kDrawerCloneForMetafile = 0x40000000u;
// GetDataRange's flags when a lane scales its axis to its drawers' data.
inline constexpr ULONG kDrawerRangeOfLane = 0x10000u;

struct IDrevikRecordDrawer : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE SetRecordDataPixMap(LONG ignored, IRecordDataPixMap* map) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE SetPaneRect(int paneValue, const RECT* rect) = 0;              // 4
    virtual HRESULT STDMETHODCALLTYPE GetTypeCode(int* typeCode) = 0;                                // 5
    // Draw flags and the pixels the drawing reaches left and right of the clip.
    virtual HRESULT STDMETHODCALLTYPE GetDrawExtent(LONG ignored, ULONG* flags, int* left,
                                                    int* right) = 0; // 6
    virtual HRESULT STDMETHODCALLTYPE GetChannel(LONGLONG* key) = 0; // 7
    virtual HRESULT STDMETHODCALLTYPE GetUnits(int axis, LONG record, IAutoKVTString** text,
                                               short* flag) = 0; // 8
    // The channel's information object from the host's record data.
    virtual HRESULT STDMETHODCALLTYPE GetChannelInfo(ULONG what, IUnknown** info) = 0; // 9
    // pair: (scale, offset).
    virtual HRESULT STDMETHODCALLTYPE SetAxisScale(int axis, int info, const double* pair,
                                                   IUnknown* control) = 0; // 10
    virtual HRESULT STDMETHODCALLTYPE InvalidateDrawer(ULONG what) = 0;    // 11
    // Draws the pixels first to last of the pixel map; position is the place of first, which
    // lies at x = xOrigin in the DC. context and extra come from the pane (time labels and
    // the record's description).
    virtual HRESULT STDMETHODCALLTYPE Draw(HDC dc, LONGLONG first, LONGLONG last,
                                           const PixMapPosition* position, int xOrigin, const RECT* clip,
                                           ULONG flags, void* context,
                                           const void* extra) = 0;                  // 12
    virtual HRESULT STDMETHODCALLTYPE CreateBackground() = 0;                       // 13
    virtual HRESULT STDMETHODCALLTYPE SetCurrentRecord(int offset, short flag) = 0; // 14
    virtual HRESULT STDMETHODCALLTYPE GetDrawnExtent(LONGLONG first, LONGLONG count,
                                                     LONGLONG* extent) = 0; // 15
    virtual HRESULT STDMETHODCALLTYPE ClearCurrentRecord() = 0;             // 16
    // Slots 17 and 18: notifications the pane hands on (sampling stopped is the first).
    virtual HRESULT STDMETHODCALLTYPE PaneNotify1(LONG value) = 0;     // 17
    virtual HRESULT STDMETHODCALLTYPE PaneNotify2(LONG a, LONG b) = 0; // 18
    // The {max, min} of the data between two pixel positions.
    virtual HRESULT STDMETHODCALLTYPE GetDataRange(ULONG flags, int axis, LONGLONG first, LONGLONG last,
                                                   double* range) = 0;           // 19
    virtual HRESULT STDMETHODCALLTYPE GetAxis(int* axis) = 0;                    // 20
    virtual HRESULT STDMETHODCALLTYPE ResetCursor() = 0;                         // 21
    virtual HRESULT STDMETHODCALLTYPE GetSecondChannel(LONGLONG* key) = 0;       // 22
    virtual HRESULT STDMETHODCALLTYPE SetPaneIndex(LONG ignored, int index) = 0; // 23
    virtual HRESULT STDMETHODCALLTYPE ApplySettings(IUnknown* settings, IUnknown* document,
                                                    LONG filter) = 0; // 24
    // GetUnits with the scale pair (scale, offset), the range {max, min} and the display factor.
    virtual HRESULT STDMETHODCALLTYPE GetUnitsEx(int axis, LONG record, IAutoKVTString** text, short* flag,
                                                 double* pair, double* range, double* factor) = 0; // 25
    // The pane's services, held without a reference.
    virtual HRESULT STDMETHODCALLTYPE SetDataPane(IDrawerDataPane* pane) = 0;              // 26
    virtual HRESULT STDMETHODCALLTYPE Reserved27() = 0;                                    // 27
    virtual HRESULT STDMETHODCALLTYPE Reserved28(LONG value) = 0;                          // 28
    virtual HRESULT STDMETHODCALLTYPE Clone(ULONG flags, IDrevikRecordDrawer** clone) = 0; // 29
    virtual HRESULT STDMETHODCALLTYPE SetAxisMode(int mode) = 0;                           // 30
    // A drawer's stored preferences record, or null.
    virtual void* STDMETHODCALLTYPE GetPreferences() = 0; // 31
};
NORVEX_HOSTAPI_IID(IDrevikRecordDrawer, 0xC2852B80, 0x775F, 0x4214, 0xAF, 0x8A, 0x2F, 0x86, 0x17, 0xE9, 0x2B,
                   0x78)
