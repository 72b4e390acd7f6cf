/*
 * Runs a pane that stacks channel lanes over a time scale and keeps them in step with a data
 * source, during recording as well as at rest. The source delivers online calls to the sink
 * methods, which move the right edge and the sweep position and pass the news on to child panes
 * and interactive objects. Layout flows from SetBounds and SetSize into the lane rectangles, and
 * input is handed on to the objects. The lanes, the time scale and the objects share one pixel map
 * and one scale, so a change of source or scale has to reach them all.
 */
#include "traceplot/DataPane.h"

#include "base/XKVT.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "traceplot/RecordDataPixMapHolders.h"

#include <algorithm>

namespace DrevikDraw {

// CreateChannelPane hands the pane's lane flags to the lane unchanged, so the two sets of flag
// values have to agree.
static_assert(kPaneDefaultLaneFlags == (ChannelPane::kLaneAxis1 | ChannelPane::kLaneAxis2));

// The pane's event table is empty: nothing reaches a handler through it.
HUXEventTableEntry* DataPane::GetEventTable()
{
    static HUXEventTableEntry table[] = {HUXTableHeader(), HUXTableEnd()};
    return table;
}

// The pane's own table is searched before the base class's, so an entry added here takes
// precedence over a base entry for the same trigger. The target is written only together with an
// entry found here; otherwise the base decides.
const HUXEventTableEntry* DataPane::FindEntry(const EventTrigger& trigger, HUXEventHandlerBase** target)
{
    if (const HUXEventTableEntry* entry = FindEventTableEntry(GetEventTable(), trigger)) {
        if (target)
            *target = this;
        return entry;
    }
    return HUXEventHandlerT<1>::FindEntry(trigger, target);
}

void DataPane::ForEachEntry(TableEntryAction& action)
{
    ForEachEventTableEntry(GetEventTable(), action);
    HUXEventHandlerT<1>::ForEachEntry(action);
}

DataPane::DataPane(IUnknown* source) : mLastWheelTick(::GetTickCount())
{
    // Following starts out as the lane flags allow. AttachWindow later passes this state to the
    // zoom control, which does not exist yet.
    mFollowLatest = !(mLaneFlags & kPaneLaneNoFollow);
    // The time scale comes first: taking the source updates every pane.
    mTimeScale = ComRef<TimeScale>::Adopt(new TimeScale(this, -1));
    mTimeScale->UpdateFont();
    if (source)
        SetDataSource(0, source, nullptr);
    mOffscreenEnabled = -1;
}

// Observers and online calls are cut off first, while the lanes and the source still exist, so
// that no notification arrives in a half-released pane. StopOnlineCalls needs mDataSource, which
// is why the source is released last.
DataPane::~DataPane()
{
    for (uint32_t i = 0; i < mChannelPanes.GetCount(); ++i)
        DetachLaneAxes(mChannelPanes[i]);
    StopOnlineCalls();
    mLaneSettings.clear();
    mChannelPanes.RemoveAll();
    mTimeScale.Reset();
    mScrollBar.reset();
    mZoomControl.reset();
    ResetRecordDataPixMap(mPixelMap);
    mDataSource.Reset();
}

HRESULT DataPane::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IOnlineDataSink)
        *object = static_cast<IOnlineDataSink*>(this);
    else if (iid == IID_ICommentsObserver)
        *object = static_cast<ICommentsObserver*>(this);
    else if (iid == IID_ISubject)
        *object = static_cast<ISubject*>(this);
    else if (iid == IID_IDrawerDataPane)
        *object = static_cast<IDrawerDataPane*>(this);
    else
        *object = nullptr;
    return *object ? S_OK : E_NOINTERFACE;
}

// Online sink: the pixel map hears of every call first; unless the pane ignores online data,
// the view then follows the growing recording. The host calls these on the window thread
// between its sampling steps, so they take no lock of their own.

HRESULT DataPane::GetOnlineInfo(LONGLONG* info, short* flag)
{
    if (info)
        *info = 0;
    if (flag)
        *flag = -1;
    return S_OK;
}

