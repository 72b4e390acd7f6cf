/*
 * Creates GDI pens from a colour, a LOGPEN or a brush, or wraps an existing handle, and leaves the
 * keeping of the handle to TGdiObject.
 */
#pragma once

#include <cstdint>
#include "platform/owl/Color.h"
#include "platform/owl/GdiObject.h"

namespace OWL {

class TPen : public TGdiObject
{
public:
    // CreatePen draws dashed and dotted styles only up to a width of 1; wider ones come out solid.
    explicit TPen(const TColor& color, int width = 1, int style = PS_SOLID)
    {
        Attach(::CreatePen(style, width, color.GetValue()), "pen");
    }
    explicit TPen(const LOGPEN& logPen) { Attach(::CreatePenIndirect(&logPen), "pen"); }
    // A geometric pen (style with PS_GEOMETRIC) drawn with a brush.
    TPen(uint32_t style, uint32_t width, const LOGBRUSH& brush, uint32_t styleCount = 0,
         const DWORD* styles = nullptr)
    {
        // The styles array holds dash and gap lengths and counts only with PS_USERSTYLE; otherwise
        // styleCount must be 0.
        Attach(::ExtCreatePen(style, width, &brush, styleCount, styles), "pen");
    }
    explicit TPen(HPEN handle, bool autoDelete = false) : TGdiObject(handle, autoDelete) {}

    HPEN GetHandle() const { return static_cast<HPEN>(Handle); }
    operator HPEN() const { return GetHandle(); }
};

} // namespace OWL
