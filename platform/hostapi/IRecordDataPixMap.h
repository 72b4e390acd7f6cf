// The record pixel map: lays the records of a recording out one after another in a 64-bit
// pixel space at a scale of ticks per pixel, and converts between pixels and positions
// {record, tick}. The host's data sources make one per trace pane; the table grids have
// their own. Slots 4 to 7, 10, 11 and 37 to 41 are the host's and unused here.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/HostDataTypes.h"

#include <cstddef>

// A pixel as a place in a record: its offset in pixels from the pixel at which the record's
// data begins (negative in the gap before a record), and the record.
struct PixMapPosition
{
    LONGLONG offset;
    LONG record;
};

// What a position's record says about time (slot 30).
struct PixMapTimeInfo
{
    double startTime;        // seconds: the start of the record
    double secondPart;       // seconds of a second time base; not finite when there is none
    const double* reference; // a reference pair of doubles, or null
    double reserved;
    double positionTimeOffset; // seconds by which the record's time zero is shifted (pre-trigger)
};
static_assert(sizeof(PixMapTimeInfo) == 40, "the host passes a 40-byte description");
static_assert(offsetof(PixMapTimeInfo, positionTimeOffset) == 32);

// Re-targeting flag of slot 12: the source is a data object.
inline constexpr LONG kPixMapRetargetSource = 0x8000;
// Pending flags (slot 35): the layout changed (scale, layout values, source or records), so
// panes must lay their data out again. Every flag in 0xFF000000 asks for an update.
inline constexpr ULONG kPixMapLayoutChanged = 0x80000000u;
inline constexpr ULONG kPixMapUpdateMask = 0xFF000000u;
// Layout settings of slot 3 that a pane's graticule gives on every change of its layout: the
// pixels a record separator needs before a record, the pixels the value-axis labels at a
// record's start need, and whether records are separated by a gap or joined (value 0).
inline constexpr LONG kPixMapSeparatorRoom = static_cast<LONG>(0x80000001u);
inline constexpr LONG kPixMapLabelRoom = static_cast<LONG>(0x80000002u);
inline constexpr LONG kPixMapJoinedRecords = 3;
inline constexpr LONG kPixMapSeparatedRecords = 4;
// Conversion modes of slot 24: the tick at the pixel's left edge, the nearest tick to it,
// and the last tick the pixel covers.
inline constexpr LONG kPixMapTickFloor = 0;
inline constexpr LONG kPixMapTickNearest = 1;
inline constexpr LONG kPixMapTickLast = 2;

