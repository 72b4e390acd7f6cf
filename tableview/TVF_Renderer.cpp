/*
 * Fills a grid from a table data source: Reload makes the columns and sets the row count,
 * DrawColumn paints one column's cells, and two copy routines write a block of rows as delimited
 * text or into a Data Sheet. SetSources has to come before these. StyleOf and TextOf take table
 * coordinates, in which the fixed rows and columns count, while grid columns and pixel-map
 * positions start after them; the methods convert with mFixedRows and mFixedColumns. Printing goes
 * between BeginPrint and EndPrint.
 */
#include "tableview/TVF_Renderer.h"

#include "base/CsvText.h"
#include "base/Fonts.h"
#include "base/StringStream.h"
#include "hostclient/HostProgress.h"
#include "platform/hostapi/IHostDataSheet.h"
#include "platform/hostapi/IHostProgress.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/WindowDC.h"
#include "tableview/CellData.h"
#include "tableview/GridColumn.h"
#include "tableview/GridControl.h"
#include "tableview/GridPane.h"
#include "tableview/RowPosCursor.h"
#include "tableview/TVF_PixMap.h"

#include <oleauto.h>

#include <algorithm>
#include <new>
#include <string>

using TVF_Grid::GridCell;
using TVF_Grid::GridCoord;

namespace {

const wchar_t kSelectChannelText[] = L"<Select Channel>";
const wchar_t kIndent[] = L"   ";
const OWL::TColor kHighlightColour(230, 78, 28);
// Bytes a Data Sheet cell is reckoned to take when the copy checks the memory it needs.
constexpr unsigned long long kDataSheetBytesPerCell = 20;

// The host's progress display for a long copy, dropped at scope end; null when the host has none.
ComRef<IHostProgress> OpenTableProgress(const wchar_t* title)
{
    ComRef<IHostProgress> progress;
    KVT::OpenHostProgress(progress, title, L"", L"");
    return progress;
}

// When a system call fails the answer is true, so a copy isn't refused merely because memory can't
// be measured. A million cells, for example, need 20,000,000 bytes of free address space.
bool HasMemoryForCells(unsigned long long cells)
{
    // The trim lets the system give back what the process no longer uses before it counts.
    if (!::SetProcessWorkingSetSize(::GetCurrentProcess(), static_cast<SIZE_T>(-1), static_cast<SIZE_T>(-1)))
        return true;
    MEMORYSTATUSEX status{};
    status.dwLength = sizeof status;
    if (!::GlobalMemoryStatusEx(&status))
        return true;
    return cells * kDataSheetBytesPerCell <= status.ullAvailVirtual;
}

} // namespace

bool ReportTableProgress(IHostProgress* progress, int64_t done, int64_t total, int& lastPercent)
{
    if (total <= 0)
        return true;
    const int percent = static_cast<int>(static_cast<double>(done) * 100.0 / static_cast<double>(total));
    if (percent == lastPercent)
        return true;
    lastPercent = percent;
    if (!progress)
        return true;
    if (progress->Step(percent) != S_OK)
        return false;
    const std::wstring text = std::to_wstring(percent) + L" %";
    if (const OWL::TBstrHandle bstr(::SysAllocString(text.c_str())); bstr)
        progress->SetText(bstr.Get());
    return true;
}

TVF_Renderer::TVF_Renderer(TVF_Grid::GridControl& grid)
    : mGrid(grid), mFixedRows(grid.GetFixedRows()), mFixedColumns(grid.GetFixedColumns())
{
    // Made with its maker's reference, which the maker adopts.
    InternalAddRef();
    OWL::TScreenDC screen;
    mHeaderFont = KVT::CreateDefaultGuiFont(screen, true);
}

TVF_Renderer::~TVF_Renderer() = default;

ULONG TVF_Renderer::AddRef()
{
    return InternalAddRef();
}

ULONG TVF_Renderer::Release()
{
    return ReleaseHeapObject();
}

