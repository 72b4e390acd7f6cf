/*
 * Puts GDI's drawing calls on one handle behind methods that take the library's own types. Most
 * methods forward straight to GDI, turning a BOOL into a bool and resolving a TColor to RGB at the
 * moment of the call. Selection is the part with state: the first object replaced in each kind is
 * remembered, so that the caller's pens, brushes, fonts and bitmaps can be taken out again before
 * they are deleted. Derived classes supply the handle and may override GetDeviceCaps.
 */
#pragma once
// A device context. TDC itself borrows its handle; the derived forms own
// theirs. Objects selected through it are put back when it goes.
#include "platform/owl/Bitmap.h"
#include "platform/owl/Brush.h"
#include "platform/owl/Color.h"
#include "platform/owl/Font.h"
#include "platform/owl/Pen.h"
#include "platform/owl/Rect.h"
#include "platform/owl/Region.h"

#include <windows.h>

#include <cstddef>
#include <string>

namespace OWL {

class TDC
{
public:
    explicit TDC(HDC handle) : Handle(handle) {}
    // A derived class that deletes its handle must call RestoreObjects in its own destructor, as
    // TCreatedDC does, because its members are gone by the time this one runs. The second call
    // then finds the slots empty and does not touch the dead handle.
    virtual ~TDC() { RestoreObjects(); }

    // Copying is barred because two objects would each put back originals in the same context.
    TDC(const TDC&) = delete;
    TDC& operator=(const TDC&) = delete;

    HDC GetHDC() const { return Handle; }
    operator HDC() const { return Handle; }
    bool IsDC() const { return Handle != nullptr; }

    // Selection; the first object of each kind selected is put back by Restore*.
    void SelectObject(const TPen& pen) { Select(pen.GetGdiHandle(), OrgPen); }
    void SelectObject(const TBrush& brush) { Select(brush.GetGdiHandle(), OrgBrush); }
    void SelectObject(const TFont& font) { Select(font.GetGdiHandle(), OrgFont); }
    void SelectObject(const TBitmap& bitmap) { Select(bitmap.GetGdiHandle(), OrgBitmap); }
    // A raw font handle shares its slot with TFont, so mixing the two forms still restores the
    // font that was there first.
    void SelectObject(HFONT font) { Select(font, OrgFont); }
    void SelectObject(HBITMAP bitmap) { Select(bitmap, OrgBitmap); }
    void SelectStockObject(int index);
    void RestorePen() { Restore(OrgPen); }
    void RestoreBrush() { Restore(OrgBrush); }
    void RestoreFont() { Restore(OrgFont); }
    void RestoreBitmap() { Restore(OrgBitmap); }
    void RestoreObjects()
    {
        RestorePen();
        RestoreBrush();
        RestoreFont();
        RestoreBitmap();
    }

    int SaveDC() const { return ::SaveDC(Handle); }
    // An index of -1 goes back to the latest SaveDC; a positive one is the value SaveDC returned,
    // and later saves are dropped with it. The slots for original objects are not changed by this.
    bool RestoreDC(int savedIndex = -1) { return ::RestoreDC(Handle, savedIndex) != FALSE; }

