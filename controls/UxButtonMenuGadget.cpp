/*
 * Adapts a menu gadget after its base constructor has taken the menu's first text.
 */
#include "controls/UxButtonMenuGadget.h"

namespace KVT {

UxButtonMenuGadget::UxButtonMenuGadget(const OWL::TMenu& menu, OWL::TWindow* owner,
                                       const std::wstring& caption, std::unique_ptr<Gdiplus::Bitmap> image)
    : UxMenuGadget(menu, owner, std::move(image))
{
    if (!caption.empty()) {
        SetText(caption, true);
        Invalidate(true);
    }
    // Undoes only the width part of the shrink-wrapping chosen by the base.
    SetShrinkWrap(false, true);
}

LPCWSTR UxButtonMenuGadget::GetGadgetClassName() const
{
    return L"UxButtonMenuGadget";
}

} // namespace KVT
