// The table renderer over a fake client: the grid's columns, the texts and colours of the drawn
// cells, printing, the text of a block, the Data Sheet copy and the grid's pixel map.
#include "tableview/TVF_PixMap.h"
#include "tableview/TVF_Renderer.h"
#include "platform/hostapi/ComRef.h"
#include "tableview/tests/FakeTableClient.h"
#include "tableview/tests/GridTestSupport.h"
#include "tableview/tests/TableTestSheet.h"

#include "base/StringStream.h"
#include "host/DataDocumentFactory.h"
#include "host/data/DataFile.h"
#include "host/data/Recording.h"
#include "host/tests/HostEnvironment.h"
#include "hostclient/TypeIdClass.h"
#include "platform/owl/DibSection.h"
#include "platform/owl/MemoryDC.h"
#include "tableview/RowPosCursor.h"
#include "tableview/GridSelection.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

using grid_test::TestGrid;
using table_test::FakeDataSheet;
using table_test::FakeTableClient;
using TVF_Grid::GridCoord;

// Stands in for the store of column widths: position 1 answers 41 and position 3 answers 43, while
// position 2 fails so that a reload has to fall back on its default width. Moves and new widths
// are accepted and forgotten.
class FakeColumnWidths : public ITableViewMgrInternal
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        // The comma operator clears the out pointer first and then yields E_NOINTERFACE, so a
        // caller never sees a stale pointer.
        return *out = nullptr, E_NOINTERFACE;
    }
    // Fixed counts: the object is a plain member of the fixture, and its life does not depend on
    // AddRef and Release.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE MoveColumn(LONG, LONG, LONG) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetColumnWidth(LONG, LONG position, LONG* width) override
    {
        // Column 2's width cannot be given.
        if (position == 2)
            return E_FAIL;
        *width = 40 + position;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetColumnWidth(LONG, LONG, LONG) override { return S_OK; }
};

// Records each cell text it draws.
class RecordingTableRenderer : public TVF_Renderer
{
public:
    using TVF_Renderer::TVF_Renderer;
    // Notes the text first and then lets the base class paint it, so a test can check both the
    // strings and the pixels of the same drawing.
    int DrawCellText(OWL::TDC& dc, const OWL::TRect& rect, const KVT::String& text, LONG style) override
    {
        drawn.emplace_back(text.CStr(), static_cast<size_t>(text.Length()));
        return TVF_Renderer::DrawCellText(dc, rect, text, style);
    }
    // One entry for each call of DrawCellText, blank texts included. An empty vector therefore
    // means that no cell was drawn, which differs from cells drawn blank. Draw clears it before
    // each run.
    std::vector<std::wstring> drawn;
};

// Key of a cell in the fake client's maps, column first. Row 0 holds the titles and column 0 the
// row headers, so data column id 0 lies in table column 1 and the first data row in table row 1.
ULONGLONG Cell(uint32_t column, uint32_t row)
{
    return MakeTableCell(column, row);
}

// Joins a windowless grid, a fake table and fake widths to a renderer that records its texts. A
// test sets the table's size with Use, calls Reload to build the pane's columns, and then draws or
// writes text. Cell texts may be set after Reload, but titles must be there before it.
class RendererTest : public testing::Test
{
protected:
    RendererTest() : renderer(new RecordingTableRenderer(grid))
    {
        renderer->AddRef();
        // Progress is reported in percent and ends at 100, so a limit of 101 is never reached and
        // nothing is cancelled. The progress belongs to the shared host, so each test starts by
        // setting it.
        HostTests::TheHost().GetProgress().SetCancelAt(101);
    }
    ~RendererTest() override
    {
        // The sources are members of this fixture. The destructor's body runs before the members
        // are destroyed, so the renderer lets go of them while they still exist.
        renderer->ReleaseSources();
        renderer->Release();
    }

