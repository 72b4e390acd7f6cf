/*
 * Draws a push button with a glyph and a caption, in the visual theme's look when a theme opens
 * and in a plain 3D look otherwise. The mouse, key and timer handlers keep the hover, click and
 * tooltip flags and ask for repaints; PaintFace turns the base's state bits into a theme state,
 * and PaintContent draws glyph and text over either face. mUnthemed, set at set-up and revised on
 * a theme change or a failed open, picks the branch in handlers and painters alike. In the themed
 * look biFocus doubles as the hover mark.
 */
#include "controls/BmpTxtButton.h"

#include "base/SystemInfo.h"
#include "platform/owl/BtnBitmap.h"
#include "platform/owl/MemoryDC.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/System.h"
#include "platform/owl/UIBorder.h"
#include "platform/owl/UIFace.h"

#include <uxtheme.h>
#include <vsstyle.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

namespace KVTControls {

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(TBmpTxtButton, OWL::TGlyphButton)
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
    EV_WM_KEYUP,
    EV_WM_KEYDOWN,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_MOUSELEAVE,
    EV_WM_TIMER,
    EV_WM_THEMECHANGED,
    EV_WM_RBUTTONDOWN,
    EV_WM_MBUTTONDOWN,
    EV_WM_CANCELMODE,
    EV_WM_KILLFOCUS,
    EV_WM_ENABLE,
END_RESPONSE_TABLE;
// clang-format on

namespace {

// Format of the caption: DT_CENTER | DT_VCENTER | DT_WORDBREAK.
constexpr UINT kCaptionFormat = 21;
// Opaque RGB (192, 192, 192), the colour that PaintDisabledGlyph turns transparent in glyphs
// without alpha.
constexpr Gdiplus::ARGB kLightGrey = 0xFFC0C0C0;

// Grey weights of the disabled look, the same for the red, green and blue outputs.
struct DisabledWeights
{
    // Weight of the red input and, equally, of the green one.
    float rg;
    float b;
};

// Gives about 0.223 for red and green and 0.246 for blue, so white sums to about 0.69 before the
// matrix in PaintDisabledGlyph adds its constant.
DisabledWeights Weights()
{
    const double angle = 0.6632251157578453;
    return {static_cast<float>(0.4 * std::cos(angle) * std::cos(std::numbers::pi / 4)),
            static_cast<float>(0.4 * std::sin(angle))};
}

// A bitmap of the cel's size and depth holding a copy of the cel.
OWL::TGdiHandle<HBITMAP> CopyCel(const OWL::TCelArray& cels, int cel, void** bits)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = cels.CelSize().cx;
    // A negative height makes the rows run from the top down, so the first pixel in memory is the
    // top-left one and the positive stride in PaintDisabledGlyph fits.
    info.bmiHeader.biHeight = -cels.CelSize().cy;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(cels.BitsPerPixel());
    info.bmiHeader.biCompression = BI_RGB;
    OWL::TGdiHandle<HBITMAP> copy(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0));
    if (!copy)
        return copy;
    OWL::TMemoryDC from;
    OWL::TMemoryDC to;
    from.SelectObject(cels.GetBitmap());
    // Takes the copy out of this device context on return: a bitmap can be selected into only one
    // at a time, and PaintContent selects it into another.
    OWL::TSavedDC saved(to);
    ::SelectObject(to, copy.Get());
    const OWL::TRect r = cels.CelRect(cel);
    ::BitBlt(to, 0, 0, r.Width(), r.Height(), from, r.left, r.top, SRCCOPY);
    return copy;
}

std::wstring WithoutAmpersands(std::wstring text)
{
    std::erase(text, L'&');
    return text;
}

} // namespace

// True on NT for major versions above 5 and for exactly 5.1. Elsewhere the callers never try to
// open a theme and take the plain look.
bool ThemesSupported()
{
    const OSVERSIONINFOW& v = KVT::GetSystemInfoCached().Version;
    return v.dwPlatformId == VER_PLATFORM_WIN32_NT &&
           (v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion == 1));
}

