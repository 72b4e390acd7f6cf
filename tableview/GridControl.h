// The grid window of the table view framework: a title strip, a row-number column, a cell area
// that share one geometry (GridPane), two scroll bars and, on the main grid, a small toggle bar.
// It draws its cells through a renderer, asks a data manager for cell texts and styles, keeps a
// selection and reports what the user does to an action handler. The grid is its own default
// renderer.
#pragma once

#include "tableview/GridCoord.h"
#include "tableview/GridRenderer.h"
#include "tableview/ITableDataManager.h"

#include "base/String.h"
#include "platform/owl/Font.h"
#include "platform/owl/ScrollBar.h"
#include "platform/owl/Window.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace TVF_Grid {

// The bit of GetKeyState's and GetAsyncKeyState's answer for a key held down.
inline constexpr SHORT kKeyDownBit = static_cast<SHORT>(0x8000);

class CellData;
class GridColumn;
class GridControl;
class GridPane;
class GridSelection;
class GridTitleBar;
class RowNumbersPane;
class SnapGadgetWindowBase;

// The grid's bars turn their actions into row and column scrolling and then bring both bars up
// to date. The vertical bar's range is rows, the horizontal bar's pixels.
class GridScrollBarBase : public OWL::TScrollBar
{
public:
    GridScrollBarBase(GridControl& grid, int id, bool horizontal);
    void ScrollAction(UINT code) override;

protected:
    GridControl& mGrid;
};

class GridVScrollBar : public GridScrollBarBase
{
public:
    static constexpr int kId = 100;
    explicit GridVScrollBar(GridControl& grid);

    void SBLineUp() override;
    void SBLineDown() override;
    void SBPageUp() override;
    void SBPageDown() override;
    void SBThumbPosition(int position) override;
    void SBThumbTrack(int position) override;
    void SBTop() override;
    void SBBottom() override;

private:
    // The row at a relative position becomes the first visible one.
    void ScrollTo(int32_t row);
};

class GridHScrollBar : public GridScrollBarBase
{
public:
    static constexpr int kId = 101;
    explicit GridHScrollBar(GridControl& grid);

    void SBLineUp() override;
    void SBLineDown() override;
    void SBPageUp() override;
    void SBPageDown() override;
    void SBThumbPosition(int position) override;
    void SBThumbTrack(int position) override;
    void SBTop() override;
    void SBBottom() override;

private:
    // The column at a relative index, clamped to the columns, becomes the first visible one
    // when that changes anything.
    void ScrollTo(int32_t column);
};

class GridControl : public GridRenderer, public OWL::TWindow
{
public:
    // Modifier flags of a cell passed to the selection: right button, extend, add, double click.
    enum : UINT { kRightButton = 0x1, kShift = 0x2, kCtrl = 0x4, kDoubleClick = 0x8 };
    // Style bits of a cell that the grid reacts to.
    static constexpr LONG kStyleLeftAligned = 0x1;
    static constexpr LONG kStyleClickEdits = 0x2;
    static constexpr LONG kStyleDoubleClickEdits = 0x4;
    static constexpr LONG kStyleListCell = 0x8;
    static constexpr LONG kStyleEditsEmpty = 0x80;
    static constexpr LONG kStyleTabMovesDown = 0x800;
    // The show-latest-row toggle's command.
    static constexpr int kSnapToggleCommand = 1006;

    explicit GridControl(OWL::TWindow* parent, OWL::TModule* module = nullptr);
    ~GridControl() override;

    LPCWSTR GetClassName() override { return L"GridControl"; }
    void SetupWindow() override;

    // GridRenderer: the grid draws no cells itself.
    void SetCellColours(OWL::TDC& dc, const GridCell& cell, int32_t kind, const OWL::TColor* colour) override;
    void DrawCell(OWL::TDC&, const GridCell&, const OWL::TRect&, bool) override {}
    void GetRowHeaderText(const GridCoord& row, KVT::OStringStream& out) override;

    // The column's kind; an index out of range takes column 0, and no columns give 0.
    virtual int32_t GetColumnKind(int32_t column) const;
    // The value an in-place editor starts from; the caller owns it.
    virtual std::unique_ptr<CellData> CreateCellData(const GridCell& cell);
    virtual void OnPaintColumn(const GridCoord&) {}
    virtual void OnFirstColumnChanged(const GridCoord&) {}
    virtual void OnColumnWidthChanged(const GridCoord&, int32_t) {}
    virtual void OnColumnMoved(const GridCoord&, const GridCoord&) {}
    virtual void OnClicked() = 0;
    virtual void CommitCellText(const GridCell&, const KVT::String&) {}
    virtual void OnMenuChoice(int32_t, const GridCell&, int32_t) {}
    virtual void ClearCell(int32_t, const GridCell&) {}
    virtual bool OnKeyDown(UINT, UINT, UINT) { return false; }
    virtual bool OnKeyUp(UINT) { return false; }
    // A row-number text wider than the row-number column widened it to this width.
    virtual void OnRowNumberWidthChanged(int32_t) {}

