// Scans over a block of samples that find the next sample a state machine must look at, so
// that the samples in between cost a compare and no step. Written as fixed groups of plain
// compares that the compiler turns into vector instructions.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

namespace EEH3 {

// Samples per group of a scan: the group's compares are vectorised, and the scan looks at
// the result once per group.
inline constexpr int32_t kScanGroup = 32;

// Four samples in one register, and the masks their compares give (all bits set where a
// compare holds). A test written for any argument type (a generic lambda of compares joined
// by |) runs on four samples at once; one written for a float alone runs sample by sample.
typedef float TScanFloats __attribute__((vector_size(16)));
typedef int32_t TScanMask __attribute__((vector_size(16)));
// The same read from any float of a block.
typedef float TScanFloatsAt __attribute__((vector_size(16), aligned(4), may_alias));
inline constexpr int32_t kScanVectors = kScanGroup / 4;
// A float's bits without its sign, and the bits of the negative float nearest to zero.
inline constexpr int32_t kFloatMagnitudeBits = 0x7FFFFFFF;
inline constexpr uint32_t kLeastNegativeFloatBits = 0x80000001u;

template <class Hit> inline constexpr bool kScansFour = std::is_invocable_v<Hit, TScanFloats>;

template <class Hit> inline int32_t ScanBits(const float* values, Hit hit)
{
    const TScanFloats v = *reinterpret_cast<const TScanFloatsAt*>(values);
    return __builtin_ia32_movmskps(reinterpret_cast<TScanFloats>(hit(v)));
}

// The hits of the group of kScanGroup values at values as bits, the first value's lowest.
template <class Hit> inline uint32_t ScanGroupBits(const float* values, Hit hit)
{
    TScanMask any = hit(TScanFloats(*reinterpret_cast<const TScanFloatsAt*>(values)));
    for (int32_t k = 1; k < kScanVectors; ++k)
        any |= hit(TScanFloats(*reinterpret_cast<const TScanFloatsAt*>(values + 4 * k)));
    if (!__builtin_ia32_movmskps(reinterpret_cast<TScanFloats>(any)))
        return 0;
    uint32_t bits = 0;
    for (int32_t k = 0; k < kScanVectors; ++k)
        bits |= static_cast<uint32_t>(ScanBits(values + 4 * k, hit)) << (4 * k);
    return bits;
}

// |v| of a float and of four, for tests written for both.
inline float ScanAbs(float v)
{
    return std::fabs(v);
}

inline TScanFloats ScanAbs(TScanFloats v)
{
    return reinterpret_cast<TScanFloats>(reinterpret_cast<TScanMask>(v) & kFloatMagnitudeBits);
}

// Index of the first of the n values for which hit(value) holds, n when there is none.
template <class Hit> inline int32_t FindFirst(const float* values, int32_t n, Hit hit)
{
    int32_t i = 0;
    if constexpr (kScansFour<Hit>) {
        for (; i + kScanGroup <= n; i += kScanGroup)
            if (const uint32_t bits = ScanGroupBits(values + i, hit))
                return i + __builtin_ctz(bits);
    } else {
        // A group sums its hits in vector lanes.
        for (; i + kScanGroup <= n; i += kScanGroup) {
            int32_t hits = 0;
#pragma GCC unroll 1
            for (int32_t j = 0; j < kScanGroup; ++j)
                hits += hit(values[i + j]) ? 1 : 0;
            if (hits)
                break;
        }
    }
    for (; i < n; ++i)
        if (hit(values[i]))
            return i;
    return n;
}

// Index of the last of the n values for which hit(value) holds, -1 when there is none.
template <class Hit> inline int32_t FindLast(const float* values, int32_t n, Hit hit)
{
    int32_t i = n;
    for (; i >= kScanGroup; i -= kScanGroup) {
        if constexpr (kScansFour<Hit>) {
            if (const uint32_t bits = ScanGroupBits(values + i - kScanGroup, hit))
                return i - 1 - __builtin_clz(bits);
        } else {
            int32_t hits = 0;
#pragma GCC unroll 1
            for (int32_t j = i - kScanGroup; j < i; ++j)
                hits += hit(values[j]) ? 1 : 0;
            if (hits)
                break;
        }
    }
    while (--i >= 0)
        if (hit(values[i]))
            return i;
    return -1;
}

// Index of the first of the n values v below base or risen above it by more than rise
// (v - base > rise, in single precision), n when there is none. A NaN is neither.
inline int32_t FindFirstBelowOrRisen(const float* values, int32_t n, float base, float rise)
{
    return FindFirst(values, n, [=](auto v) { return (v < base) | (v - base > rise); });
}

// Index of the first of the n values v above top or fallen below it by more than fall
// (top - v > fall, in single precision), n when there is none. A NaN is neither.
inline int32_t FindFirstAboveOrFallen(const float* values, int32_t n, float top, float fall)
{
    return FindFirst(values, n, [=](auto v) { return (v > top) | (top - v > fall); });
}

// Index of the first of the n values equal to x, n when there is none.
inline int32_t FindFirstEqual(const float* values, int32_t n, float x)
{
    return FindFirst(values, n, [=](auto v) { return v == x; });
}

// Where a running extreme of key(value) over the n values, started at the key start and taking
// a value only when beyond(its key, extreme so far) holds, would end: the index of the first
// value whose key equals the final extreme, or -1 when no value was taken. beyond never holds
// for a NaN key, so NaNs are never taken.
template <class Key, class Beyond>
inline int32_t FindRunningExtremeBy(const float* values, int32_t n, float start, Key key, Beyond beyond)
{
    // A short stretch is folded as it stands; a long one in lanes, and then the first value
    // whose key equals the result is found.
    constexpr int32_t kLanes = 8;
    if (n < kScanGroup) {
        float m = start;
        int32_t at = -1;
        for (int32_t i = 0; i < n; ++i) {
            const float k = key(values[i]);
            if (beyond(k, m)) {
                m = k;
                at = i;
            }
        }
        return at;
    }
    float lanes[kLanes];
    for (float& lane : lanes)
        lane = start;
    int32_t i = 0;
    for (; i + kLanes <= n; i += kLanes) {
#pragma GCC unroll 1
        for (int32_t j = 0; j < kLanes; ++j) {
            const float k = key(values[i + j]);
            lanes[j] = beyond(k, lanes[j]) ? k : lanes[j];
        }
    }
    float m = start;
    for (const float lane : lanes)
        m = beyond(lane, m) ? lane : m;
    for (; i < n; ++i) {
        const float k = key(values[i]);
        m = beyond(k, m) ? k : m;
    }
    if (!beyond(m, start))
        return -1;
    if constexpr (std::is_invocable_v<Key, TScanFloats>)
        return FindFirst(values, n, [=](auto v) { return key(v) == m; });
    else
        return FindFirst(values, n, [=](float v) { return key(v) == m; });
}

// The same over the values themselves.
template <class Beyond>
inline int32_t FindRunningExtreme(const float* values, int32_t n, float start, Beyond beyond)
{
    return FindRunningExtremeBy(
        values, n, start, [](auto v) { return v; }, beyond);
}

// The running maximum from floor and the running minimum from ceiling.
inline int32_t FindRunningMaximum(const float* values, int32_t n, float floor)
{
    return FindRunningExtreme(values, n, floor, [](float v, float m) { return v > m; });
}

inline int32_t FindRunningMinimum(const float* values, int32_t n, float ceiling)
{
    return FindRunningExtreme(values, n, ceiling, [](float v, float m) { return v < m; });
}

// The running minimum and maximum of the n values from lowest and highest, as a loop that takes
// a value below the lowest (above the highest) so far would leave them: a zero keeps the sign of
// the first zero taken. NaNs are never taken.
inline void FoldRange(const float* values, int32_t n, float& lowest, float& highest)
{
    constexpr int32_t kLanes = 8;
    float lo = lowest, hi = highest;
    int32_t i = 0;
    if (n >= 4 * kScanGroup) {
        float los[kLanes], his[kLanes];
        for (int32_t j = 0; j < kLanes; ++j) {
            los[j] = lo;
            his[j] = hi;
        }
        for (; i + kLanes <= n; i += kLanes) {
#pragma GCC unroll 1
            for (int32_t j = 0; j < kLanes; ++j) {
                los[j] = values[i + j] < los[j] ? values[i + j] : los[j];
                his[j] = values[i + j] > his[j] ? values[i + j] : his[j];
            }
        }
        for (int32_t j = 0; j < kLanes; ++j) {
            lo = los[j] < lo ? los[j] : lo;
            hi = his[j] > hi ? his[j] : hi;
        }
    }
    for (; i < n; ++i) {
        lo = values[i] < lo ? values[i] : lo;
        hi = values[i] > hi ? values[i] : hi;
    }
    // Only a zero has two forms that compare equal: the first one in the values was taken.
    if (lo < lowest)
        lowest = lo == 0.0f ? values[FindFirstEqual(values, n, lo)] : lo;
    if (hi > highest)
        highest = hi == 0.0f ? values[FindFirstEqual(values, n, hi)] : hi;
}

// Index of the first of the n values whose distance from centre, |v - centre| taken in single
// precision, is not within band, n when there is none. A NaN is never within it.
inline int32_t FindFirstOutsideBand(const float* values, int32_t n, float centre, float band)
{
    return FindFirst(values, n, [=](auto v) {
        const auto d = ScanAbs(v - centre);
        return (d > band) | (d != d);
    });
}

// The scans below compare in single precision: for a float f, double(f) <= x exactly when
// f <= FloatAtMost(x), and double(f) >= x exactly when f >= FloatAtLeast(x).
// The float next to f towards -infinity (+infinity), as std::nextafter gives it, without its
// call: the bounds are taken once per run of samples in some scans. f is not NaN.
inline float NextFloatDown(float f)
{
    if (f == 0.0f)
        return -std::numeric_limits<float>::denorm_min();
    if (f == -INFINITY)
        return f;
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    return std::bit_cast<float>(f > 0.0f ? bits - 1 : bits + 1);
}

inline float NextFloatUp(float f)
{
    return -NextFloatDown(-f);
}

// Which way the conversion rounded is a coin toss: the step down is a select of bits, not a
// branch, as these are taken once per run of samples in the back-search.
inline float FloatAtMost(double x)
{
    const float f = static_cast<float>(x);
    const uint32_t bits = std::bit_cast<uint32_t>(f);
    // NextFloatDown(f): the bits one step away from zero for a negative f, towards it for a
    // positive one; from either zero the negative float nearest to it.
    uint32_t next = bits - 1 + ((bits >> 31) << 1);
    const uint32_t zero = (bits << 1) == 0 ? ~0u : 0u;
    next ^= (next ^ kLeastNegativeFloatBits) & zero;
    const uint32_t down = static_cast<double>(f) > x ? ~0u : 0u;
    return std::bit_cast<float>(bits ^ ((bits ^ next) & down));
}

// x <= double(f) is -x >= double(-f), and the conversion rounds -x to -float(x).
inline float FloatAtLeast(double x)
{
    return -FloatAtMost(-x);
}

// Index of the first of the n values v with v x sign >= level (sign +1 or -1), n when none.
inline int32_t FindFirstSignedAtLeast(const float* values, int32_t n, float sign, float level)
{
    return FindFirst(values, n, [=](auto v) { return v * sign >= level; });
}

// Index of the first of the n values v whose product p = v x factor (single precision) has
// p <= atMost or p > above, n when there is none. A NaN bound never holds.
inline int32_t FindFirstProductOutside(const float* values, int32_t n, float factor, float atMost,
                                       float above)
{
    return FindFirst(values, n, [=](auto v) { return (v * factor <= atMost) | (v * factor > above); });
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
