/*
 * Shades a colour by way of hue, saturation and value. ShadeColour splits the colour with
 * RgbToHsv, moves saturation and value, and joins it again with HsvToRgb.
 */
#include "traceplot/ShadeColour.h"

#include <algorithm>
#include <cmath>

namespace DrevikDraw {

HsvColour RgbToHsv(double r, double g, double b)
{
    const double v = std::max({r, g, b});
    // Black would divide by zero below. It alone gets hue -1; other greys have delta 0 and keep
    // hue 0.
    if (v == 0.0)
        return {-1.0, 0.0, 0.0};
    const double lowest = std::min({r, g, b});
    const double delta = v - lowest;
    const double s = delta / v;
    double h = 0.0;
    if (delta != 0.0) {
        if (r == v)
            h = (g - b) / delta;
        else if (g == v)
            h = (b - r) / delta + 2.0;
        else
            h = (r - g) / delta + 4.0;
        h *= 60.0;
        // Red as the largest part covers -60 to 60 degrees: magenta (1, 0, 1) gives -60, which
        // becomes 300.
        if (h < 0.0)
            h += 360.0;
    }
    return {h, s, v};
}

void HsvToRgb(const HsvColour& hsv, double& r, double& g, double& b)
{
    const double v = hsv.v;
    if (hsv.s == 0.0) {
        r = g = b = v;
        return;
    }
    const double sector = hsv.h / 60.0;
    const double i = std::floor(sector);
    const double f = sector - i;
    const double p = v * (1.0 - hsv.s);
    const double q = v * (1.0 - hsv.s * f);
    const double t = v * (1.0 - hsv.s * (1.0 - f));
    switch (static_cast<int>(i) % 6) {
    case 0:
        r = v, g = t, b = p;
        break;
    case 1:
        r = q, g = v, b = p;
        break;
    case 2:
        r = p, g = v, b = t;
        break;
    case 3:
        r = p, g = q, b = v;
        break;
    case 4:
        r = t, g = p, b = v;
        break;
    default:
        r = v, g = p, b = q;
        break;
    }
}

COLORREF ShadeColour(COLORREF colour, double amount)
{
    HsvColour hsv = RgbToHsv(GetRValue(colour) / 256.0, GetGValue(colour) / 256.0, GetBValue(colour) / 256.0);
    // Written as a negation so that NaN also counts as 1.
    if (!(amount >= -1.0 && amount <= 1.0))
        amount = 1.0;
    const double saturation = std::clamp(hsv.s - amount, 0.0, 1.0);
    // Unless the clamp cuts in, the lift is twice the amount: saturation 0.5 with amount 0.25
    // leaves 0.25 and lifts by 0.5, so a value of 0.6 becomes 0.8.
    const double lift = amount + (hsv.s - saturation);
    hsv.s = saturation;
    if (std::fabs(lift) > 0.01) {
        const double v = lift > 0.0 ? hsv.v + lift * (1.0 - hsv.v) : hsv.v + lift * hsv.v;
        hsv.v = std::clamp(v, 0.0, 1.0);
    }
    double r = 0.0, g = 0.0, b = 0.0;
    HsvToRgb(hsv, r, g, b);
    const auto byte = [](double c) { return static_cast<BYTE>(std::clamp(c * 255.0, 0.0, 255.0)); };
    return RGB(byte(r), byte(g), byte(b));
}

} // namespace DrevikDraw
