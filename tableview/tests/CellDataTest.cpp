// Cell values for the in-place editors, and the integer reader that list cells use.
#include "tableview/CellData.h"
#include "tableview/tests/FakeTableClient.h"
#include "tableview/tests/GridTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Two outcomes need telling apart: text with nothing to read gives the marker
// kParseIntegerNothing, while text that starts with a letter gives 0. Reading stops at the first
// character that does not continue the number, so "12abc" gives 12.
TEST(ParseInteger, ReadsTheLeadingDecimalNumber)
{
    struct Case
    {
        const char* text;
        int32_t value;
    } cases[] = {
        {"", TVF_Grid::kParseIntegerNothing}, // nothing to read
        {"   ", TVF_Grid::kParseIntegerNothing},
        {nullptr, TVF_Grid::kParseIntegerNothing},
        {"x12", 0}, // starts with a letter
        {"12abc", 12},
        {"  42", 42},
        {"-7 mV", -7},
        {"+3", 3},
        {"1,234", 1}, // the classic locale groups nothing
        {"2147483647", 2147483647},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.value, TVF_Grid::ParseInteger(c.text)) << (c.text ? c.text : "(null)");
    // The marker is itself an int32 value, -2147483647, so it lies just outside what ordinary
    // table numbers reach, and it is not 0 or -1.
    EXPECT_EQ(static_cast<int32_t>(0x80000001u), TVF_Grid::kParseIntegerNothing);
}

TEST(CellData, NumbersShowTheirSignedForm)
{
    TVF_Grid::TVF_CellUint32Data number(12);
    EXPECT_EQ(L"12", number.GetText().ToWString());
    // The value is kept unsigned but shown signed: 0xFFFFFFFE is 2^32 - 2, which reads as -2 in 32
    // bits.
    number.SetValue(0xFFFFFFFEu);
    EXPECT_EQ(0xFFFFFFFEu, number.GetValue());
    EXPECT_EQ(L"-2", number.GetText().ToWString());

    TVF_Grid::TVF_CellStringData text(L"a");
    text.SetText(L"b");
    EXPECT_EQ(L"b", text.GetText().ToWString());
}

// Style 0x8 on the cell selects the number form, so "17 ms" becomes 17; the same text in a cell
// without a style stays whole.
TEST(CellData, TheGridMakesANumberForListCellsAndATextOtherwise)
{
    grid_test::TestGrid grid;
    table_test::FakeTableClient client;
    client.texts[MakeTableCell(2, 3)] = L"17 ms";
    client.styles[MakeTableCell(2, 3)] = 0x8;
    client.texts[MakeTableCell(1, 3)] = L"17 ms";
    grid.SetDataManager(&client);

    // GridCell names the row first and MakeTableCell the column first, so {{3, 1}, {2, 1}} is the
    // cell stored above under (2, 3).
    const TVF_Grid::GridCell list{{3, 1}, {2, 1}};
    auto value = grid.CreateCellData(list);
    auto* number = dynamic_cast<TVF_Grid::CellUint32Data*>(value.get());
    ASSERT_NE(nullptr, number);
    EXPECT_EQ(17u, number->GetValue());

    const TVF_Grid::GridCell plain{{3, 1}, {1, 1}};
    value = grid.CreateCellData(plain);
    auto* text = dynamic_cast<TVF_Grid::CellStringData*>(value.get());
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(L"17 ms", text->GetText().ToWString());
}

} // namespace