// Opens a sampling run: OnDataAdded moves the view only while mSampling is set, and
// mFirstDataPending makes the first block of data call OnFirstData. The panes are refreshed before
// the extent at the start is noted.
HRESULT DataPane::OnSamplingStarted(LONG a, LONG b, LONG c)
{
    if (mPixelMap)
        mPixelMap->OnSamplingStarted(a, b, c);
    if (mStyleFlags & kPaneIgnoreOnline)
        return S_OK;
    return KVT::CallAtBoundary([&] {
        mSampling = -1;
        mFirstDataPending = true;
        RefreshPanes();
        mExtentAtStart = Extent();
        ForEachPane([&](ChildPaneBase* pane) { pane->CreateBackgrounds(static_cast<ULONG>(a), 0, 0); });
        ForEachObject([&](IInteractiveObject* object) { object->OnSamplingStarted(a); });
        // A new run turns following back on even if it had been switched off in the meantime,
        // unless the lane flags forbid it. The zoom control is then told the result, whichever way
        // it went.
        if (!(mLaneFlags & kPaneLaneNoFollow))
            mFollowLatest = true;
        if (mZoomControl)
            mZoomControl->SetFollowing(mFollowLatest);
        RefreshAxisRanges();
        if (mOwnerNotify)
            mOwnerNotify->OnSamplingChanged(true);
        if (mAutoShowLatest && mFollowLatest && mScrollMode != 1)
            ShowLatestData();
        return S_OK;
    });
}

// Besides telling the panes, this keeps the record number and the continuation flag in members,
// because AddDrawer needs them for a drawer that joins in mid-record and OnRecordEnded needs the
// flag to decide about the right edge. Any nonzero continuation value is stored as -1.
HRESULT DataPane::OnRecordStarted(ULONG record, LONGLONG, double x, LONGLONG position, LONGLONG c, LONG d,
                                  short continues)
{
    if (mPixelMap)
        mPixelMap->OnRecordStarted(static_cast<LONG>(record), x, position, c, d, continues ? -1 : 0);
    if (mStyleFlags & kPaneIgnoreOnline)
        return S_OK;
    return KVT::CallAtBoundary([&] {
        mInRecord = true;
        mRecordContinues = continues ? -1 : 0;
        mCurrentRecord = static_cast<LONG>(record);
        ForEachPane(
            [&](ChildPaneBase* pane) { pane->SetCurrentRecord(mCurrentRecord, mRecordContinues != 0); });
        mLastObjectRefresh = Now();
        return S_OK;
    });
}

// Moves the view by the data just added. The extent comes from the pixel map, or from Extent() if
// the map's call fails; without a map it stays 0. The right edge goes along with the extent while
// following, and also while the recording is still narrower than the window.
HRESULT DataPane::OnDataAdded(LONG count)
{
    LONGLONG extent = 0;
    if (mPixelMap && FAILED(mPixelMap->OnDataAdded(0, count, &extent)))
        extent = Extent();
    if (mStyleFlags & kPaneIgnoreOnline)
        return S_OK;
    return KVT::CallAtBoundary([&] {
        // The flag is cleared before the call, so later blocks do not run OnFirstData again. This
        // happens ahead of the mSampling test and therefore does not depend on it.
        if (mFirstDataPending) {
            mFirstDataPending = false;
            OnFirstData();
        }
        if (!mSampling)
            return S_OK;
        const int vis = VisibleWidth();
        const LONGLONG old = mRightEdge;
        if (extent < vis || IsFollowingLatest())
            mRightEdge = extent;
        LONGLONG shift = mRightEdge - old;
        // A jump of more than one window width is cut to that width, as nothing of the old picture
        // remains in view. With 800 visible pixels, a move of the right edge from 1000 to 3000
        // gives a shift of 800 instead of 2000.
        if (shift > vis) {
            mSweepX = vis;
            shift = vis;
        } else {
            // The write head of the sweep display wraps around.
            mSweepX += static_cast<int>(shift);
            // The position stays within 1 to vis; the lower limit catches a negative shift, when
            // the extent has shrunk. At width 800, position 780 and shift 50 give 830, which wraps
            // to 30. One subtraction is enough because neither the old position nor the shift
            // exceeds the width.
            if (mSweepX < 1)
                mSweepX = 1;
            if (mSweepX > vis)
                mSweepX -= vis;
        }
        ForEachPane([&](ChildPaneBase* pane) {
            LONGLONG furthest = 0;
            pane->ExtendDrawn(extent, -shift, &furthest);
        });
        if (!(mStyleFlags & kPaneNoObjectRefresh)) {
            // Tick counts wrap: their difference is taken as a signed number.
            const DWORD now = Now();
            // The objects are ticked at most once per kObjectRefreshMs, however often data
            // arrives. Across a wrap, 0x10 minus 0xFFFFFFF0 still gives 32 ms.
            if (static_cast<int32_t>(now - mLastObjectRefresh) > kObjectRefreshMs) {
                ForEachObject([](IInteractiveObject* object) { object->OnSamplingTick(); });
                mLastObjectRefresh = now;
            }
        }
        UpdateScrollBar();
        if (!IsFollowingLatest() && mRightEdge < vis)
            Update(kPaneUpdateAll);
        return S_OK;
    });
}

