#include "tableview/TableViewMgr.h"

#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "base/String.h"
#include "base/XKVT.h"

#include <algorithm>

TVF_TableViewMgr::~TVF_TableViewMgr() = default;

// --- ITableViewManager: the window operations ----------------------------------------------------

HRESULT TVF_TableViewMgr::CreateView(LONG, HWND, IHostDocument*, IMessageHandler*, ITableDataManager*,
                                     ITableStoredRowInfo*, ITableUserActionHandler*, ITableContextMenuSource*)
{
    // No window results (see IsTableEmpty), so the client is not kept either.
    return E_FAIL;
}

HRESULT TVF_TableViewMgr::SetPos(LONG, LONG, LONG, LONG, LONG, LONG, LONG defaultColumnWidth, LONG)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (defaultColumnWidth != mDefaultWidth) {
            mDefaultWidth = defaultColumnWidth;
            ResetColumns();
        }
        return E_FAIL; // no window to place
    });
}

HRESULT TVF_TableViewMgr::DestroyView()
{
    return S_OK;
}

HRESULT TVF_TableViewMgr::SyncColumnCount(LONG)
{
    return E_FAIL;
}

HRESULT TVF_TableViewMgr::ScrollToCell(LONG, ULONGLONG)
{
    return E_FAIL;
}

HRESULT TVF_TableViewMgr::SelectRows(LONG, LONG, LONG)
{
    return E_FAIL;
}

HRESULT TVF_TableViewMgr::SelectCells(LONG, const SelectionColumnRange*)
{
    return E_FAIL;
}

HRESULT TVF_TableViewMgr::Refresh(LONG)
{
    return E_FAIL;
}

HRESULT TVF_TableViewMgr::AddToDataSheet(LONG)
{
    return E_FAIL;
}

HRESULT TVF_TableViewMgr::ShowRow(LONG, LONG)
{
    return E_FAIL;
}

HRESULT TVF_TableViewMgr::SetShowLatestRow(LONG, SHORT)
{
    return E_FAIL;
}

HRESULT TVF_TableViewMgr::ExportCSV(LONG, LPCWSTR)
{
    return E_FAIL;
}

HRESULT TVF_TableViewMgr::CreatePrintout(LONG, IHUXPrintout** printout)
{
    if (printout)
        *printout = nullptr;
    return E_FAIL;
}

// --- ITableViewManager: the column state ---------------------------------------------------------

void TVF_TableViewMgr::ResetColumns()
{
    if (!mDataManager)
        return;
    LONG count = 0;
    if (FAILED(mDataManager->GetColumnCount(0, &count)) || count < 0)
        count = 0;
    mColumnOrder.resize(static_cast<size_t>(count));
    for (size_t i = 0; i < mColumnOrder.size(); ++i)
        mColumnOrder[i] = static_cast<uint32_t>(i);
    // The default itself, not default + 10: stored records rely on these columns reading back
    // 10 pixels narrower.
    mStoredWidths.assign(mColumnOrder.size(), mDefaultWidth);
}

HRESULT TVF_TableViewMgr::SaveState(LONG, KVT::BinOStream* out)
{
    if (!out)
        return E_POINTER;
    return KVT::CallAtBoundary([&] {
        out->Write(kTvfStateVersion);
        out->Write(static_cast<uint32_t>(mColumnOrder.size()));
        for (uint32_t column : mColumnOrder)
            out->Write(column);
        if (!mColumnOrder.empty())
            for (int32_t width : mStoredWidths)
                out->Write(width);
        out->Write(kTvfStateEndMark);
    });
}

HRESULT TVF_TableViewMgr::LoadState(LONG, KVT::BinIStream* in)
{
    if (!in)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        bool endMarkRead = false;
        if (!ReadState(*in, endMarkRead)) {
            mColumnOrder.clear();
            mStoredWidths.clear();
            return E_FAIL;
        }
        return endMarkRead ? S_OK : E_FAIL;
    });
}