    // Both counts include the titles' row and the row headers' column: Use(4, 5) gives 3 data
    // columns and 4 data rows. The pane follows only at the next Reload.
    void Use(LONG columns, LONG rows)
    {
        client.columns = columns;
        client.rows = rows;
        renderer->SetSources(&widths, &client, &client, kTvfMainSection);
    }
    // Draws data column id over the data rows first to end (relative) into a small picture.
    std::vector<std::wstring> Draw(uint32_t id, int first, int end, OWL::TDibSection* into = nullptr)
    {
        // Used when the caller passes no picture of its own, as in the tests that look at the
        // texts alone.
        OWL::TDibSection own(120, 200);
        OWL::TDibSection& dib = into ? *into : own;
        OWL::TMemoryDC dc;
        dc.SelectObject(dib.GetHandle());
        renderer->drawn.clear();
        // Grid rows count from 1 and the end is exclusive, hence the + 1 on both. Draw(0, 0, 2)
        // covers rows 1 and 2, the first at y 0 and the second 16 pixels lower.
        TVF_Grid::UniformRowPosCursor cursor(0, GridCoord{first + 1, 1}, GridCoord{end + 1, 1}, 16);
        const TVF_Grid::ColumnPaintInfo info{id, 0, 100, 0, 120};
        int lastY = -1;
        EXPECT_TRUE(renderer->DrawColumn(dc, info, cursor, GridCoord{end + 1, 1}, nullptr, &lastY));
        // Takes the picture out of the DC again, so that a caller who passed its own can read the
        // pixels afterwards.
        dc.RestoreObjects();
        return renderer->drawn;
    }
    // Returns what WriteSelectionText writes for the rows from first up to, but not including,
    // end.
    std::wstring Text(GridCoord first, GridCoord end, bool rowNumbers, bool header, const wchar_t* separator,
                      bool quote = false)
    {
        std::wostringstream out;
        renderer->WriteSelectionText(out, first, end, rowNumbers, header, separator, quote);
        return out.str();
    }

    // Declared before renderer because the constructor's initializer hands the grid to it, and
    // members are built in the order of their declaration.
    TestGrid grid;
    FakeTableClient client;
    FakeColumnWidths widths;
    RecordingTableRenderer* renderer;
};

TEST_F(RendererTest, ReloadBuildsTitledColumnsWithStoredWidths)
{
    Use(4, 5);
    client.texts[Cell(1, 0)] = L"Height";
    // Style 0x10 makes the text of row 0 a title; column 3 below goes without it and ends up with
    // an empty one.
    client.styles[Cell(1, 0)] = 0x10;
    client.texts[Cell(2, 0)] = L"Width";
    client.styles[Cell(2, 0)] = 0x10;
    // A header text without the header style is no title.
    client.texts[Cell(3, 0)] = L"Hidden";
    renderer->Reload();

    TVF_Grid::GridPane& pane = grid.GetPane();
    ASSERT_EQ(pane.GetColumnCount(), 3);
    EXPECT_EQ(renderer->GetEntryCount(), 3u);
    const wchar_t* titles[] = {L"Height", L"Width", L""};
    // Positions 1 and 3 get 40 + position; position 2 gets the default because its width query
    // fails.
    const int32_t expectedWidths[] = {41, TVF_Renderer::kDefaultColumnWidth, 43};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(pane.GetColumn(i)->title.CStr(), titles[i]);
        EXPECT_STREQ(pane.GetColumn(i)->shortTitle.CStr(), titles[i]);
        EXPECT_EQ(pane.GetColumn(i)->width, expectedWidths[i]);
    }
    EXPECT_EQ(pane.GetRowCount(), 4);

    // A reload after the table lost its data columns: one blank column of the default width.
    Use(1, 1);
    renderer->Reload();
    ASSERT_EQ(pane.GetColumnCount(), 1);
    EXPECT_STREQ(pane.GetColumn(0)->title.CStr(), L"");
    EXPECT_EQ(pane.GetColumn(0)->width, TVF_Renderer::kDefaultColumnWidth);
    // The blank column exists in the pane only; the renderer has no entry behind it.
    EXPECT_EQ(renderer->GetEntryCount(), 0u);
    EXPECT_EQ(pane.GetRowCount(), 0);
}

