// How a data pane paints: the panes' frames, the records between two x positions through the
// panes' layers, the off-screen bitmaps copied to the window, the newest data of one layer,
// and the columns around a changed comment.
#include "traceplot/DataPane.h"

#include "base/CriticalSectionGuard.h"
#include "base/XKVT.h"
#include "platform/hostapi/IDrevikComment.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"
#include "traceplot/TimeGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace DrevikDraw {

namespace {

// Draw flags of a record's run.
constexpr ULONG kDrawRecord = 0x0A000000u;
// Shares bit 0x02000000 with kDrawRecord and carries 0x80000000 in place of 0x08000000. DrawData
// gives each run exactly one of the two.
constexpr ULONG kDrawSampledRecord = 0x82000000u;

// A DC for drawing into the panes' bitmaps when the caller gives none: the window's, or the
// screen's before the pane has a window. One the system cannot give draws nothing.
struct PaneWindowDC
{
    explicit PaneWindowDC(HWND window) : owned(::GetDC(window)), dc(owned.Get()) {}

    OWL::TWindowDCHandle owned;
    OWL::TDC dc; // declared after its context: gone first, with its selections put back
};

// The columns of a record's time ticks: minor ticks and the long ones, in pixels from the
// record's start. False when the plan has no ticks.
bool TimeGridOf(const TimeTickPlan& plan, TimeGrid& grid)
{
    // A plan without a finite first label has no ticks. The negated comparison also rejects a NaN
    // spacing, which a plain test for <= 0 would let through.
    if (!std::isfinite(plan.firstLabelX) || !(plan.minorSpacing > 0) || plan.minorPerStep <= 0)
        return false;
    grid = {plan.tickX, plan.stepX, plan.minorSpacing, plan.minorPerStep};
    return true;
}

// Half-open range of layers: LayerMask(2, 3) sets bit 2 alone, and equal bounds give an empty
// mask.
KVT::Bitset LayerMask(int first, int end)
{
    KVT::Bitset mask;
    for (int i = first; i < end; ++i)
        mask.SetBit(static_cast<uint32_t>(i));
    return mask;
}

} // namespace

// Merges the pane's own flags with those the pixel map has collected. Without a map nothing is
// taken, so the pane's flags stay pending until there is one.
bool DataPane::FlushPendingUpdates()
{
    if (!mPixelMap)
        return false;
    ULONG mapFlags = 0;
    if (FAILED(mPixelMap->GetPendingFlags(0, &mapFlags)))
        mapFlags = 0;
    const ULONG pending = mPendingUpdates | mapFlags;
    if (pending == 0)
        return false;
    // Taken before they are applied: a lane rescaled by the update flushes again, and must
    // find nothing left to apply.
    mPixelMap->AcknowledgeFlags(0, 0, pending);
    // Clears just the bits taken above, so a different bit raised in the meantime waits for the
    // next flush.
    mPendingUpdates &= ~pending;
    // Only bits of the top byte lead to Update. Pending flags of 0x3 alone are acknowledged to the
    // map and still make the result true, but lay out and mark nothing here.
    if (pending & kPaneUpdateAll)
        Update(pending);
    // Reached only when some flag was pending: a bit set in these lane sets does not cause a flush
    // by itself. It comes after Update, so the controls refresh against the updated pane.
    if (!mAxis1RefreshLanes.IsEmpty() || !mAxis2RefreshLanes.IsEmpty()) {
        for (int lane = 0; lane < GetLaneCount(); ++lane)
            for (int axis = 1; axis <= 2; ++axis) {
                const KVT::Bitset& lanes = axis == 1 ? mAxis1RefreshLanes : mAxis2RefreshLanes;
                if (lanes.TestBit(static_cast<uint32_t>(lane)))
                    if (IDragScale* control = GetLane(lane)->GetControl(axis))
                        control->Refresh();
            }
        mAxis1RefreshLanes.ClearAll();
        mAxis2RefreshLanes.ClearAll();
    }
    return true;
}

