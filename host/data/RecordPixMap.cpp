/*
 * Converts between pixels in a row of records and record positions, ticks and times. A conversion
 * first calls Refresh, directly or through Run, which rebuilds mRuns from the lengths in mData
 * when they are out of date; RecordAt then finds the run by binary search and the scale turns
 * pixel offsets into ticks or back. A changed layout value, scale or source just marks the runs
 * stale and sets a pending flag, so the cost of rebuilding falls on the next call that needs them.
 * Online notifications refresh with online set, and pending flags stay set until AcknowledgeFlags
 * clears them.
 */
#include "host/data/RecordPixMap.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace Host {

namespace {

// With both scale terms and a LONG tick count below 2^31, the product in PixelsOf stays below
// 2^62, so its result fits a LONGLONG.
constexpr LONGLONG kMaxScaleTerm = std::numeric_limits<int32_t>::max();

// Floor division for a positive divisor.
__int128 FloorDiv(__int128 a, __int128 b)
{
    // Integer division truncates towards zero, so a negative quotient with a remainder is one too
    // high: -7 / 2 gives -3 and is lowered to -4.
    __int128 q = a / b;
    if ((a % b != 0) && (a < 0))
        --q;
    return q;
}

} // namespace

RecordPixMap::RecordPixMap(IUnknown* source)
{
    // The query fills mData, through which lengths and times are read; mSource keeps the object as
    // it was passed in, for GetDataObject.
    if (!source || FAILED(source->QueryInterface(IID_IHostRecordData, mData.OutVoid())) || !mData)
        throw std::invalid_argument("a record pixel map needs a data object with record data");
    mSource = ComRef<IUnknown>(source);
}

void RecordPixMap::LayoutChanged()
{
    // The stale mark is needed because Refresh compares just the count and the last length, which
    // a new scale or gap leaves as they were. The flag is set here since Refresh sets none for
    // runs that were already stale.
    mStale = true;
    mPending |= kPixMapLayoutChanged;
}

LONGLONG RecordPixMap::PixelsOf(LONGLONG ticks) const
{
    // Every tick of a record is shown: a part of a pixel counts as a pixel.
    const __int128 scaled = static_cast<__int128>(ticks) * mDenominator;
    // Adding mNumerator - 1 rounds up: at 10/1, 35 ticks give (35 + 9) / 10 = 4 pixels, and 0
    // ticks give 0.
    return static_cast<LONGLONG>((scaled + mNumerator - 1) / mNumerator);
}

// Offsets in the margin or gap before a record are negative and give tick 0, as does a record
// without ticks. The product is formed in 128 bits because an offset is a full LONGLONG.
LONG RecordPixMap::TickOf(LONGLONG offset, LONG mode, LONG ticks) const
{
    if (offset < 0 || ticks <= 0)
        return 0;
    const __int128 scaled = static_cast<__int128>(offset) * mNumerator;
    __int128 tick = 0;
    switch (mode) {
    case kPixMapTickNearest:
        // Half a tick is added before dividing, with both sides doubled to stay in integers: at
        // 1/4, offset 3 is 0.75 ticks and gives (6 + 4) / 8 = 1, where the default mode gives 0.
        tick = (2 * scaled + mDenominator) / (2 * static_cast<__int128>(mDenominator));
        break;
    case kPixMapTickLast:
        // The last tick that starts before the next pixel does: at 10/1, offset 3 covers ticks 30
        // to 39 and gives (30 + 9) / 1 = 39.
        tick = (scaled + mNumerator - 1) / mDenominator;
        break;
    default:
        tick = scaled / mDenominator;
        break;
    }
    // The last pixel of a record may be partly filled: with 35 ticks, the 39 of the last-tick mode
    // becomes 34. The limit also makes the cast to LONG fit.
    return static_cast<LONG>(std::min<__int128>(tick, ticks - 1));
}

