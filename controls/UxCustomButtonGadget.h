// A sizable button gadget whose glyph comes from a fixed resource (a toggle with id 1006) or
// from an image the caller hands over (a command with id 214, text only). Its themed background
// has no parent background and no attention pulse.
#pragma once

#include "controls/UxSizableButtonGadget.h"

class UxCustomButtonGadget : public UxSizableButtonGadget
{
public:
    static constexpr int kResourceGadgetId = 1006;
    static constexpr int kImageGadgetId = 214;

    UxCustomButtonGadget(OWL::TResId glyph, OWL::TSize designSize, OWL::TResId downGlyph = OWL::TResId());
    // The image becomes the normal glyph; a positive design size becomes the glyph size.
    UxCustomButtonGadget(std::unique_ptr<Gdiplus::Bitmap> image, OWL::TSize designSize);

    LPCWSTR GetGadgetClassName() const override;
    void PaintThemedBackground(OWL::TDC& dc, const OWL::TRect& rect) override;
};