    int32_t GetFixedRows() const { return mFixedRows; }
    int32_t GetFixedColumns() const { return mFixedColumns; }
    GridPane& GetPane() const { return *mPane; }
    // The data's rows went down to fewer: the rows that went take their part of the
    // selection with them (an emptied table shows none), without telling the action handler.
    void DropSelectionBeyondRows();
    RowNumbersPane& GetRowNumbers() const { return *mRowNumbers; }
    GridTitleBar& GetTitleBar() const { return *mTitleBar; }
    GridVScrollBar& GetVScrollBar() const { return *mVScroll; }
    GridHScrollBar& GetHScrollBar() const { return *mHScroll; }
    // Null unless the toggle option was on when the window was set up.
    SnapGadgetWindowBase* GetSnapBar() const { return mSnapBar; }
    OWL::TFont& GetCellFont() const { return *mCellFont; }
    OWL::TFont& GetHeaderFont() const { return *mHeaderFont; }
    int32_t GetHeaderFontHeight() const { return mHeaderFontHeight; }

    // Rows and columns as the renderer sets them on every refresh.
    void SetRowCount(const GridCoord& row);
    // Appends a column to the cell area, one pixel right of the previous one; the pane owns it.
    void AddColumn(GridColumn* column);
    // Columns appended together (the grid owns them): the bars and the layout follow once, for
    // all of them. A table of many columns laid out again for each took a long moment.
    void AddColumns(const std::vector<GridColumn*>& columns);
    // Deletes every column of the cell area.
    void DeleteColumns();
    void SetColumnWidth(const GridCoord& column, int32_t width);
    // (the data manager's column count, the column origin): its position equals its origin
    // while the table has no data columns.
    void SetColumnLimit(const GridCoord& limit) { mColumnLimit = limit; }
    const GridCoord& GetColumnLimit() const { return mColumnLimit; }
    bool HasDataColumns() const
    {
        return mColumnLimit.IsSet() && mColumnLimit.position != mColumnLimit.origin;
    }

    // Scrolling; rows and columns are positions with the grid's origins.
    void ScrollRowsTo(const GridCoord& row);
    void ShowRowAtBottom(const GridCoord& row);
    void ScrollRowsBy(int32_t rows);
    bool IsRowVisible(const GridCoord& row) const;
    // Clamps the column to the columns and writes the clamped one back.
    void ScrollColumnsTo(GridCoord& column);
    void ScrollColumnsBy(int32_t columns);
    bool IsColumnVisible(const GridCoord& column) const;
    // The horizontal bar's thumb at pixel position; with snap the bar lands on a column's x.
    void TrackColumnThumb(int32_t position, bool snap);
    bool ColumnsOverflow() const;

    void UpdateScrollBars(bool relayout);
    void UpdateVScrollRange();
    void UpdateHScrollRange();
    // Places the child windows in the client area.
    void Layout();
    void RefreshCell(const GridCell& cell);
    // Repaints the grid, its row numbers, its cell area and its title bar.
    void InvalidateAll();
    double GetHScrollFraction() const;
    int32_t GetLongestRowHeader();

    // The client's cells; the grid holds no reference of its own.
    void SetDataManager(ITableDataManager* data) { mDataManager = data; }
    ITableDataManager* GetDataManager() const { return mDataManager; }
    // Passed along by the table view; the grid never calls it.
    void SetSecondInterface(IUnknown* second) { mSecondInterface = second; }
    void SetActionHandler(ITableUserActionHandler* actions) { mActionHandler = actions; }
    ITableUserActionHandler* GetActionHandler() const { return mActionHandler; }
    void SetMenuSource(ITableContextMenuSource* menu) { mMenuSource = menu; }
    // The grid's flags (low bits of every action) and the section of every data request.
    void SetFlags(LONG flags, LONG section)
    {
        mFlags = flags;
        mSection = section;
    }
    LONG GetFlags() const { return mFlags; }
    LONG GetSection() const { return mSection; }
    // The data manager's style of the cell; 0 without a data manager.
    LONG GetCellStyle(const GridCell& cell) const;
    // The texts that list editors offer.
    std::map<int32_t, KVT::String>& GetChoiceList() { return mChoiceList; }