TBmpTxtButton::TBmpTxtButton(OWL::TWindow* parent, int resId, TType type, OWL::TModule* module,
                             const KVT::String& tooltipText)
    : OWL::TGlyphButton(parent, resId, type, module), mTooltipText(tooltipText)
{
}

TBmpTxtButton::TBmpTxtButton(OWL::TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h,
                             TType type, bool isDefault, OWL::TModule* module, const KVT::String& tooltipText)
    : OWL::TGlyphButton(parent, id, text, x, y, w, h, type, isDefault, module), mTooltipText(tooltipText)
{
}

TBmpTxtButton::~TBmpTxtButton()
{
    // The popup was made with this button as its parent, so it goes while the button is still
    // whole.
    mTooltip.reset();
}

void TBmpTxtButton::SetGlyphBitmap(int resId)
{
    SetGlyph(new OWL::TBtnBitmap(GetModule()->GetHandle(), resId, OWL::TBtnBitmap::DefaultFaceColor), gtUp,
             true);
    if (Handle)
        Invalidate(true);
}

void TBmpTxtButton::SetupWindow()
{
    if (ThemesSupported())
        mTheme.Reset(::OpenThemeData(Handle, mThemeClass));
    // Only the starting choice: PaintFace opens a handle of its own at each themed paint and
    // switches to the plain look if that fails.
    mUnthemed = !mTheme;
    mHover = mClicked = mKeyboardFocus = mTrackingMouse = mTooltipShown = false;
    mTooltipElapsed = 0;
    ModifyStyle(0, kSetupStyleBits, 0);
    OWL::TGlyphButton::SetupWindow();
}

OWL::TResult TBmpTxtButton::EvThemeChanged(OWL::TParam1, OWL::TParam2)
{
    mTheme.Reset();
    if (ThemesSupported()) {
        mTheme.Reset(::OpenThemeData(Handle, mThemeClass));
        mUnthemed = false; // the face painter falls back when it cannot open one
    } else {
        mUnthemed = true;
    }
    return 0;
}

// Leaves mTooltipShown to the caller. While it stays set, mouse moves do not start the timer
// again, so a tooltip dismissed by a key or by the right or middle button stays away until the
// pointer leaves. A left press clears the flag.
void TBmpTxtButton::CancelTooltip()
{
    KillTimer(mTimerId);
    mTooltip.reset();
}

void TBmpTxtButton::EvMouseMove(UINT modKeys, const OWL::TPoint& point)
{
    // A leave request is good for one WM_MOUSELEAVE. EvMouseLeave clears the flag, so the next
    // move asks again.
    if (!mTrackingMouse) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, Handle, 0};
        ::TrackMouseEvent(&track);
        mTrackingMouse = true;
    }
    if (!mTooltipShown && !mTooltipText.IsEmpty()) {
        if (mClicked) {
            OWL::TGlyphButton::EvMouseMove(modKeys, point);
            return;
        }
        // Restarted on every move: the first tick comes once the mouse has rested.
        mTimerId = SetTimer(kTooltipTimer, kTooltipPeriod);
    }
    // After a click the hover logic rests until the pointer leaves, which is when EvMouseLeave
    // clears mClicked.
    if (mClicked) {
        OWL::TGlyphButton::EvMouseMove(modKeys, point);
        return;
    }
    // Moves from outside the client area arrive too while the button holds the capture.
    const bool inside = GetClientRect().Contains(point);
    if (!mUnthemed) {
        if (inside)
            Enter();
        else if (mHover)
            Leave();
    } else if (inside && !mHover) {
        mHover = true;
    } else if (!inside && mHover) {
        // No repaint for the hover itself, which the plain face does not show; only a pushed
        // button dragged off is let up.
        mHover = false;
        if (IsSet(biPushed))
            SendMessage(BM_SETSTATE, 0, 0);
    }
}

