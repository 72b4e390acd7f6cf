/*
 * Replaces the scroll bar's SCROLLINFO access with trackbar messages. The range and position
 * functions hide non-virtual ones, so code inside TScrollBar, such as MoveThumb, would still call
 * the scroll bar's versions; the thumb actions are therefore overridden to stay with the trackbar.
 */
#include "platform/owl/Slider.h"

namespace OWL {

THSlider::THSlider(TWindow* parent, int resourceId, TModule* module) : TScrollBar(parent, resourceId, module)
{
}

void THSlider::GetRange(int& minimum, int& maximum) const
{
    minimum = static_cast<int>(SendMessage(TBM_GETRANGEMIN));
    maximum = static_cast<int>(SendMessage(TBM_GETRANGEMAX));
}

void THSlider::SetRange(int minimum, int maximum, bool redraw)
{
    // Only the second message may redraw, so both ends change with one repaint.
    SendMessage(TBM_SETRANGEMIN, FALSE, minimum);
    SendMessage(TBM_SETRANGEMAX, redraw, maximum);
}

int THSlider::GetPosition() const
{
    return static_cast<int>(SendMessage(TBM_GETPOS));
}

void THSlider::SetPosition(int position, bool redraw)
{
    SendMessage(TBM_SETPOS, redraw, position);
}

void THSlider::SetRuler(int step, bool redraw)
{
    // The step takes effect only on a trackbar with the TBS_AUTOTICKS style.
    SendMessage(TBM_SETTICFREQ, step);
    if (redraw)
        Invalidate();
}

void THSlider::ScrollAction(UINT code)
{
    switch (code) {
    case TB_THUMBTRACK:
        SBThumbTrack(GetPosition());
        break;
    case TB_THUMBPOSITION:
        SBThumbPosition(GetPosition());
        break;
    case TB_ENDTRACK:
        SBEndScroll();
        break;
    default:
        // Keys and page clicks: the trackbar has moved already.
        break;
    }
}

void THSlider::SBThumbTrack(int position)
{
    // ScrollAction passes the position just read, so this writes only when a caller brings a
    // different one.
    if (position != GetPosition())
        SetPosition(position);
}

void THSlider::SBThumbPosition(int position)
{
    SBThumbTrack(position);
}

} // namespace OWL
