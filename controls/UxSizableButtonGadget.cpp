/*
 * Draws and runs a themed push button that shows a glyph, a text or both at the window's DPI.
 * Sizes are kept in design units for 96 DPI and scaled when they are used; SetBounds derives the
 * glyph's position, which PaintFace later relies on. Mouse handlers set bits in mMouseState and
 * invalidate, and the next themed paint turns those bits, with Enabled and State, into a theme
 * state. Images load lazily while measuring or painting, and an SVG is loaded again when its scale
 * is out of date. Created opens the theme, as that needs the gadget's window.
 */
#include "controls/UxSizableButtonGadget.h"

#include "base/UxThemeDLL.h"
#include "controls/BmpTxtButton.h"
#include "controls/GadgetLayout.h"
#include "controls/GdiPlusBitmapResource.h"
#include "controls/GdiPlusBitmapSVGResource.h"
#include "controls/UxSizableButtonGadgetEnabler.h"
#include "controls/UxThemeUIFace.h"
#include "platform/owl/CommandEnabler.h"
#include "platform/owl/GadgetWindow.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/System.h"
#include "platform/owl/UIFace.h"

#include <vsstyle.h>

#include <cmath>

using KVTLinkingUtils::UxThemeDLL;

namespace {

UINT_PTR ResourceValue(const OWL::TResId& id)
{
    return reinterpret_cast<UINT_PTR>(id.GetPointerRepresentation());
}

// The image of the resource at the scales: SVG at the exact pixel size of the design size when
// there is one, else a PNG copied into an independent premultiplied image, else a bitmap.
std::unique_ptr<Gdiplus::Bitmap> LoadGlyphImage(const OWL::TResId& resource, OWL::TSize design, double scaleX,
                                                double scaleY, HINSTANCE module, bool& fromSvg)
{
    fromSvg = false;
    if (resource.IsNull())
        return nullptr;
    // Without a positive design size there are no target pixels for an SVG, so loading starts at
    // the PNG; a failed SVG load falls through to it too.
    if (design.cx > 0 && design.cy > 0) {
        const OWL::TSize pixels = KVT::ScaleDesign(design, scaleX, scaleY);
        if (pixels.cx > 0 && pixels.cy > 0) {
            TGdiPlusBitmapSVGResource svg;
            if (svg.Load(ResourceValue(resource), SIZE{pixels.cx, pixels.cy}, module)) {
                fromSvg = true;
                return svg.TakeBitmap();
            }
        }
    }
    TGdiPlusBitmapResource png;
    if (png.Load(ResourceValue(resource), L"PNG", module)) {
        Gdiplus::Bitmap* source = png.GetBitmap();
        const INT w = static_cast<INT>(source->GetWidth());
        const INT h = static_cast<INT>(source->GetHeight());
        // The PNG loader is a local object, so its bitmap cannot be handed out; the copy outlives
        // it.
        auto copy = std::make_unique<Gdiplus::Bitmap>(w, h, PixelFormat32bppPARGB);
        if (copy->GetLastStatus() != Gdiplus::Ok)
            return nullptr;
        Gdiplus::Graphics graphics(copy.get());
        graphics.SetCompositingMode(Gdiplus::CompositingModeSourceCopy);
        if (graphics.DrawImage(source, 0, 0, w, h) != Gdiplus::Ok)
            return nullptr;
        return copy;
    }
    std::unique_ptr<Gdiplus::Bitmap> bitmap(Gdiplus::Bitmap::FromResource(module, resource));
    if (!bitmap || bitmap->GetLastStatus() != Gdiplus::Ok)
        return nullptr;
    return bitmap;
}

} // namespace

UxSizableButtonGadget::UxSizableButtonGadget(int id, OWL::TResId glyph, TType type, OWL::TSize designSize,
                                             OWL::TResId downGlyph)
    : UxSizableButtonGadget(id, glyph, sBitmap, type, 4, designSize, downGlyph)
{
}

