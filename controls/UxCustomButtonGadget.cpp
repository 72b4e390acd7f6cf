/*
 * Sets up a sizable button from a resource or a ready image and replaces the themed background
 * with a simpler one.
 */
#include "controls/UxCustomButtonGadget.h"

#include "base/UxThemeDLL.h"
#include "platform/owl/GadgetWindow.h"

#include <vsstyle.h>

UxCustomButtonGadget::UxCustomButtonGadget(OWL::TResId glyph, OWL::TSize designSize, OWL::TResId downGlyph)
    : UxSizableButtonGadget(kResourceGadgetId, glyph, NonExclusive, designSize, downGlyph)
{
}

UxCustomButtonGadget::UxCustomButtonGadget(std::unique_ptr<Gdiplus::Bitmap> image, OWL::TSize designSize)
    : UxSizableButtonGadget(kImageGadgetId, OWL::TResId(), sText, Command, 4, designSize, OWL::TResId())
{
    // The base class was built without a resource, so the size comes from the image; a fully
    // positive design size then overrides it.
    mGlyph = std::move(image);
    UpdateGlyphSize();
    if (designSize.cx > 0 && designSize.cy > 0)
        mGlyphSize = designSize;
}

LPCWSTR UxCustomButtonGadget::GetGadgetClassName() const
{
    return L"UxCustomButtonGadget";
}

void UxCustomButtonGadget::PaintThemedBackground(OWL::TDC& dc, const OWL::TRect& rect)
{
    if (!Window)
        return;
    KVTLinkingUtils::UxThemeDLL::DrawThemeBackground(mTheme.Get(), dc, BP_PUSHBUTTON, ThemeState(), &rect,
                                                     nullptr);
    // Enabled is tested because LButtonDown sets the mouse bit without looking at it.
    if (Enabled && (State == Down || (mMouseState & kMouseDown)))
        FillOverlay(dc, rect, kPressedOverlay);
}
