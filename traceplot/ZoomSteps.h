// Steps of the 1-2-5 series (1, 2, 5, 10, 20, 50, ...) for the zoom of a data pane.
#pragma once

namespace DrevikDraw {

// The next step above the positive value x; x becomes it and it is returned.
double NextStepUp(double& x);
// The next step below the positive value x; x becomes it and it is returned.
double NextStepDown(double& x);

} // namespace DrevikDraw
