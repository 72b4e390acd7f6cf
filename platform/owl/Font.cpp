/*
 * Makes GDI fonts from given attributes or from the system's message font, and measures them on
 * the screen. The derived fonts finish a LOGFONTW in a static function first, since the TFont base
 * needs it before their own constructor bodies run.
 */
#include "platform/owl/Font.h"

#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <cwchar>

namespace OWL {

TFont::TFont(LPCWSTR faceName, int height, int width, int escapement, int orientation, int weight,
             BYTE pitchAndFamily, BYTE italic, BYTE underline, BYTE strikeout, BYTE charSet,
             BYTE outputPrecision, BYTE clipPrecision, BYTE quality)
{
    // CreateFontW wants another order: the face name, first here, goes last there, just behind
    // pitchAndFamily.
    Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeout,
                         charSet, outputPrecision, clipPrecision, quality, pitchAndFamily, faceName),
           "font");
}

TEXTMETRICW TFont::GetTextMetrics() const
{
    TEXTMETRICW tm{};
    const TWindowDCHandle screen(::GetDC(nullptr));
    if (!screen)
        return tm;
    // Declared after screen and so destroyed before it, while the context is still held.
    const TSavedDC saved(screen.Get());
    ::SelectObject(screen.Get(), Handle);
    ::GetTextMetricsW(screen.Get(), &tm);
    return tm;
}

LOGFONTW TDefaultGUIFont::GetLogFont()
{
    NONCLIENTMETRICSW ncm{};
    ncm.cbSize = sizeof(ncm);
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0))
        return ncm.lfMessageFont;
    LOGFONTW lf{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
    return lf;
}

TDefaultGUIFont::TDefaultGUIFont() : TFont(GetLogFont()) {}

LOGFONTW TGadgetWindowFont::Make(int pointSize, bool bold, bool italic)
{
    LOGFONTW lf = TDefaultGUIFont::GetLogFont();
    if (pointSize > 0) {
        const TWindowDCHandle screen(::GetDC(nullptr));
        const int dpi = screen ? ::GetDeviceCaps(screen.Get(), LOGPIXELSY) : 96;
        // A negative height sets the character height without internal leading: 9 points at 96 dpi
        // give -12. Width 0 lets GDI choose a matching width.
        lf.lfHeight = -::MulDiv(pointSize, dpi, 72);
        lf.lfWidth = 0;
    }
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic ? TRUE : FALSE;
    return lf;
}

TGadgetWindowFont::TGadgetWindowFont(int pointSize, bool bold, bool italic)
    : TFont(Make(pointSize, bold, italic))
{
}

} // namespace OWL