struct IRecordDataPixMap : public IUnknown
{
    // Slot 3: one value of the layout (what each setting means is the map's own).
    virtual HRESULT STDMETHODCALLTYPE SetLayoutValue(LONG setting, LONG value) = 0;
    NORVEX_HOSTAPI_RESERVED(4)
    NORVEX_HOSTAPI_RESERVED(5)
    // Slot 6: the gap before records of a kind (0 the first, 1 every later one); only the table
    // grids' maps have such gaps, the host's answer E_NOTIMPL.
    virtual HRESULT STDMETHODCALLTYPE SetMargin(LONG kind, LONG value)
    {
        (void)kind, (void)value;
        return E_NOTIMPL;
    }
    NORVEX_HOSTAPI_RESERVED(7)
    // Slots 8 and 9: ticks per pixel, a positive fraction.
    virtual HRESULT STDMETHODCALLTYPE SetScale(const HostRational* ticksPerPixel) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetScale(HostRational* ticksPerPixel) = 0;
    NORVEX_HOSTAPI_RESERVED(10)
    NORVEX_HOSTAPI_RESERVED(11)
    // Slot 12: lays out another source's records (flags kPixMapRetargetSource).
    virtual HRESULT STDMETHODCALLTYPE Retarget(LONG flags, IUnknown* source) = 0;
    // Slots 13 to 15: online sampling, as the pane's sink hears it.
    // As the pane's sink hears a record start: x is its start time, continues -1 or 0.
    virtual HRESULT STDMETHODCALLTYPE OnRecordStarted(LONG record, double x, LONGLONG position, LONGLONG c,
                                                      LONG d, LONG continues) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnDataAdded(LONG reserved, LONG count, LONGLONG* extent) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnRecordEnded(LONG a, LONG b, LONG c) = 0;
    // Slot 16: the pixel at which the current record (the one sampled, else the last) begins.
    virtual HRESULT STDMETHODCALLTYPE GetCurrentRecordPosition(LONG reserved, LONGLONG* pixel) = 0;
    // Slot 17: the data object laid out (queried for IHostRecordData), with a reference.
    virtual HRESULT STDMETHODCALLTYPE GetDataObject(IUnknown** object) = 0;
    // Slot 18: the pixel length of the whole recording.
    virtual HRESULT STDMETHODCALLTYPE GetExtent(LONGLONG* extent) = 0;
    // Slot 19.
    virtual HRESULT STDMETHODCALLTYPE GetRecordCount(LONG* count) = 0;
    // Slot 20: the record whose run holds the pixel (the gap before a record belongs to it).
    virtual HRESULT STDMETHODCALLTYPE GetRecordAtPixel(LONGLONG pixel, LONG* record) = 0;
    // Slot 21: the place of a pixel and the pixel at which its record's run ends; S_FALSE
    // (1) when the pixel lies outside the recording.
    virtual HRESULT STDMETHODCALLTYPE PixelToPosition(LONGLONG pixel, PixMapPosition* position,
                                                      LONGLONG* recordEnd) = 0;
    // Slot 22: the inverse of slot 21.
    virtual HRESULT STDMETHODCALLTYPE PositionToPixel(const PixMapPosition* position, LONGLONG* pixel) = 0;
    // Slot 23: the pixels [start, end) of a record's data; a failure when there is no such record.
    virtual HRESULT STDMETHODCALLTYPE GetRecordRange(LONG record, LONGLONG* start, LONGLONG* end) = 0;
    // Slot 24: the record and tick at a pixel (kPixMapTick... modes).
    virtual HRESULT STDMETHODCALLTYPE PixelToTick(LONG mode, LONGLONG pixel, LONG* record, LONG* tick) = 0;
    // Slot 25: the pixel of a tick of a record, with its fraction.
    virtual HRESULT STDMETHODCALLTYPE TickToPixel(LONG flags, LONG record, double tick, double* pixel) = 0;
    // Slot 26: as slot 24, with the exact tick as a double.
    virtual HRESULT STDMETHODCALLTYPE PixelToTickFraction(LONG mode, LONGLONG pixel, LONG* record, LONG* tick,
                                                          double* exactTick) = 0;
    // Slot 27: the pixel at which a record's data begins.
    virtual HRESULT STDMETHODCALLTYPE GetRecordStartPixel(LONG reserved, LONG record, LONGLONG* pixel) = 0;
    // Slot 28: a record's length as {ticks, pixels}.
    virtual HRESULT STDMETHODCALLTYPE GetRecordExtent(LONG reserved, LONG record, LONGLONG* extent) = 0;
    // Slot 29: seconds per tick of a record.
    virtual HRESULT STDMETHODCALLTYPE GetRecordSampleInterval(LONG reserved, LONG record,
                                                              double* seconds) = 0;
    // Slot 30: the time description of a position; size is sizeof(PixMapTimeInfo). The time at
    // the position counts from the record's start.
    virtual HRESULT STDMETHODCALLTYPE GetPositionInfo(LONG reserved, const PixMapPosition* position,
                                                      LONG size, PixMapTimeInfo* info,
                                                      double* secondsPerPixel, double* time) = 0;
    // Slots 31 to 33: online sampling.
    virtual HRESULT STDMETHODCALLTYPE OnRecordUpdated(LONG a, LONG b, LONG c) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSamplingStarted(LONG a, LONG b, LONG c) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSamplingStopped(short flag, LONG a, LONG b) = 0;
    // Slot 34: the pixel of a host position (tick low, record high).
    virtual HRESULT STDMETHODCALLTYPE CommentPositionToPixel(LONGLONG position, LONGLONG* pixel) = 0;
    // Slots 35 and 36: what changed since the panes last looked, and their receipt of it.
    virtual HRESULT STDMETHODCALLTYPE GetPendingFlags(LONG reserved, ULONG* flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE AcknowledgeFlags(LONG a, LONG b, ULONG flags) = 0;
    NORVEX_HOSTAPI_RESERVED(37)
    NORVEX_HOSTAPI_RESERVED(38)
    NORVEX_HOSTAPI_RESERVED(39)
    NORVEX_HOSTAPI_RESERVED(40)
    NORVEX_HOSTAPI_RESERVED(41)
};
NORVEX_HOSTAPI_IID(IRecordDataPixMap, 0x97D51136, 0xC113, 0x4B3E, 0xA8, 0x43, 0xB7, 0x28, 0x52, 0x54, 0xC0,
                   0x92)

// Record states of IPixMapRecordState::GetRecordState: drawn as usual, dimmed (drawn black or
// grey), and left to the drawer's own choice.
inline constexpr LONG kPixMapRecordNormal = 0;
inline constexpr LONG kPixMapRecordDimmed = 2;
inline constexpr LONG kPixMapRecordHidden = 3;

// What some pixel maps say of each record's state (queried from the map; optional).
// IPixMapRecordState::GetTickRange's flags as the event drawer passes them (the host's).
inline constexpr ULONG kPixMapTickRangeFlags = 0x80000000u;

struct IPixMapRecordState : public IUnknown
{
    // Slot 3: where a record must be drawn again from: (-1, -1) when nothing asks for that.
    virtual HRESULT STDMETHODCALLTYPE GetRedrawStart(LONG record, LONG* first, LONG* second) = 0;
    // Slot 4: the record's state (kPixMapRecord...).
    virtual HRESULT STDMETHODCALLTYPE GetRecordState(LONG record, LONG* state) = 0;
    // Slot 5: the pixels of the record before its data begins.
    virtual HRESULT STDMETHODCALLTYPE GetLeadPixels(LONG record, LONGLONG* pixels) = 0;
    // Slot 6: the pixel offset in the record at which its data is read from.
    virtual HRESULT STDMETHODCALLTYPE GetDataOffset(LONG record, LONGLONG* pixel) = 0;
    // Slot 7: the ticks of the record that the pixels first to last cover.
    virtual HRESULT STDMETHODCALLTYPE GetTickRange(ULONG flags, LONGLONG first, LONGLONG last, LONG record,
                                                   double* startTick, double* endTick) = 0;
};
NORVEX_HOSTAPI_IID(IPixMapRecordState, 0x7C0EA702, 0x068E, 0x427D, 0x89, 0x05, 0x93, 0x8C, 0xB4, 0xFF, 0x3C,
                   0x6B)
