// A static control of a dialog that shows a bitmap over the dialog's face colour, the bitmap's
// top-left pixel's colour transparent. The settings warning dialog shows the error glyph in one.
#pragma once

#include "platform/owl/Bitmap.h"
#include "platform/owl/Static.h"

#include <memory>

namespace KVTControls {

class BitmapWindow : public OWL::TStatic
{
public:
    // Over the dialog's static control of that id.
    BitmapWindow(OWL::TWindow* parent, int resourceId);

    // The window owns the bitmap from now on.
    void SetBitmap(std::unique_ptr<OWL::TBitmap> bitmap);
    // (0, 0, width, height) of the control, known once it is set up.
    const OWL::TRect& GetArea() const { return mArea; }

protected:
    void SetupWindow() override;
    void Paint(OWL::TDC& dc, bool erase, OWL::TRect& rect) override;
    // Paints through Paint, not through the static class.
    void EvPaint();

private:
    std::unique_ptr<OWL::TBitmap> mBitmap;
    OWL::TRect mArea;

    DECLARE_RESPONSE_TABLE(BitmapWindow);
};

} // namespace KVTControls
