#include "graph/PlotPen.h"

namespace MGraph1 {

PlotPen::PlotPen(HDC dc, int style, int width, COLORREF colour)
    : mDc(dc), mStyle(style), mWidth(width), mColour(colour), mSaved(dc)
{
    Replace(colour);
}

void PlotPen::Replace(COLORREF colour)
{
    mColour = colour;
    // A pen GDI cannot make leaves the last one drawing; nothing of a draw may throw.
    OWL::TGdiHandle<HPEN> pen(::CreatePen(mStyle, mWidth, colour));
    if (!pen)
        return;
    ::SelectObject(mDc, pen.Get());
    mPen = std::move(pen); // the old pen is out of the context now
}

} // namespace MGraph1
