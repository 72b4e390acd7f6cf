// ExactExp against the runtime's std::exp, bit for bit: over the arguments the Tau fit makes,
// over the whole fast range, and at the edges where it hands elements to std::exp.
#include "engine/ExactExp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Runs ExactExp over x, expects every result to carry std::exp's bits and returns how many
// elements went to std::exp.
size_t ExpectStdExpBits(const std::vector<double>& x)
{
    std::vector<double> y(x.size(), 0.0);
    const size_t asked = ExtLib::ExactExp(x.data(), y.data(), x.size());
    size_t differ = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        const double expected = std::exp(x[i]);
        if (std::memcmp(&expected, &y[i], sizeof expected) != 0 && ++differ <= 5)
            ADD_FAILURE() << std::hexfloat << "exp(" << x[i] << ") = " << y[i] << ", std::exp gives "
                          << expected;
    }
    EXPECT_EQ(differ, 0u);
    return asked;
}

std::vector<double> UniformArguments(uint64_t seed, size_t n, double from, double to)
{
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> uniform(from, to);
    std::vector<double> x(n);
    for (double& v : x)
        v = uniform(rng);
    return x;
}

TEST(ExactExpTest, SameBitsAsStdExpOverTheFitsArguments)
{
    std::vector<double> x = UniformArguments(70, 4'000'000, -50.0, 0.0);
    // What the fit evaluates: -(n / rate) / Tau over windows of samples, Tau from short to long.
    for (double tau : {1e-5, 3.3e-4, 0.0021, 0.02, 0.1, 1.7}) {
        for (double rate : {1e4, 2e4, 5e4}) {
            for (int n = 0; n < 50'000; ++n) {
                const double arg = -((static_cast<double>(n) / rate) / tau);
                if (arg < -50.0)
                    break;
                x.push_back(arg);
            }
        }
    }
    const size_t asked = ExpectStdExpBits(x);
    // The guard band is 1/128 to 1/256 of an ulp on either side of a boundary.
    EXPECT_LT(asked, x.size() / 50);
    EXPECT_GT(asked, 0u);
}

TEST(ExactExpTest, SameBitsAsStdExpOverTheFastRange)
{
    // A negative Tau during the fit's steps gives positive arguments.
    std::vector<double> x = UniformArguments(71, 1'000'000, -708.0, 708.0);
    // Results next to powers of two, where the spacing of the doubles changes.
    const double ln2 = std::log(2.0);
    for (int j = -1021; j <= 1021; ++j) {
        double v = j * ln2;
        for (int step = 0; step < 4; ++step)
            v = std::nextafter(v, -INFINITY);
        for (int step = 0; step < 9; ++step, v = std::nextafter(v, INFINITY))
            x.push_back(v);
    }
    EXPECT_LT(ExpectStdExpBits(x), x.size() / 50);
}

TEST(ExactExpTest, EdgesGoToStdExp)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double tiny = std::numeric_limits<double>::denorm_min();
    // An odd count: the last element goes through on its own.
    const std::vector<double> x = {
        0.0,     -0.0,   tiny,    -tiny,  1e-300,  -1e-300, 0x1p-54, -0x1p-54, 0x1p-53, -0x1p-53, -0x1p-52,
        -707.99, -708.0, -708.01, -709.0, -709.78, -720.5,  -744.0,  -744.44,  -745.0,  -745.13,  -745.2,
        -746.0,  -1e300, 708.0,   708.01, 709.78,  709.79,  710.0,   1e300,    nan,     -nan,     inf,
        -inf,    -50.0,  -49.999, -1.0,   1.0,     -0.5,    -2.0,    -3.0};
    ExpectStdExpBits(x);
    for (size_t n = 0; n < 4; ++n) {
        const std::vector<double> head(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        ExpectStdExpBits(head);
    }
}

} // namespace