void TBmpTxtButton::EvLButtonDown(UINT modKeys, const OWL::TPoint& point)
{
    OWL::TGlyphButton::EvLButtonDown(modKeys, point);
    // With the capture held, the release reaches EvLButtonUp even when the pointer has left the
    // button.
    OWL::TakeCapture(mCapture, Handle);
    if (!mTooltipText.IsEmpty() && mTooltipShown) {
        CancelTooltip();
        mTooltipShown = false;
    }
    // A press may come without a move before it. Were the flag unset, dragging off would skip the
    // branch that lets the button up.
    mHover = true;
    Invalidate(true);
}

// Does not pass the message to the base class, so the click is sent from here. It needs the
// capture, which shows that a press began on this button, and a release inside the client area.
void TBmpTxtButton::EvLButtonUp(UINT, const OWL::TPoint& point)
{
    if (::GetCapture() == Handle) {
        // The button goes up before the parent hears of the click, so it is not left pushed while
        // the parent handles it.
        SendMessage(BM_SETSTATE, 0, 0);
        if (GetClientRect().Contains(point))
            SendNotification(BN_CLICKED);
    }
    mCapture.Reset();
    mClicked = true;
    Invalidate(true);
}

// The first release gave the capture back, so neither this call nor the release after it sends
// BN_CLICKED: a double-click counts as one click.
void TBmpTxtButton::EvLButtonDblClk(UINT modKeys, const OWL::TPoint& point)
{
    // The second press of a double-click is no press: it only ends the click.
    EvLButtonUp(modKeys, point);
}

void TBmpTxtButton::EvKeyUp(UINT key, UINT repeatCount, UINT flags)
{
    OWL::TGlyphButton::EvKeyUp(key, repeatCount, flags);
    // Tabbing into the button sends it only the key's release, as the press went to the control
    // that had the focus before. It is the sign that the focus came from the keyboard.
    if (key == VK_TAB) {
        mKeyboardFocus = true;
        Clear(biDefault);
    }
    Invalidate(true);
}

void TBmpTxtButton::EvKeyDown(UINT key, UINT repeatCount, UINT flags)
{
    OWL::TGlyphButton::EvKeyDown(key, repeatCount, flags);
    if (!mTooltipText.IsEmpty())
        CancelTooltip();
    Invalidate(true);
}

void TBmpTxtButton::EvMouseLeave()
{
    if (!mTooltipText.IsEmpty()) {
        CancelTooltip();
        mTooltipShown = false;
    }
    if (mHover)
        Leave();
    mTrackingMouse = false;
    mClicked = false;
}

void TBmpTxtButton::EvTimer(UINT_PTR)
{
    // A press or click since the last move ends the wait without showing anything.
    if (IsSet(biPushed) || mClicked) {
        CancelTooltip();
        return;
    }
    if (mTooltipText.IsEmpty())
        return;
    // Counts from the first tick, the one that shows the popup. Were the period 500 and the limit
    // 5000, the tenth tick would reach 5000 and pass, and the eleventh would close the popup.
    mTooltipElapsed += static_cast<int>(kTooltipPeriod);
    if (mTooltipElapsed > mTooltipMaxTime) {
        KillTimer(mTimerId);
        mTooltipElapsed = 0;
        // mTooltipShown stays set, so the popup does not come back while the mouse remains on the
        // button.
        mTooltip.reset();
        return;
    }
    if (mTooltipShown)
        return;
    mTooltipShown = true;
    POINT cursor{};
    ::GetCursorPos(&cursor);
    mTooltip.reset();
    mTooltip = std::make_unique<KVT::Popup>(
        this, OWL::TPoint(cursor.x + kTooltipOffsetX, cursor.y + kTooltipOffsetY), mTooltipText);
}

void TBmpTxtButton::EvRButtonDown(UINT, const OWL::TPoint&)
{
    DefaultProcessing();
    if (!mTooltipText.IsEmpty())
        CancelTooltip();
}

void TBmpTxtButton::EvMButtonDown(UINT, const OWL::TPoint&)
{
    DefaultProcessing();
    if (!mTooltipText.IsEmpty())
        CancelTooltip();
}

