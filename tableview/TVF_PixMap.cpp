/*
 * Treats a table's data rows as one record that starts at position 0, and answers where a position
 * falls and how far the rows reach. Setters mark the layout dirty, and the queries rebuild it
 * before they read the starts. The row count isn't part of that kept layout: DataRows asks the row
 * source anew, so a grown table shows without a rebuild.
 */
#include "tableview/TVF_PixMap.h"

#include <algorithm>

TVF_PixMap::TVF_PixMap(IUnknown* rows, int32_t fixedRows, int32_t fixedColumns, LONG section)
    : mFixedRows(fixedRows), mFixedColumns(fixedColumns), mSection(section)
{
    if (rows)
        rows->QueryInterface(IID_ITableStoredRowInfo, mRows.OutVoid());
    // The one record's start has its room now: no later call of the map allocates, so none can
    // throw through its COM face.
    mStarts.reserve(1);
}

// The stored count includes the fixed rows: 12 stored with 2 fixed gives 10. Without a row source,
// or when the call fails, the answer is 0.
LONGLONG TVF_PixMap::DataRows() const
{
    LONG count = 0;
    if (!mRows || FAILED(mRows->GetRowCount(mSection, &count)))
        return 0;
    return std::max<LONGLONG>(LONGLONG{count} - mFixedRows, 0);
}

void TVF_PixMap::Rebuild()
{
    // The grid's rows are always one record.
    mStarts.assign(1, 0);
    mDirty = false;
}

void TVF_PixMap::RebuildIfDirty()
{
    if (mDirty)
        Rebuild();
}

// The end is exclusive and takes in the record's margin: 10 rows with a margin of 0 end at 10.
LONGLONG TVF_PixMap::RecordEnd(size_t record) const
{
    if (record + 1 < mStarts.size())
        return mStarts[record + 1];
    return mStarts[record] + DataRows() + MarginOf(record);
}

// upper_bound finds the first start beyond the position, and the record before it holds the
// position. A negative position stays in record 0. The offset counts from the first row after the
// margin, so with a first margin of 2 position 1 gives offset -1.
TVF_PixMap::Place TVF_PixMap::Locate(LONGLONG position)
{
    RebuildIfDirty();
    size_t record = 0;
    if (position >= 0) {
        const auto after = std::upper_bound(mStarts.begin(), mStarts.end(), position);
        record = after == mStarts.begin() ? 0 : static_cast<size_t>(after - mStarts.begin() - 1);
    }
    return Place{static_cast<LONG>(record), position - mStarts[record] - MarginOf(record), RecordEnd(record)};
}

HRESULT TVF_PixMap::SetLayoutValue(LONG, LONG value)
{
    mKept = value;
    mDirty = true;
    return S_OK;
}

HRESULT TVF_PixMap::Reserved4()
{
    mDirty = true;
    return E_NOTIMPL;
}

HRESULT TVF_PixMap::Reserved10()
{
    mDirty = true;
    return E_NOTIMPL;
}

HRESULT TVF_PixMap::Reserved11()
{
    mDirty = true;
    return E_NOTIMPL;
}

HRESULT TVF_PixMap::SetMargin(LONG kind, LONG value)
{
    if (kind < kMarginFirst || kind > kMarginSpare)
        return E_INVALIDARG;
    mMargins[kind] = value;
    mDirty = true;
    return S_OK;
}

HRESULT TVF_PixMap::SetScale(const HostRational* ticksPerPixel)
{
    if (!ticksPerPixel)
        return E_POINTER;
    mScaleNumerator = ticksPerPixel->numerator;
    mScaleDenominator = ticksPerPixel->denominator;
    mScaleRatio = static_cast<double>(mScaleNumerator) / static_cast<double>(mScaleDenominator);
    mDirty = true;
    return S_OK;
}

HRESULT TVF_PixMap::GetScale(HostRational* ticksPerPixel)
{
    if (!ticksPerPixel)
        return E_POINTER;
    *ticksPerPixel = HostRational{mScaleNumerator, mScaleDenominator};
    return S_OK;
}

