// The gadget window of the control bars: keeps a "BUTTON" theme, follows the mouse in and out
// so that its sizable button gadgets show hot at once and plain again when the mouse leaves.
#pragma once

#include "base/UxThemeDLL.h"
#include "platform/owl/GadgetWindow.h"

#include <uxtheme.h>

namespace KVTControls {

class UxGadgetWindow : public OWL::TGadgetWindow
{
public:
    ~UxGadgetWindow() override;

    LPCWSTR GetClassName() override;
    void SetupWindow() override;
    HTHEME GetTheme() const { return mTheme.Get(); }
    bool IsTrackingMouse() const { return mTrackingMouse; }

protected:
    // Made only through the borderless window.
    UxGadgetWindow(OWL::TWindow* parent, OWL::TFont* font);

    OWL::TResult EvThemeChanged(OWL::TParam1, OWL::TParam2);
    void EvMouseMove(UINT modKeys, const OWL::TPoint& point);
    void EvMouseLeave();

private:
    bool mTrackingMouse = false;
    KVTLinkingUtils::TThemeDataHandle mTheme;

    DECLARE_RESPONSE_TABLE(UxGadgetWindow);
};

} // namespace KVTControls
