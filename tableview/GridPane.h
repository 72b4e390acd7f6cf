// The cell area of a grid: its columns with their pixel places, rows of one height, the first
// visible column and row with the pixel offsets that go with them, and the painting of the
// invalid rectangle through the grid's renderer. The geometry works without a window, so that
// it can be checked on its own; the window only turns messages into calls.
#pragma once

#include "tableview/GridColumn.h"
#include "tableview/GridCoord.h"

#include "base/CIArray.h"
#include "platform/owl/BufferedWindow.h"
#include "platform/owl/DC.h"

#include <cstdint>
#include <memory>

namespace TVF_Grid {

class CellData;
class ControlAlias;
class GridControl;
class GridControlClass;
class GridRenderer;

class GridPane : public OWL::TBufferedWindow
{
public:
    explicit GridPane(GridControl& grid);
    ~GridPane() override;

    LPCWSTR GetClassName() override { return L"GridPane"; }

    GridControl& GetGrid() const { return mGrid; }
    GridRenderer& GetRenderer() const { return *mRenderer; }
    // The grid draws the cells until the table view installs its renderer.
    void SetRenderer(GridRenderer* renderer);

    // Columns.
    int32_t GetColumnCount() const { return static_cast<int32_t>(mColumns.GetCount()); }
    GridColumn* GetColumn(int32_t index) const;
    // Takes the column over and places it one pixel right of the previous one.
    void AppendColumn(GridColumn* column);
    // Deletes every column (a renderer rebuilding the columns).
    void RemoveAllColumns();
    // The column under pane x: the first whose x <= x + offset <= x + width, else the last;
    // -1 without columns.
    int32_t ColumnAt(int32_t x) const;
    // The relative row under pane y.
    int32_t RowAt(int32_t y) const;
    // The pane rectangle of a cell; false when it lies below the visible rows or wholly beside
    // the pane. A column index out of range takes column 0.
    bool GetCellRect(int32_t row, int32_t column, OWL::TRect& rect) const;
    // The last column that can be the first visible one.
    int32_t GetMaxFirstColumn() const;
    int32_t GetVisibleColumnCount() const;
    void SetFirstColumn(int32_t index);
    // Moves the right edge of a column (unscrolled pane pixels); a column that would become too
    // narrow pushes itself and those left of it to the left, never past pixel 0.
    void SetColumnRightEdge(int32_t index, int32_t right);
    // The marks of the columns changed by SetColumnRightEdge since the last reset.
    int32_t GetLeftmostChanged() const { return mLeftmostChanged; }
    int32_t GetLargestRight() const { return mLargestRight; }
    // At the start of a resize: nothing changed yet, the largest edge the last column's.
    void ResetResizeMarks();

    // Rows.
    int32_t GetRowHeight() const { return mRowHeight; }
    void SetRowHeight(int32_t height);
    int32_t GetRowCount() const { return mRowCount; }
    void SetRowCount(int32_t count) { mRowCount = count; }
    int32_t GetFirstColumn() const { return mFirstColumn; }
    int32_t GetFirstRow() const { return mFirstRow; }
    void SetFirstRow(int32_t row);
    int32_t GetHOffset() const { return mHOffset; }
    int32_t GetVOffset() const { return mVOffset; }
    int32_t GetVisibleRowCount() const { return mVisibleRows; }

    // The pane's client size (WM_SIZE).
    void Resize(int32_t width, int32_t height);
    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }

    bool GetGridLines() const { return mGridLines; }
    void SetGridLines(bool on) { mGridLines = on; }

    // Paints the dirty rectangle into dc, which shows the whole pane at its origin: white
    // first, then the columns and rows that meet the rectangle.
    void PaintCells(OWL::TDC& dc, const OWL::TRect& dirty);
    // The window's paint: the cells, into the buffer that the base copies out.
    void Paint(OWL::TDC& dc, bool erase, OWL::TRect& dirty) override;

    static constexpr int32_t kDefaultRowHeight = 16;

    // Whether pane point lies on a cell; with onEdge a point on the last column's right edge or
    // the last row's bottom line counts as well. Never without columns.
    bool IsInsideCells(const OWL::TPoint& point, bool onEdge = false) const;
    // The cell under a pane point, its row at most the last row.
    GridCell CellAt(const OWL::TPoint& point) const;

    // In-place editing of the cell at a relative row and a column index. StartEdit opens an
    // editor (key: the virtual key that started it, or 0); EndEdit closes it and commits its
    // value; DestroyEditor closes it without committing.
    bool StartEdit(int32_t row, int32_t column, UINT key);
    void EndEdit();
    void RestartEdit(int32_t row, int32_t column);
    bool IsEditing() const;
    void DestroyEditor();
    // Stores the open editor's window value into its cell data.
    void TransferEditorToCell();
    // Moves an open editor onto its cell after the columns changed, unless its row is out of view.
    void MoveEditorToCell();
    // The editor's pieces, null while none is open.
    OWL::TWindow* GetEditorWindow() const { return mEditorWindow; }
    ControlAlias* GetAlias() const { return mAlias; }
    int32_t GetEditRow() const { return mEditRow; }
    int32_t GetEditColumn() const { return mEditColumn; }
    // The rectangle the editor was last placed onto (a list's includes its drop-down part).
    const OWL::TRect& GetEditorPlace() const { return mEditorPlace; }

protected:
    void EvSize(UINT sizeType, const OWL::TSize& size);
    void EvLButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonUp(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonDblClk(UINT modKeys, const OWL::TPoint& point);
    void EvRButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvRButtonUp(UINT modKeys, const OWL::TPoint& point);
    void EvContextMenu(HWND, int, int);
    void EvMouseMove(UINT modKeys, const OWL::TPoint& point);
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);

private:
    // The column containing unscrolled x, else the last one.
    int32_t ColumnAtUnscrolled(int32_t x) const;
    // Places the columns from index on after their left neighbours.
    void PlaceColumnsFrom(int32_t index);
    // The editor's place over the cell rectangle: a drop-down list is five cells high.
    OWL::TRect EditorRect(const OWL::TRect& cell) const;

    GridControl& mGrid;
    CIArray<GridColumn> mColumns;
    int32_t mLeftmostChanged = INT32_MAX;
    int32_t mLargestRight = 0;
    int32_t mRowHeight = kDefaultRowHeight;
    int32_t mRowCount = 0;
    int32_t mFirstColumn = 0;
    int32_t mFirstRow = 0;
    int32_t mHOffset = 0;
    int32_t mVOffset = 0;
    int32_t mVisibleRows = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    GridRenderer* mRenderer;
    bool mGridLines = true;
    // The open editor; the pane deletes its pieces.
    OWL::TWindow* mEditorWindow = nullptr;
    GridControlClass* mEditorClass = nullptr;
    ControlAlias* mAlias = nullptr;
    CellData* mEditData = nullptr;
    int32_t mEditColumn = -1;
    int32_t mEditRow = -1;
    OWL::TRect mEditorPlace;
    bool mEnding = false;

    DECLARE_RESPONSE_TABLE(GridPane);
};

} // namespace TVF_Grid
