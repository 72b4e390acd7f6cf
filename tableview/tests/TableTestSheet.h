// A Data Sheet for tests: cells in a map, or a filled top part of chosen height whose cells
// answer by arithmetic (so that a sheet full up to its last rows costs nothing).
#pragma once

#include "platform/hostapi/IHostDataSheet.h"

#include <oleauto.h>

#include <map>
#include <string>
#include <utility>

namespace table_test {

class FakeDataSheet : public IHostDataSheet
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (iid != IID_IUnknown && iid != IID_IHostDataSheet)
            return *out = nullptr, E_NOINTERFACE;
        *out = static_cast<IHostDataSheet*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE GetCellText(LONG, LONG, LONG row, LONG column, BSTR* text) override
    {
        ++reads;
        const std::wstring value = Cell(row, column);
        *text = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCellText(LONG, LONG, LONG row, LONG column, const wchar_t* text,
                                          LONG) override
    {
        if (row < 0 || row >= kHostDataSheetRows || column < 0)
            return E_INVALIDARG;
        cells[{row, column}] = text ? text : L"";
        return S_OK;
    }

    std::wstring Cell(LONG row, LONG column) const
    {
        if (row < filledRows && column == 0)
            return L"x";
        const auto found = cells.find({row, column});
        return found == cells.end() ? std::wstring() : found->second;
    }

    std::map<std::pair<LONG, LONG>, std::wstring> cells;
    // Rows 0 to filledRows - 1 hold "x" in column 0.
    LONG filledRows = 0;
    long long reads = 0;
};

} // namespace table_test
