#pragma once
// Equally sized pictures (cels) side by side in one bitmap, a DIB section of 24 or 32 bits
// per pixel so that a 32-bit glyph keeps its alpha.
#include "platform/owl/Bitmap.h"
#include "platform/owl/Rect.h"
#include "platform/owl/Size.h"

#include <memory>

namespace OWL {

class TCelArray
{
public:
    // Throws TXGdi when the bitmap cannot be made.
    TCelArray(const TSize& celSize, int numCels, int bitsPerPixel);

    int NumCels() const { return NumCelsV; }
    const TSize& CelSize() const { return CelSizeV; }
    int BitsPerPixel() const { return Bpp; }
    TRect CelRect(int cel) const;
    const TBitmap& GetBitmap() const { return *Bitmap; }
    // The pixels of the whole array, top-down rows of BytesPerRow.
    const BYTE* Bits() const { return BitsV; }
    int BytesPerRow() const { return ((CelSizeV.cx * NumCelsV * Bpp / 8) + 3) & ~3; }

    // Copies bitmap (of the cel's size) into the cel.
    void SetCel(int cel, HBITMAP bitmap);

private:
    TSize CelSizeV;
    int NumCelsV;
    int Bpp;
    BYTE* BitsV = nullptr; // owned by Bitmap
    std::unique_ptr<TBitmap> Bitmap;
};

} // namespace OWL
