/*
 * Measures, creates, places and paints a popup for one text. The constructor sizes the window from
 * the measured text and creates it; SetupWindow then moves it to where PlacePopup says. Paint uses
 * the same font and word wrapping as the measurement, and the two must stay alike for the text to
 * fit.
 */
#include "controls/Popup.h"

#include "hostclient/ViewBase.h"
#include "platform/owl/DC.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <algorithm>

namespace KVT {

OWL::TPoint PlacePopup(const OWL::TPoint& anchor, int w, int h, const RECT& workArea)
{
    // For a 200 x 60 popup at (1900, 1000) in a work area ending at (1920, 1040), x is 1920 - 10 -
    // 200 = 1710, and as 1060 passes the bottom, y is 1000 - 60 - 3 = 937.
    OWL::TPoint p(std::min<LONG>(anchor.x, workArea.right - 10 - w), anchor.y);
    if (anchor.y + h > workArea.bottom)
        p.y = anchor.y - h - 3;
    return p;
}

Popup::Popup(OWL::TWindow* parent, const OWL::TPoint& point, const KVT::String& text)
    : OWL::TBufferedWindow(parent, nullptr, nullptr), mText(text),
      mFont(std::make_unique<OWL::TGadgetWindowFont2>()), mAnchor(point.x + 2, point.y + 2)
{
    DisableAutoCreate(); // made here, not with the parent
    Attr.Style = WS_POPUP | WS_DISABLED | WS_BORDER;
    Attr.ExStyle = 0;
    SetBkgndColor(kPopupBackground);

    // 300 is the wrapping width; DT_CALCRECT draws nothing and writes the needed size back into
    // the block.
    OWL::TRect block(0, 0, 300, 0);
    {
        const OWL::TWindowDCHandle screen(::GetDC(nullptr));
        if (screen) {
            OWL::TSavedDC saved(screen.Get());
            ::SelectObject(screen.Get(), mFont->GetHandle());
            ::DrawTextW(screen.Get(), mText.CStr(), -1, &block, DT_CALCRECT | DT_WORDBREAK);
        }
    }
    Attr.X = mAnchor.x;
    Attr.Y = mAnchor.y;
    Attr.W = block.Width() + 5;
    Attr.H = block.Height() + 2;

    // Virtual calls made during construction reach Popup's own overrides, not those of a derived
    // class.
    TWindow::Create();
    if (IsHostApplicationVisible())
        ShowWindow(SW_SHOWNOACTIVATE);
}

Popup::~Popup() = default;

bool Popup::Create()
{
    const bool created = TWindow::Create();
    if (IsHostApplicationVisible())
        ShowWindow(SW_SHOWNOACTIVATE);
    return created;
}

void Popup::SetupWindow()
{
    OWL::TBufferedWindow::SetupWindow();
    const OWL::TRect r = GetWindowRect();
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    // The primary screen's full size serves when the monitor cannot be queried.
    RECT work{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (HMONITOR monitor = ::MonitorFromPoint(mAnchor, MONITOR_DEFAULTTONEAREST);
        monitor && ::GetMonitorInfoW(monitor, &info))
        work = info.rcWork;
    const OWL::TPoint p = PlacePopup(mAnchor, r.Width(), r.Height(), work);
    SetWindowPos(nullptr, p.x, p.y, r.Width(), r.Height(), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void Popup::Paint(OWL::TDC& dc, bool, OWL::TRect&)
{
    OWL::TRect r = GetClientRect();
    dc.SelectObject(*mFont);
    dc.SetBkColor(kPopupBackground);
    dc.SetTextColor(OWL::TColor::Black);
    dc.SetTextAlign(0);
    // Both edges shift, so the text moves one pixel right without changing the wrapping width.
    r.left += 1;
    r.right += 1;
    dc.DrawText(mText.CStr(), -1, r, DT_WORDBREAK);
}

} // namespace KVT