void TBmpTxtButton::Enter()
{
    // Called for each move inside the button; returning here spares a repaint every time.
    if (mHover)
        return;
    mHover = true;
    // The handler is called directly and not through SetFocus, so the keyboard focus stays where
    // it is.
    OWL::TGlyphButton::EvSetFocus(Handle); // the focus bit is the hot mark of the themed face
    Invalidate(true);
}

void TBmpTxtButton::Leave()
{
    mHover = false;
    if (IsSet(biPushed))
        SendMessage(BM_SETSTATE, 0, 0);
    Clear(biFocus);
    // Tested again because the message above normally clears the bit; this catches a button still
    // pushed after it.
    if (IsSet(biPushed))
        ReleaseButton();
    Invalidate(true);
}

// Only a plain button of class BUTTON gets a border. rect then shrinks to the border's inside, so
// what is painted next leaves the border alone.
void TBmpTxtButton::PaintFrame(OWL::TDC& dc, OWL::TRect& rect)
{
    if (!mUnthemed || std::wstring(mThemeClass) != L"BUTTON")
        return;
    const OWL::TUIBorder border(rect, IsSet(biPushed) ? OWL::TUIBorder::ButtonDn : OWL::TUIBorder::ButtonUp);
    border.Paint(dc);
    rect = border.GetClientRect();
}

void TBmpTxtButton::PaintDefaultRect(OWL::TDC& dc, OWL::TRect& rect)
{
    // The themed face shows a default button through PBS_DEFAULTED instead.
    if (mUnthemed)
        OWL::TGlyphButton::PaintDefaultRect(dc, rect);
}

void TBmpTxtButton::PaintFace(OWL::TDC& dc, const OWL::TRect& rect)
{
    if (mUnthemed) {
        PaintPlainFace(dc, rect);
        return;
    }
    const OWL::TThemeHandle theme(::OpenThemeData(Handle, mThemeClass));
    if (!theme) {
        // From here on the handlers take their plain branches too, until a theme change clears the
        // flag.
        mUnthemed = true;
        PaintPlainFace(dc, rect);
        return;
    }
    // The first match wins: a default button that is pressed under the pointer is drawn pressed,
    // and a disabled one is disabled whatever else is set.
    const int state = IsSet(biDisabled)  ? PBS_DISABLED
                      : IsSet(biPushed)  ? PBS_PRESSED
                      : IsSet(biFocus)   ? PBS_HOT
                      : IsSet(biDefault) ? PBS_DEFAULTED
                                         : PBS_NORMAL;
    // The parent's background goes first, as a themed button may have see-through corners.
    OWL::TRect area(rect);
    ::DrawThemeParentBackground(Handle, dc, &area);
    ::DrawThemeBackground(theme.Get(), dc, BP_PUSHBUTTON, state, &rect, nullptr);
    PaintContent(dc, rect, true);
}

void TBmpTxtButton::PaintPlainFace(OWL::TDC& dc, const OWL::TRect& rect)
{
    dc.FillSolidRect(rect, OWL::TColor::Sys3dFace);
    PaintContent(dc, rect, false);
}

void TBmpTxtButton::PaintFocusRect(OWL::TDC& dc, const OWL::TRect& rect)
{
    // Negative values shrink: an 80 x 24 face gives a 76 x 20 rectangle in the plain look and 74 x
    // 18 in the themed one.
    const int inset = mUnthemed ? -2 : -3;
    const OWL::TRect r = rect.InflatedBy(inset, inset);
    ::DrawFocusRect(dc, &r);
    // Good for one paint: the next repaint of a themed face has no focus rectangle unless Tab is
    // released here again.
    mKeyboardFocus = false;
}

