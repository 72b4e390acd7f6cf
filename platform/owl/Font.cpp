#include "platform/owl/Font.h"

#include <cwchar>

namespace OWL {

TFont::TFont(LPCWSTR faceName, int height, int width, int escapement, int orientation, int weight,
             BYTE pitchAndFamily, BYTE italic, BYTE underline, BYTE strikeout, BYTE charSet,
             BYTE outputPrecision, BYTE clipPrecision, BYTE quality)
{
    Attach(::CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeout,
                         charSet, outputPrecision, clipPrecision, quality, pitchAndFamily, faceName),
           "font");
}

TEXTMETRICW TFont::GetTextMetrics() const
{
    TEXTMETRICW tm{};
    HDC dc = ::GetDC(nullptr);
    if (!dc)
        return tm;
    HGDIOBJ old = ::SelectObject(dc, Handle);
    ::GetTextMetricsW(dc, &tm);
    ::SelectObject(dc, old);
    ::ReleaseDC(nullptr, dc);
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
        HDC dc = ::GetDC(nullptr);
        int dpi = dc ? ::GetDeviceCaps(dc, LOGPIXELSY) : 96;
        if (dc)
            ::ReleaseDC(nullptr, dc);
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
