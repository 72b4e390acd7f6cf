/*
 * Sizes a column from its title when asked to, and creates the cursor that places the column's
 * rows at one common height, shifted by how far its pane is scrolled.
 */
#include "tableview/GridColumn.h"

#include "tableview/GridControl.h"
#include "tableview/GridPane.h"
#include "tableview/RowPosCursor.h"

#include "platform/owl/SavedDC.h"
#include "platform/owl/WindowDC.h"

namespace TVF_Grid {

namespace {

// The saved DC is declared after the screen DC, so it is destroyed first, while the DC still
// exists.
int32_t TitleWidth(GridControl& grid, const KVT::String& title)
{
    OWL::TScreenDC screen;
    OWL::TSavedDC saved(screen);
    ::SelectObject(screen, grid.GetCellFont().GetGdiHandle());
    return screen.GetTextExtent(title.CStr(), title.Length()).cx;
}

} // namespace

UniformGridColumn::UniformGridColumn(GridControl& grid, int32_t id, const KVT::String& title, int32_t width)
    : GridColumn(title, id, width == kTitleWidth ? TitleWidth(grid, title) + kTitleMargin : width)
{
}

std::unique_ptr<RowPosCursor> UniformGridColumn::CreateRowPosCursor(const GridCoord& first,
                                                                    const GridCoord& end) const
{
    // A column without a pane uses the default row height and counts as not scrolled.
    const int32_t rowHeight = pane ? pane->GetRowHeight() : GridPane::kDefaultRowHeight;
    const int32_t firstVisible = pane ? pane->GetFirstRow() : 0;
    // Row 12 with origin 2, first visible row 4 and height 20 starts at (12 - 2 - 4) * 20 = 120; a
    // row above the view gets a negative top.
    const int32_t top = (first.position - first.origin - firstVisible) * rowHeight;
    return std::make_unique<UniformRowPosCursor>(top, first, end, rowHeight);
}

} // namespace TVF_Grid
