// The row-number column left of a grid's cell area: one raised box per row with the row's
// header text, selected rows shaded.
#pragma once

#include "tableview/GridCoord.h"

#include "platform/owl/DC.h"
#include "platform/owl/Window.h"

#include <cstdint>

namespace TVF_Grid {

class GridControl;
class GridPane;

class RowNumbersPane : public OWL::TWindow
{
public:
    RowNumbersPane(GridControl& grid, GridPane& pane);

    // -1 until the table view manager sets it.
    int32_t GetPreferredWidth() const { return mPreferredWidth; }
    void SetPreferredWidth(int32_t width) { mPreferredWidth = width; }
    int32_t GetLastPaintedFirstRow() const { return mLastFirstRow; }
    bool HasFocus() const { return mFocus; }

    // Paints the rows of dirty into dc; width is the pane's own. A header text wider than the
    // grid's row-number width widens it and lays the grid out again.
    void PaintRows(OWL::TDC& dc, const OWL::TRect& dirty, int32_t width);

    // A drag beyond the top or bottom row arms timer 1 to scroll one row; with extend the
    // selection follows the row under the point (row-number coordinates).
    void DragAutoScroll(const OWL::TPoint& point, bool extend);
    bool IsScrollPending() const { return mScrollPending; }
    int32_t GetPendingRow() const { return mPendingRow; }

    // The raised edge of a box, inside its rectangle.
    static void DrawRaisedEdge(OWL::TDC& dc, const OWL::TRect& r);

    static constexpr UINT_PTR kAutoScrollTimer = 1;
    static constexpr UINT kAutoScrollDelay = 25;

    // Mouse messages; the cell area hands its own to them in whole-row mode.
    void EvLButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonUp(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonDblClk(UINT modKeys, const OWL::TPoint& point);
    void EvRButtonUp(UINT modKeys, const OWL::TPoint& point);
    void EvContextMenu(HWND, int, int);
    void EvMouseMove(UINT modKeys, const OWL::TPoint& point);
    void EvTimer(UINT_PTR id);

protected:
    void EvPaint();
    bool EvEraseBkgnd(HDC);
    void EvSetFocus(HWND);
    void EvKillFocus(HWND);

private:
    bool IsBelowRows(const OWL::TPoint& point) const;
    // Below the rows the selection goes (false); else a press and release on the row's number.
    bool ClickRow(const OWL::TPoint& point, UINT flags);
    // The row-number cell of the row under the point.
    GridCell CellAt(const OWL::TPoint& point) const;

    // Repaints the selected rows here and in the cell area at once.
    void RepaintSelectedBand();

    GridControl& mGrid;
    GridPane& mPane;
    int32_t mLastFirstRow = -1;
    // The drag auto-scroll of the selection: its target row and whether one is pending.
    int32_t mPendingRow = -1;
    bool mScrollPending = false;
    bool mFocus = false;
    int32_t mPreferredWidth = -1;

    DECLARE_RESPONSE_TABLE(RowNumbersPane);
};

} // namespace TVF_Grid