// The swapped first two parameters pick this overload; it differs from the one above in passing 0
// instead of 4 for numChars and in setting FlagGlyphFirst.
UxSizableButtonGadget::UxSizableButtonGadget(OWL::TResId glyph, int id, TType type, OWL::TSize designSize,
                                             OWL::TResId downGlyph)
    : UxSizableButtonGadget(id, glyph, sBitmap, type, 0, designSize, downGlyph)
{
    SetFlag(FlagGlyphFirst);
}

UxSizableButtonGadget::UxSizableButtonGadget(int id, OWL::TResId glyph, TStyle style, TType type,
                                             unsigned numChars, OWL::TSize designSize, OWL::TResId downGlyph)
    : OWL::TButtonTextGadget(id, glyph, nullptr, style, type, true, Up, false, numChars), LowPriorityTimer(0),
      mDesignSize(designSize), mDownResId(downGlyph), mHasDownResId(!downGlyph.IsNull())
{
    StartUp();
}

UxSizableButtonGadget::~UxSizableButtonGadget()
{
    CloseTheme();
    mDownGlyph.reset();
    mGlyph.reset();
}

void UxSizableButtonGadget::StartUp()
{
    // GDI+ runs while mGdiplus lives. Our window layer has no application main window to open
    // the theme against; it opens when the gadget's window is made (Created).
    UpdateGlyphSize();
}

void UxSizableButtonGadget::OpenTheme(HWND window)
{
    CloseTheme();
    mTheme.Reset(UxThemeDLL::OpenThemeData(window, L"BUTTON"));
}

void UxSizableButtonGadget::CloseTheme()
{
    mTheme.Reset();
}

LPCWSTR UxSizableButtonGadget::GetGadgetClassName() const
{
    return L"UxSizableButtonGadget";
}

KVT::DpiPair UxSizableButtonGadget::GetDpi() const
{
    return KVT::GetDpiForWindow(Window ? Window->GetHandle() : nullptr);
}

SYSTEMTIME UxSizableButtonGadget::GetPulseTime() const
{
    SYSTEMTIME now{};
    ::GetSystemTime(&now);
    return now;
}

HINSTANCE UxSizableButtonGadget::GetGlyphModule() const
{
    if (Window && Window->GetModule())
        return Window->GetModule()->GetHandle();
    return OWL::GetGlobalModule().GetHandle();
}

bool UxSizableButtonGadget::UpdateGlyphs()
{
    const KVT::DpiPair dpi = GetDpi();
    const double sx = dpi.x / 96.0;
    const double sy = dpi.y / 96.0;
    const HINSTANCE module = GetGlyphModule();
    // Only an SVG image depends on the scale: one made at 96 DPI (1.0) is loaded again at 144 DPI
    // (144 / 96 = 1.5), while a PNG or bitmap stays. If the reload fails, the old image and its
    // scales are kept, so the next call tries again.
    if (!mGlyph || (mGlyphFromSvg && (sx != mGlyphScaleX || sy != mGlyphScaleY))) {
        bool fromSvg = false;
        if (auto image = LoadGlyphImage(ResId, mDesignSize, sx, sy, module, fromSvg)) {
            mGlyph = std::move(image);
            mGlyphFromSvg = fromSvg;
            if (fromSvg) {
                // The design size, not the pixel size, is stored, because ScaledGlyphSize applies
                // the DPI itself; storing scaled pixels would enlarge the glyph twice.
                mGlyphSize = mDesignSize;
                mGlyphScaleX = sx;
                mGlyphScaleY = sy;
            } else {
                mGlyphScaleX = mGlyphScaleY = 0;
                UpdateGlyphSize();
            }
        }
    }
    // The down image leaves mGlyphSize alone; both images are drawn into a rectangle of the normal
    // glyph's size.
    if (mHasDownResId && (!mDownGlyph || (mDownFromSvg && (sx != mDownScaleX || sy != mDownScaleY)))) {
        bool fromSvg = false;
        if (auto image = LoadGlyphImage(mDownResId, mDesignSize, sx, sy, module, fromSvg)) {
            mDownGlyph = std::move(image);
            mDownFromSvg = fromSvg;
            mDownScaleX = fromSvg ? sx : 0;
            mDownScaleY = fromSvg ? sy : 0;
        }
    }
    return mGlyph != nullptr;
}

