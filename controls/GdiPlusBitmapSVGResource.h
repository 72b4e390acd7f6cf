// A GDI+ bitmap (32 bpp premultiplied ARGB) of an "SVG" resource rendered at a pixel size.
// Where the system cannot render SVG every load fails, and callers fall back to raster images.
#pragma once

#include "controls/GdiPlusBitmap.h"

#include <windows.h>

class TGdiPlusBitmapSVGResource : public TGdiPlusBitmap
{
public:
    // size: width and height in device pixels; either 0 fails at once.
    bool Load(UINT_PTR resource, SIZE size, HINSTANCE instance);
};
