// Milliseconds to ticks as the stimulus-based detectors convert them: ms / (ms per tick)
// + 0.5, truncated toward zero. Saturates to i32; NaN (or an unusable interval) gives 0.
#pragma once

#include <cmath>
#include <cstdint>

namespace NX::Enum {

inline int32_t TicksFromMs(double ms, double tickInterval)
{
    const double ticks = ms / (tickInterval * 1000.0) + 0.5;
    if (std::isnan(ticks))
        return 0;
    if (ticks >= 2147483647.0)
        return INT32_MAX;
    if (ticks <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(ticks); // truncates toward zero
}

// a + b without leaving i32.
inline int32_t SaturatingAdd(int32_t a, int32_t b)
{
    const int64_t sum = int64_t{a} + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

} // namespace NX::Enum
