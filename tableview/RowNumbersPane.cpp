/*
 * Paints the row headers beside a grid's cells and turns mouse input on them into row selection.
 * Rows are relative to the scrolling area, while the grid and its selection use positions that
 * include the fixed rows, so the code adds the fixed row count when it crosses over. Painting can
 * also widen the pane when a header does not fit. Dragging near the top or bottom only records a
 * target row and starts a timer; the timer handler does the scrolling, and the title strip uses
 * the same route.
 */
#include "tableview/RowNumbersPane.h"

#include "tableview/GridControl.h"
#include "tableview/GridPane.h"

#include "tableview/GridSelection.h"

#include "base/StringStream.h"
#include "platform/owl/PaintDC.h"
#include "platform/owl/SavedDC.h"

#include <algorithm>

namespace TVF_Grid {

// clang-format off
DEFINE_RESPONSE_TABLE1(RowNumbersPane, OWL::TWindow)
    EV_WM_PAINT,
    EV_WM_ERASEBKGND,
    EV_WM_SETFOCUS,
    EV_WM_KILLFOCUS,
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_RBUTTONUP,
    EV_WM_CONTEXTMENU,
    EV_WM_MOUSEMOVE,
    EV_WM_TIMER,
END_RESPONSE_TABLE;
// clang-format on

void RowNumbersPane::DrawRaisedEdge(OWL::TDC& dc, const OWL::TRect& r)
{
    const COLORREF light = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    const COLORREF dark = ::GetSysColor(COLOR_BTNSHADOW);
    dc.FillSolidRect(OWL::TRect(r.left, r.top, r.right, r.top + 1), light);
    dc.FillSolidRect(OWL::TRect(r.left, r.top, r.left + 1, r.bottom), light);
    // Dark goes on after light, so the top right and bottom left corner pixels end up dark.
    dc.FillSolidRect(OWL::TRect(r.left, r.bottom - 1, r.right, r.bottom), dark);
    dc.FillSolidRect(OWL::TRect(r.right - 1, r.top, r.right, r.bottom), dark);
}

RowNumbersPane::RowNumbersPane(GridControl& grid, GridPane& pane)
    : OWL::TWindow(&grid), mGrid(grid), mPane(pane)
{
}

void RowNumbersPane::PaintRows(OWL::TDC& dc, const OWL::TRect& dirty, int32_t width)
{
    mLastFirstRow = mPane.GetFirstRow();
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, mGrid.GetCellFont().GetGdiHandle());

