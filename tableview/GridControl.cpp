/*
 * Keeps a pane of cells, its title bar, row numbers and two scroll bars in step. Scrolling runs
 * through ScrollRowsTo, ScrollColumnsTo or TrackColumnThumb, which set the pane's first row or
 * column and then bring the other windows along. Changes of size, count or width go through
 * UpdateScrollBars, which decides what bars show, and Layout, which places the windows from the
 * shared client and cell sizes. Coordinates include the fixed rows and columns; the pane and the
 * vertical bar count from 0 without them, and the horizontal bar counts pixels. Cell texts, styles
 * and menus are asked from client interfaces when needed.
 */
#include "tableview/GridControl.h"

#include "tableview/CellData.h"
#include "tableview/GridColumn.h"
#include "tableview/GridPane.h"
#include "tableview/GridSelection.h"
#include "tableview/GridTitleBar.h"
#include "tableview/RowNumbersPane.h"
#include "tableview/SnapGadgetWindowBase.h"

#include "controls/UxCustomButtonGadget.h"

#include "base/Fonts.h"
#include "base/StringStream.h"
#include "platform/owl/Menu.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/WindowDC.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace TVF_Grid {

// clang-format off
DEFINE_RESPONSE_TABLE1(GridControl, OWL::TWindow)
    EV_WM_WINDOWPOSCHANGED,
    EV_WM_LBUTTONDOWN,
    EV_WM_CONTEXTMENU,
    EV_WM_ERASEBKGND,
    EV_COMMAND(GridControl::kSnapToggleCommand, CmSnapToggle),
END_RESPONSE_TABLE;
// clang-format on

GridScrollBarBase::GridScrollBarBase(GridControl& grid, int id, bool horizontal)
    : OWL::TScrollBar(&grid, id, 0, 0, 0, 0, horizontal), mGrid(grid)
{
}

// The base class handles the code first. The bars are then reconsidered, because a first row or
// column above 0 is enough to keep a bar shown.
void GridScrollBarBase::ScrollAction(UINT code)
{
    OWL::TScrollBar::ScrollAction(code);
    mGrid.UpdateScrollBars(true);
}

GridVScrollBar::GridVScrollBar(GridControl& grid) : GridScrollBarBase(grid, kId, false) {}

GridHScrollBar::GridHScrollBar(GridControl& grid) : GridScrollBarBase(grid, kId, true) {}

// The row counts from 0 and gets the fixed rows added. Bounds are left to ScrollRowsTo, which
// ignores a row before the origin and pulls back one too near the end.
void GridVScrollBar::ScrollTo(int32_t row)
{
    const int32_t origin = mGrid.GetFixedRows();
    mGrid.ScrollRowsTo({row + origin, origin});
}

void GridVScrollBar::SBLineUp()
{
    const int32_t first = mGrid.GetPane().GetFirstRow();
    if (first > 0)
        ScrollTo(first - 1);
}

void GridVScrollBar::SBLineDown()
{
    ScrollTo(mGrid.GetPane().GetFirstRow() + 1);
}

void GridVScrollBar::SBPageUp()
{
    SBLineUp();
}

void GridVScrollBar::SBPageDown()
{
    ScrollTo(mGrid.GetPane().GetFirstRow() + 2);
}

void GridVScrollBar::SBThumbPosition(int position)
{
    ScrollTo(position);
}

void GridVScrollBar::SBThumbTrack(int position)
{
    ScrollTo(position);
}

void GridVScrollBar::SBTop()
{
    ScrollTo(0);
}

void GridVScrollBar::SBBottom()
{
    ScrollTo(mGrid.GetPane().GetRowCount());
}

// The column counts from 0 and is held to an existing one; without columns the outer max gives 0.
void GridHScrollBar::ScrollTo(int32_t column)
{
    const GridPane& pane = mGrid.GetPane();
    const int32_t clamped = std::max(std::min(column, pane.GetColumnCount() - 1), 0);
    if (clamped == pane.GetFirstColumn())
        return;
    const int32_t origin = mGrid.GetFixedColumns();
    GridCoord target{clamped + origin, origin};
    mGrid.ScrollColumnsTo(target);
}

void GridHScrollBar::SBLineUp()
{
    ScrollTo(mGrid.GetPane().GetFirstColumn() - 1);
}

void GridHScrollBar::SBLineDown()
{
    SCROLLINFO info{};
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    // The thumb already touches the end when position and page reach the maximum: with a range of
    // 0 to 500 and a page of 200, no step is taken from position 300 on. If the bar gives no
    // information, the step is tried anyway.
    if (GetScrollInfo(info) && info.nPos + static_cast<int>(info.nPage) >= info.nMax)
        return;
    ScrollTo(mGrid.GetPane().GetFirstColumn() + 1);
}

