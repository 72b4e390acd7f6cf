// Colour arithmetic of the grid: a colour shaded in HSV space, so that the major and minor
// grid lines keep the hue of the grid colour.
#pragma once

#include <windows.h>

namespace DrevikDraw {

struct HsvColour
{
    double h; // degrees, -1 for a grey
    double s;
    double v;
};

// Components from 0 to 1.
HsvColour RgbToHsv(double r, double g, double b);
void HsvToRgb(const HsvColour& hsv, double& r, double& g, double& b);

// Takes amount of saturation away (negative amounts add it) and lifts the value by the amount
// and the saturation taken together (lowers it for negative amounts); amounts outside -1..1
// count as 1.
COLORREF ShadeColour(COLORREF colour, double amount);

} // namespace DrevikDraw
