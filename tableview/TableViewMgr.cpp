/*
 * Stands between the client's table data and the grids of one table view window. The grids number
 * columns by display position, the client by data column; mColumnOrder maps the first to the
 * second, while mStoredWidths is indexed by data column. CreateView gives the window this object
 * as its data source and action handler, so a grid's cell query or notification arrives here, has
 * its column remapped and goes on to the client. Without a view or a data column, notifications
 * stop here and most cells read as empty. Order and widths outlive the window and can be saved and
 * loaded.
 */
#include "tableview/TableViewMgr.h"

#include "tableview/GridPane.h"
#include "tableview/GridSelection.h"
#include "tableview/TVF_Renderer.h"
#include "tableview/TableView.h"

#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "base/String.h"
#include "base/XKVT.h"

#include <algorithm>

// maxColumns limits only what ReadState accepts from a stored record; defaultWidth is the stored
// width of a column that nobody has sized yet.
TVF_TableViewMgr::TVF_TableViewMgr(int32_t defaultWidth, uint32_t maxColumns)
    : mMaxColumns(maxColumns), mDefaultWidth(defaultWidth)
{
}

TVF_TableViewMgr::~TVF_TableViewMgr()
{
    DestroyView();
}

// A missing view counts as an empty table. DestroyView relies on this: it takes mView away first,
// so notifications arriving during the teardown no longer reach the client.
bool TVF_TableViewMgr::IsTableEmpty() const
{
    return !mView || mView->IsTableEmpty();
}

bool TVF_TableViewMgr::IsRowLabel(ULONGLONG cell) const
{
    // The rows' numbers and labels stand also while no data column is shown: the rows are
    // there, and a grid whose row numbers went blank would look as if it had none.
    return IsTableEmpty() && TableCellColumn(cell) == 0 && TableCellRow(cell) > 0;
}

// The inverse of RemapColumn, by linear search. With the order {0, 2, 1}, data column 2 stands at
// position 1; a column that is not in the list gives -1, which callers must handle before using it
// as an index.
int32_t TVF_TableViewMgr::DisplayPositionOf(uint32_t dataColumn) const
{
    const auto found = std::find(mColumnOrder.begin(), mColumnOrder.end(), dataColumn);
    return found == mColumnOrder.end() ? -1 : static_cast<int32_t>(found - mColumnOrder.begin());
}

// --- ITableViewManager: the window operations ----------------------------------------------------

HRESULT TVF_TableViewMgr::CreateView(LONG flags, HWND parent, IHostDocument* document,
                                     IMessageHandler* client, ITableDataManager* data,
                                     ITableStoredRowInfo* rows, ITableUserActionHandler* actions,
                                     ITableContextMenuSource* menu)
{
    // Checked before anything is torn down, so a call with a missing argument leaves an existing
    // view as it was.
    if (!parent || !data || !rows)
        return E_FAIL;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        DestroyView();
        // A parent window that OWL does not know gets a wrapper object, kept in mParentAlias
        // because it has to live as long as the view that has it as parent.
        OWL::TWindow* parentWindow = OWL::GetWindowPtr(parent);
        if (!parentWindow) {
            mParentAlias = std::make_unique<OWL::TWindow>(parent);
            parentWindow = mParentAlias.get();
        }
        mView = std::make_unique<TVF_TableView>(parentWindow, static_cast<ITableViewMgrInternal*>(this),
                                                document, client);
        // Set before the steps below: ResetColumns counts the columns through mDataManager, and
        // the view's own queries come back through this object to both pointers.
        mDataManager = data;
        mActionHandler = actions;
        LONG count = 0;
        if (FAILED(data->GetColumnCount(0, &count)) || count < 0)
            count = 0;
        // An order whose size matches the client's column count is kept, so one loaded by
        // LoadState or left by the previous view survives. Any other size starts again from the
        // plain order and default widths.
        if (static_cast<size_t>(count) != mColumnOrder.size())
            ResetColumns();
        // Data and actions go through this object for remapping; the row information and the menu
        // source are handed over directly.
        const HRESULT hr =
            mView->Init(static_cast<uint32_t>(flags), document, static_cast<ITableDataManager*>(this), rows,
                        static_cast<ITableUserActionHandler*>(this), menu);
        // The window itself, in the parent that exists already.
        if (::IsWindow(parent) && !mView->IsWindow())
            mView->Create();
        return hr;
    });
}