void GridHScrollBar::SBPageUp()
{
    SBLineUp();
}

void GridHScrollBar::SBPageDown()
{
    ScrollTo(mGrid.GetPane().GetFirstColumn() + 1);
}

void GridHScrollBar::SBThumbPosition(int position)
{
    mGrid.TrackColumnThumb(position, true);
}

void GridHScrollBar::SBThumbTrack(int position)
{
    mGrid.TrackColumnThumb(position, false);
}

void GridHScrollBar::SBTop()
{
    const int32_t origin = mGrid.GetFixedColumns();
    GridCoord target{origin, origin};
    mGrid.ScrollColumnsTo(target);
}

void GridHScrollBar::SBBottom()
{
    const int32_t origin = mGrid.GetFixedColumns();
    GridCoord target{origin + mGrid.GetPane().GetMaxFirstColumn(), origin};
    mGrid.ScrollColumnsTo(target);
}

// The pane must be created before the title bar and the row numbers, which take a reference to it.
// Fonts and title height are ready before the first of these windows is built.
GridControl::GridControl(OWL::TWindow* parent, OWL::TModule* module)
    : OWL::TWindow(parent, nullptr, module), mVBarWidth(::GetSystemMetrics(SM_CXVSCROLL)),
      mHBarHeight(::GetSystemMetrics(SM_CYHSCROLL))
{
    Attr.Style |= WS_CLIPCHILDREN | WS_TABSTOP;
    OWL::TScreenDC screen;
    mCellFont = KVT::CreateDefaultGuiFont(screen, false);
    mHeaderFont = KVT::CreateDefaultGuiFont(screen, false);
    {
        TEXTMETRICW metrics{};
        OWL::TSavedDC saved(screen);
        ::SelectObject(screen, mHeaderFont->GetGdiHandle());
        screen.GetTextMetrics(metrics);
        mHeaderFontHeight = metrics.tmHeight;
    }
    mTitleHeight = mHeaderFontHeight + 3;
    mPane = new GridPane(*this);
    mTitleBar = new GridTitleBar(*this, *mPane);
    mRowNumbers = new RowNumbersPane(*this, *mPane);
    mVScroll = new GridVScrollBar(*this);
    mHScroll = new GridHScrollBar(*this);
    mSelection = std::make_unique<GridSelection>(*this, mWholeRow);
}

GridControl::~GridControl() = default;

void GridControl::SetupWindow()
{
    OWL::TWindow::SetupWindow();
    if (mToggleBarOption) {
        delete mSnapBar;
        // The pointer is cleared before the new bar is built, so neither code run by that
        // construction nor an exception meets the deleted one.
        mSnapBar = nullptr;
        mSnapBar = new SnapGadgetWindowBase(this);
        mSnapBar->Create();
    }
    UpdateVScrollRange();
}

// Replaces the selection object, so its block is lost and a reference obtained earlier from
// GetSelectionBlock no longer points to anything valid.
void GridControl::CreateSelection()
{
    mSelection = std::make_unique<GridSelection>(*this, mWholeRow);
}

const CellBlock& GridControl::GetSelectionBlock() const
{
    return mSelection->GetBlock();
}

// The preferred width must be set as well, because EvWindowPosChanged copies it back on a resize
// and would otherwise undo this. The windows move at the next Layout.
void GridControl::SetRowNumberWidth(int32_t width)
{
    mRowNumbers->SetPreferredWidth(width);
    mRowNumberWidth = width;
}

// The colour plays two parts: on screen it is the background of a selected cell, under the
// system's highlight text colour, and for other cells it is the text colour on white. When
// printing, the background stays as the DC has it and selected cells look like the rest.
void GridControl::SetCellColours(OWL::TDC& dc, const GridCell& cell, int32_t, const OWL::TColor* colour)
{
    const bool selected = GetSelectionBlock().Contains(cell.row.position, cell.column.position);
    if (!mPrinting) {
        if (selected)
            dc.SetBkColor(colour ? *colour : OWL::TColor(::GetSysColor(COLOR_HIGHLIGHT)));
        else
            dc.SetBkColor(OWL::TColor(255, 255, 255));
    }
    if (selected && !mPrinting)
        dc.SetTextColor(OWL::TColor(::GetSysColor(COLOR_HIGHLIGHTTEXT)));
    else
        dc.SetTextColor(colour ? *colour : OWL::TColor(0, 0, 0));
}

