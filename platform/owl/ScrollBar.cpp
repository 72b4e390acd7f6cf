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

void TScrollBar::SetPageMagnitude(int magnitude)
{
    PageMagnitude = magnitude;
    if (!Handle)
        return;
    SCROLLINFO info{sizeof(info), SIF_PAGE, 0, 0, static_cast<UINT>(std::max(magnitude, 0)), 0, 0};
    SetScrollInfo(info, true);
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