void TVF_Renderer::SetSources(ITableViewMgrInternal* manager, ITableDataManager* data,
                              ITableStoredRowInfo* rows, LONG section)
{
    mManager = manager;
    mData = data;
    mRows = rows;
    mSection = section;
    mPixMap = ComRef<IRecordDataPixMap>::Adopt(new TVF_PixMap(rows, mFixedRows, mFixedColumns, section));
}

void TVF_Renderer::ReleaseSources()
{
    mData = nullptr;
    mPixMap.Reset();
}

LONG TVF_Renderer::StyleOf(int32_t row, int32_t column) const
{
    LONG style = kStyleOutside;
    if (!mData ||
        FAILED(mData->GetCellStyle(
            mSection, MakeTableCell(static_cast<uint32_t>(column), static_cast<uint32_t>(row)), &style)))
        return kStyleOutside;
    return style;
}

KVT::String TVF_Renderer::TextOf(int32_t row, int32_t column) const
{
    KVT::String text;
    if (mData) {
        KVT::StringOutParam received(text);
        mData->GetCellText(mSection, MakeTableCell(static_cast<uint32_t>(column), static_cast<uint32_t>(row)),
                           received.Out());
    }
    return text;
}

LONG TVF_Renderer::StoredRowCount() const
{
    LONG count = 0;
    if (!mRows || FAILED(mRows->GetRowCount(mSection, &count)))
        return 0;
    return std::max<LONG>(count, 0);
}

// Turns a cell's stored number into the name that the grid's choice list has for it. Characters
// beyond ASCII become '?' so that they can't pass for digits. Text without a number, a negative
// number and one not in the list give an empty name.
KVT::String TVF_Renderer::ChannelName(const KVT::String& text) const
{
    // Channel numbers are plain digits: anything else reads as no number.
    std::string narrow;
    for (int i = 0; i < text.Length(); ++i)
        narrow += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    const int32_t channel = TVF_Grid::ParseInteger(narrow.c_str());
    if (channel == TVF_Grid::kParseIntegerNothing || channel < 0)
        return KVT::String();
    const auto& names = mGrid.GetChoiceList();
    const auto found = names.find(channel);
    return found == names.end() ? KVT::String() : found->second;
}

// The column counts from the first data column: with 1 fixed column, 0 reads table column 1 of row
// 0.
KVT::String TVF_Renderer::GetHeaderText(int32_t column)
{
    const int32_t h = column + mFixedColumns;
    if (!(StyleOf(0, h) & kStyleHeader))
        return KVT::String();
    return TextOf(0, h);
}

// A failed column count falls back to the fixed columns, which leaves no data columns; one blank
// column is then added so that the grid isn't without one.
void TVF_Renderer::Reload()
{
    LONG count = 0;
    if (!mData || FAILED(mData->GetColumnCount(mSection, &count)))
        count = mFixedColumns;
    mColumnCount = count;
    mLoadedFixedColumns = mGrid.GetFixedColumns();
    mGrid.DeleteColumns();
    BuildColumns();
    if (mColumnCount <= mFixedColumns)
        mGrid.AddColumn(new TVF_Grid::UniformGridColumn(mGrid, 0, KVT::String(), mDefaultWidth));

    LONGLONG extent = 0;
    if (mPixMap) {
        // This call marks the map dirty, so GetExtent lays it out afresh.
        mPixMap->SetLayoutValue(0, 0);
        mPixMap->GetExtent(&extent);
    }
    mGrid.SetRowCount(GridCoord{static_cast<int32_t>(extent) + mFixedRows, mFixedRows});
    mGrid.DropSelectionBeyondRows();
    mGrid.InvalidateAll();
}

// Starts at the pane's present column count, so columns already there are kept and just the
// missing ones are made.
void TVF_Renderer::BuildColumns()
{
    const int32_t dataColumns = std::max(mColumnCount - mFixedColumns, 0);
    mEntries.resize(static_cast<size_t>(dataColumns));
    std::vector<std::unique_ptr<TVF_Grid::GridColumn>> made;
    for (int32_t i = mGrid.GetPane().GetColumnCount(); i < dataColumns; ++i) {
        LONG width = mDefaultWidth;
        if (mManager && FAILED(mManager->GetColumnWidth(0, i + mFixedColumns, &width)))
            width = mDefaultWidth;
        const KVT::String title = GetHeaderText(i);
        auto column = std::make_unique<TVF_Grid::UniformGridColumn>(mGrid, i, title, width);
        column->shortTitle = title;
        made.push_back(std::move(column));
    }
    std::vector<TVF_Grid::GridColumn*> appended;
    for (std::unique_ptr<TVF_Grid::GridColumn>& column : made)
        appended.push_back(column.release());
    mGrid.AddColumns(appended);
    if (!appended.empty())
        mGrid.InvalidateAll();
}