void DataPane::FillPanes(OWL::TDC& dc, bool off)
{
    COLORREF background = mBackground;
    // mBackground is the starting value, and GetBackground may put another colour in its place.
    GetBackground(&background);
    ForEachPane([&](ChildPaneBase* pane) {
        const OWL::TRect& rect = pane->GetRect();
        if (rect.IsEmpty() || !dc.RectVisible(rect))
            return;
        // With off, the pane is first asked to fill its own layer 0; the dc is filled directly
        // when off is false or the pane answers false.
        if (!off || !pane->FillLayer0(background))
            dc.FillSolidRect(rect, background);
    });
}

void DataPane::DrawEmptyPane(OWL::TDC& dc)
{
    const int border = GetBorderWidth();
    const int gap = GetLaneGap();
    const int height = GetDataAreaHeight();
    // With border 1, gap 1, width 500 and height 300 this is (1, 1, 499, 301).
    const OWL::TRect area(border, gap, mWidth - border, gap + height);
    if (area.IsEmpty())
        return;
    COLORREF background = mBackground;
    GetBackground(&background);
    dc.FillSolidRect(area, background);
    // A pane without lanes is hatched: there is nothing it could show.
    mEmptyBackground.BuildHatch(0, height);
    // Saved before the origin moves down by the gap, so the hatch, built from y = 0, starts at the
    // top of the area and the caller gets its origin back.
    OWL::TSavedDC saved(dc);
    ::OffsetViewportOrgEx(dc, 0, gap, nullptr);
    // The left position is negative while the recording is narrower than the view, hence the clamp
    // to 0.
    mEmptyBackground.DrawHatch(dc, std::max<LONGLONG>(LeftPosition(), 0), area.left, area.right);
}

void DataPane::PaintBackground(OWL::TDC& dc, const OWL::TRect&, HRGN)
{
    ForEachPane([&](ChildPaneBase* pane) { pane->DrawFrame(dc); });
    if (GetLaneCount() == 0)
        DrawEmptyPane(dc);
    else
        FillPanes(dc, UseOffscreen());
}

// The order sets what lies on top: layers first, then the frames and the copied bitmaps, and the
// interactive objects last.
void DataPane::Paint(OWL::TDC& dc, const OWL::TRect& clip, HRGN region)
{
    if (!mPaintEnabled || clip.IsEmpty())
        return;
    ForEachObject([](IInteractiveObject* object) { object->OnBeginPaint(); });
    const bool off = UseOffscreen();
    // Inverted start values, so that the first pane's range replaces them and the later ones widen
    // it.
    int left = INT_MAX;
    int right = INT_MIN;
    ForEachPane([&](ChildPaneBase* pane) {
        int l = 0;
        int r = 0;
        pane->PaintRange(region, off ? ChildPaneBase::kPaintOffscreen : 0, &l, &r, dc);
        left = std::min(left, l);
        right = std::max(right, r);
        pane->DrawFrame(dc);
    });
    // The bitmaps outlive this paint and are copied again by later ones with other clips, so
    // DrawData gets the whole pane height and width between the borders instead of clip.
    if (off) {
        bool anyInvalid = false;
        ForEachPane([&](ChildPaneBase* pane) { anyInvalid |= pane->HasInvalidLayer(); });
        // Nothing to draw: the bitmaps are only copied.
        if (anyInvalid)
            DrawData(dc, 0, OWL::TRect(GetBorderWidth(), 0, mWidth - GetBorderWidth(), mHeight), left, right);
        BlitLanes(dc);
    } else {
        DrawData(dc, 0, clip, left, right);
    }
    const RECT drawn = clip;
    ForEachCaptured(kInteractiveDraw, [&](IInteractiveObject* object) { object->Draw(dc, &drawn); });
    // The early return at the top leaves this set, so a pane whose painting is disabled keeps its
    // pending layout.
    mLayoutPending = false;
}

