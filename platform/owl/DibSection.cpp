#include "platform/owl/DibSection.h"

namespace OWL {

TDibSection::TDibSection(int width, int height) : mWidth(width), mHeight(height)
{
    if (width < 1 || height < 1)
        throw TXGdi("cannot create a DIB section without pixels");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    Attach(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0), "DIB section");
    mBits = static_cast<uint32_t*>(bits);
}

} // namespace OWL
