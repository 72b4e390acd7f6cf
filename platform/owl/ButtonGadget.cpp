/*
 * Paints a glyph button and turns mouse input into a state change and a command. A press sets
 * Pressed and captures the mouse through the window; a release inside the gadget runs Activate, a
 * release outside only cancels. Sizing, centring and painting all get the bitmap from GetGlyphDib,
 * which can load it only once the gadget has a window with a module.
 */
#include "platform/owl/ButtonGadget.h"

#include "platform/owl/GadgetWindow.h"
#include "platform/owl/SavedDC.h"

#include <algorithm>

namespace OWL {

namespace {

TSize BitmapSize(HBITMAP bitmap)
{
    // A missing or unreadable bitmap counts as 0 by 0, so it adds nothing to the desired size.
    BITMAP info{};
    if (!bitmap || !::GetObjectW(bitmap, sizeof(info), &info))
        return TSize(0, 0);
    return TSize(info.bmWidth, info.bmHeight);
}

} // namespace

TButtonGadget::TButtonGadget(TResId glyphResId, int id, TType type, bool enabled, TState state,
                             bool sharedGlyph)
    : TGadget(id, None), ResId(glyphResId), Type(type), State(state), SharedGlyph(sharedGlyph)
{
    // Room for the button's raised or sunken edge.
    Borders = TBorders{2, 2, 2, 2};
    Enabled = enabled;
}

void TButtonGadget::SetButtonState(TState state)
{
    if (State == state)
        return;
    State = state;
    Invalidate(true);
    // Neighbours are set Up, which never passes this test, so popping them out does not recurse.
    if (Type == Exclusive && state == Down && Window)
        PopOutNeighbours();
}

void TButtonGadget::PopOutNeighbours()
{
    // The exclusive buttons next to this one form its group: one of them is Down at a time.
    const std::vector<TGadget*>& gadgets = Window->GetGadgets();
    const auto at = std::find(gadgets.begin(), gadgets.end(), this);
    if (at == gadgets.end())
        return;
    const auto exclusive = [](TGadget* gadget) {
        auto* button = dynamic_cast<TButtonGadget*>(gadget);
        return button && button->Type == Exclusive ? button : nullptr;
    };
    // Walks outward both ways and stops at the first gadget that is not an exclusive button. With
    // A, B, a separator and C, setting A Down puts B Up and leaves C alone.
    for (auto it = at + 1; it != gadgets.end() && exclusive(*it); ++it)
        exclusive(*it)->SetButtonState(Up);
    for (auto it = at; it != gadgets.begin() && exclusive(*(it - 1)); --it)
        exclusive(*(it - 1))->SetButtonState(Up);
}

void TButtonGadget::GetDesiredSize(TSize& size)
{
    TGadget::GetDesiredSize(size);
    const TSize glyph = BitmapSize(GetGlyphDib());
    if (ShrinkWrapWidth)
        size.cx += glyph.cx;
    if (ShrinkWrapHeight)
        size.cy += glyph.cy;
}

void TButtonGadget::SetBounds(const TRect& bounds)
{
    TGadget::SetBounds(bounds);
    const TRect inner = GetInnerRect();
    const TSize glyph = BitmapSize(GetGlyphDib());
    // Centres the glyph: 16 pixels wide in an inner width of 24 that starts at 4, it lands at x =
    // 4 + (24 - 16) / 2 = 8.
    BitmapOrigin =
        TPoint(inner.left + (inner.Width() - glyph.cx) / 2, inner.top + (inner.Height() - glyph.cy) / 2);
}

void TButtonGadget::Paint(TDC& dc)
{
    PaintBorder(dc);
    PaintFace(dc, GetInnerRect());
}

void TButtonGadget::PaintBorder(TDC& dc)
{
    TRect r(0, 0, Bounds.Width(), Bounds.Height());
    ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_BTNFACE));
    const bool sunken = State == Down || Pressed;
    ::DrawEdge(dc, &r, sunken ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
}

void TButtonGadget::PaintFace(TDC& dc, const TRect& rect)
{
    HBITMAP glyph = GetGlyphDib();
    // An indeterminate button shows its border and face colour only.
    if (!glyph || State == Indeterminate)
        return;
    const TSize size = BitmapSize(glyph);
    // Declared before memorySaved, so that the glyph is deselected before the context is deleted;
    // it can then be selected again at the next paint.
    const TCreatedDCHandle memory(::CreateCompatibleDC(dc));
    const TSavedDC memorySaved(memory.Get());
    ::SelectObject(memory.Get(), glyph);
    TSavedDC saved(dc);
    dc.IntersectClipRect(rect);
    const int shift = Pressed ? 1 : 0;
    // Light grey is the glyphs' transparent colour.
    ::TransparentBlt(dc, BitmapOrigin.x + shift, BitmapOrigin.y + shift, size.cx, size.cy, memory.Get(), 0, 0,
                     size.cx, size.cy, RGB(192, 192, 192));
}

HBITMAP TButtonGadget::GetGlyphDib()
{
    // A successful load is kept until ReleaseGlyphDib; after a failed one Glyph stays null and the
    // next call tries again.
    if (!Glyph && !ResId.IsNull() && Window && Window->GetModule()) {
        Glyph.Reset(static_cast<HBITMAP>(
            ::LoadImageW(Window->GetModule()->GetHandle(), ResId, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
    }
    return Glyph.Get();
}

void TButtonGadget::ReleaseGlyphDib()
{
    Glyph.Reset();
}

void TButtonGadget::BeginPressed(const TPoint&)
{
    Pressed = true;
    Invalidate(true);
}

void TButtonGadget::CancelPressed(const TPoint&, bool)
{
    Pressed = false;
    Invalidate(true);
}

void TButtonGadget::Activate(const TPoint&)
{
    // Cleared first, so that the repaint shows the settled state. State changes before the command
    // goes out, so its handler can read the new one. An Indeterminate toggle goes Down.
    Pressed = false;
    if (Type == NonExclusive)
        SetButtonState(State == Down ? Up : Down);
    else if (Type == Exclusive)
        SetButtonState(Down);
    // SetButtonState repaints only on a change, so a Command button, or an exclusive one already
    // Down, needs this to lose its pressed look.
    Invalidate(true);
    if (Window)
        Window->GadgetCommand(*this);
}

void TButtonGadget::LButtonDown(UINT modKeys, const TPoint& point)
{
    if (!Enabled)
        return;
    BeginPressed(point);
    if (Window)
        Window->GadgetSetCapture(*this);
    TGadget::LButtonDown(modKeys, point);
}

void TButtonGadget::LButtonUp(UINT modKeys, const TPoint& point)
{
    // Released before Activate, so that the command is not sent with the mouse still captured.
    if (Window)
        Window->GadgetReleaseCapture(*this);
    // False when the press was ignored on a disabled gadget, so a release alone sends no command.
    if (Pressed) {
        if (PtIn(point))
            Activate(point);
        else
            CancelPressed(point, false);
    }
    TGadget::LButtonUp(modKeys, point);
}

} // namespace OWL
