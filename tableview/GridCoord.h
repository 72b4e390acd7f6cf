// Rows and columns as the grid passes them around: a position and the origin it counts from.
// Data rows and columns start at the grid's origins (its fixed rows and columns, both 1), so
// row position 0 is the title row and column position 0 the row-number column.
#pragma once

#include "tableview/ITableDataManager.h"

#include <cstdint>

namespace TVF_Grid {

struct GridCoord
{
    int32_t position = -1;
    int32_t origin = -1;

    // The 0-based index.
    int32_t Relative() const { return position - origin; }
    bool IsSet() const { return position >= 0 && origin >= 0; }
    bool operator==(const GridCoord&) const = default;
};

// What the grid writes for "none".
inline constexpr GridCoord kUnsetCoord{-1, -1};

struct GridCell
{
    GridCoord row;
    GridCoord column;
    bool operator==(const GridCell&) const = default;
};

// Rows and columns from start to end, both ends exclusive.
struct CellBlock
{
    GridCoord rowStart;
    GridCoord rowEnd;
    GridCoord columnStart;
    GridCoord columnEnd;

    bool IsValid() const
    {
        return rowStart.IsSet() && rowEnd.IsSet() && columnStart.IsSet() && columnEnd.IsSet() &&
               rowStart.position < rowEnd.position && columnStart.position < columnEnd.position;
    }
    bool Contains(int32_t rowPosition, int32_t columnPosition) const
    {
        return IsValid() && rowPosition >= rowStart.position && rowPosition < rowEnd.position &&
               columnPosition >= columnStart.position && columnPosition < columnEnd.position;
    }
    bool operator==(const CellBlock&) const = default;
};

// A cell as it crosses the table interfaces: column position high, row position low.
constexpr uint64_t PackCell(const GridCell& cell)
{
    return MakeTableCell(static_cast<uint32_t>(cell.column.position),
                         static_cast<uint32_t>(cell.row.position));
}

} // namespace TVF_Grid
