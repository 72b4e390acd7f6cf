/*
 * Runs a push button from a set of state bits: mouse, keyboard, focus, enable and button messages
 * change the bits and invalidate, and Paint draws what the bits say. Painting goes from the frame
 * to the default frame to the face, the first two shrinking the rectangle that the next one gets.
 * SetGlyph drops the cel array, and the next PaintFace builds it again from the glyphs. A mouse
 * press holds the capture until ReleaseButton ends it; the parent hears of a click through
 * SendNotification.
 */
#include "platform/owl/GlyphButton.h"

#include "platform/owl/MemoryDC.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UIBorder.h"

#include <algorithm>
#include <string>

namespace OWL {

DEFINE_RESPONSE_TABLE1(TGlyphButton, TButton)
EV_WM_LBUTTONDOWN, EV_WM_LBUTTONDBLCLK, EV_WM_LBUTTONUP, EV_WM_MOUSEMOVE, EV_WM_KEYDOWN, EV_WM_KEYUP,
    EV_WM_SETFOCUS, EV_WM_KILLFOCUS, EV_WM_ENABLE, EV_WM_CANCELMODE, EV_WM_ERASEBKGND,
    EV_MESSAGE(WM_GETDLGCODE, EvGetDlgCode), EV_MESSAGE(WM_SETFONT, EvSetFont),
    EV_MESSAGE(WM_GETFONT, EvGetFont), EV_MESSAGE(WM_SETTEXT, EvSetText), EV_MESSAGE(BM_SETSTATE, BmSetState),
    EV_MESSAGE(BM_GETSTATE, BmGetState), EV_MESSAGE(BM_SETSTYLE, BmSetStyle),
    EV_MESSAGE(BM_CLICK, BmClick), EV_WM_PAINT, END_RESPONSE_TABLE;

TGlyphButton::TGlyphButton(TWindow* parent, int id, LPCWSTR text, int x, int y, int w, int h, TType type,
                           bool isDefault, TModule* module)
    : TButton(parent, id, text, x, y, w, h, isDefault, module), Type(type)
{
    if (isDefault)
        Set(biDefault);
}

// No default flag is passed here: SetupWindow reads it from the style of the window once that
// exists.
TGlyphButton::TGlyphButton(TWindow* parent, int resourceId, TType type, TModule* module)
    : TButton(parent, resourceId, module), Type(type)
{
}

TGlyphButton::~TGlyphButton()
{
    for (TGlyph& glyph : Glyphs)
        DeleteGlyph(glyph);
}

void TGlyphButton::DeleteGlyph(TGlyph& glyph)
{
    if (glyph.AutoDelete)
        delete glyph.Bitmap;
    glyph = TGlyph{};
}

// Setting the bitmap that is already there keeps it and only updates autoDelete; deleting it first
// would store a dangling pointer. A null bitmap removes the picture and, for the pushed and
// disabled states, the bit that lets PaintFace choose that cel.
void TGlyphButton::SetGlyph(TBitmap* bitmap, TGlyphType type, bool autoDelete)
{
    TGlyph& glyph = Glyphs[type];
    if (glyph.Bitmap != bitmap)
        DeleteGlyph(glyph);
    glyph = TGlyph{bitmap, autoDelete};
    if (type == gtDown)
        bitmap ? Set(biGPressed) : Clear(biGPressed);
    if (type == gtDisabled)
        bitmap ? Set(biGDisabled) : Clear(biGDisabled);
    CelArray.reset();
}

void TGlyphButton::GetWindowClass(WNDCLASSW& wc)
{
    TButton::GetWindowClass(wc);
    // A system colour stands in for a brush handle as its index plus one.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
}

void TGlyphButton::SetupWindow()
{
    TButton::SetupWindow();
    if ((GetStyle() & 0x0F) == BS_DEFPUSHBUTTON)
        Set(biDefault);
    // EvEnable reports only later changes, so a window created disabled has to be noticed here.
    if (!::IsWindowEnabled(Handle))
        Set(biDisabled);
}

TResult TGlyphButton::DefWindowProc(TMsgId msg, TParam1 p1, TParam2 p2)
{
    return Handle ? ::DefWindowProcW(Handle, msg, p1, p2) : 0;
}

// Ignores the update rectangle and repaints the whole client area, which EvEraseBkgnd relies on.
void TGlyphButton::Paint(TDC& dc, bool, TRect&)
{
    TRect rect = GetClientRect();
    PaintFrame(dc, rect);
    PaintDefaultRect(dc, rect);
    PaintFace(dc, rect);
}

// An empty rectangle takes no room and no gap. In a face from 0 to 100, a glyph 16 wide and a text
// 40 wide make a group of 16 + 4 + 40 = 60, so the glyph starts at 20 and the text at 40.
void TGlyphButton::LayoutTextGlyph(const TRect& faceRect, TRect& textRect, TRect& glyphRect)
{
    const int gap = (!glyphRect.IsEmpty() && !textRect.IsEmpty()) ? 4 : 0;
    const int width = glyphRect.Width() + gap + textRect.Width();
    int x = faceRect.left + (faceRect.Width() - width) / 2;
    const int cy = (faceRect.top + faceRect.bottom) / 2;
    if (!glyphRect.IsEmpty()) {
        glyphRect.MoveTo(x, cy - glyphRect.Height() / 2);
        x += glyphRect.Width() + gap;
    }
    if (!textRect.IsEmpty())
        textRect.MoveTo(x, cy - textRect.Height() / 2);
}

void TGlyphButton::PaintFrame(TDC& dc, TRect& rect)
{
    const TUIBorder border(rect, IsSet(biPushed) ? TUIBorder::ButtonDn : TUIBorder::ButtonUp);
    border.Paint(dc);
    rect = border.GetClientRect();
}

void TGlyphButton::PaintDefaultRect(TDC& dc, TRect& rect)
{
    if (!IsSet(biDefault))
        return;
    ::FrameRect(dc, &rect, static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH)));
    rect.Inflate(-1, -1);
}

