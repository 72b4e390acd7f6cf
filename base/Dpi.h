#pragma once
// The dots per inch of a window's monitor.
#include <windows.h>
#include <shellscalingapi.h>

#include <cstdint>

namespace KVT {

struct DpiPair
{
    uint32_t x = 0;
    uint32_t y = 0;

    // The packed form: x in the low half, y in the high half.
    operator uint64_t() const { return static_cast<uint64_t>(x) | (static_cast<uint64_t>(y) << 32); }
    bool operator==(const DpiPair& o) const { return x == o.x && y == o.y; }
};

// From Windows 8.1 on and with a window: the effective DPI of the window's
// monitor, remembered process-wide. Otherwise (or when that query fails) the
// remembered value, filled from the screen's LOGPIXELSX/Y the first time.
DpiPair GetDpiForWindow(HWND wnd);

namespace Detail {

using DpiQuery = HRESULT (*)(HMONITOR monitor, MONITOR_DPI_TYPE kind, UINT* dpiX, UINT* dpiY);

// The steps of GetDpiForWindow with the system test, the query and the cache given.
DpiPair GetDpiForWindow(HWND wnd, bool perMonitorSystem, DpiQuery query, DpiPair& cache);
bool IsWindows81OrLater();

} // namespace Detail

} // namespace KVT
