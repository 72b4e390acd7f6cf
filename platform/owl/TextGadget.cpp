/*
 * Measures and draws a single line of text. GetDesiredSize adds the text's room to what TGadget
 * asks for, and Paint draws inside the inner rectangle; both use TextFont, so the measure matches
 * the drawing.
 */
#include "platform/owl/TextGadget.h"

#include "platform/owl/UniqueHandle.h"
#include "platform/owl/GadgetWindow.h"
#include "platform/owl/SavedDC.h"

namespace OWL {

TTextGadget::TTextGadget(int id, TBorderStyle borderStyle, TAlign align, unsigned numChars, LPCWSTR text,
                         TFont* font)
    : TGadget(id, borderStyle), Text(text ? text : L""), Align(align), NumChars(numChars), Font(font)
{
}

void TTextGadget::SetText(LPCWSTR text)
{
    const std::wstring now = text ? text : L"";
    if (now == Text)
        return;
    Text = now;
    // With a fixed character count neither width nor height depends on the text, so a repaint is
    // enough.
    if (Window && NumChars == 0)
        Window->GadgetChangedSize(*this);
    Invalidate(true);
}

HFONT TTextGadget::TextFont() const
{
    if (Font)
        return *Font;
    // A gadget not yet in a window has no window font to borrow and falls back to the stock one.
    return Window ? Window->GetFont().GetHandle() : static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
}

void TTextGadget::GetDesiredSize(TSize& size)
{
    TGadget::GetDesiredSize(size);
    if (!ShrinkWrapWidth && !ShrinkWrapHeight)
        return;
    // Declared before saved, so the context is restored, and the font deselected, before the
    // handle goes.
    const TCreatedDCHandle screen(::CreateCompatibleDC(nullptr));
    TSavedDC saved(screen.Get());
    ::SelectObject(screen.Get(), TextFont());
    TEXTMETRICW metrics{};
    ::GetTextMetricsW(screen.Get(), &metrics);
    SIZE extent{};
    if (NumChars == 0)
        ::GetTextExtentPoint32W(screen.Get(), Text.c_str(), static_cast<int>(Text.size()), &extent);
    // With NumChars 10 and an average width of 6, this adds 60 pixels whatever the text; with 0 it
    // adds the measured extent.
    if (ShrinkWrapWidth)
        size.cx += NumChars > 0 ? metrics.tmAveCharWidth * static_cast<int>(NumChars) : extent.cx;
    // A spacer without text or characters takes no height of its own.
    if (ShrinkWrapHeight && (NumChars > 0 || !Text.empty()))
        size.cy += metrics.tmHeight;
}

void TTextGadget::Paint(TDC& dc)
{
    PaintBorder(dc);
    if (Text.empty())
        return;
    TRect inner = GetInnerRect();
    TSavedDC saved(dc);
    ::SelectObject(dc, TextFont());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    const UINT align = Align == Left ? DT_LEFT : Align == Center ? DT_CENTER : DT_RIGHT;
    ::DrawTextW(dc, Text.c_str(), static_cast<int>(Text.size()), &inner, align | DT_VCENTER | DT_SINGLELINE);
}

} // namespace OWL
