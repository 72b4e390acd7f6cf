/*
 * Loads the bitmap resource at its own size, since both measures passed to LoadImageW are zero.
 */
#include "platform/owl/BtnBitmap.h"

namespace OWL {

TBtnBitmap::TBtnBitmap(HINSTANCE instance, TResId resId, const TColor& faceColor) : FaceColor(faceColor)
{
    Attach(::LoadImageW(instance, resId, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION),
           "button bitmap from resource");
}

} // namespace OWL
