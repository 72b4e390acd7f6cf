/*
 * Carries what happens in the grid outward. Column scrolling, widths, moves and clicks go to the
 * subject's observers through Notify, while edits, menu choices and clears go to the client's
 * action handler, and several of these calls are dropped while HasDataColumns is false. Keys enter
 * at OnKeyDown, which first discards those with nothing to act on, then gives a running editor its
 * keys, and after that moves the selection, scrolls, clears or starts an edit. Positions in
 * coordinates include the fixed rows or columns, and the end of a block lies one past its last
 * cell.
 */
#include "tableview/EventGridControl.h"

#include "tableview/GridEditors.h"
#include "tableview/GridPane.h"
#include "tableview/GridSelection.h"

#include <algorithm>

namespace TVF_Grid {

EventGridControl::EventGridControl(OWL::TWindow* parent, OWL::TModule* module) : GridControl(parent, module)
{
}

EventGridControl::~EventGridControl() = default;

// Both interface ids get the same ISubject pointer, so identity comparisons agree. There is no
// AddRef on the pointer handed out because the count is fixed at 1: holding it does not keep the
// grid alive.
HRESULT EventGridControl::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ISubject) {
        *object = static_cast<ISubject*>(this);
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

void EventGridControl::OnFirstColumnChanged(const GridCoord& column)
{
    // The column is stored before the checks, so a change met without data columns is not reported
    // later as a new one.
    const GridCoord last = std::exchange(mLastFirstColumn, column);
    if (last == column || (!last.IsSet() && !column.IsSet()) || !HasDataColumns())
        return;
    // A first column above 0 is by itself a reason to show the horizontal bar, so the bars are
    // settled before observers hear of the change.
    UpdateScrollBars(true);
    int32_t payload = column.position;
    Notify(kGridFirstColumnChanged, &payload);
}

// A new width changes the span of the columns and perhaps the need for the horizontal bar, so
// layout comes before the notification. Unlike a column move, this is sent without asking for data
// columns. The payload is a local array, valid until this method returns.
void EventGridControl::OnColumnWidthChanged(const GridCoord& column, int32_t width)
{
    UpdateScrollBars(true);
    int32_t payload[2] = {column.position, width};
    Notify(kGridColumnWidthChanged, payload);
}

void EventGridControl::OnColumnMoved(const GridCoord& from, const GridCoord& to)
{
    if (!HasDataColumns())
        return;
    int32_t payload[2] = {from.position, to.position};
    Notify(kGridColumnMoved, payload);
}

void EventGridControl::OnRowNumberWidthChanged(int32_t width)
{
    if (mRowNumberWidthListener)
        mRowNumberWidthListener(width);
}

void EventGridControl::OnClicked()
{
    int32_t payload = 0;
    Notify(kGridClicked, &payload);
}

// Nothing is stored here: the text goes to the handler, and CreateCellData later reads the cell
// from the data manager again. Without a handler or data columns the edit is dropped silently.
void EventGridControl::CommitCellText(const GridCell& cell, const KVT::String& text)
{
    if (ITableUserActionHandler* handler = GetActionHandler(); handler && HasDataColumns())
        handler->OnCellEdited(GetFlags(), PackCell(cell), text.GetInterface());
}

// The kind is ignored: the handler gets 2 for a menu choice, where ClearCell sends 1. The index
// counts from 0.
void EventGridControl::OnMenuChoice(int32_t, const GridCell& cell, int32_t index)
{
    if (ITableUserActionHandler* handler = GetActionHandler(); handler && HasDataColumns())
        handler->OnCellCommand(GetFlags(), 2, PackCell(cell), index);
}

// Asks the handler first and then clears by committing an empty text, the same path an edit takes.
// The code travels in the argument where a menu choice passes the grid's flags.
void EventGridControl::ClearCell(int32_t code, const GridCell& cell)
{
    ITableUserActionHandler* handler = GetActionHandler();
    if (!handler || !HasDataColumns())
        return;
    // A nonzero answer allows the clear.
    if (handler->OnCellCommand(code, 1, PackCell(cell), 0) != 0)
        CommitCellText(cell, KVT::String());
}

GridCell EventGridControl::KeyCursor() const
{
    const GridCell& cursor = GetSelection().GetCursor();
    if (cursor.row.IsSet() && cursor.column.IsSet())
        return cursor;
    const CellBlock& block = GetSelectionBlock();
    return GridCell{block.rowStart, block.columnStart};
}

// Changes a copy of the block and writes it back once through SetBlock; start and end refer to the
// chosen axis, so one body serves rows and columns. Without a valid block, or for a side step on a
// whole-row selection, the grid just scrolls.
void EventGridControl::MoveSelection(bool rows, int32_t step, bool shift)
{
    GridSelection& selection = GetSelection();
    CellBlock block = selection.GetBlock();
    if (!block.IsValid() || (!rows && selection.IsWholeRow())) {
        if (rows)
            ScrollRowsBy(step);
        else
            ScrollColumnsBy(step);
        return;
    }
    // Both bounds are inclusive: 2 fixed rows and 10 rows in the pane give origin 2 and last 11.
    const int32_t origin = rows ? GetFixedRows() : GetFixedColumns();
    const int32_t last = origin + (rows ? GetPane().GetRowCount() : GetPane().GetColumnCount()) - 1;
    GridCoord& start = rows ? block.rowStart : block.columnStart;
    GridCoord& end = rows ? block.rowEnd : block.columnEnd;
    GridCoord target;
    // The end is exclusive, so with last 11 an end of 11 may still grow to 12, and an end of 12
    // stops. A step back moves the start instead, so Shift does not shrink the block.
    if (shift) {
        // The block grows by the row or column beyond the edge it moves.
        if (step > 0 ? end.position > last : start.position - 1 < origin)
            return;
        GridCoord& edge = step > 0 ? end : start;
        edge.position += step;
        target = edge;
    } else {
        const GridCell cursor = KeyCursor();
        const GridCoord& from = rows ? (selection.IsWholeRow() ? block.rowStart : cursor.row) : cursor.column;
        // The target is held inside the grid: with origin 2 and last 11, a step down from 11 stays
        // at 11. The origin wins when the axis is empty and last falls below it.
        target = {std::max(std::min(from.position + step, last), origin), origin};
        const GridCell cell = rows ? GridCell{target, cursor.column} : GridCell{cursor.row, target};
        block = {cell.row,
                 {cell.row.position + 1, cell.row.origin},
                 cell.column,
                 {cell.column.position + 1, cell.column.origin}};
    }
    selection.SetBlock(block);
    if (!rows) {
        if (!IsColumnVisible(target))
            ScrollColumnsTo(target);
    } else if (!IsRowVisible(target)) {
        // Moving down brings the row in at the bottom edge and moving up at the top, so the view
        // shifts no further than it must.
        if (step > 0)
            ShowRowAtBottom(target);
        else
            ScrollRowsTo(target);
    }
}

// Gives true for a key acted on or discarded. The editor check must stay ahead of the switch, or
// Delete and the arrows would act on the selection during an edit. A key outside the switch gives
// false even if it opens an editor.
bool EventGridControl::OnKeyDown(UINT key, UINT, UINT)
{
    if (HasNothingForKey(key))
        return true;
    GridPane& pane = GetPane();
    if (pane.IsEditing())
        return PassKeyToEditor(key);
    const bool shift = (::GetKeyState(VK_SHIFT) & kKeyDownBit) != 0;
    const CellBlock& block = GetSelection().GetBlock();
    // Tab becomes Down before the switch, so with Shift it grows the block downward. On a block of
    // several cells Tab keeps stepping right.
    if (key == VK_TAB && GridSelection::IsSingleCell(block) &&
        (GetCellStyle(GridCell{block.rowStart, block.columnStart}) & kStyleTabMovesDown))
        key = VK_DOWN;

    switch (key) {
    case VK_BACK:
    case VK_DELETE:
        ClearSelectedCells();
        return true;
    case VK_TAB:
    case VK_RIGHT:
        MoveSelection(false, 1, shift);
        return true;
    case VK_LEFT:
        MoveSelection(false, -1, shift);
        return true;
    case VK_RETURN:
    case VK_DOWN:
        MoveSelection(true, 1, shift);
        return true;
    case VK_UP:
        MoveSelection(true, -1, shift);
        return true;
    case VK_ESCAPE:
        GetSelection().Clear();
        return true;
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
        ScrollByPageKey(key, shift);
        return true;
    default:
        StartEditByKey(key);
        return false;
    }
}

bool EventGridControl::HasNothingForKey(UINT key)
{
    GridPane& pane = GetPane();
    if (pane.GetColumnCount() == 0 && (key == VK_LEFT || key == VK_RIGHT))
        return true;
    if (pane.GetRowCount() != 0)
        return false;
    switch (key) {
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_UP:
    case VK_DOWN:
        return true;
    default:
        return false;
    }
}

// The three keys count as handled even when the pane has no alias, so they do not reach the
// selection during an edit.
bool EventGridControl::PassKeyToEditor(UINT key)
{
    if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE)
        return false;
    if (ControlAlias* alias = GetPane().GetAlias())
        alias->KeyDown(key);
    return true;
}