OWL::TSize UxSizableButtonGadget::ScaledGlyphSize() const
{
    const KVT::DpiPair dpi = GetDpi();
    return KVT::ScaleDesign(mGlyphSize, dpi.x / 96.0, dpi.y / 96.0);
}

// Takes the image's pixels as design units, so ScaledGlyphSize scales them by 1.5 at 144 DPI;
// without an image the former size stays.
void UxSizableButtonGadget::UpdateGlyphSize()
{
    if (mGlyph)
        mGlyphSize = OWL::TSize(static_cast<int>(mGlyph->GetWidth()), static_cast<int>(mGlyph->GetHeight()));
}

void UxSizableButtonGadget::GetDesiredGlyphSize(OWL::TSize& size)
{
    KVT::GadgetSizing sizing;
    sizing.hasGlyph = UpdateGlyphs();
    TGadget::GetDesiredSize(sizing.base);
    sizing.shrinkWidth = ShrinkWrapWidth;
    sizing.shrinkHeight = ShrinkWrapHeight;
    sizing.style = sBitmap;
    sizing.glyph = mGlyphSize;
    const KVT::DpiPair dpi = GetDpi();
    sizing.scaleX = dpi.x / 96.0;
    sizing.scaleY = dpi.y / 96.0;
    size = KVT::DesiredGadgetSize(sizing);
}

void UxSizableButtonGadget::GetDesiredSize(OWL::TSize& size)
{
    if (!Visible) {
        size = OWL::TSize(0, 0);
        return;
    }
    KVT::GadgetSizing sizing;
    // UpdateGlyphs runs before mGlyphSize is read below, since a first load may change that size.
    sizing.hasGlyph = (Style & sBitmap) && UpdateGlyphs();
    TGadget::GetDesiredSize(sizing.base);
    sizing.shrinkWidth = ShrinkWrapWidth;
    sizing.shrinkHeight = ShrinkWrapHeight;
    sizing.style = Style;
    sizing.layoutStyle = LayoutStyle;
    sizing.glyph = mGlyphSize;
    if (Style & sText)
        GetTextSize(sizing.text);
    const KVT::DpiPair dpi = GetDpi();
    sizing.scaleX = dpi.x / 96.0;
    sizing.scaleY = dpi.y / 96.0;
    sizing.extra = mExtraDesignSize;
    size = KVT::DesiredGadgetSize(sizing);
}

void UxSizableButtonGadget::GetTextSize(OWL::TSize& size)
{
    OWL::TButtonTextGadget::GetTextSize(size);
}

void UxSizableButtonGadget::Layout(OWL::TRect& faceRect, OWL::TRect& textRect, OWL::TRect& btnRect)
{
    OWL::TSize text;
    if (Style == sBitmapText)
        GetTextSize(text);
    const KVT::DpiPair dpi = GetDpi();
    const OWL::TSize gap = KVT::ScaleDesign(OWL::TSize(2, 2), dpi.x / 96.0, dpi.y / 96.0);
    const KVT::FaceLayout layout =
        KVT::LayoutFace(faceRect, Style, LayoutStyle, text, ScaledGlyphSize().cx, gap);
    textRect = layout.text;
    btnRect = layout.glyph;
}

// BitmapOrigin is stored here and read by PaintFace, so whatever changes the glyph size must come
// through here again, as SetGlyphImage does. For text and glyph together, the centring in the
// whole face is replaced by one in the glyph's part.
void UxSizableButtonGadget::SetBounds(const OWL::TRect& bounds)
{
    TGadget::SetBounds(bounds);
    if (!(Style & sBitmap))
        return;
    OWL::TRect inner = GetInnerRect();
    const OWL::TSize scaled = ScaledGlyphSize();
    BitmapOrigin = KVT::CentredGlyphOrigin(inner, scaled);
    if (Style == sBitmapText) {
        OWL::TRect textRect;
        OWL::TRect glyphRect;
        Layout(inner, textRect, glyphRect);
        BitmapOrigin = KVT::CentredGlyphOrigin(glyphRect, scaled);
    }
}

