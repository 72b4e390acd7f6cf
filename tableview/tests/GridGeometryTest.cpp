// The cell area's geometry without a window: hit tests, cell rectangles, visible ranges,
// horizontal scrolling and column resizing.
#include "tableview/RowPosCursor.h"
#include "tableview/tests/GridTestSupport.h"

#include "platform/owl/SavedDC.h"
#include "platform/owl/WindowDC.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using grid_test::MakePane;
using grid_test::TestGrid;
using TVF_Grid::GridCoord;
using TVF_Grid::GridPane;

std::vector<int> Widths(const GridPane& pane)
{
    std::vector<int> widths;
    for (int i = 0; i < pane.GetColumnCount(); ++i)
        widths.push_back(pane.GetColumn(i)->width);
    return widths;
}

std::vector<int> Lefts(const GridPane& pane)
{
    std::vector<int> lefts;
    for (int i = 0; i < pane.GetColumnCount(); ++i)
        lefts.push_back(pane.GetColumn(i)->x);
    return lefts;
}

TEST(GridPaneGeometry, ColumnsSitOneSeparatorPixelApart)
{
    TestGrid grid;
    GridPane& pane = MakePane(grid, {50, 30, 20});
    EXPECT_EQ((std::vector<int>{0, 51, 82}), Lefts(pane));
    EXPECT_EQ(&pane, pane.GetColumn(1)->pane);
}

TEST(GridPaneGeometry, ColumnAtCountsTheSeparatorToItsColumn)
{
    TestGrid grid;
    GridPane& pane = MakePane(grid, {50, 30, 20}, 60);
    struct Case
    {
        int firstColumn;
        int x;
        int column;
    } cases[] = {
        {0, 0, 0},   {0, 49, 0},  {0, 50, 0}, // the separator pixel of column 0
        {0, 51, 1},  {0, 81, 1},  {0, 82, 2},
        {0, 102, 2}, {0, 103, 2}, {0, 500, 2}, // right of the last column: the last
        {1, 0, 1},   {1, 30, 1},  {1, 31, 2},  // scrolled by column 0's width + 1
    };
    for (const Case& c : cases) {
        pane.SetFirstColumn(c.firstColumn);
        EXPECT_EQ(c.column, pane.ColumnAt(c.x)) << "first " << c.firstColumn << " x " << c.x;
    }

    TestGrid empty;
    EXPECT_EQ(-1, MakePane(empty, {}).ColumnAt(0));
}

TEST(GridPaneGeometry, RowsAndVisibleRowCount)
{
    TestGrid grid;
    GridPane& pane = MakePane(grid, {50}, 100, 50);
    EXPECT_EQ(3, pane.GetVisibleRowCount()); // 16-pixel rows in 50 pixels

    struct Case
    {
        int firstRow;
        int y;
        int row;
    } cases[] = {{0, 0, 0}, {0, 15, 0}, {0, 16, 1}, {0, 49, 3}, {2, 0, 2}, {2, 17, 3}};
    for (const Case& c : cases) {
        pane.SetFirstRow(c.firstRow);
        EXPECT_EQ(c.firstRow * 16, pane.GetVOffset());
        EXPECT_EQ(c.row, pane.RowAt(c.y)) << "first " << c.firstRow << " y " << c.y;
    }

    pane.SetRowHeight(20);
    pane.Resize(100, 79);
    EXPECT_EQ(3, pane.GetVisibleRowCount());
    EXPECT_EQ(40, pane.GetVOffset()); // still two rows down
}

TEST(GridPaneGeometry, CellRectangles)
{
    TestGrid grid;
    GridPane& pane = MakePane(grid, {50, 30, 20}, 60, 50); // three visible rows
    struct Case
    {
        int firstColumn;
        int row;
        int column;
        bool visible;
        OWL::TRect rect;
    } cases[] = {
        {0, 0, 0, true, {0, 0, 50, 15}},
        {0, 2, 1, true, {51, 32, 81, 47}},
        {0, 3, 0, false, {}},             // below the visible rows
        {0, 0, 2, false, {}},             // wholly right of the pane
        {0, 1, 7, true, {0, 16, 50, 31}}, // out of range: column 0
        {1, 0, 0, false, {}},             // scrolled out to the left
        {1, 1, 2, true, {31, 16, 51, 31}},
    };
    for (const Case& c : cases) {
        pane.SetFirstColumn(c.firstColumn);
        OWL::TRect rect;
        ASSERT_EQ(c.visible, pane.GetCellRect(c.row, c.column, rect)) << c.row << "," << c.column;
        if (c.visible) {
            EXPECT_EQ(c.rect, rect) << c.row << "," << c.column;
        }
    }

    TestGrid empty;
    OWL::TRect rect;
    EXPECT_FALSE(MakePane(empty, {}).GetCellRect(0, 0, rect));
}

