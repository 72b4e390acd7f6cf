// Tick arithmetic of the engine: milliseconds to ticks by the two rules that the functions'
// descriptions use, and rounding and addition that stay within i32 whatever an argument text
// or a record gives.
#pragma once

#include <cmath>
#include <cstdint>

namespace NX::Enum {

// A whole number as an i32, saturated; NaN gives 0.
inline int32_t SaturateToInt32(double whole)
{
    if (std::isnan(whole))
        return 0;
    if (whole >= 2147483647.0)
        return INT32_MAX;
    if (whole <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(whole);
}

// x + 0.5 truncated toward zero (the engine's rounding), saturated to i32; NaN gives 0.
inline int32_t RoundHalfUp(double x)
{
    return SaturateToInt32(std::trunc(x + 0.5));
}

// x rounded half away from zero (2.5 gives 3, -2.5 gives -3), saturated to i32; NaN gives 0.
inline int32_t RoundHalfAway(double x)
{
    return SaturateToInt32(x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5));
}

// Milliseconds to ticks by dividing by the milliseconds per tick: ms / (T x 1000) + 0.5,
// truncated toward zero (T in seconds).
inline int32_t TicksOverMsPerTick(double ms, double secondsPerTick)
{
    return RoundHalfUp(ms / (secondsPerTick * 1000.0));
}

// Milliseconds to ticks by dividing the seconds by the seconds per tick: ms x 0.001 / T + 0.5,
// truncated toward zero. The two rules differ where the quotient lies at a half: 2.65 ms at
// 10 kHz is 26 ticks by the first and 27 by this one.
inline int32_t TicksOverSecondsPerTick(double ms, double secondsPerTick)
{
    return RoundHalfUp(ms * 0.001 / secondsPerTick);
}

// a + b without leaving i32.
inline int32_t SaturatingAdd(int32_t a, int32_t b)
{
    const int64_t sum = int64_t{a} + b;
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : static_cast<int32_t>(sum);
}

} // namespace NX::Enum
