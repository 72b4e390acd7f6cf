/*
 * Runs the time scale's pane around a label drawer. UpdateFont chooses the font and derives the
 * band height from it, so it has to come before the measurements mean anything. Painting selects
 * font and alignment, lets the base class run the drawers and notes the label mode, which
 * ComposeToScreen then reads to decide on the "(ms)" mark.
 */
#include "traceplot/TimeScale.h"

#include "base/Fonts.h"
#include "base/XKVT.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"
#include "traceplot/TimeLabelDrawer.h"
#include "traceplot/TimeTickPlan.h"

#include <algorithm>
#include <cmath>

namespace DrevikDraw {

namespace {

// A preference version newer than this build understands.
constexpr HRESULT kResultNewerVersion = static_cast<HRESULT>(0xA0048205);

} // namespace

TimeScale::TimeScale(ChildPaneOwner* owner, int paneIndex) : ChildPaneBase(owner, paneIndex) {}

TimeScale::~TimeScale() = default;

double TimeScale::VerticalScale() const
{
    double x = 1.0, y = 1.0;
    IDrawerDataPane* pane = mOwner ? mOwner->GetDrawerDataPane() : nullptr;
    if (!pane || FAILED(pane->GetDeviceScale(0, &x, &y)))
        return 1.0;
    return y;
}

void TimeScale::SetRect(int paneValue, const OWL::TPoint& origin, const OWL::TRect& rect)
{
    ChildPaneBase::SetRect(paneValue, origin, rect);
    // Read after the base call, so the drawers get the rectangle the pane now holds.
    const RECT r = mRect;
    for (const HeldDrawer& held : mDrawers)
        held.drawer->SetPaneRect(paneValue, &r);
}

HRESULT TimeScale::RemoveDrawers(ULONG mask, LONGLONG key)
{
    const HRESULT hr = ChildPaneBase::RemoveDrawers(mask, key);
    // The call above may have taken the label drawer away; an empty pane gets a new one at once,
    // whatever the result.
    EnsureLabelDrawer();
    return hr;
}

HRESULT TimeScale::SetCurrentRecord(int offset, bool flag)
{
    // The flag travels as a COM boolean, where true is -1.
    for (const HeldDrawer& held : mDrawers)
        held.drawer->SetCurrentRecord(offset, static_cast<short>(flag ? -1 : 0));
    InvalidateAllLayers();
    if (mOwner)
        mOwner->InvalidateRect(mRect, false);
    return S_OK;
}

void TimeScale::PaintLayers(OWL::TDC& dc, LONGLONG first, LONGLONG last, const PixMapPosition& position,
                            int xOrigin, const OWL::TRect& clip, ULONG flags, void* context,
                            const void* extra, const KVT::Bitset& layerSet)
{
    if (clip.IsEmpty())
        return;
    const Layer& base = mLayers[0];
    // Font and alignment must be set on the DC that receives the labels: the base layer's own when
    // painting off-screen, else the caller's.
    OWL::TDC& target = (flags & kPaintOffscreen) && base.dc ? static_cast<OWL::TDC&>(*base.dc) : dc;
    const OWL::TSavedDC saved(target);
    if (mLabelFont)
        ::SelectObject(target, mLabelFont->GetHandle());
    ::SetTextAlign(target, TA_CENTER | TA_TOP);
    ChildPaneBase::PaintLayers(dc, first, last, position, xOrigin, clip, flags, context, extra, layerSet);
    // A null context leaves the mode of the last painting in force.
    if (context)
        mLabelMode = static_cast<const TimeTickPlan*>(context)->mode;
}

void TimeScale::ComposeToScreen(OWL::TDC& dc, int cursorX, bool drawCursor)
{
    ChildPaneBase::ComposeToScreen(dc, cursorX, drawCursor);
    if (!(mLabelMode & TimeTickPlan::kModeMilliseconds) ||
        TimeTickPlan::KindOf(mLabelMode) == TimeTickPlan::kKindTimeOfDay)
        return;
    OWL::TSavedDC saved(dc);
    if (mLabelFont)
        ::SelectObject(dc, mLabelFont->GetHandle());
    ::SetTextAlign(dc, TA_LEFT | TA_TOP);
    SIZE size{};
    ::GetTextExtentPoint32W(dc, L"(ms)", 4, &size);
    // The opaque box clears whatever label lies under the mark. With a text width of 24 and a
    // right edge of 600 it starts at 567 and the text runs from 574 to 598.
    const RECT box{mRect.right - size.cx - 9, mRect.top + 2, mRect.right, mRect.bottom};
    if (mOwner) {
        ::SetTextColor(dc, RGB(0, 0, 0));
        ::SetBkColor(dc, RGB(255, 255, 255));
    }
    ::ExtTextOutW(dc, mRect.right - size.cx - 2, mRect.top + 3, ETO_OPAQUE, &box, L"(ms)", 4, nullptr);
}

HRESULT TimeScale::Load(IBinInStream* stream)
{
    if (!stream)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        uint32_t version = 0;
        const HRESULT hr = stream->ReadULong(&version);
        if (FAILED(hr))
            return hr;
        // The version is all that is stored: 0 to 2 load without further reading, and a newer one
        // fails.
        if (version > kStreamVersion)
            throw XKVT(kResultNewerVersion);
        return S_OK;
    });
}

