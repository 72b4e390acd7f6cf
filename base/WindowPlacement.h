// A remembered window rectangle that is always brought back onto a visible
// monitor, and the helpers that keep a rectangle inside a monitor's work area.
#pragma once

#include <windows.h>

#include <functional>

namespace KVT {

// Moves the rectangle, without resizing it, into the work area: bottom, right,
// top and left edges in this order, so a rectangle larger than the area ends
// with its top-left corner at the area's top-left.
void KeepRectInArea(RECT& rect, const RECT& workArea);
// The work area of the monitor nearest to the rectangle.
RECT GetNearestWorkArea(const RECT& rect);
// Moves the rectangle into the work area of the given monitor, or of the
// monitor nearest to it when none is given.
void KeepRectOnMonitor(HMONITOR monitor, RECT& rect);
inline void KeepRectOnMonitor(RECT& rect)
{
    KeepRectOnMonitor(nullptr, rect);
}

struct WindowPlacement
{
    using WorkAreaOf = std::function<RECT(const RECT&)>;

    // The last read of the record found a bad end mark.
    bool readError = false;
    // A rectangle is remembered.
    bool hasRect = false;
    // Screen coordinates.
    RECT rect{};

    // Places the window at the remembered rectangle; centres it on its monitor
    // (and remembers that) when there is none or the window's size differs.
    // Returns the result of SetWindowPos.
    BOOL Apply(HWND window);
    // Apply's arithmetic: the rectangle for a window now at windowRect, with
    // workAreaOf giving the work area nearest to a rectangle.
    RECT Place(const RECT& windowRect, const WorkAreaOf& workAreaOf);
};

} // namespace KVT
