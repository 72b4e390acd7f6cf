#include "platform/owl/ScrollBar.h"

namespace OWL {

TScrollBar::TScrollBar(TWindow* parent, int id, int x, int y, int w, int h, bool isHScrollBar,
                       TModule* module)
    : TControl(parent, id, nullptr, x, y, w, h, module)
{
    Attr.Style = (Attr.Style & ~WS_TABSTOP) | (isHScrollBar ? SBS_HORZ : SBS_VERT);
}

bool TScrollBar::GetScrollInfo(SCROLLINFO& info) const
{
    info.cbSize = sizeof(info);
    return Handle && ::GetScrollInfo(Handle, SB_CTL, &info) != FALSE;
}

void TScrollBar::SetScrollInfo(SCROLLINFO& info, bool redraw)
{
    info.cbSize = sizeof(info);
    if (Handle)
        ::SetScrollInfo(Handle, SB_CTL, &info, redraw);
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

void TScrollBar::SBLineUp()
{
    SetPosition(GetPosition() - 1);
}

void TScrollBar::SBLineDown()
{
    SetPosition(GetPosition() + 1);
}

void TScrollBar::SBPageUp()
{
    SetPosition(GetPosition() - static_cast<int>(GetPageSize()));
}

void TScrollBar::SBPageDown()
{
    SetPosition(GetPosition() + static_cast<int>(GetPageSize()));
}

void TScrollBar::SBThumbPosition(int position)
{
    SetPosition(position);
}

void TScrollBar::SBThumbTrack(int position)
{
    SetPosition(position);
}

void TScrollBar::SBTop()
{
    int minimum = 0;
    int maximum = 0;
    GetRange(minimum, maximum);
    SetPosition(minimum);
}

void TScrollBar::SBBottom()
{
    int minimum = 0;
    int maximum = 0;
    GetRange(minimum, maximum);
    SetPosition(maximum);
}

} // namespace OWL
