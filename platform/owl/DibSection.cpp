/*
 * Creates 32-bit pixel buffers that GDI can also draw into, as a bare handle or inside a
 * TDibSection that keeps the size and pixel address beside it.
 */
#include "platform/owl/DibSection.h"

namespace OWL {

HBITMAP CreateDib32(int width, int height, uint32_t*& bits)
{
    // Cleared up front so that a failed call leaves null rather than a stale address.
    bits = nullptr;
    if (width < 1 || height < 1)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP dib = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (dib)
        bits = static_cast<uint32_t*>(pixels);
    return dib;
}

TDibSection::TDibSection(int width, int height) : mWidth(width), mHeight(height)
{
    Attach(CreateDib32(width, height, mBits), "DIB section");
}

} // namespace OWL
