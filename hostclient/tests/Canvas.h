// A 32-bit DIB section selected into a memory device context, for reading back what was
// drawn.
#pragma once

#include "platform/owl/MemoryDC.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace HostClientTests {

class Canvas
{
public:
    Canvas(int width, int height, COLORREF fill = RGB(255, 255, 255))
        : mWidth(width), mHeight(height), mBitmap(MakeSection(width, height, &mBits), true), mDC(mBitmap)
    {
        Fill(fill);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    HDC DC() const { return mDC; }
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

    void Fill(COLORREF colour)
    {
        ::GdiFlush();
        for (int i = 0; i < mWidth * mHeight; ++i)
            mBits[i] = ToPixel(colour);
    }
    // A pattern that differs from pixel to pixel, so that a misplaced restore shows.
    void FillPattern()
    {
        ::GdiFlush();
        for (int y = 0; y < mHeight; ++y)
            for (int x = 0; x < mWidth; ++x)
                mBits[y * mWidth + x] = ToPixel(RGB((x * 7) & 0xFF, (y * 5) & 0xFF, (x + y) & 0xFF));
    }
    COLORREF At(int x, int y) const
    {
        ::GdiFlush();
        const uint32_t p = mBits[y * mWidth + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    std::vector<uint32_t> Snapshot() const
    {
        ::GdiFlush();
        return std::vector<uint32_t>(mBits, mBits + mWidth * mHeight);
    }
    // Pixels in [x0, x1) x [y0, y1) for which pred holds.
    template <class Pred> int Count(int x0, int y0, int x1, int y1, Pred pred) const
    {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += pred(At(x, y)) ? 1 : 0;
        return n;
    }

private:
    static uint32_t ToPixel(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

    // A top-down 32-bit DIB section.
    static HBITMAP MakeSection(int width, int height, uint32_t** bits)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        return ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, reinterpret_cast<void**>(bits), nullptr, 0);
    }

    int mWidth;
    int mHeight;
    uint32_t* mBits = nullptr;
    OWL::TBitmap mBitmap;
    OWL::TMemoryDC mDC; // holds mBitmap, and puts its own back before the bitmap goes
};

} // namespace HostClientTests
