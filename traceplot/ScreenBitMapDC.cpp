#include "traceplot/ScreenBitMapDC.h"

#include "base/XKVT.h"

namespace DrevikDraw {

ScreenBitMapDC::ScreenBitMapDC(int width, int height) : mHeight(height), mWidth(width)
{
    if (width <= 0 || height <= 0)
        return;
    OWL::TWindowDCHandle screen(::GetDC(nullptr));
    mBitmap.Reset(::CreateCompatibleBitmap(screen.Get(), width, height));
    if (!mBitmap)
        throw XKVT(L"ScreenBitMapDC:: ctor fail", KVT::ResultFromWin32(::GetLastError()));
    SelectObject(mBitmap.Get());
}

ScreenBitMapDC::~ScreenBitMapDC()
{
    // The origins go back before the bitmap is put back and deleted with its owner.
    SetViewportOrg(OWL::TPoint(0, 0));
    SetWindowOrg(OWL::TPoint(0, 0));
    RestoreBitmap();
}

} // namespace DrevikDraw
