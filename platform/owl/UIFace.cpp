#include "platform/owl/UIFace.h"

#include "platform/owl/SavedDC.h"

namespace OWL {

void TUIFace::Paint(TDC& dc, UINT format, TState state, bool pressed, bool fillFace,
                    const TColor& highlight) const
{
    if (fillFace && FillColor != TColor::None && FillColor != TColor::Transparent)
        dc.FillSolidRect(Rect, FillColor);
    TSavedDC saved(dc);
    ::SetBkMode(dc, TRANSPARENT);
    TRect r(Rect);
    if (pressed)
        r.Offset(1, 1);
    if (state == Disabled) {
        // Etched: the highlight one pixel down and right, the shadow on top of it.
        TRect lit(r);
        lit.Offset(1, 1);
        ::SetTextColor(dc, highlight.GetValue());
        dc.DrawText(Text.c_str(), static_cast<int>(Text.size()), lit, format);
        ::SetTextColor(dc, TColor::Sys3dShadow.GetValue());
    } else {
        ::SetTextColor(dc, TColor::SysBtnText.GetValue());
    }
    dc.DrawText(Text.c_str(), static_cast<int>(Text.size()), r, format);
}

} // namespace OWL