// Walks two things in step: r is the table row that is read, while the cursor gives the pixel band
// it is drawn in. They part when a selection is printed, as r then starts inside the selection.
// The result is true on all paths, also when nothing is drawn.
bool TVF_Renderer::DrawColumn(OWL::TDC& dc, const TVF_Grid::ColumnPaintInfo& info,
                              TVF_Grid::RowPosCursor& rows, const GridCoord& end, int* maxTextWidth,
                              int* lastY)
{
    const int32_t h = static_cast<int32_t>(info.id) + mFixedColumns;
    if (info.id >= mEntries.size())
        return true;
    auto* cursor = dynamic_cast<TVF_Grid::UniformRowPosCursor*>(&rows);
    if (!cursor || !cursor->HasMore())
        return true;

    GridCoord r = cursor->current;
    GridCoord last = end;
    LONG n = StoredRowCount();
    const bool printing = mGrid.IsPrinting();
    if (printing) {
        // Trailing rows whose first data column is not set print as empty cells, because the loop
        // further down reads text just for rows with an index less than n. With one fixed row and
        // n at 12, row 11 is tested first.
        while (n != 0 && (StyleOf(n - mFixedRows, mFixedColumns) & kStyleNotSet))
            --n;
        if (StyleOf(mFixedRows, h) & kStyleNotSet)
            return true;
        // With one fixed row and a selection from row 6 up to but not including 60, a page that
        // covers relative rows 20 up to 40 prints table rows 26 to 45.
        const TVF_Grid::CellBlock& selection = mGrid.GetSelectionBlock();
        if (selection.IsValid() && !mGrid.GetPrintIgnoresSelection()) {
            // The printout counts the selected rows from the grid's first row: a later page
            // goes on from the selection's first row plus the rows already printed.
            r = GridCoord{selection.rowStart.position + cursor->current.Relative(),
                          selection.rowStart.origin};
            last =
                GridCoord{std::min(selection.rowEnd.position, selection.rowStart.position + end.Relative()),
                          selection.rowEnd.origin};
        }
    }
    if (r.position >= last.position || !mPixMap)
        return true;
    PixMapPosition place{};
    LONGLONG recordEnd = 0;
    if (mPixMap->PixelToPosition(r.Relative(), &place, &recordEnd) != S_OK)
        return true;

    OWL::TSavedDC saved(dc);
    const int32_t kind = mGrid.GetColumnKind(static_cast<int32_t>(info.id));
    for (; r.position < last.position; ++r.position, cursor->Next()) {
        const GridCell cell{r, GridCoord{h, mFixedColumns}};
        // The rectangle stops one pixel short of the band, so the opaque fill leaves that line
        // alone.
        const OWL::TRect rect(info.left, cursor->top, info.right, cursor->bottom - 1);
        SetCellColours(dc, cell, kind, nullptr);
        KVT::String text;
        LONG style = kStyleOutside;
        if (r.position < n && h < mColumnCount) {
            if (lastY)
                *lastY = std::max(*lastY, static_cast<int>(rect.bottom));
            text = TextOf(r.position, h);
            style = StyleOf(r.position, h);
        }
        // The order of these steps matters: the prompt for an unset channel replaces the name, the
        // indent goes before whichever text resulted, and the printing test comes last so that an
        // unset cell, prompt and indent included, stays empty on paper.
        if (style & kStyleBlank)
            text = KVT::String();
        if (style & kStyleChannelList) {
            text = ChannelName(text);
            if (!(style & kStyleListShowsName))
                text = KVT::String();
            if (style & kStyleNotSet)
                text = kSelectChannelText;
        }
        if (style & kStyleIndented)
            text = KVT::String(kIndent) + text;
        if (style & kStyleHighlighted)
            SetCellColours(dc, cell, kind, &kHighlightColour);
        if (printing && (style & kStyleNotSet))
            text = KVT::String();
        const int width = DrawCellText(dc, rect, text, style);
        if (maxTextWidth)
            *maxTextWidth = std::max(*maxTextWidth, width);
    }
    return true;
}