// Coordinates are relative to the gadget: the destination's origin is its top-left corner, which
// SetGlyphImage imitates with a viewport shift when it paints outside this method.
void UxSizableButtonGadget::Paint(OWL::TDC& dc)
{
    if (!Visible)
        return;
    OWL::TRect inner = GetInnerRect();
    OWL::TRect textRect;
    OWL::TRect glyphRect;
    Layout(inner, textRect, glyphRect);
    const int w = Bounds.Width();
    const int h = Bounds.Height();
    // Double-buffered over what the destination shows now, so the parent's background stays.
    const OWL::TGdiHandle<HBITMAP> buffer(::CreateCompatibleBitmap(dc, w, h));
    const OWL::TCreatedDCHandle memoryHandle(::CreateCompatibleDC(dc));
    if (!buffer || !memoryHandle)
        return;
    OWL::TDC memory(memoryHandle.Get());
    memory.SelectObject(buffer.Get());
    ::BitBlt(memory, 0, 0, w, h, dc, 0, 0, SRCCOPY);
    PaintBorder(memory);
    if (Style & sText)
        PaintText(memory, textRect, Text);
    if (Style & sBitmap)
        PaintFace(memory, glyphRect);
    ::BitBlt(dc, 0, 0, w, h, memory, 0, 0, SRCCOPY);
    // GDI does not delete a bitmap that is still selected into a device context, so it is taken
    // out before the handles go.
    memory.RestoreBitmap();
}

void UxSizableButtonGadget::PaintBorder(OWL::TDC& dc)
{
    if (mTheme)
        PaintThemedBackground(dc, OWL::TRect(0, 0, Bounds.Width(), Bounds.Height()));
    else
        OWL::TButtonGadget::PaintBorder(dc);
}

// Picks the state in order of precedence: disabled, pressed, hot, normal. It also updates
// mMouseState, so calling it is not free of effects.
int UxSizableButtonGadget::ThemeState()
{
    if (Enabled) {
        mMouseState &= ~kPaintedDisabled;
    } else {
        mMouseState |= kPaintedDisabled;
        // MouseLeave ignores a disabled gadget and would leave this bit set; clearing it here
        // keeps the button from showing hot when it is enabled again.
        mMouseState &= ~kMouseHot;
    }
    if (!Enabled)
        return PBS_DISABLED;
    if (State == Down || (mMouseState & kMouseDown))
        return PBS_PRESSED;
    if (mMouseState & kMouseHot)
        return PBS_HOT;
    return PBS_NORMAL;
}

// The fill stays 2 pixels inside each edge, so the border remains visible: a rectangle of 80 by 24
// at (0, 0) gives 76 by 20 at (2, 2).
void UxSizableButtonGadget::FillOverlay(OWL::TDC& dc, const OWL::TRect& rect, Gdiplus::ARGB colour)
{
    Gdiplus::Graphics graphics(dc.GetHDC());
    Gdiplus::SolidBrush brush{Gdiplus::Color(colour)};
    graphics.FillRectangle(&brush, rect.left + 2, rect.top + 2, rect.Width() - 4, rect.Height() - 4);
}

void UxSizableButtonGadget::PaintThemedBackground(OWL::TDC& dc, const OWL::TRect& rect)
{
    const int state = ThemeState();
    if (Window && Window->GetHandle())
        UxThemeDLL::DrawThemeParentBackground(Window->GetHandle(), dc, &rect);
    UxThemeDLL::DrawThemeBackground(mTheme.Get(), dc, BP_PUSHBUTTON, state, &rect, nullptr);
    if (Enabled && (State == Down || (mMouseState & kMouseDown))) {
        FillOverlay(dc, rect, kPressedOverlay);
    } else if (mAttentionMode & 3) {
        // Reached only when the button is not pressed, so pressing wins over the pulse. The alpha
        // moves into the top byte of the ARGB value, 0x40 << 24 being 0x40000000, and is then
        // combined with the colour.
        FillOverlay(dc, rect,
                    (static_cast<Gdiplus::ARGB>(KVT::PulseAlpha(GetPulseTime())) << 24) | kAttentionColour);
    }
}

