/*
 * Reduces and divides fractions of 64-bit integers, and approximates a double by a fraction of two
 * ints. The constructor and DivideAssign use Gcd to take out common factors before they store or
 * multiply, then move a negative sign to the numerator. DoubleToRational works on plain integers
 * and builds no rational.
 */
#include "base/Rational.h"

#include <cmath>

namespace KVTRationalImp {

uint64_t Gcd(int64_t a, int64_t b) noexcept
{
    // Unsigned magnitudes, so that the most negative value has one too.
    uint64_t x = a < 0 ? 0 - static_cast<uint64_t>(a) : static_cast<uint64_t>(a);
    uint64_t y = b < 0 ? 0 - static_cast<uint64_t>(b) : static_cast<uint64_t>(b);
    while (y) {
        uint64_t r = x % y;
        x = y;
        y = r;
    }
    return x;
}

rational::rational(int64_t numerator, int64_t denominator)
{
    if (denominator == 0)
        throw bad_rational();
    if (numerator == 0)
        return;
    auto g = static_cast<int64_t>(Gcd(numerator, denominator));
    mNumerator = numerator / g;
    mDenominator = denominator / g;
    if (mDenominator < 0) {
        mNumerator = -mNumerator;
        mDenominator = -mDenominator;
    }
}

rational& rational::DivideAssign(const rational& other)
{
    // Copied first, so that a value can be divided by itself: the first assignment below changes
    // mNumerator.
    const int64_t b = other.mNumerator;
    const int64_t d = other.mDenominator;
    if (b == 0)
        throw bad_rational();
    if (mNumerator == 0)
        return *this;
    // (a / c) / (b / d) = (a d) / (c b), cross-reduced so the products stay small.
    auto g = static_cast<int64_t>(Gcd(mNumerator, b));
    auto k = static_cast<int64_t>(Gcd(d, mDenominator));
    // For 3/4 divided by 9/8, g is 3 and k is 4, which gives (1 * 2) / (1 * 3) = 2/3.
    mNumerator = (mNumerator / g) * (d / k);
    mDenominator = (mDenominator / k) * (b / g);
    if (mDenominator < 0) {
        mNumerator = -mNumerator;
        mDenominator = -mDenominator;
    }
    return *this;
}

} // namespace KVTRationalImp

namespace KVT {

namespace {

// 2^-31 + 2^-61: a remainder below it ends the expansion, and it keeps 1 / remainder within L.
const double kRemainderLimit = 0x1.00000004p-31;
const int64_t kTermLimit = 0x7FFFFFFE;

int64_t IntegerPart(double a) noexcept
{
    return a >= static_cast<double>(kTermLimit) ? kTermLimit : static_cast<int64_t>(a);
}

} // namespace

void DoubleToRational(double x, int* numerator, int* denominator) noexcept
{
    if (std::isnan(x)) {
        *numerator = 0;
        *denominator = 1;
        return;
    }
    double a = std::fabs(x);
    int64_t h = IntegerPart(a);
    int64_t pPrev = 1, qPrev = 0;
    int64_t p = h, q = 1;
    for (int term = 0; term < 20; ++term) {
        if (a - static_cast<double>(h) < kRemainderLimit)
            break;
        a = 1.0 / (a - static_cast<double>(h));
        h = IntegerPart(a);
        // The next fraction would pass the limit, so the last one that fits is kept. p is 0 at
        // first when the magnitude is below 1, hence the test before the division.
        if ((p > 0 && h >= (kTermLimit - pPrev) / p) || (q > 0 && h >= (kTermLimit - qPrev) / q))
            break;
        // For 3.25 the start is 3/1 and the next term 4, which gives 4 * 3 + 1 = 13 over 4 * 1 + 0
        // = 4.
        int64_t pNext = h * p + pPrev;
        int64_t qNext = h * q + qPrev;
        pPrev = p;
        qPrev = q;
        p = pNext;
        q = qNext;
    }
    *numerator = static_cast<int>(x > 0 ? p : -p);
    *denominator = static_cast<int>(q);
}

} // namespace KVT
