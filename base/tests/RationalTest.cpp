// Reduced fractions and the continued-fraction approximation of doubles.
#include "base/Rational.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using KVTRationalImp::bad_rational;
using KVTRationalImp::rational;

TEST(Rational, ConstructionReducesAndNormalisesTheSign)
{
    // The sign ends up in the numerator: 6/-4 is divided by 2 and becomes -3/2. Zero always takes
    // the denominator 1 here. The INT64_MIN row matters because its magnitude, 2^63, does not fit
    // int64_t, so reducing it cannot simply negate the numerator.
    struct Case
    {
        int64_t n, d, expectedN, expectedD;
    } cases[] = {
        {6, -4, -3, 2},
        {0, 7, 0, 1},
        {0, -7, 0, 1},
        {-6, -4, 3, 2},
        {12, 18, 2, 3},
        {5, 1, 5, 1},
        {INT64_MIN, 2, INT64_MIN / 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << "/" << c.d);
        rational r(c.n, c.d);
        EXPECT_EQ(r.GetNumerator(), c.expectedN);
        EXPECT_EQ(r.GetDenominator(), c.expectedD);
    }
}

TEST(Rational, ZeroDenominatorThrowsWithItsText)
{
    try {
        rational(5, 0);
        FAIL() << "no exception";
    } catch (const std::domain_error& e) {
        EXPECT_STREQ(e.what(), "bad rational: zero denominator");
    }
}

TEST(Rational, DivideAssign)
{
    // Quotients come out reduced and with a positive denominator: 3/4 : 9/8 is 24/36, hence 2/3,
    // and 1/2 : -1/3 is 3/-2, hence -3/2.
    struct Case
    {
        rational a, b, expected;
    } cases[] = {
        {{3, 4}, {9, 8}, {2, 3}},    {{0, 1}, {1, 2}, {0, 1}}, {{1, 2}, {-1, 3}, {-3, 2}},
        {{-5, 6}, {-10, 3}, {1, 4}}, {{7, 1}, {7, 1}, {1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.GetNumerator() << "/" << c.a.GetDenominator() << " : "
                                        << c.b.GetNumerator() << "/" << c.b.GetDenominator());
        rational r = c.a;
        r.DivideAssign(c.b);
        EXPECT_EQ(r, c.expected);
    }

    rational half(1, 2);
    // The zero divisor has to be noticed before the left side is touched, as the next check
    // compares it with its old value.
    EXPECT_THROW(half.DivideAssign(rational(0, 1)), bad_rational);
    EXPECT_EQ(half, rational(1, 2)); // unchanged by the failed division
}

TEST(Rational, DoubleToRational)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double x;
        int n, d;
    } cases[] = {
        {0.5, 1, 2},
        {-2.5, -5, 2},
        {0.1, 1, 10},
        {0.0, 0, 1},
        {3.0, 3, 1},
        {-7.0, -7, 1},
        {0.75, 3, 4},
        {1.0 / 3.0, 1, 3},
        {0.3, 3, 10},
        {100.125, 801, 8},
        // Stops before a term would take the convergent past 0x7FFFFFFE.
        {3.141592653589793, 817696623, 260280919},
        // Integer parts beyond the 32-bit limit are clamped to it.
        {3e9, 0x7FFFFFFE, 1},
        {-1e300, -0x7FFFFFFE, 1},
        {inf, 0x7FFFFFFE, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        // Starting both results at 99 shows that the call writes them, even for x = 0.
        int n = 99, d = 99;
        KVT::DoubleToRational(c.x, &n, &d);
        EXPECT_EQ(n, c.n);
        EXPECT_EQ(d, c.d);
    }
    int n = 99, d = 99;
    // NaN has no nearest fraction and gives 0/1, unlike infinity, which is clamped.
    KVT::DoubleToRational(std::numeric_limits<double>::quiet_NaN(), &n, &d);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(d, 1);
}

TEST(Rational, ApproximationsStayWithinThirtyTwoBits)
{
    for (double x : {1e-12, 2147483645.5, 0.999999999999, 1234567.000001}) {
        SCOPED_TRACE(x);
        int n = 0, d = 0;
        KVT::DoubleToRational(x, &n, &d);
        EXPECT_GT(d, 0);
        EXPECT_LE(n, 0x7FFFFFFE);
        EXPECT_LE(d, 0x7FFFFFFE);
        // The absolute part of the tolerance is what admits 1e-12: its denominator would exceed
        // 0x7FFFFFFE, and even 0/1 is within 1e-9. For 2147483645.5 the relative part allows a
        // whole number, since doubling the value would exceed the limit.
        EXPECT_NEAR(static_cast<double>(n) / d, x, x * 1e-6 + 1e-9);
    }
}

} // namespace
