// The horizontal scroll bar below a data window: a system scroll bar whose scroll messages go
// straight to its pane.
#pragma once

#include "platform/owl/ScrollBar.h"
#include "traceplot/UIElement.h"

namespace DrevikDraw {

class ScrollBarWin : public OWL::TScrollBar, public ScrollBar
{
public:
    static constexpr int kScrollBarId = 100;

    // Horizontal, of zero size until the pane places it; no tab stop, no group.
    ScrollBarWin(OWL::TWindow* parent, DataPane* owner, int id = kScrollBarId);

    // ControlBase
    bool SetBounds(const OWL::TRect& bounds) override;
    bool IsEnabled() override;
    bool Enable(bool enable) override;
    bool EnableWindow(bool enable) override;

    // ScrollBar
    int GetPosition() override { return OWL::TScrollBar::GetPosition(); }
    void SetPosition(int position, bool redraw) override { OWL::TScrollBar::SetPosition(position, redraw); }
    void GetScrollInfo(SCROLLINFO& info) override { OWL::TScrollBar::GetScrollInfo(info); }
    void SetScrollInfo(const SCROLLINFO& info, bool redraw) override;
    int GetLineMagnitude() override { return OWL::TScrollBar::GetLineMagnitude(); }
    int GetPageMagnitude() override { return OWL::TScrollBar::GetPageMagnitude(); }
    void SetLineMagnitude(int magnitude) override { OWL::TScrollBar::SetLineMagnitude(magnitude); }
    void SetPageMagnitude(int magnitude) override;
    void Invalidate() override;

protected:
    void EvHScroll(UINT code, UINT thumbPos, HWND control);

    DECLARE_RESPONSE_TABLE(ScrollBarWin);
};

} // namespace DrevikDraw
