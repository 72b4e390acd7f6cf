/*
 * Paints one stretch of the time band: white ground, ticks, labels and the record's number box.
 * Draw moves the origin to the band's top, then DrawAxis takes mode and step from the pane's plan,
 * aligns its own plan to the stretch and asks it for one tick after another. The label width is
 * measured here but kept in the owning TimeScale.
 */
#include "traceplot/TimeLabelDrawer.h"

#include "base/XKVT.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/owl/SavedDC.h"
#include "traceplot/RecordNumbers.h"
#include "traceplot/TimeScale.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

namespace DrevikDraw {

TimeLabelDrawer::TimeLabelDrawer(TimeScale* owner)
    : DrawerBase(kTypeCode, MakeDrawerChannel(-1, kRefKindChannel)), mOwner(owner)
{
    mRequestFlags = 0;
}

// The copy takes the plan but no owner, so it reports an extent of 0 and draws no record numbers.
TimeLabelDrawer::TimeLabelDrawer(const TimeLabelDrawer& other)
    : DrawerBase(other), mPlan(other.mPlan), mOwner(nullptr)
{
}

HRESULT TimeLabelDrawer::Clone(ULONG, IDrevikRecordDrawer** clone)
{
    if (!clone)
        return S_OK;
    return CloneAs(*this, clone);
}

HRESULT TimeLabelDrawer::GetDrawExtent(LONG, ULONG* flags, int* left, int* right)
{
    return GetDrawExtentOn(nullptr, flags, left, right);
}

HRESULT TimeLabelDrawer::GetDrawExtentOn(HDC dc, ULONG* flags, int* left, int* right)
{
    if (!flags || !left || !right)
        return E_POINTER;
    int width = 0;
    if (mOwner) {
        // Measured once and kept in the owner; UpdateFont sets the width back to 0, which brings
        // the next call with a DC here again. Without a DC the kept width is reported as it is,
        // even 0.
        if (dc && mOwner->GetLabelWidth() <= 0) {
            int measured = 0;
            mOwner->MeasureLabel(&measured, nullptr, dc);
            mOwner->SetLabelWidth(measured);
        }
        width = mOwner->GetLabelWidth();
    }
    *flags = 0;
    *left = width / 2;
    *right = width / 2;
    return S_OK;
}

double TimeLabelDrawer::VerticalScale() const
{
    double x = 1.0, y = 1.0;
    IDrawerDataPane* pane = GetDataPane();
    if (!pane || FAILED(pane->GetDeviceScale(0, &x, &y)))
        return 1.0;
    return y;
}

HRESULT TimeLabelDrawer::Draw(HDC dc, LONGLONG first, LONGLONG last, const PixMapPosition* position,
                              int xOrigin, const RECT* clip, ULONG, void* context, const void*)
{
    if (!dc || !position || !clip)
        return E_POINTER;
    return KVT::CallAtBoundary([&] {
        // The band's rows count from its top, which lies at its pane rectangle's top in the
        // data area, as the lanes' drawers count theirs.
        OWL::TSavedDC saved(dc);
        ::OffsetWindowOrgEx(dc, 0, -GetPaneRect().top, nullptr);
        DrawAxis(dc, first, last, *position, xOrigin, *clip, static_cast<const TimeTickPlan*>(context));
    });
}

void TimeLabelDrawer::DrawAxis(HDC dc, LONGLONG first, LONGLONG last, const PixMapPosition& position,
                               int xOrigin, const RECT& clip, const TimeTickPlan* state)
{
    // Computed in 64 bits because a record can span more pixels than an int holds; the clamp keeps
    // the cast below in range.
    const LONGLONG rightLimit64 = last - first + xOrigin;
    const int rightLimit = static_cast<int>(std::clamp<LONGLONG>(rightLimit64, INT_MIN, INT_MAX));
    // Past record 0, what lies left of xOrigin belongs to the record before and must not be
    // painted white.
    const int left = clip.left < xOrigin && position.record != 0 ? xOrigin : clip.left;
    const int right = std::min<int>(rightLimit, clip.right);
    if (left < right)
        OWL::TDC(dc).FillSolidRect(OWL::TRect(left, 0, right, GetPaneRect().Height()), RGB(255, 255, 255));

    IRecordDataPixMap* map = GetPixMap();
    if (!map)
        return;
    // The step goes into the drawer's own plan because Align changes it. With no context, the step
    // of the last call stays in use.
    if (state) {
        mPlan.mode = state->mode;
        mPlan.CopyStepFrom(*state);
    }
    PixMapTimeInfo info{};
    double s = -1.0, T = 0;
    // s is the time per pixel that Align divides by; the negated test also turns NaN away.
    if (FAILED(map->GetPositionInfo(0, &position, sizeof info, &info, &s, &T)) || !(s > 0))
        return;
    mPlan.Align(T, info, s, dc);

    const LONGLONG P = position.offset;
    LONGLONG nextStart = 0;
    const bool limited = SUCCEEDED(map->GetRecordStartPixel(0, position.record + 1, &nextStart));
    // Tick positions count from offset 0 of the record, so the record's end has to as well: offset
    // 40, first 1040 and next start 1500 give 500.
    const double endLimit = static_cast<double>(P + nextStart - first);

    const double v = VerticalScale();
    // LineTo leaves out its end point, so at scale 1 a long tick covers 2 rows, a short one 1, and
    // the text starts in row 3.
    const int longTick = static_cast<int>(2 * v);
    const int shortTick = longTick / 2;
    const int textTop = static_cast<int>(4 * v - 1);

    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, ::GetStockObject(BLACK_PEN));
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkColor(dc, RGB(255, 255, 255));

