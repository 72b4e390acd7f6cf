// Scans over a block of samples that find the next sample a state machine must look at, so
// that the samples in between cost a compare and no step. Written as fixed groups of plain
// compares that the compiler turns into vector instructions.
#pragma once

#include <cmath>
#include <cstdint>

namespace EEH3 {

// Samples per group of a scan: the group's compares are vectorised, and the scan looks at
// the result once per group.
inline constexpr int32_t kScanGroup = 32;

// Index of the first of the n values v below base or risen above it by more than rise
// (v - base > rise, in single precision), n when there is none. A NaN is neither.
inline int32_t FindFirstBelowOrRisen(const float* values, int32_t n, float base, float rise)
{
    int32_t i = 0;
    for (; i + kScanGroup <= n; i += kScanGroup) {
        int32_t hits = 0;
#pragma GCC unroll 1
        for (int32_t j = 0; j < kScanGroup; ++j)
            hits += (values[i + j] < base) + (values[i + j] - base > rise);
        if (hits)
            break;
    }
    for (; i < n; ++i)
        if (values[i] < base || values[i] - base > rise)
            return i;
    return n;
}

// Index of the first of the n values v above top or fallen below it by more than fall
// (top - v > fall, in single precision), n when there is none. A NaN is neither.
inline int32_t FindFirstAboveOrFallen(const float* values, int32_t n, float top, float fall)
{
    int32_t i = 0;
    for (; i + kScanGroup <= n; i += kScanGroup) {
        int32_t hits = 0;
#pragma GCC unroll 1
        for (int32_t j = 0; j < kScanGroup; ++j)
            hits += (values[i + j] > top) + (top - values[i + j] > fall);
        if (hits)
            break;
    }
    for (; i < n; ++i)
        if (values[i] > top || top - values[i] > fall)
            return i;
    return n;
}

// Index of the first of the n values equal to x, n when there is none.
inline int32_t FindFirstEqual(const float* values, int32_t n, float x)
{
    int32_t i = 0;
    for (; i + kScanGroup <= n; i += kScanGroup) {
        int32_t hits = 0;
#pragma GCC unroll 1
        for (int32_t j = 0; j < kScanGroup; ++j)
            hits += values[i + j] == x;
        if (hits)
            break;
    }
    for (; i < n; ++i)
        if (values[i] == x)
            return i;
    return n;
}

// Where a running maximum over the n values, started at floor and taking a value only when it
// is greater, would end: the index of the first value equal to the largest, or -1 when none is
// above floor. NaNs are never taken.
inline int32_t FindRunningMaximum(const float* values, int32_t n, float floor)
{
    // A short stretch is folded as it stands; a long one in lanes, and then the first value
    // equal to the result is found.
    constexpr int32_t kLanes = 8;
    if (n < 4 * kScanGroup) {
        float m = floor;
        int32_t at = -1;
        for (int32_t i = 0; i < n; ++i) {
            if (values[i] > m) {
                m = values[i];
                at = i;
            }
        }
        return at;
    }
    float lanes[kLanes];
    for (float& lane : lanes)
        lane = floor;
    int32_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
#pragma GCC unroll 1
        for (int32_t j = 0; j < kLanes; ++j)
            lanes[j] = values[i + j] > lanes[j] ? values[i + j] : lanes[j];
    }
    float m = floor;
    for (const float lane : lanes)
        m = lane > m ? lane : m;
    for (; i < n; ++i)
        m = values[i] > m ? values[i] : m;
    return m > floor ? FindFirstEqual(values, n, m) : -1;
}

// The same for a running minimum started at ceiling.
inline int32_t FindRunningMinimum(const float* values, int32_t n, float ceiling)
{
    // A short stretch is folded as it stands; a long one in lanes, and then the first value
    // equal to the result is found.
    constexpr int32_t kLanes = 8;
    if (n < 4 * kScanGroup) {
        float m = ceiling;
        int32_t at = -1;
        for (int32_t i = 0; i < n; ++i) {
            if (values[i] < m) {
                m = values[i];
                at = i;
            }
        }
        return at;
    }
    float lanes[kLanes];
    for (float& lane : lanes)
        lane = ceiling;
    int32_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
#pragma GCC unroll 1
        for (int32_t j = 0; j < kLanes; ++j)
            lanes[j] = values[i + j] < lanes[j] ? values[i + j] : lanes[j];
    }
    float m = ceiling;
    for (const float lane : lanes)
        m = lane < m ? lane : m;
    for (; i < n; ++i)
        m = values[i] < m ? values[i] : m;
    return m < ceiling ? FindFirstEqual(values, n, m) : -1;
}