// The opaque fill covers the cell's rectangle even for an empty text, which clears what was there.
// The returned width is that of the whole text, without the padding and also when it was clipped,
// so DrawColumn can find a column's widest text.
int TVF_Renderer::DrawCellText(OWL::TDC& dc, const OWL::TRect& rect, const KVT::String& text, LONG style)
{
    if (style & kStyleNotSet)
        dc.SetTextColor(OWL::TColor::Gray);
    if (!mGrid.IsPrinting()) {
        // The header font needs the header bit set and the other two clear.
        const bool header = (style & (kStyleNotSet | kStyleBlank | kStyleHeader)) == kStyleHeader;
        ::SelectObject(dc, (header ? *mHeaderFont : mGrid.GetCellFont()).GetGdiHandle());
    }
    dc.SetTextAlign(0);
    dc.ExtTextOut(rect.left + kCellPadding, rect.top, ETO_CLIPPED | ETO_OPAQUE, &rect, text.CStr(),
                  text.Length());
    return dc.GetTextExtent(text.CStr(), text.Length()).cx;
}

void TVF_Renderer::SetCellColours(OWL::TDC& dc, const GridCell& cell, int32_t kind, const OWL::TColor* colour)
{
    mGrid.SetCellColours(dc, cell, kind, colour);
}

void TVF_Renderer::DrawCell(OWL::TDC& dc, const GridCell& cell, const OWL::TRect& rect, bool selected)
{
    mGrid.DrawCell(dc, cell, rect, selected);
}

void TVF_Renderer::GetRowHeaderText(const GridCoord& row, KVT::OStringStream& out)
{
    KVT::String text = TextOf(row.position, 0);
    if (text.Length() > 0 && (StyleOf(row.position, 0) & kStyleIndented))
        text = KVT::String(kIndent) + text;
    out << text.CStr() << L'\0';
}

// While a selection is printed the grid is made to count just the selected rows: with 1 fixed row
// and a selection from 6 up to 10, the count becomes 5. DrawColumn adds the selection's start
// back. An unset mSavedRowCount tells EndPrint that there is nothing to restore.
void TVF_Renderer::BeginPrint()
{
    const TVF_Grid::CellBlock& selection = mGrid.GetSelectionBlock();
    if (selection.IsValid() && !mGrid.GetPrintIgnoresSelection()) {
        mSavedRowCount = GridCoord{mFixedRows + mGrid.GetPane().GetRowCount(), mFixedRows};
        mGrid.SetRowCount(
            GridCoord{mFixedRows + selection.rowEnd.position - selection.rowStart.position, mFixedRows});
    } else {
        mSavedRowCount = TVF_Grid::kUnsetCoord;
    }
}

void TVF_Renderer::EndPrint()
{
    if (mSavedRowCount.IsSet())
        mGrid.SetRowCount(std::exchange(mSavedRowCount, TVF_Grid::kUnsetCoord));
}

// The block's offset turns its column number j into table column j + offset. It is 0 when the row
// numbers are included, as they stand in the fixed columns.
TVF_Renderer::Block TVF_Renderer::ResolveBlock(const GridCoord& first, const GridCoord& end,
                                               bool includeRowNumbers) const
{
    Block block{first, end, includeRowNumbers ? 0 : mFixedColumns, 0, 0};
    ResolveRows(block.first, block.end);
    ResolveColumns(includeRowNumbers, block.from, block.to);
    return block;
}

