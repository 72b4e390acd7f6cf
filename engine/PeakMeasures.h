// Measurements of one peak from its samples, as the bulk stage takes them: the levels at a
// percentage of the height, the samples that reach them, times and slopes between samples,
// and means over a window of ticks. Plain functions, so that the views' markers show exactly
// what the stage measured.
#pragma once

#include "engine/CalcPlugin.h"
#include "engine/SampleScan.h"

#include <cstdint>

namespace NX::Enum {

// The level at percent of a peak's height above its baseline (height is signed: a peak that
// points down has a negative one).
inline double LevelAtPercent(int32_t percent, double baseline, double height)
{
    return percent * 0.01 * height + baseline;
}

// Whether value is at or beyond level in the peak's direction (polarity +1 up, -1 down): the
// rise has reached it.
inline bool ReachedOnRise(double value, double level, double polarity)
{
    return value * polarity >= polarity * level;
}

// Whether value is at or back behind level in the peak's direction: the fall has reached it.
inline bool ReachedOnFall(double value, double level, double polarity)
{
    return polarity * level >= value * polarity;
}

// Index of the first of the n samples that has reached level on the rise (ReachedOnRise), n
// when none has.
inline int32_t FirstReachedOnRise(const float* values, int32_t n, double level, double polarity)
{
    return EEH3::FindFirstScaledAtLeast(values, n, polarity, polarity * level);
}

// Index of the first of the n samples that the fall has brought back to level (ReachedOnFall),
// n when none.
inline int32_t FirstReachedOnFall(const float* values, int32_t n, double level, double polarity)
{
    return EEH3::FindFirstScaledAtMost(values, n, polarity, polarity * level);
}

// Seconds from tick `from` to tick `to`; negative when `to` comes first.
inline double SecondsBetween(int32_t from, int32_t to, double tickInterval)
{
    return (static_cast<double>(to) - from) * tickInterval;
}

// The slope from sample a to sample b, in value units per second.
inline double SlopeBetween(const CalcSample& a, const CalcSample& b, double tickInterval)
{
    return (static_cast<double>(b.mValue) - a.mValue) / SecondsBetween(a.mTick, b.mTick, tickInterval);
}

// Whether tick lies in the window of halfWidth ticks either side of centre: [centre - halfWidth,
// centre + halfWidth).
inline bool InCentredWindow(int64_t tick, int64_t centre, int64_t halfWidth)
{
    return centre - halfWidth <= tick && tick < centre + halfWidth;
}

// The mean of the sample values given one by one; NaN for none.
struct SampleMean
{
    void Add(float value)
    {
        mSum += value;
        ++mCount;
    }
    double Get() const { return mSum / mCount; }

    double mSum = 0.0;
    int32_t mCount = 0;
};

} // namespace NX::Enum
