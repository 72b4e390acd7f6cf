/*
 * Checks how a unit's SI prefix moves between three forms: a small numeric code, a letter, and a
 * power of ten. A unit built from a code is asked for its letter, its code again and its text,
 * while the free functions PrefixExponent and PrefixReciprocal are checked against a table of
 * letters. The tables also cover input that is no prefix, where the results must stay distinct
 * from those for a unit without a prefix.
 */
#include "base/PrefixedUnit.h"

#include <gtest/gtest.h>

namespace {

struct CodeCase
{
    int code;
    wchar_t letter; // what the code gives
    int readBack;   // GetPrefixCode of the result
};

// Codes 0, 8, 12 and -1 have no letter and act like code 1, so all of them read back as 1.
TEST(PrefixedUnit, CodesGiveTheirLettersAndReadBack)
{
    const CodeCase cases[] = {
        {0, 0, 1},
        {1, 0, 1},
        {2, L'a', 2},
        {3, L'f', 3},
        {4, L'p', 4},
        {5, L'n', 5},
        {6, KVT::kMicroSign, 6},
        {7, L'm', 7},
        {8, 0, 1},
        {9, L'k', 9},
        {10, L'M', 10},
        {11, L'G', 11},
        {12, 0, 1},
        {-1, 0, 1},
    };
    for (const auto& c : cases) {
        const KVT::PrefixedUnit unit(L"V", c.code);
        EXPECT_EQ(unit.GetPrefix(), c.letter) << "code " << c.code;
        EXPECT_EQ(unit.GetPrefixCode(), c.readBack) << "code " << c.code;
        // Without a letter the text must be the bare unit; a string built from the zero letter
        // would start with a NUL and differ from "V".
        EXPECT_EQ(unit.GetText(), c.letter ? std::wstring(1, c.letter) + L"V" : std::wstring(L"V"))
            << "code " << c.code;
    }
}

TEST(PrefixedUnit, LettersWithoutCodeGiveZeroAndMicroReadsAsU)
{
    EXPECT_EQ(KVT::PrefixedUnit::FromLetter(L"V", L'u').GetPrefixCode(), 6);
    // T has an exponent in the table further down but no code, so it reads back as 0, which
    // differs from the 1 of a unit without a prefix.
    EXPECT_EQ(KVT::PrefixedUnit::FromLetter(L"V", L'T').GetPrefixCode(), 0);
    EXPECT_EQ(KVT::PrefixedUnit::FromLetter(L"V", L'K').GetPrefixCode(), 0);
    EXPECT_EQ(KVT::PrefixedUnit::FromLetter(L"Hz", L'k').GetText(), L"kHz");
    EXPECT_EQ(KVT::PrefixedUnit().GetText(), L"");
}

struct LetterCase
{
    wchar_t letter;
    int exponent;
    // 0.0 marks a character that is no prefix, whereas 1.0 means there is no prefix to apply; the
    // exponent is 0 for both.
    double reciprocal;
};

TEST(PrefixedUnit, ExponentAndReciprocalTables)
{
    const LetterCase cases[] = {
        {L'E', 18, 1e-18},
        {L'P', 15, 1e-15},
        {L'T', 12, 1e-12},
        {L'G', 9, 1e-9},
        {L'M', 6, 1e-6},
        {L'k', 3, 1e-3},
        {L'm', -3, 1e3},
        {L'u', -6, 1e6},
        {KVT::kMicroSign, -6, 1e6},
        {L'n', -9, 1e9},
        {L'p', -12, 1e12},
        {L'f', -15, 1e15},
        {L'a', -18, 1e18},
        // Not prefixes: upper K, other letters, digits, signs.
        {L'K', 0, 0.0},
        {L'V', 0, 0.0},
        {L'x', 0, 0.0},
        {L'e', 0, 0.0},
        {L'1', 0, 0.0},
        {L' ', 0, 0.0},
        {L'%', 0, 0.0},
        // No prefix at all.
        {L'\0', 0, 1.0},
        {L'\u00A0', 0, 1.0},
        // Wide characters whose low five bits name a prefix slot, and Latin-1 letters.
        {L'\u0161', 0, 0.0},
        {L'\u0141', 0, 0.0},
        {L'\u2126', 0, 0.0},
        {L'\uFF4B', 0, 0.0},
        {L'\u00E9', 0, 0.0},
        {L'\u00C5', 0, 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KVT::PrefixExponent(c.letter), c.exponent) << "letter " << int(c.letter);
        EXPECT_DOUBLE_EQ(KVT::PrefixReciprocal(c.letter), c.reciprocal) << "letter " << int(c.letter);
    }
}

} // namespace