void TBmpTxtButton::PaintContent(OWL::TDC& dc, const OWL::TRect& face, bool themed)
{
    if (!GetCelArray())
        BuildCelArray();
    const OWL::TCelArray* cels = GetCelArray();
    const bool pushed = IsSet(biPushed);
    const bool disabled = IsSet(biDisabled);

    int cel = -1;
    OWL::TRect glyph;
    if (cels && IsSet(biShowGlyph)) {
        // Cel 1 is the pressed picture and 2 the disabled one, each used only when its bit says
        // that it exists; otherwise the normal cel 0 serves. -1 means no glyph.
        cel = pushed && IsSet(biGPressed) ? 1 : disabled && IsSet(biGDisabled) ? 2 : 0;
        glyph = OWL::TRect(OWL::TPoint(0, 0), cels->CelSize());
    }

    std::wstring caption;
    if (IsSet(biShowText)) {
        // One more character for the terminator that GetWindowTextW writes; the resize then cuts
        // the string to the length really copied.
        std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(Handle)) + 1, L'\0');
        text.resize(
            static_cast<size_t>(::GetWindowTextW(Handle, text.data(), static_cast<int>(text.size()))));
        caption = WithoutAmpersands(text);
    }
    OWL::TSavedDC saved(dc);
    std::unique_ptr<OWL::TFont> defaultFont;
    OWL::TRect textRect;
    int measuredHeight = 0;
    if (!caption.empty()) {
        // The button's own font, then the parent's, then the default GUI font. It must be selected
        // before the text is measured.
        HFONT font = GetFont();
        if (!font)
            font = reinterpret_cast<HFONT>(::SendMessageW(GetParentH(), WM_GETFONT, 0, 0));
        if (!font) {
            defaultFont = std::make_unique<OWL::TFont>(OWL::TDefaultGUIFont2::GetLogFont());
            font = defaultFont->GetHandle();
        }
        ::SelectObject(dc, font);
        // The caption wraps in the width the glyph leaves: a face of 80 and a glyph of 16 give 64.
        // The large height is only room for measuring.
        textRect = OWL::TRect(0, 0, std::max(0, face.Width() - glyph.Width()), 32767);
        dc.DrawText(caption.c_str(), -1, textRect, DT_CALCRECT | DT_WORDBREAK);
        measuredHeight = textRect.Height();
    }
    const OWL::TColor textColour = !disabled                 ? OWL::TColor::SysBtnText
                                   : OWL::TSystem::Has3dUI() ? OWL::TColor::Sys3dShadow
                                                             : OWL::TColor::SysGrayText;
    if (!textRect.IsEmpty() || !glyph.IsEmpty())
        LayoutTextGlyph(face, textRect, glyph);
    // The plain face shows a press by moving its content one pixel down and right. A pressed cel
    // stays in place, being a picture of that state already.
    if (!themed && pushed) {
        if (cel != 1)
            glyph.Offset(1, 1);
        textRect.Offset(1, 1);
    }
    // Gives back the height the layout cut off and centres the text on the face: 26 high on a face
    // from 0 to 24, it runs from 12 - 13 = -1 to 25.
    if (themed && measuredHeight > textRect.Height()) {
        textRect.top =
            (face.top + face.bottom) / 2 - static_cast<int>(std::floor(measuredHeight * 0.5 + 0.5));
        textRect.bottom = textRect.top + measuredHeight;
    }

    if (cel >= 0) {
        void* bits = nullptr;
        const OWL::TGdiHandle<HBITMAP> copy = CopyCel(*cels, cel, &bits);
        if (copy && !disabled) {
            OWL::TMemoryDC source;
            OWL::TSavedDC selection(source);
            ::SelectObject(source, copy.Get());
            // The cel's own top-left pixel names the transparent colour, so every pixel of that
            // colour disappears, inside the picture too.
            const COLORREF transparent = ::GetPixel(source, 0, 0);
            ::TransparentBlt(dc, glyph.left, glyph.top, glyph.Width(), glyph.Height(), source, 0, 0,
                             glyph.Width(), glyph.Height(), transparent);
        } else if (copy) {
            PaintDisabledGlyph(dc, copy.Get(), cels->BitsPerPixel(), glyph);
        }
    }

    if (!caption.empty()) {
        if (disabled && OWL::TSystem::Has3dUI()) {
            const OWL::TUIFace etched(textRect, caption, OWL::TColor::None);
            etched.Paint(dc, kCaptionFormat, OWL::TUIFace::Disabled, false, false, OWL::TColor::Sys3dHilight);
        } else {
            const OWL::TSavedDC saved(dc);
            ::SetBkMode(dc, TRANSPARENT);
            ::SetTextColor(dc, textColour.GetValue());
            // DT_VCENTER works only together with DT_SINGLELINE, so the vertical place comes from
            // textRect alone.
            dc.DrawText(caption.c_str(), -1, textRect, kCaptionFormat);
        }
    }

    // Hovering sets biFocus on a themed button, so there the rectangle also needs the Tab mark.
    if (IsSet(biFocus) && (!themed || mKeyboardFocus))
        PaintFocusRect(dc, face);
}

