// Shell stock icons, through a replaceable source: the system's SHGetStockIconInfo by default.
// Some systems answer success with no icon; that counts as no icon.
#pragma once

#include <windows.h>
#include <shellapi.h>

namespace KVTControls {

// The icon for id with SHGSI_* flags (SHGSI_ICON is implied), owned by the caller; null when
// there is none.
using TStockIconSource = HICON (*)(SHSTOCKICONID id, UINT flags);

HICON LoadStockIcon(SHSTOCKICONID id, UINT flags);
// Replaces the source; null restores the system's. Gives the one replaced.
TStockIconSource SetStockIconSource(TStockIconSource source);

} // namespace KVTControls
