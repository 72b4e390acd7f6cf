/*
 * Stores and reads cell texts by row and column, with entries for filled cells only: a null or
 * empty text erases the cell, and a missing entry reads as an empty string.
 */
#include "host/data/DataSheet.h"

#include <oleauto.h>

namespace Host {

std::wstring DataSheet::Cell(LONG row, LONG column) const
{
    const auto found = mCells.find({row, column});
    return found == mCells.end() ? std::wstring() : found->second;
}

HRESULT DataSheet::GetCellText(LONG, LONG, LONG row, LONG column, BSTR* text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    if (!Inside(row, column))
        return E_INVALIDARG;
    const std::wstring value = Cell(row, column);
    *text = SysAllocStringLen(value.data(), static_cast<UINT>(value.size()));
    return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT DataSheet::SetCellText(LONG, LONG, LONG row, LONG column, const wchar_t* text, LONG)
{
    if (!Inside(row, column))
        return E_INVALIDARG;
    if (!text || !*text)
        mCells.erase({row, column});
    else
        mCells[{row, column}] = text;
    // The handler runs after the map has changed, so it can read the new text, and it runs for an
    // erased cell too.
    if (mOnChange)
        mOnChange();
    return S_OK;
}

} // namespace Host