HRESULT DataPane::OnRecordEnded(LONG a, LONG b, LONG c)
{
    if (mPixelMap)
        mPixelMap->OnRecordEnded(a, b, c);
    if (mStyleFlags & kPaneIgnoreOnline)
        return S_OK;
    return KVT::CallAtBoundary([&] {
        ForEachPane([](ChildPaneBase* pane) { pane->ClearCurrentRecord(); });
        mInRecord = false;
        const LONGLONG extent = Extent();
        // The extent can turn out smaller than the right edge when a record closes. Unless the
        // record continues, the view is pulled back: an edge of 1200 and an extent of 1150 set the
        // edge to 1150 and scroll by 50 pixels.
        if (mRecordContinues == 0 && extent < mRightEdge) {
            const LONGLONG old = mRightEdge;
            mRightEdge = extent;
            ScrollByPixels(old - mRightEdge);
            UpdateScrollBar();
        }
        return S_OK;
    });
}

HRESULT DataPane::OnSamplingStopped(short flag, LONG a, LONG b)
{
    if (mPixelMap)
        mPixelMap->OnSamplingStopped(flag ? -1 : 0, a, b);
    if (mStyleFlags & kPaneIgnoreOnline)
        return S_OK;
    return KVT::CallAtBoundary([&] {
        // Taken before mSampling is cleared, so the answer describes the view as it was during the
        // run.
        const bool wasShowing = mAutoShowLatest && IsFollowingLatest();
        mSweepX = VisibleWidth();
        if (wasShowing)
            RefreshPanes();
        mSampling = 0;
        ForEachPane([&](ChildPaneBase* pane) { pane->ForwardNotify1(flag ? -1 : 0); });
        ForEachObject([](IInteractiveObject* object) { object->OnSamplingStopped(); });
        UpdateScrollBar();
        if (mOwnerNotify)
            mOwnerNotify->OnSamplingChanged(false);
        return S_OK;
    });
}

HRESULT DataPane::OnRecordUpdated(LONG a, LONG b, LONG c)
{
    if (mPixelMap)
        mPixelMap->OnRecordUpdated(a, b, c);
    if (mStyleFlags & kPaneIgnoreOnline)
        return S_OK;
    ForEachPane([&](ChildPaneBase* pane) { pane->ForwardNotify2(a, b); });
    return S_OK;
}

HRESULT DataPane::GetOnlineInterval(LONG* ms)
{
    if (ms)
        *ms = 100;
    return S_OK;
}

// The three selecting arguments are ignored: the answer is the same 100 as from GetOnlineInterval.
HRESULT DataPane::GetOnlineIntervalFor(LONG, LONG, LONG, LONG* ms)
{
    return GetOnlineInterval(ms);
}

// Window, lanes and data source.

HRESULT DataPane::AttachWindow(HWND parent, HWND window)
{
    return KVT::CallAtBoundary([&] {
        if (GetLaneCount() == 0)
            mChannelPanes.Append(CreateChannelPane(0).Get());
        mParentWindow = parent;
        mWindow = window;
        if (!(mStyleFlags & (kPanePrint | kPaneNoControls))) {
            std::unique_ptr<ScrollBar> bar;
            CreateScrollBar(bar, this);
            mScrollBar = std::move(bar);
            std::unique_ptr<ZoomControl> zoom;
            CreateZoomControl(zoom, this, mControlOptions);
            mZoomControl = std::move(zoom);
        }
        // The value passed is the current one, so OnFollowChanged is not called; the call only
        // brings the new zoom control up to date.
        SetFollowLatest(mFollowLatest, false, 0);
        mTimeScale->EnsureLabelDrawer();
        if (mStyleFlags & kPaneNoControls) {
            // The rectangle is reduced to zero height, and the flag makes TimeScaleHeight report 0
            // and the lane layout leave the time scale out. Without the flag the next layout would
            // give it a band again.
            OWL::TRect collapsed = mTimeScale->GetRect();
            collapsed.bottom = collapsed.top;
            mTimeScale->SetRect(0, mTimeScale->GetOrigin(), collapsed);
            mTimeScaleCollapsed = true;
        }
        for (int lane = 0; lane < GetLaneCount(); ++lane) {
            GetLane(lane)->CreateAxisControls(mParentWindow, reinterpret_cast<LONG_PTR>(mWindow));
            AttachLaneAxes(lane);
        }
        if (mZoomControl)
            mZoomControl->SetRatio(mScale);
        GivePixMapToObjects();
        ForEachObject([](IInteractiveObject* object) { object->OnAttached(); });
        return S_OK;
    });
}

HRESULT DataPane::DetachWindow()
{
    for (uint32_t i = 0; i < mChannelPanes.GetCount(); ++i)
        DetachLaneAxes(mChannelPanes[i]);
    return S_OK;
}

