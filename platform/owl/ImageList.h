#pragma once
// A list of same-sized images of the common controls, owned.
#include "platform/owl/Color.h"
#include "platform/owl/Size.h"
#include "platform/owl/UniqueHandle.h"

#include <windows.h>
#include <commctrl.h>

namespace OWL {

class TImageList
{
public:
    // Throws TXGdi when the list cannot be made.
    TImageList(const TSize& imageSize, UINT flags, int initCount, int growBy);

    HIMAGELIST GetHandle() const { return Handle.Get(); }
    operator HIMAGELIST() const { return Handle.Get(); }

    // Adds a copy of the icon; its index, -1 on failure.
    int Add(HICON icon) { return ::ImageList_AddIcon(Handle.Get(), icon); }
    // Adds the bitmap with mask colour as transparent; its index, -1 on failure.
    int Add(HBITMAP bitmap, const TColor& mask) { return ::ImageList_AddMasked(Handle.Get(), bitmap, mask); }
    int GetImageCount() const { return ::ImageList_GetImageCount(Handle.Get()); }
    TSize GetImageSize() const;
    TColor SetBkColor(const TColor& color);
    // Draws image index at (x, y) stretched to dx x dy (0: its own size), blended with bk and fg
    // (TColor::None: no blending).
    bool Draw(int index, HDC dc, int x, int y, int dx, int dy, const TColor& bk, const TColor& fg,
              UINT style = ILD_NORMAL) const;

private:
    TImageListHandle Handle;
};

} // namespace OWL