TEST_F(RendererTest, CellTextsFollowTheirStyles)
{
    // Cells of style 0x8 hold a key into this list, so the text 3 can be shown as Vm.
    grid.GetChoiceList()[3] = L"Vm";
    struct Case
    {
        const wchar_t* text;
        LONG style;
        const wchar_t* shown;
    };
    // Read with the styles: 0x8 looks the text up as a channel, and shows the name only together
    // with 0x2; 0x80 on such a cell asks for a selection instead, whatever 0x2 says. A key that is
    // negative, unknown or no number gives a blank. Without 0x8, 0x1000 indents by three spaces,
    // 0x100 blanks the text, and 0x80 leaves it as it is.
    const Case cases[] = {
        {L"3", 0x8 | 0x2, L"Vm"},
        {L"3", 0x8, L""},
        {L"3", 0x8 | 0x2 | 0x80, L"<Select Channel>"},
        {L"3", 0x8 | 0x80, L"<Select Channel>"},
        {L"-1", 0x8 | 0x2, L""},
        {L"7", 0x8 | 0x2, L""}, // no such channel
        {L"x", 0x8 | 0x2, L""},
        {L"12.5", 0x1000, L"   12.5"},
        {L"12.5", 0x100, L""},
        {L"12.5", 0x80, L"12.5"},
        {L"12.5", 0, L"12.5"},
    };
    const LONG rows = static_cast<LONG>(std::size(cases));
    Use(2, rows + 1);
    // The reload comes before the cells are filled: the drawing reads texts and styles from the
    // client at the time it runs.
    renderer->Reload();
    for (LONG i = 0; i < rows; ++i) {
        client.texts[Cell(1, static_cast<uint32_t>(i + 1))] = cases[i].text;
        client.styles[Cell(1, static_cast<uint32_t>(i + 1))] = cases[i].style;
    }
    const std::vector<std::wstring> drawn = Draw(0, 0, rows);
    ASSERT_EQ(drawn.size(), static_cast<size_t>(rows));
    for (LONG i = 0; i < rows; ++i)
        EXPECT_EQ(drawn[static_cast<size_t>(i)], cases[i].shown)
            << cases[i].text << " style " << cases[i].style;

    // Past the loaded columns, or from a row past the data, nothing is drawn.
    EXPECT_TRUE(Draw(1, 0, rows).empty());
    // Starts at the first row past the data, so not even blanks are recorded. The next check
    // starts one row earlier and gets the last text plus one blank.
    EXPECT_TRUE(Draw(0, rows, rows + 2).empty());
    // Rows past the data below drawn rows are blank.
    EXPECT_EQ(Draw(0, rows - 1, rows + 1), std::vector<std::wstring>({L"12.5", L""}));
}

TEST_F(RendererTest, UnsetCellsAreGreyAndMarkedCellsOrange)
{
    Use(2, 3);
    renderer->Reload();
    // Four wide letters give enough strokes in the pure text colour for the pixel counts below.
    client.texts[Cell(1, 1)] = L"WWWW";
    client.styles[Cell(1, 1)] = 0x80;
    client.texts[Cell(1, 2)] = L"WWWW";
    client.styles[Cell(1, 2)] = 0x4000;
    OWL::TDibSection dib(120, 200);
    Draw(0, 0, 2, &dib);
    // Counts the pixels of one colour in a row's band. A COLORREF keeps red in its lowest byte,
    // the picture's pixels keep blue there, so the bytes are swapped before comparing: RGB(230,
    // 78, 28) is sought as 0xE64E1C. The mask drops the unused top byte.
    auto count = [&](int top, COLORREF colour) {
        int found = 0;
        // Looks at 15 of the row's 16 lines, so nothing of the next row is counted.
        for (int y = top; y < top + 15; ++y)
            for (int x = 0; x < 100; ++x)
                found +=
                    (dib.Row(y)[x] & 0xFFFFFFu) == ((uint32_t{GetRValue(colour)} << 16) |
                                                    (uint32_t{GetGValue(colour)} << 8) | GetBValue(colour));
        return found;
    };
    EXPECT_GT(count(0, RGB(128, 128, 128)), 10);
    EXPECT_GT(count(16, RGB(230, 78, 28)), 10);
    // No black in the first row: the unset cell's text is drawn in grey instead of the normal
    // colour, not over it.
    EXPECT_EQ(count(0, RGB(0, 0, 0)), 0);
}