void DataPane::DrawData(OWL::TDC& dc, LONG, const OWL::TRect& clip, int left, int right)
{
    if (clip.IsEmpty())
        return;
    // The map position under pane column 0; column mWidth - border falls on mRightEdge. With right
    // edge 5000, width 802 and border 1 it is 4199, so columns 1 to 801 cover 4200 to 5000.
    const LONGLONG origin = mRightEdge + GetBorderWidth() - mWidth;
    LONGLONG first = origin + left;
    const LONGLONG last = origin + right;
    LONGLONG x = left;
    // Columns before the start of the recording are skipped. With right edge 300 and the same
    // width, origin is -501 and column 1 gives first = -500, so drawing starts at position 0 in
    // column 501.
    if (first < 0) {
        x -= first;
        first = 0;
    }
    const bool off = UseOffscreen();
    LONG sampled = -1;
    if (mSampling)
        if (ComRef<IPaneDataSource> source = FaceOf<IPaneDataSource>(mDataSource.Get()))
            if (source->GetSampledRecord(&sampled) != S_OK)
                sampled = -1;
    const KVT::Bitset mask = LayerMask(0, ChildPaneBase::kLayerCount);

    PixMapPosition position{};
    LONGLONG recordEnd = 0;
    // first passes last when the columns asked for all lie before the recording's start. In that
    // case, as with no map or no data there, only the background is painted.
    if (GetLaneCount() == 0 || !mPixelMap || first > last ||
        mPixelMap->PixelToPosition(first, &position, &recordEnd) != S_OK) {
        if (GetLaneCount() == 0)
            DrawEmptyPane(dc);
        else
            FillPanes(dc, off);
        return;
    }
    // One run per record. From first = 4200 at x = 1 with a record end of 4500, the run ends at x
    // = 301, and the next record starts there.
    for (;;) {
        const ULONG flags = (position.record == sampled ? kDrawSampledRecord : kDrawRecord) | mDrawFlags |
                            (off ? ChildPaneBase::kPaintOffscreen : 0u);
        const LONGLONG end = std::min(last, recordEnd);
        const LONGLONG endX = end - first + x;
        PixMapTimeInfo info{};
        double secondsPerPixel = -1.0;
        double time = 0.0;
        mPixelMap->GetPositionInfo(0, &position, static_cast<LONG>(sizeof info), &info, &secondsPerPixel,
                                   &time);
        double pixelsPerMm = kPixelsPerMm;
        GetPixelsPerMmX(0, dc, &pixelsPerMm);
        // The plan is a member that lives on between runs and paints, so the raw mode is taken off
        // before the step is chosen anew for this record's time resolution.
        mTimeLabelState.mode &= ~TimeTickPlan::kModeRaw;
        mTimeLabelState.ChooseStep(secondsPerPixel, pixelsPerMm, mTimeScale->GetLabelWidth());
        mTimeLabelState.Align(time, info, secondsPerPixel, nullptr);
        // Half the int range leaves the drawers room to add pixel offsets without overflow.
        const int runX = static_cast<int>(std::clamp<LONGLONG>(x, INT_MIN / 2, INT_MAX / 2));
        // The lanes' graticules take the plan's ticks as their time columns.
        TimeGrid grid{};
        const bool columns = TimeGridOf(mTimeLabelState, grid);
        mTimeScale->PaintLayers(dc, first, end, position, runX, clip, flags, &mTimeLabelState, &info, mask);
        for (int lane = 0; lane < GetLaneCount(); ++lane)
            GetLane(lane)->PaintLayers(dc, first, end, position, runX, clip, flags, columns ? &grid : nullptr,
                                       &info, mask);
        x = endX;
        first = recordEnd;
        if (last <= recordEnd || mPixelMap->PixelToPosition(first, &position, &recordEnd) != S_OK)
            break;
    }
    // While sampling, the layers are reset without kResetCursors.
    const ULONG reset = mSampling ? 0u : ChildPaneBase::kResetCursors;
    ForEachPane([&](ChildPaneBase* pane) { pane->ResetLayers(reset); });
}

void DataPane::BlitLanes(OWL::TDC& dc)
{
    const bool cursor = mAutoShowLatest && mSampling && mFollowLatest;
    ForEachPane([&](ChildPaneBase* pane) { pane->ComposeToScreen(dc, mSweepX, cursor); });
}