HRESULT TimeScale::Save(IBinOutStream* stream)
{
    if (!stream)
        return E_POINTER;
    const HRESULT hr = stream->WriteLong(static_cast<int32_t>(kStreamVersion));
    return FAILED(hr) ? hr : S_OK;
}

void TimeScale::UpdateFont()
{
    std::unique_ptr<OWL::TFont> font;
    HDC printDc = mOwner && mOwner->IsPrinting() ? mOwner->GetPrintDC() : nullptr;
    // A null print DC falls back to the screen font, even while printing.
    if (printDc) {
        OWL::TDC dc(printDc);
        font = KVT::CreateDefaultGuiFont(dc, false);
    } else {
        const OWL::TWindowDCHandle screen(::GetDC(nullptr));
        OWL::TDC dc(screen.Get());
        KVT::CreateDialogFont(font, dc, KVT::DefaultDialogPointSize(), 0);
    }
    mLabelFont = std::move(font);
    if (mLabelFont) {
        int width = 0, height = 0;
        MeasureLabel(&width, &height, nullptr);
        // Replaces a height given by SetBandHeight.
        mBandHeight = height;
    }
    // Zero makes the label drawer measure again, on the DC it will be given.
    mLabelWidth = 0;
}

void TimeScale::MeasureLabel(int* width, int* height, HDC dc)
{
    // Leaves both results untouched, so callers set them to 0 beforehand.
    if (!mLabelFont)
        return;
    OWL::TCreatedDCHandle own;
    if (!dc) {
        own.Reset(::CreateCompatibleDC(nullptr));
        dc = own.Get();
    }
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, mLabelFont->GetHandle());
    SIZE size{};
    ::GetTextExtentPoint32W(dc, kWidestLabel, static_cast<int>(wcslen(kWidestLabel)), &size);
    if (width)
        *width = size.cx;
    // The label starts at 4 * scale - 1, so this leaves about one scaled row and one more below
    // it: at scale 1 a text 13 high takes rows 3 to 15 of 18.
    if (height)
        *height = static_cast<int>(5 * VerticalScale() + size.cy);
}

void TimeScale::MeasureCommentMark(int size[2])
{
    // A marker is a label-high flag as wide as it is high.
    int height = 0;
    MeasureLabel(nullptr, &height, nullptr);
    // Without a font the height is still 0; the marker is then 8 high with a half width of 4. A
    // height of 17 gives a half width of 9.
    height = std::max(height, 8);
    size[0] = (height + 1) / 2;
    size[1] = height;
}

void TimeScale::EnsureLabelDrawer()
{
    // Any drawer counts here, whatever its type.
    if (!mDrawers.empty())
        return;
    auto drawer = ComRef<TimeLabelDrawer>::Adopt(new TimeLabelDrawer(this));
    if (FAILED(AddDrawer(0, drawer.Get(), 255)))
        return;
    // Until it has a pixel map, the drawer paints nothing but the white ground.
    if (mOwner && mOwner->GetPixMap())
        drawer->SetRecordDataPixMap(0, mOwner->GetPixMap());
}

} // namespace DrevikDraw
