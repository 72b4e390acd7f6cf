/*
 * Keeps an error glyph next to the text of a static control. Set-up, a new text and a move of the
 * static all lead to PlaceGlyph, which measures the text and moves the glyph within the parent
 * they share. The static and the glyph point at each other, and the one destroyed first clears the
 * link in the other.
 */
#include "controls/StaticTextErrorProvider.h"

#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

namespace KVTControls {

// clang-format off
DEFINE_RESPONSE_TABLE1(StaticTextErrorProvider, OWL::TStatic)
    EV_WM_MOVE,
END_RESPONSE_TABLE;
// clang-format on

namespace {

// A window's rectangle in its parent's client pixels.
OWL::TRect RectInParent(HWND window)
{
    // Mapping from null, the screen, to the parent converts the rectangle as two points, its
    // corners.
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

} // namespace

OWL::TPoint PlaceGlyphAfterText(const OWL::TRect& staticRect, int textWidth, bool hasText,
                                const OWL::TSize& glyph)
{
    if (!hasText)
        return staticRect.TopLeft();
    // With the static at (10, 20) and 16 high, a text 60 wide and a glyph 10 high, the glyph goes
    // to x = 10 + 60 + 5 = 75 and y = 20 + 3 + 1 = 24.
    return OWL::TPoint(staticRect.left + textWidth + 5,
                       staticRect.top + (staticRect.Height() - glyph.cy) / 2 + 1);
}

StaticTextErrorProvider::MoveableErrProv::~MoveableErrProv()
{
    // Without this the static would delete the glyph a second time.
    if (mOwner)
        mOwner->mErrorGlyph = nullptr;
}

StaticTextErrorProvider::StaticTextErrorProvider(OWL::TWindow* parent, int resId)
    : OWL::TStatic(parent, resId), mErrorGlyph(new MoveableErrProv(*this, parent, 0, 0))
{
}

StaticTextErrorProvider::~StaticTextErrorProvider()
{
    if (mErrorGlyph) {
        // Cut first, so that the glyph's destructor does not write back into this object.
        mErrorGlyph->mOwner = nullptr;
        delete mErrorGlyph;
    }
}

void StaticTextErrorProvider::SetupWindow()
{
    OWL::TWindow::SetupWindow();
    // The glyph must stand before it can be placed; the parent would make it after this static.
    if (mErrorGlyph && !mErrorGlyph->GetHandle())
        mErrorGlyph->Create();
    PlaceGlyph();
}

bool StaticTextErrorProvider::PlaceGlyph()
{
    // A text or a move can come before both windows exist; SetupWindow places the glyph later.
    if (!mErrorGlyph || !mErrorGlyph->IsWindow() || !IsWindow())
        return false;
    const std::wstring text = GetText();
    SIZE extent{0, 0};
    if (!text.empty()) {
        auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
        // A control that reports no font draws with the system font.
        if (!font)
            font = static_cast<HFONT>(::GetStockObject(SYSTEM_FONT));
        const OWL::TWindowDCHandle dc(::GetDC(GetHandle()));
        OWL::TSavedDC saved(dc.Get());
        ::SelectObject(dc.Get(), font);
        ::GetTextExtentPoint32W(dc.Get(), text.c_str(), static_cast<int>(text.size()), &extent);
    }
    const OWL::TRect glyph = RectInParent(mErrorGlyph->GetHandle());
    const OWL::TPoint to =
        PlaceGlyphAfterText(RectInParent(GetHandle()), extent.cx, !text.empty(), glyph.Size());
    // False tells PlaceAndRepaint that nothing moved and no repaint is needed.
    if (to == glyph.TopLeft())
        return false;
    mErrorGlyph->SetWindowPos(nullptr, to.x, to.y, glyph.Width(), glyph.Height(),
                              SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
    return true;
}

void StaticTextErrorProvider::PlaceAndRepaint()
{
    if (PlaceGlyph()) {
        // The glyph can lie over the static, so the static repaints the spot it left and the glyph
        // draws itself anew.
        Invalidate();
        mErrorGlyph->Invalidate();
    }
}

void StaticTextErrorProvider::SetText(LPCWSTR text)
{
    // The text goes in first because PlaceGlyph reads it back to measure it.
    OWL::TStatic::SetText(text);
    PlaceAndRepaint();
}

void StaticTextErrorProvider::SetError(bool show, const KVT::String& title, const KVT::String& message)
{
    if (!mErrorGlyph)
        return;
    // Title and message are set before the glyph shows, so it does not appear with the old ones.
    mErrorGlyph->SetTitle(title);
    mErrorGlyph->SetMessage(message);
    mErrorGlyph->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

void StaticTextErrorProvider::EvMove(const OWL::TPoint& clientOrigin)
{
    OWL::TWindow::EvMove(clientOrigin);
    PlaceAndRepaint();
}

} // namespace KVTControls
