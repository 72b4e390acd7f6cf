/*
 * Adds a text to the glyph button: GetTextSize measures it, GetDesiredSize combines it with the
 * glyph's size, and Layout splits the inner rectangle between the two for Paint. The bits of Style
 * decide which parts exist, LayoutStyle on which side the text stands. Measuring and drawing both
 * take their font from GetTextFont, so they agree.
 */
#include "platform/owl/ButtonTextGadget.h"

#include "platform/owl/GadgetWindow.h"
#include "platform/owl/SavedDC.h"

#include <algorithm>

namespace OWL {

TButtonTextGadget::TButtonTextGadget(int id, TResId glyphResId, LPCWSTR text, TStyle style, TType type,
                                     bool enabled, TState state, bool sharedGlyph, unsigned numChars)
    : TButtonGadget(glyphResId, id, type, enabled, state, sharedGlyph), Text(text ? text : L""),
      NumChars(numChars), Style(style)
{
}

void TButtonTextGadget::Changed(bool repaint)
{
    // With repaint false the new value is only stored, so several setters can be called in a row
    // and the last one can bring the resize and repaint.
    if (!repaint || !Window)
        return;
    Window->GadgetChangedSize(*this);
    Invalidate(true);
}

void TButtonTextGadget::SetText(const std::wstring& text, bool repaint)
{
    if (text == Text)
        return;
    Text = text;
    Changed(repaint);
}

void TButtonTextGadget::SetStyle(TStyle style, bool repaint)
{
    Style = style;
    Changed(repaint);
}

void TButtonTextGadget::SetAlign(TAlign align, bool repaint)
{
    Align = align;
    Changed(repaint);
}

void TButtonTextGadget::SetLayoutStyle(TLayoutStyle style, bool repaint)
{
    LayoutStyle = style;
    Changed(repaint);
}

void TButtonTextGadget::SetNumChars(unsigned count, bool repaint)
{
    NumChars = count;
    Changed(repaint);
}

void TButtonTextGadget::SetFont(const TFont& font, bool repaint)
{
    Font = std::make_unique<TFont>(font.GetObject());
    Changed(repaint);
}

HFONT TButtonTextGadget::GetTextFont() const
{
    if (Font)
        return Font->GetHandle();
    if (Window)
        return Window->GetFont().GetHandle();
    // Covers measuring before the gadget has been put into a window.
    return static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

void TButtonTextGadget::GetTextSize(TSize& size)
{
    // A memory context is enough to measure text. It is declared before saved, so the font is
    // deselected before the context is deleted.
    const TCreatedDCHandle screen(::CreateCompatibleDC(nullptr));
    TSavedDC saved(screen.Get());
    ::SelectObject(screen.Get(), GetTextFont());
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen.Get(), &metrics);
    size.cy = metrics.tmHeight;
    // A fixed count makes the width independent of the text: 4 characters of average width 6 give
    // 24 pixels, and PaintText ends a text that does not fit with an ellipsis.
    if (NumChars > 0) {
        size.cx = metrics.tmAveCharWidth * static_cast<int>(NumChars);
    } else {
        SIZE extent{};
        ::GetTextExtentPoint32W(screen.Get(), Text.c_str(), static_cast<int>(Text.size()), &extent);
        size.cx = extent.cx;
    }
}

void TButtonTextGadget::GetDesiredSize(TSize& size)
{
    if (Style & sBitmap)
        TButtonGadget::GetDesiredSize(size);
    else
        TGadget::GetDesiredSize(size);
    if (!(Style & sText))
        return;
    TSize text;
    GetTextSize(text);
    // Side by side, the widths add up and the greater height counts; stacked, it is the other way
    // round. If size is 16 by 16 here and the text 30 by 13, the result is 46 by 16 or 30 by 29.
    if (LayoutStyle == lTextLeft || LayoutStyle == lTextRight) {
        if (ShrinkWrapWidth)
            size.cx += text.cx;
        if (ShrinkWrapHeight)
            size.cy = std::max<int>(size.cy, text.cy);
    } else {
        if (ShrinkWrapWidth)
            size.cx = std::max<int>(size.cx, text.cx);
        if (ShrinkWrapHeight)
            size.cy += text.cy;
    }
}

void TButtonTextGadget::Layout(TRect& faceRect, TRect& textRect, TRect& btnRect)
{
    // With one part only, that part gets the whole face and the other rectangle is left untouched;
    // Paint does not use it then.
    if (Style == sBitmap) {
        btnRect = faceRect;
        return;
    }
    if (Style == sText) {
        textRect = faceRect;
        return;
    }
    TSize text;
    GetTextSize(text);
    const TRect& f = faceRect;
    // The text takes a strip of its measured size and the glyph's rectangle is what remains. For a
    // face from x = 0 to 60 and a text 24 wide, lTextRight gives the text 36 to 60 and the glyph 0
    // to 36.
    switch (LayoutStyle) {
    case lTextLeft:
        textRect = TRect(f.left, f.top, f.left + text.cx, f.bottom);
        btnRect = TRect(textRect.right, f.top, f.right, f.bottom);
        break;
    case lTextTop:
        textRect = TRect(f.left, f.top, f.right, f.top + text.cy);
        btnRect = TRect(f.left, textRect.bottom, f.right, f.bottom);
        break;
    case lTextRight:
        textRect = TRect(f.right - text.cx, f.top, f.right, f.bottom);
        btnRect = TRect(f.left, f.top, textRect.left, f.bottom);
        break;
    case lTextBottom:
        textRect = TRect(f.left, f.bottom - text.cy, f.right, f.bottom);
        btnRect = TRect(f.left, f.top, f.right, textRect.top);
        break;
    }
}

void TButtonTextGadget::PaintText(TDC& dc, TRect& rect, const std::wstring& text)
{
    TSavedDC saved(dc);
    ::SelectObject(dc, GetTextFont());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(Enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // DT_VCENTER works only together with DT_SINGLELINE.
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    format |= Align == aCenter ? DT_CENTER : Align == aRight ? DT_RIGHT : DT_LEFT;
    dc.DrawText(text.c_str(), static_cast<int>(text.size()), rect, format);
}

void TButtonTextGadget::Paint(TDC& dc)
{
    // Must come first: it fills the whole gadget with the face colour and would cover the text and
    // glyph.
    PaintBorder(dc);
    TRect face = GetInnerRect();
    TRect textRect;
    TRect btnRect;
    Layout(face, textRect, btnRect);
    if (Style & sText)
        PaintText(dc, textRect, Text);
    if (Style & sBitmap)
        PaintFace(dc, btnRect);
}

} // namespace OWL
