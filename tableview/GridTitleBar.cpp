/*
 * Paints the column titles above a grid's cells and turns mouse input on them into selecting,
 * resizing or moving columns. Columns are stored in content coordinates, and subtracting the
 * pane's horizontal offset gives strip coordinates for both painting and hit testing. A button
 * press picks the column, may set either the resizing or the dragging flag and takes the mouse
 * capture; moves then act on that flag, and the release clears it and reports the result to the
 * grid. Selection stays in the grid's selection object, which is addressed by title cells.
 */
#include "tableview/GridTitleBar.h"

#include "tableview/GridColumn.h"
#include "tableview/GridControl.h"
#include "tableview/GridPane.h"
#include "tableview/GridSelection.h"
#include "tableview/RowNumbersPane.h"

#include "platform/owl/PaintDC.h"
#include "platform/owl/Pen.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/WindowDC.h"

#include <algorithm>

namespace TVF_Grid {

// clang-format off
DEFINE_RESPONSE_TABLE1(GridTitleBar, OWL::TWindow)
    EV_WM_SETCURSOR,
    EV_WM_LBUTTONDOWN,
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_RBUTTONUP,
    EV_WM_CONTEXTMENU,
    EV_WM_PAINT,
    EV_WM_ERASEBKGND,
END_RESPONSE_TABLE;
// clang-format on

namespace {

void DrawLine(OWL::TDC& dc, const OWL::TPen& pen, int x1, int y1, int x2, int y2)
{
    // Restores the previous pen on return, so the caller's pen is no longer selected when it is
    // destroyed.
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, pen.GetGdiHandle());
    dc.MoveTo(x1, y1);
    dc.LineTo(x2, y2);
}

int TextWidth(OWL::TDC& dc, const KVT::String& text)
{
    return dc.GetTextExtent(text.CStr(), text.Length()).cx;
}

} // namespace

GridTitleBar::GridTitleBar(GridControl& grid, GridPane& pane)
    : OWL::TWindow(&grid, L""), mGrid(grid), mPane(pane)
{
}

// Converts content to strip coordinates: a column at x 120 with the pane scrolled by 50 starts at
// 70.
int32_t GridTitleBar::LeftOf(int32_t column) const
{
    return mPane.GetColumn(column)->x - mPane.GetHOffset();
}

int32_t GridTitleBar::RightEdgeOf(int32_t column) const
{
    return mPane.GetColumn(column)->Right() - mPane.GetHOffset();
}

bool GridTitleBar::IsRightOfColumns(int32_t x) const
{
    // The count is tested first because without columns there is no last column to ask for its
    // edge.
    const int32_t count = mPane.GetColumnCount();
    return count == 0 || x >= RightEdgeOf(count - 1);
}

// The edge band shifts each boundary to the left. With right edges at 100 and 180, x = 95 gives
// column 0, x = 96 gives column 1 and x = 176 gives -1, although the last title is painted up to
// 180.
int32_t GridTitleBar::ColumnUnder(int32_t x) const
{
    for (int32_t i = 0; i < mPane.GetColumnCount(); ++i)
        if (RightEdgeOf(i) - kEdgeBand > x)
            return i;
    return -1;
}

// Records where in the title the press fell: x = 30 with the right edge at 100 stores 70.
// DrawGhost adds this to the mouse position, so the ghost does not jump when a drag begins.
int32_t GridTitleBar::HitColumn(int32_t x)
{
    const int32_t column = ColumnUnder(x);
    mGrabOffset = column >= 0 ? RightEdgeOf(column) - x : -1;
    return column;
}

// Both bounds are exclusive, so an edge at 100 is grabbed from 97 to 103. Where the bands of
// narrow columns overlap, the leftmost column wins.
int32_t GridTitleBar::EdgeHit(int32_t x) const
{
    for (int32_t i = 0; i < mPane.GetColumnCount(); ++i) {
        const int32_t right = RightEdgeOf(i);
        if (right - kEdgeBand < x && x < right + kEdgeBand)
            return i;
    }
    return -1;
}

// Builds the cell in the last fixed row, counting positions with the fixed rows and columns
// included. With one of each, column 3 becomes row position 0 and column position 4.
GridCell GridTitleBar::TitleCell(int32_t column) const
{
    const int32_t rows = mGrid.GetFixedRows();
    const int32_t columns = mGrid.GetFixedColumns();
    return GridCell{{rows - 1, rows}, {column + columns, columns}};
}

