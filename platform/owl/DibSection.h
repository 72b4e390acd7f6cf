#pragma once
// A top-down 32 bits-per-pixel DIB section whose pixels the program reads and writes
// directly: one 0xAARRGGBB word per pixel, row after row.
#include "platform/owl/Bitmap.h"

#include <cstdint>

namespace OWL {

// A new top-down 32-bpp DIB section with its pixels; null (and bits null) when GDI cannot make it.
HBITMAP CreateDib32(int width, int height, uint32_t*& bits);

class TDibSection : public TBitmap
{
public:
    // Throws TXGdi when the section cannot be made (a width or height below 1 included).
    TDibSection(int width, int height);

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    // Valid while the section lives; call GdiFlush after drawing into it before reading.
    uint32_t* Bits() const { return mBits; }
    uint32_t* Row(int y) const { return mBits + static_cast<size_t>(y) * mWidth; }

private:
    int mWidth;
    int mHeight;
    uint32_t* mBits = nullptr;
};

} // namespace OWL
