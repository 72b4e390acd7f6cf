/*
 * Turns events added one by one into a step curve: each value holds from its tick to the next
 * step's, or to the end of what was read. Add keeps the two parallel vectors in strictly rising
 * tick order, which the binary search behind the look-ups needs. Ticks before the first step or
 * from mReadTo on read as NaN.
 */
#include "host/chancalc/ComputedValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Host {

namespace {

constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();

} // namespace

ComputedValues::ComputedValues(int32_t length, int32_t readTo, bool stopped)
    : mLength(std::max(length, 0)), mReadTo(std::clamp(readTo, 0, std::max(length, 0))), mStopped(stopped)
{
}

void ComputedValues::Add(int32_t tick, double value)
{
    // An event replaces the steps at or after its tick: 10, 20, 30 followed by 20 leaves 10, 20.
    while (!mTicks.empty() && mTicks.back() >= tick) {
        mTicks.pop_back();
        mValues.pop_back();
    }
    mTicks.push_back(tick);
    mValues.push_back(value);
}

std::ptrdiff_t ComputedValues::StepAt(int32_t tick) const
{
    // With steps at 10 and 20, tick 15 gives 0, tick 20 gives 1 and tick 5 gives -1.
    return std::upper_bound(mTicks.begin(), mTicks.end(), tick) - mTicks.begin() - 1;
}

double ComputedValues::ValueAt(int32_t tick) const
{
    if (tick < 0 || tick >= mReadTo)
        return kNoValue;
    const std::ptrdiff_t at = StepAt(tick);
    return at < 0 ? kNoValue : mValues[static_cast<size_t>(at)];
}

bool ComputedValues::Extremes(int32_t from, int32_t to, double& low, double& high) const
{
    from = std::max(from, 0);
    to = std::min(to, mReadTo);
    bool any = false;
    if (from >= to)
        return false;
    // The step that holds at from, then each that begins before to.
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(StepAt(from), 0);
         static_cast<size_t>(i) < mTicks.size() && mTicks[static_cast<size_t>(i)] < to; ++i) {
        const double v = mValues[static_cast<size_t>(i)];
        if (!std::isfinite(v))
            continue;
        // low and high are written only from a finite value, so on false they stay as passed in.
        low = any ? std::min(low, v) : v;
        high = any ? std::max(high, v) : v;
        any = true;
    }
    return any;
}

template <class T> void ComputedValues::FillAs(int32_t tick, int32_t count, T* out) const
{
    const int32_t end = tick + std::max(count, 0);
    std::fill(out, out + (end - tick), static_cast<T>(kNoValue));
    const int32_t known = std::min(end, mReadTo);
    for (std::ptrdiff_t i = std::max<std::ptrdiff_t>(StepAt(std::max(tick, 0)), 0);
         static_cast<size_t>(i) < mTicks.size() && mTicks[static_cast<size_t>(i)] < known; ++i) {
        const int32_t from = std::max(mTicks[static_cast<size_t>(i)], tick);
        const int32_t to = static_cast<size_t>(i) + 1 < mTicks.size()
                               ? std::min(mTicks[static_cast<size_t>(i) + 1], known)
                               : known;
        // Steps at 10 and 20, asked for 15 to 24, fill 15 to 19 and 20 to 24. When tick lies past
        // mReadTo, to falls below from and the NaN stays.
        if (from < to)
            std::fill(out + (from - tick), out + (to - tick),
                      static_cast<T>(mValues[static_cast<size_t>(i)]));
    }
}

void ComputedValues::Fill(int32_t tick, int32_t count, double* out) const
{
    FillAs(tick, count, out);
}

void ComputedValues::Fill(int32_t tick, int32_t count, float* out) const
{
    FillAs(tick, count, out);
}

} // namespace Host
