/*
 * Drives a system scroll bar control through SCROLLINFO. The range, position and page accessors
 * each set one fMask bit, so changing one value leaves the others as they are. A scroll code
 * enters at EvHScroll, ScrollAction chooses the SB method, and by default that method computes a
 * target which MoveThumb clamps and writes. Range, position and page live in the control and not
 * in the object, so values set before the window exists are not kept.
 */
#include "platform/owl/ScrollBar.h"

#include <algorithm>

namespace OWL {

TScrollBar::TScrollBar(TWindow* parent, int id, int x, int y, int w, int h, bool isHScrollBar,
                       TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module)
{
    // SBS_HORZ is 0, so a horizontal bar is known just by the absence of SBS_VERT, which is what
    // IsHorizontal tests.
    Attr.Style = (Attr.Style & ~WS_TABSTOP) | (isHScrollBar ? SBS_HORZ : SBS_VERT);
    if (isHScrollBar && h == 0)
        Attr.H = ::GetSystemMetrics(SM_CYHSCROLL);
    else if (!isHScrollBar && w == 0)
        Attr.W = ::GetSystemMetrics(SM_CXVSCROLL);
}

TScrollBar::TScrollBar(TWindow* parent, int resourceId, TModule* module)
    : TControl(parent, resourceId, module)
{
}

bool TScrollBar::GetScrollInfo(SCROLLINFO& info) const
{
    info.cbSize = sizeof(info);
    return Handle && ::GetScrollInfo(Handle, SB_CTL, &info) != FALSE;
}

void TScrollBar::SetScrollInfo(const SCROLLINFO& info, bool redraw)
{
    // The caller's structure is const and its cbSize may be unset; the system rejects a wrong
    // size, so a copy carries the right one.
    SCROLLINFO sized = info;
    sized.cbSize = sizeof(sized);
    if (Handle)
        ::SetScrollInfo(Handle, SB_CTL, &sized, redraw);
}

void TScrollBar::GetRange(int& minimum, int& maximum) const
{
    SCROLLINFO info{};
    info.fMask = SIF_RANGE;
    // Without a window the caller still gets a defined range, 0 to 0.
    minimum = maximum = 0;
    if (GetScrollInfo(info)) {
        minimum = info.nMin;
        maximum = info.nMax;
    }
}

void TScrollBar::SetRange(int minimum, int maximum, bool redraw)
{
    SCROLLINFO info{};
    info.fMask = SIF_RANGE;
    info.nMin = minimum;
    info.nMax = maximum;
    SetScrollInfo(info, redraw);
}

int TScrollBar::GetPosition() const
{
    SCROLLINFO info{};
    info.fMask = SIF_POS;
    return GetScrollInfo(info) ? info.nPos : 0;
}

void TScrollBar::SetPosition(int position, bool redraw)
{
    SCROLLINFO info{};
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(info, redraw);
}

UINT TScrollBar::GetPageSize() const
{
    SCROLLINFO info{};
    info.fMask = SIF_PAGE;
    return GetScrollInfo(info) ? info.nPage : 0;
}

void TScrollBar::SetPageSize(UINT page, bool redraw)
{
    SCROLLINFO info{};
    info.fMask = SIF_PAGE;
    info.nPage = page;
    SetScrollInfo(info, redraw);
}

void TScrollBar::SetPageMagnitude(int magnitude)
{
    PageMagnitude = magnitude;
    // A negative magnitude gives a page of 0; cast directly, -1 would become 4294967295.
    SetPageSize(static_cast<UINT>(std::max(magnitude, 0)), true);
}

void TScrollBar::SetupWindow()
{
    TControl::SetupWindow();
    // This replaces the control's range, so a derived bar must set its own after calling this
    // method.
    SetRange(0, 100, false);
}

void TScrollBar::EvHScroll(UINT code, UINT, HWND)
{
    ScrollAction(code);
}

void TScrollBar::ScrollAction(UINT code)
{
    SCROLLINFO info{};
    switch (code) {
    case SB_LINEUP:
        SBLineUp();
        break;
    case SB_LINEDOWN:
        SBLineDown();
        break;
    case SB_PAGEUP:
        SBPageUp();
        break;
    case SB_PAGEDOWN:
        SBPageDown();
        break;
    case SB_THUMBPOSITION:
        info.fMask = SIF_POS;
        GetScrollInfo(info);
        SBThumbPosition(info.nPos);
        break;
    case SB_THUMBTRACK:
        // During a drag nPos still holds the position last set; the place under the mouse is in
        // nTrackPos.
        info.fMask = SIF_TRACKPOS;
        GetScrollInfo(info);
        SBThumbTrack(info.nTrackPos);
        break;
    case SB_TOP:
        SBTop();
        break;
    case SB_BOTTOM:
        SBBottom();
        break;
    case SB_ENDSCROLL:
        SBEndScroll();
        break;
    default:
        break;
    }
}

void TScrollBar::MoveThumb(int position)
{
    int min = 0;
    int max = 0;
    GetRange(min, max);
    // std::clamp needs its lower bound not above the upper one, hence std::max for an inverted
    // range. The system also stops the thumb at maximum - page + 1: with range 0 to 100 and page
    // 10, moving from 85 by 10 passes 95 here, and the thumb ends at 91.
    position = std::clamp(position, min, std::max(min, max));
    if (position != GetPosition())
        SetPosition(position);
}

void TScrollBar::SBLineUp()
{
    MoveThumb(GetPosition() - LineMagnitude);
}

void TScrollBar::SBLineDown()
{
    MoveThumb(GetPosition() + LineMagnitude);
}

void TScrollBar::SBPageUp()
{
    MoveThumb(GetPosition() - PageMagnitude);
}

void TScrollBar::SBPageDown()
{
    MoveThumb(GetPosition() + PageMagnitude);
}

void TScrollBar::SBThumbPosition(int position)
{
    MoveThumb(position);
}

void TScrollBar::SBThumbTrack(int position)
{
    MoveThumb(position);
}

void TScrollBar::SBTop()
{
    int min = 0;
    int max = 0;
    GetRange(min, max);
    MoveThumb(min);
}

void TScrollBar::SBBottom()
{
    int min = 0;
    int max = 0;
    GetRange(min, max);
    MoveThumb(max);
}

// clang-format off
DEFINE_RESPONSE_TABLE1(TScrollBar, TControl)
    EV_WM_HSCROLL,
    EV_WM_VSCROLL,
END_RESPONSE_TABLE;
// clang-format on

} // namespace OWL
