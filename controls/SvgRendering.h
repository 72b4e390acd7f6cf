// Rendering of "SVG" resources through Direct2D on a Direct3D 11 device, and the one device
// context that every load shares.
#pragma once

#include "platform/d2d/D2D1Svg.h"

#include <windows.h>
#include <gdiplus.h>

#include <memory>

namespace SvgRendering {

// A memory stream with a copy of the "SVG" resource; E_FAIL when it is missing or empty.
HRESULT CreateSvgMemStream(UINT_PTR resource, HINSTANCE instance, IStream** stream);

// A hardware Direct3D 11 device, its DXGI device, a single-threaded Direct2D factory, device and
// context, asked for ID2D1DeviceContext5. The first failing result is returned.
HRESULT CreateSvgDeviceContext(ID2D1DeviceContext5** context);

// Renders the document in the stream at width x height into a new target bitmap.
HRESULT RenderSvgToBitmap(ID2D1DeviceContext5* context, IStream* svg, int width, int height,
                          const D2D1_BITMAP_PROPERTIES1& properties, ID2D1Bitmap1** bitmap);

// A 32 bpp premultiplied-ARGB GDI+ bitmap with height rows copied from the mapped rectangle;
// each row copies the smaller of the two row lengths. Null when GDI+ failed.
std::unique_ptr<Gdiplus::Bitmap> CopyMappedBitmapToGdiPlus(const D2D1_MAPPED_RECT& mapped, int width,
                                                           int height);

// The process-wide device context: made on first need; kept for the process. When the system
// answers E_NOINTERFACE for ID2D1DeviceContext5 it cannot render SVG at all: that is
// remembered and no later load tries again. Other failures are tried again on the next load.
// Null when there is none. The context is borrowed.
ID2D1DeviceContext5* SharedDeviceContext();
// Lets the shared context go (after a render that asked for a new target), so that the next
// load makes a new one.
void DropSharedDeviceContext();

// For tests: how many times a device context was asked for, and another maker in place of
// CreateSvgDeviceContext (null: that one); setting a maker forgets the context, the refusal
// and the count.
int DeviceContextAttempts();
using DeviceContextMaker = HRESULT (*)(ID2D1DeviceContext5** context);
void SetDeviceContextMaker(DeviceContextMaker maker);

} // namespace SvgRendering