// A row past the last leaves the stream untouched. Otherwise the grid's own text is the row's
// number counted from 1, followed by a null character that GetLongestRowHeader leaves out of its
// count.
void GridControl::GetRowHeaderText(const GridCoord& row, KVT::OStringStream& out)
{
    if (row.Relative() >= mPane->GetRowCount())
        return;
    // The renderer can be the grid itself; without the identity test this would call itself
    // without end.
    if (mRowHeadersFromRenderer && &mPane->GetRenderer() != this) {
        mPane->GetRenderer().GetRowHeaderText(row, out);
        return;
    }
    out.Reset();
    // Plain digits, whatever the stream's locale would group.
    out << std::to_wstring(row.Relative() + 1) << L'\0';
}

// An index outside the columns falls back to column 0, and a grid without columns gives 0.
int32_t GridControl::GetColumnKind(int32_t column) const
{
    const int32_t count = mPane->GetColumnCount();
    if (count == 0)
        return 0;
    if (column < 0 || column >= count)
        column = 0;
    return mPane->GetColumn(column)->kind;
}

// Reads the text from the data manager on every call; without a manager it is empty. For a list
// cell "12" becomes 12, "abc" becomes 0, and an empty text becomes 0x80000001, the value of
// kParseIntegerNothing, so an empty cell can be told from a zero.
std::unique_ptr<CellData> GridControl::CreateCellData(const GridCell& cell)
{
    KVT::String text;
    if (mDataManager) {
        KVT::StringOutParam received(text);
        mDataManager->GetCellText(mSection, PackCell(cell), received.Out());
    }
    if (GetCellStyle(cell) & kStyleListCell) {
        // A list cell edits a number: its text in the ANSI code page.
        const int bytes =
            ::WideCharToMultiByte(CP_ACP, 0, text.CStr(), text.Length(), nullptr, 0, nullptr, nullptr);
        // The first conversion call just measures. An empty text or a failure gives 0 and leaves
        // the string empty. The second call writes no terminator, since the length is given; c_str
        // supplies it.
        std::string narrow(static_cast<size_t>(std::max(bytes, 0)), '\0');
        if (bytes > 0)
            ::WideCharToMultiByte(CP_ACP, 0, text.CStr(), text.Length(), narrow.data(), bytes, nullptr,
                                  nullptr);
        return std::make_unique<TVF_CellUint32Data>(static_cast<uint32_t>(ParseInteger(narrow.c_str())));
    }
    return std::make_unique<TVF_CellStringData>(text);
}

// The style is reset on failure because the call may have written to it before failing, so callers
// see 0 for a cell whose style is unknown.
LONG GridControl::GetCellStyle(const GridCell& cell) const
{
    LONG style = 0;
    if (mDataManager && FAILED(mDataManager->GetCellStyle(mSection, PackCell(cell), &style)))
        style = 0;
    return style;
}

void GridControl::AddColumn(GridColumn* column)
{
    mPane->AppendColumn(column);
    UpdateScrollBars(true);
}

// Appends all the columns before one relayout, where AddColumn relays out for every column. An
// empty list changes nothing.
void GridControl::AddColumns(const std::vector<GridColumn*>& columns)
{
    for (GridColumn* column : columns)
        mPane->AppendColumn(column);
    if (!columns.empty())
        UpdateScrollBars(true);
}

void GridControl::DeleteColumns()
{
    mPane->RemoveAllColumns();
    UpdateScrollBars(true);
}

void GridControl::SetRowCount(const GridCoord& row)
{
    const int32_t count = row.position - row.origin;
    const int32_t old = mPane->GetRowCount();
    if (count == old)
        return;
    // The new count goes in first, since the scrolling and range code below reads it from the
    // pane.
    mPane->SetRowCount(count);
    if (mPane->IsWindow()) {
        const int32_t height = mPane->GetRowHeight();
        // The strip to repaint spans the rows added or removed plus one more: going from 5 to 8
        // rows of height 20 in an unscrolled pane gives 100 to 180.
        const int32_t top = std::min(old, count) * height - mPane->GetVOffset();
        const int32_t bottom = (std::max(old, count) + 1) * height - mPane->GetVOffset();
        if (top <= mPane->GetHeight() && bottom >= 0)
            mPane->InvalidateRect(OWL::TRect(0, top, mPane->GetWidth(), bottom), true);
    }
    const int32_t first = mPane->GetFirstRow();
    const int32_t visible = mPane->GetVisibleRowCount();
    // When the rows left no longer fill the view from the first row, it goes back by a page: 50
    // rows, 10 visible and first row 45 aim at 35. ScrollRowsTo bounds a target that still lies
    // too far down.
    if (count - visible < first)
        ScrollRowsTo({mFixedRows + std::max(first - visible, 0), mFixedRows});
    UpdateVScrollRange();
    UpdateScrollBars(true);
}