void GridTitleBar::PaintTitles(OWL::TDC& dc, const OWL::TRect& dirty)
{
    const OWL::TRect client = GetClientRect();
    const int32_t height = client.Height();
    // Fills the background here because the erase handler reports the work as done without
    // painting.
    dc.FillSolidRect(dirty, ::GetSysColor(COLOR_BTNFACE));
    // Undoes the font, colours and text alignment that the loop below changes.
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, mGrid.GetHeaderFont().GetGdiHandle());
    const OWL::TPen shadow(OWL::TColor(::GetSysColor(COLOR_BTNSHADOW)));
    const OWL::TPen light(OWL::TColor(::GetSysColor(COLOR_BTNHIGHLIGHT)));
    const CellBlock& block = mGrid.GetSelectionBlock();
    const int32_t columns = mGrid.GetFixedColumns();
    for (int32_t i = mPane.GetFirstColumn(); i < mPane.GetColumnCount(); ++i) {
        const GridColumn& column = *mPane.GetColumn(i);
        const int32_t left = LeftOf(i);
        const int32_t right = RightEdgeOf(i);
        DrawLine(dc, light, left, 0, left, height);
        OWL::TRect text(left + 1, 0, right, height - 1);
        // The selection block counts fixed columns too, so the pane's index is shifted before
        // comparing. The block's end is exclusive.
        const int32_t position = i + columns;
        const bool selected =
            block.IsValid() && position >= block.columnStart.position && position < block.columnEnd.position;
        // ETO_OPAQUE fills the title's rectangle with this background colour, and that is what
        // shows a column as selected.
        dc.SetBkColor(OWL::TColor(::GetSysColor(selected ? COLOR_BTNSHADOW : COLOR_BTNFACE)));
        dc.SetTextColor(selected ? OWL::TColor(255, 255, 255) : OWL::TColor(0, 0, 0));
        // A title that does not fit starts at the left, or gives way to its short title.
        const KVT::String* title = &column.title;
        bool centred = TextWidth(dc, column.title) <= text.Width();
        if (!centred && column.shortTitle.Length() > 0) {
            title = &column.shortTitle;
            centred = TextWidth(dc, column.shortTitle) <= text.Width();
        }
        dc.SetTextAlign(centred ? TA_CENTER : TA_LEFT);
        // With TA_CENTER the x passed is the middle of the text, otherwise its left end. Clipping
        // keeps a title that is still too long out of the next column.
        dc.ExtTextOut(centred ? (text.left + text.right) / 2 : text.left, 0, ETO_CLIPPED | ETO_OPAQUE, &text,
                      title->CStr(), title->Length());
        DrawLine(dc, shadow, right, 0, right, height);
        DrawLine(dc, shadow, left + 1, height - 1, right, height - 1);
    }
    // Drawn after the loop because the opaque title rectangles begin at y = 0 and would cover it.
    DrawLine(dc, light, 0, 0, client.Width() - 1, 0);
}

// Draws straight over whatever the strip shows and erases nothing, so a caller that moves the
// ghost must repaint the titles first.
void GridTitleBar::DrawGhost(OWL::TDC& dc, int32_t x)
{
    const GridColumn* column = mPane.GetColumn(mColumn);
    if (!column)
        return;
    const int32_t height = GetClientRect().Height();
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, mGrid.GetHeaderFont().GetGdiHandle());
    const OWL::TPen shadow(OWL::TColor(::GetSysColor(COLOR_BTNSHADOW)));
    const OWL::TPen light(OWL::TColor(::GetSysColor(COLOR_BTNHIGHLIGHT)));
    // Keeps the mouse at the point of the title where it was pressed. With a grab offset of 70 and
    // a width of 80, a mouse at 50 puts the ghost from 40 to 120.
    const int32_t right = x + mGrabOffset;
    const int32_t left = right - column->width;
    dc.SetBkColor(OWL::TColor(::GetSysColor(COLOR_BTNHIGHLIGHT)));
    dc.SetTextColor(OWL::TColor(0, 0, 0));
    DrawLine(dc, light, left, 0, left, height);
    OWL::TRect text(left + 1, 0, right, height - 1);
    dc.SetTextAlign(TA_CENTER);
    dc.ExtTextOut((text.left + text.right) / 2, 0, ETO_CLIPPED | ETO_OPAQUE, &text, column->title.CStr(),
                  column->title.Length());
    DrawLine(dc, shadow, right, 0, right, height);
    DrawLine(dc, shadow, left + 1, height - 1, right, height - 1);
    DrawLine(dc, light, 0, 0, GetClientRect().Width() - 1, 0);
}

