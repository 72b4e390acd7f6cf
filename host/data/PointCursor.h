// The stand-in host's point cursor: walks one record's samples pixel column by column and
// gives each column as one vertical segment between the rows of its lowest and its highest
// value, in the order the two come, so that no peak is lost at any zoom. A column that holds
// no tick (a zoomed-in view) repeats the last value read, so the line does not break.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IEnumFloatEx.h"
#include "platform/hostapi/IHostPointCursor.h"

#include <functional>
#include <vector>

namespace Host {

class PointCursor : public ComObject<IHostPointCursor>
{
public:
    // Opens the samples from a tick (null when there are none).
    using Opener = std::function<ComRef<IEnumFloatEx>(LONG tick)>;

    // The record has ticks samples laid out over pixels columns; rows are
    // (value + pair[1]) x pair[0]. The cursor stands at column start.
    PointCursor(Opener opener, LONGLONG ticks, LONGLONG pixels, LONGLONG start, const double* pair);

    HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* pixel) override;
    HRESULT STDMETHODCALLTYPE Move(LONGLONG pixels, LONGLONG* moved) override;
    HRESULT STDMETHODCALLTYPE Seek(LONGLONG pixel) override;
    HRESULT STDMETHODCALLTYPE FetchPoints(int x, LONG pixels, LONG maxPoints, POINT* points, LONG* count,
                                          LONG* consumed) override;

    // The first tick of a column.
    LONGLONG FirstTick(LONGLONG column) const;
    // The column of a tick.
    LONGLONG ColumnOf(LONGLONG tick) const;

private:
    // Makes the reader stand at tick; false when nothing can be read there.
    bool ReadFrom(LONGLONG tick);
    // The next sample before end into value; false when there is none (yet).
    bool NextSample(LONGLONG end, float& value);
    int Row(double value) const;

    Opener mOpener;
    LONGLONG mTicks;
    LONGLONG mPixels;
    double mScale;
    double mOffset;
    LONGLONG mColumn = 0;

    ComRef<IEnumFloatEx> mReader;
    LONGLONG mReaderTick = 0; // the tick of the next sample in mBuffer or from mReader
    std::vector<float> mBuffer;
    size_t mBufferAt = 0;
    bool mReaderEnded = false;
    double mLast; // the last value read, NaN before the first
};

} // namespace Host
