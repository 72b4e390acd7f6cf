#pragma once
// The face of a user-interface element: its fill and a text drawn for its state, etched when
// disabled.
#include "platform/owl/Color.h"
#include "platform/owl/DC.h"

#include <string>

namespace OWL {

class TUIFace
{
public:
    enum TState { Normal = 0, Down = 1, Indeterm = 2, Disabled = 3, Default = 4 };

    TUIFace(const TRect& faceRect, const std::wstring& text, const TColor& fillColor = TColor::Sys3dFace)
        : Rect(faceRect), Text(text), FillColor(fillColor)
    {
    }

    // Fills the face when fillFace (and the fill colour is not None), then draws the text with
    // DrawText's format; pressed moves it by (1, 1).
    void Paint(TDC& dc, UINT format, TState state, bool pressed, bool fillFace,
               const TColor& highlight = TColor::Sys3dHilight) const;

    // Disabled text: the text in the highlight colour one pixel down and right, then in the shadow
    // colour at the rectangle. Keeps the context's text colour and background mode.
    static void DrawTextEtched(TDC& dc, const TRect& rect, LPCWSTR text, int count, UINT format,
                               const TColor& highlight = TColor::Sys3dHilight);

private:
    TRect Rect;
    std::wstring Text;
    TColor FillColor;
};

} // namespace OWL
