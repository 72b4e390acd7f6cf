// The rows of a table client's grids, asked directly by the grids (not through the
// manager). The flags choose the grid as for ITableDataManager.
#pragma once

#include "platform/hostapi/HostApiIid.h"

struct ITableStoredRowInfo : public IUnknown
{
    // Slot 3: the rows, the header row included.
    virtual HRESULT STDMETHODCALLTYPE GetRowCount(LONG flags, LONG* count) = 0;
};
// {2EBFB0C6-21DB-4A4F-874F-C6EC4100E5D5}: the module's own.
NORVEX_HOSTAPI_IID(ITableStoredRowInfo, 0x2EBFB0C6, 0x21DB, 0x4A4F, 0x87, 0x4F, 0xC6, 0xEC, 0x41, 0x00, 0xE5,
                   0xD5)