HRESULT TVF_TableViewMgr::SetPos(LONG, LONG x, LONG y, LONG width, LONG height, LONG rowNumberWidth,
                                 LONG defaultColumnWidth, LONG sizeValue)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // A changed default discards the user's column order and all widths, not only those still
        // at the old default. This happens even when there is no view and the call then fails.
        if (defaultColumnWidth != mDefaultWidth) {
            mDefaultWidth = defaultColumnWidth;
            ResetColumns();
        }
        if (!mView)
            return E_FAIL;
        if (mView->IsWindow())
            mView->SetWindowPos(nullptr, x, y, width, height,
                                SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
        for (bool summary : {false, true}) {
            TVF_Grid::EventGridControl& grid = mView->GetGrid(summary);
            // A grid keeps 0 while nobody set its width.
            if (grid.GetRowNumberWidth() <= 0)
                grid.SetRowNumberWidth(rowNumberWidth);
        }
        // The new default is handed over before the layout and the column refresh, so that both
        // already run with it.
        mView->SetDefaultColumnWidth(defaultColumnWidth);
        mView->SetSizeValue(sizeValue);
        mView->Layout();
        return mView->RefreshColumns(mView->GetLoadedColumnCount());
    });
}

// Can be called without a view. It leaves the data manager, the column order and the widths alone,
// which lets the next CreateView take up the same columns.
HRESULT TVF_TableViewMgr::DestroyView()
{
    return KVT::CallAtBoundary([&] {
        // Forgotten first: whatever the teardown meets, no call reaches a window half gone.
        std::unique_ptr<TVF_TableView> view = std::move(mView);
        if (view)
            view->Teardown();
        // The view goes before the parent wrapper, since the wrapper is the parent it was built
        // on.
        view.reset();
        mParentAlias.reset();
    });
}

HRESULT TVF_TableViewMgr::SyncColumnCount(LONG)
{
    if (!mView || !mDataManager)
        return E_FAIL;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        LONG count = 0;
        if (FAILED(mDataManager->GetColumnCount(0, &count)) || count < 0)
            count = 0;
        const size_t n = static_cast<size_t>(count);
        // Growth keeps what the user arranged and appends the new columns at the end: the order
        // {1, 0} becomes {1, 0, 2, 3} when the count goes from 2 to 4.
        if (n > mColumnOrder.size()) {
            // Where an older record left no widths, every column gets its own.
            mStoredWidths.resize(mColumnOrder.size(), mDefaultWidth);
            for (size_t i = mColumnOrder.size(); i < n; ++i) {
                mColumnOrder.push_back(static_cast<uint32_t>(i));
                mStoredWidths.push_back(mDefaultWidth);
            }
        } else if (n < mColumnOrder.size()) {
            // After a shrink the order may name columns that are gone and would no longer be a
            // permutation, so it is rebuilt as a whole and the widths with it.
            ResetColumns();
        }
        return mView->RefreshColumns(count);
    });
}

// Takes a cell in data columns and has it refreshed in the grids through RepaintCell; no scroll
// position is set here.
HRESULT TVF_TableViewMgr::ScrollToCell(LONG, ULONGLONG cell)
{
    if (!mView)
        return E_FAIL;
    return KVT::CallAtBoundary([&] { RepaintCell(cell); });
}

