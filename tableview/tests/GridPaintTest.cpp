// The cell area paints through its renderer only the columns and rows of the invalid
// rectangle; a pane without columns paints white.
#include "tableview/GridRenderer.h"
#include "tableview/RowPosCursor.h"
#include "tableview/tests/GridTestSupport.h"

#include "base/StringStream.h"
#include "platform/owl/DibSection.h"
#include "platform/owl/MemoryDC.h"
#include "tableview/GridSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using grid_test::MakePane;
using grid_test::TestGrid;
using TVF_Grid::GridCell;
using TVF_Grid::GridCoord;

// Records what the pane asks of it; draws each cell one by one.
class RecordingRenderer : public TVF_Grid::GridRenderer
{
public:
    // One DrawCell call as the pane made it, copied so that a test can check it after painting has
    // returned.
    struct Cell
    {
        // Positions count from 1, while SetFirstRow, SetFirstColumn and the columns' ids count
        // from 0: relative row 5 is position 6.
        int row;    // position
        int column; // position
        OWL::TRect rect;
        bool selected;
    };

    // Shares one log with EndPaint, so a test sees the order of the two calls as well as their
    // number.
    void BeginPaint() override { calls.push_back("BeginPaint"); }
    void BeginColumn(const GridCell& cell) override { columnStarts.push_back(cell); }
    // Notes the column and its row range, but draws nothing. The tests expect the pane to go on
    // with a DrawCell call per cell after the true returned here.
    bool DrawColumn(OWL::TDC&, const TVF_Grid::ColumnPaintInfo& info, TVF_Grid::RowPosCursor& cursor,
                    const GridCoord& end, int*, int*) override
    {
        columns.push_back(info);
        // The row range is read through the concrete cursor type. With another kind of cursor the
        // reference cast throws std::bad_cast, which fails the test instead of recording wrong
        // rows.
        auto& rows = dynamic_cast<TVF_Grid::UniformRowPosCursor&>(cursor);
        columnRows.push_back({rows.current.position, rows.end.position, end.position, rows.top});
        return true;
    }
    void SetCellColours(OWL::TDC&, const GridCell&, int32_t, const OWL::TColor*) override { ++colours; }
    void DrawCell(OWL::TDC&, const GridCell& cell, const OWL::TRect& rect, bool selected) override
    {
        cells.push_back({cell.row.position, cell.column.position, rect, selected});
    }
    void EndPaint() override { calls.push_back("EndPaint"); }
    void GetRowHeaderText(const GridCoord& row, KVT::OStringStream& out) override
    {
        // Writes the closing NUL itself, so it counts as part of the text: "Event 2" comes to 8
        // characters.
        out << L"Event " << row.position << L'\0';
    }

    std::vector<std::string> calls;
    std::vector<GridCell> columnStarts;
    std::vector<TVF_Grid::ColumnPaintInfo> columns;
    // First row, cursor end, data end (positions) and the cursor's top pixel of each column.
    std::vector<std::vector<int>> columnRows;
    std::vector<Cell> cells;
    int colours = 0;
};

struct PaintTarget
{
    // The context draws into the bitmap, so dib must stay declared before dc: it is then
    // constructed first and destroyed last.
    PaintTarget(int width, int height) : dib(width, height), dc(dib) {}
    void Fill(uint32_t colour) { std::fill(dib.Bits(), dib.Bits() + dib.Width() * dib.Height(), colour); }
    bool AllWhite()
    {
        ::GdiFlush();
        for (int i = 0; i < dib.Width() * dib.Height(); ++i)
            if ((dib.Bits()[i] & 0xFFFFFFu) != 0xFFFFFFu)
                return false;
        return true;
    }
    OWL::TDibSection dib;
    OWL::TMemoryDC dc;
};

TEST(GridPanePaint, VisitsOnlyTheColumnsAndRowsOfTheInvalidRectangle)
{
    TestGrid grid;
    TVF_Grid::GridPane& pane = MakePane(grid, {50, 30, 20, 40}, 200, 100);
    pane.SetRowCount(20);
    RecordingRenderer renderer;
    pane.SetRenderer(&renderer);
    // Rows 2 and 3 of the second and third columns (positions with the grid's origins).
    grid.GetSelection().SetBlock({{2, 1}, {4, 1}, {2, 1}, {4, 1}});

    PaintTarget target(200, 100);
    pane.PaintCells(target.dc, OWL::TRect(55, 20, 90, 40));

    EXPECT_EQ((std::vector<std::string>{"BeginPaint", "EndPaint"}), renderer.calls);
    // x 55 lies in column 1 (51..81), x 90 in column 2 (82..102).
    ASSERT_EQ(2u, renderer.columns.size());
    EXPECT_EQ(1u, renderer.columns[0].id);
    EXPECT_EQ(51, renderer.columns[0].left);
    EXPECT_EQ(81, renderer.columns[0].right);
    // The clip range spans the pane's whole width of 200, not the invalid 55 to 90.
    EXPECT_EQ(0, renderer.columns[0].clipLeft);
    EXPECT_EQ(200, renderer.columns[0].clipRight);
    EXPECT_EQ(2u, renderer.columns[1].id);
    EXPECT_EQ((GridCell{{2, 1}, {2, 1}}), renderer.columnStarts[0]);
    // Rows floor(20 / 16) = 1 to ceil(40 / 16) + 1 = 4 (relative), the data ending at the same
    // row since the table has more rows.
    EXPECT_EQ((std::vector<int>{2, 5, 5, 16}), renderer.columnRows[0]);

    // Two columns times the three rows 2, 3 and 4, with the colours set once per cell.
    ASSERT_EQ(6u, renderer.cells.size());
    EXPECT_EQ(6, renderer.colours);
    for (const RecordingRenderer::Cell& cell : renderer.cells) {
        EXPECT_GE(cell.row, 2);
        EXPECT_LE(cell.row, 4);
        EXPECT_GE(cell.column, 2);
        EXPECT_LE(cell.column, 3);
        EXPECT_EQ(cell.row < 4 && cell.column < 4, cell.selected) << cell.row << "," << cell.column;
    }
    const RecordingRenderer::Cell& first = renderer.cells[0];
    EXPECT_EQ(2, first.row);
    EXPECT_EQ(2, first.column);
    // The row takes pixels 16 to 32, but the cell ends at 31: the last pixel stays outside it, as
    // does the one between columns 1 and 2 (81 to 82).
    EXPECT_EQ(OWL::TRect(51, 16, 81, 31), first.rect);
}

