// Unit texts with an SI prefix letter, the prefix codes of the host's unit objects, and the
// exponent and reciprocal factor of a prefix letter. The host's unit object of a prefixed
// unit is made by the host client (hostclient/PrefixedUnitObject.h).
#pragma once

#include <string>

namespace KVT {

// The micro sign (U+00B5); "u" is read as micro too.
inline constexpr wchar_t kMicroSign = L'\u00B5';

class PrefixedUnit
{
public:
    PrefixedUnit() = default;
    // Codes 2..7 and 9..11 give a, f, p, n, micro, m, k, M, G; any other code no prefix.
    PrefixedUnit(std::wstring unit, int prefixCode);

    static PrefixedUnit FromLetter(std::wstring unit, wchar_t prefix)
    {
        PrefixedUnit u;
        u.mUnit = std::move(unit);
        u.mPrefix = prefix;
        return u;
    }

    const std::wstring& GetUnit() const { return mUnit; }
    wchar_t GetPrefix() const { return mPrefix; }
    // The prefix letter followed by the unit, or the unit alone.
    std::wstring GetText() const;
    // 1 without a prefix, the table's code for a known letter (u and micro both 6), else 0.
    int GetPrefixCode() const;

    bool operator==(const PrefixedUnit& other) const = default;

private:
    std::wstring mUnit;
    wchar_t mPrefix = 0; // 0: none
};

// Decimal exponent of an SI prefix letter (E 18 .. a -18); 0 for anything else.
int PrefixExponent(wchar_t letter);
// 1 / factor of an SI prefix letter; 1.0 for NUL and the no-break space; 0.0 for
// anything else.
double PrefixReciprocal(wchar_t letter);

} // namespace KVT