void TVF_TableViewMgr::RepaintCell(ULONGLONG cell)
{
    int32_t position = DisplayPositionOf(TableCellColumn(cell));
    int32_t row = static_cast<int32_t>(TableCellRow(cell));
    // A column that is not in the order falls back to the first cell of the grid, row included.
    if (position < 0)
        position = 0, row = 0;
    for (bool summary : {false, true}) {
        if (summary && !mView->IsSummaryShown())
            continue;
        TVF_Grid::EventGridControl& grid = mView->GetGrid(summary);
        grid.RefreshCell({{row, grid.GetFixedRows()}, {position, grid.GetFixedColumns()}});
    }
}

HRESULT TVF_TableViewMgr::SelectRows(LONG flags, LONG firstRow, LONG endRow)
{
    if (!mView)
        return E_FAIL;
    // A selection is told to the client at once: whatever its handler does stays inside.
    return KVT::CallAtBoundary([&] { SelectGridRows(flags, firstRow, endRow); });
}

// Rows count from the top of the grid with the fixed rows included, and endRow is the row after
// the last selected one. With one fixed row, (1, 4) selects rows 1 to 3, while (0, 1) covers only
// the fixed row and clears the selection.
void TVF_TableViewMgr::SelectGridRows(LONG flags, LONG firstRow, LONG endRow)
{
    const bool summary = (flags & kTableSummaryGrid) != 0;
    TVF_Grid::EventGridControl& grid = mView->GetGrid(summary);
    const int32_t fixedRows = mView->GetMainGrid().GetFixedRows();
    if (endRow <= fixedRows || firstRow >= endRow) {
        grid.GetSelection().Clear();
        return;
    }
    // Tested after the clearing above, so a hidden summary grid can still lose its selection but
    // cannot gain one.
    if (summary && !mView->IsSummaryShown())
        return;
    const int32_t rowOrigin = grid.GetFixedRows();
    const int32_t columnOrigin = grid.GetFixedColumns();
    TVF_Grid::CellBlock block;
    block.rowStart = {firstRow, rowOrigin};
    block.rowEnd = {endRow, rowOrigin};
    // The block spans all columns after the fixed ones, which makes it a selection of whole rows.
    block.columnStart = {columnOrigin, columnOrigin};
    block.columnEnd = {columnOrigin + grid.GetPane().GetColumnCount(), columnOrigin};
    grid.GetSelection().SetBlock(block);
    // The start of the block is brought into view first; the view then moves again only if the end
    // is still not visible.
    grid.ScrollRowsTo({firstRow, rowOrigin});
    if (!grid.IsRowVisible({endRow, rowOrigin}))
        grid.ShowRowAtBottom({endRow, rowOrigin});
}

HRESULT TVF_TableViewMgr::SelectCells(LONG flags, const SelectionColumnRange* cells)
{
    if (!mView)
        return E_FAIL;
    if (!cells)
        return E_POINTER;
    return KVT::CallAtBoundary([&] { SelectColumnRows(flags, *cells); });
}

// Selects a run of rows in one column, which the client names by data column. As in
// SelectGridRows, the end row is exclusive.
void TVF_TableViewMgr::SelectColumnRows(LONG flags, const SelectionColumnRange& cells)
{
    const bool summary = (flags & kTableSummaryGrid) != 0;
    if (summary && !mView->IsSummaryShown())
        return;
    TVF_Grid::EventGridControl& grid = mView->GetGrid(summary);
    // An unknown column gives -1 and is treated as position 0, so the block never starts at a
    // negative column.
    const int32_t position = std::max(DisplayPositionOf(cells.column), 0);
    const int32_t rowOrigin = grid.GetFixedRows();
    const int32_t columnOrigin = grid.GetFixedColumns();
    const auto first = static_cast<int32_t>(cells.firstRow);
    const auto end = static_cast<int32_t>(cells.endRow);
    if (end - first <= 0) {
        grid.GetSelection().Clear();
    } else {
        TVF_Grid::CellBlock block;
        block.rowStart = {first, rowOrigin};
        block.rowEnd = {end, rowOrigin};
        block.columnStart = {position, columnOrigin};
        block.columnEnd = {position + 1, columnOrigin};
        grid.GetSelection().SetBlock(block);
        if (!grid.IsRowVisible({end, rowOrigin}))
            grid.ShowRowAtBottom({end, rowOrigin});
    }
    // Done for an empty range too: the selection is cleared, but the column is still scrolled to.
    TVF_Grid::GridCoord column{position, columnOrigin};
    grid.ScrollColumnsTo(column);
}