void GridTitleBar::EvPaint()
{
    OWL::TPaintDC dc(Handle);
    PaintTitles(dc, OWL::TRect(dc.Ps.rcPaint));
}

void GridTitleBar::RepaintNow()
{
    Invalidate(false);
    // Paints before returning instead of waiting for the message loop, so a ghost drawn next lands
    // on top of fresh titles.
    UpdateWindow();
}

bool GridTitleBar::EvSetCursor(HWND window, UINT hitTest, UINT)
{
    POINT mouse{};
    ::GetCursorPos(&mouse);
    ::ScreenToClient(Handle, &mouse);
    const OWL::TRect client = GetClientRect();
    if (window == Handle && hitTest == HTCLIENT && ::PtInRect(&client, mouse)) {
        // Uses the same conditions as EvLButtonDown, so the sizing cursor appears only where a
        // press would start a resize.
        const bool edge = mGrid.CanResizeColumns() && EdgeHit(mouse.x) >= 0;
        ::SetCursor(::LoadCursorW(nullptr, edge ? IDC_SIZEWE : IDC_ARROW));
    } else {
        ::SetCursor(nullptr);
    }
    return true;
}

void GridTitleBar::EvLButtonDown(UINT, const OWL::TPoint& point)
{
    mGrid.FocusCellArea();
    // Must run even when an edge is hit, since it also sets the grab offset.
    mColumn = HitColumn(point.x);
    const int32_t edge = EdgeHit(point.x);
    // The edge overrides the column found above: with an edge at 100, x = 98 lies under the next
    // column but grabs the left one. It is tested before the empty area because the outer half of
    // the last column's band lies right of all columns.
    if (edge >= 0) {
        mColumn = edge;
    } else if (IsRightOfColumns(point.x)) {
        mGrid.GetSelection().Clear();
        return;
    }
    if (mColumn < 0)
        return;
    mGrid.GetSelection().SelectAt(TitleCell(mColumn), mGrid.GetMouseModifiers());
    if (mGrid.CanResizeColumns() && edge >= 0) {
        // Adds up the minimum widths of the columns to the left as the lowest position for the
        // dragged edge. With minimums of 20 and 20 before column 2, its edge stops at 40.
        mLowestEdge = 0;
        for (int32_t i = 0; i < mColumn; ++i)
            mLowestEdge += mPane.GetColumn(i)->minimumWidth;
        mResizing = true;
        OWL::TakeCapture(mCapture, Handle);
        mPane.ResetResizeMarks();
    } else if (mGrid.CanDragColumns()) {
        mDragging = true;
        OWL::TClientDC dc(Handle);
        DrawGhost(dc, point.x);
        OWL::TakeCapture(mCapture, Handle);
    }
}

void GridTitleBar::EvMouseMove(UINT, const OWL::TPoint& point)
{
    if (mResizing || mDragging) {
        if (mResizing) {
            // Adds the scroll offset to return to content coordinates, then applies the limit:
            // offset 50 and x = -30 give 20, which is raised to 40 if that is the lowest edge.
            mPane.SetColumnRightEdge(mColumn, std::max<int32_t>(mPane.GetHOffset() + point.x, mLowestEdge));
            RepaintNow();
        } else {
            // Removes the ghost of the previous mouse position before the new one is drawn.
            RepaintNow();
            OWL::TClientDC dc(Handle);
            DrawGhost(dc, point.x);
        }
        return;
    }
    const int32_t column = ColumnUnder(point.x);
    if (column < 0)
        return;
    // Only a plain drag extends the selection; with Shift or Ctrl held the move is ignored.
    if (!mGrid.IsPrimaryButtonDown() ||
        (mGrid.GetMouseModifiers() & (GridControl::kShift | GridControl::kCtrl)) != 0)
        return;
    mGrid.GetSelection().ExtendTo(TitleCell(column), mGrid.GetMouseModifiers());
    if (column > mPane.GetFirstColumn() + mPane.GetVisibleColumnCount())
        mGrid.ScrollColumnsBy(1);
    // The strip lies above the rows, so the row pane gets y = -1, a point above its client area.
    // It extends the selection itself only when whole rows are selected.
    mGrid.GetRowNumbers().DragAutoScroll(OWL::TPoint(point.x, -1), mGrid.GetSelection().IsWholeRow());
}