void TBmpTxtButton::PaintDisabledGlyph(OWL::TDC& dc, HBITMAP cel, int bitsPerPixel, const OWL::TRect& glyph)
{
    // A 32-bit glyph with any alpha is premultiplied ARGB; anything else is opaque RGB.
    std::unique_ptr<Gdiplus::Bitmap> image;
    DIBSECTION dib{};
    // GetObjectW fills a whole DIBSECTION only for a DIB section; other bitmaps give a smaller
    // size and take the opaque path.
    if (bitsPerPixel == 32 && ::GetObjectW(cel, sizeof(dib), &dib) == sizeof(dib) && dib.dsBm.bmBits) {
        ::GdiFlush();
        // GDI batches its drawing, so the copy into the cel had to be flushed before its memory is
        // read. The count relies on glyph having the cel's size and on 32-bit rows having no
        // padding.
        const auto* pixels = static_cast<const uint32_t*>(dib.dsBm.bmBits);
        const size_t count = static_cast<size_t>(glyph.Width()) * glyph.Height();
        if (std::any_of(pixels, pixels + count, [](uint32_t p) { return (p >> 24) != 0; }))
            image =
                std::make_unique<Gdiplus::Bitmap>(glyph.Width(), glyph.Height(), dib.dsBm.bmWidthBytes,
                                                  PixelFormat32bppPARGB, static_cast<BYTE*>(dib.dsBm.bmBits));
    }
    if (!image)
        image = std::make_unique<Gdiplus::Bitmap>(cel, nullptr);
    if (image->GetLastStatus() != Gdiplus::Ok)
        return;

    Gdiplus::ImageAttributes attributes;
    // A glyph with alpha brings its own transparency; in the others exactly light grey is taken
    // for background.
    if (image->GetPixelFormat() != PixelFormat32bppPARGB) {
        Gdiplus::ColorMap lightGreyGoes{Gdiplus::Color(kLightGrey), Gdiplus::Color(0, 0, 0, 0)};
        attributes.SetRemapTable(1, &lightGreyGoes, Gdiplus::ColorAdjustTypeBitmap);
    }
    const DisabledWeights w = Weights();
    // Rows are inputs and columns outputs; the last row adds 0.4 to each colour and the fourth
    // keeps alpha. Black becomes 0.4, or 102 of 255, pure blue about 0.65, or 165, and white
    // passes 1 and is cut to 255.
    Gdiplus::ColorMatrix grey = {{{w.rg, w.rg, w.rg, 0, 0},
                                  {w.rg, w.rg, w.rg, 0, 0},
                                  {w.b, w.b, w.b, 0, 0},
                                  {0, 0, 0, 1, 0},
                                  {0.4f, 0.4f, 0.4f, 0, 1}}};
    attributes.SetColorMatrix(&grey, Gdiplus::ColorMatrixFlagsDefault, Gdiplus::ColorAdjustTypeBitmap);
    Gdiplus::Graphics graphics(dc.GetHDC());
    const Gdiplus::Rect target(glyph.left, glyph.top, glyph.Width(), glyph.Height());
    // Source and target have the same size in pixels, so the image's resolution cannot scale it.
    graphics.DrawImage(image.get(), target, 0, 0, glyph.Width(), glyph.Height(), Gdiplus::UnitPixel,
                       &attributes);
}

} // namespace KVTControls
