// A GDI+ bitmap decoded from an image resource of any type GDI+ reads ("PNG" for the glyphs).
// A bitmap decoded from a stream may read its source lazily, so the resource's bytes are copied
// into a moveable block that stays locked while the bitmap lives.
#pragma once

#include "controls/GdiPlusBitmap.h"
#include "platform/owl/UniqueHandle.h"

class TGdiPlusBitmapResource : public TGdiPlusBitmap
{
public:
    TGdiPlusBitmapResource() = default;
    ~TGdiPlusBitmapResource() override;

    // resource: an integer id when no bit above the low 16 is set, else a name. False, with
    // nothing loaded and no block left, when the resource is missing, empty or not an image.
    bool Load(UINT_PTR resource, LPCWSTR type, HINSTANCE instance);

    // A decoded copy of the bitmap, independent of the block this object frees when it goes.
    std::unique_ptr<Gdiplus::Bitmap> TakeBitmap() override;

    // The block that holds the resource's bytes while a bitmap is loaded, else null.
    HGLOBAL GetBlock() const { return mBlock.Get(); }

private:
    // Deletes the bitmap, then unlocks and frees the block.
    void Empty();

    OWL::TUniqueHandle<HGLOBAL, &::GlobalFree> mBlock;
    // The block stays locked while the bitmap reads it.
    OWL::TGlobalLockHandle mLock;
};
