/*
 * Paints an event's circle with its optional guide line and label, and answers hit tests, popups
 * and flashes from the same geometry. The circle's rectangle comes from CommentMarkerRect by way
 * of the virtual GetMarkerRect, scaled with the dpi of a reference context. Drawing and flashing
 * go through GetBoundsRect, hit testing and the popup straight to GetMarkerRect, so a subclass
 * that overrides only GetBoundsRect changes the first pair and not the second. Positions arrive
 * with each call in CommentDrawInfo; the object itself contributes the text, label flags and fill
 * colour.
 */
#include "hostclient/EventCommentBase.h"

#include "hostclient/DPIFontMap.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <algorithm>
#include <cmath>

namespace {

double DpiFactor(int dpi)
{
    // Below 96 dpi the factor stays 1, so nothing shrinks under its normal size.
    return std::max(1.0, dpi / 96.0);
}

double DpiFactor(HDC referenceDC)
{
    return DpiFactor(::GetDeviceCaps(referenceDC, LOGPIXELSX));
}

} // namespace

RECT CommentMarkerRect(LONG x, LONG topY, int dpi)
{
    // At 96 dpi a is 3 and the square 7 pixels wide; at 144 dpi 4.5 is cut to 4 and it is 9 wide.
    // The width 2a + 1 is odd, which centres the circle on x, as right and bottom are exclusive.
    const LONG a = static_cast<LONG>(std::trunc(3.0 * DpiFactor(dpi)));
    return RECT{x - a, topY, x + a + 1, topY + 2 * a + 1};
}

