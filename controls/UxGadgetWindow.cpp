/*
 * Makes gadgets respond to the mouse entering and leaving the window, which needs leave messages
 * that Windows sends only on request. The first move asks for one and sets mTrackingMouse; the
 * leave message ends the round, so the next move asks again. The window also owns a theme handle
 * that is replaced when the system theme changes.
 */
#include "controls/UxGadgetWindow.h"

#include "base/UxThemeDLL.h"
#include "controls/BmpTxtButton.h"
#include "controls/UxSizableButtonGadget.h"

using KVTLinkingUtils::UxThemeDLL;

namespace KVTControls {

UxGadgetWindow::UxGadgetWindow(OWL::TWindow* parent, OWL::TFont* font)
    : OWL::TGadgetWindow(parent, Horizontal, font, nullptr)
{
    // There is no handle yet: the theme data is the class's, for any window.
    if (ThemesSupported())
        mTheme.Reset(UxThemeDLL::OpenThemeData(Handle, L"BUTTON"));
}

UxGadgetWindow::~UxGadgetWindow() = default;

LPCWSTR UxGadgetWindow::GetClassName()
{
    return L"UxGadgetWindow";
}

void UxGadgetWindow::SetupWindow()
{
    OWL::TGadgetWindow::SetupWindow();
}

OWL::TResult UxGadgetWindow::EvThemeChanged(OWL::TParam1, OWL::TParam2)
{
    mTheme.Reset();
    if (ThemesSupported())
        mTheme.Reset(UxThemeDLL::OpenThemeData(Handle, L"BUTTON"));
    LayoutSession();
    return mTheme ? 1 : 0;
}

void UxGadgetWindow::EvMouseMove(UINT modKeys, const OWL::TPoint& point)
{
    if (!mTrackingMouse) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle, 0};
        mTrackingMouse = ::TrackMouseEvent(&track) != FALSE;
        if (auto* gadget = dynamic_cast<UxSizableButtonGadget*>(GetGadgetAtMouse())) {
            // Gadget handlers take points relative to the gadget: a window point of (50, 10) over
            // bounds starting at (40, 4) becomes (10, 6).
            const OWL::TRect& b = gadget->GetBounds();
            gadget->MouseEnter(modKeys, OWL::TPoint(point.x - b.left, point.y - b.top));
        }
        Invalidate(true);
    }
    OWL::TGadgetWindow::EvMouseMove(modKeys, point);
}

void UxGadgetWindow::EvMouseLeave()
{
    if (auto* gadget = dynamic_cast<UxSizableButtonGadget*>(GetGadgetAtMouse())) {
        // WM_MOUSELEAVE carries no position, so the cursor is asked for in screen coordinates.
        POINT p{};
        ::GetCursorPos(&p);
        OWL::TPoint point(p);
        ScreenToClient(point);
        const OWL::TRect& b = gadget->GetBounds();
        gadget->MouseLeave(0, OWL::TPoint(point.x - b.left, point.y - b.top));
    }
    // The next move finds the gadget under the mouse afresh.
    ClearGadgetAtMouse();
    // One leave message uses up the TME_LEAVE request.
    mTrackingMouse = false;
}

// clang-format off
DEFINE_RESPONSE_TABLE1(UxGadgetWindow, OWL::TGadgetWindow)
    EV_WM_THEMECHANGED,
    EV_WM_MOUSEMOVE,
    EV_WM_MOUSELEAVE,
END_RESPONSE_TABLE;
// clang-format on

} // namespace KVTControls
