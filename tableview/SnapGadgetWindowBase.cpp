/*
 * Builds a one-button bar whose picture is a private copy of a PNG resource and whose background
 * is the parent's. SetupWindow makes the button, hands it the picture from LoadGlyph and inserts
 * it before the base class sets the window up; GetBarHeight then measures the result.
 */
#include "tableview/SnapGadgetWindowBase.h"

#include "controls/GdiPlusBitmapResource.h"
#include "controls/UxCustomButtonGadget.h"

#include "base/UxThemeDLL.h"

namespace TVF_Grid {

// clang-format off
DEFINE_RESPONSE_TABLE1(SnapGadgetWindowBase, KVTControls::UxBorderlessGadgetWindow)
    EV_COMMAND_ENABLE(SnapGadgetWindowBase::kToggleCommand, CeSnapToggle),
    EV_WM_ERASEBKGND,
END_RESPONSE_TABLE;
// clang-format on

SnapGadgetWindowBase::SnapGadgetWindowBase(OWL::TWindow* parent) : UxBorderlessGadgetWindow(parent) {}

SnapGadgetWindowBase::~SnapGadgetWindowBase() = default;

// Draws the resource into a new bitmap, because the image it is loaded into is local to this call.
// A failed load, allocation or drawing gives null, which SetupWindow passes on to the button.
std::unique_ptr<Gdiplus::Bitmap> SnapGadgetWindowBase::LoadGlyph()
{
    TGdiPlusBitmapResource image;
    if (!image.Load(kGlyphResource, L"PNG", GetModule()->GetHandle()) || !image.GetBitmap())
        return nullptr;
    Gdiplus::Bitmap& source = *image.GetBitmap();
    const UINT width = source.GetWidth();
    const UINT height = source.GetHeight();
    auto copy = std::make_unique<Gdiplus::Bitmap>(static_cast<INT>(width), static_cast<INT>(height),
                                                  PixelFormat32bppPARGB);
    if (copy->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    Gdiplus::Graphics graphics(copy.get());
    if (graphics.DrawImage(&source, 0, 0, static_cast<INT>(width), static_cast<INT>(height)) != Gdiplus::Ok)
        return nullptr;
    return copy;
}

void SnapGadgetWindowBase::SetupWindow()
{
    // On a repeated setup the old button is taken out before it is deleted, so the window holds no
    // pointer to it.
    if (mButton) {
        Remove(*mButton);
        delete mButton;
    }
    mButton = new UxCustomButtonGadget(OWL::TResId(kGlyphResource), OWL::TSize(0, 0));
    mButton->ClearFlag(OWL::TGadget::FlagGlyphFirst);
    mGlyph = LoadGlyph();
    // The button owns the glyph from here on.
    mButton->SetGlyphImage(UxSizableButtonGadget::kNormalGlyph, std::move(mGlyph));
    mButton->SetShrinkWrap(true, true);
    OWL::TGadget::TMargins margins;
    margins.Left = 1;
    margins.Right = 1;
    margins.Top = 3;
    margins.Bottom = 4;
    mButton->SetMargins(margins);
    mButton->SetBorders(OWL::TGadget::TBorders{3, 3, 3, 3});
    Insert(*mButton);
    UxBorderlessGadgetWindow::SetupWindow();
}

int32_t SnapGadgetWindowBase::GetBarHeight()
{
    OWL::TSize size;
    GetDesiredSize(size);
    return size.cy;
}

void SnapGadgetWindowBase::CeSnapToggle(OWL::TCommandEnabler& enabler)
{
    enabler.Enable(true);
    enabler.SetText(kToggleText);
}

bool SnapGadgetWindowBase::EvEraseBkgnd(HDC dc)
{
    KVTLinkingUtils::UxThemeDLL::DrawThemeParentBackground(Handle, dc, nullptr);
    // True tells Windows that the erasing is done.
    return true;
}

} // namespace TVF_Grid