    // Virtual: a preview context answers for the printer it stands for.
    virtual int GetDeviceCaps(int index) const { return ::GetDeviceCaps(Handle, index); }
    bool GetTextMetrics(TEXTMETRICW& metrics) const { return ::GetTextMetricsW(Handle, &metrics) != FALSE; }
    TSize GetWindowExt() const
    {
        // Starts at zero, so a failed call gives an empty size rather than stray values.
        SIZE s{};
        ::GetWindowExtEx(Handle, &s);
        return s;
    }
    TSize GetViewportExt() const
    {
        SIZE s{};
        ::GetViewportExtEx(Handle, &s);
        return s;
    }
    // Gives the previous mode, or 0 when the call fails.
    int SetMapMode(int mode) { return ::SetMapMode(Handle, mode); }
    // Gives the origin it replaces.
    TPoint SetViewportOrg(const TPoint& origin)
    {
        POINT old{};
        ::SetViewportOrgEx(Handle, origin.x, origin.y, &old);
        return old;
    }
    TPoint GetViewportOrg() const
    {
        POINT p{};
        ::GetViewportOrgEx(Handle, &p);
        return p;
    }
    int GetClipBox(TRect& rect) const { return ::GetClipBox(Handle, &rect); }
    // GDI clips to a copy of the region, so the caller may change or delete its own afterwards.
    int SelectClipRgn(const TRegion& region) { return ::SelectClipRgn(Handle, region); }
    // No region: the context draws unclipped again.
    int SelectClipRgn(std::nullptr_t) { return ::SelectClipRgn(Handle, nullptr); }
    // Window origins; each setter gives the origin it replaces.
    TPoint SetWindowOrg(const TPoint& origin)
    {
        POINT old{};
        ::SetWindowOrgEx(Handle, origin.x, origin.y, &old);
        return old;
    }
    TPoint GetWindowOrg() const
    {
        POINT p{};
        ::GetWindowOrgEx(Handle, &p);
        return p;
    }
    // Moves the origin by delta: from (10, 0), a delta of (5, 0) sets (15, 0) and returns (10, 0).
    TPoint OffsetWindowOrg(const TPoint& delta)
    {
        POINT old{};
        ::OffsetWindowOrgEx(Handle, delta.x, delta.y, &old);
        return old;
    }
    // Whether any part of the rectangle (logical units) lies inside the clip region.
    bool RectVisible(const TRect& r) const { return ::RectVisible(Handle, &r) != FALSE; }
    // The new clip region's kind (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR.
    int IntersectClipRect(const TRect& r)
    {
        // This can only narrow the clip region. To widen it again, restore a saved state or select
        // another region.
        return ::IntersectClipRect(Handle, r.left, r.top, r.right, r.bottom);
    }
    // Paths: clipping to a path keeps printer output inside a shape on every device.
    bool BeginPath() { return ::BeginPath(Handle) != FALSE; }
    // SelectClipPath needs a finished path, so the order is BeginPath, the drawing calls, EndPath,
    // then SelectClipPath.
    bool EndPath() { return ::EndPath(Handle) != FALSE; }
    bool SelectClipPath(int mode = RGN_COPY) { return ::SelectClipPath(Handle, mode) != FALSE; }

    int SetPolyFillMode(int mode) { return ::SetPolyFillMode(Handle, mode); }

    // A system colour is resolved here, so the context keeps that RGB value even if the system's
    // settings change later. The result is the previous colour.
    TColor SetTextColor(const TColor& c) { return ::SetTextColor(Handle, c.GetValue()); }
    TColor SetBkColor(const TColor& c) { return ::SetBkColor(Handle, c.GetValue()); }
    int SetBkMode(int mode) { return ::SetBkMode(Handle, mode); }
    UINT SetTextAlign(UINT flags) { return ::SetTextAlign(Handle, flags); }
    int SetROP2(int mode) { return ::SetROP2(Handle, mode); }

    bool TextOut(int x, int y, const std::wstring& text)
    {
        return TextOut(x, y, text.c_str(), static_cast<int>(text.size()));
    }
    bool TextOut(int x, int y, LPCWSTR text, int count = -1);
    bool ExtTextOut(int x, int y, UINT options, const TRect* rect, LPCWSTR text, int count,
                    const int* dx = nullptr)
    {
        // The count is passed on as it is; unlike TextOut, a negative one is not replaced by the
        // text's length.
        return ::ExtTextOutW(Handle, x, y, options, rect, text, static_cast<UINT>(count), dx) != FALSE;
    }
    int DrawText(LPCWSTR text, int count, TRect& rect, UINT format)
    {
        // The rectangle is not const because DT_CALCRECT makes the call measure the text and write
        // the needed size into it instead of drawing.
        return ::DrawTextW(Handle, text, count, &rect, format);
    }
    TSize GetTextExtent(LPCWSTR text, int count) const;
    TSize GetTextExtent(const std::wstring& text) const
    {
        return GetTextExtent(text.c_str(), static_cast<int>(text.size()));
    }

