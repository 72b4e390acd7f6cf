// The stretch of a measured event that its duration and the Analysis View's ranges cover,
// shared by the runner's store and the markers' texts so that both give the same numbers.
// In 64 bits: a record may hold up to 2^31 - 1 ticks, and the mirrored end of a late peak
// lies beyond that.
#pragma once

#include "engine/EventFCalc.h"

#include <algorithm>
#include <cstdint>

namespace NX::Doc {

// The first non-negative of two ticks: the smaller when both are, else the one that is, else b.
inline int32_t FirstNonNegative(int32_t a, int32_t b)
{
    if (a >= 0 && b >= 0)
        return std::min(a, b);
    if (a >= 0)
        return a;
    return b;
}

// Where the stretch that begins at first ends: the end-percent tick, or, when the
// start-percent tick does not lie before it, the larger of it and the peak mirrored about
// the start.
inline int64_t EventEndTick(const NX::Enum::EventFCalc& e, int64_t first)
{
    if (e.mStartPercentTick < 0 || e.mStartPercentTick >= e.mEndPercentTick)
        return std::max<int64_t>(e.mEndPercentTick, 2 * static_cast<int64_t>(e.mTick) - first);
    return e.mEndPercentTick;
}

// The stretch's length in seconds.
inline double EventDuration(const NX::Enum::EventFCalc& e, double secondsPerTick)
{
    const int64_t first = FirstNonNegative(e.mStimulusTick, e.mBaselineStartTick);
    return static_cast<double>(EventEndTick(e, first) - first) * secondsPerTick;
}

} // namespace NX::Doc
