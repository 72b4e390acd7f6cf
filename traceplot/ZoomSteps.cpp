#include "traceplot/ZoomSteps.h"

#include <cmath>

namespace DrevikDraw {

namespace {

// The decade of x (b = 10^p with 1 <= x / b < 10) and c = truncate(x / b + 0.5). log10 alone
// may land just below a whole power, so the decade is checked against the quotient.
struct StepDecade
{
    int p;
    double b;
    int c;
};

StepDecade DecadeOf(double x)
{
    int p = static_cast<int>(std::floor(std::log10(x)));
    double b = std::pow(10.0, p);
    if (x / b >= 10.0)
        b = std::pow(10.0, ++p);
    else if (x / b < 1.0)
        b = std::pow(10.0, --p);
    return {p, b, static_cast<int>(x / b + 0.5)};
}

} // namespace

double NextStepUp(double& x)
{
    const StepDecade d = DecadeOf(x);
    if (d.c <= 1)
        x = 2 * d.b;
    else if (d.c <= 4)
        x = 5 * d.b;
    else if (d.c < 10)
        x = 10 * d.b;
    else
        x = 20 * d.b;
    return x;
}

double NextStepDown(double& x)
{
    const StepDecade d = DecadeOf(x);
    if (d.c == 1)
        x = 5 * std::pow(10.0, d.p - 1);
    else if (d.c > 5)
        x = 5 * d.b;
    else if (d.c >= 3)
        x = 2 * d.b;
    else
        x = d.b;
    return x;
}

} // namespace DrevikDraw
