// Shell stock icons, through a replaceable source: the system's SHGetStockIconInfo by default.
// Some systems answer success with no icon; that counts as no icon, and the system's source
// then gives the system icon of the same meaning (error, warning, information).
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

// The system icon (IDI_ERROR, IDI_WARNING, IDI_INFORMATION) for SIID_ERROR, SIID_WARNING and
// SIID_INFO, at the small or large icon size that flags ask for, owned by the caller; null for
// other ids or when the system has none.
HICON LoadSystemIconFor(SHSTOCKICONID id, UINT flags);

} // namespace KVTControls
