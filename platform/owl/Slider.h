#pragma once
// A horizontal slider of the common controls' trackbar class over a control of the parent
// dialog's template: its range, position and ruler ticks. As a scroll bar, it gets its
// WM_HSCROLL from the parent: a thumb drag arrives as SBThumbTrack steps, its end as
// SBEndScroll (TB_ENDTRACK).
#include "platform/owl/ScrollBar.h"

#include <commctrl.h>

namespace OWL {

class THSlider : public TScrollBar
{
public:
    THSlider(TWindow* parent, int resourceId, TModule* module = nullptr);

    void GetRange(int& minimum, int& maximum) const;
    void SetRange(int minimum, int maximum, bool redraw = true);
    int GetPosition() const;
    void SetPosition(int position, bool redraw = true);
    // A tick every step positions from the range's minimum.
    void SetRuler(int step, bool redraw = true);

    // The trackbar moves its own thumb; the thumb steps and the end of a drag go on to the
    // actions.
    void ScrollAction(UINT code) override;
    void SBThumbTrack(int position) override;
    void SBThumbPosition(int position) override;

protected:
    LPCWSTR GetClassName() override { return TRACKBAR_CLASSW; }
    // Not the scroll bar's: a trackbar keeps its range in its own messages.
    void SetupWindow() override { TControl::SetupWindow(); }
};

} // namespace OWL