    // The labels keep clear of the record's first column and of its number: a label that would
    // reach left of them is moved right, and one that would then cover the label before it is
    // left out. Centred on a record's start, the first label would be cut by the record before
    // (or the pane's edge) and covered by the number.
    const bool numbered = mOwner && mOwner->GetOwner() && mOwner->GetOwner()->ShowsRecordNumbers();
    RECT numberBox{};
    std::wstring number;
    const bool boxed = numbered && RecordNumberBox(dc, map, position, xOrigin, v, numberBox, number);
    LONGLONG textFloor = static_cast<LONGLONG>(xOrigin) - P;
    if (boxed)
        textFloor = std::max<LONGLONG>(textFloor, numberBox.right + kLabelGap + 1);
    LONGLONG lastTextRight = LLONG_MIN;

    // u is 0 at the first label, so the ticks before it have negative u. With firstTickIndex 3,
    // spacing 10 and first label at 45 they fall on 15, 25 and 35. Multiplying instead of adding
    // up keeps rounding errors from growing along the axis.
    for (int i = 0, u = -mPlan.firstTickIndex; i < kMaxTicks; ++i, ++u) {
        // Align leaves NaN here when the plan has no usable step.
        if (!std::isfinite(mPlan.firstLabelX))
            break;
        const double x = u * mPlan.minorSpacing + mPlan.firstLabelX;
        const LONGLONG xi = static_cast<LONGLONG>(std::floor(x + 0.5)) + xOrigin - P;
        if (xi >= rightLimit)
            break;
        KVT::String text;
        bool isLong = false;
        // Has to run for each tick, including those skipped just below, because it counts down to
        // the next long tick and label.
        mPlan.NextLabel(text, isLong);
        if (x < -0.5)
            continue;
        if (!text.IsEmpty()) {
            SIZE size{};
            ::GetTextExtentPoint32W(dc, text.CStr(), text.Length(), &size);
            // The text is drawn around its centre (TimeScale sets TA_CENTER), so the floor moves
            // by half a width, rounded up: width 61 and floor 100 give centre 131 and left edge
            // 101.
            const LONGLONG centre = std::max<LONGLONG>(xi, textFloor + (size.cx + 1) / 2);
            const LONGLONG textLeft = centre - size.cx / 2;
            const LONGLONG textRight = textLeft + size.cx;
            const double shifted = x + static_cast<double>(centre - xi);
            // Asks for a whole label width between the centre and the record's end: in a record
            // 500 wide, a label of 60 is drawn at 430 but not at 445.
            const bool fitsRecord = !limited || endLimit - shifted > size.cx;
            if (fitsRecord && textRight >= left && textLeft < right &&
                textLeft >= lastTextRight + kLabelGap) {
                ::TextOutW(dc, static_cast<int>(centre), textTop, text.CStr(), text.Length());
                // Moves on for drawn labels only, so a label left out does not block the next one.
                lastTextRight = textRight;
            }
        }
        if (xi >= clip.left && xi < clip.right) {
            const int xp = static_cast<int>(xi);
            ::MoveToEx(dc, xp, 0, nullptr);
            ::LineTo(dc, xp, isLong ? longTick : shortTick);
        }
    }

    // Comes last so that the box covers the ticks beneath it.
    if (boxed)
        DrawNumberBox(dc, numberBox, number.c_str());
}

} // namespace DrevikDraw