HRESULT TVF_TableViewMgr::Refresh(LONG flags)
{
    if (!mView)
        return E_FAIL;
    return KVT::CallAtBoundary([&] { return mView->SetOptions(static_cast<uint32_t>(flags)); });
}

HRESULT TVF_TableViewMgr::AddToDataSheet(LONG)
{
    if (!mView)
        return E_FAIL;
    return KVT::CallAtBoundary([&] { return mView->AddToDataSheet(); });
}

// Here the row counts without the fixed rows, unlike in SelectRows, so the fixed count is added
// before scrolling. A row outside the table, such as -1, asks for the end of the table instead.
HRESULT TVF_TableViewMgr::ShowRow(LONG flags, LONG row)
{
    if (!mView)
        return E_FAIL;
    return KVT::CallAtBoundary([&] {
        TVF_Grid::EventGridControl& grid = mView->GetGrid((flags & kTableSummaryGrid) != 0);
        const int32_t fixed = grid.GetFixedRows();
        const int32_t count = grid.GetPane().GetRowCount();
        if (row >= 0 && row < count) {
            // The latest row is followed: a particular row does not take the view away from it.
            if (!mShowLatestRow)
                grid.ScrollRowsTo({row + fixed, fixed});
            return;
        }
        // Nothing moves while the end of the table is on the screen.
        const int32_t first = grid.GetPane().GetFirstRow();
        // With 100 rows and 20 visible, a first row of 80 gives last = 100 and nothing moves; a
        // first row of 50 gives last = 70, and the end is brought to the bottom.
        const int32_t last = std::min(first + grid.GetPane().GetVisibleRowCount(), count);
        if (count < first || count > last)
            grid.ShowRowAtBottom({fixed + count, fixed});
    });
}

HRESULT TVF_TableViewMgr::SetShowLatestRow(LONG, SHORT state)
{
    if (!mView)
        return E_FAIL;
    // Kept here as well as in the main grid because ShowRow consults it. Without a view the call
    // fails and the former state stays.
    mShowLatestRow = state != 0;
    return KVT::CallAtBoundary([&] { mView->GetMainGrid().SetShowLatestRow(mShowLatestRow); });
}

HRESULT TVF_TableViewMgr::ExportCSV(LONG flags, LPCWSTR fileName)
{
    if (!mView)
        return E_FAIL;
    return KVT::CallAtBoundary([&] { return mView->ExportCSV(flags, fileName); });
}

HRESULT TVF_TableViewMgr::CreatePrintout(LONG flags, IHUXPrintout** printout)
{
    if (!printout)
        return E_POINTER;
    *printout = nullptr;
    if (!mView)
        return E_FAIL;
    return KVT::CallAtBoundary([&] {
        const bool summary = (flags & kTableSummaryGrid) != 0;
        mView->CreateGridPrintout(printout, mView->GetGrid(summary),
                                  summary ? kTableSummaryGrid : kTableMainGrid);
    });
}

// --- ITableViewManager: the column state ---------------------------------------------------------

void TVF_TableViewMgr::ResetColumns()
{
    if (!mDataManager)
        return;
    LONG count = 0;
    if (FAILED(mDataManager->GetColumnCount(0, &count)) || count < 0)
        count = 0;
    mColumnOrder.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < mColumnOrder.size(); ++i)
        mColumnOrder[i] = static_cast<uint32_t>(i);
    // The default itself, not default + 10: stored records rely on these columns reading back
    // 10 pixels narrower.
    mStoredWidths.assign(mColumnOrder.size(), mDefaultWidth);
}