bool RecordPixMap::Refresh(bool online)
{
    LONG count = 0;
    if (FAILED(mData->GetRecordCount(0, &count)) || count < 0)
        return false;
    // The cheap path for unchanged data. With a count above 0, mRuns has as many entries, so
    // back() is valid; a length that cannot be read here leads to a full rebuild.
    if (!mStale && static_cast<size_t>(count) == mRuns.size()) {
        LONG last = 0;
        if (count == 0 ||
            (SUCCEEDED(mData->GetRecordLength(0, count - 1, &last)) && last == mRuns.back().ticks))
            return true;
    }
    try {
        // A flag is due just when valid runs are replaced outside the online calls. Stale runs
        // either had their flag set by LayoutChanged or were never read, and a first reading is no
        // change.
        const bool hadLayout = !mStale && !online;
        // The new runs are built aside, so that a failed allocation leaves the old ones whole.
        std::vector<RecordRun> runs;
        runs.reserve(static_cast<size_t>(count));
        LONGLONG at = 0;
        for (LONG r = 0; r < count; ++r) {
            LONG ticks = 0;
            // A record whose length cannot be read keeps its place with 0 ticks, so the indices of
            // later records still match the data object.
            if (FAILED(mData->GetRecordLength(0, r, &ticks)) || ticks < 0)
                ticks = 0;
            // With a margin of 5, a gap of 3 and records of 35 and 20 ticks at 10/1, the runs are
            // 5 to 9 and 12 to 14, ends excluded.
            const LONGLONG start = at + (r == 0 ? mLeadMargin : GapBeforeRecord());
            at = start + PixelsOf(ticks);
            runs.push_back({start, at, ticks});
        }
        mRuns = std::move(runs);
        mStale = false;
        if (hadLayout)
            mPending |= kPixMapLayoutChanged;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The pointer leads into mRuns and holds until the next rebuild. A failed refresh and a record out
// of range both give null, which callers answer with E_INVALIDARG.
const RecordPixMap::RecordRun* RecordPixMap::Run(LONG record)
{
    if (!Refresh() || record < 0 || static_cast<size_t>(record) >= mRuns.size())
        return nullptr;
    return &mRuns[static_cast<size_t>(record)];
}

// Works on mRuns as it stands, so callers refresh first.
LONG RecordPixMap::RecordAt(LONGLONG pixel) const
{
    if (mRuns.empty() || pixel < 0 || pixel >= mRuns.back().end)
        return -1;
    // Finds the first run that ends after the pixel. Runs ending at 9 and 14 give record 1 for
    // pixel 9, which lies in the gap before that record; a record without any pixels is passed
    // over.
    const auto it = std::upper_bound(mRuns.begin(), mRuns.end(), pixel,
                                     [](LONGLONG p, const RecordRun& run) { return p < run.end; });
    return static_cast<LONG>(it - mRuns.begin());
}

LONG RecordPixMap::GapBeforeRecord() const
{
    return mSeparated ? std::max({mRecordGap, mSeparatorRoom, mLabelRoom}) : mRecordGap;
}

HRESULT RecordPixMap::SetLayoutValue(LONG setting, LONG value)
{
    if (value < 0)
        return E_INVALIDARG;
    // The effective values are kept for comparison, so that setting a value again, or one hidden
    // by a larger room, marks nothing stale.
    const LONG lead = mLeadMargin, gap = GapBeforeRecord();
    switch (setting) {
    case kPixMapLeadMargin:
        mLeadMargin = value;
        break;
    case kPixMapRecordGap:
        mRecordGap = value;
        break;
    case kPixMapSeparatorRoom:
        mSeparatorRoom = value;
        break;
    case kPixMapLabelRoom:
        mLabelRoom = value;
        break;
    case kPixMapSeparatedRecords:
    case kPixMapJoinedRecords:
        if (value != 0)
            return E_INVALIDARG;
        mSeparated = setting == kPixMapSeparatedRecords;
        break;
    default:
        return E_INVALIDARG;
    }
    // Rooms kept while records are joined change nothing that panes show.
    if (mLeadMargin != lead || GapBeforeRecord() != gap)
        LayoutChanged();
    return S_OK;
}

// The scale is stored in lowest terms, so 20/2 equals a stored 10/1 and causes no redraw; GetScale
// then returns 10/1. Terms below 1 are refused, which keeps later divisions by either term
// defined.
HRESULT RecordPixMap::SetScale(const HostRational* ticksPerPixel)
{
    if (!ticksPerPixel)
        return E_POINTER;
    LONGLONG n = ticksPerPixel->numerator;
    LONGLONG d = ticksPerPixel->denominator;
    if (n < 1 || d < 1 || n > kMaxScaleTerm || d > kMaxScaleTerm)
        return E_INVALIDARG;
    const LONGLONG g = std::gcd(n, d);
    n /= g;
    d /= g;
    if (n != mNumerator || d != mDenominator) {
        mNumerator = n;
        mDenominator = d;
        LayoutChanged();
    }
    return S_OK;
}

HRESULT RecordPixMap::GetScale(HostRational* ticksPerPixel)
{
    if (!ticksPerPixel)
        return E_POINTER;
    *ticksPerPixel = {mNumerator, mDenominator};
    return S_OK;
}

HRESULT RecordPixMap::Retarget(LONG flags, IUnknown* source)
{
    if (!(flags & kPixMapRetargetSource))
        return E_INVALIDARG;
    if (!source)
        return E_POINTER;
    ComRef<IHostRecordData> data;
    if (FAILED(source->QueryInterface(IID_IHostRecordData, data.OutVoid())) || !data)
        return E_NOINTERFACE;
    // The members are replaced after the new source has answered the query, so a refused source
    // leaves the map on its old one.
    mData = data;
    mSource = ComRef<IUnknown>(source);
    mRuns.clear();
    LayoutChanged();
    return S_OK;
}

HRESULT RecordPixMap::OnRecordStarted(LONG record, double, LONGLONG, LONGLONG, LONG, LONG)
{
    if (!Refresh(true))
        return E_FAIL;
    // The data object must already count the new record when this is called, or the index is out
    // of range.
    if (record < 0 || static_cast<size_t>(record) >= mRuns.size())
        return E_INVALIDARG;
    mOpenRecord = record;
    return S_OK;
}

// The count is checked for its sign alone; the new extent comes from reading the lengths again.
HRESULT RecordPixMap::OnDataAdded(LONG, LONG count, LONGLONG* extent)
{
    if (!extent)
        return E_POINTER;
    *extent = 0;
    if (count < 0)
        return E_INVALIDARG;
    if (!Refresh(true))
        return E_FAIL;
    *extent = mRuns.empty() ? 0 : mRuns.back().end;
    return S_OK;
}

HRESULT RecordPixMap::OnRecordEnded(LONG, LONG, LONG)
{
    if (!Refresh(true))
        return E_FAIL;
    mOpenRecord = -1;
    return S_OK;
}

// Answers for the last record, whether or not one is open; without records it gives pixel 0 and
// S_FALSE.
HRESULT RecordPixMap::GetCurrentRecordPosition(LONG, LONGLONG* pixel)
{
    if (!pixel)
        return E_POINTER;
    *pixel = 0;
    if (!Refresh())
        return E_FAIL;
    if (mRuns.empty())
        return S_FALSE;
    *pixel = mRuns.back().dataStart;
    return S_OK;
}

HRESULT RecordPixMap::GetDataObject(IUnknown** object)
{
    return mSource.CopyTo(object);
}

HRESULT RecordPixMap::GetExtent(LONGLONG* extent)
{
    if (!extent)
        return E_POINTER;
    if (!Refresh())
        return E_FAIL;
    *extent = mRuns.empty() ? 0 : mRuns.back().end;
    return S_OK;
}

HRESULT RecordPixMap::GetRecordCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    if (!Refresh())
        return E_FAIL;
    *count = static_cast<LONG>(mRuns.size());
    return S_OK;
}

HRESULT RecordPixMap::GetRecordAtPixel(LONGLONG pixel, LONG* record)
{
    if (!record)
        return E_POINTER;
    *record = -1;
    if (!Refresh() || mRuns.empty())
        return E_FAIL;
    const LONG at = RecordAt(pixel);
    if (at >= 0) {
        *record = at;
        return S_OK;
    }
    // Outside the recording: the nearest record, and S_FALSE.
    *record = pixel < 0 ? 0 : static_cast<LONG>(mRuns.size()) - 1;
    return S_FALSE;
}

HRESULT RecordPixMap::PixelToPosition(LONGLONG pixel, PixMapPosition* position, LONGLONG* recordEnd)
{
    if (!position)
        return E_POINTER;
    if (!Refresh())
        return E_FAIL;
    const LONG record = RecordAt(pixel);
    if (record < 0)
        return S_FALSE;
    const RecordRun& run = mRuns[static_cast<size_t>(record)];
    // Negative in the margin or gap: with a record starting at pixel 12, pixel 9 gives -3, and
    // PositionToPixel turns that back into 9.
    position->offset = pixel - run.dataStart;
    position->record = record;
    if (recordEnd)
        *recordEnd = run.end;
    return S_OK;
}

HRESULT RecordPixMap::PositionToPixel(const PixMapPosition* position, LONGLONG* pixel)
{
    if (!position || !pixel)
        return E_POINTER;
    const RecordRun* run = Run(position->record);
    if (!run)
        return E_INVALIDARG;
    *pixel = run->dataStart + position->offset;
    return S_OK;
}

HRESULT RecordPixMap::GetRecordRange(LONG record, LONGLONG* start, LONGLONG* end)
{
    const RecordRun* run = Run(record);
    if (!run)
        return E_INVALIDARG;
    if (start)
        *start = run->dataStart;
    if (end)
        *end = run->end;
    return S_OK;
}

HRESULT RecordPixMap::PixelToTick(LONG mode, LONGLONG pixel, LONG* record, LONG* tick)
{
    return PixelToTickFraction(mode, pixel, record, tick, nullptr);
}

// Keeps the fraction and does not limit the tick to the record: at 10/1, tick 25 lies 2.5 pixels
// after the start.
HRESULT RecordPixMap::TickToPixel(LONG, LONG record, double tick, double* pixel)
{
    if (!pixel)
        return E_POINTER;
    const RecordRun* run = Run(record);
    if (!run)
        return E_INVALIDARG;
    *pixel = static_cast<double>(run->dataStart) +
             tick * static_cast<double>(mDenominator) / static_cast<double>(mNumerator);
    return S_OK;
}

HRESULT RecordPixMap::PixelToTickFraction(LONG mode, LONGLONG pixel, LONG* record, LONG* tick,
                                          double* exactTick)
{
    if (!record || !tick)
        return E_POINTER;
    if (!Refresh())
        return E_FAIL;
    const LONG at = RecordAt(pixel);
    if (at < 0)
        return S_FALSE;
    const RecordRun& run = mRuns[static_cast<size_t>(at)];
    const LONGLONG offset = pixel - run.dataStart;
    *record = at;
    *tick = TickOf(offset, mode, run.ticks);
    // Unlike tick, this value ignores the mode and is not limited to the record: offset -3 at 10/1
    // gives -30, while tick is 0.
    if (exactTick)
        *exactTick =
            static_cast<double>(offset) * static_cast<double>(mNumerator) / static_cast<double>(mDenominator);
    return S_OK;
}

HRESULT RecordPixMap::GetRecordStartPixel(LONG, LONG record, LONGLONG* pixel)
{
    if (!pixel)
        return E_POINTER;
    const RecordRun* run = Run(record);
    if (!run)
        return E_INVALIDARG;
    *pixel = run->dataStart;
    return S_OK;
}

HRESULT RecordPixMap::GetRecordExtent(LONG, LONG record, LONGLONG* extent)
{
    if (!extent)
        return E_POINTER;
    const RecordRun* run = Run(record);
    if (!run)
        return E_INVALIDARG;
    // The caller's buffer must hold two values: the length in ticks, then in pixels.
    extent[0] = run->ticks;
    extent[1] = run->end - run->dataStart;
    return S_OK;
}

HRESULT RecordPixMap::GetRecordSampleInterval(LONG, LONG record, double* seconds)
{
    if (!seconds)
        return E_POINTER;
    if (!Run(record))
        return E_INVALIDARG;
    return mData->GetSecondsPerTick(0, record, seconds);
}

HRESULT RecordPixMap::GetPositionInfo(LONG, const PixMapPosition* position, LONG size, PixMapTimeInfo* info,
                                      double* secondsPerPixel, double* time)
{
    if (!position || !info)
        return E_POINTER;
    if (size < static_cast<LONG>(sizeof(PixMapTimeInfo)))
        return E_INVALIDARG;
    if (!Run(position->record))
        return E_INVALIDARG;
    double perTick = 0.0;
    double start = 0.0;
    HRESULT hr = mData->GetSecondsPerTick(0, position->record, &perTick);
    if (SUCCEEDED(hr))
        hr = mData->GetRecordStartTime(position->record, &start);
    if (FAILED(hr))
        return hr;
    const double ticksPerPixel = static_cast<double>(mNumerator) / static_cast<double>(mDenominator);
    *info = {};
    info->startTime = start;
    info->secondPart = std::numeric_limits<double>::quiet_NaN();
    info->reference = nullptr;
    // Times at a position count from the record's start; the offset is the record's fixed shift
    // of its time zero, which recordings without a pre-trigger part do not have.
    info->positionTimeOffset = 0.0;
    if (secondsPerPixel)
        *secondsPerPixel = perTick * ticksPerPixel;
    // Counted from the record's start: 3 pixels at 10/1 and 0.001 seconds per tick give 0.03
    // seconds. The start time goes out separately in info.
    if (time)
        *time = static_cast<double>(position->offset) * ticksPerPixel * perTick;
    return S_OK;
}

HRESULT RecordPixMap::OnRecordUpdated(LONG record, LONG, LONG)
{
    if (!Refresh(true))
        return E_FAIL;
    if (record < 0 || static_cast<size_t>(record) >= mRuns.size())
        return E_INVALIDARG;
    // Samples changed in place alter neither count nor length, so Refresh cannot notice them and
    // the flag is set here.
    mPending |= kPixMapRecordChanged;
    return S_OK;
}

HRESULT RecordPixMap::OnSamplingStarted(LONG, LONG, LONG)
{
    if (!Refresh(true))
        return E_FAIL;
    mSampling = true;
    return S_OK;
}

HRESULT RecordPixMap::OnSamplingStopped(short, LONG, LONG)
{
    // Cleared before the read, so sampling counts as ended even when the data cannot be read.
    mSampling = false;
    mOpenRecord = -1;
    return Refresh(true) ? S_OK : E_FAIL;
}

HRESULT RecordPixMap::CommentPositionToPixel(LONGLONG position, LONGLONG* pixel)
{
    if (!pixel)
        return E_POINTER;
    const RecordRun* run = Run(HostPositionRecord(position));
    const LONG tick = HostPositionTick(position);
    if (!run || tick < 0)
        return E_INVALIDARG;
    *pixel = run->dataStart +
             static_cast<LONGLONG>(FloorDiv(static_cast<__int128>(tick) * mDenominator, mNumerator));
    return S_OK;
}

HRESULT RecordPixMap::GetPendingFlags(LONG, ULONG* flags)
{
    if (!flags)
        return E_POINTER;
    // Lets a change in the data show up in the flags now. A failed read is ignored, and the flags
    // set so far are still reported.
    Refresh();
    *flags = mPending;
    return S_OK;
}

HRESULT RecordPixMap::AcknowledgeFlags(LONG, LONG, ULONG flags)
{
    mPending &= ~flags;
    return S_OK;
}

} // namespace Host
