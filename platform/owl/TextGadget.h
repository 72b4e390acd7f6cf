#pragma once
// A gadget that shows a text (or nothing: a spacer, often wide as possible).
#include "platform/owl/Font.h"
#include "platform/owl/Gadget.h"

#include <memory>
#include <string>

namespace OWL {

class TTextGadget : public TGadget
{
public:
    enum TAlign { Left, Center, Right };

    // numChars sizes the width (average characters); 0 sizes it to the text. The gadget takes
    // the font (the window's when null).
    TTextGadget(int id = 0, TBorderStyle borderStyle = Recessed, TAlign align = Left, unsigned numChars = 10,
                LPCWSTR text = nullptr, TFont* font = nullptr);

    const std::wstring& GetText() const { return Text; }
    void SetText(LPCWSTR text);

    void GetDesiredSize(TSize& size) override;
    void Paint(TDC& dc) override;

private:
    HFONT TextFont() const;

    std::wstring Text;
    TAlign Align;
    unsigned NumChars;
    std::unique_ptr<TFont> Font;
};

} // namespace OWL