void DataPane::DetachLaneAxes(ChannelPane* lane)
{
    if (lane)
        lane->DetachObservers(0, 0);
}

void DataPane::GivePixMapToObjects()
{
    ForEachObject([&](IInteractiveObject* object) { object->SetPixelMap(mPixelMap.Get()); });
}

// Undoes the AttachPane of SetDataSource. A source without the IPaneDataSource interface was never
// attached as a sink, so there is nothing to undo for it.
void DataPane::StopOnlineCalls()
{
    if (ComRef<IPaneDataSource> source = FaceOf<IPaneDataSource>(mDataSource.Get()))
        source->DetachPane(0, static_cast<IOnlineDataSink*>(this));
}

// Switches the pane to another source, or to none if source is null. The two high flag bits choose
// what survives: with flags 0 the map is rebuilt and the drawers are removed, while kKeepMap
// points the existing map at the new source and kKeepDrawers gives the existing drawers the
// current map. The old source is detached while mDataSource still refers to it.
HRESULT DataPane::SetDataSource(ULONG flags, IUnknown* source, const LONGLONG* rightEdge)
{
    return KVT::CallAtBoundary([&] {
        constexpr ULONG kKeepMap = 0x40000000u;
        constexpr ULONG kKeepDrawers = 0x80000000u;
        mInRecord = false;
        mScrolling = false;
        if (ComRef<IPaneDataSource> old = FaceOf<IPaneDataSource>(mDataSource.Get()))
            old->DetachPane(0, static_cast<IOnlineDataSink*>(this));
        mDataSource = ComRef<IUnknown>(source);
        if (source) {
            ComRef<IPaneDataSource> paneSource = FaceOf<IPaneDataSource>(source);
            if (!(flags & kKeepMap)) {
                ResetRecordDataPixMap(mPixelMap);
                if (paneSource) {
                    ComRef<IRecordDataPixMap> map;
                    // If the source can't supply a map, mPixelMap stays empty after the reset,
                    // which is why its users test it first.
                    if (SUCCEEDED(paneSource->CreatePixMap(flags, map.Out())) && map)
                        AssignRecordDataPixMap(mPixelMap, map.Get());
                }
                if (mPixelMap) {
                    // ApplyScale reaches only the map that exists at the time, so a new map has to
                    // be given the pane's scale here.
                    const HostRational scale{mScale.GetNumerator(), mScale.GetDenominator()};
                    mPixelMap->SetScale(&scale);
                }
                mRightEdge = rightEdge ? *rightEdge : 0;
                // The sink is attached last, once the map, its scale and the right edge are in
                // place, because the online calls work with all three.
                if (paneSource)
                    paneSource->AttachPane(kPaneSourceOnlineSink, static_cast<IOnlineDataSink*>(this));
            } else if (mPixelMap) {
                mPixelMap->Retarget(kPixMapRetargetSource, source);
            }
            if (flags & kKeepDrawers) {
                ForEachPane([&](ChildPaneBase* pane) {
                    for (size_t i = 0; i < pane->GetDrawerCount(); ++i)
                        pane->GetDrawer(i)->SetRecordDataPixMap(static_cast<LONG>(flags), mPixelMap.Get());
                });
            } else {
                ForEachPane([](ChildPaneBase* pane) { pane->RemoveDrawers(0, kDrawerAllChannels); });
                // The removal above covers all channels, so the time scale's label drawer has to
                // be ensured again.
                mTimeScale->EnsureLabelDrawer();
            }
        } else {
            mRightEdge = 0;
        }
        GivePixMapToObjects();
        if (!(flags & kKeepMap))
            Update(kPaneUpdateNewSource);
        return S_OK;
    });
}

ComRef<ChannelPane> DataPane::CreateChannelPane(int lane)
{
    auto pane = ComRef<ChannelPane>::Adopt(new ChannelPane(this, lane, mLaneFlags, mLaneOptions));
    pane->SetAxisChannels(kDrawerNoChannel, kDrawerNoChannel);
    pane->SetAxisMode(mNewLaneAxisMode);
    return pane;
}

// Announces a lane to the objects, then registers it as observer of its two axis controls; a
// control without IDragScale is passed over. DetachLaneAxes is the counterpart and has to run
// before the lane is released.
void DataPane::AttachLaneAxes(int lane)
{
    ChannelPane* pane = GetLane(lane);
    if (!pane)
        return;
    ForEachObject([&](IInteractiveObject* object) { object->OnLaneAdded(lane); });
    for (int axis = 1; axis <= 2; ++axis) {
        ComRef<IUnknown> control;
        GetLaneAxisControl(lane, axis, control.Out());
        ComRef<IDragScale> scale = FaceOf<IDragScale>(control.Get());
        if (scale)
            scale->Advise(pane, nullptr);
    }
}

