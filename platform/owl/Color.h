/*
 * Packs a colour into one 32-bit value whose top byte says how to read the rest: zero for plain
 * RGB, a flag for a system index, and two whole values kept as special markers. Values come from
 * the constructors or FromSysIndex, and each read of a channel or a COLORREF goes through
 * GetValue, which asks Windows only for system indices. Comparison works on the packed value and
 * looks nothing up.
 */
#pragma once
#include <windows.h>

#include <cstdint>

namespace OWL {

// A colour: an RGB value, a system colour index (resolved when the value is
// read, so it follows the system's settings) or one of the special values.
class TColor
{
public:
    static constexpr uint32_t kSysFlag = 0x80000000u;
    static constexpr uint32_t kNoneValue = 0xFF000000u;
    static constexpr uint32_t kTransparentValue = 0xFE000000u;
    static constexpr uint32_t kKindBits = 0xFF000000u; // the top byte tells the kind of colour

    constexpr TColor() : mValue(0) {}
    constexpr TColor(COLORREF value) : mValue(value) {}
    // Each channel keeps its low 8 bits, with red lowest as in a COLORREF: (255, 128, 0) packs to
    // 0x000080FF, and a channel of 256 wraps to 0.
    constexpr TColor(int r, int g, int b)
        : mValue(static_cast<uint32_t>(r & 0xFF) | (static_cast<uint32_t>(g & 0xFF) << 8) |
                 (static_cast<uint32_t>(b & 0xFF) << 16))
    {
    }

    static constexpr TColor FromSysIndex(int index)
    {
        // COLOR_BTNFACE is 15, so it packs to 0x8000000F: the top byte 0x80 marks the kind and
        // Index gives 15 back.
        return TColor(kSysFlag | static_cast<uint32_t>(index));
    }

    bool IsSysColor() const { return (mValue & kKindBits) == kSysFlag; }
    // GetValue returns these two markers unchanged, so code that gives them a meaning has to test
    // for them before it reads an RGB value.
    bool IsSpecialColor() const { return mValue == kNoneValue || mValue == kTransparentValue; }
    int Index() const { return static_cast<int>(mValue & 0xFFFF); }

    // The RGB value, a system colour looked up now.
    COLORREF GetValue() const { return IsSysColor() ? ::GetSysColor(Index()) : mValue; }
    operator COLORREF() const { return GetValue(); }
    uint8_t Red() const { return GetRValue(GetValue()); }
    uint8_t Green() const { return GetGValue(GetValue()); }
    uint8_t Blue() const { return GetBValue(GetValue()); }

    // Sys3dFace equals SysBtnFace, as both hold COLOR_BTNFACE, but neither equals a plain RGB
    // value that looks the same on screen.
    bool operator==(const TColor& o) const { return mValue == o.mValue; }
    bool operator!=(const TColor& o) const { return mValue != o.mValue; }

    static const TColor Black, White, LtGray, Gray, LtRed, LtGreen, LtBlue, LtYellow, None, Transparent;
    static const TColor SysBtnText, Sys3dShadow, Sys3dFace, Sys3dHilight, SysGrayText, SysWindow,
        SysWindowText, SysInfoBk, SysInfoText, SysHighlight, SysHighlightText, SysBtnFace;

private:
    uint32_t mValue;
};

// The constants are defined after the class because an object of the class needs the complete
// type; inline lets many sources include the header.
inline const TColor TColor::Black(0, 0, 0);
inline const TColor TColor::White(255, 255, 255);
inline const TColor TColor::LtGray(192, 192, 192);
inline const TColor TColor::Gray(128, 128, 128);
inline const TColor TColor::LtRed(255, 0, 0);
inline const TColor TColor::LtGreen(0, 255, 0);
inline const TColor TColor::LtBlue(0, 0, 255);
inline const TColor TColor::LtYellow(255, 255, 0);
inline const TColor TColor::None(static_cast<COLORREF>(kNoneValue));
inline const TColor TColor::Transparent(static_cast<COLORREF>(kTransparentValue));
inline const TColor TColor::SysBtnText = TColor::FromSysIndex(COLOR_BTNTEXT);
inline const TColor TColor::Sys3dShadow = TColor::FromSysIndex(COLOR_BTNSHADOW);
inline const TColor TColor::Sys3dFace = TColor::FromSysIndex(COLOR_BTNFACE);
inline const TColor TColor::Sys3dHilight = TColor::FromSysIndex(COLOR_BTNHIGHLIGHT);
inline const TColor TColor::SysGrayText = TColor::FromSysIndex(COLOR_GRAYTEXT);
inline const TColor TColor::SysWindow = TColor::FromSysIndex(COLOR_WINDOW);
inline const TColor TColor::SysWindowText = TColor::FromSysIndex(COLOR_WINDOWTEXT);
inline const TColor TColor::SysInfoBk = TColor::FromSysIndex(COLOR_INFOBK);
inline const TColor TColor::SysInfoText = TColor::FromSysIndex(COLOR_INFOTEXT);
inline const TColor TColor::SysHighlight = TColor::FromSysIndex(COLOR_HIGHLIGHT);
inline const TColor TColor::SysHighlightText = TColor::FromSysIndex(COLOR_HIGHLIGHTTEXT);
inline const TColor TColor::SysBtnFace = TColor::FromSysIndex(COLOR_BTNFACE);

} // namespace OWL
