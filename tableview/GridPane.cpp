/*
 * Keeps the pixel geometry of the cell area, paints the cells through a renderer, and turns mouse
 * messages into selection changes and in-place edits. Column places are stored in unscrolled
 * pixels with one separator pixel between neighbours; subtracting mHOffset and mVOffset gives pane
 * pixels, and painting, hit testing and editor placement all rely on this. The offsets follow the
 * first visible column and row, so they must change together. StartEdit builds the cell data,
 * editor class, window and alias of an edit, and EndEdit takes them down before it commits the
 * text. Focus messages can re-enter the pane meanwhile, which dictates much of the order there.
 */
#include "tableview/GridPane.h"

#include "tableview/GridControl.h"
#include "tableview/GridEditors.h"
#include "tableview/GridRenderer.h"
#include "tableview/GridSelection.h"
#include "tableview/RowNumbersPane.h"
#include "tableview/RowPosCursor.h"

#include "platform/owl/Pen.h"
#include "platform/owl/SavedDC.h"

#include <algorithm>
#include <cmath>

namespace TVF_Grid {

// clang-format off
DEFINE_RESPONSE_TABLE1(GridPane, OWL::TBufferedWindow)
    EV_WM_SIZE,
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_RBUTTONDOWN,
    EV_WM_RBUTTONUP,
    EV_WM_CONTEXTMENU,
    EV_WM_MOUSEMOVE,
    EV_WM_KEYDOWN,
END_RESPONSE_TABLE;
// clang-format on

GridPane::GridPane(GridControl& grid) : OWL::TBufferedWindow(&grid), mGrid(grid), mRenderer(&grid) {}

GridPane::~GridPane()
{
    // The editor's windows are children of the pane: gone before the pane deletes its children.
    DestroyEditor();
}

void GridPane::SetRenderer(GridRenderer* renderer)
{
    // Null falls back to the grid, so mRenderer is never null and painting uses it unchecked.
    mRenderer = renderer ? renderer : &mGrid;
}

GridColumn* GridPane::GetColumn(int32_t index) const
{
    // Checked before the cast, since a negative index would turn into a huge unsigned one.
    if (index < 0 || index >= GetColumnCount())
        return nullptr;
    return mColumns[static_cast<uint32_t>(index)];
}

void GridPane::AppendColumn(GridColumn* column)
{
    column->pane = this;
    // The extra pixel is the separator: after a column at 0 with width 50 the next one starts at
    // 51.
    column->x = mColumns.IsEmpty() ? 0 : mColumns[mColumns.GetCount() - 1]->Right() + 1;
    mColumns.Append(column);
}

void GridPane::RemoveAllColumns()
{
    // The horizontal scroll place refers to the removed columns and goes back to zero; the row
    // position stays.
    mColumns.RemoveAll();
    mFirstColumn = 0;
    mHOffset = 0;
}

int32_t GridPane::ColumnAtUnscrolled(int32_t x) const
{
    const int32_t count = GetColumnCount();
    for (int32_t i = 0; i < count; ++i) {
        const GridColumn& column = *mColumns[static_cast<uint32_t>(i)];
        // Both ends are inclusive, so the separator pixel belongs to the column on its left and no
        // gap lies between columns.
        if (column.x <= x && x <= column.Right())
            return i;
    }
    // Reached by x right of the last column, but also by a negative x.
    return count - 1;
}

int32_t GridPane::ColumnAt(int32_t x) const
{
    return ColumnAtUnscrolled(x + mHOffset);
}

int32_t GridPane::RowAt(int32_t y) const
{
    // With offset 32, y 20 and height 16 this is 52 / 16 = 3.25, so row 3. The result is not
    // limited to the row count; CellAt does that.
    return static_cast<int32_t>(static_cast<double>(mVOffset + y) / mRowHeight);
}

bool GridPane::GetCellRect(int32_t row, int32_t column, OWL::TRect& rect) const
{
    // Refuses the partly shown row at the bottom, but not rows above the first visible one, whose
    // top comes out negative; a caller that minds must check mFirstRow itself.
    if (mColumns.IsEmpty() || row >= mFirstRow + mVisibleRows)
        return false;
    const GridColumn* c = GetColumn(column);
    if (!c)
        c = mColumns[0];
    const int32_t left = c->x - mHOffset;
    const int32_t right = left + c->width;
    if (right < 0 || left >= mWidth)
        return false;
    const int32_t top = row * mRowHeight - mVOffset;
    // The bottom stops one pixel short of the next row to leave room for the grid line: at height
    // 16 and offset 0, row 2 spans 32 to 47 and row 3 starts at 48.
    rect = OWL::TRect(left, top, right, top + mRowHeight - 1);
    return true;
}

int32_t GridPane::GetMaxFirstColumn() const
{
    const int32_t count = GetColumnCount();
    int32_t sum = 0;
    // Adds widths with their separators from the right until the pane is full. In a pane of 100
    // with five columns of width 40 the sums are 41, 82 and 123, exceeded at column 2, so the
    // result is 3.
    for (int32_t i = count - 1; i >= 0; --i) {
        sum += mColumns[static_cast<uint32_t>(i)]->width + 1;
        // A last column wider than the pane on its own can still be scrolled to.
        if (sum > mWidth)
            return i == count - 1 ? i : i + 1;
    }
    return 0;
}

int32_t GridPane::GetVisibleColumnCount() const
{
    const int32_t count = GetColumnCount();
    int32_t sum = 0;
    int32_t visible = 0;
    // Counts whole columns only; one that is cut off at the right edge ends the count.
    for (int32_t i = mFirstColumn; i < count; ++i) {
        sum += mColumns[static_cast<uint32_t>(i)]->width + 1;
        if (sum > mWidth)
            break;
        ++visible;
    }
    // A first visible column wider than the pane counts as one only when it is column 0. For a
    // later one the result is 0, so callers must cope with 0.
    if (visible == 0 && mFirstColumn < count)
        return mFirstColumn == 0 ? 1 : 0;
    return visible;
}

void GridPane::SetFirstColumn(int32_t index)
{
    index = std::max(index, 0);
    // Also returns when there are no columns, which keeps the element access below in range.
    if (index == mFirstColumn || index >= GetColumnCount())
        return;
    mFirstColumn = std::min(index, GetMaxFirstColumn());
    const int32_t oldOffset = mHOffset;
    // The offset is always a column's left edge, so the first visible column is never cut off on
    // its left.
    mHOffset = mColumns[static_cast<uint32_t>(mFirstColumn)]->x;
    mVOffset = mFirstRow * mRowHeight;
    if (!IsWindow())
        return;
    // Scrolling right gives a negative shift: from offset 51 to 102 the picture moves by -51.
    const int32_t shift = oldOffset - mHOffset;
    // Pixels are reused only if part of the old picture stays in the pane. SW_SCROLLCHILDREN takes
    // an open editor's window along with the cells.
    if (std::abs(shift) < mWidth)
        ::ScrollWindowEx(Handle, shift, 0, nullptr, nullptr, nullptr, nullptr,
                         SW_ERASE | SW_INVALIDATE | SW_SCROLLCHILDREN);
    else
        Invalidate();
    UpdateWindow();
}

// Widening changes this column alone and shifts those to its right. Narrowing may also shrink and
// move columns to its left, so stop records the leftmost one touched.
void GridPane::SetColumnRightEdge(int32_t index, int32_t right)
{
    GridColumn* column = GetColumn(index);
    if (!column)
        return;
    int32_t stop = index;
    if (right > column->Right()) {
        column->width = right - column->x;
    } else {
        // The edge can go no further left than where every column up to this one keeps its
        // minimum width from pixel 0 on.
        int32_t least = -1;
        // Two columns with minimum width 20 give -1 + 21 + 21 = 41: the first spans 0 to 20, the
        // second 21 to 41.
        for (int32_t i = 0; i <= index; ++i)
            least += mColumns[static_cast<uint32_t>(i)]->minimumWidth + 1;
        int32_t b = std::max(right, least);
        // Example: columns at 0 and 51, each 50 wide with minimum 20, and the second edge dragged
        // to 60. Since 51 + 20 is not below 60, the second gets width 20 at x 40; b becomes 39,
        // and the first ends there with width 39.
        for (int32_t i = index; i >= 0; --i) {
            GridColumn& c = *mColumns[static_cast<uint32_t>(i)];
            stop = i;
            if (c.x + c.minimumWidth < b || i == 0) {
                c.width = std::max(b - c.x, c.minimumWidth);
                break;
            }
            // Too narrow: the column keeps its minimum width and pushes its left neighbour,
            // whose separator comes just before it.
            c.width = c.minimumWidth;
            c.x = b - c.minimumWidth;
            b = c.x - 1;
        }
    }
    // The marks only ever widen between resets, so they cover every step of a drag and not just
    // the last one.
    mLeftmostChanged = std::min(mLeftmostChanged, mColumns[static_cast<uint32_t>(stop)]->x);
    PlaceColumnsFrom(stop + 1);
    mLargestRight = std::max(mLargestRight, mColumns[mColumns.GetCount() - 1]->Right());
}

void GridPane::PlaceColumnsFrom(int32_t index)
{
    // Each place is derived from the left neighbour, so the walk must go upwards; column 0 has
    // none and keeps its x.
    for (int32_t i = std::max(index, 1); i < GetColumnCount(); ++i)
        mColumns[static_cast<uint32_t>(i)]->x = mColumns[static_cast<uint32_t>(i - 1)]->Right() + 1;
}

void GridPane::ResetResizeMarks()
{
    mLeftmostChanged = INT32_MAX;
    mLargestRight = mColumns.IsEmpty() ? 0 : mColumns[mColumns.GetCount() - 1]->Right();
}

void GridPane::SetRowHeight(int32_t height)
{
    // At least 1, because the height is a divisor here, in Resize, in RowAt and in painting.
    mRowHeight = std::max(height, 1);
    // The offset is recomputed so that the same first row stays at the top under the new height.
    mVOffset = mFirstRow * mRowHeight;
    mVisibleRows = mHeight / mRowHeight;
}

void GridPane::SetFirstRow(int32_t row)
{
    // Limited at zero but not at the row count, and nothing is scrolled or invalidated here; that
    // is left to the caller.
    mFirstRow = std::max(row, 0);
    mVOffset = mFirstRow * mRowHeight;
}

void GridPane::Resize(int32_t width, int32_t height)
{
    mWidth = std::max(width, 0);
    mHeight = std::max(height, 0);
    // Whole rows only: a height of 100 with rows of 16 gives 6, and the remaining 4 pixels show
    // part of a seventh.
    mVisibleRows = mHeight / mRowHeight;
}

void GridPane::PaintCells(OWL::TDC& dc, const OWL::TRect& dirty)
{
    dc.FillSolidRect(OWL::TRect(0, 0, mWidth, mHeight), OWL::TColor(255, 255, 255));
    if (mColumns.IsEmpty())
        return;

    // Pixels beyond the last column resolve to the last column, so with at least one column both
    // indexes are valid.
    const int32_t firstColumn = ColumnAt(dirty.left);
    const int32_t lastColumn = ColumnAt(dirty.right);
    // Rounds outwards to cover partly hit rows: with offset 32, height 16 and a dirty span of 10
    // to 40, the first row is floor(2.625) = 2 and the end ceil(4.5) + 1 = 6, exclusive.
    const int32_t firstRow =
        static_cast<int32_t>(std::floor(static_cast<double>(mVOffset + dirty.top) / mRowHeight));
    const int32_t endRow =
        static_cast<int32_t>(std::ceil(static_cast<double>(mVOffset + dirty.bottom) / mRowHeight)) + 1;
    // The row range may run past the data, where only grid lines are drawn; dataEnd is the limit
    // for cell contents.
    const int32_t dataEnd = std::min(endRow, mRowCount);
    const int32_t fixedRows = mGrid.GetFixedRows();
    const int32_t fixedColumns = mGrid.GetFixedColumns();
    // A GridCoord holds a position counted with the fixed rows and the number of those rows as its
    // origin: with one fixed row, relative row 2 is position 3.
    const GridCoord first{firstRow + fixedRows, fixedRows};
    const GridCoord end{endRow + fixedRows, fixedRows};
    const CellBlock& selection = mGrid.GetSelectionBlock();

    mRenderer->BeginPaint();
    const OWL::TRect client(0, 0, mWidth, mHeight);
    OWL::TPen linePen(OWL::TColor(::GetSysColor(COLOR_3DLIGHT)));
    for (int32_t c = firstColumn; c <= lastColumn; ++c) {
        const GridColumn& column = *mColumns[static_cast<uint32_t>(c)];
        // The renderer and the selection are addressed by the column's id, while c is the column's
        // place in the pane; the two must not be mixed up.
        const GridCoord columnCoord{column.id + fixedColumns, fixedColumns};
        mGrid.OnPaintColumn(columnCoord);
        mRenderer->BeginColumn(GridCell{first, columnCoord});

        const int32_t left = column.x - mHOffset;
        const int32_t right = left + column.width;
        if (mGridLines) {
            OWL::TSavedDC saved(dc);
            ::SelectObject(dc, linePen.GetGdiHandle());
            // The line falls on the separator pixel, since the next column starts at right + 1.
            dc.MoveTo(right, 0);
            dc.LineTo(right, mHeight);
        }

        bool oneByOne = false;
        {
            std::unique_ptr<RowPosCursor> cursor = column.CreateRowPosCursor(first, end);
            const ColumnPaintInfo info{static_cast<uint32_t>(column.id), left, right, client.left,
                                       client.right};
            OWL::TSavedDC saved(dc);
            ::SelectObject(dc, mGrid.GetCellFont().GetGdiHandle());
            // A true result leaves the cells to the loop below, which draws them one by one; with
            // false the loop adds only grid lines.
            oneByOne = mRenderer->DrawColumn(dc, info, *cursor, GridCoord{dataEnd + fixedRows, fixedRows},
                                             nullptr, nullptr);
        }

        // A fresh cursor, because DrawColumn was given the first one to walk. Only a uniform
        // cursor has the tops and bottoms used below; a column with any other kind gets neither
        // lines nor single cells here.
        std::unique_ptr<RowPosCursor> rows = column.CreateRowPosCursor(first, end);
        auto* uniform = dynamic_cast<UniformRowPosCursor*>(rows.get());
        if (!uniform)
            continue;
        UniformRowPosCursor& cursor = *uniform;
        const int32_t kind = mGrid.GetColumnKind(c);
        for (; cursor.HasMore(); cursor.Next()) {
            if (mGridLines) {
                OWL::TSavedDC saved(dc);
                ::SelectObject(dc, linePen.GetGdiHandle());
                dc.MoveTo(client.left, cursor.bottom - 1);
                dc.LineTo(client.right, cursor.bottom - 1);
            }
            // Rows past the data have had their line above and get no content.
            if (!oneByOne || cursor.current.Relative() >= mRowCount || c >= GetColumnCount())
                continue;
            const GridCell cell{cursor.current, columnCoord};
            mRenderer->BeginCell(cell);
            mRenderer->SetCellColours(dc, cell, kind, nullptr);
            // Ends one pixel early so that the cell does not paint over its grid line.
            mRenderer->DrawCell(dc, cell, OWL::TRect(left, cursor.top, right, cursor.bottom - 1),
                                selection.Contains(cell.row.position, cell.column.position));
        }
    }
    mRenderer->EndPaint();
}

void GridPane::Paint(OWL::TDC& dc, bool, OWL::TRect& dirty)
{
    // Also without columns: the white pane must reach the screen.
    PaintCells(dc, dirty);
}

void GridPane::EvSize(UINT, const OWL::TSize& size)
{
    Resize(size.cx, size.cy);
}

bool GridPane::IsInsideCells(const OWL::TPoint& point, bool onEdge) const
{
    if (mColumns.IsEmpty())
        return false;
    // With two columns of width 50 and no scrolling the right edge is 101: x 100 is inside, and x
    // 101 counts only with onEdge.
    const int32_t right = mColumns[mColumns.GetCount() - 1]->Right() - mHOffset;
    const int32_t bottom = mRowCount * mRowHeight - mVOffset;
    if (onEdge)
        return point.x <= right && point.y <= bottom;
    return point.x < right && point.y < bottom;
}

GridCell GridPane::CellAt(const OWL::TPoint& point) const
{
    const int32_t rows = mGrid.GetFixedRows();
    const int32_t columns = mGrid.GetFixedColumns();
    // A point on the bottom line of the last row already computes as the row after it; the limit
    // brings it back. With no rows the relative row is -1.
    const int32_t row = std::min(RowAt(point.y), mRowCount - 1);
    return GridCell{{row + rows, rows}, {ColumnAt(point.x) + columns, columns}};
}

void GridPane::EvLButtonDown(UINT, const OWL::TPoint& point)
{
    // Comes first: if this takes the focus from an open editor, its alias stores and ends that
    // edit before the selection changes.
    mGrid.FocusCellArea();
    if (!IsInsideCells(point)) {
        mGrid.GetSelection().Clear();
        return;
    }
    const GridCell cell = CellAt(point);
    mGrid.GetSelection().SelectAt(cell, mGrid.GetMouseModifiers());
    // Either style bit is enough to open an editor on a single click. Key 0 means no typed
    // character replaces the text.
    if (mGrid.GetCellStyle(cell) & (GridControl::kStyleClickEdits | GridControl::kStyleListCell))
        StartEdit(RowAt(point.y), ColumnAt(point.x), 0);
}

void GridPane::EvLButtonUp(UINT modKeys, const OWL::TPoint& point)
{
    // While whole rows are selected the row numbers pane handles the mouse, so the message goes
    // there with the same y and x 0; double clicks and moves do the same.
    if (mGrid.GetSelection().IsWholeRow()) {
        mGrid.GetRowNumbers().EvLButtonUp(modKeys, OWL::TPoint(0, point.y));
        return;
    }
    mGrid.GetSelection().CompleteClick(CellAt(point), mGrid.GetMouseModifiers());
}

void GridPane::EvLButtonDblClk(UINT modKeys, const OWL::TPoint& point)
{
    GridSelection& selection = mGrid.GetSelection();
    if (selection.IsWholeRow()) {
        mGrid.GetRowNumbers().EvLButtonDblClk(modKeys, OWL::TPoint(0, point.y));
        return;
    }
    DefaultProcessing();
    if (!IsInsideCells(point, true))
        return;
    const GridCell cell = CellAt(point);
    const int32_t columns = mGrid.GetFixedColumns();
    // Not null: IsInsideCells has made sure that there is a column, so ColumnAt returns a valid
    // index.
    const GridColumn* column = GetColumn(ColumnAt(point.x));
    // CellAt gives the column's place, but the block needs its id, as painting compares ids. With
    // one fixed column, a column at place 2 with id 5 has cell position 3 and block position 6.
    const GridCoord byId{column->id + columns, columns};
    selection.SetBlock(
        CellBlock{cell.row, {cell.row.position + 1, cell.row.origin}, byId, {byId.position + 1, columns}});
    selection.SelectAndComplete(cell, mGrid.GetMouseModifiers() | GridControl::kDoubleClick);
    if (mGrid.IsEditing() && (mGrid.GetCellStyle(cell) & GridControl::kStyleDoubleClickEdits))
        RestartEdit(cell.row.Relative(), ColumnAt(point.x));
}

void GridPane::EvRButtonDown(UINT, const OWL::TPoint& point)
{
    mGrid.FocusCellArea();
    if (IsInsideCells(point))
        mGrid.GetSelection().SelectAt(CellAt(point), mGrid.GetMouseModifiers() | GridControl::kRightButton);
    else
        mGrid.GetSelection().Clear();
}

void GridPane::EvRButtonUp(UINT, const OWL::TPoint& point)
{
    // Accepts the edge pixels too, unlike the button-down handler; CellAt maps them to the last
    // column or row.
    if (!IsInsideCells(point, true))
        return;
    mGrid.GetSelection().CompleteClick(CellAt(point), mGrid.GetMouseModifiers() | GridControl::kRightButton);
    // Default handling of a right-button release sends WM_CONTEXTMENU, and EvContextMenu reads the
    // selection, so the click must be completed before it.
    DefaultProcessing();
}

void GridPane::EvContextMenu(HWND, int, int)
{
    // The menu goes by the selection and ignores the mouse position, so it also works when called
    // up from the keyboard. A larger block gets no menu.
    const CellBlock& block = mGrid.GetSelectionBlock();
    if (GridSelection::IsSingleCell(block))
        mGrid.ShowContextMenu(Handle, GridCell{block.rowStart, block.columnStart});
}

void GridPane::EvMouseMove(UINT modKeys, const OWL::TPoint& point)
{
    if (mGrid.GetSelection().IsWholeRow()) {
        mGrid.GetRowNumbers().EvMouseMove(modKeys, OWL::TPoint(0, point.y));
        return;
    }
    // Only a plain drag extends the selection; with Shift or Ctrl held, moving the mouse changes
    // nothing.
    if (!mGrid.IsPrimaryButtonDown() ||
        (mGrid.GetMouseModifiers() & (GridControl::kShift | GridControl::kCtrl)) != 0 || mColumns.IsEmpty())
        return;
    const GridCell cell = CellAt(point);
    mGrid.GetSelection().ExtendTo(cell, mGrid.GetMouseModifiers());
    // Dragging beyond the last whole column scrolls by one column per mouse message: with first
    // column 2 and three visible, reaching column 5 makes column 3 the first.
    if (cell.column.Relative() >= mFirstColumn + GetVisibleColumnCount()) {
        GridCoord next{mFirstColumn + 1 + mGrid.GetFixedColumns(), mGrid.GetFixedColumns()};
        const int32_t before = mFirstColumn;
        // Skips the scroll when the last column is already the first visible one.
        if (std::min(next.Relative(), GetColumnCount() - 1) != before)
            mGrid.ScrollColumnsTo(next);
    }
    if (cell.row.Relative() >= mFirstRow + mVisibleRows)
        mGrid.ScrollRowsBy(1);
}

void GridPane::EvKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    mGrid.OnKeyDown(key, repeatCount, flags);
}

