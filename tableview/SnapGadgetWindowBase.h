// The show-latest-row toggle at the foot of a main grid's vertical scroll bar: a borderless
// gadget window with one button (command 1006) whose glyph is the module's PNG 1005.
#pragma once

#include "controls/GdiplusStarter.h"
#include "controls/UxBorderlessGadgetWindow.h"

#include "platform/owl/CommandEnabler.h"

#include <windows.h>
#include <gdiplus.h>

#include <cstdint>
#include <memory>

class UxCustomButtonGadget;

namespace TVF_Grid {

class SnapGadgetWindowBase : public KVTControls::UxBorderlessGadgetWindow
{
public:
    static constexpr int kGlyphResource = 1005;
    static constexpr int kToggleCommand = 1006;
    static constexpr LPCWSTR kToggleText = L"Toggle 'always show latest row when sampling'";

    explicit SnapGadgetWindowBase(OWL::TWindow* parent);
    ~SnapGadgetWindowBase() override;

    void SetupWindow() override;

    // The button; null until the window is set up. The window owns it.
    UxCustomButtonGadget* GetButton() const { return mButton; }
    // The height the bar wants for its button.
    int32_t GetBarHeight();

protected:
    void CeSnapToggle(OWL::TCommandEnabler& enabler);
    bool EvEraseBkgnd(HDC dc);

private:
    // A copy of the module's PNG glyph; null when it cannot be loaded.
    std::unique_ptr<Gdiplus::Bitmap> LoadGlyph();

    GdiplusUser mGdiplus; // first: GDI+ outlives the glyph
    UxCustomButtonGadget* mButton = nullptr;
    std::unique_ptr<Gdiplus::Bitmap> mGlyph;

    DECLARE_RESPONSE_TABLE(SnapGadgetWindowBase);
};

} // namespace TVF_Grid
