// The grid's printout: its page layout as a table of cases, and whole grids printed through the
// stand-in host's print service into metafiles (titles, rules, row numbers, rows continued on
// later pages, a selection printed over several pages).
#include "tableview/GridPrintout.h"
#include "tableview/TVF_Renderer.h"
#include "tableview/tests/FakeTableClient.h"
#include "tableview/tests/GridTestSupport.h"

#include "base/StringStream.h"
#include "base/tests/support/WindowShot.h"
#include "host/app/PrintService.h"
#include "platform/owl/MemoryDC.h"
#include "tableview/GridSelection.h"
#include "tableview/RowPosCursor.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using grid_test::TestGrid;
using table_test::FakeTableClient;
using TVF_Grid::GridCoord;
using TVF_Grid::LayOutPrintPages;
using TVF_Grid::PrintPageLayout;

TEST(GridPrintLayout, PagesAcrossAndDown)
{
    struct Case
    {
        const char* name;
        int32_t rows;
        int32_t rowNumberWidth;
        std::vector<int32_t> widths;
        int32_t across;
        int32_t down;
        std::vector<int32_t> lastPages;
    };
    // Pages 1000 × 1000, rows 30 high, header font 10 high: 32 rows on the first page, 33 on
    // the later ones.
    const Case cases[] = {
        {"fitting", 20, 50, {100, 100, 100}, 1, 1, {0, 0, 0}},
        {"next page", 20, 0, {600, 600, 300}, 2, 1, {0, 1, 1}},
        // A wide column leaves a page less than half used and spills over two more.
        {"too wide", 20, 50, {300, 2500, 100}, 4, 1, {0, 3, 3}},
        // More than half used: the wide column starts where it is.
        {"wide on a used page", 20, 0, {600, 1500}, 3, 1, {0, 2}},
        // 32 + 33 rows hold 65: the 66th needs a third page.
        {"66 rows", 66, 0, {100}, 1, 3, {0}},
        {"65 rows", 65, 0, {100}, 1, 2, {0}},
        {"empty", 0, 0, {100}, 1, 1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PrintPageLayout layout =
            LayOutPrintPages(1000, 1000, 30, 10, c.rows, c.rowNumberWidth, c.widths);
        EXPECT_EQ(32, layout.rowsOnFirstPage);
        EXPECT_EQ(33, layout.rowsPerPage);
        EXPECT_EQ(c.across, layout.pagesAcross);
        EXPECT_EQ(c.down, layout.pagesDown);
        EXPECT_EQ(c.lastPages, layout.lastPageOfColumn);
    }
    const PrintPageLayout wide = LayOutPrintPages(1000, 1000, 30, 10, 1, 50, {300, 2500, 100});
    EXPECT_EQ(0, wide.FirstColumnOfPage(0));
    EXPECT_EQ(1, wide.FirstColumnOfPage(1));
    EXPECT_EQ(1, wide.FirstColumnOfPage(3));
    EXPECT_EQ(3, wide.FirstColumnOfPage(4));
    EXPECT_EQ(32, wide.FirstRowOfPage(1));
    EXPECT_EQ(65, wide.FirstRowOfPage(2));
}

// Remembers, per printed page, the rows and texts it drew and the row headers asked of it.
class PageRecordingRenderer : public TVF_Renderer
{
public:
    using TVF_Renderer::TVF_Renderer;
    bool DrawColumn(OWL::TDC& dc, const TVF_Grid::ColumnPaintInfo& info, TVF_Grid::RowPosCursor& rows,
                    const GridCoord& end, int* maxTextWidth, int* lastY) override
    {
        firstRows.push_back(dynamic_cast<TVF_Grid::UniformRowPosCursor&>(rows).current.position);
        return TVF_Renderer::DrawColumn(dc, info, rows, end, maxTextWidth, lastY);
    }
    int DrawCellText(OWL::TDC& dc, const OWL::TRect& rect, const KVT::String& text, LONG style) override
    {
        texts.emplace_back(text.CStr());
        return TVF_Renderer::DrawCellText(dc, rect, text, style);
    }
    void GetRowHeaderText(const GridCoord& row, KVT::OStringStream& out) override
    {
        ++rowHeaders;
        TVF_Renderer::GetRowHeaderText(row, out);
    }
    void Clear()
    {
        firstRows.clear();
        texts.clear();
        rowHeaders = 0;
    }

    std::vector<int32_t> firstRows;
    std::vector<std::wstring> texts;
    int rowHeaders = 0;
};

// Draws the pages one by one, as the print service does, and keeps what each one asked.
class PagesSeen : public TVF_Grid::GridPrintout
{
public:
    PagesSeen(ITableDataManager* data, TestGrid& grid, PageRecordingRenderer& renderer)
        : GridPrintout(nullptr, data, kTvfMainSection, grid, renderer, L"Grid print", true, true),
          mRenderer(renderer)
    {
    }
    void DrawPage(int page, OWL::TDC& dc, void* clip) override
    {
        mRenderer.Clear();
        GridPrintout::DrawPage(page, dc, clip);
        seen.push_back(Page{mRenderer.firstRows, mRenderer.texts, mRenderer.rowHeaders});
    }
    struct Page
    {
        std::vector<int32_t> firstRows;
        std::vector<std::wstring> texts;
        int rowHeaders;
    };
    std::vector<Page> seen;

private:
    PageRecordingRenderer& mRenderer;
};

class GridPrintoutTest : public testing::Test
{
protected:
    GridPrintoutTest() : renderer(new PageRecordingRenderer(grid))
    {
        renderer->AddRef();
        Host::ThePrintService().ClearJobs();
    }
    ~GridPrintoutTest() override
    {
        Host::ThePrintService().SetPage(OWL::TRect(0, 0, 0, 0));
        renderer->ReleaseSources();
        renderer->Release();
    }
    void Fill(LONG columns, LONG rows)
    {
        client.columns = columns;
        client.rows = rows;
        for (uint32_t column = 1; column < static_cast<uint32_t>(columns); ++column) {
            client.texts[MakeTableCell(column, 0)] = L"Col " + std::to_wstring(column);
            client.styles[MakeTableCell(column, 0)] = 0x10;
            for (uint32_t row = 1; row < static_cast<uint32_t>(rows); ++row)
                client.texts[MakeTableCell(column, row)] = L"r" + std::to_wstring(row);
        }
        for (uint32_t row = 1; row < static_cast<uint32_t>(rows); ++row)
            client.texts[MakeTableCell(0, row)] = std::to_wstring(row);
        renderer->SetSources(nullptr, &client, &client, kTvfMainSection);
        renderer->Reload();
    }
    // Prints through the stand-in's print service; the printout's own record of its pages.
    std::vector<PagesSeen::Page> Print(const OWL::TRect& page)
    {
        Host::ThePrintService().SetPage(page);
        auto* printout = new PagesSeen(&client, grid, *renderer);
        EXPECT_TRUE(grid.IsPrinting());
        EXPECT_EQ(S_OK, Host::ThePrintService().Print(static_cast<IHUXPrintoutEx*>(printout), 1));
        layout = printout->GetLayout();
        rowHeight = printout->GetRowHeight();
        std::vector<PagesSeen::Page> seen = printout->seen;
        printout->Release();
        EXPECT_FALSE(grid.IsPrinting());
        return seen;
    }
    void SavePage(size_t index, const OWL::TRect& page, const std::wstring& name)
    {
        const Host::PrintJob& job = Host::ThePrintService().Jobs().back();
        ASSERT_LT(index, job.pages.size());
        TestSupport::WindowPicture picture(page.Width(), page.Height());
        OWL::TMemoryDC dc;
        dc.SelectObject(picture.Bitmap());
        ::PatBlt(dc, 0, 0, page.Width(), page.Height(), WHITENESS);
        const RECT all{0, 0, page.Width(), page.Height()};
        ::PlayEnhMetaFile(dc, job.pages[index]->Get(), &all);
        ::GdiFlush();
        dc.RestoreObjects();
        TestSupport::SaveShot(picture, name);
        lastPicture = std::make_unique<TestSupport::WindowPicture>(std::move(picture));
    }
    int DarkPixels(int left, int top, int right, int bottom) const
    {
        int dark = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                dark += GetRValue(lastPicture->Pixel(x, y)) < 100;
        return dark;
    }

    TestGrid grid;
    FakeTableClient client;
    PageRecordingRenderer* renderer;
    PrintPageLayout layout;
    int32_t rowHeight = 0;
    std::unique_ptr<TestSupport::WindowPicture> lastPicture;
};

TEST_F(GridPrintoutTest, RowsContinueDownThePagesWithNumbersOnTheFirstColumnOnly)
{
    Fill(6, 41); // 5 data columns, 40 data rows
    const OWL::TRect page(0, 0, 300, 400);
    const std::vector<PagesSeen::Page> pages = Print(page);
    const Host::PrintJob& job = Host::ThePrintService().Jobs().back();
    EXPECT_EQ(L"Grid print", job.title);
    ASSERT_GE(layout.pagesAcross, 2);
    ASSERT_GE(layout.pagesDown, 2);
    EXPECT_EQ(layout.pagesAcross * layout.pagesDown, job.pageCount);
    ASSERT_EQ(static_cast<size_t>(job.pageCount), pages.size());
    EXPECT_EQ(job.pages.size(), pages.size());
    EXPECT_GE(layout.rowsOnFirstPage + layout.rowsPerPage * (layout.pagesDown - 1), 40);

    for (int p = 0; p < job.pageCount; ++p) {
        SCOPED_TRACE(p);
        const int across = p % layout.pagesAcross;
        const int down = p / layout.pagesAcross;
        const int32_t firstRow = down == 0 ? 0 : layout.rowsOnFirstPage + layout.rowsPerPage * (down - 1);
        ASSERT_FALSE(pages[p].firstRows.empty());
        for (int32_t first : pages[p].firstRows)
            EXPECT_EQ(1 + firstRow, first);
        // The page's cells are those of its rows.
        EXPECT_EQ(L"r" + std::to_wstring(firstRow + 1), pages[p].texts.front());
        const int rowsHere = std::min(40 - firstRow, down == 0 ? layout.rowsOnFirstPage : layout.rowsPerPage);
        EXPECT_EQ(across == 0 ? rowsHere : 0, pages[p].rowHeaders);
    }

    // The title band (two cell-font heights) heads the first page row only.
    SavePage(0, page, L"grid_print_page_0");
    EXPECT_GT(DarkPixels(60, 0, 300, rowHeight), 20) << "column titles";
    EXPECT_EQ(0, DarkPixels(0, 0, 40, rowHeight)) << "no row number in the title band";
    EXPECT_GT(DarkPixels(0, 2 * rowHeight, 40, 5 * rowHeight), 20) << "row numbers";
    // Later pages down start with their rows at the top.
    SavePage(static_cast<size_t>(layout.pagesAcross), page, L"grid_print_page_down_1");
    EXPECT_GT(DarkPixels(0, 2, 40, rowHeight), 10);
    // The rules: one along the top of every row, across the columns.
    EXPECT_GT(DarkPixels(60, 5 * rowHeight, 250, 5 * rowHeight + 2), 150);
    // Each row's number stands on its row, on the line of the row's texts: between the row's
    // rules, its digits' foot on the foot of the row's "r" (the base line they share).
    SavePage(0, page, L"grid_print_page_0");
    std::vector<std::pair<int, int>> rules; // the first and last row of each rule's line
    for (int y = rowHeight; y < page.Height(); ++y)
        if (DarkPixels(60, y, 250, y + 1) > 150) {
            if (!rules.empty() && rules.back().second == y - 1)
                rules.back().second = y;
            else
                rules.emplace_back(y, y);
        }
    ASSERT_GE(rules.size(), 6u);
    const auto inkFoot = [&](int left, int right, int top, int bottom) {
        int foot = -1;
        for (int y = top; y < bottom; ++y)
            if (DarkPixels(left, y, right, y + 1) > 0)
                foot = y;
        return foot;
    };
    for (size_t k = 0; k + 1 < 6; ++k) {
        SCOPED_TRACE(k);
        const int top = rules[k].second + 1, bottom = rules[k + 1].first - 2;
        const int number = inkFoot(6, 34, top, bottom);
        const int text = inkFoot(62, 100, top, bottom);
        ASSERT_GE(number, 0) << "the row's number between its rules";
        ASSERT_GE(text, 0);
        EXPECT_NEAR(text, number, 1) << "on the line of the row's text";
    }
    // A later page across starts at its left edge with the column's rule, without row numbers.
    SavePage(1, page, L"grid_print_page_across_1");
    EXPECT_GE(DarkPixels(0, 3 * rowHeight, 2, 6 * rowHeight), 3 * rowHeight);
}

TEST_F(GridPrintoutTest, ColumnTitlesStartClearOfTheirColumnsRules)
{
    Fill(4, 5);
    const OWL::TRect page(0, 0, 450, 400);
    Print(page);
    ASSERT_EQ(1, layout.pagesAcross);
    SavePage(0, page, L"grid_print_titles");
    // In the title band's rows that hold the titles' letters (under its frame's top line): a
    // column dark over all of them is a column's rule, any other dark pixel is a letter.
    const int top = 2, bottom = rowHeight;
    const auto darkRows = [&](int x) { return DarkPixels(x, top, x + 1, bottom); };
    std::vector<std::pair<int, int>> rules; // first and last x of each rule
    for (int x = 0; x < page.Width(); ++x)
        if (darkRows(x) == bottom - top) {
            if (!rules.empty() && rules.back().second == x - 1)
                rules.back().second = x;
            else
                rules.emplace_back(x, x);
        }
    ASSERT_EQ(4u, rules.size()) << "three columns' left rules and the last one's right";
    for (size_t k = 0; k + 1 < rules.size(); ++k) {
        SCOPED_TRACE(k);
        int ink = -1;
        for (int x = rules[k].second + 1; x < rules[k + 1].first && ink < 0; ++x)
            if (darkRows(x) > 0)
                ink = x;
        ASSERT_GE(ink, 0) << "the title is printed";
        EXPECT_GE(ink - rules[k].second - 1, 3) << "blank columns between the rule and the title";
    }
}

TEST_F(GridPrintoutTest, SelectionPrintedOverSeveralPagesGoesOnFromItsRows)
{
    Fill(2, 101);
    grid.GetSelection().SetBlock(
        TVF_Grid::CellBlock{GridCoord{11, 1}, GridCoord{71, 1}, GridCoord{1, 1}, GridCoord{2, 1}});
    const std::vector<PagesSeen::Page> pages = Print(OWL::TRect(0, 0, 300, 400));
    // 60 selected rows; the grid shows all 100 again afterwards.
    EXPECT_EQ(100, grid.GetPane().GetRowCount());
    ASSERT_GE(pages.size(), 2u);
    std::vector<std::wstring> printed;
    for (const PagesSeen::Page& page : pages)
        printed.insert(printed.end(), page.texts.begin(), page.texts.end());
    std::vector<std::wstring> expected;
    for (int row = 11; row < 71; ++row)
        expected.push_back(L"r" + std::to_wstring(row));
    // The cells of the rows beyond the selection on the last page are blank.
    printed.resize(std::min(printed.size(), expected.size()));
    EXPECT_EQ(expected, printed);
    grid.GetSelection().Clear();
}

TEST_F(GridPrintoutTest, UnsetTrailingRowsAreNotPrinted)
{
    Fill(2, 11);
    for (uint32_t row = 8; row < 11; ++row)
        client.styles[MakeTableCell(1, row)] = 0x80;
    const std::vector<PagesSeen::Page> pages = Print(OWL::TRect(0, 0, 300, 2000));
    ASSERT_EQ(1u, pages.size());
    EXPECT_EQ(7, pages[0].rowHeaders);
    ASSERT_GE(pages[0].texts.size(), 10u);
    EXPECT_EQ(L"r7", pages[0].texts[6]);
    EXPECT_EQ(L"", pages[0].texts[7]);
}

} // namespace
