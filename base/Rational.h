#pragma once
// Exact fractions for zoom ratios and time spans, and the double-to-fraction approximation.
#include <cstdint>
#include <stdexcept>

namespace KVTRationalImp {

class bad_rational : public std::domain_error
{
public:
    bad_rational() : std::domain_error("bad rational: zero denominator") {}
};

// Always reduced, with a positive denominator; zero is 0/1.
class rational
{
public:
    rational() noexcept = default;
    // Throws bad_rational for a zero denominator.
    rational(int64_t numerator, int64_t denominator);

    // this = this / other; throws bad_rational when other is zero.
    rational& DivideAssign(const rational& other);
    rational& operator/=(const rational& other) { return DivideAssign(other); }

    int64_t GetNumerator() const noexcept { return mNumerator; }
    int64_t GetDenominator() const noexcept { return mDenominator; }

    friend bool operator==(const rational&, const rational&) = default;

private:
    int64_t mNumerator = 0;
    int64_t mDenominator = 1;
};

// Greatest common divisor of the absolute values; gcd(a, 0) = |a|.
uint64_t Gcd(int64_t a, int64_t b) noexcept;

} // namespace KVTRationalImp

namespace KVT {

// Continued-fraction approximation of x with numerator and denominator that fit 32 bits.
// Magnitudes whose integer part exceeds the limit give the limit over 1; NaN gives 0/1.
void DoubleToRational(double x, int* numerator, int* denominator) noexcept;

} // namespace KVT
