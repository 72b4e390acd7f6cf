// A GDI+ bitmap made from one of the module's resources. Users take the bitmap out and then
// delete the wrapper; whoever keeps a taken bitmap holds a GdiplusUser while it does.
#pragma once

#include "controls/GdiplusStarter.h"

#include <memory>

class TGdiPlusBitmap
{
public:
    TGdiPlusBitmap() = default;
    virtual ~TGdiPlusBitmap() = default;
    TGdiPlusBitmap(const TGdiPlusBitmap&) = delete;
    TGdiPlusBitmap& operator=(const TGdiPlusBitmap&) = delete;

    Gdiplus::Bitmap* GetBitmap() const { return mBitmap.get(); }
    // Moves the bitmap to the caller; it no longer depends on this object.
    virtual std::unique_ptr<Gdiplus::Bitmap> TakeBitmap() { return std::move(mBitmap); }

protected:
    // Created and last status Ok (the status is read and so reset).
    static bool IsGood(Gdiplus::Bitmap* bitmap) { return bitmap && bitmap->GetLastStatus() == Gdiplus::Ok; }

    GdiplusUser mGdiplus; // first: GDI+ outlives the bitmap
    std::unique_ptr<Gdiplus::Bitmap> mBitmap;
};