bool TVF_TableViewMgr::ReadState(KVT::BinIStream& in, bool& endMarkRead)
{
    uint32_t version = 0;
    in.Read(version);
    if (version > kTvfStateVersion)
        throw XKVT(KVT::kResultNewerVersion);
    mColumnOrder.clear();
    mStoredWidths.clear();

    // The count comes from the file: entries are read one by one, so a count beyond the record
    // ends at the first failed read instead of sizing anything.
    uint32_t count = 0;
    if (!in.Read(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t column = 0;
        if (!in.Read(column))
            return false;
        mColumnOrder.push_back(column);
    }
    if (version > 1 && count > 0) {
        for (uint32_t i = 0; i < count; ++i) {
            int32_t width = 0;
            if (!in.Read(width))
                return false;
            mStoredWidths.push_back(width);
        }
    } else {
        // An older record keeps no widths: every column starts at the default, stored as
        // ResetColumns stores it.
        mStoredWidths.assign(mColumnOrder.size(), mDefaultWidth);
    }
    uint32_t endMark = 0;
    if (!in.Read(endMark))
        return false;
    if (!IsPermutation(mColumnOrder))
        return false;
    endMarkRead = endMark == kTvfStateEndMark;
    return true;
}

bool TVF_TableViewMgr::IsPermutation(const std::vector<uint32_t>& order)
{
    std::vector<uint32_t> sorted(order);
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < sorted.size(); ++i)
        if (sorted[i] != i)
            return false;
    return true;
}

// --- ITableViewManagerMac ------------------------------------------------------------------------

uint32_t TVF_TableViewMgr::RemapColumn(uint32_t column) const
{
    return column < mColumnOrder.size() ? mColumnOrder[column] : column;
}

ULONGLONG TVF_TableViewMgr::RemapCell(ULONGLONG cell) const
{
    return MakeTableCell(RemapColumn(TableCellColumn(cell)), TableCellRow(cell));
}

HRESULT TVF_TableViewMgr::DisplayToDataCell(LONG, ULONGLONG cell, ULONGLONG* out)
{
    if (!out)
        return E_POINTER;
    *out = IsTableEmpty() ? cell : RemapCell(cell);
    return S_OK;
}

HRESULT TVF_TableViewMgr::DataToDisplayCell(LONG, ULONGLONG cell, ULONGLONG* out)
{
    if (!out)
        return E_POINTER;
    const auto found = std::find(mColumnOrder.begin(), mColumnOrder.end(), TableCellColumn(cell));
    *out = found == mColumnOrder.end()
               ? 0
               : MakeTableCell(static_cast<uint32_t>(found - mColumnOrder.begin()), TableCellRow(cell));
    return S_OK;
}

// --- ITableViewMgrInternal -----------------------------------------------------------------------

HRESULT TVF_TableViewMgr::MoveColumn(LONG, LONG from, LONG to)
{
    const size_t size = mColumnOrder.size();
    if (from < 0 || static_cast<size_t>(from) >= size)
        return E_FAIL;
    // After the removal the entry can go back to any place up to the end of the list.
    if (to < 0 || static_cast<size_t>(to) >= size)
        return E_INVALIDARG;
    const uint32_t column = mColumnOrder[static_cast<size_t>(from)];
    mColumnOrder.erase(mColumnOrder.begin() + from);
    mColumnOrder.insert(mColumnOrder.begin() + to, column);
    return S_OK;
}

int32_t* TVF_TableViewMgr::StoredWidthAt(LONG position)
{
    if (position < 0 || static_cast<size_t>(position) >= mStoredWidths.size())
        return nullptr;
    const uint32_t column = RemapColumn(static_cast<uint32_t>(position));
    return column < mStoredWidths.size() ? &mStoredWidths[column] : nullptr;
}

