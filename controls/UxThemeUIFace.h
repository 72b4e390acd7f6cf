// The face of a sizable button gadget in one of the face states: its text, or its GDI+ glyph
// image scaled into a destination rectangle.
#pragma once

#include "platform/owl/DC.h"
#include "platform/owl/UIFace.h"

#include <windows.h>
#include <gdiplus.h>

#include <string>

class UxThemeUIFace
{
public:
    enum Kind { kText = 0, kImage = 1 };

    // A text face over the rectangle, drawn with DrawText's format.
    UxThemeUIFace(const OWL::TRect& face, LPCWSTR text, UINT format);
    // An image face clipped to the rectangle.
    UxThemeUIFace(const OWL::TRect& face, Gdiplus::Image* image);
    virtual ~UxThemeUIFace() = default;

    // The image size from the image.
    virtual void UpdateImageSize();

    // state: an OWL::TUIFace::TState. Text: states 0, 1 and 4 drawn, 3 etched, 2 nothing.
    // Image: the whole image into the destination (clipped to the face); state 3 through the
    // disabled colour matrix, 2 nothing.
    void Paint(OWL::TDC& dc, const OWL::TRect& destination, int state, double scale) const;

    // The image painter. Images not held as premultiplied ARGB show opaque light grey as
    // transparent; when scaled the image is drawn one pixel inside the destination.
    static void PaintImage(Gdiplus::Image& image, const OWL::TRect& source, const OWL::TRect& destination,
                           OWL::TDC& dc, const OWL::TRect& clip, int state, double scale);

    Kind GetKind() const { return mKind; }
    OWL::TSize GetImageSize() const { return mImageSize; }

private:
    Kind mKind;
    OWL::TRect mFace;
    COLORREF mFillColour = CLR_INVALID;
    COLORREF mFaceColour = CLR_INVALID;
    UINT mFormat = 0;
    LPCWSTR mText = nullptr;
    Gdiplus::Image* mImage = nullptr;
    OWL::TSize mImageSize;
};
