#pragma once
#include "platform/owl/GdiObject.h"

#include <string>

namespace OWL {

class TFont : public TGdiObject
{
public:
    explicit TFont(LPCWSTR faceName, int height = 0, int width = 0, int escapement = 0, int orientation = 0,
                   int weight = FW_NORMAL, BYTE pitchAndFamily = DEFAULT_PITCH | FF_DONTCARE,
                   BYTE italic = false, BYTE underline = false, BYTE strikeout = false,
                   BYTE charSet = DEFAULT_CHARSET, BYTE outputPrecision = OUT_DEFAULT_PRECIS,
                   BYTE clipPrecision = CLIP_DEFAULT_PRECIS, BYTE quality = DEFAULT_QUALITY);
    explicit TFont(const LOGFONTW& logFont) { Attach(::CreateFontIndirectW(&logFont), "font"); }
    explicit TFont(HFONT handle, bool autoDelete = false) : TGdiObject(handle, autoDelete) {}

    HFONT GetHandle() const { return static_cast<HFONT>(Handle); }
    operator HFONT() const { return GetHandle(); }

    bool GetObject(LOGFONTW& logFont) const { return TGdiObject::GetObject(sizeof(logFont), &logFont) != 0; }
    LOGFONTW GetObject() const
    {
        LOGFONTW lf{};
        GetObject(lf);
        return lf;
    }
    int GetHeight() const { return GetObject().lfHeight; }
    std::wstring GetFaceName() const { return GetObject().lfFaceName; }

    // Height and average width of the font measured on a screen context.
    TEXTMETRICW GetTextMetrics() const;
};

// The font of message texts in dialogs, as the system settings give it.
class TDefaultGUIFont : public TFont
{
public:
    TDefaultGUIFont();
    static LOGFONTW GetLogFont();
};

// The font of gadget windows: the default GUI face, at the given point size
// on the screen (the system's size when 0).
class TGadgetWindowFont : public TFont
{
public:
    explicit TGadgetWindowFont(int pointSize = 0, bool bold = false, bool italic = false);

private:
    static LOGFONTW Make(int pointSize, bool bold, bool italic);
};

// The names these fonts have in the library version whose classes the module uses.
using TDefaultGUIFont2 = TDefaultGUIFont;
using TGadgetWindowFont2 = TGadgetWindowFont;

} // namespace OWL
