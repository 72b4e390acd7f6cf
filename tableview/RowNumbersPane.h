// The row-number column left of a grid's cell area: one raised box per row with the row's
// header text, selected rows shaded.
#pragma once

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

protected:
    void EvPaint();
    bool EvEraseBkgnd(HDC);
    void EvSetFocus(HWND);
    void EvKillFocus(HWND);

private:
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
