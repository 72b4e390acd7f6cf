// Sums of samples into a double that give exactly what adding them one by one in order gives,
// computed in vector lanes where that is provably the same.
#pragma once

#include "engine/SampleScan.h"

#include <emmintrin.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace EEH3 {

namespace SampleSumDetail {

// The exponent k of the largest power of two 2^k of which the finite, nonzero x is a whole
// multiple.
inline int32_t QuantumExponent(double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const int32_t biased = static_cast<int32_t>((bits >> 52) & 0x7ff);
    const uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
    if (biased == 0)
        return -1074 + std::countr_zero(fraction);
    return biased - 1075 + std::countr_zero(fraction | (uint64_t{1} << 52));
}

// The same for a positive float: the quantum of its exponent.
inline int32_t QuantumExponent(float x)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    const int32_t biased = static_cast<int32_t>(bits >> 23);
    return biased == 0 ? -149 : biased - 150;
}

// floor(log2(x)) of a positive, normal double (1024 for infinity).
inline int32_t BinaryExponent(double x)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &x, sizeof bits);
    return static_cast<int32_t>((bits >> 52) & 0x7ff) - 1023;
}

} // namespace SampleSumDetail

// The largest and the smallest nonzero magnitude of n summands, and whether one is NaN.
struct SummandRange
{
    float mLargest = 0.0f;
    float mSmallest = INFINITY; // of the nonzero ones
    bool mNan = false;
};

// term maps a float (and, for the lanes, four) to the float summed.
template <class Term> inline SummandRange RangeOfSummands(const float* values, int32_t n, Term term)
{
    // A zero counts as infinity towards the smallest; NaNs are told apart, so that how the
    // extremes treat them does not matter.
    const __m128 infinity = _mm_set1_ps(INFINITY);
    __m128 largest = _mm_setzero_ps(), smallest = infinity, nan = _mm_setzero_ps();
    int32_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128 a = reinterpret_cast<__m128>(
            ScanAbs(term(TScanFloats(*reinterpret_cast<const TScanFloatsAt*>(values + i)))));
        largest = _mm_max_ps(a, largest);
        smallest =
            _mm_min_ps(_mm_or_ps(a, _mm_and_ps(_mm_cmpeq_ps(a, _mm_setzero_ps()), infinity)), smallest);
        nan = _mm_or_ps(nan, _mm_cmpunord_ps(a, a));
    }
    SummandRange r;
    float l[4], m[4];
    _mm_storeu_ps(l, largest);
    _mm_storeu_ps(m, smallest);
    r.mNan = _mm_movemask_ps(nan) != 0;
    for (int32_t k = 0; k < 4; ++k) {
        r.mLargest = std::max(r.mLargest, l[k]);
        r.mSmallest = std::min(r.mSmallest, m[k]);
    }
    for (; i < n; ++i) {
        const float a = std::fabs(static_cast<float>(term(values[i])));
        r.mLargest = a > r.mLargest ? a : r.mLargest;
        r.mSmallest = a != 0.0f && a < r.mSmallest ? a : r.mSmallest;
        r.mNan = r.mNan || a != a;
    }
    return r;
}

// Whether start plus any count of summands in the range, in any order, is exact: when the
// summands and start are all whole multiples of one power of two q, and their magnitudes add
// up to less than 2^53 q, no partial sum rounds (and an exact zero is -0 only when every
// summand is, whatever the order, which lanes that start at +0 keep for any nonzero summand).
inline bool SumsAreExact(const SummandRange& r, int64_t count, double start)
{
    if (r.mNan || !(r.mLargest <= FLT_MAX) || !std::isfinite(start))
        return false;
    if (!(r.mSmallest <= FLT_MAX))
        return false; // only zeros, whose sum's sign the lanes would not keep
    int32_t quantum = SampleSumDetail::QuantumExponent(r.mSmallest);
    if (start != 0.0)
        quantum = std::min(quantum, SampleSumDetail::QuantumExponent(start));
    // One bit to spare covers the rounding of the bound itself.
    const double bound = std::fabs(start) + static_cast<double>(count) * r.mLargest;
    return SampleSumDetail::BinaryExponent(bound) < 52 + quantum;
}

// The sum of term(v) over the n values in vector lanes: what adding them in order gives where
// SumsAreExact holds for them.
template <class Term> inline double LaneSum(const float* values, int32_t n, Term term)
{
    __m128d lanes[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (int32_t h = 0; h < 2; ++h) {
            const TScanFloats v =
                term(TScanFloats(*reinterpret_cast<const TScanFloatsAt*>(values + i + 4 * h)));
            const __m128 f = reinterpret_cast<__m128>(v);
            lanes[2 * h] = _mm_add_pd(lanes[2 * h], _mm_cvtps_pd(f));
            lanes[2 * h + 1] = _mm_add_pd(lanes[2 * h + 1], _mm_cvtps_pd(_mm_movehl_ps(f, f)));
        }
    }
    const __m128d pairs = _mm_add_pd(_mm_add_pd(lanes[0], lanes[1]), _mm_add_pd(lanes[2], lanes[3]));
    double total = _mm_cvtsd_f64(pairs) + _mm_cvtsd_f64(_mm_unpackhi_pd(pairs, pairs));
    for (; i < n; ++i)
        total += static_cast<float>(term(values[i]));
    return total;
}

// sum + term(v) for each of the n values in order, every addition rounded to double: in lanes
// where that is provably the same, else in order.
template <class Term> inline void AddInOrder(double& sum, const float* values, int32_t n, Term term)
{
    constexpr int32_t kLeast = 16;
    if (n >= kLeast && SumsAreExact(RangeOfSummands(values, n, term), n, sum)) {
        sum += LaneSum(values, n, term);
        return;
    }
    for (int32_t i = 0; i < n; ++i)
        sum += static_cast<float>(term(values[i]));
}

// The same over the values themselves.
inline void AddInOrder(double& sum, const float* values, int32_t n)
{
    AddInOrder(sum, values, n, [](auto v) { return v; });
}

} // namespace EEH3
