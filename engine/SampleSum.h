// Sums of samples into a double that give exactly what adding them one by one in order gives,
// computed in vector lanes where that is provably the same.
#pragma once

#include "engine/SampleScan.h"

#include <emmintrin.h>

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

// sum + term(v) for each of the n values in order, every addition rounded to double: term maps
// a float (and, for the lanes, four) to the float added. When the summands and the sum are all
// whole multiples of one power of two q, and their magnitudes add up to less than 2^53 q, no
// partial sum in any order rounds: the lanes then give the same, exact result. Otherwise (and
// for an exact zero, whose sign depends on the order) the values are added in order.
template <class Term> inline void AddInOrder(double& sum, const float* values, int32_t n, Term term)
{
    constexpr int32_t kLeast = 16;
    auto inOrder = [&] {
        for (int32_t i = 0; i < n; ++i)
            sum += static_cast<float>(term(values[i]));
    };
    if (n < kLeast || !std::isfinite(sum)) {
        inOrder();
        return;
    }
    const TScanFloats zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const TScanFloats infinity = zero + INFINITY;
    TScanFloats largest = zero, smallest = infinity;
    TScanMask nan = {0, 0, 0, 0};
    __m128d lanes[4] = {_mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd(), _mm_setzero_pd()};
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        for (int32_t h = 0; h < 2; ++h) {
            const TScanFloats v =
                term(TScanFloats(*reinterpret_cast<const TScanFloatsAt*>(values + i + 4 * h)));
            const TScanFloats a = ScanAbs(v);
            largest = a > largest ? a : largest;
            smallest = (a != zero) & (a < smallest) ? a : smallest;
            nan |= a != a;
            const __m128 f = reinterpret_cast<__m128>(v);
            lanes[2 * h] = _mm_add_pd(lanes[2 * h], _mm_cvtps_pd(f));
            lanes[2 * h + 1] = _mm_add_pd(lanes[2 * h + 1], _mm_cvtps_pd(_mm_movehl_ps(f, f)));
        }
    }
    float top = 0.0f, bottom = INFINITY;
    bool anyNan = false;
    for (int32_t k = 0; k < 4; ++k) {
        top = largest[k] > top ? largest[k] : top;
        bottom = smallest[k] < bottom ? smallest[k] : bottom;
        anyNan = anyNan || nan[k] != 0;
    }
    double tail = 0.0;
    for (; i < n; ++i) {
        const float v = term(values[i]);
        const float a = std::fabs(v);
        top = a > top ? a : top;
        bottom = a != 0.0f && a < bottom ? a : bottom;
        anyNan = anyNan || a != a;
        tail += v;
    }
    if (anyNan || !(bottom <= FLT_MAX) || !(top <= FLT_MAX)) {
        inOrder(); // also when every summand is zero
        return;
    }
    int32_t quantum = SampleSumDetail::QuantumExponent(bottom);
    if (sum != 0.0)
        quantum = std::min(quantum, SampleSumDetail::QuantumExponent(sum));
    // One bit to spare covers the rounding of the bound itself.
    const double bound = std::fabs(sum) + static_cast<double>(n) * top;
    if (SampleSumDetail::BinaryExponent(bound) >= 52 + quantum) {
        inOrder();
        return;
    }
    const __m128d pairs = _mm_add_pd(_mm_add_pd(lanes[0], lanes[1]), _mm_add_pd(lanes[2], lanes[3]));
    const double total = sum + (_mm_cvtsd_f64(pairs) + _mm_cvtsd_f64(_mm_unpackhi_pd(pairs, pairs)) + tail);
    if (total == 0.0) {
        inOrder();
        return;
    }
    sum = total;
}

// The same over the values themselves.
inline void AddInOrder(double& sum, const float* values, int32_t n)
{
    AddInOrder(sum, values, n, [](auto v) { return v; });
}

} // namespace EEH3
