#include "host/data/PointCursor.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Host {

namespace {

constexpr LONG kReadBlock = 4096;
// Rows stay where GDI coordinates are safe.
constexpr double kRowLimit = 16000.0;

} // namespace

PointCursor::PointCursor(Opener opener, LONGLONG ticks, LONGLONG pixels, LONGLONG start, const double* pair)
    : mOpener(std::move(opener)), mTicks(std::max<LONGLONG>(ticks, 0)),
      mPixels(std::max<LONGLONG>(pixels, 0)), mScale(pair ? pair[0] : 1.0), mOffset(pair ? pair[1] : 0.0),
      mLast(std::numeric_limits<double>::quiet_NaN())
{
    mColumn = std::clamp<LONGLONG>(start, 0, mPixels);
}

LONGLONG PointCursor::FirstTick(LONGLONG column) const
{
    if (mPixels <= 0)
        return 0;
    // Column c holds the ticks t with floor(t * pixels / ticks) = c.
    const __int128 product = static_cast<__int128>(column) * mTicks;
    return static_cast<LONGLONG>((product + mPixels - 1) / mPixels);
}

LONGLONG PointCursor::ColumnOf(LONGLONG tick) const
{
    if (mTicks <= 0)
        return 0;
    return static_cast<LONGLONG>(static_cast<__int128>(tick) * mPixels / mTicks);
}

int PointCursor::Row(double value) const
{
    const double row = (value + mOffset) * mScale;
    return static_cast<int>(std::clamp(row, -kRowLimit, kRowLimit));
}

bool PointCursor::ReadFrom(LONGLONG tick)
{
    mBuffer.clear();
    mBufferAt = 0;
    mReaderEnded = false;
    // One sample before the column, so that an empty column has a value to repeat.
    const LONGLONG from = std::max<LONGLONG>(tick - 1, 0);
    mReader = mOpener ? mOpener(static_cast<LONG>(from)) : ComRef<IEnumFloatEx>();
    mReaderTick = from;
    mLast = std::numeric_limits<double>::quiet_NaN();
    if (!mReader)
        return false;
    float value = 0.0f;
    while (mReaderTick < tick && NextSample(tick, value))
        mLast = value;
    return true;
}

bool PointCursor::NextSample(LONGLONG end, float& value)
{
    if (mReaderTick >= end)
        return false;
    if (mBufferAt >= mBuffer.size()) {
        if (mReaderEnded || !mReader)
            return false;
        mBuffer.resize(kReadBlock);
        LONG read = 0;
        const HRESULT hr = mReader->Read(kReadBlock, mBuffer.data(), &read);
        mBuffer.resize(static_cast<size_t>(std::clamp<LONG>(read, 0, kReadBlock)));
        mBufferAt = 0;
        if (hr != S_OK)
            mReaderEnded = true;
        if (mBuffer.empty())
            return false;
    }
    value = mBuffer[mBufferAt++];
    ++mReaderTick;
    return true;
}

HRESULT PointCursor::GetPosition(LONGLONG* pixel)
{
    if (!pixel)
        return E_POINTER;
    *pixel = mColumn;
    return S_OK;
}

HRESULT PointCursor::Move(LONGLONG pixels, LONGLONG* moved)
{
    const LONGLONG target = std::clamp<LONGLONG>(mColumn + pixels, 0, mPixels);
    if (moved)
        *moved = target - mColumn;
    const bool whole = target - mColumn == pixels;
    mColumn = target;
    return whole ? S_OK : S_FALSE;
}

HRESULT PointCursor::Seek(LONGLONG pixel)
{
    if (pixel < 0 || pixel > mPixels)
        return E_INVALIDARG;
    mColumn = pixel;
    return S_OK;
}

HRESULT PointCursor::FetchPoints(int x, LONG pixels, LONG maxPoints, POINT* points, LONG* count,
                                 LONG* consumed)
{
    if (!count || !consumed || (maxPoints > 0 && !points))
        return E_POINTER;
    *count = 0;
    *consumed = 0;
    if (pixels <= 0 || maxPoints < 2)
        return S_OK;
    // The reader follows the columns; a cursor moved elsewhere reads afresh.
    const LONGLONG first = FirstTick(mColumn);
    if (!mReader || mReaderTick > first || first - mReaderTick > kReadBlock) {
        if (!ReadFrom(first))
            return S_FALSE;
    } else {
        float value = 0.0f;
        while (mReaderTick < first && NextSample(first, value))
            mLast = value;
        if (mReaderTick < first)
            return S_FALSE;
    }
    bool ended = false;
    while (*consumed < pixels && *count + 2 <= maxPoints) {
        if (mColumn >= mPixels) {
            ended = true;
            break;
        }
        const LONGLONG end = std::min(FirstTick(mColumn + 1), mTicks);
        // The column's lowest and highest value, each with the tick it comes at.
        double low = std::numeric_limits<double>::infinity();
        double high = -low;
        LONGLONG lowTick = 0, highTick = 0;
        bool any = false;
        // The column's line starts where the one before ended, so a step between two
        // columns is drawn as the trace's own vertical stroke, not left as a gap.
        const double before = mLast;
        float value = 0.0f;
        while (NextSample(end, value)) {
            if (std::isfinite(value)) {
                if (!any || value < low) {
                    low = value;
                    lowTick = mReaderTick;
                }
                if (!any || value > high) {
                    high = value;
                    highTick = mReaderTick;
                }
                any = true;
            }
            mLast = value;
        }
        if (mReaderTick < end) {
            // The data ends inside this column (or has not come yet): draw what there is, and
            // stay on the column, so that it is drawn whole once the rest of it has come.
            ended = true;
            if (!any)
                break;
        }
        if (!any && FirstTick(mColumn) < end) {
            // Only gaps (not finite values) in the column: nothing to draw there.
        } else {
            if (!any && std::isfinite(mLast)) {
                low = high = mLast;
            } else if (any && std::isfinite(before)) {
                // The value before the column comes first of all.
                if (before < low) {
                    low = before;
                    lowTick = -1;
                }
                if (before > high) {
                    high = before;
                    highTick = -1;
                }
            }
            if (any || std::isfinite(mLast)) {
                // Both extremes in the order they come, so that a line through the points
                // follows the trace; the segment's far end is not drawn, so it goes one row on.
                const bool lowFirst = lowTick <= highTick;
                const int first = Row(lowFirst ? low : high);
                const int second = Row(lowFirst ? high : low);
                const int column = x + static_cast<int>(*consumed);
                points[(*count)++] = {column, first};
                points[(*count)++] = {column, second + (second < first ? -1 : 1)};
            }
        }
        if (ended)
            break;
        ++mColumn;
        ++*consumed;
    }
    return ended ? S_FALSE : S_OK;
}

} // namespace Host