// The block is copied, so a handler that changes the selection meanwhile does not move the loop's
// bounds. Cells go row by row: a block of 2 rows and 3 columns sends 10, four times 8, then 12,
// and a lone cell sends 1.
void EventGridControl::ClearSelectedCells()
{
    const CellBlock cells = GetSelection().GetBlock();
    if (!cells.IsValid())
        return;
    const bool single = GridSelection::IsSingleCell(cells);
    for (int32_t r = cells.rowStart.position; r < cells.rowEnd.position; ++r)
        for (int32_t c = cells.columnStart.position; c < cells.columnEnd.position; ++c) {
            int32_t code = kClearInnerCell;
            if (single)
                code = kClearOnlyCell;
            else if (r == cells.rowStart.position && c == cells.columnStart.position)
                code = kClearFirstCell;
            else if (r == cells.rowEnd.position - 1 && c == cells.columnEnd.position - 1)
                code = kClearLastCell;
            ClearCell(code, GridCell{{r, cells.rowStart.origin}, {c, cells.columnStart.origin}});
        }
}

// The bottom is exclusive. With no fixed rows, 100 rows, first row 20 and 10 visible, top is 20
// and bottom 30, so Page Up aims at 10 and Page Down at 30.
void EventGridControl::ScrollByPageKey(UINT key, bool shift)
{
    GridPane& pane = GetPane();
    GridSelection& selection = GetSelection();
    const CellBlock& block = selection.GetBlock();
    const int32_t rows = pane.GetRowCount();
    const int32_t origin = GetFixedRows();
    const int32_t first = pane.GetFirstRow();
    const int32_t last = std::min(first + pane.GetVisibleRowCount(), rows);
    const int32_t top = std::min(first, last) + origin;
    const int32_t bottom = std::max(first, last) + origin;
    // Shift with a valid block grows it to take in the target row.
    const auto extendToRow = [&](int32_t target) {
        if (!shift || !block.IsValid())
            return;
        CellBlock grown = block;
        if (target < grown.rowStart.position)
            grown.rowStart = {target, origin};
        if (target + 1 > grown.rowEnd.position)
            grown.rowEnd = {target + 1, origin};
        selection.SetBlock(grown);
    };

    switch (key) {
    case VK_PRIOR: {
        const int32_t target = std::max(top - (bottom - top), origin);
        extendToRow(target);
        ScrollRowsTo({target, origin});
        break;
    }
    case VK_NEXT: {
        const int32_t target = std::min(bottom, origin + rows - 1);
        extendToRow(target);
        ScrollRowsTo({target, origin});
        break;
    }
    case VK_END:
        if (shift && block.IsValid()) {
            CellBlock grown = block;
            grown.rowEnd = {origin + rows, origin};
            selection.SetBlock(grown);
        }
        // This aims one past the last row and relies on ScrollRowsTo to pull it back: 100 rows
        // with 10 visible end at first row 90.
        ScrollRowsTo({origin + rows, origin});
        break;
    case VK_HOME:
        if (shift && block.IsValid()) {
            CellBlock grown = block;
            grown.rowStart = {origin, origin};
            selection.SetBlock(grown);
        }
        ScrollRowsTo({origin, origin});
        break;
    default:
        break;
    }
}

// One of the three style bits is enough. StartEdit takes positions without the fixed rows and
// columns, hence Relative.
void EventGridControl::StartEditByKey(UINT key)
{
    const CellBlock& block = GetSelection().GetBlock();
    if (GridSelection::IsSingleCell(block) && (GetCellStyle(GridCell{block.rowStart, block.columnStart}) &
                                               (kStyleClickEdits | kStyleDoubleClickEdits | kStyleListCell)))
        GetPane().StartEdit(block.rowStart.Relative(), block.columnStart.Relative(), key);
}

} // namespace TVF_Grid
