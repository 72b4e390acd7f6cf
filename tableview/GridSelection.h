// The selection of a grid: a block of cells, the anchor of a mouse press in progress and the
// cursor from which keyboard moves and Shift-extensions start. Every change of the block is
// reported to the grid's action handler as one record per selected column.
#pragma once

#include "tableview/GridCoord.h"

#include <windows.h>

namespace TVF_Grid {

class GridControl;

class GridSelection
{
public:
    GridSelection(GridControl& grid, bool wholeRow) : mGrid(grid), mWholeRow(wholeRow) {}

    // A press on cell with the modifier flags of GridControl; true when the block changed.
    bool SelectAt(const GridCell& cell, UINT flags);
    // A drag from the anchor to cell; true when the block changed.
    bool ExtendTo(const GridCell& cell, UINT flags);
    // A button released, or a double click completed, on cell.
    void CompleteClick(const GridCell& cell, UINT flags);
    // A press and its completion at once: double and right clicks on titles and row numbers.
    void SelectAndComplete(const GridCell& cell, UINT flags)
    {
        SelectAt(cell, flags);
        CompleteClick(cell, flags);
    }
    bool SetBlock(CellBlock block);
    void Clear();
    // The data lost its rows from end on: the block loses them too, and the cursor and anchor
    // when they stood there. No choice of the user's: the action handler hears nothing.
    void DropRowsFrom(int32_t end);
    void NotifyChanged();

    const CellBlock& GetBlock() const { return mBlock; }
    const GridCell& GetAnchor() const { return mAnchor; }
    const GridCell& GetCursor() const { return mCursor; }
    bool IsWholeRow() const { return mWholeRow; }
    void ClearAnchor() { mAnchor = GridCell{}; }
    static bool IsSingleCell(const CellBlock& block)
    {
        return block.IsValid() && block.rowEnd.position - block.rowStart.position == 1 &&
               block.columnEnd.position - block.columnStart.position == 1;
    }

private:
    // Every row of the grid, from its origin; with no rows the title row and the first row.
    void SetAllRows(CellBlock& block) const;
    void SetAllColumns(CellBlock& block) const;
    // Without Shift the cursor moves to c, and Ctrl brings the old block back widened to take
    // in c; with Shift the block spans from the cursor to c. rows and columns: the directions
    // in which the block follows c.
    void ApplyModifiers(CellBlock& block, const CellBlock& old, const GridCell& c, UINT flags, bool rows,
                        bool columns);
    static void IncludeRow(CellBlock& block, const GridCoord& row);
    static void IncludeColumn(CellBlock& block, const GridCoord& column);
    static void SpanRows(CellBlock& block, const GridCoord& a, const GridCoord& b);
    static void SpanColumns(CellBlock& block, const GridCoord& a, const GridCoord& b);

    GridControl& mGrid;
    CellBlock mBlock;
    bool mWholeRow;
    GridCell mAnchor;
    GridCell mCursor;
    bool mUserFlag = false;
};

} // namespace TVF_Grid
