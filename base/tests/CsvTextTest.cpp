/*
 * Runs a table of cells through KVT::QuoteDelimitedCell: a cell with the given separator, a quote
 * or a line break comes back quoted, its inner quotes doubled, and the others come back unchanged.
 */
#include "base/CsvText.h"

#include <gtest/gtest.h>

namespace {

TEST(CsvText, CellsAreQuotedOnlyWhenTheyMustBe)
{
    struct Case
    {
        const wchar_t* cell;
        wchar_t separator;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"12.50", L',', L"12.50"},
        {L"", L',', L""},
        {L"a,b", L',', L"\"a,b\""},
        {L"a,b", L'\t', L"a,b"},
        {L"a\tb", L'\t', L"\"a\tb\""},
        {L"say \"hi\"", L',', L"\"say \"\"hi\"\"\""},
        {L"two\r\nlines", L';', L"\"two\r\nlines\""},
        {L"line\n", L',', L"\"line\n\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, KVT::QuoteDelimitedCell(c.cell, c.separator)) << c.cell;
}

} // namespace