    bool MoveTo(int x, int y) { return ::MoveToEx(Handle, x, y, nullptr) != FALSE; }
    bool MoveTo(const TPoint& p) { return MoveTo(p.x, p.y); }
    // The line stops short of its end point, and the current position moves there, so joined
    // segments do not draw a shared point twice.
    bool LineTo(int x, int y) { return ::LineTo(Handle, x, y) != FALSE; }
    bool LineTo(const TPoint& p) { return LineTo(p.x, p.y); }
    bool Polyline(const TPoint* points, int count) { return ::Polyline(Handle, points, count) != FALSE; }
    // counts[i] points of points make the i-th polyline.
    bool PolyPolyline(const TPoint* points, const DWORD* counts, int polylines)
    {
        return ::PolyPolyline(Handle, points, counts, static_cast<DWORD>(polylines)) != FALSE;
    }
    // Outlined with the pen, filled with the brush by the polygon fill mode.
    bool Polygon(const TPoint* points, int count) { return ::Polygon(Handle, points, count) != FALSE; }
    bool FillRgn(const TRegion& region, const TBrush& brush)
    {
        return ::FillRgn(Handle, region, brush) != FALSE;
    }
    TColor GetNearestColor(const TColor& c) const { return ::GetNearestColor(Handle, c.GetValue()); }
    bool Rectangle(const TRect& r) { return ::Rectangle(Handle, r.left, r.top, r.right, r.bottom) != FALSE; }
    bool Ellipse(const TRect& r) { return ::Ellipse(Handle, r.left, r.top, r.right, r.bottom) != FALSE; }
    // The right and bottom edges are left out: a rectangle from 0 to 10 fills 0 to 9, so
    // rectangles that share an edge do not overlap.
    bool FillRect(const TRect& r, const TBrush& brush) { return ::FillRect(Handle, &r, brush) != 0; }
    bool FrameRect(const TRect& r, const TBrush& brush) { return ::FrameRect(Handle, &r, brush) != 0; }
    bool FillSolidRect(const TRect& r, const TColor& color);
    bool PatBlt(const TRect& r, DWORD rop = PATCOPY)
    {
        // Uses the brush now selected in the context, so select it first.
        return ::PatBlt(Handle, r.left, r.top, r.Width(), r.Height(), rop) != FALSE;
    }
    bool BitBlt(const TRect& dst, HDC src, const TPoint& srcOrigin, DWORD rop = SRCCOPY)
    {
        // The size comes from dst alone; the source gives only its starting corner, and nothing is
        // scaled when both contexts use the same units.
        return ::BitBlt(Handle, dst.left, dst.top, dst.Width(), dst.Height(), src, srcOrigin.x, srcOrigin.y,
                        rop) != FALSE;
    }
    bool StretchBlt(const TRect& dst, HDC src, const TRect& srcRect, DWORD rop = SRCCOPY)
    {
        // Scales when the sizes differ: a 16 by 16 source drawn to a 32 by 32 destination is
        // doubled each way.
        return ::StretchBlt(Handle, dst.left, dst.top, dst.Width(), dst.Height(), src, srcRect.left,
                            srcRect.top, srcRect.Width(), srcRect.Height(), rop) != FALSE;
    }
    // Copies src with the pixels of one colour left out (MSIMG32).
    bool TransparentBlt(const TRect& dst, HDC src, const TRect& srcRect, const TColor& transparent)
    {
        return ::TransparentBlt(Handle, dst.left, dst.top, dst.Width(), dst.Height(), src, srcRect.left,
                                srcRect.top, srcRect.Width(), srcRect.Height(),
                                transparent.GetValue()) != FALSE;
    }
    bool AlphaBlend(const TRect& dst, HDC src, const TRect& srcRect, const BLENDFUNCTION& blend)
    {
        return ::AlphaBlend(Handle, dst.left, dst.top, dst.Width(), dst.Height(), src, srcRect.left,
                            srcRect.top, srcRect.Width(), srcRect.Height(), blend) != FALSE;
    }
    bool DrawFrameControl(const TRect& r, UINT type, UINT state)
    {
        // The API takes a rectangle it may write to, so it gets a copy and the caller's stays as
        // it was.
        TRect copy(r);
        return ::DrawFrameControl(Handle, &copy, type, state) != FALSE;
    }
    // A point outside the clip region gives CLR_INVALID, 0xFFFFFFFF, which IsSpecialColor does not
    // report since it matches neither marker.
    TColor GetPixel(int x, int y) const { return ::GetPixel(Handle, x, y); }
    TColor GetPixel(const TPoint& p) const { return GetPixel(p.x, p.y); }
    // Gives the colour really set, which can differ from c when the device cannot show it exactly.
    TColor SetPixel(int x, int y, const TColor& c) { return ::SetPixel(Handle, x, y, c.GetValue()); }

protected:
    // For derived classes that get their handle later; until they set Handle, IsDC is false and
    // Restore selects nothing.
    TDC() = default;

    HDC Handle = nullptr;

private:
    void Select(HGDIOBJ object, HGDIOBJ& original);
    void Restore(HGDIOBJ& original);

    // The objects that were in the context before the first selection of each kind; null means
    // there is nothing to put back. They are borrowed, and this class deletes none of them.
    HGDIOBJ OrgPen = nullptr;
    HGDIOBJ OrgBrush = nullptr;
    HGDIOBJ OrgFont = nullptr;
    HGDIOBJ OrgBitmap = nullptr;
};

} // namespace OWL