void GridTitleBar::EvLButtonUp(UINT, const OWL::TPoint& point)
{
    const int32_t columns = mGrid.GetFixedColumns();
    if (mResizing) {
        // Capture and flag are cleared before the grid is told, so code called from there finds
        // the resize finished.
        mCapture.Reset();
        mResizing = false;
        if (mPane.IsWindow()) {
            const int32_t offset = mPane.GetHOffset();
            // Repaints only the span that the resize touched. The added 1 includes the pixel at
            // the right edge, as a rectangle's right side is exclusive.
            mPane.InvalidateRect(OWL::TRect(mPane.GetLeftmostChanged() - offset, 0,
                                            mPane.GetLargestRight() - offset + 1, mPane.GetHeight()),
                                 true);
        }
        // The width goes to the grid's owner also while an in-place editor's row is scrolled
        // out of view; only the editor's move is skipped then.
        mPane.MoveEditorToCell();
        if (const GridColumn* column = mPane.GetColumn(mColumn))
            mGrid.OnColumnWidthChanged({mColumn + columns, columns}, column->width);
        return;
    }
    if (mDragging) {
        mCapture.Reset();
        mDragging = false;
        RepaintNow();
        // A release that hits no column moves nothing and completes no click.
        const int32_t drop = ColumnUnder(point.x);
        if (drop < 0)
            return;
        // Dropping a title on itself counts as an ordinary click, completing the selection begun
        // by the press.
        if (drop == mColumn)
            mGrid.GetSelection().CompleteClick(TitleCell(mColumn), mGrid.GetMouseModifiers());
        else
            mGrid.OnColumnMoved({mColumn + columns, columns}, {drop + columns, columns});
        return;
    }
    // No resize or drag was under way, so the click completes on the column under the release,
    // which may differ from the pressed one.
    const int32_t column = ColumnUnder(point.x);
    if (column >= 0)
        mGrid.GetSelection().CompleteClick(TitleCell(column), mGrid.GetMouseModifiers());
}

void GridTitleBar::EvLButtonDblClk(UINT, const OWL::TPoint& point)
{
    const int32_t edge = EdgeHit(point.x);
    if (IsRightOfColumns(point.x) && edge < 0) {
        mGrid.GetSelection().Clear();
        return;
    }
    // Prefers the edge's column, as the press does, so a double-click just right of an edge still
    // means the column on its left.
    const int32_t column = edge >= 0 ? edge : ColumnUnder(point.x);
    if (column < 0)
        return;
    mGrid.GetSelection().SelectAndComplete(TitleCell(column),
                                           mGrid.GetMouseModifiers() | GridControl::kDoubleClick);
}

void GridTitleBar::EvRButtonUp(UINT, const OWL::TPoint& point)
{
    if (IsRightOfColumns(point.x)) {
        mGrid.GetSelection().Clear();
        return;
    }
    const int32_t column = ColumnUnder(point.x);
    if (column >= 0)
        mGrid.GetSelection().SelectAndComplete(TitleCell(column),
                                               mGrid.GetMouseModifiers() | GridControl::kRightButton);
    // Default handling of this message sends WM_CONTEXTMENU, so the selection is already in place
    // when the menu is requested. The early return above therefore also suppresses the menu.
    DefaultProcessing();
}

void GridTitleBar::EvContextMenu(HWND, int x, int y)
{
    OWL::TPoint point(x, y);
    // WM_CONTEXTMENU delivers screen coordinates, unlike the mouse button messages.
    ScreenToClient(point);
    const int32_t column = mPane.ColumnAt(point.x);
    if (column >= 0)
        mGrid.ShowContextMenu(Handle, TitleCell(column));
}

} // namespace TVF_Grid
