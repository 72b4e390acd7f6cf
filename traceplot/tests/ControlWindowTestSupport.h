// What the scroll bar, zoom control and control bar tests share: an OWL window to put the
// controls on, a click on a gadget, a gadget window's tooltip text as its tooltip control would
// ask for it, and a log of the tooltip control's activations.
#pragma once

#include "platform/owl/GadgetWindow.h"
#include "platform/owl/Window.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace ControlWindowTest {

// A plain top-level window of the test display.
class THostWindow : public OWL::TWindow
{
public:
    THostWindow(int x, int y, int w, int h) : TWindow(nullptr, L"controls")
    {
        Attr.Style = WS_POPUP | WS_VISIBLE;
        Attr.X = x;
        Attr.Y = y;
        Attr.W = w;
        Attr.H = h;
        SetBkgndColor(OWL::TColor(RGB(255, 255, 255)));
    }
};

inline void Pump()
{
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

inline LPARAM CentreOf(const OWL::TGadget& gadget)
{
    const OWL::TRect& b = gadget.GetBounds();
    return MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2);
}

// A press and release of the left button in the middle of the gadget.
inline void Click(OWL::TGadgetWindow& window, const OWL::TGadget& gadget)
{
    window.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, CentreOf(gadget));
    window.SendMessage(WM_LBUTTONUP, 0, CentreOf(gadget));
}

// The text the window gives its tooltip control for the gadget's tool.
inline std::wstring TipOf(OWL::TGadgetWindow& window, int id)
{
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = window.GetTooltip();
    info.hdr.idFrom = static_cast<UINT_PTR>(id);
    info.hdr.code = TTN_GETDISPINFOW;
    window.SendMessage(WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
    return info.lpszText ? info.lpszText : L"";
}

// The ids of the window's gadgets, in order.
inline std::vector<int> GadgetIds(const OWL::TGadgetWindow& window)
{
    std::vector<int> ids;
    for (const OWL::TGadget* gadget : window.GetGadgets())
        ids.push_back(gadget->GetId());
    return ids;
}

// Records the TTM_ACTIVATE messages that reach a tooltip control (1 on, 0 off).
class ActivationLog
{
public:
    explicit ActivationLog(HWND tooltip) : mTooltip(tooltip)
    {
        ::SetWindowSubclass(mTooltip, &ActivationLog::Proc, 1, reinterpret_cast<DWORD_PTR>(this));
    }
    ~ActivationLog() { ::RemoveWindowSubclass(mTooltip, &ActivationLog::Proc, 1); }
    ActivationLog(const ActivationLog&) = delete;
    ActivationLog& operator=(const ActivationLog&) = delete;

    std::vector<int> states;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR self)
    {
        if (msg == TTM_ACTIVATE)
            reinterpret_cast<ActivationLog*>(self)->states.push_back(wp ? 1 : 0);
        return ::DefSubclassProc(window, msg, wp, lp);
    }

    HWND mTooltip;
};

} // namespace ControlWindowTest