void TGlyphButton::PaintFace(TDC& dc, const TRect& rect)
{
    dc.FillSolidRect(rect, TColor::Sys3dFace);
    if (!CelArray)
        BuildCelArray();
    TRect glyph;
    if (CelArray && IsSet(biShowGlyph))
        glyph = TRect(TPoint(0, 0), CelArray->CelSize());
    // One character more than the caption, for the terminator that GetWindowTextW writes; the
    // resize then cuts the string to what was copied.
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(Handle)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(Handle, text.data(), static_cast<int>(text.size()))));
    TSavedDC saved(dc);
    if (Font)
        ::SelectObject(dc, Font);
    TRect textRect;
    if (IsSet(biShowText) && !text.empty()) {
        // The width is fixed so that long captions wrap; the height is only a generous limit,
        // which DT_CALCRECT replaces with the measured one.
        textRect = TRect(0, 0, std::max(0, rect.Width() - glyph.Width()), 32767);
        dc.DrawText(text.c_str(), -1, textRect, DT_CALCRECT | DT_WORDBREAK);
    }
    LayoutTextGlyph(rect, textRect, glyph);
    if (!glyph.IsEmpty()) {
        // Pushed wins over disabled, and a state without its own picture shows cel 0.
        const int cel = IsSet(biPushed) && IsSet(biGPressed)      ? 1
                        : IsSet(biDisabled) && IsSet(biGDisabled) ? 2
                                                                  : 0;
        TMemoryDC cels(dc);
        cels.SelectObject(CelArray->GetBitmap());
        dc.BitBlt(glyph, cels, CelArray->CelRect(cel).TopLeft());
    }
    if (!textRect.IsEmpty()) {
        ::SetBkMode(dc, TRANSPARENT);
        ::SetTextColor(dc, (IsSet(biDisabled) ? TColor::SysGrayText : TColor::SysBtnText).GetValue());
        dc.DrawText(text.c_str(), -1, textRect, DT_CENTER | DT_VCENTER | DT_WORDBREAK);
    }
    if (IsSet(biFocus))
        PaintFocusRect(dc, rect);
}

// DrawFocusRect inverts pixels, so a second call would erase the rectangle; PaintFace fills the
// face first, which gives it a fresh ground each time.
void TGlyphButton::PaintFocusRect(TDC& dc, const TRect& faceRect)
{
    const TRect r = faceRect.InflatedBy(-3, -3);
    ::DrawFocusRect(dc, &r);
}

// Without an up glyph there is no array, and the face shows the caption alone. The up glyph sets
// the cel size and colour depth, and fills in for a missing pushed or disabled picture.
void TGlyphButton::BuildCelArray()
{
    CelArray.reset();
    TBitmap* up = Glyphs[gtUp].Bitmap;
    if (!up)
        return;
    const BITMAP info = up->GetInfo();
    CelArray = std::make_unique<TCelArray>(TSize(info.bmWidth, info.bmHeight), 3, info.bmBitsPixel);
    for (int cel = 0; cel < 3; ++cel) {
        TBitmap* glyph = Glyphs[cel].Bitmap ? Glyphs[cel].Bitmap : up;
        CelArray->SetCel(cel, glyph->GetHandle());
    }
}

void TGlyphButton::SendNotification(int code)
{
    HWND parent = GetParentH();
    // The code goes in the high word. BN_CLICKED is 0, so a click on control 5 sends a wParam of
    // plain 5.
    if (parent)
        ::SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetId(), code), reinterpret_cast<LPARAM>(Handle));
}

void TGlyphButton::EvLButtonDown(UINT, const TPoint&)
{
    if (::GetFocus() != Handle)
        ::SetFocus(Handle);
    TakeCapture(MouseCapture, Handle);
    Set(biPushed);
    Invalidate(false);
}

