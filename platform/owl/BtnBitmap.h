#pragma once
// A button glyph from a bitmap resource, kept in its own pixel format (a DIB section), with the
// colour that stands for the button face in it.
#include "platform/owl/Bitmap.h"
#include "platform/owl/Color.h"

namespace OWL {

class TBtnBitmap : public TBitmap
{
public:
    static const TColor DefaultFaceColor;

    // Throws TXGdi when the module has no such bitmap.
    TBtnBitmap(HINSTANCE instance, TResId resId, const TColor& faceColor = DefaultFaceColor);

    const TColor& GetFaceColor() const { return FaceColor; }

private:
    TColor FaceColor;
};

inline const TColor TBtnBitmap::DefaultFaceColor = TColor::LtGray;

} // namespace OWL
