/*
 * Keeps a grid's selected block, whose end positions lie one past the last row and column, with an
 * anchor for drags and a cursor for Shift. A press enters through SelectAt, which builds the block
 * of a plain click and lets ApplyModifiers adjust it; ExtendTo moves the edges during a drag, and
 * CompleteClick reports the action and drops the anchor. NotifyChanged closes the editor, repaints
 * and calls the action handler. A position below its origin means the title row or the row
 * numbers.
 */
#include "tableview/GridSelection.h"

#include "tableview/GridControl.h"
#include "tableview/GridPane.h"

#include <algorithm>
#include <vector>

namespace TVF_Grid {

namespace {

bool IsCellSet(const GridCell& cell)
{
    return cell.row.IsSet() && cell.column.IsSet();
}

// The action code of a click: right click, double click or click.
LONG ActionCode(UINT flags)
{
    // The right button is tested first, so it wins over a double click.
    if (flags & GridControl::kRightButton)
        return 4;
    if (flags & GridControl::kDoubleClick)
        return 2;
    return 1;
}

} // namespace

void GridSelection::SetAllRows(CellBlock& block) const
{
    const int32_t origin = mGrid.GetFixedRows();
    block.rowStart = {origin, origin};
    block.rowEnd = {origin + 1, origin};
    // With origin 1 and 10 rows, row 10 widens 1..2 to 1..11. With no rows the position passed is
    // 0, so the start moves up to 0 and the end stays at 2.
    IncludeRow(block, {origin + mGrid.GetPane().GetRowCount() - 1, origin});
}

void GridSelection::SetAllColumns(CellBlock& block) const
{
    const int32_t origin = mGrid.GetFixedColumns();
    block.columnStart = {origin, origin};
    block.columnEnd = {origin + mGrid.GetPane().GetColumnCount(), origin};
}

void GridSelection::IncludeRow(CellBlock& block, const GridCoord& row)
{
    if (row.position < block.rowStart.position)
        block.rowStart = row;
    // The end is exclusive, hence the + 1: a block of 3..6 and row 8 give 3..9, while a row
    // already inside changes nothing.
    if (row.position + 1 > block.rowEnd.position)
        block.rowEnd = {row.position + 1, row.origin};
}

void GridSelection::IncludeColumn(CellBlock& block, const GridCoord& column)
{
    if (column.position < block.columnStart.position)
        block.columnStart = column;
    if (column.position + 1 > block.columnEnd.position)
        block.columnEnd = {column.position + 1, column.origin};
}

void GridSelection::SpanRows(CellBlock& block, const GridCoord& a, const GridCoord& b)
{
    // The rows may come in either order and both are included: 7 and 4 give 4..8.
    block.rowStart = a.position <= b.position ? a : b;
    const GridCoord& last = a.position <= b.position ? b : a;
    block.rowEnd = {last.position + 1, last.origin};
}

void GridSelection::SpanColumns(CellBlock& block, const GridCoord& a, const GridCoord& b)
{
    block.columnStart = a.position <= b.position ? a : b;
    const GridCoord& last = a.position <= b.position ? b : a;
    block.columnEnd = {last.position + 1, last.origin};
}

void GridSelection::ApplyModifiers(CellBlock& block, const CellBlock& old, const GridCell& c, UINT flags,
                                   bool rows, bool columns)
{
    if (!(flags & GridControl::kShift)) {
        mCursor = c;
        // Ctrl adds to a block that exists; without one it selects as a plain click.
        if ((flags & GridControl::kCtrl) && old.IsValid()) {
            // The block stays one rectangle, so whatever lies between the old block and c is
            // selected as well.
            block = old;
            if (rows)
                IncludeRow(block, c.row);
            if (columns)
                IncludeColumn(block, c.column);
        }
        return;
    }
    // Shift leaves a set cursor where it is, so repeated Shift-clicks turn about the same cell;
    // without one, c becomes that cell.
    if (!IsCellSet(mCursor))
        mCursor = c;
    if (rows)
        SpanRows(block, mCursor.row, c.row);
    if (columns)
        SpanColumns(block, mCursor.column, c.column);
}

bool GridSelection::SelectAt(const GridCell& c, UINT flags)
{
    // Stays set until the next NotifyChanged, which can pass it on as bit 0 of the flags and then
    // clears it.
    mUserFlag = true;
    mAnchor = c;
    const CellBlock old = mBlock;
    CellBlock block;
    if (c.row.position < c.row.origin) {
        // A column title: every row of that column.
        if (mWholeRow)
            return false;
        SetAllRows(block);
        block.columnStart = c.column;
        block.columnEnd = {c.column.position + 1, c.column.origin};
        ApplyModifiers(block, old, c, flags, false, true);
    } else if (c.column.position < c.column.origin || mWholeRow) {
        // A row number, or any cell in whole-row mode: the whole row.
        SetAllColumns(block);
        block.rowStart = c.row;
        block.rowEnd = {c.row.position + 1, c.row.origin};
        ApplyModifiers(block, old, c, flags, true, false);
    } else {
        block = {
            c.row, {c.row.position + 1, c.row.origin}, c.column, {c.column.position + 1, c.column.origin}};
        ApplyModifiers(block, old, c, flags, true, true);
    }
    mBlock = block;

    if (mBlock == old)
        return false;
    // Larger blocks are reported when the click completes.
    if (IsSingleCell(mBlock))
        NotifyChanged();
    return true;
}

bool GridSelection::ExtendTo(const GridCell& c, UINT flags)
{
    if (!IsCellSet(mAnchor))
        return false;
    if (flags & GridControl::kRightButton)
        return SelectAt(c, flags);
    const GridCell& a = mAnchor;
    const CellBlock old = mBlock;
    const bool titleRow = c.row.position < c.row.origin;
    const bool rowNumbers = c.column.position < c.column.origin;

    // The edge on the far side of the anchor stays where it was.
    const auto moveRows = [&] {
        // With the anchor on row 5, a drag to row 8 gives 5..9; back on row 5 both edges are set,
        // which gives 5..6.
        if (c.row.position < a.row.position) {
            mBlock.rowStart = c.row;
        } else {
            mBlock.rowEnd = {c.row.position + 1, c.row.origin};
            if (c.row.position == a.row.position)
                mBlock.rowStart = c.row;
        }
    };
    const auto moveColumns = [&] {
        if (c.column.position >= a.column.position)
            mBlock.columnEnd = {c.column.position + 1, c.column.origin};
        if (c.column.position <= a.column.position)
            mBlock.columnStart = c.column;
    };

    // Over the row numbers only the rows follow the drag, over the titles only the columns, and in
    // the corner where they meet both do. Whole-row mode moves rows alone.
    if (rowNumbers || mWholeRow) {
        moveRows();
        if (!mWholeRow && titleRow)
            moveColumns();
    } else if (!titleRow) {
        moveRows();
        moveColumns();
    } else {
        moveColumns();
    }

    if (mBlock == old)
        return false;
    // Unlike SelectAt, a drag reports a changed block of any size at once.
    NotifyChanged();
    return true;
}

void GridSelection::CompleteClick(const GridCell& c, UINT flags)
{
    ITableUserActionHandler* handler = mGrid.GetActionHandler();
    const LONG action = mGrid.GetFlags() | ActionCode(flags);
    bool sent = false;
    if (handler && mBlock.IsValid()) {
        if (IsSingleCell(mBlock)) {
            handler->OnCellAction(action, PackCell(c));
            sent = true;
        } else {
            // SelectAt left a block of several cells unreported; this is its report.
            NotifyChanged();
        }
    }
    // A title click reports its title cell, but only once: on a table of one row the block of
    // the column is a single cell whose action went out above already.
    if (handler && !sent && (c.row.position < c.row.origin || c.row.origin < 0))
        handler->OnCellAction(action, PackCell(c));
    // Ends the drag: ExtendTo does nothing until a new press sets the anchor.
    mAnchor = GridCell{};
}

bool GridSelection::SetBlock(CellBlock b)
{
    // Widened before the comparison, so a block that differs only in its columns counts as
    // unchanged in whole-row mode.
    if (mWholeRow)
        SetAllColumns(b);
    if (b == mBlock)
        return false;
    mBlock = b;
    NotifyChanged();
    // Only a single cell moves the cursor; after a larger block, Shift still extends from the
    // earlier one.
    if (IsSingleCell(b))
        mCursor = GridCell{b.rowStart, b.columnStart};
    return true;
}

void GridSelection::Clear()
{
    mAnchor = GridCell{};
    mCursor = GridCell{};
    // Anchor and cursor go in any case, but the handler is told only when there was a block to
    // lose.
    if (mBlock.IsValid()) {
        mBlock = CellBlock{};
        NotifyChanged();
    }
}

void GridSelection::DropRowsFrom(int32_t end)
{
    if (IsCellSet(mCursor) && mCursor.row.position >= end)
        mCursor = GridCell{};
    if (IsCellSet(mAnchor) && mAnchor.row.position >= end)
        mAnchor = GridCell{};
    // With end 6, a block of rows 3..9 is cut to 3..6, one of 6..9 is dropped, and one of 2..6
    // needs no change or repaint.
    if (!mBlock.IsValid() || mBlock.rowEnd.position <= end)
        return;
    if (mBlock.rowStart.position >= end)
        mBlock = CellBlock{};
    else
        mBlock.rowEnd.position = end;
    // Done here directly, because NotifyChanged would also call the handler.
    mGrid.GetPane().DestroyEditor();
    mGrid.InvalidateAll();
}

void GridSelection::NotifyChanged()
{
    mGrid.GetPane().DestroyEditor();
    mGrid.InvalidateAll();
    if (ITableUserActionHandler* handler = mGrid.GetActionHandler()) {
        const bool columnsValid = mBlock.columnStart.IsSet() && mBlock.columnEnd.IsSet() &&
                                  mBlock.columnStart.position < mBlock.columnEnd.position;
        // Without a valid column range the handler still gets one record, all zeros.
        if (!columnsValid) {
            const SelectionColumnRange none{0, 0, 0};
            handler->OnSelectionChanged(mGrid.GetFlags(), &none, 1);
        } else {
            std::vector<SelectionColumnRange> records;
            // Columns 2..4 with rows 5..8 give two records, {2, 5, 8} and {3, 5, 8}; the row end
            // stays exclusive.
            for (int32_t column = mBlock.columnStart.position; column < mBlock.columnEnd.position; ++column)
                records.push_back({static_cast<ULONG>(column), static_cast<ULONG>(mBlock.rowStart.position),
                                   static_cast<ULONG>(mBlock.rowEnd.position)});
            handler->OnSelectionChanged(mGrid.GetFlags() | (mUserFlag ? 1 : 0), records.data(),
                                        static_cast<LONG>(records.size()));
        }
    }
    mUserFlag = false;
}

} // namespace TVF_Grid