HRESULT DataPane::SetLaneCount(int count)
{
    if (count < 0)
        return E_INVALIDARG;
    return KVT::CallAtBoundary([&] {
        if (count == GetLaneCount())
            return S_OK;
        // Lanes go from the highest index down, so those that remain keep their numbers: from 3 to
        // 1, lane 2 goes and then lane 1. Observers are detached and objects told while the lane
        // is still in the list.
        while (GetLaneCount() > count) {
            const int lane = GetLaneCount() - 1;
            DetachLaneAxes(GetLane(lane));
            OnLaneRemoved(lane);
            mChannelPanes.RemoveAt(static_cast<uint32_t>(lane));
        }
        while (GetLaneCount() < count) {
            const int lane = GetLaneCount();
            mChannelPanes.Append(CreateChannelPane(lane).Get());
            // Without a window there is nothing to attach axis controls to; AttachWindow makes up
            // for it later.
            if (mParentWindow && mWindow) {
                GetLane(lane)->CreateAxisControls(mParentWindow, reinterpret_cast<LONG_PTR>(mWindow));
                AttachLaneAxes(lane);
            }
        }
        LayoutLanes();
        ForEachObject([&](IInteractiveObject* object) { object->OnLaneCount(count); });
        mPendingUpdates |= kPaneUpdateAll;
        return S_OK;
    });
}

void DataPane::OnLaneRemoved(int lane)
{
    ForEachObject([&](IInteractiveObject* object) { object->OnLaneRemoved(lane); });
}

// Layout.

int DataPane::TimeScaleHeight() const
{
    return mTimeScaleCollapsed ? 0 : mTimeScale->GetBandHeight();
}

// What remains for the lanes after one gap above, one below and the time scale: a height of 400
// with gap 2 and a scale of 20 leaves 376.
int DataPane::GetDataAreaHeight()
{
    return mHeight - 2 * GetLaneGap() - TimeScaleHeight();
}

// Takes the outer area, axes and control bar included, and works out the window's own rectangle
// from it. For each side the widest axis label over all lanes counts, but at least the set
// minimum: 1000 pixels with a left width of 50 (minimum 60) and a right width of 0 (minimum 10)
// leave 930. When printing, labels are measured on the printer's device context.
void DataPane::SetBounds(const OWL::TRect& bounds)
{
    mBounds = bounds;
    OWL::TSize wanted(0, 0);
    if (mZoomControl)
        mZoomControl->GetDesiredSize(wanted);
    const int barHeight = wanted.cy;
    HDC dc = IsPrinting() ? GetPrintDC() : nullptr;
    auto widest = [&](int axis) {
        int widest = 0;
        for (int lane = 0; lane < GetLaneCount(); ++lane) {
            IDragScale* control = GetLane(lane)->GetControl(axis);
            if (!control || (axis == 1 && (mLaneFlags & ChannelPane::kLaneAxis1Fixed)))
                continue;
            int width = 0;
            if (SUCCEEDED(control->GetLabelWidth(mAxisLabelSize, nullptr, dc, &width)))
                widest = std::max(widest, width);
        }
        return widest;
    };
    mLeftAxisWidth = widest(1);
    mRightAxisWidth = widest(2);
    if (GetLaneCount() == 0)
        return;
    // The lower limit of 0 keeps a very narrow area from producing a negative width.
    const int width = std::max(0, static_cast<int>(bounds.right - bounds.left) -
                                      std::max(mLeftAxisWidth, mMinLeftAxisWidth) -
                                      std::max(mRightAxisWidth, mMinRightAxisWidth));
    MoveWindow(bounds.left + WindowIndent(), bounds.top, width, bounds.bottom - bounds.top - barHeight, true);
}

void DataPane::SetSize(const OWL::TSize& size)
{
    mLayoutPending = true;
    mWidth = size.cx;
    mHeight = size.cy;
    mSweepX = VisibleWidth();
    RefreshPanes();
    LayoutLanes();
    LayoutControls();
    const RECT area{0, 0, mWidth, GetDataAreaHeight()};
    bool handled = false;
    // The objects hear of the new size after a first layout, so the lane rectangles they find are
    // already current. They share one handled flag; if it is still false at the end, the lanes are
    // laid out again to take in whatever the objects changed.
    ForEachObject([&](IInteractiveObject* object) { object->OnSize(&area, &handled); });
    if (!handled)
        LayoutLanes();
    mPendingUpdates |= kPaneUpdateLayout;
}