TEST_F(RendererTest, PrintingDropsUnsetTrailingRowsAndUnsetColumns)
{
    Use(3, 6);
    renderer->Reload();
    for (uint32_t row = 1; row < 6; ++row) {
        client.texts[Cell(1, row)] = L"r" + std::to_wstring(row);
        client.texts[Cell(2, row)] = L"s" + std::to_wstring(row);
    }
    // The last two rows are not set yet, and the second column not at all.
    client.styles[Cell(1, 4)] = 0x80;
    client.styles[Cell(1, 5)] = 0x80;
    // Only the cell in the first data row of column 2 is marked, and that is enough for printing
    // to leave the whole column out.
    client.styles[Cell(2, 1)] = 0x80;
    client.styles[Cell(1, 2)] = 0x80;

    // On the screen the unset cells still show their texts; the difference comes from SetPrinting
    // alone.
    EXPECT_EQ(Draw(0, 0, 5), std::vector<std::wstring>({L"r1", L"r2", L"r3", L"r4", L"r5"}));
    grid.SetPrinting(true);
    // Row 2 is unset inside the data: printed blank; rows 4 and 5 are dropped.
    EXPECT_EQ(Draw(0, 0, 5), std::vector<std::wstring>({L"r1", L"", L"r3", L"", L""}));
    // A column left out records nothing at all, unlike the dropped rows above, which are still
    // drawn as blanks.
    EXPECT_TRUE(Draw(1, 0, 5).empty());
    grid.SetPrinting(false);
}

// The header of grid row n is the text of table column 0 in row n. Style 0x1000 indents it by
// three spaces, as it does for data cells.
TEST_F(RendererTest, RowHeaderTexts)
{
    Use(2, 3);
    client.texts[Cell(0, 1)] = L"1";
    client.texts[Cell(0, 2)] = L"Mean";
    client.styles[Cell(0, 2)] = 0x1000;
    for (const auto& [row, expected] : {std::pair{1, std::wstring(L"1")}, {2, std::wstring(L"   Mean")}}) {
        KVT::OStringStream out;
        renderer->GetRowHeaderText(GridCoord{row, 1}, out);
        const KVT::String text = out.GetString();
        EXPECT_EQ(std::wstring(text.CStr(), static_cast<size_t>(text.Length())), expected);
    }
}

// Adds a small table for the text and Data Sheet tests: three data rows under the titles Time,
// Channel and Note. Its cells cover a comma, quotes, a channel key, a missing channel and a cell
// not set yet.
class RendererTextTest : public RendererTest
{
protected:
    RendererTextTest()
    {
        grid.GetChoiceList()[2] = L"Vm";
        Use(4, 4);
        const wchar_t* cells[4][4] = {{L"", L"Time", L"Channel", L"Note"},
                                      {L"1", L"0.5", L"2", L"a,b"},
                                      {L"2", L"1.5", L"2", L"say \"hi\""},
                                      {L"3", L"2.5", L"", L"c"}};
        for (uint32_t row = 0; row < 4; ++row)
            for (uint32_t column = 0; column < 4; ++column)
                client.texts[Cell(column, row)] = cells[row][column];
        // Starts at column 1: the corner cell keeps no header style.
        for (uint32_t column = 1; column < 4; ++column)
            client.styles[Cell(column, 0)] = 0x10;
        // Style 0x8 without 0x2 would be drawn blank, but the written text still gives the
        // channel's name: key 2 becomes Vm. The third row's key is empty and gives an empty field.
        for (uint32_t row = 1; row < 4; ++row)
            client.styles[Cell(2, row)] = 0x8;
        // Not set yet: written empty.
        client.styles[Cell(3, 3)] = 0x80;
        // Comes after the titles and their styles, which the reload turns into the pane's columns.
        renderer->Reload();
    }
};

// Unset coordinates stand for the whole table. A start row of -1 does the same and overrides the
// end: with an end of 2 all three rows are still written. Otherwise the end is exclusive and
// clipped, so 2 to 9 gives rows 2 and 3.
TEST_F(RendererTextTest, WholeTableWithEveryLineClosed)
{
    EXPECT_EQ(Text(TVF_Grid::kUnsetCoord, TVF_Grid::kUnsetCoord, false, true, L"\t"),
              L"Time\tChannel\tNote\r\n0.5\tVm\ta,b\r\n1.5\tVm\tsay \"hi\"\r\n2.5\t\t\r\n");
    // Row numbers lead each line; the corner has no header style; the separator is not quoted.
    EXPECT_EQ(Text(GridCoord{-1, 1}, GridCoord{2, 1}, true, false, L","),
              L"1,0.5,Vm,a,b\r\n2,1.5,Vm,say \"hi\"\r\n3,2.5,,\r\n");
    // A block of the data rows, an end past the data clipped to it.
    EXPECT_EQ(Text(GridCoord{2, 1}, GridCoord{9, 1}, false, false, L";"), L"1.5;Vm;say \"hi\"\r\n2.5;;\r\n");
}