OWL::TRect GridPane::EditorRect(const OWL::TRect& cell) const
{
    OWL::TRect rect = cell;
    // The window height of a drop-down combo box includes its open list, so a cell 15 high gives a
    // window of 75. The test reads mEditorWindow, which must be set before this is called.
    if (dynamic_cast<StringComboBox*>(mEditorWindow))
        rect.bottom = rect.top + 5 * (rect.bottom - rect.top);
    return rect;
}

bool GridPane::StartEdit(int32_t row, int32_t column, UINT key)
{
    // Greater-than rather than greater-or-equal lets the partly shown row through.
    if (row < mFirstRow || row > mFirstRow + mVisibleRows)
        return false;
    if (column < 0 || column >= GetColumnCount())
        column = 0;
    // The partly shown row below the last whole one can be edited too.
    const GridColumn* edited = GetColumn(column);
    if (!edited)
        return false;
    // The rectangle is worked out here because GetCellRect would refuse that partly shown row.
    const int32_t left = edited->x - mHOffset;
    const int32_t top = row * mRowHeight - mVOffset;
    if (left + edited->width < 0 || left >= mWidth)
        return false;
    const OWL::TRect rect(left, top, left + edited->width, top + mRowHeight - 1);

    const int32_t rowOrigin = mGrid.GetFixedRows();
    const int32_t columnOrigin = mGrid.GetFixedColumns();
    const GridCell cell{{row + rowOrigin, rowOrigin}, {column + columnOrigin, columnOrigin}};
    // Cleared between deletion and creation: if CreateCellData throws, the pane's destructor must
    // not delete the old data again.
    delete mEditData;
    mEditData = nullptr;
    mEditData = mGrid.CreateCellData(cell).release();
    const LONG style = mGrid.GetCellStyle(cell);

    // A list cell gets its editor even when the grid is not editing. For other cells no editor
    // class is made then, and without one the call ends with false below.
    if (mGrid.IsEditing() || (style & GridControl::kStyleListCell)) {
        delete mEditorClass;
        mEditorClass = nullptr;
        mEditorClass = new GridText;
        // Empties the editor's data, not the window, so the transfer further down shows an empty
        // edit. Data that is not text is left as it is.
        if (style & GridControl::kStyleEditsEmpty)
            if (auto* text = dynamic_cast<CellStringData*>(mEditData))
                text->SetText(KVT::String());
        if (style & GridControl::kStyleListCell) {
            mGrid.GetSelection().ClearAnchor();
            delete mEditorClass;
            mEditorClass = nullptr;
            mEditorClass = new GridStringList(mGrid.GetChoiceList());
        }
    }

    OWL::TWindow* window =
        mEditorClass && mEditData ? mEditorClass->CreateControl(*this, *mEditData) : nullptr;
    // Releases the data and class made above, so a failed start leaves no half-built edit behind.
    if (!window) {
        DestroyEditor();
        return false;
    }
    // The member is switched before the old window is deleted, since deleting a focused window can
    // call back through its alias. IsEditing then finds the new window still without a handle, and
    // nothing is stored or committed.
    OWL::TWindow* previous = mEditorWindow;
    mEditorWindow = window;
    delete previous;

    if (!window->GetHandle()) {
        // The alias works on a window handle, so it can only be made once the control is created.
        window->Create();
        ControlAlias* old = mAlias;
        mAlias = new ControlAlias(window->GetHandle(), *this, column, row);
        delete old;
        window->SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(mGrid.GetCellFont().GetGdiHandle()), TRUE);
    }
    mGrid.FocusEditor(window->GetHandle());
    mEditColumn = column;
    mEditRow = row;
    window->ShowWindow(SW_SHOW);

    if (auto* combo = dynamic_cast<StringComboBox*>(window)) {
        // Index -1 sets the height of the closed selection field, index 0 that of the list
        // entries: a cell 15 high gives 11 and 15.
        combo->SetItemHeight(-1, rect.Height() - 4);
        combo->SetItemHeight(0, rect.Height());
    }
    mEditorPlace = EditorRect(rect);
    window->MoveWindow(mEditorPlace, true);
    // The value goes in only after creation, because a combo box can select an entry only once
    // SetupWindow has added the texts.
    if (auto* item = dynamic_cast<GridItemControl*>(window))
        item->TransferCell(OWL::tdSetData);

    if (auto* edit = dynamic_cast<GridEditCtrl*>(window)) {
        // Everything is selected so that the first typed character replaces the old text. If a
        // character key opened the editor, that character becomes the text and the caret goes
        // behind it, ready for the next one.
        edit->SetSelection(0, -1);
        if (const wchar_t typed = TypedCharacter(key)) {
            const wchar_t text[2] = {typed, 0};
            edit->SetText(text);
            edit->SetSelection(1, 1);
        }
    }

    // Tests the column to the right and the row below the edited cell, so an edit at the border of
    // the visible area brings its neighbours into view.
    GridCoord next{column + columnOrigin + 1, columnOrigin};
    if (!mGrid.IsColumnVisible(next))
        mGrid.ScrollColumnsTo(next);
    const GridCoord below{row + rowOrigin + 1, rowOrigin};
    if (!mGrid.IsRowVisible(below))
        mGrid.ShowRowAtBottom(below);
    return true;
}