// The limit comes from the pane's present count, so a shrinking grid needs SetRowCount called
// before this.
void GridControl::DropSelectionBeyondRows()
{
    if (!mSelection)
        return;
    // Quietly: the client hears of no selection it did not make (a Table View would make the
    // kept row's event current, move the host's view there and open its comment).
    mSelection->DropRowsFrom(mFixedRows + mPane->GetRowCount());
}

void GridControl::SetColumnWidth(const GridCoord& column, int32_t width)
{
    const int32_t index = column.Relative();
    if (const GridColumn* c = mPane->GetColumn(index))
        mPane->SetColumnRightEdge(index, c->x + width);
    if (mPane->IsWindow())
        mPane->Invalidate();
    if (mTitleBar->IsWindow())
        mTitleBar->Invalidate();
    // The hook runs last because the EventGridControl override lays out the grid again from the
    // width just set.
    OnColumnWidthChanged(column, width);
}

// Moves the pane, the vertical bar and the row numbers together. A row before its origin is
// ignored. The bar and row numbers are brought into line even when the pane itself does not move.
void GridControl::ScrollRowsTo(const GridCoord& row)
{
    if (row.position < row.origin || row.origin < 0)
        return;
    const int32_t target = row.position - row.origin;
    const int32_t count = mPane->GetRowCount();
    const int32_t visible = mPane->GetVisibleRowCount();
    if (target != mPane->GetFirstRow() && mPane->GetColumnCount() > 0) {
        // Keeps the last page full: with 100 rows and 10 visible, 95 becomes 90, and with 5 rows
        // any target becomes 0.
        int32_t t = target > count ? count - 1 : target;
        if (count - t < visible)
            t = std::max(count - visible, 0);
        const int32_t first = mPane->GetFirstRow();
        if (t != first) {
            const int32_t oldOffset = mPane->GetVOffset();
            mPane->SetFirstRow(t);
            // The offset is read on both sides of SetFirstRow. Going from 0 to 60 pixels gives a
            // shift of -60, which moves the picture up. A shift as tall as the client area leaves
            // nothing to reuse, so the pane is repainted whole.
            const int32_t shift = oldOffset - mPane->GetVOffset();
            if (mPane->IsWindow()) {
                if (std::abs(shift) < mPane->GetClientRect().Height())
                    ::ScrollWindowEx(mPane->GetHandle(), 0, shift, nullptr, nullptr, nullptr, nullptr,
                                     SW_ERASE | SW_INVALIDATE | SW_SCROLLCHILDREN);
                else
                    mPane->Invalidate();
            }
        }
    }
    const int32_t first = mPane->GetFirstRow();
    if (mVScroll->IsWindow())
        mVScroll->SetPosition(first, true);
    // The numbers scroll by the distance from the row they last painted, not by the distance of
    // this call, so they catch up even if the pane moved without them.
    const int32_t painted = mRowNumbers->GetLastPaintedFirstRow();
    if (painted != first && mRowNumbers->IsWindow()) {
        const int32_t difference = first - painted;
        if (std::abs(difference) < mPane->GetVisibleRowCount())
            ::ScrollWindowEx(mRowNumbers->GetHandle(), 0, -difference * mPane->GetRowHeight(), nullptr,
                             nullptr, nullptr, nullptr, SW_ERASE | SW_INVALIDATE | SW_SCROLLCHILDREN);
        else
            mRowNumbers->Invalidate();
        // Painting at once keeps the numbers level with the cells and gives the next call a
        // current row to measure from.
        mRowNumbers->UpdateWindow();
    }
}

// Makes the row the last one in view: with first row 20 and 10 visible, c is 9, and row 30 scrolls
// to first row 21. A row nearer to the start than c goes to the very top instead.
void GridControl::ShowRowAtBottom(const GridCoord& row)
{
    const int32_t first = mPane->GetFirstRow();
    const int32_t last = std::min(mPane->GetRowCount(), first + mPane->GetVisibleRowCount());
    const int32_t c = std::abs(last - first) - 1;
    if (row.Relative() < c)
        ScrollRowsTo({mFixedRows, mFixedRows});
    else
        ScrollRowsTo({row.position - c, row.origin});
}

// A step that would pass the top is dropped whole rather than shortened: from first row 1 a step
// of -2 does nothing.
void GridControl::ScrollRowsBy(int32_t rows)
{
    const int32_t position = mFixedRows + mPane->GetFirstRow() + rows;
    if (position >= mFixedRows)
        ScrollRowsTo({position, mFixedRows});
}

bool GridControl::IsRowVisible(const GridCoord& row) const
{
    const int32_t first = mPane->GetFirstRow();
    const int32_t last = std::min(mPane->GetRowCount(), first + mPane->GetVisibleRowCount());
    const int32_t relative = row.Relative();
    // The end is exclusive. The min and max keep the range in order when the first row lies beyond
    // the row count and last is the smaller one.
    return std::min(first, last) <= relative && relative < std::max(first, last);
}