// The second press of a quick pair arrives as a double click; treated as a press, it gives its own
// click.
void TGlyphButton::EvLButtonDblClk(UINT modKeys, const TPoint& point)
{
    EvLButtonDown(modKeys, point);
}

void TGlyphButton::EvLButtonUp(UINT, const TPoint& point)
{
    if (::GetCapture() != Handle)
        return;
    // Read before ReleaseButton, which clears biPushed. The release comes before the notification
    // because SendMessageW returns only when the parent has handled the click, and the handler
    // should not run with the mouse still captured.
    const bool click = IsSet(biPushed) && GetClientRect().Contains(point);
    ReleaseButton();
    if (click)
        SendNotification(BN_CLICKED);
}

// While captured, the button follows the pointer: dragging out lifts it, dragging back pushes it
// again. It repaints only when the side changes.
void TGlyphButton::EvMouseMove(UINT, const TPoint& point)
{
    if (::GetCapture() != Handle)
        return;
    const bool inside = GetClientRect().Contains(point);
    if (inside != IsSet(biPushed)) {
        inside ? Set(biPushed) : Clear(biPushed);
        Invalidate(false);
    }
}

void TGlyphButton::EvKeyDown(UINT key, UINT, UINT flags)
{
    // A held space bar repeats; only its first press pushes.
    if (key == VK_SPACE && !(flags & KF_REPEAT) && !IsSet(biPushed)) {
        Set(biPushed);
        Invalidate(false);
        return;
    }
    DefaultProcessing();
}

void TGlyphButton::EvKeyUp(UINT key, UINT, UINT)
{
    // A space bar let go clicks only if the button is still pushed; losing the focus in between
    // has cancelled the press.
    if (key == VK_SPACE && IsSet(biPushed)) {
        ReleaseButton();
        SendNotification(BN_CLICKED);
        return;
    }
    DefaultProcessing();
}

void TGlyphButton::EvSetFocus(HWND)
{
    Set(biFocus);
    Invalidate(false);
}

void TGlyphButton::EvKillFocus(HWND)
{
    Clear(biFocus);
    if (IsSet(biPushed))
        ReleaseButton();
    Invalidate(false);
}

// Disabling during a press cancels it without a click: the capture is gone when the mouse button
// comes up.
void TGlyphButton::EvEnable(bool enabled)
{
    if (enabled) {
        Clear(biDisabled);
    } else {
        ReleaseButton();
        Set(biDisabled);
    }
    Invalidate(false);
}

void TGlyphButton::EvCancelMode()
{
    ReleaseButton();
}

bool TGlyphButton::EvEraseBkgnd(HDC)
{
    return true; // the face covers the client area
}

// The dialog manager uses this answer to find the default button and to move that role as the
// focus changes.
TResult TGlyphButton::EvGetDlgCode(TParam1, TParam2)
{
    return DLGC_BUTTON | (IsSet(biDefault) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
}

TResult TGlyphButton::EvSetFont(TParam1 font, TParam2 redraw)
{
    // Only the handle is kept; the button never deletes the font.
    Font = reinterpret_cast<HFONT>(font);
    if (redraw)
        Invalidate(false);
    return 0;
}

TResult TGlyphButton::EvGetFont(TParam1, TParam2)
{
    return reinterpret_cast<TResult>(Font);
}

TResult TGlyphButton::EvSetText(TParam1 p1, TParam2 text)
{
    // The system stores the caption, and PaintFace reads it back from the window. Calling
    // DefWindowProcW directly keeps the button procedure from painting the new text itself.
    const TResult result = ::DefWindowProcW(Handle, WM_SETTEXT, p1, text);
    Invalidate(false);
    return result;
}

// Changes the look only; no click is sent.
TResult TGlyphButton::BmSetState(TParam1 pushed, TParam2)
{
    if ((pushed != 0) != IsSet(biPushed)) {
        pushed ? Set(biPushed) : Clear(biPushed);
        Invalidate(false);
    }
    return 0;
}

TResult TGlyphButton::BmGetState(TParam1, TParam2)
{
    return (IsSet(biPushed) ? BST_PUSHED : 0) | (IsSet(biFocus) ? BST_FOCUS : 0);
}

// The low four bits hold the button type, the same test that SetupWindow makes at creation.
TResult TGlyphButton::BmSetStyle(TParam1 style, TParam2 redraw)
{
    (style & 0x0F) == BS_DEFPUSHBUTTON ? Set(biDefault) : Clear(biDefault);
    if (redraw)
        Invalidate(false);
    return 0;
}

TResult TGlyphButton::BmClick(TParam1, TParam2)
{
    if (!IsSet(biDisabled))
        SendNotification(BN_CLICKED);
    return 0;
}

// Also called when no press is under way, as by EvEnable, so it repaints only if the button was
// pushed.
void TGlyphButton::ReleaseButton()
{
    MouseCapture.Reset();
    if (IsSet(biPushed)) {
        Clear(biPushed);
        Invalidate(false);
    }
}

} // namespace OWL
