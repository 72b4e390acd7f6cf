// The time grid that the time scale hands the graticule with every stretch: where its minor
// and major columns lie, in pixel offsets from the start of the stretch's record.
#pragma once

namespace DrevikDraw {

struct TimeGrid
{
    double firstMinor;
    double firstMajor;
    double minorStep; // pixels
    int minorPerMajor;
};

} // namespace DrevikDraw
