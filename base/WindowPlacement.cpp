/*
 * Keeps window rectangles inside a monitor's work area and applies a remembered one to a window.
 * Apply reads the window's present rectangle, Place works out the target from it, and SetWindowPos
 * moves the window. Place takes the work area lookup as a function, so its arithmetic needs no
 * real monitor.
 */
#include "base/WindowPlacement.h"

namespace KVT {

void KeepRectInArea(RECT& rect, const RECT& work)
{
    if (rect.bottom > work.bottom)
        OffsetRect(&rect, 0, work.bottom - rect.bottom);
    if (rect.right > work.right)
        OffsetRect(&rect, work.right - rect.right, 0);
    // Top and left come last so that they win: in an area from 0 to 1000, a span of 0 to 1200
    // first moves to -200 and then back to 0.
    if (rect.top < work.top)
        OffsetRect(&rect, 0, work.top - rect.top);
    if (rect.left < work.left)
        OffsetRect(&rect, work.left - rect.left, 0);
}

namespace {

RECT WorkAreaOfMonitor(HMONITOR monitor)
{
    MONITORINFO info{};
    // GetMonitorInfoW fails unless the size is set.
    info.cbSize = sizeof info;
    if (monitor && GetMonitorInfoW(monitor, &info))
        return info.rcWork;
    // No monitor information: the primary work area still keeps windows visible.
    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return work;
}

} // namespace

RECT GetNearestWorkArea(const RECT& rect)
{
    return WorkAreaOfMonitor(MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST));
}

void KeepRectOnMonitor(HMONITOR monitor, RECT& rect)
{
    KeepRectInArea(rect, monitor ? WorkAreaOfMonitor(monitor) : GetNearestWorkArea(rect));
}

RECT WindowPlacement::Place(const RECT& w, const WorkAreaOf& workAreaOf)
{
    readError = false;
    const LONG width = w.right - w.left;
    const LONG height = w.bottom - w.top;
    bool centre = !hasRect;
    if (!centre) {
        // Keeping a rectangle on a monitor never resizes it.
        centre = rect.right - rect.left != width || rect.bottom - rect.top != height;
    }
    if (centre) {
        const RECT work = workAreaOf(w);
        RECT r{};
        // With a work area from 0 to 1920 and a width of 800, left becomes 960 - 400 = 560.
        r.left = (work.left + work.right) / 2 - width / 2;
        r.top = (work.top + work.bottom) / 2 - height / 2;
        r.right = r.left + width;
        r.bottom = r.top + height;
        KeepRectInArea(r, workAreaOf(r));
        rect = r;
        hasRect = true;
    }
    // Only a copy is moved, so the remembered rectangle survives a monitor that is absent for a
    // while.
    RECT r = rect;
    KeepRectInArea(r, workAreaOf(r));
    return r;
}

BOOL WindowPlacement::Apply(HWND window)
{
    readError = false;
    RECT w{};
    if (!GetWindowRect(window, &w))
        return FALSE;
    const RECT r = Place(w, GetNearestWorkArea);
    // Place returns a rectangle of the window's present size, so this call only moves it.
    return SetWindowPos(window, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

} // namespace KVT