TEST_F(RendererTextTest, CsvCellsAreQuotedWhenAsked)
{
    // A date with a comma in it: quoted when the separator is a comma, left bare when it is a
    // semicolon. Quotes inside a quoted cell are doubled.
    client.texts[Cell(1, 1)] = L"1/2/2026, 10:00";
    EXPECT_EQ(
        Text(TVF_Grid::kUnsetCoord, TVF_Grid::kUnsetCoord, false, true, L",", true),
        L"Time,Channel,Note\r\n\"1/2/2026, 10:00\",Vm,\"a,b\"\r\n1.5,Vm,\"say \"\"hi\"\"\"\r\n2.5,,\r\n");
    // With another separator only what holds that separator or a quote is quoted.
    EXPECT_EQ(Text(GridCoord{1, 1}, GridCoord{2, 1}, false, false, L";", true),
              L"1/2/2026, 10:00;Vm;a,b\r\n");
}

TEST_F(RendererTextTest, SelectedColumnsOnly)
{
    // The block gives rows 1 to 3 and then columns 2 to 4, ends exclusive. The selected columns
    // limit the text to Channel and Note, header included, though the call itself names rows only.
    grid.GetSelection().SetBlock(
        TVF_Grid::CellBlock{GridCoord{1, 1}, GridCoord{3, 1}, GridCoord{2, 1}, GridCoord{4, 1}});
    EXPECT_EQ(Text(GridCoord{1, 1}, GridCoord{3, 1}, false, true, L"\t"),
              L"Channel\tNote\r\nVm\ta,b\r\nVm\tsay \"hi\"\r\n");
    grid.GetSelection().Clear();
}

TEST_F(RendererTextTest, CancelledProgressStopsTheText)
{
    HostTests::TheHost().GetProgress().SetCancelAt(50);
    const std::wstring text = Text(TVF_Grid::kUnsetCoord, TVF_Grid::kUnsetCoord, false, false, L"\t");
    // Put back before the check, since the progress is the host's and outlives this fixture.
    HostTests::TheHost().GetProgress().SetCancelAt(101);
    // 1 of 4 lines is 25 %, 2 of 4 is 50 %: cancelled after the second line.
    EXPECT_EQ(text, L"0.5\tVm\ta,b\r\n1.5\tVm\tsay \"hi\"\r\n");
}

TEST(TableProgress, WithoutAProgressTheWorkCarriesOn)
{
    // Passed by reference and updated with the percentage reached: it starts below any real value
    // and stands at 100 after 10 of 10, even with no progress to report to.
    int last = -1;
    for (int done = 1; done <= 10; ++done)
        EXPECT_TRUE(ReportTableProgress(nullptr, done, 10, last));
    EXPECT_EQ(last, 100);
}

TEST_F(RendererTextTest, DataSheetBlocksLeaveOneEmptyRow)
{
    FakeDataSheet sheet;
    // An empty sheet: from row 1.
    EXPECT_EQ(renderer->CopyToDataSheet(&sheet, TVF_Grid::kUnsetCoord, TVF_Grid::kUnsetCoord, false, true),
              S_OK);
    // Row 0 stays empty on an empty sheet. The titles go to row 1 and the data to rows 2 to 4;
    // without row numbers, Time lands in column 0.
    EXPECT_EQ(sheet.Cell(0, 0), L"");
    EXPECT_EQ(sheet.Cell(1, 0), L"Time");
    EXPECT_EQ(sheet.Cell(1, 2), L"Note");
    EXPECT_EQ(sheet.Cell(2, 1), L"Vm");
    EXPECT_EQ(sheet.Cell(4, 0), L"2.5");
    // Unset cells go to the Data Sheet as they are.
    EXPECT_EQ(sheet.Cell(4, 2), L"c");

    // Rows 0 to 9 in use: the next block starts at row 11.
    FakeDataSheet used;
    // Makes the sheet report rows 0 to 9 as used. Row 10 is the gap and row 11 takes the block.
    // The row numbers occupy column 0 here, which pushes Note to column 3.
    used.filledRows = 10;
    EXPECT_EQ(renderer->CopyToDataSheet(&used, GridCoord{1, 1}, GridCoord{2, 1}, true, false), S_OK);
    EXPECT_EQ(used.Cell(10, 0), L"");
    EXPECT_EQ(used.Cell(11, 0), L"1");
    EXPECT_EQ(used.Cell(11, 3), L"a,b");
    EXPECT_EQ(used.Cell(12, 0), L"");
}

