#pragma once
// A scroll bar control of the system's class. The parent hands the bar's WM_HSCROLL and
// WM_VSCROLL to the bar's own object, whose table moves the thumb by the line and page
// magnitudes unless a derived bar handles the message itself.
#include "platform/owl/Control.h"

namespace OWL {

class TScrollBar : public TControl
{
public:
    // A horizontal or vertical bar; a zero height or width takes the system's bar size.
    TScrollBar(TWindow* parent, int id, int x, int y, int w, int h, bool isHScrollBar,
               TModule* module = nullptr);

    int GetPosition() const { return ::GetScrollPos(Handle, SB_CTL); }
    void SetPosition(int position, bool redraw = true) { ::SetScrollPos(Handle, SB_CTL, position, redraw); }
    // info.fMask says what is read or set.
    bool GetScrollInfo(SCROLLINFO& info) const { return ::GetScrollInfo(Handle, SB_CTL, &info) != FALSE; }
    int SetScrollInfo(const SCROLLINFO& info, bool redraw = true)
    {
        return ::SetScrollInfo(Handle, SB_CTL, &info, redraw);
    }
    void GetRange(int& min, int& max) const { ::GetScrollRange(Handle, SB_CTL, &min, &max); }
    void SetRange(int min, int max, bool redraw = true)
    {
        ::SetScrollRange(Handle, SB_CTL, min, max, redraw);
    }

    int GetLineMagnitude() const { return LineMagnitude; }
    void SetLineMagnitude(int magnitude) { LineMagnitude = magnitude; }
    int GetPageMagnitude() const { return PageMagnitude; }
    // Also the thumb's size (the page of the scroll information).
    void SetPageMagnitude(int magnitude);

    LPCWSTR GetClassName() override { return L"SCROLLBAR"; }
    void SetupWindow() override;

protected:
    // The system's scroll codes: the thumb moves by a line, a page or to the thumb's position.
    void EvHScroll(UINT code, UINT thumbPos, HWND control);
    void EvVScroll(UINT code, UINT thumbPos, HWND control) { EvHScroll(code, thumbPos, control); }

    int LineMagnitude = 1;
    int PageMagnitude = 10;

    DECLARE_RESPONSE_TABLE(TScrollBar);
};

} // namespace OWL
