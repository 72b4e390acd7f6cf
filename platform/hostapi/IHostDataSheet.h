// The host's Data Sheet: a spreadsheet-like grid of texts, the data document's child object of
// kHostDataSheetTypeGUID (type index << 16), index 1. The interface id and the slot forms are
// the stand-in's.
#pragma once

#include "platform/hostapi/HostApiIid.h"

#include <oaidl.h>

// {7D3E1F52-9A4B-4C86-B0E1-2F6A8C4D3B19}: the host's Data Sheet object type.
inline constexpr GUID kHostDataSheetTypeGUID = {
    0x7D3E1F52, 0x9A4B, 0x4C86, {0xB0, 0xE1, 0x2F, 0x6A, 0x8C, 0x4D, 0x3B, 0x19}};
// The Data Sheet among the data document's children of its type.
inline constexpr LONG kHostDataSheetIndex = 1;
// Rows of the Data Sheet: 0 to kHostDataSheetRows - 1.
inline constexpr LONG kHostDataSheetRows = 0x100000;
// The last argument of SetCellText: write the text as it is.
inline constexpr LONG kHostDataSheetPlainText = 0xFFFF;

struct IHostDataSheet : public IUnknown
{
    // Slot 3: the cell's text (an empty text for an empty cell); the caller frees it.
    virtual HRESULT STDMETHODCALLTYPE GetCellText(LONG sheet, LONG reserved, LONG row, LONG column,
                                                  BSTR* text) = 0;
    // Slot 4: writes the cell; E_INVALIDARG for a cell outside the sheet.
    virtual HRESULT STDMETHODCALLTYPE SetCellText(LONG sheet, LONG reserved, LONG row, LONG column,
                                                  const wchar_t* text, LONG flags) = 0;
};
NORVEX_HOSTAPI_IID(IHostDataSheet, 0x5E0C2B7A, 0x3D41, 0x4F9B, 0x8A, 0x62, 0x1C, 0x7E, 0x94, 0xD0, 0x2B, 0x55)