HRESULT TVF_TableViewMgr::GetColumnWidth(LONG, LONG position, LONG* width)
{
    if (!width)
        return E_POINTER;
    *width = mDefaultWidth;
    if (IsTableEmpty())
        return S_OK;
    const int32_t* stored = StoredWidthAt(position);
    if (!stored)
        return E_FAIL;
    *width = *stored - kStoredWidthExtra;
    return S_OK;
}

HRESULT TVF_TableViewMgr::SetColumnWidth(LONG, LONG position, LONG width)
{
    if (IsTableEmpty())
        return S_OK;
    int32_t* stored = StoredWidthAt(position);
    if (!stored)
        return E_FAIL;
    *stored = width + kStoredWidthExtra;
    return S_OK;
}

// --- ITableUserActionHandler ---------------------------------------------------------------------

HRESULT TVF_TableViewMgr::OnSelectionChanged(LONG flags, const SelectionColumnRange* records, LONG count)
{
    if (!mActionHandler || IsTableEmpty())
        return S_OK;
    if (count < 0 || (count > 0 && !records))
        return E_INVALIDARG;
    return KVT::CallAtBoundary([&] {
        std::vector<SelectionColumnRange> copy(records, records + count);
        for (SelectionColumnRange& record : copy)
            record.column = RemapColumn(record.column);
        return mActionHandler->OnSelectionChanged(flags, copy.data(), count);
    });
}

HRESULT TVF_TableViewMgr::OnCellAction(LONG flags, ULONGLONG cell)
{
    if (!mActionHandler || IsTableEmpty())
        return S_OK;
    return mActionHandler->OnCellAction(flags, RemapCell(cell));
}

HRESULT TVF_TableViewMgr::OnCellEdited(LONG flags, ULONGLONG cell, IAutoKVTString* text)
{
    if (!mActionHandler || IsTableEmpty())
        return S_OK;
    return mActionHandler->OnCellEdited(flags, RemapCell(cell), text);
}

HRESULT TVF_TableViewMgr::OnCellCommand(LONG flags, LONG kind, ULONGLONG cell, LONG index)
{
    if (!mActionHandler || IsTableEmpty())
        return S_OK;
    return mActionHandler->OnCellCommand(flags, kind, RemapCell(cell), index);
}

HRESULT TVF_TableViewMgr::OnShowLatestRowToggled(LONG flags, VARIANT_BOOL state)
{
    if (!mActionHandler || IsTableEmpty())
        return S_OK;
    return mActionHandler->OnShowLatestRowToggled(flags, state);
}

// --- ITableDataManager ---------------------------------------------------------------------------

HRESULT TVF_TableViewMgr::GetCellText(LONG flags, ULONGLONG cell, IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    if (IsTableEmpty() || !mDataManager)
        return KVT::CallAtBoundary([&] { *text = KVT::String().GetInterfaceAddRef(); });
    return mDataManager->GetCellText(flags, RemapCell(cell), text);
}

HRESULT TVF_TableViewMgr::GetCellStyle(LONG flags, ULONGLONG cell, LONG* style)
{
    if (!style)
        return E_POINTER;
    if (IsTableEmpty() || !mDataManager) {
        *style = kEmptyTableStyle;
        return S_OK;
    }
    return mDataManager->GetCellStyle(flags, RemapCell(cell), style);
}

HRESULT TVF_TableViewMgr::GetColumnCount(LONG flags, LONG* count)
{
    if (!count)
        return E_POINTER;
    *count = 0;
    return mDataManager ? mDataManager->GetColumnCount(flags, count) : E_FAIL;
}

HRESULT TVF_TableViewMgr::GetTitle(LONG flags, IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    return mDataManager ? mDataManager->GetTitle(flags, text) : E_FAIL;
}

HRESULT TVF_TableViewMgr::GetLongTitle(LONG flags, IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    return mDataManager ? mDataManager->GetLongTitle(flags, text) : E_FAIL;
}
