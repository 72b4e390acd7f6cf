#include "controls/BitmapWindow.h"

#include "controls/TransparentBitmap.h"

#include <algorithm>

namespace KVTControls {

// clang-format off
DEFINE_RESPONSE_TABLE1(BitmapWindow, OWL::TStatic)
    EV_WM_PAINT,
END_RESPONSE_TABLE;
// clang-format on

BitmapWindow::BitmapWindow(OWL::TWindow* parent, int resourceId) : TStatic(parent, resourceId, 0) {}

void BitmapWindow::SetBitmap(std::unique_ptr<OWL::TBitmap> bitmap)
{
    mBitmap = std::move(bitmap);
    if (Handle)
        Invalidate(true);
}

void BitmapWindow::SetupWindow()
{
    TStatic::SetupWindow();
    ModifyStyle(0, SS_NOTIFY);
    mArea = OWL::TRect(0, 0, Attr.W, Attr.H);
}

void BitmapWindow::EvPaint()
{
    OWL::TWindow::EvPaint();
}

void BitmapWindow::Paint(OWL::TDC& dc, bool, OWL::TRect& rect)
{
    dc.FillRect(rect, OWL::TBrush(OWL::TColor::Sys3dFace));
    if (!mBitmap)
        return;
    // The bitmap at its own size in the area, whatever part of it is being repainted: the paint
    // context clips to that part.
    const OWL::TRect drawn(0, 0, std::min(mArea.Width(), mBitmap->Width()),
                           std::min(mArea.Height(), mBitmap->Height()));
    DrawTransparentBitmap(dc, drawn, *mBitmap);
}

} // namespace KVTControls