// The bar sits one pixel below the pane, and the scroll bar gets what the zoom control leaves: of
// 800 visible pixels, a zoom control 120 wide takes the right end and the scroll bar the other
// 680. Without a zoom control the wanted size is 0, and the scroll bar gets no height.
void DataPane::LayoutControls()
{
    OWL::TSize wanted(0, 0);
    if (mZoomControl)
        mZoomControl->GetDesiredSize(wanted);
    const int left = mOriginX + GetBorderWidth();
    const int top = mOriginY + mHeight + 1;
    const int right = left + VisibleWidth() - wanted.cx;
    const int bottom = top + wanted.cy;
    if (mScrollBar)
        mScrollBar->SetBounds(OWL::TRect(left, top, right, bottom));
    if (mZoomControl)
        mZoomControl->SetBounds(OWL::TRect(right, top, right + wanted.cx, bottom));
}

// Splits the height evenly among the lanes, unless stored tops and heights match the lane count.
// After a change in the number of lanes they no longer match, and the even split applies.
void DataPane::LayoutLanes()
{
    const int n = GetLaneCount();
    if (n == 0)
        return;
    if (mLaneHeights.GetCount() == n && mLaneTops.GetCount() == n) {
        // The members are passed by reference, so SetLaneRects assigns each array to itself here;
        // the array type has to allow that.
        SetLaneRects(mLaneTops, mLaneHeights, 0);
        return;
    }
    const int g = GetLaneGap();
    const int border = GetBorderWidth();
    const int reserve = mTimeScaleCollapsed ? 0 : 2 * g + TimeScaleHeight();
    // With height 400, gap 2, a time scale of 20 and two lanes, the reserve is 24 and each lane
    // gets (400 - 8 - 24) / 2 = 184 pixels: 2 to 186 and 190 to 374. The time scale follows from
    // 378 to 398.
    const double laneHeight = static_cast<double>(mHeight - 2 * g * n - reserve) / n;
    const OWL::TPoint origin(mOriginX, mOriginY);
    double y = g;
    for (int lane = 0; lane < n; ++lane) {
        int bottom = static_cast<int>(y + laneHeight + 0.5);
        // The steps below drop the fraction of the lane height, so the last lane is pinned to the
        // bottom and takes up the remainder. Three lanes in the same 400 pixels come out as 121,
        // 121 and 122.
        if (lane == n - 1)
            bottom = mHeight - g - reserve;
        const OWL::TRect rect(border, static_cast<int>(y), mWidth - border, bottom);
        GetLane(lane)->SetRect(lane == 0 ? kPaneValueFirstLane : 0, origin, rect, mLeftAxisWidth,
                               mRightAxisWidth, border);
        y += static_cast<int>(laneHeight) + 2 * g;
    }
    if (!mTimeScaleCollapsed)
        mTimeScale->SetRect(0, origin, OWL::TRect(border, static_cast<int>(y), mWidth - border, mHeight - g));
}

HRESULT DataPane::SetLaneRects(const AssignableArrayInit<int, 1>& tops,
                               const AssignableArrayInit<int, 1>& heights, LONG)
{
    return KVT::CallAtBoundary([&] {
        CriticalSectionGuard guard(mLock.Get());
        const int g = GetLaneGap();
        const int border = GetBorderWidth();
        const int reserve = mTimeScaleCollapsed ? 0 : 2 * g + TimeScaleHeight();
        mLaneTops = tops;
        mLaneHeights = heights;
        const int n = GetLaneCount();
        // Arrays shorter than the lane count leave the remaining lanes where they were; surplus
        // entries are ignored.
        const int given = std::min({n, tops.GetCount(), heights.GetCount()});
        const OWL::TPoint origin(mOriginX, mOriginY);
        bool flagged = false;
        int lastBottom = 0;
        for (int lane = 0; lane < given; ++lane) {
            const int top = tops[lane];
            int bottom = static_cast<int>(top + heights[lane] + 0.5);
            // The last lane reaches down to the time scale whatever height was given, except that
            // a height of 0 keeps it empty.
            if (lane == n - 1)
                bottom = heights[lane] == 0 ? top : mHeight - reserve - 1;
            const OWL::TRect rect(1, top, mWidth - border, bottom);
            int value = 0;
            // The mark goes to the first lane that can be seen, not simply to lane 0: if lane 0
            // has height 0, lane 1 receives it.
            if (!flagged && !rect.IsEmpty() && mWidth > 2 * border) {
                value = kPaneValueFirstLane;
                flagged = true;
            }
            GetLane(lane)->SetRect(value, origin, rect, mLeftAxisWidth, mRightAxisWidth, border);
            ForEachObject([&](IInteractiveObject* object) { object->OnLaneRect(lane, &rect); });
            lastBottom = bottom;
        }
        const int y = (mStyleFlags & kPanePrint) ? (2 * lastBottom + g) / 2 : lastBottom + g;
        if (!mTimeScaleCollapsed)
            mTimeScale->SetRect(0, origin, OWL::TRect(1, y, mWidth - border, mHeight - g));
        mPendingUpdates |= kPaneUpdateLayout;
        InvalidateWindow(false);
        return S_OK;
    });
}

