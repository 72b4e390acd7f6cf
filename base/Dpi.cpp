/*
 * Answers a window's DPI through one cache shared by the whole process. The public function hands
 * the version test, the monitor query and that cache to the Detail function, which tries the
 * window's monitor first and asks the screen only while the cache is unfilled.
 */
#include "base/Dpi.h"

#include "base/UxThemeDLL.h"
#include "platform/owl/UniqueHandle.h"

namespace KVT {

namespace Detail {

bool IsWindows81OrLater()
{
    OSVERSIONINFOEXW v{};
    v.dwOSVersionInfoSize = sizeof(v);
    v.dwMajorVersion = 6;
    v.dwMinorVersion = 3;
    v.wServicePackMajor = 0;
    DWORDLONG mask = 0;
    mask = ::VerSetConditionMask(mask, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = ::VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = ::VerSetConditionMask(mask, VER_SERVICEPACKMAJOR, VER_GREATER_EQUAL);
    return ::VerifyVersionInfoW(&v, VER_MAJORVERSION | VER_MINORVERSION | VER_SERVICEPACKMAJOR, mask) !=
           FALSE;
}

DpiPair GetDpiForWindow(HWND wnd, bool perMonitorSystem, DpiQuery query, DpiPair& cache)
{
    if (perMonitorSystem && wnd && query) {
        UINT x = 0, y = 0;
        HMONITOR monitor = ::MonitorFromWindow(wnd, MONITOR_DEFAULTTONULL);
        // Only a successful answer is kept: a failed one would stick as 0 DPI.
        if (monitor && SUCCEEDED(query(monitor, MDT_EFFECTIVE_DPI, &x, &y)) && x && y) {
            cache.x = x;
            cache.y = y;
            return cache;
        }
    }
    // After a failed query the last good answer is returned, which may come from another monitor;
    // the screen is read only while either half is still 0.
    if (cache.x == 0 || cache.y == 0) {
        if (const OWL::TWindowDCHandle screen(::GetDC(nullptr)); screen) {
            cache.x = static_cast<uint32_t>(::GetDeviceCaps(screen.Get(), LOGPIXELSX));
            cache.y = static_cast<uint32_t>(::GetDeviceCaps(screen.Get(), LOGPIXELSY));
        }
    }
    return cache;
}

} // namespace Detail

DpiPair GetDpiForWindow(HWND wnd)
{
    static const bool perMonitor = Detail::IsWindows81OrLater();
    // Written without a lock: the module's windows live on one thread.
    static DpiPair cache;
    return Detail::GetDpiForWindow(wnd, perMonitor, &KVTLinkingUtils::ShcoreDLL::GetDpiForMonitor, cache);
}

} // namespace KVT