// ReadState takes the fields in exactly this sequence: version, count, order, widths, end mark. It
// expects one width for each column, so both lists must have the same length here.
HRESULT TVF_TableViewMgr::SaveState(LONG, KVT::BinOStream* out)
{
    if (!out)
        return E_POINTER;
    return KVT::CallAtBoundary([&] {
        out->Write(kTvfStateVersion);
        out->Write(static_cast<uint32_t>(mColumnOrder.size()));
        for (uint32_t column : mColumnOrder)
            out->Write(column);
        if (!mColumnOrder.empty())
            for (int32_t width : mStoredWidths)
                out->Write(width);
        out->Write(kTvfStateEndMark);
    });
}

HRESULT TVF_TableViewMgr::LoadState(LONG, KVT::BinIStream* in)
{
    if (!in)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        bool endMarkRead = false;
        // A record that is cut short or is no permutation leaves no columns behind, so the next
        // CreateView or SyncColumnCount builds them anew. A wrong end mark also fails the call,
        // but the columns read are kept.
        if (!ReadState(*in, endMarkRead)) {
            mColumnOrder.clear();
            mStoredWidths.clear();
            return E_FAIL;
        }
        return endMarkRead ? S_OK : E_FAIL;
    });
}

bool TVF_TableViewMgr::ReadState(KVT::BinIStream& in, bool& endMarkRead)
{
    uint32_t version = 0;
    in.Read(version);
    // Thrown before the lists are cleared, so a record of a newer version leaves the present
    // columns untouched.
    if (version > kTvfStateVersion)
        throw XKVT(KVT::kResultNewerVersion);
    mColumnOrder.clear();
    mStoredWidths.clear();

    // The count comes from the file: one beyond the client's columns is damage, refused before
    // it sizes or drives anything.
    uint32_t count = 0;
    if (!in.Read(count))
        return false;
    if (count > mMaxColumns)
        throw XKVT(KVT::String((L"The stored Table View state counts " + std::to_wstring(count) +
                                L" columns; the table has at most " + std::to_wstring(mMaxColumns))
                                   .c_str()),
                   KVT::kResultTextOnly);
    mColumnOrder.reserve(count);
    mStoredWidths.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t column = 0;
        if (!in.Read(column))
            return false;
        mColumnOrder.push_back(column);
    }
    // Widths are in the record from version 2 on. They follow the whole order and are listed by
    // data column, not by display position.
    if (version > 1 && count > 0) {
        for (uint32_t i = 0; i < count; ++i) {
            int32_t width = 0;
            if (!in.Read(width))
                return false;
            mStoredWidths.push_back(width);
        }
    } else {
        // An older record keeps no widths: every column starts at the default, stored as
        // ResetColumns stores it.
        mStoredWidths.assign(mColumnOrder.size(), mDefaultWidth);
    }
    uint32_t endMark = 0;
    if (!in.Read(endMark))
        return false;
    // Remapping and the width lookup use the entries as indexes, so a repeated or out-of-range
    // column is refused here.
    if (!IsPermutation(mColumnOrder))
        return false;
    endMarkRead = endMark == kTvfStateEndMark;
    return true;
}

// True when the list holds each number from 0 to its size minus one exactly once. {2, 0, 1} sorts
// to {0, 1, 2} and passes; {0, 0, 2} fails at index 1. An empty list passes. The sorting is done
// on a copy, as the order itself must stay.
bool TVF_TableViewMgr::IsPermutation(const std::vector<uint32_t>& order)
{
    std::vector<uint32_t> sorted(order);
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i)
            return false;
    return true;
}

// --- ITableViewManagerMac ------------------------------------------------------------------------

uint32_t TVF_TableViewMgr::RemapColumn(uint32_t column) const
{
    // A position beyond the list passes through unchanged.
    return column < mColumnOrder.size() ? mColumnOrder[column] : column;
}

ULONGLONG TVF_TableViewMgr::RemapCell(ULONGLONG cell) const
{
    return MakeTableCell(RemapColumn(TableCellColumn(cell)), TableCellRow(cell));
}

