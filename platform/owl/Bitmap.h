/*
 * Wraps an HBITMAP in the shared GDI object base; the measures are asked of GDI on demand, not
 * stored.
 */
#pragma once
#include "platform/owl/GdiObject.h"
#include "platform/owl/ResId.h"

namespace OWL {

class TBitmap : public TGdiObject
{
public:
    explicit TBitmap(HBITMAP handle, bool autoDelete = false) : TGdiObject(handle, autoDelete) {}
    // A bitmap compatible with a device context.
    TBitmap(HDC dc, int width, int height);
    TBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits);
    TBitmap(HINSTANCE instance, TResId id);

    HBITMAP GetHandle() const { return static_cast<HBITMAP>(Handle); }
    operator HBITMAP() const { return GetHandle(); }

    BITMAP GetInfo() const;
    // Each of these three queries GDI anew, so code that needs several values does better with one
    // GetInfo.
    int Width() const { return GetInfo().bmWidth; }
    int Height() const { return GetInfo().bmHeight; }
    int BitsPixel() const { return GetInfo().bmBitsPixel; }

protected:
    TBitmap() = default;
};

} // namespace OWL
