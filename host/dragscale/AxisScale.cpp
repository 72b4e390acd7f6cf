#include "host/dragscale/AxisScale.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <utility>

namespace Host {

namespace {

// Doubles resolve about 16 digits; a span below this fraction of its ends shows nothing.
constexpr double kAxisRelativeResolution = 1e-12;
// Narrowest span at all: the pixels per value of a narrower one would overflow.
constexpr double kAxisMinSpan = 1e-290;
// Ticks an axis draws at most, however long it is.
constexpr int kAxisMaxTicks = 1000;
// Widest inset taken from an offset; beyond any window, and keeps the negation within int.
constexpr int kAxisMaxInset = 1 << 20;

int FloorLog10(double positive)
{
    // The nudge keeps exact powers of ten (whose log10 may come out a hair low) on their own.
    return static_cast<int>(std::floor(std::log10(positive) + 1e-9));
}

} // namespace

bool NormaliseAxisRange(double& lower, double& upper)
{
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return false;
    double lo = std::clamp(std::min(lower, upper), -kAxisMaxMagnitude, kAxisMaxMagnitude);
    double hi = std::clamp(std::max(lower, upper), -kAxisMaxMagnitude, kAxisMaxMagnitude);
    const double magnitude = std::max(std::fabs(lo), std::fabs(hi));
    const double minimum = std::max(magnitude * kAxisRelativeResolution, kAxisMinSpan);
    if (hi == lo) {
        const double half = std::max(magnitude > 0 ? magnitude / 10 : 1.0, minimum / 2);
        lo -= half;
        hi += half;
    } else if (hi - lo < minimum) {
        const double centre = lo / 2 + hi / 2;
        lo = centre - minimum / 2;
        hi = centre + minimum / 2;
    }
    lower = lo;
    upper = hi;
    return true;
}

AxisMap MapAxis(double lower, double upper, int pixels, bool vertical)
{
    AxisMap map;
    const double span = upper - lower;
    map.scale = (pixels >= 2 && span > 0) ? (pixels - 1) / span : 0.0;
    if (vertical) {
        map.scale = -map.scale;
        map.offset = -upper;
    } else {
        map.offset = -lower;
    }
    return map;
}

double AxisTicks::Value(int i) const
{
    const double value = first + i * step;
    // A tick that should be zero comes out as a rounding residue such as -2.7e-17.
    return std::fabs(value) < std::fabs(step) * 1e-9 ? 0.0 : value;
}

AxisTicks ChooseAxisTicks(double lower, double upper, int pixels, int minSpacing)
{
    AxisTicks ticks;
    const double span = upper - lower;
    if (pixels < 2 || !(span > 0) || !std::isfinite(span) || minSpacing < 1)
        return ticks;
    const int most = std::clamp((pixels - 1) / minSpacing, 1, kAxisMaxTicks);
    const double raw = span / most;
    const double power = std::pow(10.0, FloorLog10(raw));
    double step = 10 * power;
    for (const double m : {1.0, 2.0, 5.0}) {
        if (m * power >= raw * (1 - 1e-12)) {
            step = m * power;
            break;
        }
    }
    const double pixelsPerValue = (pixels - 1) / span;
    for (;;) {
        ticks.step = step;
        ticks.first = std::ceil(lower / step - 1e-9) * step;
        const double count = std::floor((upper - ticks.first) / step + 1e-9) + 1;
        ticks.count = count < 0 ? 0 : static_cast<int>(std::min<double>(count, kAxisMaxTicks));
        // A range that holds fewer than two round values at this step takes the next finer
        // one while the ticks stay at least half the spacing apart.
        if (ticks.count >= 2)
            return ticks;
        const double mantissa = step / std::pow(10.0, FloorLog10(step));
        const double finer = step * (mantissa < 3 ? 0.5 : 0.4); // 10 -> 5 -> 2 -> 1
        if (finer * pixelsPerValue < minSpacing / 2.0)
            return ticks;
        step = finer;
    }
}

std::vector<AxisMark> AxisMarks(const AxisTicks& ticks, double lower, double upper, int pixels,
                                int minSpacing)
{
    std::vector<AxisMark> marks;
    const double span = upper - lower;
    if (ticks.count < 1 || !(ticks.step > 0) || pixels < 2 || !(span > 0) || !std::isfinite(span))
        return marks;
    const double pixelsPerStep = ticks.step * (pixels - 1) / span;
    const double mantissa = ticks.step / std::pow(10.0, FloorLog10(ticks.step));
    int parts = mantissa > 1.5 && mantissa < 3 ? 4 : 5;
    if (pixelsPerStep / parts < minSpacing)
        parts = 2;
    if (pixelsPerStep / parts < minSpacing)
        parts = 1;
    const double minor = ticks.step / parts;
    // Minors run from the step below the first labelled tick to the step above the last.
    for (int i = -1; i < ticks.count; ++i) {
        if (i >= 0)
            marks.push_back(AxisMark{ticks.Value(i), true});
        for (int k = 1; k < parts; ++k) {
            const double value = ticks.first + i * ticks.step + k * minor;
            if (value >= lower - minor * 1e-9 && value <= upper + minor * 1e-9)
                marks.push_back(AxisMark{value, false});
        }
    }
    return marks;
}

std::wstring AxisTickLabel(double value, double step)
{
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? L"0" : L"";
    step = std::fabs(step);
    const int stepExp = step > 0 && std::isfinite(step) ? FloorLog10(step) : 0;
    const double magnitude = std::fabs(value);
    wchar_t text[64] = {};
    if (magnitude < 1e6 && stepExp >= -5) {
        std::swprintf(text, 64, L"%.*f", std::max(0, -stepExp), value);
    } else {
        const int digits = std::clamp(FloorLog10(magnitude) - stepExp, 0, 15);
        std::swprintf(text, 64, L"%.*e", digits, value);
    }
    return text;
}

int AxisPixel(const AxisMap& map, double value)
{
    const double pixel = std::round((value + map.offset) * map.scale);
    if (!(pixel == pixel))
        return 0;
    return static_cast<int>(std::clamp(pixel, -1e9, 1e9));
}

int AxisInset(int offset)
{
    return -std::clamp(offset, -kAxisMaxInset, 0);
}

} // namespace Host
