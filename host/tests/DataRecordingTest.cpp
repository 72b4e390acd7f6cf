#include "host/data/CsvRecording.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Host;

TEST(Unit, SplitsKnownPrefixesOnly)
{
    struct Case { const wchar_t* text; wchar_t prefix; const wchar_t* unit; int code; };
    const Case cases[] = {
        {L"mV", L'm', L"V", 7},      {L"uA", 0x00B5, L"A", 6}, {L"\u00B5V", 0x00B5, L"V", 6},
        {L"kOhm", L'k', L"Ohm", 9},  {L"V", 0, L"V", 1},       {L"mol", 0, L"mol", 1},
        {L"m", 0, L"m", 1},          {L"mmHg", 0, L"mmHg", 1}, {L"nS", L'n', L"S", 5},
        {L"", 0, L"", 1},
    };
    for (const Case& c : cases)
    {
        const UnitText u = SplitUnit(c.text);
        EXPECT_EQ(u.prefix, c.prefix) << c.text;
        EXPECT_EQ(u.unit, c.unit) << c.text;
        EXPECT_EQ(u.GetPrefixCode(), c.code) << c.text;
    }
}

TEST(Unit, SplitsTitleAndUnit)
{
    std::wstring title;
    UnitText unit;
    SplitTitle(L"  Vm (mV) ", title, unit);
    EXPECT_EQ(title, L"Vm");
    EXPECT_EQ(unit.GetText(), L"mV");
    SplitTitle(L"Force", title, unit);
    EXPECT_EQ(title, L"Force");
    EXPECT_EQ(unit.GetText(), L"");
}
