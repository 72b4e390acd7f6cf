/*
 * Turns window messages into calls of overridable hooks: a new size reaches OnResize, painting
 * reaches PaintContents and a mouse leave reaches OnWindowMouseLeave, while a right click opens
 * the menu. EvMouseMove and EvMouseLeave share mMouseTracked, so that one leave request is
 * outstanding at a time.
 */
#include "graph/GraphWindowBase.h"

#include "platform/owl/DC.h"

namespace MGraph1 {

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(GraphWindowBase, OWL::TBufferedWindow)
    EV_WM_SIZE,
    EV_WM_MOUSEMOVE,
    EV_WM_MOUSELEAVE,
    EV_WM_RBUTTONDOWN,
    EV_WM_CHAR,
    EV_WM_GETDLGCODE,
END_RESPONSE_TABLE;
// clang-format on

GraphWindowBase::GraphWindowBase(OWL::TWindow* parent, LPCWSTR title, OWL::TModule* module)
    : OWL::TBufferedWindow(parent, title, module)
{
    // The buffer starts white, so that the margins stay white.
    SetBkgndColor(OWL::TColor(RGB(255, 255, 255)));
}

void GraphWindowBase::OnResize(const OWL::TRect&, bool repaint)
{
    if (repaint && GetHandle())
        Invalidate(true);
}

void GraphWindowBase::PaintContents(OWL::TDC& dc, bool, const OWL::TRect& rect)
{
    ::FillRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
}

void GraphWindowBase::Paint(OWL::TDC& dc, bool, OWL::TRect&)
{
    // Passes the whole client rectangle and a true erase flag whatever the update area, so
    // overrides redraw everything.
    PaintContents(dc, true, GetClientRect());
}

void GraphWindowBase::EvSize(UINT sizeType, const OWL::TSize& size)
{
    OWL::TWindow::EvSize(sizeType, size);
    // A minimised window keeps its layout.
    if (size.cx != 0 && size.cy != 0)
        OnResize(OWL::TRect(0, 0, size.cx, size.cy), true);
}

void GraphWindowBase::EvMouseMove(UINT, const OWL::TPoint&)
{
    if (mMouseTracked)
        return;
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetHandle(), HOVER_DEFAULT};
    // A leave request is used up by its WM_MOUSELEAVE. If the call fails the flag stays false and
    // the next move tries again.
    mMouseTracked = ::TrackMouseEvent(&track) != FALSE;
}

void GraphWindowBase::EvMouseLeave()
{
    mMouseTracked = false;
    OnWindowMouseLeave();
}

void GraphWindowBase::EvRButtonDown(UINT, const OWL::TPoint& point)
{
    if (!mMenuEnabled)
        return;
    // The point arrives in client coordinates and ShowAt needs screen ones, so a copy is
    // converted.
    OWL::TPoint screen(point);
    ClientToScreen(screen);
    mMenu.ShowAt(GetHandle(), screen.x, screen.y);
}

} // namespace MGraph1