// A negative position or origin in either coordinate asks for all data rows. An end beyond the
// table is cut back when the start lies within it: with 12 stored rows, 2 of them fixed, an end at
// relative row 15 becomes relative row 10.
void TVF_Renderer::ResolveRows(GridCoord& first, GridCoord& end) const
{
    const LONG n = StoredRowCount();
    if (first.position < 0 || first.origin < 0 || end.position < 0 || end.origin < 0) {
        first = GridCoord{mFixedRows, mFixedRows};
        end = GridCoord{n, mFixedRows};
        return;
    }
    const int32_t dataRows = n - mFixedRows;
    if (first.Relative() >= 0 && first.Relative() < dataRows && end.Relative() > dataRows)
        end = GridCoord{n, mFixedRows};
}

void TVF_Renderer::ResolveColumns(bool includeRowNumbers, int32_t& from, int32_t& to) const
{
    const int32_t offset = includeRowNumbers ? 0 : mFixedColumns;
    LONG count = 0;
    if (!mData || FAILED(mData->GetColumnCount(mSection, &count)))
        count = 0;
    from = 0;
    to = std::max<int32_t>(count - offset, 0);
    const TVF_Grid::CellBlock& selection = mGrid.GetSelectionBlock();
    if (selection.IsValid() && !mGrid.IsWholeRowSelection()) {
        // The selection counts from the first data column, and the shift makes up for an offset of
        // 0: with 1 fixed column, selected column 2 is table column 3, either as 2 + 1 or as 3 +
        // 0.
        const int32_t shift = includeRowNumbers ? mFixedColumns : 0;
        from = selection.columnStart.Relative() + shift;
        to = selection.columnEnd.Relative() + shift;
    }
}

// Calls row with offsets counted from the first data row, end excluded, until it returns false.
// The map holds one record, so the outer loop runs once.
template <class F> void TVF_Renderer::ForEachRow(const GridCoord& first, const GridCoord& end, F row)
{
    if (!mPixMap || end.Relative() <= first.Relative())
        return;
    PixMapPosition from{};
    PixMapPosition to{};
    LONGLONG recordEnd = 0;
    mPixMap->PixelToPosition(first.Relative(), &from, &recordEnd);
    mPixMap->PixelToPosition(end.Relative() - 1, &to, &recordEnd);
    if (from.offset == -1)
        from.offset = 0;
    for (LONG record = from.record; record <= to.record; ++record) {
        for (LONGLONG i = record == from.record ? from.offset : 0; i < end.Relative(); ++i)
            if (!row(static_cast<int32_t>(i)))
                return;
    }
}

void TVF_Renderer::WriteSelectionText(std::wostream& out, const GridCoord& firstRow, const GridCoord& endRow,
                                      bool includeRowNumbers, bool includeHeader,
                                      const KVT::String& separator, bool quoteCells)
{
    const ComRef<IHostProgress> progress = OpenTableProgress(L"Copying");
    const LONG n = StoredRowCount();
    const Block block = ResolveBlock(firstRow, endRow, includeRowNumbers);
    const int32_t offset = block.offset;
    const int32_t from = block.from;
    const int32_t to = block.to;
    // Quoting needs one character to look for: the separator's first, or a comma when the
    // separator is empty.
    const wchar_t quoteSeparator = separator.Length() > 0 ? separator[0] : L',';
    auto put = [&](const KVT::String& text, int32_t j) {
        if (quoteCells)
            out << KVT::QuoteDelimitedCell(std::wstring_view(text.CStr(), static_cast<size_t>(text.Length())),
                                           quoteSeparator);
        else
            out.write(text.CStr(), text.Length());
        if (j + 1 < to)
            out.write(separator.CStr(), separator.Length());
        else
            out << L"\r\n";
    };

    if (includeHeader)
        for (int32_t j = from; j < to; ++j)
            put((StyleOf(0, j + offset) & kStyleHeader) ? TextOf(0, j + offset) : KVT::String(), j);

    int64_t lines = 0;
    int lastPercent = -1;
    ForEachRow(block.first, block.end, [&](int32_t i) {
        const int32_t row = i + mFixedRows;
        for (int32_t j = from; j < to; ++j) {
            KVT::String text = TextOf(row, j + offset);
            // The style call is spared for empty cells. Cells that aren't set are copied as empty,
            // and a channel number becomes its name even where DrawColumn would hide it.
            if (text.Length() > 0) {
                const LONG style = StyleOf(row, j + offset);
                if (style & kStyleChannelList)
                    text = ChannelName(text);
                if (style & kStyleNotSet)
                    text = KVT::String();
            }
            put(text, j);
        }
        if (++lines >= n)
            return false;
        return ReportTableProgress(progress.Get(), lines, n, lastPercent);
    });
}

