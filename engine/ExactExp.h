// exp over an array, bit for bit what the runtime's std::exp gives, at a fraction of its cost.
#pragma once

#include <cstddef>

namespace ExtLib {

// y[i] = std::exp(x[i]) for i < n, identical bits. Each exponential is evaluated to far
// better than the last bit, in double-double, and rounded; an argument whose value lies
// within a guard band of a rounding boundary, or outside [-708, 708] (NaN, infinities,
// overflow, subnormal results), is handed to std::exp. Both results agree outside the band,
// because both are much closer to the exact value than the band is wide. x and y must be
// distinct arrays. Returns how many elements were handed to std::exp.
size_t ExactExp(const double* x, double* y, size_t n);

} // namespace ExtLib
