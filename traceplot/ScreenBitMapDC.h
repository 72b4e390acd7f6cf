// The off-screen device context of a drawing layer: a memory DC compatible with the screen
// with a bitmap of its own of the given size (none when either size is 0).
#pragma once

#include "platform/owl/MemoryDC.h"
#include "platform/owl/UniqueHandle.h"

namespace DrevikDraw {

class ScreenBitMapDC : public OWL::TMemoryDC
{
public:
    // Throws XKVT "ScreenBitMapDC:: ctor fail" with the system's error when the bitmap cannot
    // be made.
    ScreenBitMapDC(int width, int height);
    ~ScreenBitMapDC() override;

    int GetHeight() const { return mHeight; }
    int GetWidth() const { return mWidth; }
    HBITMAP GetBitmap() const { return mBitmap.Get(); }

private:
    int mHeight;
    int mWidth;
    OWL::TGdiHandle<HBITMAP> mBitmap;
};

} // namespace DrevikDraw