// S_FALSE means that the sheet ran out of rows. A cancel ends the copy with S_OK. In both cases,
// and after a failed write, what was written stays in the sheet. Exceptions become error codes and
// don't leave the method.
HRESULT TVF_Renderer::CopyToDataSheet(IHostDataSheet* sheet, const GridCoord& firstRow,
                                      const GridCoord& endRow, bool includeRowNumbers, bool includeHeader)
{
    if (!sheet)
        return E_POINTER;
    try {
        const LONG n = StoredRowCount();
        const Block block = ResolveBlock(firstRow, endRow, includeRowNumbers);
        const int32_t offset = block.offset;
        const int32_t from = block.from;
        const int32_t to = block.to;
        const LONG columns = std::max(to - from, 0);
        // The end is exclusive, so the added 1 leaves room for a header line: table rows 2 up to
        // 12 are reckoned as 11.
        const long long rows = static_cast<long long>(block.end.position) - block.first.position + 1;
        if (!HasMemoryForCells(static_cast<unsigned long long>(std::max(rows, 0LL)) *
                               static_cast<unsigned long long>(columns)))
            return E_OUTOFMEMORY;

        const ComRef<IHostProgress> progress = OpenTableProgress(L"Adding to Data Sheet");

        // The first free row: the second of two empty rows, so that one empty row stays
        // between blocks. Every column that the block writes is read, not only the first 26.
        const LONG scanColumns = std::max(columns, kDataSheetScanColumns);
        LONG sheetRow = 0;
        // A row counts as empty when no cell gives text, a failed read included. With rows 0 to 4
        // filled the scan stops at row 6, leaving 5 empty; in an empty sheet it stops at row 1.
        // Without two adjacent empty rows sheetRow reaches the limit, and writeRow answers
        // S_FALSE.
        for (int empties = 0; sheetRow < kDataSheetRowLimit; ++sheetRow) {
            bool empty = true;
            for (LONG c = 0; c < scanColumns && empty; ++c) {
                OWL::TBstrHandle text;
                if (SUCCEEDED(sheet->GetCellText(0, 0, sheetRow, c, text.Out())) && text &&
                    SysStringLen(text.Get()) > 0)
                    empty = false;
            }
            empties = empty ? empties + 1 : 0;
            if (empties == 2)
                break;
        }

        auto writeRow = [&](auto textOf) -> HRESULT {
            if (sheetRow >= kDataSheetRowLimit)
                return S_FALSE;
            for (int32_t j = from; j < to; ++j) {
                const KVT::String text = textOf(j + offset);
                const HRESULT hr =
                    sheet->SetCellText(0, 0, sheetRow, j - from, text.CStr(), kHostDataSheetPlainText);
                if (FAILED(hr))
                    return hr;
            }
            ++sheetRow;
            return S_OK;
        };

        if (includeHeader) {
            const HRESULT hr = writeRow([&](int32_t column) {
                return (StyleOf(0, column) & kStyleHeader) ? TextOf(0, column) : KVT::String();
            });
            if (hr != S_OK)
                return hr;
        }

        // The callback can just say go on or stop, so the code that stopped it is kept out here.
        HRESULT result = S_OK;
        int64_t lines = 0;
        int lastPercent = -1;
        ForEachRow(block.first, block.end, [&](int32_t i) {
            const int32_t row = i + mFixedRows;
            result = writeRow([&](int32_t column) {
                KVT::String text = TextOf(row, column);
                if (text.Length() > 0 && (StyleOf(row, column) & kStyleChannelList))
                    text = ChannelName(text);
                return text;
            });
            if (result != S_OK)
                return false;
            ++lines;
            return ReportTableProgress(progress.Get(), lines, n, lastPercent);
        });
        return result;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}
