#include "controls/UxMenuGadget.h"

#include "platform/owl/GadgetWindow.h"

namespace KVT {

UxMenuGadget::UxMenuGadget(const OWL::TMenu& menu, OWL::TWindow* owner,
                           std::unique_ptr<Gdiplus::Bitmap> image)
    : UxCustomButtonGadget(std::move(image), OWL::TSize(0, 0)), mOwner(owner)
{
    SetShrinkWrap(true, true);
    mMenu = std::make_unique<OWL::TPopupMenu>(menu);
    wchar_t text[512] = {};
    if (::GetMenuStringW(mMenu->GetHandle(), 0, text, 512, MF_BYPOSITION) > 0)
        SetText(text, true);
    SetAlign(aCenter, false);
    SetNumChars(static_cast<unsigned>(Text.size()), false);
}

UxMenuGadget::~UxMenuGadget()
{
    mMenu.reset();
}

LPCWSTR UxMenuGadget::GetGadgetClassName() const
{
    return L"UxMenuGadget";
}

void UxMenuGadget::LButtonDown(UINT, const OWL::TPoint& point)
{
    BeginPressed(point);
    if (!Window || !Window->GetHandle())
        return;
    OWL::TPoint topLeft(Bounds.left, Bounds.top);
    Window->ClientToScreen(topLeft);
    TPMPARAMS params{sizeof(TPMPARAMS), OWL::TRect(topLeft.x, topLeft.y, topLeft.x + Bounds.Width(),
                                                   topLeft.y + Bounds.Height())};
    HWND owner = mOwner ? mOwner->GetHandle() : Window->GetHandle();
    // Asked for at the gadget's bottom left: the exclusion rectangle alone does not move the
    // menu off the gadget on every system. Where there is no room below, the system puts it above.
    ::TrackPopupMenuEx(mMenu->GetHandle(), TPM_VERTICAL, topLeft.x, topLeft.y + Bounds.Height(), owner,
                       &params);
    // The click that closed the menu on this gadget must not open it again.
    MSG msg{};
    if (::PeekMessageW(&msg, Window->GetHandle(), WM_LBUTTONDOWN, WM_LBUTTONDOWN, PM_NOREMOVE)) {
        const OWL::TPoint at(GET_X_LPARAM(msg.lParam), GET_Y_LPARAM(msg.lParam));
        if (Bounds.Contains(at))
            ::GetMessageW(&msg, Window->GetHandle(), WM_LBUTTONDOWN, WM_LBUTTONDOWN);
    }
    if (Pressed)
        CancelPressed(point, false);
}

void UxMenuGadget::RButtonDown(UINT, const OWL::TPoint&) {}

void UxMenuGadget::LButtonUp(UINT, const OWL::TPoint& point)
{
    if (Pressed)
        CancelPressed(point, false);
}

void UxMenuGadget::RButtonUp(UINT, const OWL::TPoint& point)
{
    if (Pressed)
        CancelPressed(point, false);
}

} // namespace KVT
