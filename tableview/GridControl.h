// The grid window of the table view framework: a row-number column and a cell area that share
// one geometry (GridPane), drawn through a renderer, fed by a data manager and reporting to an
// action handler. The grid is its own default renderer. What is declared here is what the
// panes use; the title strip, the scroll bars, the selection and the input come with the grid
// window itself.
#pragma once

#include "tableview/GridCoord.h"
#include "tableview/GridRenderer.h"
#include "tableview/ITableDataManager.h"

#include "base/String.h"
#include "platform/owl/Font.h"
#include "platform/owl/Window.h"

#include <cstdint>
#include <memory>

namespace TVF_Grid {

class CellData;
class GridColumn;
class GridPane;
class RowNumbersPane;

class GridControl : public GridRenderer, public OWL::TWindow
{
public:
    explicit GridControl(OWL::TWindow* parent);
    ~GridControl() override;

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

    int32_t GetFixedRows() const { return mFixedRows; }
    int32_t GetFixedColumns() const { return mFixedColumns; }
    GridPane& GetPane() const { return *mPane; }
    RowNumbersPane& GetRowNumbers() const { return *mRowNumbers; }
    OWL::TFont& GetCellFont() const { return *mCellFont; }
    OWL::TFont& GetHeaderFont() const { return *mHeaderFont; }

    // Appends a column to the cell area, one pixel right of the previous one; the pane owns it.
    void AddColumn(GridColumn* column);

    // The client's cells; the grid holds no reference of its own.
    void SetDataManager(ITableDataManager* data) { mDataManager = data; }
    void SetActionHandler(ITableUserActionHandler* actions) { mActionHandler = actions; }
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

    int32_t GetRowNumberWidth() const { return mRowNumberWidth; }
    void SetRowNumberWidth(int32_t width) { mRowNumberWidth = width; }
    bool GetRowNumberText() const { return mRowNumberText; }
    void SetRowHeadersFromRenderer(bool on) { mRowHeadersFromRenderer = on; }
    bool IsPrinting() const { return mPrinting; }
    void SetPrinting(bool on) { mPrinting = on; }

    // The selected block (invalid when nothing is selected).
    const CellBlock& GetSelectionBlock() const { return mSelectionBlock; }
    void SetSelectionBlock(const CellBlock& block) { mSelectionBlock = block; }

    // Places the child windows in the client area.
    void Layout();
    // Repaints the grid, its row numbers and its cell area.
    void InvalidateAll();

    // The first row position of the grid (title row 0, data from 1).
    static constexpr int32_t kFixedRows = 1;
    static constexpr int32_t kFixedColumns = 1;

private:
    int32_t mFixedRows = kFixedRows;
    int32_t mFixedColumns = kFixedColumns;
    ITableDataManager* mDataManager = nullptr;
    ITableUserActionHandler* mActionHandler = nullptr;
    ITableContextMenuSource* mMenuSource = nullptr;
    LONG mFlags = kTableMainGrid;
    LONG mSection = kTableMainGrid;
    GridPane* mPane;             // a child window object: the grid deletes it
    RowNumbersPane* mRowNumbers; // the same
    std::unique_ptr<OWL::TFont> mCellFont;
    std::unique_ptr<OWL::TFont> mHeaderFont;
    int32_t mRowNumberWidth = 0;
    bool mRowNumberText = true;
    bool mRowHeadersFromRenderer = false;
    bool mPrinting = false;
    CellBlock mSelectionBlock;
};

} // namespace TVF_Grid
