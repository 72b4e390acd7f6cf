// A column of a grid pane: its titles, its data column and its pixel place. Columns sit left to
// right with one separator pixel between them; the separator belongs to the column on its left.
#pragma once

#include "base/String.h"
#include "tableview/GridCoord.h"

#include <cstdint>
#include <memory>

namespace TVF_Grid {

class GridControl;
class GridPane;
class RowPosCursor;

class GridColumn
{
public:
    GridColumn(const KVT::String& title, int32_t id, int32_t width) : title(title), id(id), width(width) {}
    virtual ~GridColumn() = default;
    GridColumn(const GridColumn&) = delete;
    GridColumn& operator=(const GridColumn&) = delete;

    // A cursor over the rows first to end of this column, placed in its pane.
    virtual std::unique_ptr<RowPosCursor> CreateRowPosCursor(const GridCoord& first,
                                                             const GridCoord& end) const = 0;

    int32_t Right() const { return x + width; }

    static constexpr int32_t kMinimumWidth = 5;

    KVT::String title;
    KVT::String shortTitle;
    GridPane* pane = nullptr;
    int32_t kind = 0;
    int32_t id;
    int32_t x = 0;
    int32_t width;
    int32_t minimumWidth = kMinimumWidth;
};

class UniformGridColumn final : public GridColumn
{
public:
    // A width of kTitleWidth takes the title's width in the grid's cell font + kTitleMargin.
    UniformGridColumn(GridControl& grid, int32_t id, const KVT::String& title, int32_t width);

    std::unique_ptr<RowPosCursor> CreateRowPosCursor(const GridCoord& first,
                                                     const GridCoord& end) const override;

    static constexpr int32_t kTitleWidth = -1;
    static constexpr int32_t kTitleMargin = 10;
};

} // namespace TVF_Grid
