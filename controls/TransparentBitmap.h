// Small bitmaps of the module drawn on a control with one colour, the colour of their top-left
// pixel, left out.
#pragma once

#include "platform/owl/Bitmap.h"
#include "platform/owl/DC.h"

namespace KVTControls {

// Draws the bitmap's part of the destination's size from its top-left corner at dest, without
// the pixels of its top-left colour. Where TransparentBlt fails, the same part is copied opaquely
// to the same place, so the picture is shown all the same.
void DrawTransparentBitmap(OWL::TDC& dc, const OWL::TRect& dest, const OWL::TBitmap& bitmap);

} // namespace KVTControls
