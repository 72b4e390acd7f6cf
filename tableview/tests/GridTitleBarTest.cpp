// The title strip: the band around a column's right edge that starts a resize, the stop at
// the minimum widths, titles dragged onto other columns, and how titles are drawn.
#include "tableview/tests/EventGridTestSupport.h"

#include "base/tests/support/WindowShot.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace {

using event_grid_test::At;
using event_grid_test::EventGridFixture;
using TVF_Grid::GridTitleBar;

using GridTitles = EventGridFixture;

TEST_F(GridTitles, APressThreePixelsLeftOfAnEdgeResizesFourPixelsDoesNot)
{
    MakeGrid(5, 4); // columns 40 wide: right edges at 40, 81, 122, 163
    GridTitleBar& titles = grid.GetTitleBar();
    struct Case
    {
        int x;
        bool resizes;
        int column; // the grabbed column
    };
    // A column reaches to 4 pixels before its right edge; the band around the edge is the edge's.
    const Case cases[] = {{78, true, 1}, {77, false, 2}, {84, true, 1}, {85, false, 2}, {37, true, 0}};
    for (const Case& c : cases) {
        ::SendMessageW(TitleWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(c.x, 5));
        EXPECT_EQ(c.resizes, titles.IsResizing()) << c.x;
        EXPECT_EQ(c.column, titles.GetGrabbedColumn()) << c.x;
        ::SendMessageW(TitleWindow(), WM_LBUTTONUP, 0, At(c.x, 5));
        EXPECT_FALSE(titles.IsResizing());
    }
    // Every press in an edge band was a resize that told its width.
    EXPECT_EQ(3, observer->Count(TVF_Grid::kGridColumnWidthChanged));
}

TEST_F(GridTitles, TheCursorTurnsIntoASizerOverAnEdge)
{
    MakeGrid(5, 4);
    const HCURSOR sizer = ::LoadCursorW(nullptr, IDC_SIZEWE);
    const HCURSOR arrow = ::LoadCursorW(nullptr, IDC_ARROW);
    POINT saved{};
    ::GetCursorPos(&saved);
    for (const auto& [x, cursor] : {std::pair{79, sizer}, std::pair{60, arrow}}) {
        POINT point{x, 5};
        ::ClientToScreen(TitleWindow(), &point);
        ::SetCursorPos(point.x, point.y);
        EXPECT_EQ(TRUE, ::SendMessageW(TitleWindow(), WM_SETCURSOR, reinterpret_cast<WPARAM>(TitleWindow()),
                                       MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)));
        EXPECT_EQ(cursor, ::GetCursor()) << x;
    }
    ::SetCursorPos(saved.x, saved.y);
}

TEST_F(GridTitles, ResizingFollowsTheMouseAndStopsAtTheMinimumWidths)
{
    MakeGrid(5, 4);
    ::SendMessageW(TitleWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(121, 5)); // edge of column 2
    ASSERT_TRUE(grid.GetTitleBar().IsResizing());
    EXPECT_EQ(10, grid.GetTitleBar().GetLowestEdge());
    ::SendMessageW(TitleWindow(), WM_MOUSEMOVE, MK_LBUTTON, At(140, 5));
    EXPECT_EQ(58, Pane().GetColumn(2)->width);
    EXPECT_EQ(141, Pane().GetColumn(3)->x);
    // Far left: the edge stops at the minimum widths of the columns before it, and the column
    // and those left of it keep at least 5 pixels.
    ::SendMessageW(TitleWindow(), WM_MOUSEMOVE, MK_LBUTTON, At(-50, 5));
    for (int i = 0; i < 4; ++i)
        EXPECT_GE(Pane().GetColumn(i)->width, 5) << i;
    EXPECT_EQ(0, Pane().GetColumn(0)->x);
    EXPECT_GE(Pane().GetColumn(2)->x, 0);
    ::SendMessageW(TitleWindow(), WM_LBUTTONUP, 0, At(-50, 5));
    ASSERT_EQ(1, observer->Count(TVF_Grid::kGridColumnWidthChanged));
    EXPECT_EQ(3, observer->events.back().first);
    EXPECT_EQ(Pane().GetColumn(2)->width, observer->events.back().second);
    TestSupport::SaveWindowShot(grid.GetHandle(), L"grid_titles_resized");
}

