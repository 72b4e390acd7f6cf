// The pen a plotter draws with while its colour follows the points: a new pen of the plotter's
// style and width replaces the selected one whenever the colour changes, and the context gets
// its own pen back when the holder goes.
#pragma once

#include "platform/owl/UniqueHandle.h"
#include "platform/owl/SavedDC.h"

#include <windows.h>

namespace MGraph1 {

class PlotPen
{
public:
    PlotPen(HDC dc, int style, int width, COLORREF colour);
    PlotPen(const PlotPen&) = delete;
    PlotPen& operator=(const PlotPen&) = delete;

    // Selects a pen of this colour unless the current one has it.
    void Use(COLORREF colour)
    {
        if (colour != mColour)
            Replace(colour);
    }
    COLORREF Colour() const { return mColour; }

private:
    void Replace(COLORREF colour);

    HDC mDc;
    int mStyle;
    int mWidth;
    COLORREF mColour;
    OWL::TGdiHandle<HPEN> mPen;
    // After the pen: the context has its own pen back before the pen is deleted.
    OWL::TSavedDC mSaved;
};

} // namespace MGraph1
