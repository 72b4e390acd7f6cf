/*
 * Each constructor creates or loads its GDI bitmap and passes the result to Attach with a label;
 * GetInfo reads the size and format back from GDI.
 */
#include "platform/owl/Bitmap.h"

namespace OWL {

TBitmap::TBitmap(HDC dc, int width, int height)
{
    Attach(::CreateCompatibleBitmap(dc, width, height), "bitmap");
}

TBitmap::TBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits), "bitmap");
}

TBitmap::TBitmap(HINSTANCE instance, TResId id)
{
    Attach(::LoadBitmapW(instance, id), "bitmap from resource");
}

BITMAP TBitmap::GetInfo() const
{
    BITMAP bm{};
    GetObject(sizeof(bm), &bm);
    return bm;
}

} // namespace OWL
