#include "platform/owl/ScrollBar.h"

#include <algorithm>

namespace OWL {

TScrollBar::TScrollBar(TWindow* parent, int id, int x, int y, int w, int h, bool isHScrollBar,
                       TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module)
{
    Attr.Style = (Attr.Style & ~WS_TABSTOP) | (isHScrollBar ? SBS_HORZ : SBS_VERT);
    if (isHScrollBar && h == 0)
        Attr.H = ::GetSystemMetrics(SM_CYHSCROLL);
    else if (!isHScrollBar && w == 0)
        Attr.W = ::GetSystemMetrics(SM_CXVSCROLL);
}

bool TScrollBar::GetScrollInfo(SCROLLINFO& info) const
{
    info.cbSize = sizeof(info);
    return Handle && ::GetScrollInfo(Handle, SB_CTL, &info) != FALSE;
}

void TScrollBar::SetScrollInfo(const SCROLLINFO& info, bool redraw)
{
    SCROLLINFO sized = info;
    sized.cbSize = sizeof(sized);
    if (Handle)
        ::SetScrollInfo(Handle, SB_CTL, &sized, redraw);
}

void TScrollBar::GetRange(int& minimum, int& maximum) const
{
    SCROLLINFO info{};
    info.fMask = SIF_RANGE;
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
    SetPageSize(static_cast<UINT>(std::max(magnitude, 0)), true);
}

void TScrollBar::SetupWindow()
{
    TControl::SetupWindow();
    SetRange(0, 100, false);
}

void TScrollBar::EvHScroll(UINT code, UINT thumbPos, HWND)
{
    int min = 0, max = 0;
    GetRange(min, max);
    const int now = GetPosition();
    int position = now;
    switch (code) {
    case SB_LINEUP:
        position -= LineMagnitude;
        break;
    case SB_LINEDOWN:
        position += LineMagnitude;
        break;
    case SB_PAGEUP:
        position -= PageMagnitude;
        break;
    case SB_PAGEDOWN:
        position += PageMagnitude;
        break;
    case SB_TOP:
        position = min;
        break;
    case SB_BOTTOM:
        position = max;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        position = static_cast<int>(thumbPos);
        break;
    default:
        return;
    }
    position = std::clamp(position, min, std::max(min, max));
    if (position != now)
        SetPosition(position);
}

// clang-format off
DEFINE_RESPONSE_TABLE1(TScrollBar, TControl)
    EV_WM_HSCROLL,
    EV_WM_VSCROLL,
END_RESPONSE_TABLE;
// clang-format on

} // namespace OWL
