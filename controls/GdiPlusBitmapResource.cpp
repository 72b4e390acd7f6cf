/*
 * Copies a resource's bytes into a global block, wraps the block in a stream and lets GDI+ decode
 * from it. Load empties the object before it starts and again when decoding fails; TakeBitmap
 * hands out a clone and then empties the object, so another Load is needed before the next take.
 */
#include "controls/GdiPlusBitmapResource.h"

#include "platform/hostapi/ComRef.h"

#include <cstring>

TGdiPlusBitmapResource::~TGdiPlusBitmapResource()
{
    // The base class's mBitmap would be destroyed after this class's lock and block, so it is
    // deleted here first.
    Empty();
}

void TGdiPlusBitmapResource::Empty()
{
    mBitmap.reset();
    mLock.Reset();
    mBlock.Reset();
}

bool TGdiPlusBitmapResource::Load(UINT_PTR resource, LPCWSTR type, HINSTANCE instance)
{
    Empty();
    LPCWSTR name = (resource >> 16) == 0 ? MAKEINTRESOURCEW(resource) : reinterpret_cast<LPCWSTR>(resource);
    HRSRC found = ::FindResourceW(instance, name, type);
    if (!found)
        return false;
    const DWORD size = ::SizeofResource(instance, found);
    if (size == 0)
        return false;
    HGLOBAL loaded = ::LoadResource(instance, found);
    const void* data = loaded ? ::LockResource(loaded) : nullptr;
    if (!data)
        return false;

    mBlock.Reset(::GlobalAlloc(GMEM_MOVEABLE, size));
    if (!mBlock)
        return false;
    void* bytes = ::GlobalLock(mBlock.Get());
    if (bytes) {
        mLock.Reset(mBlock.Get());
        std::memcpy(bytes, data, size);
        ComRef<IStream> stream;
        // FALSE leaves the block with mBlock, so releasing the stream does not free it.
        if (SUCCEEDED(::CreateStreamOnHGlobal(mBlock.Get(), FALSE, stream.Out())) && stream) {
            try {
                mBitmap = std::make_unique<Gdiplus::Bitmap>(stream.Get());
            } catch (...) {
                mBitmap.reset();
            }
        }
        if (IsGood(mBitmap.get()))
            return true;
    }
    // A failed bitmap does not stay either: it could read the block freed here.
    Empty();
    return false;
}

std::unique_ptr<Gdiplus::Bitmap> TGdiPlusBitmapResource::TakeBitmap()
{
    if (!mBitmap)
        return nullptr;
    const Gdiplus::Rect whole(0, 0, static_cast<INT>(mBitmap->GetWidth()),
                              static_cast<INT>(mBitmap->GetHeight()));
    std::unique_ptr<Gdiplus::Bitmap> copy(mBitmap->Clone(whole, mBitmap->GetPixelFormat()));
    // When cloning fails the original stays loaded.
    if (!IsGood(copy.get()))
        return nullptr;
    Empty();
    return copy;
}