    // Must be above zero: it divides the offset below and advances the loop.
    const int32_t rowHeight = mPane.GetRowHeight();
    const int32_t fixedRows = mGrid.GetFixedRows();
    const CellBlock& selection = mGrid.GetSelectionBlock();
    // Finds the row containing the top of the dirty area. With offset 40, dirty top 30 and height
    // 20 this is row 3, and with first row 2 its box starts at y = 20.
    int32_t i = static_cast<int32_t>(static_cast<double>(mPane.GetVOffset() + dirty.top) / rowHeight);
    int32_t widened = 0;
    // Runs to the bottom of the dirty area rather than to the last row, so the space below the
    // rows is filled with header boxes too.
    for (int32_t y = (i - mPane.GetFirstRow()) * rowHeight; y < dirty.bottom; y += rowHeight, ++i) {
        const OWL::TRect box(0, y, width, y + rowHeight);
        const int32_t position = i + fixedRows;
        // Both sides count the fixed rows, and the block's end is exclusive.
        const bool selected = selection.IsValid() && position >= selection.rowStart.position &&
                              position < selection.rowEnd.position;
        if (selected) {
            const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
            dc.FillSolidRect(box, shadow);
            dc.SetBkColor(shadow);
            dc.SetTextColor(OWL::TColor(255, 255, 255));
        } else {
            const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
            dc.FillSolidRect(box, face);
            DrawRaisedEdge(dc, box);
            dc.SetBkColor(face);
            dc.SetTextColor(OWL::TColor(0, 0, 0));
        }
        if (!mGrid.GetRowNumberText())
            continue;

        KVT::OStringStream text;
        mGrid.GetRowHeaderText(GridCoord{position, fixedRows}, text);
        const KVT::String header = text.GetString();
        // The text ends with its NUL.
        int32_t length = 0;
        while (length < header.Length() && header[length] != L'\0')
            ++length;
        // Measures only up to the NUL, so the terminator adds nothing to the width.
        const int32_t textWidth = dc.GetTextExtent(header.CStr(), length).cx;
        // The width only grows here. Storing it at once makes later rows compare with the new
        // value, so 34, 32 and 41 against a width of 30 leave 41 in widened.
        if (textWidth > mGrid.GetRowNumberWidth()) {
            mGrid.SetRowNumberWidth(textWidth);
            widened = textWidth;
        }
        UINT format = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
        // Style is requested only for existing rows; boxes below the last row keep the centred
        // format.
        if (i < mPane.GetRowCount() &&
            (mGrid.GetCellStyle(GridCell{{position, fixedRows}, {0, mGrid.GetFixedColumns()}}) &
             GridControl::kStyleLeftAligned))
            format = DT_SINGLELINE | DT_VCENTER;
        OWL::TRect inner(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
        dc.DrawText(header.CStr(), length, inner, format);
    }
    // Waits until the loop is done so that several wide headers cause one layout and one
    // notification. The repaint it requests finds the headers fitting, so the cycle ends.
    if (widened > 0) {
        mGrid.Layout();
        mGrid.InvalidateAll();
        mGrid.OnRowNumberWidthChanged(widened);
    }
}

void RowNumbersPane::EvPaint()
{
    OWL::TPaintDC dc(Handle);
    PaintRows(dc, OWL::TRect(dc.Ps.rcPaint), GetClientRect().Width());
}

bool RowNumbersPane::EvEraseBkgnd(HDC)
{
    // Claims the erase as done, because PaintRows fills every box itself and a separate erase
    // would flicker.
    return true;
}

void RowNumbersPane::EvSetFocus(HWND)
{
    mFocus = true;
    RepaintSelectedBand();
}

void RowNumbersPane::EvKillFocus(HWND)
{
    mFocus = false;
    RepaintSelectedBand();
}

// Repaints the selected rows in both this pane and the cell area when the focus changes. Relative
// rows 5 to 8 with first row 3 and height 20 give the band from 40 to 100.
void RowNumbersPane::RepaintSelectedBand()
{
    const CellBlock& selection = mGrid.GetSelectionBlock();
    if (!selection.IsValid())
        return;
    const int32_t rowHeight = mPane.GetRowHeight();
    const int32_t top = (selection.rowStart.Relative() - mPane.GetFirstRow()) * rowHeight;
    const int32_t bottom = (selection.rowEnd.Relative() - mPane.GetFirstRow()) * rowHeight;
    // The casts give both pointers one type, which the braced list needs.
    for (OWL::TWindow* window : {static_cast<OWL::TWindow*>(this), static_cast<OWL::TWindow*>(&mPane)}) {
        if (!window->IsWindow())
            continue;
        window->InvalidateRect(OWL::TRect(0, top, window->GetClientRect().Width(), bottom), false);
        window->UpdateWindow();
    }
}

} // namespace TVF_Grid

