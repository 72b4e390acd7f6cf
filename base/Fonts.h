#pragma once
// Fonts sized for a device context: the default GUI face at 10 points and
// "MS Shell Dlg 2" at a given size (12 points by default for Chinese and
// Japanese user interfaces, 10 otherwise).
#include "platform/owl/DC.h"
#include "platform/owl/Font.h"

#include <windows.h>

#include <memory>

namespace KVT {

// A font with the metrics it has on the device context it was made for.
struct FontAndMetrics
{
    std::unique_ptr<OWL::TFont> Font;
    TEXTMETRICW Metrics{};
};

// The point size that the dialog font functions use for 0: 12 when the
// application's user-interface language is Chinese or Japanese, else 10.
int DefaultDialogPointSize();

// Font height in logical units of the context's mapping for a size in points.
int PointsToHeight(HDC dc, int points);

// The default GUI face at 10 points, measured on dc with the new font.
// The two trailing arguments of the printing callers play no part.
void CreateDefaultGuiFont(FontAndMetrics& out, OWL::TDC& dc, bool bold, int = 0, int = 0);
std::unique_ptr<OWL::TFont> CreateDefaultGuiFont(OWL::TDC& dc, bool bold);

// "MS Shell Dlg 2", rotated by escapement (tenths of a degree).
void CreateDialogFont(std::unique_ptr<OWL::TFont>& out, OWL::TDC& dc, int points, int escapement);

// "MS Shell Dlg 2" on dc, or on the screen when dc is null.
void CreateDialogLogFont(std::unique_ptr<OWL::TFont>& out, HDC dc, int points, bool bold, bool underline);
void CreateDialogLogFont(std::unique_ptr<OWL::TFont>& out, HDC dc, int points, bool bold, bool unused,
                         bool underline);
LOGFONTW MakeDialogLogFont(HDC dc, int points, bool bold, bool underline, int escapement);

// A rotated "MS Shell Dlg 2" as a raw handle that the caller deletes; always true.
bool CreateRotatedDialogFont(HDC dc, HFONT& out, int points, int escapement);

} // namespace KVT