TEST_F(GridTitles, DroppingATitleMovesItsColumnOnlyOntoAnotherTitle)
{
    grid.SetColumnDrag(true);
    MakeGrid(5, 4);
    const auto drag = [&](int from, int to) {
        ::SendMessageW(TitleWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(from, 5));
        EXPECT_TRUE(grid.GetTitleBar().IsDragging());
        ::SendMessageW(TitleWindow(), WM_MOUSEMOVE, MK_LBUTTON, At(to, 5));
        ::SendMessageW(TitleWindow(), WM_LBUTTONUP, 0, At(to, 5));
        EXPECT_FALSE(grid.GetTitleBar().IsDragging());
    };
    drag(10, 100); // column 0 onto column 2
    ASSERT_EQ(1, observer->Count(TVF_Grid::kGridColumnMoved));
    EXPECT_EQ(1, observer->events.back().first);
    EXPECT_EQ(3, observer->events.back().second);
    drag(10, 250); // right of the last column
    drag(10, 20);  // onto itself: a click on its title
    EXPECT_EQ(1, observer->Count(TVF_Grid::kGridColumnMoved));
    EXPECT_EQ("action", actions.calls.back().what);

    grid.SetColumnLimit({1, 1});
    drag(10, 100);
    EXPECT_EQ(1, observer->Count(TVF_Grid::kGridColumnMoved));
}

TEST_F(GridTitles, APressRightOfTheColumnsClearsTheSelection)
{
    MakeGrid(5, 4);
    ClickTitle(1);
    ASSERT_TRUE(grid.GetSelectionBlock().IsValid());
    ::SendMessageW(TitleWindow(), WM_LBUTTONDOWN, MK_LBUTTON, At(250, 5));
    EXPECT_FALSE(grid.GetSelectionBlock().IsValid());
}

TEST_F(GridTitles, ATitleTooWideStartsAtTheLeftOrGivesWayToItsShortTitle)
{
    MakeGrid(3, 2, 30);
    Pane().GetColumn(0)->title = L"A much too wide title";
    Pane().GetColumn(1)->title = L"Another much too wide title";
    Pane().GetColumn(1)->shortTitle = L"S";
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(TitleWindow());
    TestSupport::SaveShot(picture, L"grid_titles_too_wide");
    ASSERT_FALSE(picture.IsEmpty());
    // Dark text pixels right at the left of column 0; column 1 shows only its short title in
    // the middle, so its left part stays empty.
    const auto darkIn = [&](int left, int right) {
        int dark = 0;
        for (int y = 1; y < picture.Height() - 1; ++y)
            for (int x = left; x < right; ++x)
                dark += GetRValue(picture.Pixel(x, y)) < 80 ? 1 : 0;
        return dark;
    };
    EXPECT_GT(darkIn(1, 6), 0);
    EXPECT_EQ(0, darkIn(32, 40));
    EXPECT_GT(darkIn(40, 54), 0);
}

// Writes "row.column" into each cell in the grid's colours, as a table's renderer would.
class CellTextRenderer : public TVF_Grid::GridRenderer
{
public:
    explicit CellTextRenderer(TVF_Grid::GridControl& grid) : mGrid(grid) {}
    // Cell by cell.
    bool DrawColumn(OWL::TDC&, const TVF_Grid::ColumnPaintInfo&, TVF_Grid::RowPosCursor&,
                    const TVF_Grid::GridCoord&, int*, int*) override
    {
        return true;
    }
    void SetCellColours(OWL::TDC& dc, const TVF_Grid::GridCell& cell, int32_t kind,
                        const OWL::TColor* colour) override
    {
        mGrid.SetCellColours(dc, cell, kind, colour);
    }
    void DrawCell(OWL::TDC& dc, const TVF_Grid::GridCell& cell, const OWL::TRect& rect, bool) override
    {
        const std::wstring text =
            std::to_wstring(cell.row.position) + L"." + std::to_wstring(cell.column.position);
        dc.ExtTextOut(rect.left + 2, rect.top + 1, ETO_CLIPPED | ETO_OPAQUE, &rect, text.c_str(),
                      static_cast<int>(text.size()));
    }

private:
    TVF_Grid::GridControl& mGrid;
};

TEST_F(GridTitles, AGridOfThirtyRowsAndEightColumnsWithASelection)
{
    CellTextRenderer renderer(grid);
    Pane().SetRenderer(&renderer);
    MakeGrid(30, 8, 50, 420, 200);
    grid.GetSelection().SetBlock({{3, 1}, {7, 1}, {2, 1}, {5, 1}});
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(grid.GetHandle());
    TestSupport::SaveShot(picture, L"grid_30x8_selection");
    ASSERT_FALSE(picture.IsEmpty());
    // The selected rows' numbers are shaded, the others raised faces.
    const int titleHeight = grid.GetHeaderFontHeight() + 3;
    const int rowTop = titleHeight + 1;
    EXPECT_EQ(::GetSysColor(COLOR_BTNSHADOW), picture.Pixel(4, rowTop + 2 * 16 + 8));
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), picture.Pixel(4, rowTop + 8 * 16 + 8));
    // A selected cell's background is the highlight, the others white.
    const int cellLeft = 31;
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), picture.Pixel(cellLeft + 51 + 48, rowTop + 2 * 16 + 14));
    EXPECT_EQ(RGB(255, 255, 255), picture.Pixel(cellLeft + 48, rowTop + 2 * 16 + 14));
    EXPECT_TRUE(grid.GetVScrollBar().IsWindowVisible());
    Pane().SetRenderer(nullptr);
}

} // namespace