TEST_F(RendererTextTest, DataSheetScanReadsEveryColumnTheBlockWrites)
{
    // 30 data columns; the sheet has data in column 29 only, in rows 0 to 4.
    Use(31, 3);
    renderer->Reload();
    FakeDataSheet sheet;
    for (LONG row = 0; row < 5; ++row)
        sheet.cells[{row, 29}] = L"old";
    // Table column 30 is written to sheet column 29, the one with the old texts. A scan that
    // stopped short of it would take the sheet for empty and write over them. With rows 0 to 4 in
    // use, row 5 is left empty and the block starts at row 6.
    client.texts[Cell(30, 1)] = L"new";
    EXPECT_EQ(renderer->CopyToDataSheet(&sheet, TVF_Grid::kUnsetCoord, TVF_Grid::kUnsetCoord, false, false),
              S_OK);
    for (LONG row = 0; row < 5; ++row)
        EXPECT_EQ(sheet.Cell(row, 29), L"old");
    EXPECT_EQ(sheet.Cell(6, 29), L"new");
}

TEST_F(RendererTextTest, DataSheetRowLimitAndCancel)
{
    FakeDataSheet full;
    // The last used row is the limit - 4 and the gap is the limit - 3, which leaves two rows for
    // the block.
    full.filledRows = kHostDataSheetRows - 3;
    // Header at the last row but one, one data row at the last row, then the limit.
    EXPECT_EQ(renderer->CopyToDataSheet(&full, TVF_Grid::kUnsetCoord, TVF_Grid::kUnsetCoord, false, true),
              S_FALSE);
    EXPECT_EQ(full.Cell(kHostDataSheetRows - 2, 0), L"Time");
    EXPECT_EQ(full.Cell(kHostDataSheetRows - 1, 0), L"0.5");
    // Three titles and the three cells of the first data row; the other rows did not fit, which is
    // what S_FALSE tells.
    EXPECT_EQ(full.cells.size(), 6u);

    HostTests::TheHost().GetProgress().SetCancelAt(50);
    FakeDataSheet sheet;
    // A cancelled copy still answers S_OK, unlike one stopped by the row limit, and the rows
    // already written stay.
    EXPECT_EQ(renderer->CopyToDataSheet(&sheet, TVF_Grid::kUnsetCoord, TVF_Grid::kUnsetCoord, false, false),
              S_OK);
    HostTests::TheHost().GetProgress().SetCancelAt(101);
    // 25 % after the first row, 50 % (cancelled) after the second.
    EXPECT_EQ(sheet.Cell(2, 0), L"1.5");
    EXPECT_EQ(sheet.Cell(3, 0), L"");
}

TEST_F(RendererTextTest, BlocksGoIntoTheHostsDataSheet)
{
    // The recording's content plays no part in the checks; it is needed to make a data document,
    // which owns the Data Sheet.
    Host::Recording recording;
    recording.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    recording.AddRecord(0.001, 0.0).samples[0].assign(4, 0.0f);
    auto file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
    ComRef<Host::DataDocument> document = Host::CreateDataDocument(HostTests::TheHost().GetFramework(), file);
    // The Data Sheet as the table view finds it: the data document's child of its type, index 1.
    const unsigned long type = static_cast<unsigned long>(TypeIndexClass<&kHostDataSheetTypeGUID>::GetIndex())
                               << 16;
    ComRef<IUnknown> child;
    ASSERT_EQ(
        S_OK,
        static_cast<IHostDocument*>(document.Get())->GetChildObject(type, kHostDataSheetIndex, child.Out()));
    ComRef<IHostDataSheet> sheet;
    ASSERT_EQ(S_OK, child->QueryInterface(IID_IHostDataSheet, sheet.OutVoid()));

    // With row numbers and titles the first copy fills rows 1 to 4, titles from column 1 on. The
    // second leaves row 5 empty and writes the third data row to row 6, now without a number in
    // front.
    EXPECT_EQ(S_OK, renderer->CopyToDataSheet(sheet.Get(), TVF_Grid::kUnsetCoord, TVF_Grid::kUnsetCoord, true,
                                              true));
    EXPECT_EQ(S_OK, renderer->CopyToDataSheet(sheet.Get(), GridCoord{3, 1}, GridCoord{4, 1}, false, false));
    // Reads the cells through the document instead of the interface that wrote them, so both must
    // reach the same sheet.
    Host::DataSheet& cells = document->Sheet();
    EXPECT_EQ(L"Time", cells.Cell(1, 1));
    EXPECT_EQ(L"3", cells.Cell(4, 0));
    EXPECT_EQ(L"c", cells.Cell(4, 3));
    EXPECT_EQ(L"", cells.Cell(5, 0));
    EXPECT_EQ(L"2.5", cells.Cell(6, 0));
    // Empty texts leave their cells empty: 3 titles, 11 + 2 data cells.
    EXPECT_EQ(16u, cells.CellCount());
    // The sheet ends at its row limit.
    EXPECT_EQ(E_INVALIDARG, sheet->SetCellText(0, 0, kHostDataSheetRows, 0, L"x", 0xFFFF));
    // Starts as null and must still be null after the refused row -1, so there is no string to
    // free.
    BSTR text = nullptr;
    EXPECT_EQ(E_INVALIDARG, sheet->GetCellText(0, 0, -1, 0, &text));
    EXPECT_EQ(nullptr, text);
}

