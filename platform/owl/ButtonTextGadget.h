#pragma once
// A button gadget with a text beside, above or below its glyph, or a text only.
#include "platform/owl/ButtonGadget.h"
#include "platform/owl/Font.h"

#include <memory>
#include <string>

namespace OWL {

class TButtonTextGadget : public TButtonGadget
{
public:
    // Bit 1 the glyph, bit 2 the text.
    enum TStyle { sBitmap = 1, sText = 2, sBitmapText = 3 };
    enum TAlign { aLeft = 0, aCenter = 1, aRight = 2 };
    enum TLayoutStyle { lTextLeft = 0, lTextTop = 1, lTextRight = 2, lTextBottom = 3 };

    TButtonTextGadget(int id, TResId glyphResId, LPCWSTR text = nullptr, TStyle style = sBitmapText,
                      TType type = Command, bool enabled = false, TState state = Up, bool sharedGlyph = false,
                      unsigned numChars = 4);

    const std::wstring& GetText() const { return Text; }
    // With repaint, the gadget's size is asked for again and the gadget repainted.
    void SetText(const std::wstring& text, bool repaint = true);
    TStyle GetStyle() const { return Style; }
    void SetStyle(TStyle style, bool repaint = true);
    TAlign GetAlign() const { return Align; }
    void SetAlign(TAlign align, bool repaint = true);
    TLayoutStyle GetLayoutStyle() const { return LayoutStyle; }
    void SetLayoutStyle(TLayoutStyle style, bool repaint = true);
    unsigned GetNumChars() const { return NumChars; }
    void SetNumChars(unsigned count, bool repaint = true);
    // The gadget's own font (a copy is kept), or null for the window's.
    const TFont* GetFont() const { return Font.get(); }
    void SetFont(const TFont& font, bool repaint = true);

    void GetDesiredSize(TSize& size) override;
    void Paint(TDC& dc) override;

protected:
    // Width: the character count times the font's average character width, or the text's own
    // width when the count is 0; height: the font's height.
    virtual void GetTextSize(TSize& size);
    // The face rectangle split into the text's and the glyph's.
    virtual void Layout(TRect& faceRect, TRect& textRect, TRect& btnRect);
    virtual void PaintText(TDC& dc, TRect& rect, const std::wstring& text);

    // The font the text is drawn with: the gadget's, else the window's.
    HFONT GetTextFont() const;
    void Changed(bool repaint);

    std::wstring Text;
    unsigned NumChars;
    TStyle Style;
    TAlign Align = aCenter;
    TLayoutStyle LayoutStyle = lTextBottom;
    std::unique_ptr<TFont> Font;
};

} // namespace OWL
