// The host's Data Sheet: a sparse grid of cell texts, kHostDataSheetRows rows by
// kDataSheetColumns columns, the data document's child of kHostDataSheetTypeGUID, index 1.
#pragma once

#include "host/com/ComObject.h"
#include "platform/hostapi/IHostDataSheet.h"

#include <functional>
#include <map>
#include <string>
#include <utility>

namespace Host {

class DataSheet : public ComObject<IHostDataSheet>
{
public:
    static constexpr LONG kColumns = 16384;

    HRESULT STDMETHODCALLTYPE GetCellText(LONG sheet, LONG reserved, LONG row, LONG column,
                                          BSTR* text) override;
    HRESULT STDMETHODCALLTYPE SetCellText(LONG sheet, LONG reserved, LONG row, LONG column,
                                          const wchar_t* text, LONG flags) override;

    // The cell's text; empty for an empty cell.
    std::wstring Cell(LONG row, LONG column) const;
    size_t CellCount() const { return mCells.size(); }
    void Clear() { mCells.clear(); }
    // The cells in rows: {row, column} to text, in row order.
    const std::map<std::pair<LONG, LONG>, std::wstring>& Cells() const { return mCells; }
    // Called after a cell's text was set (a host's sheet window shows it).
    void SetChangeHandler(std::function<void()> onChange) { mOnChange = std::move(onChange); }

private:
    static bool Inside(LONG row, LONG column)
    {
        return row >= 0 && row < kHostDataSheetRows && column >= 0 && column < kColumns;
    }

    std::map<std::pair<LONG, LONG>, std::wstring> mCells;
    std::function<void()> mOnChange;
};

} // namespace Host