// Gives the lane index, -1 for the time scale, or kPaneNoLane outside the pane and in the gaps
// between lanes. AddDrawer uses the same -1 for the time scale.
int DataPane::HitTestLane(POINT point)
{
    const int border = GetBorderWidth();
    if (point.x < border || point.x >= mWidth - border || point.y < 0 || point.y >= mHeight)
        return kPaneNoLane;
    const OWL::TPoint p(point.x, point.y);
    if (mTimeScale->HitTest(p))
        return -1;
    for (int lane = 0; lane < GetLaneCount(); ++lane)
        if (GetLane(lane)->HitTest(p))
            return lane;
    return kPaneNoLane;
}

void DataPane::Update(ULONG flags)
{
    ForEachPane([&](ChildPaneBase* pane) { pane->ForwardNotify1(static_cast<LONG>(flags)); });
    // The view is clamped first, so the scroll bar shows a position that is valid for the current
    // data.
    ClampView();
    UpdateScrollBar();
    if (flags & kPaneUpdateLayout)
        RefreshAxisRanges();
    {
        // The local reference keeps the pane alive during the call, even if something it sets off
        // drops the member. The lanes below are held in the same way, and their count is read anew
        // on each pass.
        ComRef<TimeScale> scale = mTimeScale;
        scale->InvalidateDrawers(flags);
    }
    for (int lane = 0; lane < GetLaneCount(); ++lane) {
        ComRef<ChannelPane> held(GetLane(lane));
        held->InvalidateDrawers(flags);
    }
    ForEachObject([](IInteractiveObject* object) { object->OnUpdate(0); });
    RefreshControls();
}

void DataPane::RefreshPanes()
{
    CriticalSectionGuard guard(mLock.Get());
    mTimeScale->InvalidateAllLayers();
    InvalidateRect(mTimeScale->GetRect(), false);
    for (int lane = 0; lane < GetLaneCount(); ++lane) {
        ChannelPane* pane = GetLane(lane);
        pane->InvalidateAllLayers();
        InvalidateRect(pane->GetRect(), false);
    }
}

// The scale lives in three places, the member, the pixel map and the zoom control, and is changed
// here in all of them. Nothing is invalidated here, so a caller that wants a new picture has to
// ask for it.
void DataPane::ApplyScale(const KVTRationalImp::rational& scale)
{
    mScale = scale;
    if (mPixelMap) {
        const HostRational ratio{mScale.GetNumerator(), mScale.GetDenominator()};
        mPixelMap->SetScale(&ratio);
    }
    if (mZoomControl)
        mZoomControl->SetRatio(mScale);
}

HRESULT DataPane::AddDrawer(int lane, ULONG type, IDrevikRecordDrawer* drawer)
{
    if (!drawer)
        return E_POINTER;
    ChildPaneBase* pane = lane == -1 ? static_cast<ChildPaneBase*>(mTimeScale.Get())
                                     : static_cast<ChildPaneBase*>(GetLane(lane));
    if (!pane)
        return E_INVALIDARG;
    return KVT::CallAtBoundary([&] {
        // Holds the drawer until the end of the call, so it stays valid for the steps after
        // AddDrawer even if the pane did not keep it.
        ComRef<IDrevikRecordDrawer> held(drawer);
        drawer->SetRecordDataPixMap(0, mPixelMap.Get());
        const HRESULT hr = pane->AddDrawer(type, drawer, 255);
        if (lane >= 0)
            mPendingUpdates |= kPaneUpdateAll;
        // A drawer that joins in mid-record has missed OnRecordStarted, so it is told the current
        // record here.
        if (mInRecord)
            drawer->SetCurrentRecord(mCurrentRecord, mRecordContinues);
        pane->InvalidateAllLayers();
        InvalidateRect(pane->GetRect(), false);
        return hr;
    });
}

// Preferences.

HRESULT DataPane::LoadPreferences(IBinInStream* stream)
{
    if (!stream)
        return E_POINTER;
    uint32_t major = 0;
    HRESULT hr = stream->ReadULong(&major);
    if (FAILED(hr))
        return hr;
    if (major < 2)
        return S_OK;
    if (major > 2)
        throw XKVT(KVT::kResultNewerVersion);
    uint32_t minor = 0;
    if (FAILED(hr = stream->ReadULong(&minor)))
        return hr;
    if (minor > 2)
        throw XKVT(KVT::kResultNewerVersion);
    // The loop over the objects can't be left early, so after a failure the remaining objects are
    // skipped by this test and the first error is kept.
    ForEachObject([&](IInteractiveObject* object) {
        if (SUCCEEDED(hr))
            hr = object->LoadPreferences(stream);
    });
    for (int lane = 0; SUCCEEDED(hr) && lane < GetLaneCount(); ++lane)
        hr = GetLane(lane)->Load(stream);
    return FAILED(hr) ? hr : S_OK;
}

