/*
 * Joins a system scroll bar to its pane. Placing and enabling go through the control window
 * helpers, and the scroll messages run the other way, into the owning pane's Scroll.
 */
#include "traceplot/ScrollBarWin.h"

#include "traceplot/ControlWindow.h"
#include "traceplot/DataPane.h"

namespace DrevikDraw {

ScrollBarWin::ScrollBarWin(OWL::TWindow* parent, DataPane* owner, int id)
    : OWL::TScrollBar(parent, id, 0, 0, 0, 0, true), ScrollBar(owner)
{
    Attr.Style &= ~(WS_TABSTOP | WS_GROUP);
}

bool ScrollBarWin::SetBounds(const OWL::TRect& bounds)
{
    return PlaceControlWindow(*this, bounds);
}

bool ScrollBarWin::IsEnabled()
{
    return IsControlWindowEnabled(*this);
}

bool ScrollBarWin::Enable(bool enable)
{
    return EnableControlWindow(*this, enable);
}

bool ScrollBarWin::EnableWindow(bool enable)
{
    return Handle && OWL::TScrollBar::EnableWindow(enable);
}

void ScrollBarWin::SetScrollInfo(const SCROLLINFO& info, bool redraw)
{
    // Without a window the range is dropped, not kept for later, so it has to be set again once
    // the window exists.
    if (Handle)
        OWL::TScrollBar::SetScrollInfo(info, redraw);
}

void ScrollBarWin::SetPageMagnitude(int magnitude)
{
    if (Handle)
        OWL::TScrollBar::SetPageMagnitude(magnitude);
}

void ScrollBarWin::Invalidate()
{
    if (Handle)
        OWL::TScrollBar::Invalidate(false);
}

void ScrollBarWin::EvHScroll(UINT code, UINT, HWND)
{
    // Just the scroll code goes on; the pane can read the thumb from GetScrollInfo.
    if (mOwner)
        mOwner->Scroll(static_cast<int>(code));
}

// clang-format off
DEFINE_RESPONSE_TABLE1(ScrollBarWin, OWL::TScrollBar)
    EV_WM_HSCROLL,
END_RESPONSE_TABLE;
// clang-format on

} // namespace DrevikDraw