HRESULT TVF_PixMap::Retarget(LONG, IUnknown*)
{
    Rebuild();
    return S_OK;
}

HRESULT TVF_PixMap::OnRecordStarted(LONG, double, LONGLONG, LONGLONG, LONG, LONG)
{
    RebuildIfDirty();
    mAppendMode = true;
    mAppendIndex = 0;
    if (mStarts.empty())
        mStarts.push_back(0);
    return S_OK;
}

HRESULT TVF_PixMap::OnRecordEnded(LONG, LONG, LONG)
{
    mAppendMode = false;
    return S_OK;
}

// During an append the answer is the record's first row, with S_OK. Otherwise it is the last
// record's end plus the later margin, with S_FALSE. With 10 rows and zero margins that makes 0 or
// 10.
HRESULT TVF_PixMap::GetCurrentRecordPosition(LONG, LONGLONG* pixel)
{
    if (!pixel)
        return E_POINTER;
    RebuildIfDirty();
    if (mAppendMode && mAppendIndex >= 0 && static_cast<size_t>(mAppendIndex) < mStarts.size()) {
        *pixel = mStarts[static_cast<size_t>(mAppendIndex)] + MarginOf(static_cast<size_t>(mAppendIndex));
        return S_OK;
    }
    *pixel = RecordEnd(mStarts.size() - 1) + mMargins[kMarginLater];
    return S_FALSE;
}

HRESULT TVF_PixMap::GetExtent(LONGLONG* extent)
{
    if (!extent)
        return E_POINTER;
    RebuildIfDirty();
    const size_t last = mStarts.size() - 1;
    *extent = mStarts[last] + MarginOf(last) + DataRows();
    return S_OK;
}

HRESULT TVF_PixMap::GetRecordCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    RebuildIfDirty();
    *count = static_cast<LONG>(mStarts.size());
    return S_OK;
}

// Both outputs may be null. A position outside the record still fills them, and S_FALSE marks it.
HRESULT TVF_PixMap::PixelToPosition(LONGLONG pixel, PixMapPosition* position, LONGLONG* recordEnd)
{
    const Place place = Locate(pixel);
    if (position)
        *position = PixMapPosition{place.offset, place.record};
    if (recordEnd)
        *recordEnd = place.end;
    return pixel < 0 || pixel >= place.end ? S_FALSE : S_OK;
}

HRESULT TVF_PixMap::GetRecordRange(LONG record, LONGLONG* start, LONGLONG* end)
{
    RebuildIfDirty();
    if (record < 0 || static_cast<size_t>(record) >= mStarts.size()) {
        constexpr LONGLONG kNone = static_cast<LONGLONG>(0x8000000000000000ull);
        if (start)
            *start = kNone;
        if (end)
            *end = kNone;
        return S_FALSE;
    }
    const size_t r = static_cast<size_t>(record);
    if (start)
        *start = -LONGLONG{MarginOf(r)};
    if (end)
        *end = RecordEnd(r);
    return S_OK;
}

HRESULT TVF_PixMap::PixelToTick(LONG mode, LONGLONG pixel, LONG* record, LONG* tick)
{
    const Place place = Locate(pixel);
    LONG r = place.record;
    LONGLONG offset = place.offset;
    if (offset < 0) {
        const LONGLONG inMargin = offset;
        offset = 0;
        // With a margin of 4, pixel 1 has offset -3, and -3 + 2 is negative, so mode 0 looks back;
        // pixel 2 gives 0 and goes to row 0 of this record. Record 0 has nothing before it, so
        // there the tick is 0.
        const bool nearer = mode == 0 && inMargin + MarginOf(static_cast<size_t>(r)) / 2 >= 0;
        if ((mode == 0 || mode == 1) && !nearer && r > 0) {
            --r;
            const size_t previous = static_cast<size_t>(r);
            offset =
                std::max<LONGLONG>(mStarts[previous + 1] - mStarts[previous] - MarginOf(previous) - 1, 0);
        }
    }
    if (record)
        *record = r;
    if (tick)
        *tick = static_cast<LONG>(offset);
    return S_OK;
}
