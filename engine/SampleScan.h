// Scans over a block of samples that find the next sample a state machine must look at, so
// that the samples in between cost a compare and no step. Written as fixed groups of plain
// compares that the compiler turns into vector instructions.
#pragma once

#include <cstdint>

namespace EEH3 {

// Samples per group of a scan: the group's compares are vectorised, and the scan looks at
// the result once per group.
inline constexpr int32_t kScanGroup = 32;

// Index of the first of the n values below lo or above hi, n when there is none. A NaN is
// neither.
inline int32_t FindOutside(const float* values, int32_t n, float lo, float hi)
{
    int32_t i = 0;
    for (; i + kScanGroup <= n; i += kScanGroup) {
        int32_t hits = 0;
        // Unrolled, the group would be compared one value at a time.
#pragma GCC unroll 1
        for (int32_t j = 0; j < kScanGroup; ++j)
            hits += (values[i + j] < lo) + (values[i + j] > hi);
        if (hits)
            break;
    }
    for (; i < n; ++i)
        if (values[i] < lo || values[i] > hi)
            return i;
    return n;
}

} // namespace EEH3
