// The strip of column titles above a grid's cell area. It draws the titles of the visible
// columns in step with horizontal scrolling, shows the selected columns, and lets the user
// select columns, resize a column by dragging its right edge, drag a title onto another
// column, double-click a title and open a context menu.
#pragma once

#include "tableview/GridCoord.h"

#include "platform/owl/DC.h"
#include "platform/owl/Window.h"
#include "platform/owl/UniqueHandle.h"

#include <cstdint>

namespace TVF_Grid {

class GridControl;
class GridPane;

class GridTitleBar : public OWL::TWindow
{
public:
    GridTitleBar(GridControl& grid, GridPane& pane);

    // The column whose right edge - kEdgeBand lies right of x, -1 for none; sets the grab
    // offset to its right edge - x (-1 for none).
    int32_t HitColumn(int32_t x);
    // The first column whose edge band holds x, -1 for none.
    int32_t EdgeHit(int32_t x) const;
    // The column whose right edge - kEdgeBand lies right of x, -1 for none.
    int32_t ColumnUnder(int32_t x) const;
    GridCell TitleCell(int32_t column) const;

    bool IsResizing() const { return mResizing; }
    bool IsDragging() const { return mDragging; }
    int32_t GetGrabbedColumn() const { return mColumn; }
    int32_t GetGrabOffset() const { return mGrabOffset; }
    int32_t GetLowestEdge() const { return mLowestEdge; }

    // Paints the strip's rectangle dirty into dc, which shows the whole strip at its origin.
    void PaintTitles(OWL::TDC& dc, const OWL::TRect& dirty);

    // Half the width of the band around a column's right edge that grabs the edge.
    static constexpr int32_t kEdgeBand = 4;

protected:
    void EvPaint();
    bool EvEraseBkgnd(HDC) { return true; }
    bool EvSetCursor(HWND window, UINT hitTest, UINT mouseMsg);
    void EvLButtonDown(UINT modKeys, const OWL::TPoint& point);
    void EvMouseMove(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonUp(UINT modKeys, const OWL::TPoint& point);
    void EvLButtonDblClk(UINT modKeys, const OWL::TPoint& point);
    void EvRButtonUp(UINT modKeys, const OWL::TPoint& point);
    void EvContextMenu(HWND, int x, int y);

private:
    int32_t LeftOf(int32_t column) const;
    int32_t RightEdgeOf(int32_t column) const;
    // The last column's right edge in strip coordinates; every x is at or right of it without
    // columns.
    bool IsRightOfColumns(int32_t x) const;
    // The grabbed column's title, following the mouse at x.
    void DrawGhost(OWL::TDC& dc, int32_t x);
    void RepaintNow();

    GridControl& mGrid;
    GridPane& mPane;
    int32_t mColumn = -1;
    int32_t mLowestEdge = 0;
    bool mResizing = false;
    OWL::TCaptureHandle mCapture; // while a column is resized or dragged
    bool mDragging = false;
    int32_t mGrabOffset = -1;

    DECLARE_RESPONSE_TABLE(GridTitleBar);
};

} // namespace TVF_Grid
