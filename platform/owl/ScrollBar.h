#pragma once
// A scroll bar control of the system's class: its range, position and page. The parent hands
// the bar's WM_HSCROLL and WM_VSCROLL to the bar's own object, whose table turns them into the
// bar's actions (moving the thumb by the line and page magnitudes unless a derived bar
// overrides them), unless a derived bar handles the message itself.
#include "platform/owl/Control.h"

namespace OWL {

class TScrollBar : public TControl
{
public:
    // A horizontal or vertical bar; a zero height or width takes the system's bar size.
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
    void SetScrollInfo(const SCROLLINFO& info, bool redraw = true);

    int GetLineMagnitude() const { return LineMagnitude; }
    void SetLineMagnitude(int magnitude) { LineMagnitude = magnitude; }
    int GetPageMagnitude() const { return PageMagnitude; }
    // Also the thumb's size (the page of the scroll information).
    void SetPageMagnitude(int magnitude);

    LPCWSTR GetClassName() override { return L"SCROLLBAR"; }
    // Over a control of the parent dialog's template.
    TScrollBar(TWindow* parent, int resourceId, TModule* module = nullptr);
    void SetupWindow() override;

    // The action of a scroll code; the position of a thumb action is read with GetScrollInfo,
    // so that it is not cut to 16 bits as the message's is.
    virtual void ScrollAction(UINT code);

    // The actions; by default they move the thumb by a magnitude, to a position or to an end,
    // within the range.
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
    // The system's scroll codes, handed to ScrollAction.
    void EvHScroll(UINT code, UINT thumbPos, HWND control);
    void EvVScroll(UINT code, UINT thumbPos, HWND control) { EvHScroll(code, thumbPos, control); }

    // Within the range; the bar is told only of a change.
    void MoveThumb(int position);

    int LineMagnitude = 1;
    int PageMagnitude = 10;

    DECLARE_RESPONSE_TABLE(TScrollBar);
};

} // namespace OWL
