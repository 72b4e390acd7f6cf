// What the table view framework asks its client about the cells of its grids. Cells are
// addressed by a 64-bit value: the column in the high 32 bits, the row in the low 32 bits;
// row 0 is the header row and column 0 the row-number column. The flags choose the grid:
// kTableSummaryGrid for the summary grid, otherwise the main grid.
#pragma once

#include "platform/hostapi/HostApiIid.h"
#include "platform/hostapi/IKVTString.h"

#include <cstdint>

inline constexpr LONG kTableMainGrid = 0x8;
inline constexpr LONG kTableSummaryGrid = 0x10;

constexpr uint64_t MakeTableCell(uint32_t column, uint32_t row)
{
    return (static_cast<uint64_t>(column) << 32) | row;
}
constexpr uint32_t TableCellColumn(uint64_t cell)
{
    return static_cast<uint32_t>(cell >> 32);
}
constexpr uint32_t TableCellRow(uint64_t cell)
{
    return static_cast<uint32_t>(cell);
}

struct ITableDataManager : public IUnknown
{
    // Slot 3: the cell's text with a reference; S_FALSE and no text for a cell the client
    // has nothing for.
    virtual HRESULT STDMETHODCALLTYPE GetCellText(LONG flags, ULONGLONG cell, IAutoKVTString** text) = 0;
    // Slot 4: how the cell is drawn (header, data, row number, corner).
    virtual HRESULT STDMETHODCALLTYPE GetCellStyle(LONG flags, ULONGLONG cell, LONG* style) = 0;
    // Slot 5: the columns, the row-number column included.
    virtual HRESULT STDMETHODCALLTYPE GetColumnCount(LONG flags, LONG* count) = 0;
    // Slots 6 and 7.
    virtual HRESULT STDMETHODCALLTYPE GetTitle(LONG flags, IAutoKVTString** text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLongTitle(LONG flags, IAutoKVTString** text) = 0;
};
NORVEX_HOSTAPI_IID(ITableDataManager, 0x3615E566, 0x9882, 0x4951, 0x93, 0xB2, 0xB0, 0xEF, 0xA0, 0x76, 0x78,
                   0xC9)
