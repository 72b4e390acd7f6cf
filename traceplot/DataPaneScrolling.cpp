// The horizontal place and scale of a data pane: its scroll bar, scrolling by codes, the wheel
// and pixels, the jump to the newest data, the 1-2-5 zoom steps and the zoom menu.
#include "traceplot/DataPane.h"

#include "base/CriticalSectionGuard.h"
#include "base/XKVT.h"
#include "traceplot/ZoomSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numeric>

namespace DrevikDraw {

namespace {

// One more than the largest position the bar's int can hold. UpdateScrollBar divides the extent by
// it to choose how many pixels one scroll unit stands for.
constexpr LONGLONG kScrollRange = 1LL << 31;
// Zoom steps stay within these ticks per pixel.
constexpr double kZoomFinest = 0.1;
constexpr double kZoomCoarsest = 500000.0;
constexpr int kWheelDelta = 120;
// Wheel messages per second at which scrolling stops speeding up.
constexpr double kWheelRateLimit = 100.0;

// The zoom steps are computed in double, but SetScale and the menu compare scales exactly, so a
// stepped value is turned back into a fraction first.
KVTRationalImp::rational RationalOf(double value)
{
    int numerator = 0;
    int denominator = 1;
    KVT::DoubleToRational(value, &numerator, &denominator);
    return {numerator, denominator};
}

// Both terms are converted before the division, so 1/10 gives 0.1 and not 0.
double ValueOf(const KVTRationalImp::rational& r)
{
    return static_cast<double>(r.GetNumerator()) / static_cast<double>(r.GetDenominator());
}

} // namespace

// Zero without a pixel map or when the map fails. Callers can then compare the result with the
// view's width and need no error path of their own.
LONGLONG DataPane::Extent()
{
    LONGLONG extent = 0;
    if (mPixelMap && FAILED(mPixelMap->GetExtent(&extent)))
        extent = 0;
    return extent;
}

// Reads the scale from the pixel map, not from mScale. Without a map, or when a term is not
// positive, 10 ticks per pixel stand in, so ValueOf never divides by zero on this result.
KVTRationalImp::rational DataPane::GetScale()
{
    HostRational scale{10, 1};
    if (mPixelMap && SUCCEEDED(mPixelMap->GetScale(&scale)) && scale.numerator > 0 && scale.denominator > 0)
        return {scale.numerator, scale.denominator};
    return {10, 1};
}

void DataPane::UpdateScrollBar()
{
    if (!mScrollBar)
        return;
    const LONGLONG extent = Extent();
    const int vis = VisibleWidth();
    if (extent > vis && mTimeScale->GetDrawerCount() > 0) {
        // An extent below 2147483647 gives one pixel per unit. For 3000000000 pixels the division
        // gives 1, so a unit is 2 pixels and nMax becomes 1500000000.
        mScrollBar->Enable(true);
        // The extent must fit the bar's 32-bit range.
        mPixelsPerScrollUnit = static_cast<int>((extent + 1) / kScrollRange + 1);
        const int t = 5 * vis / mPixelsPerScrollUnit;
        const int page = t / 8;
        const int line = page / 16;
        // In a very narrow view or with coarse units the divisions reach 0; a magnitude of 1 keeps
        // the bar's arrows working.
        mScrollBar->SetPageMagnitude(page == 0 ? 1 : page);
        mScrollBar->SetLineMagnitude(line == 0 ? 1 : line);
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        info.nMax = static_cast<int>(extent / mPixelsPerScrollUnit);
        info.nPage = static_cast<UINT>(vis / mPixelsPerScrollUnit);
        // mRightEdge is the recording's pixel at the right of the view, while the bar counts from
        // the left, so the view's width is taken off. ScrollBy does the reverse.
        info.nPos = static_cast<int>((mRightEdge - vis) / mPixelsPerScrollUnit);
        mScrollBar->SetScrollInfo(info, true);
    } else {
        // Disabling the bar also stops the plain wheel, since OnMouseWheel asks the bar whether it
        // is enabled.
        mScrollBar->Enable(false);
    }
    if (mZoomControl)
        mZoomControl->SetFollowing(mFollowLatest);
    ForEachObject([](IInteractiveObject* object) { object->OnScrollBarUpdated(); });
}

// Turns a scroll code into a bar position, clamps it, switches following on or off, and only then
// sets mRightEdge and moves the picture. The multiplier scales line and page steps only.
void DataPane::ScrollBy(int code, double multiplier)
{
    if (!mScrollBar || !mPixelMap)
        return;
    // Kept before anything moves the view. The final shift is this edge less the new one, so a
    // move towards newer data gives a negative shift and the picture goes left.
    const LONGLONG old = mRightEdge;
    const LONGLONG extent = Extent();
    mScrolling = true;
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    mScrollBar->GetScrollInfo(info);
    const int vis = VisibleWidth();
    // The last position at which the view still ends inside the recording: an extent of 10000 and
    // a view of 800 give 9200, and 9200 + 800 is the extent again.
    const int maxPos = info.nMax - vis / mPixelsPerScrollUnit;
    const auto moved = [&](int magnitude, double sign) {
        return static_cast<int>(info.nPos + sign * magnitude * multiplier);
    };
    int position = info.nPos;
    switch (code) {
    case SB_LINELEFT:
        position = moved(mScrollBar->GetLineMagnitude(), -1.0);
        break;
    case SB_LINERIGHT:
        position = moved(mScrollBar->GetLineMagnitude(), 1.0);
        break;
    case SB_PAGELEFT:
        position = moved(mScrollBar->GetPageMagnitude(), -1.0);
        break;
    case SB_PAGERIGHT:
        position = moved(mScrollBar->GetPageMagnitude(), 1.0);
        break;
    case SB_THUMBTRACK:
        // nTrackPos holds the thumb's place in 32 bits; the scroll message itself carries only 16.
        position = info.nTrackPos;
        break;
    case SB_LEFT:
        position = info.nMin;
        break;
    case SB_RIGHT:
        position = maxPos;
        break;
    case SB_ENDSCROLL:
        // The end of a thumb drag moves nothing. It clears mScrolling, which the thumb track
        // messages before it left set.
        EndScroll(true);
        return;
    default:
        break;
    }
    if (position > maxPos)
        position = maxPos;
    else if (position < info.nMin)
        position = info.nMin;

    CriticalSectionGuard guard(mLock.Get());
    // Reaching the last position turns following on, whichever code led there, and leaving it
    // turns following off.
    if (position == maxPos)
        SetFollowLatest(true, false, 0);
    else if (IsFollowingLatest())
        SetFollowLatest(false, false, 0);
    // A thumb track redraws the bar itself.
    mScrollBar->SetPosition(position, code != SB_THUMBTRACK);
    // The product is formed in 64 bits, as it can pass the int range. With 2 pixels per unit, a
    // view of 801 and an extent of 3000000000, the last position 1499999600 gives 3000000001, so
    // the result is capped at the extent.
    mRightEdge = std::min<LONGLONG>(vis + static_cast<LONGLONG>(mPixelsPerScrollUnit) * position, extent);
    ScrollByPixels(old - mRightEdge);
    if (code != SB_THUMBTRACK)
        mScrolling = false;
}

void DataPane::EndScroll(bool)
{
    mScrolling = false;
}

// Expects mRightEdge to hold its new value already; the shift is the old edge less the new one.
// Panes move their layers by it when part of the old picture stays in view and are refreshed
// otherwise.
void DataPane::ScrollByPixels(LONGLONG shift)
{
    ForEachObject([](IInteractiveObject* object) { object->OnBeginScroll(); });
    const int vis = VisibleWidth();
    ULONG kind = kInteractiveRedrawn;
    // The test is made in 64 bits, before the shift is narrowed to int. A jump wider than the view
    // leaves no old pixel worth moving.
    if (std::llabs(shift) <= vis) {
        const bool off = UseOffscreen();
        const int pixels = static_cast<int>(shift);
        ForEachPane([&](ChildPaneBase* pane) {
            pane->ScrollLayers(pixels, off);
            // The panes' new strips show at the next paint: bitmaps are composed again, a
            // direct pane moves the window's pixels.
            if (pixels == 0 || pane->GetRect().IsEmpty())
                return;
            if (off)
                InvalidateRect(pane->GetRect(), false);
            else
                ScrollWindow(pixels, pane->GetRect());
        });
        kind = off ? kInteractiveShiftedOff : kInteractiveShiftedOn;
    } else {
        RefreshPanes();
    }
    // The axis ranges depend on the records in view, so they are brought up to date after the edge
    // has moved, and before the objects hear of the scroll.
    if (mScrollMode != 1)
        RefreshAxisRanges();
    ForEachObject([&](IInteractiveObject* object) { object->OnScrolled(static_cast<int>(shift), kind); });
}

// Keeps mRightEdge between the view's width and the extent, or at the extent when the recording is
// shorter. With a view of 800, an edge of 300 becomes 800 for an extent of 5000 but 500 for an
// extent of 500.
void DataPane::ClampView()
{
    const int vis = VisibleWidth();
    mSweepX = vis;
    RefreshPanes();
    const LONGLONG extent = Extent();
    if (extent < mRightEdge)
        mRightEdge = extent;
    else if (mRightEdge < vis)
        mRightEdge = std::min<LONGLONG>(vis, extent);
}

// Modes 0 and 1 centre the position, mode 2 puts it at the left and mode 3 at the right. Mode 0
// leaves the view alone when the position is already inside it.
void DataPane::ScrollToPosition(LONGLONG position, int mode)
{
    if (!mPixelMap || mode < 0 || mode > 3)
        return;
    double pixel = 0.0;
    if (FAILED(mPixelMap->TickToPixel(0, HostPositionRecord(position), HostPositionTick(position), &pixel)))
        return;
    const int vis = VisibleWidth();
    // The right edge lies one border inside the pane. With a width of 820, a border of 10 and
    // mRightEdge at 5000, the recording's pixel 4900 stands at x 710.
    const LONGLONG x = mWidth - GetBorderWidth() - mRightEdge + static_cast<LONGLONG>(std::floor(pixel));
    LONGLONG target = vis / 2;
    if (mode == 0 && 0 < x && x < vis)
        return;
    if (mode == 2)
        target = 0;
    else if (mode == 3)
        target = vis;
    const LONGLONG old = mRightEdge;
    // Moving the edge by x - target brings the position to the target: from 710 to 400 the edge
    // grows by 310. ClampView may then shorten the move, so the shift is taken from the clamped
    // edge.
    mRightEdge += x - target;
    ClampView();
    UpdateScrollBar();
    ScrollByPixels(old - mRightEdge);
}

void DataPane::ShowLatestData()
{
    if (!mPixelMap)
        return;
    const LONGLONG old = mRightEdge;
    mRightEdge = Extent();
    ScrollByPixels(old - mRightEdge);
    UpdateScrollBar();
}

void DataPane::ShowLatest(LONG, LONG, LONG value)
{
    if (!mPixelMap)
        return;
    // Set before ShowLatestData, whose UpdateScrollBar passes the flag on to the zoom control.
    mFollowLatest = true;
    ShowLatestData();
    SetFollowLatest(true, true, value);
}

// Scrolls, or zooms with Ctrl held, by whole notches. The result is false on every path, so it
// does not tell whether the view moved.
bool DataPane::OnMouseWheel(UINT keys, int delta, POINT screenPoint)
{
    const int steps = std::abs(delta) / kWheelDelta;
    if (steps == 0)
        return false;
    if (!(keys & MK_CONTROL)) {
        if (mScrollBar && mScrollBar->IsEnabled()) {
            // Fast turns scroll further per notch: the rate is in wheel messages per second.
            const DWORD now = Now();
            // The unsigned subtraction stays right when the tick count wraps. With no time elapsed
            // the division gives infinity, which the clamp turns into 100; messages 50 ms apart
            // give 20, and one notch then scrolls 0.625 of a line step.
            const int32_t elapsed = static_cast<int32_t>(now - mLastWheelTick);
            mLastWheelTick = now;
            const double rate = std::clamp(1000.0 / static_cast<double>(elapsed), 1.0, kWheelRateLimit);
            ScrollBy(delta > 0 ? SB_LINELEFT : SB_LINERIGHT, rate * 0.25 * steps * 0.125);
        }
        return false;
    }
    if (mScrollMode == 1)
        return false;
    double ratio = ValueOf(GetScale());
    if (!(ratio > 0))
        return false;
    // The wheel reports screen coordinates, while SetScale compares its anchor with places inside
    // the pane.
    POINT point = screenPoint;
    if (mWindow)
        ::ScreenToClient(mWindow, &point);
    // One message zooms one step, whatever its delta.
    if (delta > 0 && ratio > kZoomFinest)
        NextStepDown(ratio);
    else if (delta < 0 && ratio < kZoomCoarsest)
        NextStepUp(ratio);
    else
        return false;
    SetScale(RationalOf(ratio), &point, true);
    return false;
}

// To expand is to take fewer ticks per pixel. No anchor is given, so SetScale itself chooses which
// point stays put.
void DataPane::ZoomStep(bool expand)
{
    double ratio = ValueOf(GetScale());
    if (expand && ratio > kZoomFinest)
        NextStepDown(ratio);
    else if (!expand && ratio < kZoomCoarsest)
        NextStepUp(ratio);
    else
        return;
    SetScale(RationalOf(ratio), nullptr, true);
}

// Remembers the data at one pixel as a position, applies the new scale, then looks the position up
// again and centres it. A view that follows the latest data is just put back at the end.
void DataPane::SetScale(const KVTRationalImp::rational& scale, const POINT* anchor, bool)
{
    if (scale == mScale)
        return;
    CriticalSectionGuard guard(mLock.Get());
    if (IsFollowingLatest()) {
        ApplyScale(scale);
        mRightEdge = Extent();
        Update(kPaneUpdateAll);
        return;
    }
    const int border = GetBorderWidth();
    const double centre = (mWidth + border - GetLaneGap()) / 2.0;
    // The magnification: going from 10 to 5 ticks per pixel gives 2, so values above 1 zoom in.
    const double h = ValueOf(mScale) / ValueOf(scale);
    double b = centre;
    // With a centre of 400, an anchor at 600 and h 2, b is 500. The anchor's data is 100 pixels
    // right of b before the zoom and 200 after it, so with b centred it is at 600 again.
    if (anchor) {
        // The data under the anchor stays under it once the pixel at b is centred.
        b = anchor->x - (anchor->x - centre) / h;
    } else if (h > 1) {
        // Zooming in at the recording's start or end holds on to that end. Centring it would reach
        // beyond the recording, and the clamp brings it back to the view's side.
        if (LeftPosition() == 0)
            b = border;
        else if (Extent() <= mRightEdge)
            b = mWidth - border;
    }
    const LONGLONG bx = static_cast<LONGLONG>(std::floor(b + 0.5));
    // The recording's pixel shown at bx, the reverse of the sum in ScrollToPosition: 5000 + 10 -
    // 820 + 710 is 4900.
    const LONGLONG q = mRightEdge + border - mWidth + bx;
    PixMapPosition position{};
    bool found = false;
    if (mPixelMap && q >= 0)
        found = mPixelMap->PixelToPosition(q, &position, nullptr) == S_OK;
    // The offset counts pixels of the old scale. From 10 to 4 ticks per pixel, 30 becomes 75, both
    // 300 ticks. Dividing by the common factor first keeps the product small.
    if (found && position.offset > 0) {
        KVTRationalImp::rational ratio = mScale;
        ratio /= scale;
        const LONGLONG den = ratio.GetDenominator();
        const LONGLONG g = std::gcd(position.offset, den);
        position.offset = position.offset / g * ratio.GetNumerator() / (den / g);
    }
    // The order matters: the position was read and its offset converted with the old scale, and
    // PositionToPixel below must answer in the new one.
    ApplyScale(scale);
    LONGLONG pixel = 0;
    if (found && mPixelMap && SUCCEEDED(mPixelMap->PositionToPixel(&position, &pixel)))
        mRightEdge = pixel + (VisibleWidth() + 1) / 2;
    else
        mRightEdge = Extent();
    // ClampView keeps the view within the recording.
    Update(kPaneUpdateAll);
}

void DataPane::FillZoomMenu(HMENU menu, int first, int end)
{
    if (!menu || !mZoomControl)
        return;
    // Deleted from the last item down, since each deletion renumbers the items after it.
    for (int i = ::GetMenuItemCount(menu); i-- > 0;)
        ::DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    const KVTRationalImp::rational current = GetScale();
    for (int id = first; id < end; ++id) {
        const KVTRationalImp::rational ratio = mZoomControl->RatioForCommand(id);
        const KVT::String text = mZoomControl->FormatRatio(ratio);
        ::AppendMenuW(menu, MF_STRING | (ratio == current ? MF_CHECKED : MF_UNCHECKED),
                      static_cast<UINT_PTR>(id), text.CStr());
    }
}

void DataPane::EnableZoomCommand(int kind, OWL::TCommandEnabler& enabler, LONG)
{
    if (kind != 1 || !mZoomControl)
        return;
    // The check mark needs an exact match of fractions, so a scale between the offered ratios
    // leaves every command unchecked.
    const bool current = mZoomControl->RatioForCommand(static_cast<int>(enabler.GetId())) == GetScale();
    enabler.SetCheck(current ? OWL::TCommandEnabler::Checked : OWL::TCommandEnabler::Unchecked);
}

void DataPane::OnZoomCommand(int kind, int command, LONG)
{
    if (kind != 1 || !mZoomControl)
        return;
    SetScale(mZoomControl->RatioForCommand(command), nullptr, true);
}

} // namespace DrevikDraw
