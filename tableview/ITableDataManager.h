// The interfaces between the table view framework and its client: what the framework asks the
// client about the cells and rows of its grids, the manager that the client drives, and the
// user actions that come back. Cells are addressed by a 64-bit value: the column in the high 32
// bits, the row in the low 32 bits; row 0 is the header row and column 0 the row-number column.
// The flags choose the grid: kTableSummaryGrid for the summary grid, otherwise the main grid.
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

// The rows of a table client's grids, asked directly by the grids (not through the
// manager). The flags choose the grid as for ITableDataManager.
struct ITableStoredRowInfo : public IUnknown
{
    // Slot 3: the rows, the header row included.
    virtual HRESULT STDMETHODCALLTYPE GetRowCount(LONG flags, LONG* count) = 0;
};
// {2EBFB0C6-21DB-4A4F-874F-C6EC4100E5D5}: the module's own.
NORVEX_HOSTAPI_IID(ITableStoredRowInfo, 0x2EBFB0C6, 0x21DB, 0x4A4F, 0x87, 0x4F, 0xC6, 0xEC, 0x41, 0x00, 0xE5,
                   0xD5)

// One column's rows of a selection, as the grids report it: 12 bytes.
struct SelectionColumnRange
{
    ULONG column;
    ULONG firstRow;
    ULONG endRow; // exclusive
};
static_assert(sizeof(SelectionColumnRange) == 12);

// What the user does in the grids, reported to the client. The low bits of the flags are the
// grid's (kTableMainGrid or kTableSummaryGrid).
struct ITableUserActionHandler : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE OnSelectionChanged(LONG flags, const SelectionColumnRange* records,
                                                         LONG count) = 0;                                 // 3
    virtual HRESULT STDMETHODCALLTYPE OnCellAction(LONG flags, ULONGLONG cell) = 0;                       // 4
    virtual HRESULT STDMETHODCALLTYPE OnCellEdited(LONG flags, ULONGLONG cell, IAutoKVTString* text) = 0; // 5
    virtual HRESULT STDMETHODCALLTYPE OnCellCommand(LONG flags, LONG kind, ULONGLONG cell,
                                                    LONG index) = 0;                              // 6
    virtual HRESULT STDMETHODCALLTYPE OnShowLatestRowToggled(LONG flags, VARIANT_BOOL state) = 0; // 7
};
NORVEX_HOSTAPI_IID(ITableUserActionHandler, 0xD38F35F4, 0xE646, 0x4151, 0xB1, 0x6B, 0x30, 0x31, 0xE7, 0xC9,
                   0xF4, 0xAF)

// The items of a cell's context menu; a client without a context menu passes none.
struct ITableContextMenuSource : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE GetMenuItemCount(LONG flags, ULONGLONG cell, LONG* count) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE GetMenuItemText(LONG flags, ULONGLONG cell, LONG index,
                                                      IAutoKVTString** text) = 0; // 4
};
// {116EFDA6-AF97-41D1-A7C1-13F2669BA138}: the module's own.
NORVEX_HOSTAPI_IID(ITableContextMenuSource, 0x116EFDA6, 0xAF97, 0x41D1, 0xA7, 0xC1, 0x13, 0xF2, 0x66, 0x9B,
                   0xA1, 0x38)

struct IHostDocument;
struct IMessageHandler;
struct IHUXPrintout;
namespace KVT {
class BinIStream;
class BinOStream;
} // namespace KVT

// The table view framework's entry for its client: it makes the table view window, keeps the
// display order and widths of the columns and stores them in the client's document stream.
struct ITableViewManager : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE CreateView(LONG flags, HWND parent, IHostDocument* document,
                                                 IMessageHandler* client, ITableDataManager* data,
                                                 ITableStoredRowInfo* rows, ITableUserActionHandler* actions,
                                                 ITableContextMenuSource* menu) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE SetPos(LONG flags, LONG x, LONG y, LONG width, LONG height,
                                             LONG rowNumberWidth, LONG defaultColumnWidth,
                                             LONG sizeValue) = 0;                                     // 4
    virtual HRESULT STDMETHODCALLTYPE DestroyView() = 0;                                              // 5
    virtual HRESULT STDMETHODCALLTYPE SyncColumnCount(LONG flags) = 0;                                // 6
    virtual HRESULT STDMETHODCALLTYPE ScrollToCell(LONG flags, ULONGLONG cell) = 0;                   // 7
    virtual HRESULT STDMETHODCALLTYPE SelectRows(LONG flags, LONG firstRow, LONG endRow) = 0;         // 8
    virtual HRESULT STDMETHODCALLTYPE SelectCells(LONG flags, const SelectionColumnRange* cells) = 0; // 9
    virtual HRESULT STDMETHODCALLTYPE Refresh(LONG flags) = 0;                                        // 10
    virtual HRESULT STDMETHODCALLTYPE AddToDataSheet(LONG flags) = 0;                                 // 11
    virtual HRESULT STDMETHODCALLTYPE LoadState(LONG flags, KVT::BinIStream* in) = 0;                 // 12
    virtual HRESULT STDMETHODCALLTYPE SaveState(LONG flags, KVT::BinOStream* out) = 0;                // 13
    virtual HRESULT STDMETHODCALLTYPE Reserved14() = 0;                                               // 14
    virtual HRESULT STDMETHODCALLTYPE ShowRow(LONG flags, LONG row) = 0;                              // 15
    virtual HRESULT STDMETHODCALLTYPE SetShowLatestRow(LONG flags, SHORT state) = 0;                  // 16
    virtual HRESULT STDMETHODCALLTYPE ExportCSV(LONG flags, LPCWSTR fileName) = 0;                    // 17
    virtual HRESULT STDMETHODCALLTYPE CreatePrintout(LONG flags, IHUXPrintout** printout) = 0;        // 18
};
NORVEX_HOSTAPI_IID(ITableViewManager, 0x0CE2A0AF, 0x3913, 0x4D29, 0x9B, 0xA7, 0x10, 0xA2, 0x86, 0x1D, 0x92,
                   0x0E)

// Cells between the grids' display columns and the client's data columns.
struct ITableViewManagerMac : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE DisplayToDataCell(LONG flags, ULONGLONG cell, ULONGLONG* out) = 0; // 3
    virtual HRESULT STDMETHODCALLTYPE DataToDisplayCell(LONG flags, ULONGLONG cell, ULONGLONG* out) = 0; // 4
};
NORVEX_HOSTAPI_IID(ITableViewManagerMac, 0xC4B7F6B3, 0x5AD0, 0x4A0F, 0xBE, 0x04, 0x8A, 0x6E, 0x05, 0x52, 0x56,
                   0xC6)

// What the table view window and its renderers change in the manager's column state.
struct ITableViewMgrInternal : public IUnknown
{
    virtual HRESULT STDMETHODCALLTYPE MoveColumn(LONG flags, LONG from, LONG to) = 0;             // 3
    virtual HRESULT STDMETHODCALLTYPE GetColumnWidth(LONG flags, LONG position, LONG* width) = 0; // 4
    virtual HRESULT STDMETHODCALLTYPE SetColumnWidth(LONG flags, LONG position, LONG width) = 0;  // 5
};
NORVEX_HOSTAPI_IID(ITableViewMgrInternal, 0xC5E9E97B, 0x5F55, 0x4FA8, 0x88, 0xDF, 0x12, 0x85, 0x58, 0xA0,
                   0xA5, 0xE2)
