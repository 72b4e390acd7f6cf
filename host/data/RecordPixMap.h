// The stand-in host's record pixel map over a data object (a data file): its records lie one
// after another at the scale (ticks per pixel, 10/1 at first), each record of L ticks taking
// ceil(L / scale) pixels. Layout values (slot 3):
//   kPixMapLeadMargin  pixels before the first record (0 at first);
//   kPixMapRecordGap   a gap of pixels before each record after the first (0 at first);
//   kPixMapSeparatorRoom, kPixMapLabelRoom  the pixels a graticule needs before a record for
//                      its separator line and for the value-axis labels at the record's start;
//   kPixMapSeparatedRecords, kPixMapJoinedRecords  (value 0) whether those are kept: records
//                      are joined at first; separated, the gap before a later record is the
//                      largest of the three.
// A pixel in the margin or gap before a record belongs to that record's run, at a negative
// offset. The records are read afresh whenever their count or the last one's length changed.
// Online operations (slots 13 to 15 and 31 to 33) take the records as they grow: growth heard
// through them is no layout change, so panes that append the new columns need not redraw.
// An updated record's data changed in place: kPixMapRecordChanged is pending until the panes
// acknowledge it.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IRecordDataPixMap.h"

#include <vector>

namespace Host {

inline constexpr LONG kPixMapLeadMargin = 0;
inline constexpr LONG kPixMapRecordGap = 1;
// Pending flag: a record's data changed in place (OnRecordUpdated).
inline constexpr ULONG kPixMapRecordChanged = 0x01000000u;

class RecordPixMap : public ComObject<IRecordDataPixMap>
{
public:
    // Throws std::invalid_argument when source has no record data.
    explicit RecordPixMap(IUnknown* source);

    HRESULT STDMETHODCALLTYPE SetLayoutValue(LONG setting, LONG value) override;
    HRESULT STDMETHODCALLTYPE SetScale(const HostRational* ticksPerPixel) override;
    HRESULT STDMETHODCALLTYPE GetScale(HostRational* ticksPerPixel) override;
    HRESULT STDMETHODCALLTYPE Retarget(LONG flags, IUnknown* source) override;
    HRESULT STDMETHODCALLTYPE OnRecordStarted(LONG record, double x, LONGLONG position, LONGLONG c, LONG d,
                                              LONG continues) override;
    HRESULT STDMETHODCALLTYPE OnDataAdded(LONG reserved, LONG count, LONGLONG* extent) override;
    HRESULT STDMETHODCALLTYPE OnRecordEnded(LONG a, LONG b, LONG c) override;
    HRESULT STDMETHODCALLTYPE GetCurrentRecordPosition(LONG reserved, LONGLONG* pixel) override;
    HRESULT STDMETHODCALLTYPE GetDataObject(IUnknown** object) override;
    HRESULT STDMETHODCALLTYPE GetExtent(LONGLONG* extent) override;
    HRESULT STDMETHODCALLTYPE GetRecordCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetRecordAtPixel(LONGLONG pixel, LONG* record) override;
    HRESULT STDMETHODCALLTYPE PixelToPosition(LONGLONG pixel, PixMapPosition* position,
                                              LONGLONG* recordEnd) override;
    HRESULT STDMETHODCALLTYPE PositionToPixel(const PixMapPosition* position, LONGLONG* pixel) override;
    HRESULT STDMETHODCALLTYPE GetRecordRange(LONG record, LONGLONG* start, LONGLONG* end) override;
    HRESULT STDMETHODCALLTYPE PixelToTick(LONG mode, LONGLONG pixel, LONG* record, LONG* tick) override;
    HRESULT STDMETHODCALLTYPE TickToPixel(LONG flags, LONG record, double tick, double* pixel) override;
    HRESULT STDMETHODCALLTYPE PixelToTickFraction(LONG mode, LONGLONG pixel, LONG* record, LONG* tick,
                                                  double* exactTick) override;
    HRESULT STDMETHODCALLTYPE GetRecordStartPixel(LONG reserved, LONG record, LONGLONG* pixel) override;
    HRESULT STDMETHODCALLTYPE GetRecordExtent(LONG reserved, LONG record, LONGLONG* extent) override;
    HRESULT STDMETHODCALLTYPE GetRecordSampleInterval(LONG reserved, LONG record, double* seconds) override;
    HRESULT STDMETHODCALLTYPE GetPositionInfo(LONG reserved, const PixMapPosition* position, LONG size,
                                              PixMapTimeInfo* info, double* secondsPerPixel,
                                              double* time) override;
    HRESULT STDMETHODCALLTYPE OnRecordUpdated(LONG a, LONG b, LONG c) override;
    HRESULT STDMETHODCALLTYPE OnSamplingStarted(LONG a, LONG b, LONG c) override;
    HRESULT STDMETHODCALLTYPE OnSamplingStopped(short flag, LONG a, LONG b) override;
    HRESULT STDMETHODCALLTYPE CommentPositionToPixel(LONGLONG position, LONGLONG* pixel) override;
    HRESULT STDMETHODCALLTYPE GetPendingFlags(LONG reserved, ULONG* flags) override;
    HRESULT STDMETHODCALLTYPE AcknowledgeFlags(LONG a, LONG b, ULONG flags) override;

    bool IsSampling() const { return mSampling; }
    // The record that the last OnRecordStarted opened, -1 when none is open.
    LONG GetOpenRecord() const { return mOpenRecord; }

private:
    struct RecordRun
    {
        LONGLONG dataStart; // the pixel at which the record's ticks begin
        LONGLONG end;       // one past its last pixel
        LONG ticks;
    };

    // Reads the records again when they changed; false when the data cannot be read. Growth
    // read while online is expected and leaves the pending flags alone.
    bool Refresh(bool online = false);
    const RecordRun* Run(LONG record);
    // The record whose run holds pixel, or -1.
    LONG RecordAt(LONGLONG pixel) const;
    LONGLONG PixelsOf(LONGLONG ticks) const;
    // The tick of a pixel offset by mode, within the record's ticks.
    LONG TickOf(LONGLONG offset, LONG mode, LONG ticks) const;
    void LayoutChanged();
    // The pixels before each record after the first.
    LONG GapBeforeRecord() const;

    ComRef<IUnknown> mSource;
    ComRef<IHostRecordData> mData;
    LONGLONG mNumerator = 10;  // ticks
    LONGLONG mDenominator = 1; // per pixels
    LONG mLeadMargin = 0;
    LONG mRecordGap = 0;
    LONG mSeparatorRoom = 0;
    LONG mLabelRoom = 0;
    bool mSeparated = false;
    ULONG mPending = 0;
    bool mStale = true;
    bool mSampling = false;
    LONG mOpenRecord = -1;
    std::vector<RecordRun> mRuns;
};

} // namespace Host