    // The row-number width has one store, the row numbers' preferred width; the grid keeps a
    // copy for its layout.
    int32_t GetRowNumberWidth() const { return mRowNumberWidth; }
    void SetRowNumberWidth(int32_t width);
    bool GetRowNumberText() const { return mRowNumberText; }
    void SetRowHeadersFromRenderer(bool on) { mRowHeadersFromRenderer = on; }
    bool IsPrinting() const { return mPrinting; }
    void SetPrinting(bool on) { mPrinting = on; }
    bool GetPrintIgnoresSelection() const { return mPrintIgnoresSelection; }
    void SetPrintIgnoresSelection(bool on) { mPrintIgnoresSelection = on; }
    bool IsWholeRowSelection() const { return mWholeRow; }
    void SetWholeRowSelection(bool on) { mWholeRow = on; }
    bool IsEditing() const { return mEditing; }
    void SetEditing(bool on) { mEditing = on; }
    bool CanDragColumns() const { return mColumnDrag; }
    void SetColumnDrag(bool on) { mColumnDrag = on; }
    bool CanResizeColumns() const { return mColumnResize; }
    void SetColumnResize(bool on) { mColumnResize = on; }
    bool IsHScrollAllowed() const { return mHBarAllowed; }
    void SetHScrollAllowed(bool on) { mHBarAllowed = on; }
    bool IsVScrollShown() const { return mVBarShown; }
    bool IsHScrollShown() const { return mHBarShown; }
    bool HasToggleBarOption() const { return mToggleBarOption; }
    void SetToggleBarOption(bool on) { mToggleBarOption = on; }
    bool GetShowLatestRow() const { return mShowLatestRow; }
    // The state as the table view manager sets it; the toggle button shows it pressed or not.
    void SetShowLatestRow(bool on);
    // Command 1006 of the toggle button.
    void OnSnapToggle();

    // The selection: made by CreateSelection, which the table view calls; until then an empty
    // one made at construction.
    void CreateSelection();
    GridSelection& GetSelection() const { return *mSelection; }
    // The selected block (invalid when nothing is selected).
    const CellBlock& GetSelectionBlock() const;

    // The left Shift and left Ctrl keys as flags kShift and kCtrl.
    virtual UINT GetMouseModifiers() const;
    // The primary mouse button (the right one when the buttons are swapped).
    virtual bool IsPrimaryButtonDown() const;
    // Keys go to the cell area after a press anywhere in the grid.
    virtual void FocusCellArea();
    // Keys go to an in-place editor while it is open.
    virtual void FocusEditor(HWND editor);
    // The client's context menu for the cell, when the grid has an action handler and a menu
    // source; window is the one that was clicked.
    void ShowContextMenu(HWND window, const GridCell& cell);

    int32_t GetCellAreaWidth() const { return mCellWidth; }
    int32_t GetCellAreaHeight() const { return mCellHeight; }

    // The first row position of the grid (title row 0, data from 1).
    static constexpr int32_t kFixedRows = 1;
    static constexpr int32_t kFixedColumns = 1;

protected:
    void EvWindowPosChanged(const WINDOWPOS& pos);
    void EvLButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvContextMenu(HWND, int, int) {}
    bool EvEraseBkgnd(HDC) { return false; }
    void Paint(OWL::TDC& dc, bool erase, OWL::TRect& rect) override;
    void CmSnapToggle() { OnSnapToggle(); }

private:
    int32_t VBarWidthShown() const { return mVBarShown ? mVBarWidth : 0; }
    int32_t HBarHeightShown() const { return mHBarShown ? mHBarHeight : 0; }
    int32_t ColumnsSpan() const;
    void PaintFrame(OWL::TDC& dc, bool erase, const OWL::TRect& rect);

    int32_t mFixedRows = kFixedRows;
    int32_t mFixedColumns = kFixedColumns;
    GridCoord mColumnLimit;
    std::map<int32_t, KVT::String> mChoiceList;
    ITableDataManager* mDataManager = nullptr;
    IUnknown* mSecondInterface = nullptr;
    ITableUserActionHandler* mActionHandler = nullptr;
    ITableContextMenuSource* mMenuSource = nullptr;
    LONG mFlags = kTableMainGrid;
    LONG mSection = kTableMainGrid;
    // Child window objects: the grid deletes them.
    GridPane* mPane;
    GridTitleBar* mTitleBar;
    RowNumbersPane* mRowNumbers;
    GridVScrollBar* mVScroll;
    GridHScrollBar* mHScroll;
    SnapGadgetWindowBase* mSnapBar = nullptr;
    std::unique_ptr<OWL::TFont> mCellFont;
    std::unique_ptr<OWL::TFont> mHeaderFont;
    int32_t mHeaderFontHeight = 0;
    int32_t mTitleHeight = 0;
    int32_t mVBarWidth;
    int32_t mHBarHeight;
    int32_t mRowNumberWidth = 0;
    int32_t mCellWidth = 0;
    int32_t mCellHeight = 0;
    int32_t mClientWidth = 0;
    int32_t mClientHeight = 0;
    bool mHBarShown = true;
    bool mHBarAllowed = true;
    bool mVBarShown = true;
    bool mRowNumberText = true;
    bool mRowHeadersFromRenderer = false;
    bool mPrinting = false;
    bool mPrintIgnoresSelection = false;
    bool mWholeRow = false;
    bool mEditing = false;
    bool mColumnDrag = false;
    bool mColumnResize = false;
    bool mToggleBarOption = false;
    bool mShowLatestRow = false;
    std::unique_ptr<GridSelection> mSelection;

    DECLARE_RESPONSE_TABLE(GridControl);
};

} // namespace TVF_Grid
