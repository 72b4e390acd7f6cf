/*
 * Makes an image list of the common controls, throwing when none comes back, and passes drawing
 * and colour calls to it with the colours translated by ListColor.
 */
#include "platform/owl/ImageList.h"

#include "platform/owl/Exceptions.h"

namespace OWL {

namespace {

// None and Transparent become the image list's own markers; they are tested first so that GetValue
// only serves real colours.
COLORREF ListColor(const TColor& color)
{
    if (color == TColor::None)
        return CLR_NONE;
    if (color == TColor::Transparent)
        return CLR_DEFAULT;
    return color.GetValue();
}

} // namespace

TImageList::TImageList(const TSize& imageSize, UINT flags, int initCount, int growBy)
    : Handle(::ImageList_Create(imageSize.cx, imageSize.cy, flags, initCount, growBy))
{
    if (!Handle)
        throw TXGdi("cannot create the image list");
}

TSize TImageList::GetImageSize() const
{
    int cx = 0;
    int cy = 0;
    ::ImageList_GetIconSize(Handle.Get(), &cx, &cy);
    return TSize(cx, cy);
}

// Returns the background colour that was set before.
TColor TImageList::SetBkColor(const TColor& color)
{
    return TColor(::ImageList_SetBkColor(Handle.Get(), ListColor(color)));
}

bool TImageList::Draw(int index, HDC dc, int x, int y, int dx, int dy, const TColor& bk, const TColor& fg,
                      UINT style) const
{
    return ::ImageList_DrawEx(Handle.Get(), index, dc, x, y, dx, dy, ListColor(bk), ListColor(fg), style) !=
           FALSE;
}

} // namespace OWL
