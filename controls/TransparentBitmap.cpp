/*
 * Selects the bitmap into a memory device context first, since both the key pixel and the
 * unstretched source rectangle are read from there.
 */
#include "controls/TransparentBitmap.h"

#include "platform/owl/MemoryDC.h"

namespace KVTControls {

void DrawTransparentBitmap(OWL::TDC& dc, const OWL::TRect& dest, const OWL::TBitmap& bitmap)
{
    OWL::TMemoryDC memory(dc);
    memory.SelectObject(bitmap);
    const OWL::TColor transparent = memory.GetPixel(0, 0);
    const OWL::TRect source(0, 0, dest.Width(), dest.Height());
    if (!dc.TransparentBlt(dest, memory, source, transparent))
        dc.BitBlt(dest, memory, OWL::TPoint(0, 0), SRCCOPY);
}

} // namespace KVTControls
