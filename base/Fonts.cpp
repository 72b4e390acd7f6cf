/*
 * Turns a size in points into logical units of a device context and builds fonts from it. The
 * dialog fonts first pass their size through ResolvePoints, which puts the language's default in
 * place of 0. MakeDialogLogFont fills the description that the CreateDialogLogFont overloads and
 * CreateRotatedDialogFont turn into a font, while CreateDialogFont gives its values straight to
 * the TFont constructor.
 */
#include "base/Fonts.h"

#include "platform/owl/Application.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <cwchar>

namespace KVT {

namespace {

const wchar_t kDialogFace[] = L"MS Shell Dlg 2";

bool IsRasterDisplay(HDC dc)
{
    return ::GetDeviceCaps(dc, TECHNOLOGY) == DT_RASDISPLAY;
}

int ResolvePoints(int points)
{
    return points ? points : DefaultDialogPointSize();
}

// Runs f with dc, or with the screen's context when dc is null.
template <class F> auto WithDC(HDC dc, F f)
{
    if (dc)
        return f(dc);
    const OWL::TWindowDCHandle screen(::GetDC(nullptr));
    return f(screen.Get());
}

} // namespace

int DefaultDialogPointSize()
{
    OWL::TApplication* app = OWL::OWLGetAppDictionary().GetApplication(0);
    if (!app)
        return 10;
    // Drops the sublanguage bits: 0x0804 and 0x0404 both leave 0x04, LANG_CHINESE, so regional
    // variants share one size.
    int primary = app->GetLangId() & 0x3FF;
    return (primary == LANG_CHINESE || primary == LANG_JAPANESE) ? 12 : 10;
}

int PointsToHeight(HDC dc, int points)
{
    // The context must be valid: for a null one the extents stay 0, and MulDiv returns -1 for the
    // zero divisor.
    SIZE window{}, viewport{};
    ::GetWindowExtEx(dc, &window);
    ::GetViewportExtEx(dc, &viewport);
    // Points become device pixels first, then logical units: 10 points at 96 DPI give 13, and a
    // window extent twice the viewport's makes that 26. A positive lfHeight asks the font mapper
    // for a cell height, not a character height.
    return ::MulDiv(::MulDiv(points, ::GetDeviceCaps(dc, LOGPIXELSY), 72), window.cx, viewport.cx);
}

void CreateDefaultGuiFont(FontAndMetrics& out, OWL::TDC& dc, bool bold, int, int)
{
    LOGFONTW lf{};
    lf.lfHeight = PointsToHeight(dc, 10);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_ROMAN;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = IsRasterDisplay(dc) ? OUT_DEFAULT_PRECIS : OUT_TT_ONLY_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    // The zeroed structure supplies the terminator, since wcsncpy adds none when it cuts a long
    // name.
    std::wcsncpy(lf.lfFaceName, OWL::TDefaultGUIFont::GetLogFont().lfFaceName, LF_FACESIZE - 1);
    out.Font = std::make_unique<OWL::TFont>(lf);

    // Measure the new font, not whatever the context had selected.
    out.Metrics = TEXTMETRICW{};
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, out.Font->GetHandle());
    ::GetTextMetricsW(dc, &out.Metrics);
}

std::unique_ptr<OWL::TFont> CreateDefaultGuiFont(OWL::TDC& dc, bool bold)
{
    FontAndMetrics record;
    CreateDefaultGuiFont(record, dc, bold);
    return std::move(record.Font);
}

void CreateDialogFont(std::unique_ptr<OWL::TFont>& out, OWL::TDC& dc, int points, int escapement)
{
    int height = PointsToHeight(dc, ResolvePoints(points));
    // Bitmap fonts are no use at an angle, so any escapement demands TrueType even on a raster
    // display; other devices demand it at every angle.
    BYTE precision = (escapement != 0 || !IsRasterDisplay(dc)) ? OUT_TT_ONLY_PRECIS : OUT_DEFAULT_PRECIS;
    out = std::make_unique<OWL::TFont>(kDialogFace, height, 0, escapement, escapement, FW_NORMAL,
                                       static_cast<BYTE>(VARIABLE_PITCH | FF_SWISS), false, false, false,
                                       static_cast<BYTE>(DEFAULT_CHARSET), precision);
}

LOGFONTW MakeDialogLogFont(HDC dc, int points, bool bold, bool underline, int escapement)
{
    return WithDC(dc, [&](HDC use) {
        LOGFONTW lf{};
        lf.lfHeight = PointsToHeight(use, ResolvePoints(points));
        lf.lfEscapement = escapement;
        lf.lfOrientation = escapement;
        lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        lf.lfUnderline = underline ? TRUE : FALSE;
        lf.lfCharSet = DEFAULT_CHARSET;
        lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
        lf.lfOutPrecision =
            (escapement != 0 || !IsRasterDisplay(use)) ? OUT_TT_ONLY_PRECIS : OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        std::wcsncpy(lf.lfFaceName, kDialogFace, LF_FACESIZE - 1);
        return lf;
    });
}

void CreateDialogLogFont(std::unique_ptr<OWL::TFont>& out, HDC dc, int points, bool bold, bool underline)
{
    out = std::make_unique<OWL::TFont>(MakeDialogLogFont(dc, points, bold, underline, 0));
}

void CreateDialogLogFont(std::unique_ptr<OWL::TFont>& out, HDC dc, int points, bool bold, bool,
                         bool underline)
{
    CreateDialogLogFont(out, dc, points, bold, underline);
}

bool CreateRotatedDialogFont(HDC dc, HFONT& out, int points, int escapement)
{
    // A handle already in out is overwritten, not deleted, whereas the unique_ptr variants free
    // the font they held.
    LOGFONTW lf = MakeDialogLogFont(dc, points, false, false, escapement);
    out = ::CreateFontIndirectW(&lf);
    return true;
}

} // namespace KVT
