// How a grid pane paints: it walks the columns and rows of the invalid rectangle and leaves the
// drawing of each column, or of each cell, to its renderer.
#pragma once

#include "tableview/GridCoord.h"

#include "platform/owl/Color.h"
#include "platform/owl/DC.h"
#include "platform/owl/Rect.h"

#include <cstdint>

namespace KVT {
class OStringStream;
}

namespace TVF_Grid {

class RowPosCursor;

// One column as the pane paints it, in pane pixels after scrolling.
struct ColumnPaintInfo
{
    uint32_t id;
    int32_t left;
    int32_t right;
    int32_t clipLeft;
    int32_t clipRight;
};

class GridRenderer
{
public:
    virtual ~GridRenderer() = default;

    virtual void BeginPaint() {}
    // With the column's first painted cell.
    virtual void BeginColumn(const GridCell&) {}
    // Draws the rows of the cursor up to end at once; false asks the pane for the cells one by one.
    virtual bool DrawColumn(OWL::TDC&, const ColumnPaintInfo&, RowPosCursor&, const GridCoord& /*end*/,
                            int* /*maxTextWidth*/, int* /*lastY*/)
    {
        return false;
    }
    virtual void BeginCell(const GridCell&) {}
    // Text and background colours of a cell; colour, when given, is the selected background.
    virtual void SetCellColours(OWL::TDC& dc, const GridCell& cell, int32_t kind,
                                const OWL::TColor* colour) = 0;
    virtual void DrawCell(OWL::TDC& dc, const GridCell& cell, const OWL::TRect& rect, bool selected) = 0;
    virtual void EndPaint() {}
    // The row-number text of a row, closed by one NUL character.
    virtual void GetRowHeaderText(const GridCoord&, KVT::OStringStream&) {}
    virtual void BeginPrint() {}
    virtual void EndPrint() {}
};

} // namespace TVF_Grid