void UxSizableButtonGadget::PaintText(OWL::TDC& dc, OWL::TRect& rect, const std::wstring& text)
{
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, GetTextFont());
    if (Enabled)
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
    else
        ::SetTextColor(dc, ::GetSysColor(OWL::TSystem::Has3dUI() ? COLOR_BTNHIGHLIGHT : COLOR_GRAYTEXT));
    UINT format = DT_SINGLELINE | DT_NOCLIP | DT_END_ELLIPSIS;
    if (Align == aCenter)
        format |= DT_CENTER;
    else if (Align == aRight)
        format |= DT_RIGHT;
    if (LayoutStyle >= lTextLeft && LayoutStyle <= lTextBottom)
        format |= DT_VCENTER;
    int state = OWL::TUIFace::Normal;
    if (!Enabled)
        state = OWL::TSystem::Has3dUI() ? OWL::TUIFace::Disabled : OWL::TUIFace::Normal;
    else if (State == Indeterminate)
        state = OWL::TUIFace::Indeterm;
    else if (State == Down)
        state = OWL::TUIFace::Down;
    ::SetBkMode(dc, TRANSPARENT);
    UxThemeUIFace(rect, text.c_str(), format).Paint(dc, rect, state, 1.0);
}

void UxSizableButtonGadget::PaintFace(OWL::TDC& dc, const OWL::TRect& rect)
{
    // With no normal glyph nothing is drawn, even if there is a down image; the first load happens
    // while measuring, not here. UpdateGlyphs picks up a DPI change since then.
    if (!mGlyph || !UpdateGlyphs())
        return;
    const OWL::TSize scaled = ScaledGlyphSize();
    const KVT::DpiPair dpi = GetDpi();
    Gdiplus::Bitmap* image = mDownGlyph && State == Down ? mDownGlyph.get() : mGlyph.get();
    OWL::TRect destination(BitmapOrigin.x, BitmapOrigin.y, BitmapOrigin.x + scaled.cx,
                           BitmapOrigin.y + scaled.cy);
    int state = OWL::TUIFace::Normal;
    if (!Enabled) {
        state = OWL::TUIFace::Disabled;
    } else if (State == Indeterminate) {
        state = OWL::TUIFace::Indeterm;
    } else if (State == Down) {
        if (Window && (Window->GetFlatStyle() & OWL::TGadgetWindow::FlatStandard)) {
            // Under the mouse, a flat button shows that it is down by shifting the glyph one pixel
            // right and down, not by the Down state.
            if (MouseIn) {
                destination.Offset(1, 1);
                state = OWL::TUIFace::Normal;
            } else {
                state = Window->GetGadgetAtMouse() == this ? OWL::TUIFace::Normal : OWL::TUIFace::Down;
            }
        } else {
            state = Pressed ? OWL::TUIFace::Normal : OWL::TUIFace::Down;
        }
    }
    UxThemeUIFace(rect, image).Paint(dc, destination, state, dpi.x / 96.0);
}

// Swaps in the caller's image and hands the previous one back with ownership. For another value of
// which, null is returned and the image handed in is destroyed with the parameter.
std::unique_ptr<Gdiplus::Bitmap>
UxSizableButtonGadget::SetGlyphImage(int which, std::unique_ptr<Gdiplus::Bitmap> image, OWL::TSize size)
{
    std::unique_ptr<Gdiplus::Bitmap> previous;
    const OWL::TSize before = mGlyphSize;
    if (which == kNormalGlyph) {
        previous = std::exchange(mGlyph, std::move(image));
        // Marked as not from SVG, so that UpdateGlyphs does not replace the caller's image when
        // the DPI changes. A null image is different: the next UpdateGlyphs tries the resource
        // again.
        mGlyphFromSvg = false;
        mGlyphScaleX = mGlyphScaleY = 0;
        if (size.cx >= 1 && size.cy >= 1)
            mGlyphSize = size;
        else
            UpdateGlyphSize();
    } else if (which == kDownGlyph) {
        previous = std::exchange(mDownGlyph, std::move(image));
    } else {
        return nullptr;
    }
    if (!Window || !Window->GetHandle())
        return previous;
    // A new size moves the glyph, so the origin is worked out again; SetBounds with the present
    // bounds does that.
    if (mGlyphSize != before) {
        SetBounds(Bounds);
        Invalidate(true);
    } else if (Style & sBitmap) {
        // Only the face changed: paint it at once.
        OWL::TRect inner = GetInnerRect();
        OWL::TRect textRect;
        OWL::TRect glyphRect;
        Layout(inner, textRect, glyphRect);
        const OWL::TWindowDCHandle client(::GetDC(Window->GetHandle()));
        OWL::TDC dc(client.Get());
        // Declared after the window DC's handle, so it is destroyed first and restores the DC
        // before the handle goes.
        const OWL::TSavedDC saved(dc);
        ::SetViewportOrgEx(dc, Bounds.left, Bounds.top, nullptr);
        PaintFace(dc, glyphRect);
    }
    return previous;
}

