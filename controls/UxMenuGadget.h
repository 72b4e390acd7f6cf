// A text button gadget that drops a popup menu down below itself; the chosen command goes to
// the owner window. It keeps its own copy of the menu.
#pragma once

#include "controls/UxCustomButtonGadget.h"
#include "platform/owl/Menu.h"
#include "platform/owl/Window.h"

#include <memory>

namespace KVT {

class UxMenuGadget : public UxCustomButtonGadget
{
public:
    // The gadget takes the menu's first item's text, centred and sized to it; shrink-wraps both
    // ways. The menu stays the caller's; the image is the gadget's glyph.
    UxMenuGadget(const OWL::TMenu& menu, OWL::TWindow* owner, std::unique_ptr<Gdiplus::Bitmap> image);
    ~UxMenuGadget() override;

    LPCWSTR GetGadgetClassName() const override;
    void LButtonDown(UINT modKeys, const OWL::TPoint& point) override;
    void RButtonDown(UINT modKeys, const OWL::TPoint& point) override;
    void LButtonUp(UINT modKeys, const OWL::TPoint& point) override;
    void RButtonUp(UINT modKeys, const OWL::TPoint& point) override;

    OWL::TPopupMenu& GetPopupMenu() { return *mMenu; }

private:
    std::unique_ptr<OWL::TPopupMenu> mMenu;
    OWL::TWindow* mOwner;
};

} // namespace KVT
