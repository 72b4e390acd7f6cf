// Walks the rows of one column: the pixel band of the current row and its position.
#pragma once

#include "tableview/GridCoord.h"

namespace TVF_Grid {

class RowPosCursor
{
public:
    virtual ~RowPosCursor() = default;
    // To the next row.
    virtual void Next() = 0;
    // n rows on; gives the pixels moved.
    virtual int Advance(int n) = 0;
    virtual bool HasMore() const = 0;
};

// Rows of one height. Painters step it inline through its fields.
class UniformRowPosCursor final : public RowPosCursor
{
public:
    UniformRowPosCursor(int top, const GridCoord& first, const GridCoord& end, int rowHeight)
        : top(top), bottom(top + rowHeight), current(first), end(end), rowHeight(rowHeight)
    {
    }

    void Next() override
    {
        top = bottom;
        bottom += rowHeight;
        ++current.position;
    }
    int Advance(int n) override
    {
        const int pixels = n * rowHeight;
        top += pixels;
        bottom += pixels;
        current.position += n;
        return pixels;
    }
    bool HasMore() const override { return current.position < end.position; }

    int top;
    int bottom;
    GridCoord current;
    GridCoord end;
    int rowHeight;
};

} // namespace TVF_Grid
