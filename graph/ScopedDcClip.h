// Undoes a narrowed clipping when the scope ends: the saved state comes back (RestoreDC -1)
// when it was saved before clipping, else the clip region is removed.
#pragma once

#include <windows.h>

namespace MGraph1 {

class ScopedDcClip
{
public:
    explicit ScopedDcClip(HDC dc) : mDc(dc) {}
    ~ScopedDcClip()
    {
        if (!mArmed)
            return;
        if (mSaved)
            ::RestoreDC(mDc, -1);
        else
            ::SelectClipRgn(mDc, nullptr);
    }
    ScopedDcClip(const ScopedDcClip&) = delete;
    ScopedDcClip& operator=(const ScopedDcClip&) = delete;

    // Saves the context's state (once), then narrows its clipping to r; the end restores it.
    void SaveAndIntersect(const RECT& r)
    {
        if (!mArmed) {
            mSaved = ::SaveDC(mDc) != 0;
            mArmed = true;
        }
        ::IntersectClipRect(mDc, r.left, r.top, r.right, r.bottom);
    }
    // Narrows without saving; the end removes the clip region.
    void Intersect(const RECT& r)
    {
        mArmed = true;
        ::IntersectClipRect(mDc, r.left, r.top, r.right, r.bottom);
    }
    bool IsArmed() const { return mArmed; }
    bool IsSaved() const { return mSaved; }

private:
    HDC mDc;
    bool mSaved = false;
    bool mArmed = false;
};

} // namespace MGraph1
