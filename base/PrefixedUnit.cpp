#include "base/PrefixedUnit.h"

#include <sstream>

namespace KVT {

namespace {

// Letters by prefix code; code 8 and codes outside 2..11 have none.
constexpr wchar_t kCodeLetters[12] = {0, 0, L'a', L'f', L'p', L'n', kMicroSign, L'm', 0, L'k', L'M', L'G'};

bool IsAsciiLower(wchar_t c)
{
    return c >= L'a' && c <= L'z';
}
bool IsAsciiUpper(wchar_t c)
{
    return c >= L'A' && c <= L'Z';
}

} // namespace

PrefixedUnit::PrefixedUnit(std::wstring unit, int prefixCode) : mUnit(std::move(unit))
{
    if (prefixCode >= 2 && prefixCode <= 11)
        mPrefix = kCodeLetters[prefixCode];
}

std::wstring PrefixedUnit::GetText() const
{
    if (!mPrefix)
        return mUnit;
    std::wostringstream out;
    out << mPrefix << mUnit;
    return out.str();
}

int PrefixedUnit::GetPrefixCode() const
{
    if (!mPrefix)
        return 1;
    if (mPrefix == L'u')
        return 6;
    for (int code = 2; code <= 11; ++code)
        if (kCodeLetters[code] && kCodeLetters[code] == mPrefix)
            return code;
    return 0;
}

int PrefixExponent(wchar_t letter)
{
    switch (letter) {
    case L'E':
        return 18;
    case L'P':
        return 15;
    case L'T':
        return 12;
    case L'G':
        return 9;
    case L'M':
        return 6;
    case L'k':
        return 3;
    case L'm':
        return -3;
    case L'u':
    case kMicroSign:
        return -6;
    case L'n':
        return -9;
    case L'p':
        return -12;
    case L'f':
        return -15;
    case L'a':
        return -18;
    default:
        return 0;
    }
}

double PrefixReciprocal(wchar_t letter)
{
    if (letter == 0 || letter == L'\u00A0')
        return 1.0;
    if (letter == kMicroSign)
        letter = L'u';
    // Tables by letter code AND 31. Only ASCII letters are classed: a wide character must not
    // reach the C library's classification, whose table covers 0..255 only.
    static const double kLower[32] = {0,          1e18 /*a*/, 0, 0,          0, 0,         1e15 /*f*/, 0,
                                      0,          0,          0, 1e-3 /*k*/, 0, 1e3 /*m*/, 1e9 /*n*/,  0,
                                      1e12 /*p*/, 0,          0, 0,          0, 1e6 /*u*/, 0,          0,
                                      0,          0,          0, 0,          0, 0,         0,          0};
    static const double kUpper[32] = {
        0,           0, 0, 0, 0,           1e-18 /*E*/, 0, 1e-9 /*G*/, 0, 0, 0, 0, 0, 1e-6 /*M*/, 0, 0,
        1e-15 /*P*/, 0, 0, 0, 1e-12 /*T*/, 0,           0, 0,          0, 0, 0, 0, 0, 0,          0, 0};
    if (IsAsciiLower(letter))
        return kLower[letter & 31];
    if (IsAsciiUpper(letter))
        return kUpper[letter & 31];
    return 0.0;
}

} // namespace KVT