void GridPane::EndEdit()
{
    // Hiding or destroying the control below can take its focus, and the alias answers that by
    // calling EndEdit again; the inner call must do nothing.
    if (mEnding)
        return;
    mEnding = true;
    if (IsEditing()) {
        const int32_t rowOrigin = mGrid.GetFixedRows();
        const int32_t columnOrigin = mGrid.GetFixedColumns();
        const GridColumn* column = GetColumn(mEditColumn);
        const GridCell cell{{mEditRow + rowOrigin, rowOrigin},
                            {(column ? column->id : -1) + columnOrigin, columnOrigin}};
        // Copied before the window is hidden: losing the focus makes the alias transfer the
        // window's text into mEditData, which after Esc would replace the value to be committed.
        // DestroyEditor also deletes the data.
        const KVT::String text = mEditData->GetText();
        mEditorWindow->ShowWindow(SW_HIDE);
        mEditorWindow->Destroy();
        DestroyEditor();
        // Cell and text are local copies by now and IsEditing is already false, so the commit runs
        // with no editor open.
        mGrid.CommitCellText(cell, text);
        mGrid.FocusCellArea();
    }
    mEnding = false;
}

void GridPane::RestartEdit(int32_t row, int32_t column)
{
    // The parameters are taken by value for a reason: the alias passes its own members, and
    // EndEdit deletes the alias.
    if (IsEditing()) {
        TransferEditorToCell();
        EndEdit();
    }
    // Checked after the commit, against the row and column counts as they are then.
    if (row >= 0 && row < mRowCount && column >= 0 && column < GetColumnCount())
        StartEdit(row, column, 0);
}