namespace TVF_Grid {

bool RowNumbersPane::IsBelowRows(const OWL::TPoint& point) const
{
    // The bottom of the last row in client coordinates: 10 rows of 20 scrolled by 50 end at 150,
    // so y = 150 is already below.
    return point.y >= mPane.GetRowCount() * mPane.GetRowHeight() - mPane.GetVOffset();
}

GridCell RowNumbersPane::CellAt(const OWL::TPoint& point) const
{
    // Points below the last row count as that row, which lets a drag be released there. Without
    // rows this yields -1, so the press handlers check IsBelowRows first.
    const int32_t row = std::min(mPane.RowAt(point.y), mPane.GetRowCount() - 1);
    return GridCell{{row + mGrid.GetFixedRows(), mGrid.GetFixedRows()}, {0, mGrid.GetFixedColumns()}};
}

void RowNumbersPane::EvLButtonDown(UINT, const OWL::TPoint& point)
{
    if (IsBelowRows(point)) {
        mGrid.GetSelection().Clear();
        return;
    }
    mGrid.GetSelection().SelectAt(CellAt(point), mGrid.GetMouseModifiers());
    mGrid.FocusCellArea();
}

void RowNumbersPane::EvLButtonUp(UINT, const OWL::TPoint& point)
{
    mGrid.GetSelection().CompleteClick(CellAt(point), mGrid.GetMouseModifiers());
}

// Selects and completes in one step, for messages with no separate press and release handling. The
// result tells the caller whether a row was hit; below the rows the selection is cleared instead.
bool RowNumbersPane::ClickRow(const OWL::TPoint& point, UINT flags)
{
    if (IsBelowRows(point)) {
        mGrid.GetSelection().Clear();
        return false;
    }
    mGrid.GetSelection().SelectAndComplete(CellAt(point), mGrid.GetMouseModifiers() | flags);
    return true;
}

void RowNumbersPane::EvLButtonDblClk(UINT, const OWL::TPoint& point)
{
    ClickRow(point, GridControl::kDoubleClick);
}

void RowNumbersPane::EvRButtonUp(UINT, const OWL::TPoint& point)
{
    // Default handling leads to WM_CONTEXTMENU, whose handler reads the selection just made. A
    // click below the rows skips it, so no menu follows.
    if (ClickRow(point, GridControl::kRightButton))
        DefaultProcessing();
}

void RowNumbersPane::EvContextMenu(HWND, int, int)
{
    const CellBlock& block = mGrid.GetSelectionBlock();
    const int32_t origin = mGrid.GetFixedRows();
    // Takes the row from the selection, not the mouse, and falls back to the first scrolling row
    // if nothing is selected.
    const GridCoord row = block.IsValid() ? block.rowStart : GridCoord{origin, origin};
    mGrid.ShowContextMenu(Handle, GridCell{row, {0, mGrid.GetFixedColumns()}});
}

void RowNumbersPane::EvMouseMove(UINT, const OWL::TPoint& point)
{
    if (mGrid.IsPrimaryButtonDown() &&
        (mGrid.GetMouseModifiers() & (GridControl::kShift | GridControl::kCtrl)) == 0)
        DragAutoScroll(point, true);
}

// Works out whether the mouse is at an end of the visible rows and schedules a one-row scroll.
// Without an anchor cell no selection has been started, so nothing happens.
void RowNumbersPane::DragAutoScroll(const OWL::TPoint& point, bool extend)
{
    GridSelection& selection = mGrid.GetSelection();
    const GridCell& anchor = selection.GetAnchor();
    if (!anchor.row.IsSet() || !anchor.column.IsSet())
        return;
    const int32_t count = mPane.GetRowCount();
    const int32_t height = mPane.GetRowHeight();
    const int32_t offset = mPane.GetVOffset();
    const int32_t g = std::min(mPane.RowAt(point.y), count - 1);
    const int32_t first = mPane.GetFirstRow();
    // Limits the range to existing rows. This can put last before first, hence the ordering into
    // top and bottom.
    const int32_t last = std::min(first + mPane.GetVisibleRowCount(), count);
    const int32_t top = std::min(first, last);
    const int32_t bottom = std::max(first, last);
    // True on or above the upper edge of the first visible row: with top 4, height 20 and offset
    // 80 the limit is y = 0. Each further move restarts the timer, since it reuses the same id.
    if (point.y <= top * height - offset && g > 0) {
        mPendingRow = g - 1;
        mScrollPending = true;
        if (IsWindow())
            SetTimer(kAutoScrollTimer, kAutoScrollDelay);
    }
    // True from the upper edge of the last visible row: with bottom 14, height 20 and offset 80
    // the limit is 180. The target is a new first row, one below the current one.
    if (point.y >= (bottom - 1) * height - offset && g < count) {
        mPendingRow = top + 1;
        mScrollPending = true;
        if (IsWindow())
            SetTimer(kAutoScrollTimer, kAutoScrollDelay);
    }
    if (extend)
        selection.ExtendTo(
            GridCell{{g + mGrid.GetFixedRows(), mGrid.GetFixedRows()}, {0, mGrid.GetFixedColumns()}},
            mGrid.GetMouseModifiers());
}

void RowNumbersPane::EvTimer(UINT_PTR id)
{
    if (id != kAutoScrollTimer) {
        DefaultProcessing();
        return;
    }
    // The target is a relative row; the grid scrolls to positions.
    mGrid.ScrollRowsTo({mPendingRow + mGrid.GetFixedRows(), mGrid.GetFixedRows()});
    // Windows timers repeat, so this one is stopped after a single scroll; the next mouse move at
    // the edge starts it again.
    mScrollPending = false;
    KillTimer(kAutoScrollTimer);
}

} // namespace TVF_Grid