void UxSizableButtonGadget::CommandEnable()
{
    if (!Window || !Window->GetHandle())
        return;
    UxSizableButtonGadgetEnabler enabler(*this, Window->GetHandle());
    // SendMessage returns only after the message was handled, so the enabler may live on the
    // stack.
    Window->SendMessage(OWL::WM_COMMAND_ENABLE, 0, reinterpret_cast<LPARAM>(&enabler));
}

// The old handle is closed first; when themes have been turned off it stays empty, and PaintBorder
// falls back to the unthemed border.
void UxSizableButtonGadget::SysColorChange()
{
    CloseTheme();
    if (UxThemeDLL::IsAppThemed() && UxThemeDLL::IsThemeActive() && Window)
        mTheme.Reset(UxThemeDLL::OpenThemeData(Window->GetHandle(), L"BUTTON"));
}

void UxSizableButtonGadget::Created()
{
    OWL::TButtonTextGadget::Created();
    if (!mTheme && KVTControls::ThemesSupported() && Window && Window->GetHandle())
        OpenTheme(Window->GetHandle());
}

void UxSizableButtonGadget::MouseEnter(UINT modKeys, const OWL::TPoint& point)
{
    OWL::TButtonGadget::MouseEnter(modKeys, point);
    if (Enabled) {
        mMouseState |= kMouseHot;
        Invalidate(true);
    }
}

void UxSizableButtonGadget::MouseLeave(UINT modKeys, const OWL::TPoint& point)
{
    OWL::TButtonGadget::MouseLeave(modKeys, point);
    if (Enabled) {
        mMouseState &= ~kMouseHot;
        Invalidate(true);
    }
}

void UxSizableButtonGadget::LButtonDown(UINT modKeys, const OWL::TPoint& point)
{
    OWL::TButtonGadget::LButtonDown(modKeys, point);
    // Hot goes when the button is pressed, and LButtonUp does not bring it back; the next
    // MouseEnter does.
    mMouseState &= ~kMouseHot;
    mMouseState |= kMouseDown;
    Invalidate(true);
}

void UxSizableButtonGadget::LButtonUp(UINT modKeys, const OWL::TPoint& point)
{
    OWL::TButtonGadget::LButtonUp(modKeys, point);
    mMouseState &= ~kMouseDown;
    Invalidate(true);
}

// Calls TGadget directly, passing over whatever the button classes between do with the right
// button.
void UxSizableButtonGadget::RButtonUp(UINT modKeys, const OWL::TPoint& point)
{
    OWL::TGadget::RButtonUp(modKeys, point);
}

void UxSizableButtonGadget::StartAttention()
{
    mAttentionMode = 3;
    // Each tick only asks for a repaint; the pulse's strength comes from the clock at paint time,
    // not from a tick count.
    Start(kAttentionTick);
}

void UxSizableButtonGadget::StopAttention()
{
    mAttentionMode = 0;
    Stop();
    Invalidate(true);
}

void UxSizableButtonGadget::OnTimer()
{
    Invalidate(true);
    // WM_PAINT comes only when the queue is otherwise empty; painting at once keeps the pulse
    // moving while other messages arrive.
    if (Window && Window->GetHandle())
        Window->UpdateWindow();
}