TEST_F(RendererTest, PrintingASelectionShowsOnlyItsRows)
{
    Use(2, 11);
    renderer->Reload();
    // Rows 3 to 7 with an exclusive end are 4 rows. BeginPrint cuts the pane down to them, and
    // EndPrint restores the 10 data rows and forgets the saved count.
    grid.GetSelection().SetBlock(
        TVF_Grid::CellBlock{GridCoord{3, 1}, GridCoord{7, 1}, GridCoord{1, 1}, GridCoord{2, 1}});
    renderer->BeginPrint();
    EXPECT_EQ(grid.GetPane().GetRowCount(), 4);
    renderer->EndPrint();
    EXPECT_EQ(grid.GetPane().GetRowCount(), 10);
    EXPECT_FALSE(renderer->GetSavedRowCount().IsSet());
    grid.GetSelection().Clear();
    // Without a selection the row count stays at 10 during printing.
    renderer->BeginPrint();
    EXPECT_EQ(grid.GetPane().GetRowCount(), 10);
    renderer->EndPrint();
}

// A new renderer carries its maker's reference, and the release of the last one ends it (one
// made with none was never deleted by its owner, and kept its fonts).
TEST_F(RendererTest, ReleaseAtZeroDeletes)
{
    // Reports its own destruction through a flag that lives outside it, so the flag can still be
    // read once the object is gone.
    struct Watched : TVF_Renderer
    {
        Watched(TVF_Grid::GridControl& grid, bool& deleted) : TVF_Renderer(grid), deleted(deleted) {}
        ~Watched() override { deleted = true; }
        bool& deleted;
    };
    bool deleted = false;
    // Adopt takes over the reference the new object already has without adding one, so the next
    // AddRef answers 2.
    auto other = ComRef<TVF_Renderer>::Adopt(new Watched(grid, deleted));
    EXPECT_EQ(other->AddRef(), 2u);
    EXPECT_EQ(other->Release(), 1u);
    EXPECT_FALSE(deleted);
    other.Reset();
    EXPECT_TRUE(deleted);
}

// A pixel map over the fake client, in which each data row counts as one position of a single
// record.
class PixMapTest : public testing::Test
{
protected:
    PixMapTest()
        : map(ComRef<TVF_PixMap>::Adopt(
              new TVF_PixMap(static_cast<ITableStoredRowInfo*>(&client), 1, 1, kTvfMainSection)))
    {
        // Set after the map is made, yet the tests see 10 data rows: the map asks the client for
        // the count when it needs it. The eleventh row is the titles'.
        client.rows = 11;
    }
    // Declared before map, which is built from its address and is released before it when the
    // fixture ends.
    FakeTableClient client;
    ComRef<TVF_PixMap> map;
};

