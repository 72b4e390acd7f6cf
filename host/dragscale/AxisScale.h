// The arithmetic of the stand-in's axis controls, apart from any window: which ranges can be
// shown, the value-to-pixel map, the choice of ticks and their labels.
#pragma once

#include <string>
#include <vector>

namespace Host {

// Largest magnitude an axis shows; beyond it the span would overflow.
inline constexpr double kAxisMaxMagnitude = 1e300;

// Makes (lower, upper) a range that can be shown: swapped when reversed, clamped to
// +-kAxisMaxMagnitude, widened when empty or narrower than doubles can resolve (a single value
// v becomes v +- |v|/10, zero becomes -1..1). False, with nothing changed, when an end is
// not finite.
bool NormaliseAxisRange(double& lower, double& upper);

// pixel = (value + offset) * scale + origin, origin the first pixel of the axis (left for x,
// top for y). lower sits on the first pixel of x and the last pixel of y, upper on the other
// end. Fewer than two pixels give scale 0.
struct AxisMap
{
    double scale = 1.0;
    double offset = 0.0;
};
AxisMap MapAxis(double lower, double upper, int pixels, bool vertical);

// Ticks at first + i * step, i from 0 to count - 1, every value inside [lower, upper]; the
// step is 1, 2 or 5 times a power of ten and leaves at least minSpacing pixels between ticks.
struct AxisTicks
{
    double first = 0.0;
    double step = 0.0;
    int count = 0;
    double Value(int i) const;
};
AxisTicks ChooseAxisTicks(double lower, double upper, int pixels, int minSpacing);

// The ticks an axis marks: the labelled (major) ticks and the minor ones between and beside
// them, every value inside [lower, upper], in ascending order. A step of 1 or 5 times a power
// of ten is cut in 5, one of 2 in 4, or in 2 when those would come closer than minSpacing
// pixels; minors closer than that even then are left out.
struct AxisMark
{
    double value;
    bool major;
};
std::vector<AxisMark> AxisMarks(const AxisTicks& ticks, double lower, double upper, int pixels,
                                int minSpacing);

// The label of a tick value: as many decimals as the step needs, exponent form for very
// large or very small values.
std::wstring AxisTickLabel(double value, double step);

// Pixel offset of a value from the axis origin, rounded and kept within int.
int AxisPixel(const AxisMap& map, double value);

// The pixels an end of an axis keeps free when its control was made with that offset: a
// negative offset says the control reaches that far beyond the rows it stands for (a lane's
// raised axis), so its axis starts that far inside; zero or a positive one changes nothing.
int AxisInset(int offset);

} // namespace Host