// Clamps the caller's coordinate in place, so the caller gets back the column really aimed at,
// even when nothing scrolls.
void GridControl::ScrollColumnsTo(GridCoord& column)
{
    const int32_t count = mPane->GetColumnCount();
    column = {std::max(std::min(column.position, mFixedColumns + count - 1), mFixedColumns), mFixedColumns};
    if (count == 0 || column.Relative() == mPane->GetFirstColumn())
        return;
    mPane->SetFirstColumn(column.Relative());
    // The first column is read back from the pane, and that value, not the request, places the bar
    // and is reported. The bar's position is the column's left edge in pixels.
    const int32_t first = mPane->GetFirstColumn();
    if (mHScroll->IsWindow())
        mHScroll->SetPosition(mPane->GetColumn(first)->x, true);
    if (mTitleBar->IsWindow())
        mTitleBar->Invalidate();
    OnFirstColumnChanged({first + mFixedColumns, mFixedColumns});
}

// A step too far goes to the edge column, unlike ScrollRowsBy: with 4 columns and first column 2,
// a step of 5 goes to column 3.
void GridControl::ScrollColumnsBy(int32_t columns)
{
    const int32_t count = mPane->GetColumnCount();
    const int32_t target =
        std::max(std::min(mFixedColumns + mPane->GetFirstColumn() + columns, mFixedColumns + count - 1),
                 mFixedColumns);
    if (target == mFixedColumns + mPane->GetFirstColumn())
        return;
    GridCoord column{target, mFixedColumns};
    ScrollColumnsTo(column);
}

bool GridControl::IsColumnVisible(const GridCoord& column) const
{
    const int32_t first = mPane->GetFirstColumn();
    const int32_t relative = column.Relative();
    return first <= relative && relative <= first + mPane->GetVisibleColumnCount();
}

// Turns a pixel position of the horizontal thumb into a first column; a position beyond the
// columns means the last one.
void GridControl::TrackColumnThumb(int32_t position, bool snap)
{
    const int32_t count = mPane->GetColumnCount();
    if (count == 0)
        return;
    int32_t f = count - 1;
    for (int32_t i = 0; i < count; ++i) {
        const GridColumn& c = *mPane->GetColumn(i);
        // Including the right edge covers the separator pixel, so neighbours leave no gap: a
        // column at 0 with width 100 takes 0 to 100, and the next starts at 101.
        if (c.x <= position && position <= c.Right()) {
            f = i;
            break;
        }
    }
    SCROLLINFO info{};
    info.fMask = SIF_RANGE | SIF_PAGE;
    // A thumb touching the end of its track means the far right, although the column under its
    // left edge may be an earlier one.
    if (mHScroll->GetScrollInfo(info) && position + static_cast<int32_t>(info.nPage) >= info.nMax &&
        f != count - 1)
        f = mPane->GetMaxFirstColumn();
    if (f != mPane->GetFirstColumn()) {
        mPane->SetFirstColumn(f);
        if (mTitleBar->IsWindow())
            mTitleBar->Invalidate();
        OnFirstColumnChanged({mPane->GetFirstColumn() + mFixedColumns, mFixedColumns});
    }
    // During a drag the thumb stays at its pixel; on release it snaps to the left edge of the
    // column chosen.
    if (mHScroll->IsWindow())
        mHScroll->SetPosition(snap ? mPane->GetColumn(f)->x : position, true);
}

// The extra pixel is the separator after a column: widths 50 and 70 span 122.
int32_t GridControl::ColumnsSpan() const
{
    int32_t sum = 0;
    for (int32_t i = 0; i < mPane->GetColumnCount(); ++i)
        sum += mPane->GetColumn(i)->width + 1;
    return sum;
}

// A scrolled grid counts as overflowing even if its columns would fit, since hiding the bar then
// would leave the columns on the left without a bar to reach them.
bool GridControl::ColumnsOverflow() const
{
    return mPane->GetFirstColumn() > 0 || ColumnsSpan() > mCellWidth - VBarWidthShown();
}