HRESULT TVF_TableViewMgr::DisplayToDataCell(LONG, ULONGLONG cell, ULONGLONG* out)
{
    if (!out)
        return E_POINTER;
    *out = IsTableEmpty() ? cell : RemapCell(cell);
    return S_OK;
}

// The way back from DisplayToDataCell. A column that is not in the order still gives S_OK, with
// the cell 0.
HRESULT TVF_TableViewMgr::DataToDisplayCell(LONG, ULONGLONG cell, ULONGLONG* out)
{
    if (!out)
        return E_POINTER;
    const auto found = std::find(mColumnOrder.begin(), mColumnOrder.end(), TableCellColumn(cell));
    *out = found == mColumnOrder.end()
               ? 0
               : MakeTableCell(static_cast<uint32_t>(found - mColumnOrder.begin()), TableCellRow(cell));
    return S_OK;
}

// --- ITableViewMgrInternal -----------------------------------------------------------------------

HRESULT TVF_TableViewMgr::MoveColumn(LONG, LONG from, LONG to)
{
    const size_t size = mColumnOrder.size();
    if (from < 0 || static_cast<size_t>(from) >= size)
        return E_FAIL;
    // After the removal the entry can go back to any place up to the end of the list.
    if (to < 0 || static_cast<size_t>(to) >= size)
        return E_INVALIDARG;
    const uint32_t column = mColumnOrder[static_cast<size_t>(from)];
    mColumnOrder.erase(mColumnOrder.begin() + from);
    mColumnOrder.insert(mColumnOrder.begin() + to, column);
    return S_OK;
}

// Goes from display position to data column to width: with the order {0, 2, 1}, position 1 gives
// the width of data column 2. The pointer goes into the vector, so it must not be kept across
// anything that resizes the list. Null means out of range.
int32_t* TVF_TableViewMgr::StoredWidthAt(LONG position)
{
    if (position < 0 || static_cast<size_t>(position) >= mStoredWidths.size())
        return nullptr;
    const uint32_t column = RemapColumn(static_cast<uint32_t>(position));
    return column < mStoredWidths.size() ? &mStoredWidths[column] : nullptr;
}

// Stored widths are kStoredWidthExtra larger than the ones reported. With a default of 100 and an
// extra of 10, an unsized column reads 90, or more if its title needs it, while one set to 120 is
// stored as 130 and reads 120 whatever its title.
HRESULT TVF_TableViewMgr::GetColumnWidth(LONG, LONG position, LONG* width)
{
    if (!width)
        return E_POINTER;
    *width = mDefaultWidth;
    if (IsTableEmpty())
        return S_OK;
    const int32_t* stored = StoredWidthAt(position);
    if (!stored)
        return E_FAIL;
    *width = *stored - kStoredWidthExtra;
    if (*stored != mDefaultWidth)
        return S_OK;
    // A column no grid has sized (stored as the default itself) is at least as wide as its title
    // needs. A width set to exactly the default's read-back cannot be told from it.
    return KVT::CallAtBoundary([&] { *width = std::max<LONG>(*width, mView->HeaderFitWidth(position)); });
}

HRESULT TVF_TableViewMgr::SetColumnWidth(LONG, LONG position, LONG width)
{
    // While no data column is shown the grid's widths do not describe the client's columns, so
    // they are dropped and the stored ones stay.
    if (IsTableEmpty())
        return S_OK;
    int32_t* stored = StoredWidthAt(position);
    if (!stored)
        return E_FAIL;
    *stored = width + kStoredWidthExtra;
    return S_OK;
}

// --- ITableUserActionHandler ---------------------------------------------------------------------

HRESULT TVF_TableViewMgr::OnSelectionChanged(LONG flags, const SelectionColumnRange* records, LONG count)
{
    if (!mActionHandler || IsTableEmpty())
        return S_OK;
    // A null pointer is accepted together with a count of 0, which is passed on as an empty
    // selection.
    if (count < 0 || (count > 0 && !records))
        return E_INVALIDARG;
    return KVT::CallAtBoundary([&] {
        // The records are the caller's and const, so the remapping is done on a copy. The copy
        // lasts only for the duration of the handler's call.
        std::vector<SelectionColumnRange> copy(records, records + count);
        for (SelectionColumnRange& record : copy)
            record.column = RemapColumn(record.column);
        return mActionHandler->OnSelectionChanged(flags, copy.data(), count);
    });
}

