// The flash that draws the eye to a comment: ten frames moving from one rectangle to
// another, each drawn with R2_NOT and erased again before the next.
#pragma once

#include "platform/owl/Bitmap.h"
#include "platform/owl/MemoryDC.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <memory>

namespace CommentFlash {

inline constexpr int kFrameCount = 10;
inline constexpr LONG kModeRectangle = 0;
inline constexpr LONG kModeEllipse = 1;

// Frame i (0 to 9): each edge moved from `from` by i/10 of the way to `to`.
RECT FrameRect(const RECT& from, const RECT& to, int i);

// Draws and erases the frames on a device context. Rectangles are given in the context's
// coordinates minus offset. The ellipse mode saves the area under every frame once, so that
// erasing restores it without a repaint.
class Painter
{
public:
    Painter(HDC dc, LONG mode, const RECT& from, const RECT& to, POINT offset);
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void Draw(int i);
    void Erase(int i);

private:
    RECT Mapped(int i) const;
    void DrawFrame(const RECT& r);

    // A copy of what lies under the frames, kept for the ellipse mode's erasing.
    struct SavedArea
    {
        // Throws OWL::TXGdi when the copy cannot be made.
        SavedArea(HDC dc, const RECT& area);

        OWL::TBitmap bitmap;
        OWL::TMemoryDC dc; // holds bitmap, and puts its own back before the bitmap goes
        POINT origin;
    };

    HDC mDC;
    LONG mMode;
    RECT mFrom;
    RECT mTo;
    POINT mOffset;
    OWL::TGdiHandle<HPEN> mPen; // outlives the scope that selects it
    OWL::TSavedDC mSaved;       // the pen, brush and ROP mode of mDC back at the end
    std::unique_ptr<SavedArea> mArea;
};

} // namespace CommentFlash