// Index of the first of the n values whose distance from centre, |v - centre| taken in single
// precision, is not within band, n when there is none. A NaN is never within it.
inline int32_t FindFirstOutsideBand(const float* values, int32_t n, float centre, float band)
{
    int32_t i = 0;
    for (; i + kScanGroup <= n; i += kScanGroup) {
        int32_t hits = 0;
#pragma GCC unroll 1
        for (int32_t j = 0; j < kScanGroup; ++j) {
            hits += !(std::fabs(values[i + j] - centre) <= band);
        }
        if (hits)
            break;
    }
    for (; i < n; ++i) {
        if (!(std::fabs(values[i] - centre) <= band))
            return i;
    }
    return n;
}

// The scans below compare in single precision: for a float f, double(f) <= x exactly when
// f <= FloatAtMost(x), and double(f) >= x exactly when f >= FloatAtLeast(x).
inline float FloatAtMost(double x)
{
    float f = static_cast<float>(x);
    if (static_cast<double>(f) > x)
        f = std::nextafter(f, -INFINITY);
    return f;
}

inline float FloatAtLeast(double x)
{
    float f = static_cast<float>(x);
    if (static_cast<double>(f) < x)
        f = std::nextafter(f, INFINITY);
    return f;
}

// Index of the first of the n values v with v x sign >= level (sign +1 or -1), n when none.
inline int32_t FindFirstSignedAtLeast(const float* values, int32_t n, float sign, float level)
{
    int32_t i = 0;
    for (; i + kScanGroup <= n; i += kScanGroup) {
        int32_t hits = 0;
#pragma GCC unroll 1
        for (int32_t j = 0; j < kScanGroup; ++j)
            hits += values[i + j] * sign >= level;
        if (hits)
            break;
    }
    for (; i < n; ++i)
        if (values[i] * sign >= level)
            return i;
    return n;
}

// Index of the first of the n values v whose product p = v x factor (single precision) has
// p <= atMost or p > above, n when there is none. A NaN bound never holds.
inline int32_t FindFirstProductOutside(const float* values, int32_t n, float factor, float atMost,
                                       float above)
{
    int32_t i = 0;
    for (; i + kScanGroup <= n; i += kScanGroup) {
        int32_t hits = 0;
#pragma GCC unroll 1
        for (int32_t j = 0; j < kScanGroup; ++j) {
            const float p = values[i + j] * factor;
            hits += (p <= atMost) + (p > above);
        }
        if (hits)
            break;
    }
    for (; i < n; ++i) {
        const float p = values[i] * factor;
        if (p <= atMost || p > above)
            return i;
    }
    return n;
}

// Index of the first of the n values v with v x scale >= level, all in double, n when none.
inline int32_t FindFirstScaledAtLeast(const float* values, int32_t n, double scale, double level)
{
    // A polarity of +1 or -1 makes the product exact in single precision.
    if (scale == 1.0 || scale == -1.0)
        return FindFirstSignedAtLeast(values, n, static_cast<float>(scale), FloatAtLeast(level));
    for (int32_t i = 0; i < n; ++i)
        if (static_cast<double>(values[i]) * scale >= level)
            return i;
    return n;
}

// Index of the first of the n values v with level >= v x scale, all in double, n when none.
inline int32_t FindFirstScaledAtMost(const float* values, int32_t n, double scale, double level)
{
    // level >= v x s is -level <= v x -s.
    if (scale == 1.0 || scale == -1.0)
        return FindFirstSignedAtLeast(values, n, static_cast<float>(-scale), FloatAtLeast(-level));
    for (int32_t i = 0; i < n; ++i)
        if (level >= static_cast<double>(values[i]) * scale)
            return i;
    return n;
}

} // namespace EEH3
