/*
 * Gives plotters a common legend font and turns text metrics, a plot rectangle and a row number
 * into coordinates, without drawing anything.
 */
#include "graph/LegendRow.h"

#include <cwchar>

namespace MGraph1 {

OWL::TFont MakeLegendFont(OWL::TDC& dc)
{
    const OWL::TSize windowExt = dc.GetWindowExt();
    const OWL::TSize viewportExt = dc.GetViewportExt();
    LOGFONTW lf{};
    // At 96 dpi, 9 points give 9 * 96 / 72 = 12 pixels, which the horizontal window and viewport
    // extents then scale to logical units. A zero viewport width is replaced by 1 to avoid a zero
    // divisor.
    lf.lfHeight = ::MulDiv(::MulDiv(9, dc.GetDeviceCaps(LOGPIXELSY), 72), windowExt.cx,
                           viewportExt.cx ? viewportExt.cx : 1);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision =
        dc.GetDeviceCaps(TECHNOLOGY) == DT_RASDISPLAY ? OUT_DEFAULT_PRECIS : OUT_TT_ONLY_PRECIS;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    std::wcsncpy(lf.lfFaceName, L"MS Shell Dlg 2", LF_FACESIZE - 1);
    return OWL::TFont(lf);
}

LegendRow PlaceLegendRow(const TEXTMETRICW& metrics, const OWL::TRect& plot, int row)
{
    const int textHeight = metrics.tmHeight;
    // With height 16, average width 7 and a plot at (0, 0), rowHeight is 24 and sampleLength 105.
    // Row 0 then has y 24, a line from 25 to 106, the marker at 65 and text at (118, 16).
    const int rowHeight = static_cast<int>(1.5 * textHeight);
    const int sampleLength = 15 * metrics.tmAveCharWidth;
    const int originX = plot.left + 1;
    LegendRow place{};
    place.y = plot.top + rowHeight * (row + 1);
    place.sampleLeft = originX + rowHeight;
    place.sampleRight = originX + sampleLength;
    place.markerX = originX + static_cast<int>((sampleLength - rowHeight) / 2.0 + rowHeight);
    place.textLeft = originX + static_cast<int>(rowHeight / 2.0 + sampleLength);
    place.textTop = place.y - textHeight / 2;
    return place;
}

} // namespace MGraph1
