/*
 * Renders an SVG resource with Direct2D at a requested pixel size and copies the pixels into a
 * GDI+ bitmap. Load passes the image from a render target through a CPU-readable bitmap, and an
 * early return at any step leaves mBitmap null because it was cleared first.
 */
#include "controls/GdiPlusBitmapSVGResource.h"

#include "controls/SvgRendering.h"
#include "platform/hostapi/ComRef.h"

bool TGdiPlusBitmapSVGResource::Load(UINT_PTR resource, SIZE size, HINSTANCE instance)
{
    mBitmap.reset();
    if (size.cx <= 0 || size.cy <= 0)
        return false;
    ComRef<IStream> stream;
    if (FAILED(SvgRendering::CreateSvgMemStream(resource, instance, stream.Out())))
        return false;
    ID2D1DeviceContext5* context = SvgRendering::SharedDeviceContext();
    if (!context)
        return false;

    D2D1_BITMAP_PROPERTIES1 properties{};
    properties.pixelFormat = {DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED};
    // At 96 DPI one Direct2D unit is one pixel.
    properties.dpiX = 96.0f;
    properties.dpiY = 96.0f;
    properties.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    ComRef<ID2D1Bitmap1> rendered;
    const HRESULT hr =
        SvgRendering::RenderSvgToBitmap(context, stream.Get(), size.cx, size.cy, properties, rendered.Out());
    if (hr == static_cast<HRESULT>(D2DERR_RECREATE_TARGET)) {
        // The device was lost: the next load makes a new context instead of failing for good.
        SvgRendering::DropSharedDeviceContext();
        return false;
    }
    if (FAILED(hr) || !rendered)
        return false;

    // A render target cannot be mapped for reading, so a second bitmap with the same size and
    // format receives the pixels; Direct2D requires CANNOT_DRAW together with CPU_READ.
    properties.bitmapOptions = D2D1_BITMAP_OPTIONS_CANNOT_DRAW | D2D1_BITMAP_OPTIONS_CPU_READ;
    ComRef<ID2D1Bitmap1> readable;
    const D2D1_SIZE_U pixels{static_cast<UINT32>(size.cx), static_cast<UINT32>(size.cy)};
    if (FAILED(context->CreateBitmap(pixels, nullptr, 0, &properties, readable.Out())) || !readable)
        return false;
    const D2D1_POINT_2U origin{0, 0};
    if (FAILED(readable->CopyFromBitmap(&origin, rendered.Get(), nullptr)))
        return false;
    D2D1_MAPPED_RECT mapped{};
    if (FAILED(readable->Map(D2D1_MAP_OPTIONS_READ, &mapped)))
        return false;
    // The mapped pointer is valid until Unmap, so the copy comes first.
    mBitmap = SvgRendering::CopyMappedBitmapToGdiPlus(mapped, size.cx, size.cy);
    readable->Unmap();
    return IsGood(mBitmap.get());
}
