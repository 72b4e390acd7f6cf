// Undoes a narrowed clipping when the scope ends: the saved state comes back (through the one
// saved-context scope, OWL::TSavedDC) when it was saved before clipping, else the clip region is
// removed.
#pragma once

#include "platform/owl/SavedDC.h"

#include <windows.h>

#include <optional>

namespace MGraph1 {

class ScopedDcClip
{
public:
    explicit ScopedDcClip(HDC dc) : mDc(dc) {}
    ~ScopedDcClip()
    {
        if (mArmed && !mSaved)
            ::SelectClipRgn(mDc, nullptr);
    }
    ScopedDcClip(const ScopedDcClip&) = delete;
    ScopedDcClip& operator=(const ScopedDcClip&) = delete;

    // Saves the context's state (once), then narrows its clipping to r; the end restores it.
    void SaveAndIntersect(const RECT& r)
    {
        if (!mArmed) {
            mSaved.emplace(mDc);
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
    bool IsSaved() const { return mSaved.has_value(); }

private:
    HDC mDc;
    std::optional<OWL::TSavedDC> mSaved;
    bool mArmed = false;
};

} // namespace MGraph1
