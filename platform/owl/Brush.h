/*
 * Wraps an HBRUSH: the constructors create a solid, hatched or LOGBRUSH-described brush, or take
 * an existing handle.
 */
#pragma once
#include "platform/owl/Color.h"
#include "platform/owl/GdiObject.h"

namespace OWL {

class TBrush : public TGdiObject
{
public:
    explicit TBrush(const TColor& color) { Attach(::CreateSolidBrush(color.GetValue()), "brush"); }
    // The colour is that of the hatch lines; the gaps follow the background mode and colour of the
    // context painted on.
    TBrush(const TColor& color, int hatchStyle)
    {
        Attach(::CreateHatchBrush(hatchStyle, color.GetValue()), "brush");
    }
    explicit TBrush(const LOGBRUSH& logBrush) { Attach(::CreateBrushIndirect(&logBrush), "brush"); }
    explicit TBrush(HBRUSH handle, bool autoDelete = false) : TGdiObject(handle, autoDelete) {}

    HBRUSH GetHandle() const { return static_cast<HBRUSH>(Handle); }
    operator HBRUSH() const { return GetHandle(); }
};

} // namespace OWL