// The client's handlers run dialogs and move the document: what they throw stays here.
HRESULT TVF_TableViewMgr::OnCellAction(LONG flags, ULONGLONG cell)
{
    if (!mActionHandler || IsTableEmpty())
        return S_OK;
    return KVT::CallAtBoundary([&] { return mActionHandler->OnCellAction(flags, RemapCell(cell)); });
}

// The cell arrives by display position and reaches the client by data column; the text is passed
// on as it came.
HRESULT TVF_TableViewMgr::OnCellEdited(LONG flags, ULONGLONG cell, IAutoKVTString* text)
{
    if (!mActionHandler || IsTableEmpty())
        return S_OK;
    return KVT::CallAtBoundary([&] { return mActionHandler->OnCellEdited(flags, RemapCell(cell), text); });
}

HRESULT TVF_TableViewMgr::OnCellCommand(LONG flags, LONG kind, ULONGLONG cell, LONG index)
{
    if (!mActionHandler || IsTableEmpty())
        return S_OK;
    return KVT::CallAtBoundary(
        [&] { return mActionHandler->OnCellCommand(flags, kind, RemapCell(cell), index); });
}

// Only passes the toggle on to the client. The flag that ShowRow consults changes in
// SetShowLatestRow.
HRESULT TVF_TableViewMgr::OnShowLatestRowToggled(LONG flags, VARIANT_BOOL state)
{
    if (!mActionHandler || IsTableEmpty())
        return S_OK;
    return KVT::CallAtBoundary([&] { return mActionHandler->OnShowLatestRowToggled(flags, state); });
}

// --- ITableDataManager ---------------------------------------------------------------------------

HRESULT TVF_TableViewMgr::GetCellText(LONG flags, ULONGLONG cell, IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // Must come before the empty-table answer below, which would otherwise blank the row
        // labels. The cell is passed on unmapped.
        if (mDataManager && IsRowLabel(cell))
            return mDataManager->GetCellText(flags, cell, text);
        // An empty string object rather than null goes out with S_OK, carrying a reference for the
        // caller to release.
        if (IsTableEmpty() || !mDataManager) {
            *text = KVT::String().GetInterfaceAddRef();
            return S_OK;
        }
        return mDataManager->GetCellText(flags, RemapCell(cell), text);
    });
}

HRESULT TVF_TableViewMgr::GetCellStyle(LONG flags, ULONGLONG cell, LONG* style)
{
    if (!style)
        return E_POINTER;
    // Takes the same three cases in the same order as GetCellText, so a cell's style and text come
    // from the same source.
    if (mDataManager && IsRowLabel(cell))
        return KVT::CallAtBoundary([&] { return mDataManager->GetCellStyle(flags, cell, style); });
    if (IsTableEmpty() || !mDataManager) {
        *style = kEmptyTableStyle;
        return S_OK;
    }
    return KVT::CallAtBoundary([&] { return mDataManager->GetCellStyle(flags, RemapCell(cell), style); });
}

// The count is the client's own, also while the view shows no data column. It is set to 0 first,
// so without a data manager the caller finds 0 next to the failure.
HRESULT TVF_TableViewMgr::GetColumnCount(LONG flags, LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return mDataManager ? mDataManager->GetColumnCount(flags, count) : E_FAIL;
}

HRESULT TVF_TableViewMgr::GetTitle(LONG flags, IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    return mDataManager ? mDataManager->GetTitle(flags, text) : E_FAIL;
}

HRESULT TVF_TableViewMgr::GetLongTitle(LONG flags, IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    return mDataManager ? mDataManager->GetLongTitle(flags, text) : E_FAIL;
}