HRESULT EventCommentBase::Draw(HDC dc, HDC referenceDC, const CommentDrawInfo* info)
{
    if (!dc || !info)
        return E_POINTER;
    // No exception may leave a COM method, so any that drawing throws becomes E_FAIL.
    try {
        const LONG y = (info->flags & kCommentUseAlternativeY) ? info->alternativeY : info->traceY;
        if (mLabelFlags != 0 && (info->flags & kCommentDrawLabel) && !mText.IsEmpty()) {
            const DPI_FONT& font = GetDPIFont(dc, ::GetDeviceCaps(dc, LOGPIXELSX));
            // The rotated text runs upwards from the trace, left of the marker's vertical.
            OWL::TSavedDC saved(dc);
            ::SelectObject(dc, font.rotatedFont->GetHandle());
            ::SetTextColor(dc, 0);
            ::SetTextAlign(dc, TA_LEFT | TA_TOP);
            ::TextOutW(dc, info->x - font.rotatedHeight - 2, y - 1, mText.CStr(), mText.Length());
        }
        // The marker comes after the label and therefore lies on top where they meet. Without a
        // reference context the target supplies the dpi itself.
        DrawMarker(dc, referenceDC ? referenceDC : dc, *info);
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

void EventCommentBase::DrawMarker(HDC dc, HDC referenceDC, const CommentDrawInfo& info)
{
    // The guide ends at the trace unless an alternative y is both flagged and above 0.
    LONG y = info.traceY;
    if ((info.flags & kCommentUseAlternativeY) && info.alternativeY > 0)
        y = info.alternativeY;

    if (info.flags & (kCommentDrawGuide | kCommentDrawGuide2)) {
        // On the screen itself every other pixel; elsewhere (printing, previews) a dotted
        // geometric pen that scales with the resolution.
        const bool screen = dc == referenceDC && (::GetDeviceCaps(dc, TECHNOLOGY) & 1);
        const LOGBRUSH brush{BS_SOLID, RGB(0xC0, 0xC0, 0xC0), 0};
        // A cosmetic pen must have width 1. The geometric one takes the whole part of the dpi
        // factor, for instance 6 at 600 dpi (6.25), and never less than 1. The pen is declared
        // outside the saved context's scope, so it is deleted only after that has ended; GDI does
        // not delete a pen that is still selected.
        const OWL::TGdiHandle<HPEN> pen(
            screen
                ? ::ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &brush, 0, nullptr)
                : ::ExtCreatePen(PS_GEOMETRIC | PS_DOT,
                                 static_cast<DWORD>(std::trunc(DpiFactor(referenceDC))), &brush, 0, nullptr));
        if (pen) {
            OWL::TSavedDC saved(dc);
            ::SelectObject(dc, pen.Get());
            ::MoveToEx(dc, info.x, info.topY, nullptr);
            ::LineTo(dc, info.x, y);
        }
    }

    const OWL::TGdiHandle<HBRUSH> brush(
        ::CreateSolidBrush(GetFillColour((info.flags & kCommentFillBlack) != 0)));
    // Declared after the brush and so destroyed before it, for the same reason as with the pen.
    // The black outline pen is a stock object and needs no deletion.
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    RECT r{};
    GetBoundsRect(dc, referenceDC, info, &r);
    if (brush)
        ::SelectObject(dc, brush.Get());
    ::Ellipse(dc, r.left, r.top, r.right, r.bottom);
}

HRESULT EventCommentBase::HitTest(HDC dc, const CommentDrawInfo* info, POINT point, LONG, LONG* hitCode)
{
    if (!info)
        return E_POINTER;
    RECT r{};
    GetMarkerRect(dc, dc, *info, &r);
    // The whole square counts as a hit, the corners outside the circle included, but not its right
    // and bottom edges.
    const bool inside = ::PtInRect(&r, point) != FALSE;
    if (hitCode)
        *hitCode = inside ? 4 : 0;
    return inside ? S_OK : S_FALSE;
}

HRESULT EventCommentBase::ShowPopupAtMarker(HWND window, const CommentDrawInfo* info,
                                            IAutoKVTString* timeText, ICommentPopupWindow** popup,
                                            LONG unused)
{
    if (!info)
        return E_POINTER;
    // The inner block gives the window's context back before the popup is shown; it is needed only
    // for the dpi.
    RECT r{};
    {
        const OWL::TWindowDCHandle dc(::GetDC(window));
        GetMarkerRect(dc.Get(), dc.Get(), *info, &r);
    }
    return ShowCommentPopup(window, info, timeText, popup, unused, &r);
}

HRESULT EventCommentBase::FlashIfVisible(HWND window, const CommentDrawInfo* info, ULONG durationMs)
{
    if (!info)
        return E_POINTER;
    WINDOWPLACEMENT placement{};
    // GetWindowPlacement requires the length to be set beforehand. A window that is neither normal
    // nor maximised, such as a minimised one, is no error: the flash is skipped with S_OK.
    placement.length = sizeof(placement);
    if (!::GetWindowPlacement(window, &placement) ||
        (placement.showCmd != SW_SHOWNORMAL && placement.showCmd != SW_SHOWMAXIMIZED))
        return S_OK;
    RECT marker{};
    {
        const OWL::TWindowDCHandle dc(::GetDC(window));
        GetBoundsRect(dc.Get(), dc.Get(), *info, &marker);
    }
    // The flash spans from 50 pixels outside the marker on each side to the marker itself: 107
    // pixels down to 7 at 96 dpi.
    RECT big = marker;
    ::InflateRect(&big, 50, 50);
    // Only when nothing covers the marker.
    POINT p{info->x, info->topY};
    ::ClientToScreen(window, &p);
    // Only the marker's top centre point is tested, and a child window lying there counts as
    // covering it too.
    if (::WindowFromPoint(p) == window)
        FlashEllipse(window, &big, &marker, durationMs);
    return S_OK;
}

HRESULT EventCommentBase::GetLabelFlags(LONG* flags)
{
    if (flags)
        *flags = mLabelFlags;
    return S_OK;
}

COLORREF EventCommentBase::GetFillColour(bool black)
{
    return black ? 0 : mFillColour;
}

void EventCommentBase::GetBoundsRect(HDC dc, HDC referenceDC, const CommentDrawInfo& info, RECT* out)
{
    GetMarkerRect(dc, referenceDC, info, out);
}

void EventCommentBase::GetMarkerRect(HDC, HDC referenceDC, const CommentDrawInfo& info, RECT* out)
{
    if (!out)
        return;
    *out = CommentMarkerRect(info.x, info.topY, ::GetDeviceCaps(referenceDC, LOGPIXELSX));
}