TEST(GridPanePaint, RowsPastTheRowCountGetNoCells)
{
    TestGrid grid;
    TVF_Grid::GridPane& pane = MakePane(grid, {50}, 100, 100);
    pane.SetRowCount(2);
    RecordingRenderer renderer;
    pane.SetRenderer(&renderer);

    PaintTarget target(100, 100);
    // The rectangle has room for six full rows of 16 pixels, so it is the row count that limits
    // the cells to two.
    pane.PaintCells(target.dc, OWL::TRect(0, 0, 100, 100));
    ASSERT_EQ(1u, renderer.columnRows.size());
    EXPECT_EQ(3, renderer.columnRows[0][2]); // the data ends after two rows
    ASSERT_EQ(2u, renderer.cells.size());
    EXPECT_EQ(2, renderer.cells[1].row);
}

TEST(GridPanePaint, AScrolledPaneStartsAtItsFirstVisibleRowAndColumn)
{
    TestGrid grid;
    TVF_Grid::GridPane& pane = MakePane(grid, {50, 30, 20, 40}, 60, 48);
    pane.SetRowCount(20);
    pane.SetFirstRow(5);
    pane.SetFirstColumn(1);
    RecordingRenderer renderer;
    pane.SetRenderer(&renderer);

    PaintTarget target(60, 48);
    // The ten invalid pixels fall inside the first visible column, 30 wide, so a single column is
    // asked for, and its left edge is 0 despite the hidden column before it.
    pane.PaintCells(target.dc, OWL::TRect(0, 0, 10, 10));
    ASSERT_EQ(1u, renderer.columns.size());
    EXPECT_EQ(1u, renderer.columns[0].id);
    EXPECT_EQ(0, renderer.columns[0].left);
    ASSERT_FALSE(renderer.cells.empty());
    EXPECT_EQ(6, renderer.cells[0].row); // relative row 5
    EXPECT_EQ(OWL::TRect(0, 0, 30, 15), renderer.cells[0].rect);
}

TEST(GridPanePaint, APaneWithoutColumnsPaintsWhiteAndAsksNothing)
{
    TestGrid grid;
    TVF_Grid::GridPane& pane = MakePane(grid, {}, 80, 40);
    pane.SetRowCount(5);
    RecordingRenderer renderer;
    pane.SetRenderer(&renderer);

    PaintTarget target(80, 40);
    // Starting from black proves that the white comes from the paint and not from the bitmap's
    // initial contents.
    target.Fill(0xFF000000u);
    pane.PaintCells(target.dc, OWL::TRect(0, 0, 80, 40));
    EXPECT_TRUE(target.AllWhite());
    // Not even BeginPaint and EndPaint are called.
    EXPECT_TRUE(renderer.calls.empty());
}

TEST(GridRowHeaders, NumbersFromOneOrTheRenderersText)
{
    TestGrid grid;
    TVF_Grid::GridPane& pane = MakePane(grid, {50});
    pane.SetRowCount(3);
    // Everything written, the closing NUL included.
    const auto header = [&](int position) {
        KVT::OStringStream out;
        grid.GetRowHeaderText(GridCoord{position, 1}, out);
        out.flush();
        return std::wstring(out.rdbuf()->Data(), static_cast<size_t>(out.rdbuf()->WrittenCount()));
    };
    // The length is given explicitly, since a string built from the bare literal would stop at the
    // NUL.
    EXPECT_EQ(std::wstring(L"2\0", 2), header(2));
    EXPECT_EQ(L"", header(4)); // past the rows: nothing

    RecordingRenderer renderer;
    pane.SetRenderer(&renderer);
    EXPECT_EQ(std::wstring(L"3\0", 2), header(3)); // until the table view asks for the renderer's
    grid.SetRowHeadersFromRenderer(true);
    EXPECT_EQ(std::wstring(L"Event 2\0", 8), header(2));
    // The recorder would write "Event 4" for any row it is asked about, so the empty text shows
    // that the row count is checked before the renderer's text is used.
    EXPECT_EQ(L"", header(4));
}

} // namespace