// Showing one bar takes room from the other. The vertical bar is decided with the horizontal bar
// as it stands, and the horizontal one afterwards with the new vertical state, so the order
// matters. Pass false when the caller runs Layout itself, as EvWindowPosChanged does.
void GridControl::UpdateScrollBars(bool relayout)
{
    if (!mVScroll->IsWindow())
        return;
    const bool needV = mPane->GetFirstRow() > 0 ||
                       mPane->GetRowCount() * mPane->GetRowHeight() > mCellHeight - HBarHeightShown();
    if (needV != mVBarShown) {
        mVBarShown = needV;
        mVScroll->ShowWindow(needV ? SW_SHOW : SW_HIDE);
        if (mSnapBar && mToggleBarOption && mSnapBar->IsWindow())
            mSnapBar->ShowWindow(needV ? SW_SHOW : SW_HIDE);
    }
    if (!mHScroll->IsWindow())
        return;
    const bool needH = ColumnsOverflow() && mHBarAllowed;
    if (needH != mHBarShown) {
        mHBarShown = needH;
        mHScroll->ShowWindow(needH ? SW_SHOW : SW_HIDE);
    }
    if (relayout)
        Layout();
}

// The range is in rows, and nothing is set while all rows fit and the view is at the top. The page
// is what remains from the first row, up to the visible count: 100 rows, first row 95 and 10
// visible give 5. It is kept from going negative before the unsigned cast.
void GridControl::UpdateVScrollRange()
{
    const int32_t count = mPane->GetRowCount();
    const bool fits = mCellHeight - HBarHeightShown() >= mPane->GetRowHeight() * count;
    if ((mPane->GetFirstRow() == 0 && fits) || !mVScroll->IsWindow())
        return;
    mVScroll->SetRange(0, count - 1, true);
    mVScroll->SetPageSize(
        static_cast<UINT>(std::max(std::min(count - mPane->GetFirstRow(), mPane->GetVisibleRowCount()), 0)),
        true);
}

// The range is the columns' span in pixels, and the page is the width of the columns that fit
// whole from the first visible one on.
void GridControl::UpdateHScrollRange()
{
    if (!ColumnsOverflow() || !mHScroll->IsWindow())
        return;
    const int32_t span = ColumnsSpan();
    int minimum = 0;
    int maximum = 0;
    mHScroll->GetRange(minimum, maximum);
    if (maximum != span)
        mHScroll->SetRange(0, span, true);

    const int32_t count = mPane->GetColumnCount();
    const int32_t first = mPane->GetFirstColumn();
    if (first >= count)
        return;
    int32_t last = -1;
    int32_t sum = 0;
    // Three columns of width 100 in a pane of 250 give sums 101, 202 and 303, so last is the
    // second column and the page becomes 202.
    for (int32_t i = first; i < count; ++i) {
        sum += mPane->GetColumn(i)->width + 1;
        if (sum > mPane->GetWidth())
            break;
        last = i;
    }
    const GridColumn& firstColumn = *mPane->GetColumn(first);
    if (last < 0) {
        // Not even the first visible column fits.
        if (first == 0)
            mHScroll->SetPageSize(static_cast<UINT>(firstColumn.width + 1), true);
        return;
    }
    const GridColumn& lastColumn = *mPane->GetColumn(last);
    const int32_t page = lastColumn.x + lastColumn.width - firstColumn.x + 1;
    if (page > 0)
        mHScroll->SetPageSize(static_cast<UINT>(page), true);
}

// Works out the shared sizes even before the window exists, then places the windows. It takes the
// bars' shown state as given, so UpdateScrollBars must have decided that first.
void GridControl::Layout()
{
    mTitleHeight = mHeaderFontHeight + 3;
    // With a header font 13 high and a client area 400 high, the title takes 16 pixels from 1 on,
    // the cells start at 17 and their height is 383, which ends exactly at 400.
    mCellHeight = mClientHeight - mHeaderFontHeight - 4;
    mCellWidth = mClientWidth - mRowNumberWidth - 1;
    if (!IsWindow())
        return;
    const int32_t v = VBarWidthShown();
    const int32_t hb = HBarHeightShown();
    const int32_t g = mCellHeight - hb;
    const bool toggle = mSnapBar && mToggleBarOption && mSnapBar->IsWindow();
    // The snap toggle sits below the vertical bar, which gives up this height for it; 0 leaves the
    // bar its full length.
    const int32_t t = toggle ? mSnapBar->GetBarHeight() : 0;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER;
    if (mVBarShown) {
        if (toggle)
            mSnapBar->SetWindowPos(nullptr, mClientWidth - v - 1, mHeaderFontHeight + g - t + 5, v, t, flags);
        if (mVScroll->IsWindow())
            mVScroll->SetWindowPos(nullptr, mClientWidth - v, mTitleHeight + 1, v, g - t + 2, flags);
    }
    if (mHBarShown && mHScroll->IsWindow())
        mHScroll->SetWindowPos(nullptr, mRowNumberWidth + 1, mClientHeight - hb, mCellWidth - v, hb, flags);
    if (mPane->IsWindow())
        mPane->SetWindowPos(nullptr, mRowNumberWidth + 1, mTitleHeight + 1, mCellWidth - v, g, flags);
    // The width is kept from going negative when the client area is narrower than the vertical
    // bar.
    if (mRowNumbers->IsWindow())
        mRowNumbers->SetWindowPos(nullptr, 1, mTitleHeight + 1,
                                  std::max(std::min(mRowNumberWidth, mClientWidth - v), 0), g, flags);
    if (mTitleBar->IsWindow())
        mTitleBar->SetWindowPos(nullptr, mRowNumberWidth + 1, 1, mCellWidth - v, mTitleHeight, flags);
    // The ranges come last because their page sizes depend on the pane's new size.
    if (mVBarShown)
        UpdateVScrollRange();
    if (mHBarShown)
        UpdateHScrollRange();
}