TEST(GridPaneGeometry, FirstColumnLimitsAndVisibleColumns)
{
    struct Case
    {
        int paneWidth;
        int firstColumn; // asked for
        int maxFirst;
        int first;   // what it became
        int offset;  // the new horizontal offset
        int visible; // columns that fit from there
    } cases[] = {
        {200, 2, 0, 0, 0, 3}, // everything fits: no scrolling
        {60, 2, 1, 1, 51, 2}, // the last columns fill the pane from column 1 on
        {60, -4, 1, 0, 0, 1}, // negative counts as 0
        {60, 9, 1, 0, 0, 1},  // past the columns: nothing happens
        {10, 2, 2, 2, 82, 0}, // even the last column does not fit
        {40, 0, 2, 0, 0, 1},  // column 0 counts as visible even when it does not fit
    };
    for (const Case& c : cases) {
        TestGrid grid;
        GridPane& pane = MakePane(grid, {50, 30, 20}, c.paneWidth);
        EXPECT_EQ(c.maxFirst, pane.GetMaxFirstColumn()) << c.paneWidth;
        pane.SetFirstColumn(c.firstColumn);
        EXPECT_EQ(c.first, pane.GetFirstColumn()) << c.paneWidth << " " << c.firstColumn;
        EXPECT_EQ(c.offset, pane.GetHOffset()) << c.paneWidth << " " << c.firstColumn;
        EXPECT_EQ(c.visible, pane.GetVisibleColumnCount()) << c.paneWidth << " " << c.firstColumn;
    }
}

TEST(GridPaneGeometry, DraggedRightEdges)
{
    struct Case
    {
        const char* label;
        int column;
        int right;
        std::vector<int> widths;
        std::vector<int> lefts;
        int leftmostChanged;
    } cases[] = {
        {"widened", 1, 100, {50, 49, 20}, {0, 51, 101}, 51},
        {"narrowed", 1, 60, {50, 9, 20}, {0, 51, 61}, 51},
        {"last narrowed", 2, 90, {50, 30, 8}, {0, 51, 82}, 82},
        // Left of x + 5: the column keeps 5 pixels and pushes the one on its left.
        {"pushes one", 2, 60, {48, 5, 5}, {0, 49, 55}, 0},
        {"pushes two", 2, 40, {28, 5, 5}, {0, 29, 35}, 0},
        // Never past pixel 0: every column keeps its 5 pixels.
        {"stops at 0", 2, 3, {5, 5, 5}, {0, 6, 12}, 0},
        {"first at 0", 0, -20, {5, 30, 20}, {0, 6, 37}, 0},
    };
    for (const Case& c : cases) {
        TestGrid grid;
        GridPane& pane = MakePane(grid, {50, 30, 20});
        pane.SetColumnRightEdge(c.column, c.right);
        EXPECT_EQ(c.widths, Widths(pane)) << c.label;
        EXPECT_EQ(c.lefts, Lefts(pane)) << c.label;
        EXPECT_EQ(c.leftmostChanged, pane.GetLeftmostChanged()) << c.label;
        const GridPane& p = pane;
        EXPECT_EQ(p.GetColumn(2)->Right(), pane.GetLargestRight()) << c.label;
    }
}

TEST(GridPaneGeometry, AColumnOfWidthMinusOneTakesItsTitleWidthPlusTen)
{
    TestGrid grid;
    const KVT::String title(L"Peak amplitude (mV)");
    TVF_Grid::UniformGridColumn column(grid, 0, title, TVF_Grid::UniformGridColumn::kTitleWidth);

    OWL::TScreenDC screen;
    OWL::TSavedDC saved(screen);
    ::SelectObject(screen, grid.GetCellFont().GetGdiHandle());
    SIZE extent{};
    ::GetTextExtentPoint32W(screen, title.CStr(), title.Length(), &extent);
    ASSERT_GT(extent.cx, 40);
    EXPECT_EQ(extent.cx + 10, column.width);

    TVF_Grid::UniformGridColumn given(grid, 1, title, 70);
    EXPECT_EQ(70, given.width);
    EXPECT_EQ(5, given.minimumWidth);
    EXPECT_EQ(0, given.kind);
}

TEST(RowCursor, StepsRowByRowAndByCount)
{
    TVF_Grid::UniformRowPosCursor cursor(0, GridCoord{3, 1}, GridCoord{6, 1}, 16);
    EXPECT_TRUE(cursor.HasMore());
    cursor.Next();
    EXPECT_EQ(16, cursor.top);
    EXPECT_EQ(32, cursor.bottom);
    EXPECT_EQ(4, cursor.current.position);
    EXPECT_EQ(32, cursor.Advance(2));
    EXPECT_EQ(48, cursor.top);
    EXPECT_EQ(64, cursor.bottom);
    EXPECT_EQ(6, cursor.current.position);
    EXPECT_FALSE(cursor.HasMore());

    // A column's cursor starts at its row's place in the scrolled pane.
    TestGrid grid;
    GridPane& pane = MakePane(grid, {50});
    pane.SetRowHeight(20);
    pane.SetFirstRow(1);
    auto made = pane.GetColumn(0)->CreateRowPosCursor(GridCoord{4, 1}, GridCoord{9, 1});
    auto& uniform = dynamic_cast<TVF_Grid::UniformRowPosCursor&>(*made);
    EXPECT_EQ(40, uniform.top); // relative row 3, one row scrolled away
    EXPECT_EQ(60, uniform.bottom);
    EXPECT_EQ(20, uniform.rowHeight);
    int rows = 0;
    for (; made->HasMore(); made->Next())
        ++rows;
    EXPECT_EQ(5, rows);
}

} // namespace