// A change to the order or the content written here needs the same change in LoadPreferences, and
// new version numbers, so that older readers refuse the stream.
HRESULT DataPane::SavePreferences(IBinOutStream* stream)
{
    if (!stream)
        return E_POINTER;
    HRESULT hr = stream->WriteLong(2);
    if (SUCCEEDED(hr))
        hr = stream->WriteLong(2);
    ForEachObject([&](IInteractiveObject* object) {
        if (SUCCEEDED(hr))
            hr = object->SavePreferences(stream);
    });
    for (int lane = 0; SUCCEEDED(hr) && lane < GetLaneCount(); ++lane)
        hr = GetLane(lane)->Save(stream);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT DataPane::GetLaneSetting(LONGLONG key, int* value)
{
    if (!value)
        return E_POINTER;
    // The settings are stored by lane, so the channel key is first turned into its lane. A channel
    // without a lane, or a lane without a stored setting, fails and leaves value untouched.
    const int lane = LaneOfChannel(key);
    if (lane < 0 || lane >= static_cast<int>(mLaneSettings.size()))
        return E_INVALIDARG;
    *value = mLaneSettings[static_cast<size_t>(lane)];
    return S_OK;
}

// Following the newest data.

void DataPane::OnFollowChanged(bool follow, bool, LONG)
{
    mFollowLatest = follow;
}

void DataPane::SetFollowLatest(bool follow, bool notify, LONG value)
{
    if (follow != mFollowLatest) {
        OnFollowChanged(follow, notify, value);
        // Stored again after the hook, so the flag is right whatever the hook did with it.
        mFollowLatest = follow;
    }
    // Done even when nothing has changed, because AttachWindow relies on it for a newly created
    // control.
    if (mZoomControl)
        mZoomControl->SetFollowing(mFollowLatest);
}

// Interactive objects.

void DataPane::NotifyObjectsCommand(LONG a, LONG b, LONG c)
{
    ForEachObject([&](IInteractiveObject* object) { object->OnCommand(a, b, c); });
}

void DataPane::OnLButtonDown(UINT keys, POINT point)
{
    ForEachCaptured(kInteractiveButtonDown,
                    [&](IInteractiveObject* object) { object->OnLButtonDown(keys, point); });
}

// Unlike the press, the release goes through ForEachObject rather than ForEachCaptured, so it does
// not depend on the capture.
void DataPane::OnLButtonUp(UINT keys, POINT point)
{
    ForEachObject([&](IInteractiveObject* object) { object->OnLButtonUp(keys, point); });
}

void DataPane::OnLButtonDblClk(UINT keys, POINT point)
{
    bool handled = false;
    ForEachObject([&](IInteractiveObject* object) { object->OnLButtonDblClk(keys, point, &handled); });
}

void DataPane::OnRButtonDown(UINT keys, POINT point)
{
    ForEachObject([&](IInteractiveObject* object) { object->OnRButtonDown(keys, point); });
}

void DataPane::OnRButtonUp(UINT keys, POINT point)
{
    ForEachObject([&](IInteractiveObject* object) { object->OnRButtonUp(keys, point); });
}

void DataPane::OnMouseMove(UINT keys, POINT point)
{
    ForEachCaptured(kInteractiveMouseMove,
                    [&](IInteractiveObject* object) { object->OnMouseMove(keys, point); });
}

void DataPane::OnMouseLeave()
{
    ForEachObject([](IInteractiveObject* object) { object->OnMouseLeave(); });
}

void DataPane::OnTimer(UINT_PTR id)
{
    ForEachObject([&](IInteractiveObject* object) { object->OnTimer(id); });
}

void DataPane::OnAxisScaleChanged()
{
    ForEachObject([](IInteractiveObject* object) { object->OnAxisScaleChanged(); });
}

// Printing.

HRESULT DataPane::BeginPrint(void* context, LONG a, LONG b)
{
    // The base switches the print state first, and the time scale's font is updated afterwards to
    // fit it. EndPrint keeps the same order, so the screen font returns after printing.
    DrawPrintableBase::BeginPrint(context, a, b);
    mTimeScale->UpdateFont();
    return S_OK;
}

HRESULT DataPane::EndPrint()
{
    DrawPrintableBase::EndPrint();
    mTimeScale->UpdateFont();
    return S_OK;
}

} // namespace DrevikDraw
