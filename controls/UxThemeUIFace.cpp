/*
 * Draws a gadget's face as text or as a GDI+ image, the kind being fixed by the constructor used.
 * Paint draws text straight to the device context and hands an image to PaintImage, which works
 * out the target, sets up the colour changes and stretches the picture into place. Text and image
 * are kept as bare pointers, so both must outlive the face.
 */
#include "controls/UxThemeUIFace.h"

#include "controls/GadgetLayout.h"

UxThemeUIFace::UxThemeUIFace(const OWL::TRect& face, LPCWSTR text, UINT format)
    : mKind(kText), mFace(face), mFormat(format), mText(text)
{
}

UxThemeUIFace::UxThemeUIFace(const OWL::TRect& face, Gdiplus::Image* image)
    : mKind(kImage), mFace(face), mImage(image)
{
    UpdateImageSize();
}

void UxThemeUIFace::UpdateImageSize()
{
    mImageSize = mImage
                     ? OWL::TSize(static_cast<int>(mImage->GetWidth()), static_cast<int>(mImage->GetHeight()))
                     : OWL::TSize(0, 0);
}

void UxThemeUIFace::Paint(OWL::TDC& dc, const OWL::TRect& destination, int state, double scale) const
{
    if (mKind == kText) {
        if (!mText)
            return;
        OWL::TRect r(mFace);
        switch (state) {
        case OWL::TUIFace::Normal:
        case OWL::TUIFace::Down:
        case OWL::TUIFace::Default:
            dc.DrawText(mText, -1, r, mFormat);
            break;
        case OWL::TUIFace::Disabled:
            OWL::TUIFace::DrawTextEtched(dc, r, mText, -1, mFormat);
            break;
        default:
            break;
        }
        return;
    }
    if (mImage)
        PaintImage(*mImage, OWL::TRect(0, 0, mImageSize.cx, mImageSize.cy), destination, dc, mFace, state,
                   scale);
}

void UxThemeUIFace::PaintImage(Gdiplus::Image& image, const OWL::TRect& source, const OWL::TRect& destination,
                               OWL::TDC& dc, const OWL::TRect& clip, int state, double scale)
{
    const OWL::TRect target = KVT::GlyphDrawRect(destination, clip, scale);
    if (target.IsEmpty() || state == OWL::TUIFace::Indeterm)
        return;
    Gdiplus::Graphics graphics(dc.GetHDC());
    Gdiplus::ImageAttributes attributes;
    if (image.GetPixelFormat() != PixelFormat32bppPARGB) {
        // The light grey of the glyphs' backgrounds becomes transparent.
        constexpr Gdiplus::ARGB kGlyphBackground = 0xFFC0C0C0;
        // The remap matches one exact colour: opaque 192, 192, 192 vanishes, while 193, 192, 192
        // stays.
        const Gdiplus::ColorMap grey{Gdiplus::Color(kGlyphBackground), Gdiplus::Color(0, 0, 0, 0)};
        attributes.SetRemapTable(1, &grey, Gdiplus::ColorAdjustTypeBitmap);
    }
    if (state == OWL::TUIFace::Disabled) {
        // A light blue-grey silhouette, alpha kept.
        constexpr float a = 0.22288311f;
        constexpr float c = 0.24626459f;
        // The three colour rows are equal, so only the sum of red, green and blue counts. Opaque
        // mid-grey (0.5 each) gives 1.5 * 0.2229 + 0.4 = 0.73 for red and green and 1.5 * 0.2463 +
        // 0.4 = 0.77 for blue; black gives 0.4 in all three.
        const Gdiplus::ColorMatrix matrix = {{
            {a, a, c, 0, 0},
            {a, a, c, 0, 0},
            {a, a, c, 0, 0},
            {0, 0, 0, 1, 0},
            {0.4f, 0.4f, 0.4f, 0, 1},
        }};
        attributes.SetColorMatrix(&matrix, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap);
    }
    const Gdiplus::Rect to(target.left, target.top, target.Width(), target.Height());
    // UnitPixel measures the source in image pixels, so the resolution stored in the image does
    // not change the part taken.
    graphics.DrawImage(&image, to, source.left, source.top, source.Width(), source.Height(),
                       Gdiplus::UnitPixel, &attributes);
}
