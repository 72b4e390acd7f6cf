// The pixel map of a table grid: the grid's data rows laid out as one record, positions being
// data-row indices. The grid's renderer asks it which row a position is and how far the rows
// reach.
#pragma once

#include "hostclient/SimpleUnknownImp1.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IRecordDataPixMap.h"
#include "tableview/ITableDataManager.h"

#include <cstdint>
#include <vector>

class TVF_PixMap final : public SimpleUnknownImp1<IRecordDataPixMap, 1>
{
public:
    // rows: the client's row information (asked for its ITableStoredRowInfo face).
    TVF_PixMap(IUnknown* rows, int32_t fixedRows, int32_t fixedColumns, LONG section);

    // Margin kinds of slot 6.
    static constexpr LONG kMarginFirst = 0;
    static constexpr LONG kMarginLater = 1;
    static constexpr LONG kMarginSpare = 2;

    HRESULT STDMETHODCALLTYPE SetLayoutValue(LONG setting, LONG value) override;
    HRESULT STDMETHODCALLTYPE Reserved4() override;
    HRESULT STDMETHODCALLTYPE SetMargin(LONG kind, LONG value) override;
    HRESULT STDMETHODCALLTYPE SetScale(const HostRational* ticksPerPixel) override;
    HRESULT STDMETHODCALLTYPE GetScale(HostRational* ticksPerPixel) override;
    HRESULT STDMETHODCALLTYPE Reserved10() override;
    HRESULT STDMETHODCALLTYPE Reserved11() override;
    HRESULT STDMETHODCALLTYPE Retarget(LONG flags, IUnknown* source) override;
    // Slots 13 and 15: begin and end an append.
    HRESULT STDMETHODCALLTYPE OnRecordStarted(LONG record, double x, LONGLONG position, LONGLONG c, LONG d,
                                              LONG continues) override;
    HRESULT STDMETHODCALLTYPE OnDataAdded(LONG, LONG, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnRecordEnded(LONG a, LONG b, LONG c) override;
    // Slot 16: where appending goes on.
    HRESULT STDMETHODCALLTYPE GetCurrentRecordPosition(LONG reserved, LONGLONG* pixel) override;
    HRESULT STDMETHODCALLTYPE GetDataObject(IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(LONGLONG* extent) override;
    HRESULT STDMETHODCALLTYPE GetRecordCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetRecordAtPixel(LONGLONG, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PixelToPosition(LONGLONG pixel, PixMapPosition* position,
                                              LONGLONG* recordEnd) override;
    HRESULT STDMETHODCALLTYPE PositionToPixel(const PixMapPosition*, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRecordRange(LONG record, LONGLONG* start, LONGLONG* end) override;
    // Slot 24: the record and row offset of a position; a position in the margin before a
    // record rounds by the mode (0 to the nearer side, 1 back to the previous record).
    HRESULT STDMETHODCALLTYPE PixelToTick(LONG mode, LONGLONG pixel, LONG* record, LONG* tick) override;
    HRESULT STDMETHODCALLTYPE TickToPixel(LONG, LONG, double, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE PixelToTickFraction(LONG, LONGLONG, LONG*, LONG*, double*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetRecordStartPixel(LONG, LONG, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRecordExtent(LONG, LONG, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRecordSampleInterval(LONG, LONG, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPositionInfo(LONG, const PixMapPosition*, LONG, PixMapTimeInfo*, double*,
                                              double*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OnRecordUpdated(LONG, LONG, LONG) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnSamplingStarted(LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnSamplingStopped(short, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CommentPositionToPixel(LONGLONG, LONGLONG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetPendingFlags(LONG, ULONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AcknowledgeFlags(LONG, LONG, ULONG) override { return E_NOTIMPL; }

    bool IsDirty() const { return mDirty; }
    LONG GetMargin(LONG kind) const { return mMargins[kind]; }

    // A position's place: record, offset in it and the position at which the record ends.
    struct Place
    {
        LONG record;
        LONGLONG offset;
        LONGLONG end;
    };
    Place Locate(LONGLONG position);

private:
    void Rebuild();
    void RebuildIfDirty();
    LONGLONG DataRows() const;
    LONG MarginOf(size_t record) const { return mMargins[record == 0 ? kMarginFirst : kMarginLater]; }
    LONGLONG RecordEnd(size_t record) const;

    ComRef<ITableStoredRowInfo> mRows;
    double mScaleRatio = 1.0;
    LONGLONG mScaleNumerator = 1;
    LONGLONG mScaleDenominator = 1;
    std::vector<LONGLONG> mStarts;
    LONG mMargins[3] = {0, 0, 0};
    LONG mAppendIndex = 0;
    LONG mKept = 0;
    bool mAppendMode = false;
    bool mDirty = true;
    int32_t mFixedRows;
    int32_t mFixedColumns;
    LONG mSection;
};
