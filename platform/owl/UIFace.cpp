/*
 * Draws a face as an optional solid fill followed by its text. Disabled text takes a separate
 * two-pass route, while the other states share one pass in the button text colour.
 */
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
    // Only the text moves, since the fill used Rect itself. With a left edge of 10, pressed text
    // is laid out from 11 and an etched highlight from 12, because DrawTextEtched adds its own
    // pixel.
    if (pressed)
        r.Offset(1, 1);
    if (state == Disabled) {
        DrawTextEtched(dc, r, Text.c_str(), static_cast<int>(Text.size()), format, highlight);
        return;
    }
    ::SetTextColor(dc, TColor::SysBtnText.GetValue());
    dc.DrawText(Text.c_str(), static_cast<int>(Text.size()), r, format);
}

void TUIFace::DrawTextEtched(TDC& dc, const TRect& rect, LPCWSTR text, int count, UINT format,
                             const TColor& highlight)
{
    TSavedDC saved(dc);
    ::SetBkMode(dc, TRANSPARENT);
    // The highlight one pixel down and right, the shadow on top of it.
    TRect lit(rect);
    lit.Offset(1, 1);
    ::SetTextColor(dc, highlight.GetValue());
    dc.DrawText(text, count, lit, format);
    TRect shadow(rect);
    ::SetTextColor(dc, TColor::Sys3dShadow.GetValue());
    dc.DrawText(text, count, shadow, format);
}

} // namespace OWL