TEST_F(PixMapTest, OneRecordOfTheDataRows)
{
    LONGLONG extent = 0;
    EXPECT_EQ(map->GetExtent(&extent), S_OK);
    EXPECT_EQ(extent, 10);
    EXPECT_FALSE(map->IsDirty());
    LONG records = 0;
    map->GetRecordCount(&records);
    EXPECT_EQ(records, 1);

    struct Case
    {
        LONGLONG position;
        HRESULT answer;
        LONG record;
        LONGLONG offset;
    };
    // The end is exclusive: 9 is the last position inside. Outside, the answer is S_FALSE, but
    // record and offset are filled in all the same, with the offset not clamped.
    for (const Case& c :
         {Case{0, S_OK, 0, 0}, Case{9, S_OK, 0, 9}, Case{10, S_FALSE, 0, 10}, Case{-1, S_FALSE, 0, -1}}) {
        // Filled with values that no case expects, so a call that leaves them untouched is
        // noticed.
        PixMapPosition place{-7, -7};
        LONGLONG end = 0;
        EXPECT_EQ(map->PixelToPosition(c.position, &place, &end), c.answer) << c.position;
        EXPECT_EQ(place.record, c.record);
        EXPECT_EQ(place.offset, c.offset);
        EXPECT_EQ(end, 10);
    }
    LONGLONG start = 0;
    LONGLONG end = 0;
    EXPECT_EQ(map->GetRecordRange(0, &start, &end), S_OK);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 10);
    EXPECT_EQ(map->GetRecordRange(1, &start, &end), S_FALSE);
    // For a record that does not exist the start is set to the lowest 64-bit value.
    EXPECT_EQ(start, static_cast<LONGLONG>(0x8000000000000000ull));
}

TEST_F(PixMapTest, MarginsShiftTheRowsAndRoundByMode)
{
    LONGLONG extent = 0;
    map->GetExtent(&extent);
    // A side that does not exist is refused and changes nothing: the map stays unmarked and the
    // margin stays 0.
    EXPECT_EQ(map->SetMargin(3, 5), E_INVALIDARG);
    EXPECT_FALSE(map->IsDirty());
    EXPECT_EQ(map->GetMargin(0), 0);

    EXPECT_EQ(map->SetMargin(0, 4), S_OK);
    EXPECT_TRUE(map->IsDirty());
    map->GetExtent(&extent);
    // The 4 of margin 0 come before the 10 rows, so position 4 is now the first row.
    EXPECT_EQ(extent, 14);
    PixMapPosition place{};
    LONGLONG end = 0;
    EXPECT_EQ(map->PixelToPosition(4, &place, &end), S_OK);
    EXPECT_EQ(place.offset, 0);
    EXPECT_EQ(end, 14);

    // Slot 24: a position in the margin gives offset 0 of the record (no previous record).
    struct Case
    {
        LONG mode;
        LONGLONG position;
        LONG record;
        LONG offset;
    };
    // The margin is taken off first: position 7 gives offset 7 - 4 = 3. Positions 1 and 3 lie
    // inside the margin and give 0 instead of a negative offset, in each of the modes tried.
    for (const Case& c : {Case{0, 1, 0, 0}, Case{1, 1, 0, 0}, Case{2, 3, 0, 0}, Case{0, 7, 0, 3}}) {
        LONG record = -9;
        LONG offset = -9;
        EXPECT_EQ(map->PixelToTick(c.mode, c.position, &record, &offset), S_OK);
        EXPECT_EQ(record, c.record) << c.mode << " " << c.position;
        EXPECT_EQ(offset, c.offset) << c.mode << " " << c.position;
    }
    EXPECT_EQ(map->GetRecordRange(0, &extent, &end), S_OK);
    // The variable now holds the start of the range, which reaches back over the margin to -4.
    EXPECT_EQ(extent, -4);
}

TEST_F(PixMapTest, ScaleAndAppendPosition)
{
    const HostRational scale{3, 4};
    EXPECT_EQ(map->SetScale(&scale), S_OK);
    HostRational read{};
    map->GetScale(&read);
    EXPECT_EQ(read.numerator, 3);
    EXPECT_EQ(read.denominator, 4);
    LONGLONG at = 0;
    map->SetMargin(1, 2);
    EXPECT_EQ(map->GetCurrentRecordPosition(0, &at), S_FALSE);
    // With no record running the answer is S_FALSE and the position is the end of the map: 10 rows
    // + 2 of margin 1. The scale of 3/4 does not enter into it.
    EXPECT_EQ(at, 12);
    // While a record runs its position is known and the answer turns to S_OK; OnRecordEnded takes
    // that back.
    map->OnRecordStarted(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(map->GetCurrentRecordPosition(0, &at), S_OK);
    EXPECT_EQ(at, 0);
    map->OnRecordEnded(0, 0, 0);
    EXPECT_EQ(map->GetCurrentRecordPosition(0, &at), S_FALSE);
}

} // namespace
