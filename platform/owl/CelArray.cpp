/*
 * Creates one wide DIB section as a row of cels and copies pictures into it. BitsV points into the
 * pixels that Bitmap holds, so it is valid only as long as Bitmap lives.
 */
#include "platform/owl/CelArray.h"

#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

namespace OWL {

// A depth other than 32 becomes 24.
TCelArray::TCelArray(const TSize& celSize, int numCels, int bitsPerPixel)
    : CelSizeV(celSize), NumCelsV(numCels), Bpp(bitsPerPixel == 32 ? 32 : 24)
{
    if (celSize.cx <= 0 || celSize.cy <= 0 || numCels <= 0)
        throw TXGdi("a cel array needs cels of some size");
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = celSize.cx * numCels;
    // A negative height makes the rows run top-down, so BitsV starts at the upper left pixel.
    info.bmiHeader.biHeight = -celSize.cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(Bpp);
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP handle = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!handle)
        throw TXGdi("cannot create the cel array's bitmap");
    Bitmap = std::make_unique<TBitmap>(handle, true);
    BitsV = static_cast<BYTE*>(bits);
}

TRect TCelArray::CelRect(int cel) const
{
    // With cels 16 wide, cel 2 spans x = 32 to 48. The index is not checked here.
    return TRect(cel * CelSizeV.cx, 0, (cel + 1) * CelSizeV.cx, CelSizeV.cy);
}

void TCelArray::SetCel(int cel, HBITMAP bitmap)
{
    // An index out of range or a null bitmap is ignored without an error.
    if (cel < 0 || cel >= NumCelsV || !bitmap)
        return;
    const TCreatedDCHandle target(::CreateCompatibleDC(nullptr));
    const TCreatedDCHandle source(::CreateCompatibleDC(nullptr));
    if (!target || !source)
        throw TXGdi("cannot create memory device contexts for a cel");
    // Restored before the contexts are deleted, which deselects both bitmaps.
    TSavedDC savedTarget(target.Get());
    TSavedDC savedSource(source.Get());
    ::SelectObject(target.Get(), Bitmap->GetHandle());
    ::SelectObject(source.Get(), bitmap);
    const TRect r = CelRect(cel);
    ::BitBlt(target.Get(), r.left, r.top, r.Width(), r.Height(), source.Get(), 0, 0, SRCCOPY);
}

} // namespace OWL