void DataPane::DrawNewData(int layer, bool complete, ULONG flags, OWL::TDC* dc, int lane, bool mark)
{
    CriticalSectionGuard guard(mLock.Get());
    const int border = GetBorderWidth();
    const OWL::TRect data(border, 0, mWidth - border, mHeight);
    LONGLONG left = data.left;
    LONGLONG last = mRightEdge;
    LONGLONG first = mRightEdge - VisibleWidth();
    if (first < 0) {
        left -= first;
        first = 0;
    }
    ULONG drawFlags = flags;
    // A dc from the caller is drawn to directly; only a call without one goes to the bitmaps.
    if (!dc && UseOffscreen())
        drawFlags |= ChildPaneBase::kPaintOffscreen;
    if (!complete)
        drawFlags |= ChildPaneBase::kPaintIncomplete;

    // Layer 0 is not drawn from data here: the call just copies finished bitmaps to the caller's
    // dc, and without a dc or off-screen drawing it does nothing.
    if (layer == 0) {
        if (dc && UseOffscreen()) {
            if (lane == -1)
                BlitLanes(*dc);
            else if (ChannelPane* pane = GetLane(lane))
                pane->ComposeToScreen(*dc, mSweepX, mAutoShowLatest && IsFollowingLatest());
        }
        return;
    }
    PixMapPosition position{};
    LONGLONG recordEnd = 0;
    if (!mPixelMap || mPixelMap->PixelToPosition(first, &position, &recordEnd) != S_OK)
        return;
    last = std::min(last, recordEnd);
    const KVT::Bitset mask = LayerMask(layer, layer + 1);
    // Declared outside the block because dc points into it until the last lane is painted.
    std::unique_ptr<PaneWindowDC> own;
    if (!dc) {
        own = std::make_unique<PaneWindowDC>(mWindow);
        dc = &own->dc;
    }
    const int x = static_cast<int>(std::min<LONGLONG>(left, INT_MAX / 2));
    for (int i = 0; i < GetLaneCount(); ++i) {
        if (lane != -1 && lane != i)
            continue;
        ChannelPane* pane = GetLane(i);
        if (layer < ChildPaneBase::kLayerCount)
            pane->CoverLayer(layer, mark);
        pane->PaintRange(nullptr, drawFlags, nullptr, nullptr, *dc);
        pane->PaintLayers(*dc, first, last, position, x, data, drawFlags, nullptr, nullptr, mask);
    }
}

HRESULT DataPane::OnCommentChanged(LONG, IUnknown* comment)
{
    return KVT::CallAtBoundary([&] {
        const int border = GetBorderWidth();
        if (mWidth == 2 * border || !mPixelMap)
            return S_OK;
        ComRef<IDrevikCommentEx> marker = FaceOf<IDrevikCommentEx>(comment);
        if (!marker)
            return S_OK;
        // -1 stands for a comment of no single channel, which concerns the time scale and every
        // lane.
        LONG channel = -1;
        marker->GetChannel(&channel);
        int lane = -1;
        if (channel != -1) {
            // A channel that no lane shows yields 0x80000000, negative as an int, so the check
            // below ends the call.
            lane = LaneOfChannel(MakeDrawerChannel(channel, 0));
            if (lane < 0 || lane >= GetLaneCount())
                return S_OK;
        }
        LONGLONG place = 0;
        if (FAILED(marker->GetTickPosition(&place)))
            return S_OK;
        double pixel = 0.0;
        if (FAILED(mPixelMap->TickToPixel(0, HostPositionRecord(place), HostPositionTick(place), &pixel)))
            return S_OK;
        // The inverse of the mapping in DrawData: pixel 4950.7 with width 802, border 1 and right
        // edge 5000 gives column 751.
        const LONGLONG x = static_cast<LONGLONG>(std::floor(pixel)) + mWidth - border - mRightEdge;
        // Measured once, at the first comment that gets this far, and kept for the later ones.
        if (mCommentMarkSize[0] < 0)
            mTimeScale->MeasureCommentMark(mCommentMarkSize);
        const int half = mCommentMarkSize[0];
        // A marker centred just outside still reaches into view. With half width 4, columns -3 to
        // 805 are accepted in a pane 802 wide, and x then fits an int for the casts below.
        if (x < border - half || x > mWidth - border + half)
            return S_OK;
        const int a = static_cast<int>(x) - half;
        const int b = static_cast<int>(x) + half;
        // Taken only now, so the lock is not held during the calls to the comment and the pixel
        // map.
        CriticalSectionGuard guard(mLock.Get());
        if (channel == -1)
            ForEachPane([&](ChildPaneBase* pane) { pane->InvalidateOverlay(a, b); });
        else
            GetLane(lane)->InvalidateOverlay(a, b);
        return S_OK;
    });
}

} // namespace DrevikDraw