// Unset coordinates and rows above the view are skipped. The cell is invalidated without erasing
// its background, which avoids a flash on frequent updates.
void GridControl::RefreshCell(const GridCell& cell)
{
    if (!cell.row.IsSet() || !cell.column.IsSet() || !mPane->IsWindow())
        return;
    OWL::TRect rect;
    const int32_t row = cell.row.Relative();
    if (row < mPane->GetFirstRow() || !mPane->GetCellRect(row, cell.column.Relative(), rect))
        return;
    mPane->InvalidateRect(rect, false);
}

void GridControl::InvalidateAll()
{
    for (OWL::TWindow* window : {static_cast<OWL::TWindow*>(this), static_cast<OWL::TWindow*>(mRowNumbers),
                                 static_cast<OWL::TWindow*>(mPane), static_cast<OWL::TWindow*>(mTitleBar)})
        if (window->IsWindow())
            window->Invalidate();
}

// Tells how far the right end of the thumb has come along the range: 0 to 500 with page 200 and
// position 100 gives 0.6. A bar with an unset 0 to 0 range gives 0 instead of dividing by zero.
double GridControl::GetHScrollFraction() const
{
    SCROLLINFO info{};
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    if (!mHScroll->GetScrollInfo(info) || (info.nMin == 0 && info.nMax == 0))
        return 0;
    return static_cast<double>(static_cast<int>(info.nPage) + info.nPos - info.nMin) /
           (info.nMax - info.nMin);
}

// Builds the header text of every row, so the cost grows with the row count. Plain numbers up to
// 120 give 3.
int32_t GridControl::GetLongestRowHeader()
{
    int32_t longest = 0;
    for (int32_t row = 0; row < mPane->GetRowCount(); ++row) {
        KVT::OStringStream text;
        GetRowHeaderText({row + mFixedRows, mFixedRows}, text);
        const KVT::String header = text.GetString();
        int32_t length = header.Length();
        if (length > 0 && header[length - 1] == L'\0')
            --length;
        longest = std::max(longest, length);
    }
    return longest;
}

// The flag flips even when there is no handler to tell.
void GridControl::OnSnapToggle()
{
    mShowLatestRow = !mShowLatestRow;
    if (mActionHandler && HasDataColumns())
        mActionHandler->OnShowLatestRowToggled(mFlags, mShowLatestRow ? VARIANT_TRUE : VARIANT_FALSE);
}

// The way in from outside: sets the flag and the button without calling the handler, so a client
// setting the state is not told of its own change.
void GridControl::SetShowLatestRow(bool on)
{
    mShowLatestRow = on;
    if (mSnapBar && mSnapBar->GetButton())
        mSnapBar->GetButton()->SetButtonState(on ? OWL::TButtonGadget::Down : OWL::TButtonGadget::Up);
}

// Reads the left Shift and left Ctrl keys as they are at the moment of the call; the right ones do
// not count.
UINT GridControl::GetMouseModifiers() const
{
    UINT flags = 0;
    if (::GetAsyncKeyState(VK_LSHIFT) & kKeyDownBit)
        flags |= kShift;
    if (::GetAsyncKeyState(VK_LCONTROL) & kKeyDownBit)
        flags |= kCtrl;
    return flags;
}

bool GridControl::IsPrimaryButtonDown() const
{
    // GetAsyncKeyState reports physical buttons, so with swapped buttons the primary one is the
    // right button.
    const int button = ::GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    return (::GetAsyncKeyState(button) & kKeyDownBit) != 0;
}

void GridControl::FocusCellArea()
{
    if (mPane->IsWindow())
        ::SetFocus(mPane->GetHandle());
}

void GridControl::FocusEditor(HWND editor)
{
    ::SetFocus(editor);
}

