#pragma once
// A scroll bar control of the system's class: its range, position and page.
#include "platform/owl/Control.h"

namespace OWL {

class TScrollBar : public TControl
{
public:
    TScrollBar(TWindow* parent, int id, int x, int y, int w, int h, bool isHScrollBar,
               TModule* module = nullptr);

    bool IsHorizontal() const { return (Attr.Style & SBS_VERT) == 0; }

    void GetRange(int& minimum, int& maximum) const;
    void SetRange(int minimum, int maximum, bool redraw = true);
    int GetPosition() const;
    void SetPosition(int position, bool redraw = true);
    UINT GetPageSize() const;
    void SetPageSize(UINT page, bool redraw = true);
    // The fields of info.fMask; false without a window.
    bool GetScrollInfo(SCROLLINFO& info) const;
    void SetScrollInfo(SCROLLINFO& info, bool redraw = true);

    // The parent hands its WM_HSCROLL or WM_VSCROLL from this bar here; the position of a thumb
    // action is read with GetScrollInfo, so that it is not cut to 16 bits.
    virtual void ScrollAction(UINT code);

    // The actions; by default they move the bar's position by a line, a page or to an end.
    virtual void SBLineUp();
    virtual void SBLineDown();
    virtual void SBPageUp();
    virtual void SBPageDown();
    virtual void SBThumbPosition(int position);
    virtual void SBThumbTrack(int position);
    virtual void SBTop();
    virtual void SBBottom();
    virtual void SBEndScroll() {}

protected:
    LPCWSTR GetClassName() override { return L"SCROLLBAR"; }
};

} // namespace OWL
