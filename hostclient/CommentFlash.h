// The flash that draws the eye to a comment: ten frames moving from one rectangle to
// another, each drawn with R2_NOT and erased again before the next.
#pragma once

#include <windows.h>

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
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    void Draw(int i);
    void Erase(int i);

private:
    RECT Mapped(int i) const;
    void DrawFrame(const RECT& r);

    HDC mDC;
    LONG mMode;
    RECT mFrom;
    RECT mTo;
    POINT mOffset;
    HPEN mPen = nullptr;
    HGDIOBJ mOldPen = nullptr;
    HGDIOBJ mOldBrush = nullptr;
    int mOldRop = 0;
    HDC mSaveDC = nullptr;
    HBITMAP mSaveBitmap = nullptr;
    HGDIOBJ mOldSaveBitmap = nullptr;
    POINT mSaveOrigin{};
};

} // namespace CommentFlash
