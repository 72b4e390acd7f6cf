// The table view framework's entry for its client: one per document. It keeps the display
// order of the table's columns and the width of each, maps display columns to data columns
// between the grids and the client, forwards the grids' data requests and the users' actions to
// the client, keeps quiet towards the client while the table has no data columns, and stores
// its column state in the document stream.
#pragma once

#include "tableview/ITableDataManager.h"

#include "hostclient/SimpleUnknownImp5.h"

#include <cstdint>
#include <memory>
#include <vector>

class TVF_TableView;
namespace OWL {
class TWindow;
}

class TVF_TableViewMgr final
    : public SimpleUnknownImp5<ITableViewManager, ITableViewManagerMac, ITableViewMgrInternal,
                               ITableUserActionHandler, ITableDataManager, 1>
{
public:
    static constexpr int32_t kDefaultColumnWidth = 100;
    // A width set by a grid is stored with this added.
    static constexpr int32_t kStoredWidthExtra = 10;
    static constexpr uint32_t kTvfStateVersion = 2;
    static constexpr uint32_t kTvfStateEndMark = 1337;
    // Style of every cell while the table has no data columns.
    static constexpr LONG kEmptyTableStyle = 1;

    // A client table of no more than this many columns (the row numbers included) when its
    // maker says nothing: a stored record of more is damage.
    static constexpr uint32_t kMaxColumns = 4096;

    // maxColumns: the most columns the client's table can have; a stored state record of
    // more is refused before anything is read or sized by it.
    explicit TVF_TableViewMgr(int32_t defaultWidth = kDefaultColumnWidth, uint32_t maxColumns = kMaxColumns);
    ~TVF_TableViewMgr() override;

    // ITableViewManager
    HRESULT STDMETHODCALLTYPE CreateView(LONG flags, HWND parent, IHostDocument* document,
                                         IMessageHandler* client, ITableDataManager* data,
                                         ITableStoredRowInfo* rows, ITableUserActionHandler* actions,
                                         ITableContextMenuSource* menu) override;
    HRESULT STDMETHODCALLTYPE SetPos(LONG flags, LONG x, LONG y, LONG width, LONG height, LONG rowNumberWidth,
                                     LONG defaultColumnWidth, LONG sizeValue) override;
    HRESULT STDMETHODCALLTYPE DestroyView() override;
    HRESULT STDMETHODCALLTYPE SyncColumnCount(LONG flags) override;
    HRESULT STDMETHODCALLTYPE ScrollToCell(LONG flags, ULONGLONG cell) override;
    HRESULT STDMETHODCALLTYPE SelectRows(LONG flags, LONG firstRow, LONG endRow) override;
    HRESULT STDMETHODCALLTYPE SelectCells(LONG flags, const SelectionColumnRange* cells) override;
    HRESULT STDMETHODCALLTYPE Refresh(LONG flags) override;
    HRESULT STDMETHODCALLTYPE AddToDataSheet(LONG flags) override;
    HRESULT STDMETHODCALLTYPE LoadState(LONG flags, KVT::BinIStream* in) override;
    HRESULT STDMETHODCALLTYPE SaveState(LONG flags, KVT::BinOStream* out) override;
    HRESULT STDMETHODCALLTYPE Reserved14() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ShowRow(LONG flags, LONG row) override;
    HRESULT STDMETHODCALLTYPE SetShowLatestRow(LONG flags, SHORT state) override;
    HRESULT STDMETHODCALLTYPE ExportCSV(LONG flags, LPCWSTR fileName) override;
    HRESULT STDMETHODCALLTYPE CreatePrintout(LONG flags, IHUXPrintout** printout) override;

    // ITableViewManagerMac
    HRESULT STDMETHODCALLTYPE DisplayToDataCell(LONG flags, ULONGLONG cell, ULONGLONG* out) override;
    HRESULT STDMETHODCALLTYPE DataToDisplayCell(LONG flags, ULONGLONG cell, ULONGLONG* out) override;

    // ITableViewMgrInternal
    HRESULT STDMETHODCALLTYPE MoveColumn(LONG flags, LONG from, LONG to) override;
    HRESULT STDMETHODCALLTYPE GetColumnWidth(LONG flags, LONG position, LONG* width) override;
    HRESULT STDMETHODCALLTYPE SetColumnWidth(LONG flags, LONG position, LONG width) override;

    // ITableUserActionHandler
    HRESULT STDMETHODCALLTYPE OnSelectionChanged(LONG flags, const SelectionColumnRange* records,
                                                 LONG count) override;
    HRESULT STDMETHODCALLTYPE OnCellAction(LONG flags, ULONGLONG cell) override;
    HRESULT STDMETHODCALLTYPE OnCellEdited(LONG flags, ULONGLONG cell, IAutoKVTString* text) override;
    HRESULT STDMETHODCALLTYPE OnCellCommand(LONG flags, LONG kind, ULONGLONG cell, LONG index) override;
    HRESULT STDMETHODCALLTYPE OnShowLatestRowToggled(LONG flags, VARIANT_BOOL state) override;

    // ITableDataManager
    HRESULT STDMETHODCALLTYPE GetCellText(LONG flags, ULONGLONG cell, IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE GetCellStyle(LONG flags, ULONGLONG cell, LONG* style) override;
    HRESULT STDMETHODCALLTYPE GetColumnCount(LONG flags, LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetTitle(LONG flags, IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE GetLongTitle(LONG flags, IAutoKVTString** text) override;

    // Every column's order and width starts again from the client's column count.
    void ResetColumns();

    // Data column index by display position; position 0 is the row-number column.
    const std::vector<uint32_t>& GetColumnOrder() const { return mColumnOrder; }
    // Stored width (width + kStoredWidthExtra) by data column.
    const std::vector<int32_t>& GetStoredWidths() const { return mStoredWidths; }
    int32_t GetDefaultWidth() const { return mDefaultWidth; }
    bool GetShowLatestRow() const { return mShowLatestRow; }
    // The window between CreateView and DestroyView; null otherwise.
    TVF_TableView* GetView() const { return mView.get(); }

private:
    // No data columns to show: no window yet, or its main grid holds only the row numbers.
    bool IsTableEmpty() const;
    // A row number or label (column 0 below the header) while the table shows no data column.
    bool IsRowLabel(ULONGLONG cell) const;
    // The display position whose data column is the one given; -1 when none is.
    int32_t DisplayPositionOf(uint32_t dataColumn) const;
    // The cell with its display column turned into the data column.
    ULONGLONG RemapCell(ULONGLONG cell) const;
    uint32_t RemapColumn(uint32_t column) const;
    // The operations behind SelectRows, SelectCells and ScrollToCell.
    void SelectGridRows(LONG flags, LONG firstRow, LONG endRow);
    void SelectColumnRows(LONG flags, const SelectionColumnRange& cells);
    void RepaintCell(ULONGLONG cell);
    // The stored width of the data column shown at a display position; null past the list.
    int32_t* StoredWidthAt(LONG position);
    // Reads the record into the lists; false for a truncated record or an order that is not a
    // permutation. Throws for a version this module cannot read and for a count beyond the
    // client's columns (before anything is sized or read by it).
    bool ReadState(KVT::BinIStream& in, bool& endMarkRead);
    static bool IsPermutation(const std::vector<uint32_t>& order);

    // A window object over a parent window that has none of its own; outlives the view.
    std::unique_ptr<OWL::TWindow> mParentAlias;
    std::unique_ptr<TVF_TableView> mView;
    std::vector<uint32_t> mColumnOrder;
    std::vector<int32_t> mStoredWidths;
    uint32_t mMaxColumns;
    ITableDataManager* mDataManager = nullptr;
    ITableUserActionHandler* mActionHandler = nullptr;
    int32_t mDefaultWidth;
    bool mShowLatestRow = false;
};
