// The panes as windows on the test display: what reaches the screen, and row numbers that
// widen their column.
#include "base/tests/support/WindowShot.h"
#include "tableview/RowNumbersPane.h"
#include "tableview/tests/GridTestSupport.h"

#include "platform/owl/SavedDC.h"
#include "platform/owl/WindowDC.h"

#include <gtest/gtest.h>

#include <cwchar>

namespace {

class ShownGrid : public grid_test::TestGrid
{
public:
    ShownGrid()
    {
        Attr.Style = WS_POPUP | WS_CLIPCHILDREN;
        Attr.X = 100;
        Attr.Y = 100;
        Attr.W = 300;
        Attr.H = 200;
    }
};

class GridPaneWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        grid.SetRowNumberWidth(30);
        ASSERT_TRUE(grid.Create());
        grid.ShowWindow(SW_SHOWNOACTIVATE);
        grid.Layout();
        ASSERT_TRUE(grid.GetPane().IsWindow());
    }

    int CellTextWidth(const wchar_t* text)
    {
        OWL::TScreenDC screen;
        OWL::TSavedDC saved(screen);
        ::SelectObject(screen, grid.GetCellFont().GetGdiHandle());
        return screen.GetTextExtent(text, static_cast<int>(wcslen(text))).cx;
    }

    ShownGrid grid;
};

TEST_F(GridPaneWindow, APaneWithoutColumnsShowsWhite)
{
    TVF_Grid::GridPane& pane = grid.GetPane();
    pane.SetRowCount(5);
    pane.UpdateWindow();
    {
        // Stale pixels that the next paint must cover.
        OWL::TClientDC dc(pane.GetHandle());
        dc.FillSolidRect(pane.GetClientRect(), OWL::TColor(0, 0, 0));
    }
    pane.Invalidate();
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(pane.GetHandle());
    TestSupport::SaveShot(picture, L"grid_pane_without_columns");
    ASSERT_FALSE(picture.IsEmpty());
    ASSERT_GT(picture.Width(), 100);
    for (int y = 0; y < picture.Height(); y += 3)
        for (int x = 0; x < picture.Width(); x += 3)
            ASSERT_EQ(RGB(255, 255, 255), picture.Pixel(x, y)) << x << "," << y;
}

TEST_F(GridPaneWindow, ColumnsShowTheirGridLines)
{
    TVF_Grid::GridPane& pane = grid.GetPane();
    grid.AddColumn(new TVF_Grid::UniformGridColumn(grid, 0, L"A", 50));
    grid.AddColumn(new TVF_Grid::UniformGridColumn(grid, 1, L"B", 40));
    pane.SetRowCount(3);
    pane.Invalidate();
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(pane.GetHandle());
    TestSupport::SaveShot(picture, L"grid_pane_two_columns");
    ASSERT_FALSE(picture.IsEmpty());
    const COLORREF line = ::GetSysColor(COLOR_3DLIGHT);
    ASSERT_NE(RGB(255, 255, 255), line);
    EXPECT_EQ(line, picture.Pixel(50, 40)); // right edge of the first column
    EXPECT_EQ(line, picture.Pixel(91, 40)); // and of the second
    EXPECT_EQ(line, picture.Pixel(20, 15)); // bottom line of the first row
    EXPECT_EQ(RGB(255, 255, 255), picture.Pixel(20, 8));
    EXPECT_EQ(RGB(255, 255, 255), picture.Pixel(70, 24));
}

TEST_F(GridPaneWindow, WideRowNumbersWidenTheirColumn)
{
    TVF_Grid::GridPane& pane = grid.GetPane();
    grid.AddColumn(new TVF_Grid::UniformGridColumn(grid, 0, L"A", 50));
    pane.SetRowCount(200000);
    pane.SetFirstRow(199990);
    grid.SetRowNumberWidth(5);
    grid.Layout();
    TVF_Grid::RowNumbersPane& numbers = grid.GetRowNumbers();
    numbers.Invalidate();
    numbers.UpdateWindow();
    EXPECT_EQ(199990, numbers.GetLastPaintedFirstRow());
    EXPECT_GE(grid.GetRowNumberWidth(), CellTextWidth(L"199991"));
    EXPECT_LE(grid.GetRowNumberWidth(), CellTextWidth(L"200000"));
    // The grid laid itself out again: the row numbers have their new width, kept in their one
    // store, so that the next move of the grid keeps it.
    EXPECT_EQ(grid.GetRowNumberWidth(), numbers.GetClientRect().Width());
    EXPECT_EQ(grid.GetRowNumberWidth(), numbers.GetPreferredWidth());
    TestSupport::SaveWindowShot(grid.GetHandle(), L"grid_wide_row_numbers");
}

} // namespace