// Shows a menu whose items come from the menu source; without a handler to receive the choice, or
// with no items, nothing appears.
void GridControl::ShowContextMenu(HWND window, const GridCell& cell)
{
    if (!mActionHandler || !mMenuSource)
        return;
    LONG count = 0;
    if (FAILED(mMenuSource->GetMenuItemCount(0, PackCell(cell), &count)) || count <= 0)
        return;
    OWL::TPopupMenu menu;
    for (LONG i = 0; i < count; ++i) {
        KVT::String text;
        KVT::StringOutParam received(text);
        mMenuSource->GetMenuItemText(0, PackCell(cell), i, received.Out());
        // Ids start at 1 because TrackPopupMenu with TPM_RETURNCMD returns 0 when nothing is
        // chosen. The 1 is taken off again before OnMenuChoice.
        menu.AppendMenu(MF_STRING, static_cast<UINT_PTR>(i + 1), text.CStr());
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    const int chosen = menu.TrackPopupMenu(TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, cursor.x, cursor.y,
                                           0, ::GetParent(window));
    if (chosen > 0)
        OnMenuChoice(2, cell, chosen - 1);
}

// Stores the new client size, decides the bars without a relayout, and then lays out once.
void GridControl::EvWindowPosChanged(const WINDOWPOS&)
{
    DefaultProcessing();
    const OWL::TRect client = GetClientRect();
    mClientWidth = client.Width();
    mClientHeight = client.Height();
    mTitleHeight = mHeaderFontHeight + 3;
    // Only a width someone set: the row numbers' width stays -1 until then.
    if (mRowNumbers->GetPreferredWidth() >= 0)
        mRowNumberWidth = mRowNumbers->GetPreferredWidth();
    mCellWidth = mClientWidth - mRowNumberWidth - 1;
    mCellHeight = mClientHeight - mHeaderFontHeight - 4;
    UpdateScrollBars(false);
    Layout();
    // Read after the bars were decided, so the areas below match the new state. They are the
    // corners and border lines that PaintFrame draws on the grid itself, and they move with its
    // size.
    const int32_t v = VBarWidthShown();
    const int32_t hb = HBarHeightShown();
    InvalidateRect(OWL::TRect(0, 0, mRowNumberWidth + 1, mTitleHeight + 1), true);
    InvalidateRect(OWL::TRect(mClientWidth - v, 0, mClientWidth, mTitleHeight + 1), true);
    InvalidateRect(OWL::TRect(mClientWidth - v, mClientHeight - hb, mClientWidth, mClientHeight), true);
    InvalidateRect(OWL::TRect(0, mClientHeight - hb, mRowNumberWidth + 1, mClientHeight), true);
    InvalidateRect(OWL::TRect(0, 0, mClientWidth, 1), true);
    InvalidateRect(OWL::TRect(0, 0, 1, mClientHeight), true);
}

void GridControl::EvLButtonDown(UINT, const OWL::TPoint&)
{
    OnClicked();
}

void GridControl::Paint(OWL::TDC& dc, bool erase, OWL::TRect& rect)
{
    PaintFrame(dc, erase, rect);
}

// Draws what the child windows leave open: the corner boxes and the dark lines at the top and
// left. The bottom right corner exists when both bars show.
void GridControl::PaintFrame(OWL::TDC& dc, bool erase, const OWL::TRect& rect)
{
    const int32_t v = VBarWidthShown();
    const int32_t hb = HBarHeightShown();
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    const auto box = [&](const OWL::TRect& r) {
        dc.FillSolidRect(r, face);
        RowNumbersPane::DrawRaisedEdge(dc, r);
    };
    box(OWL::TRect(1, 1, mRowNumberWidth + 1, mTitleHeight + 1));
    // The fill is limited to the dirty rectangle and starts right of the row numbers and below the
    // titles, so it does not paint over the boxes there.
    if (erase)
        dc.FillSolidRect(OWL::TRect(std::max<int>(rect.left, mRowNumberWidth + 1),
                                    std::max<int>(rect.top, mTitleHeight + 1), rect.right - v,
                                    rect.bottom - hb),
                         ::GetSysColor(COLOR_WINDOW));
    if (mVBarShown) {
        box(OWL::TRect(mClientWidth - v, 1, mClientWidth, mTitleHeight + 1));
        if (mHBarShown)
            box(OWL::TRect(mClientWidth - v, mClientHeight - hb, mClientWidth, mClientHeight));
    }
    if (mHBarShown)
        box(OWL::TRect(1, mClientHeight - hb, mRowNumberWidth + 1, mClientHeight));
    const COLORREF shadow = ::GetSysColor(COLOR_BTNSHADOW);
    dc.FillSolidRect(OWL::TRect(0, 0, mClientWidth, 1), shadow);
    dc.FillSolidRect(OWL::TRect(0, 0, 1, mClientHeight), shadow);
}

} // namespace TVF_Grid