bool GridPane::IsEditing() const
{
    const auto* item = dynamic_cast<const GridItemControl*>(mEditorWindow);
    // The handle counts as well: a control that was made but not yet created, or was destroyed, is
    // no open edit.
    return mEditorClass && item && mEditorWindow->GetHandle();
}

void GridPane::TransferEditorToCell()
{
    // Changes only the editor's cell data; the grid learns of the value when EndEdit commits it.
    if (auto* item = dynamic_cast<GridItemControl*>(mEditorWindow))
        item->TransferCell(OWL::tdGetData);
}

void GridPane::DestroyEditor()
{
    // Each member is cleared before its object is deleted, so a message sent during deletion finds
    // no open edit and commits nothing. The window goes first because the control refers to the
    // texts of the editor class and to the cell data.
    OWL::TWindow* window = mEditorWindow;
    mEditorWindow = nullptr;
    delete window;
    GridControlClass* editorClass = mEditorClass;
    mEditorClass = nullptr;
    delete editorClass;
    ControlAlias* alias = mAlias;
    mAlias = nullptr;
    delete alias;
    CellData* data = mEditData;
    mEditData = nullptr;
    delete data;
}

void GridPane::MoveEditorToCell()
{
    OWL::TRect rect;
    // The row is compared with mFirstRow here because GetCellRect accepts rows above the view.
    // When the cell is out of view the editor stays open where it was.
    if (!IsEditing() || mEditRow < mFirstRow || !GetCellRect(mEditRow, mEditColumn, rect))
        return;
    mEditorPlace = EditorRect(rect);
    mEditorWindow->MoveWindow(mEditorPlace, false);
}

} // namespace TVF_Grid
