// The data area of a data window: channel lanes stacked from top to bottom over a time scale,
// their value axes in columns beside them and a row of controls below. The pane is no window:
// its window derives from it, forwards its messages and fills in the pure window operations.
// It takes its record pixel map from a data source, hands it to the drawers of its lanes,
// receives sampled data as an online sink and drives its interactive objects.
#pragma once

#include "base/CriticalSectionGuard.h"
#include "base/InterfaceArray.h"
#include "hostclient/HUXEventHandlerT.h"
#include "hostclient/HUXSubject.h"
#include "platform/hostapi/ComRef.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/hostapi/ICommentsObserver.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IOnlineDataSource.h"
#include "platform/hostapi/IPaneDataSource.h"
#include "traceplot/ChannelPane.h"
#include "traceplot/DataPaneBase.h"
#include "traceplot/DrawPreTriggerBackground.h"
#include "platform/owl/CommandEnabler.h"
#include "traceplot/DrawPrintableBase.h"
#include "traceplot/InteractiveObjectContainer.h"
#include "traceplot/TimeScale.h"
#include "traceplot/UIElement.h"

#include <functional>
#include <memory>
#include <vector>

namespace DrevikDraw {

class IKVTDraggableRects
{
public:
    // Explicit lane rectangles: the tops and heights of the lanes.
    virtual HRESULT SetLaneRects(const AssignableArrayInit<int, 1>& tops,
                                 const AssignableArrayInit<int, 1>& heights, LONG value) = 0;

protected:
    ~IKVTDraggableRects() = default;
};

class IKVTDrevikLanes
{
public:
    virtual int GetLaneCount() = 0;
    virtual HRESULT SetLaneCount(int count) = 0;
    virtual HRESULT LanesReserved2() { return S_OK; }
    virtual HRESULT LanesReserved3() { return S_OK; }
    virtual HRESULT STDMETHODCALLTYPE GetLaneAxisControl(int lane, int axis, IUnknown** control) = 0;

protected:
    ~IKVTDrevikLanes() = default;
};

// Which channel each lane shows; the concrete panes decide.
class PaneChannelPolicy
{
public:
    virtual void ChannelOfLane(LONGLONG* key, int lane) = 0;
    // The lane of a channel, or 0x80000000.
    virtual int LaneOfChannel(LONGLONG key) = 0;
    virtual void FilterChannel(LONGLONG* out, LONGLONG key) = 0;
    virtual void FilterSecondChannel(LONGLONG* out, LONGLONG key) = 0;

protected:
    ~PaneChannelPolicy() = default;
};

// HitTestLane outside every lane and the time scale.
inline constexpr int kPaneNoLane = static_cast<int>(0x80000000u);
// Host document event of a changed lane axis.
inline constexpr unsigned short kHostDocEventAxisChanged = 46;

// Payload of kHostDocEventAxisChanged.
struct AxisChangedEvent
{
    int32_t channel;
    int32_t axis;
    int32_t value;
};

class DataPane : public IOnlineDataSink,
                 public ICommentsObserver,
                 public HUXSubject,
                 public IKVTDraggableRects,
                 public IDrawerDataPane,
                 public InteractiveObjectContainer,
                 public PaneChannelPolicy,
                 public DrawPrintableBase,
                 public DataPaneBase,
                 public DataPaneInitOnCopy,
                 public HUXEventHandlerT<1>,
                 public IKVTDrevikLanes,
                 public ChildPaneOwner
{
    HUX_DECLARE_EVENT_TABLE()

public:
    static constexpr double kPixelsPerMm = 3.7795276158179276;
    // While sampling, interactive objects are refreshed at most this often.
    static constexpr int kObjectRefreshMs = 300;
    // A lane whose bottom may end the data rectangle of GetDataRect(-1) is taller than this.
    static constexpr int kDataRectMinLaneHeight = 12;

    explicit DataPane(IUnknown* source = nullptr);
    ~DataPane() override;
    DataPane(const DataPane&) = delete;
    DataPane& operator=(const DataPane&) = delete;

    // IUnknown of every face: the window owns the pane.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return 1; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // IOnlineDataSink: forwarded to the pixel map.
    HRESULT STDMETHODCALLTYPE GetOnlineInfo(LONGLONG* info, short* flag) override;
    HRESULT STDMETHODCALLTYPE OnSamplingStarted(LONG a, LONG b, LONG c) override;
    HRESULT STDMETHODCALLTYPE OnRecordStarted(ULONG record, LONGLONG a, double x, LONGLONG position,
                                              LONGLONG c, LONG d, short continues) override;
    HRESULT STDMETHODCALLTYPE OnDataAdded(LONG count) override;
    HRESULT STDMETHODCALLTYPE OnRecordEnded(LONG a, LONG b, LONG c) override;
    HRESULT STDMETHODCALLTYPE OnSamplingStopped(short flag, LONG a, LONG b) override;
    HRESULT STDMETHODCALLTYPE OnRecordUpdated(LONG a, LONG b, LONG c) override;
    HRESULT STDMETHODCALLTYPE Reserved10() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved11() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetOnlineInterval(LONG* ms) override;
    HRESULT STDMETHODCALLTYPE GetOnlineIntervalFor(LONG a, LONG b, LONG c, LONG* ms) override;

    // ICommentsObserver: redraws the columns around the comment's marker.
    HRESULT STDMETHODCALLTYPE OnCommentChanged(LONG record, IUnknown* comment) override;

    // The window's part.
    virtual HRESULT AttachWindow(HWND parent, HWND window);
    virtual HRESULT DetachWindow();
    virtual void SetBounds(const OWL::TRect& bounds);
    const OWL::TRect& GetBounds() const { return mBounds; }
    // How far right of its bounds' left edge the window goes: the left axis column.
    virtual int WindowIndent() const { return mLeftAxisWidth; }
    virtual bool KillTimer(UINT_PTR) { return false; }
    bool ShowsRecordNumbers() override { return true; }
    virtual HRESULT ApplyDisplaySettings(IUnknown* settings, IUnknown* document, LONG filter);
    virtual HRESULT SetDataSource(ULONG flags, IUnknown* source, const LONGLONG* rightEdge);
    virtual HRESULT GetLaneAxisControl(int lane, int ignored, int axis, IDragScale** control);
    virtual HRESULT GetVisiblePositionRange(LONG ignored, LONGLONG* first, LONGLONG* last);
    virtual HRESULT GetLaneSetting(LONGLONG key, int* value);
    virtual HRESULT LoadPreferences(IBinInStream* stream);
    virtual HRESULT SavePreferences(IBinOutStream* stream);
    void InvalidateRect(const OWL::TRect&, bool) override {}
    virtual void SetSize(const OWL::TSize& size);
    void SetAxisDragging(bool dragging, int, int) override { mAxisDragging = dragging ? -1 : 0; }
    virtual void OnFollowChanged(bool follow, bool notify, LONG value);
    virtual void NotifyObjectsCommand(LONG a, LONG b, LONG c);
    void NotifyAxisChanged(int lane, int axis, int value, IDragScale* control) override;
    virtual HRESULT AutoScaleHorizontally(LONG, LONG, LONG) { return E_NOTIMPL; }
    bool IsFollowingLatest() override { return mSampling && mFollowLatest; }
    virtual void SetFollowLatest(bool follow, bool notify, LONG value);
    void SetAutoShowLatest(bool show) { mAutoShowLatest = show; }
    virtual void InvalidateWindow(bool erase) = 0;
    void ScrollWindow(int dx, const OWL::TRect& rect) override = 0;
    // The pixel map's scale; 10/1 without a map.
    KVTRationalImp::rational GetScale();
    POINT GetOrigin() const { return {0, 0}; }
    virtual void OnLButtonDblClk(UINT keys, POINT point);
    virtual void OnMouseLeave();
    virtual int HitTestLane(POINT point);
    bool UseOffscreen() override { return IsOffscreenEnabled() && !(mStyleFlags & kPanePrint); }
    virtual void Update(ULONG flags);
    short SetSampling(bool sampling) { return mSampling = sampling ? -1 : 0; }
    int GetBorderWidth() override { return 1; }
    int GetLaneGap() override { return 1; }
    virtual bool IsWindowEnabled(int) { return true; }
    virtual void ApplyScale(const KVTRationalImp::rational& scale);
    void SetBackground(COLORREF colour) { mBackground = colour; }
    virtual void CreateScrollBar(std::unique_ptr<ScrollBar>& bar, DataPane* pane) = 0;
    virtual void CreateZoomControl(std::unique_ptr<ZoomControl>& control, DataPane* pane, LONG options) = 0;
    virtual void MoveWindow(int x, int y, int width, int height, bool repaint) = 0;
    virtual void UpdateWindow() = 0;
    virtual void AttachLaneAxes(int lane);
    virtual void OnLaneRemoved(int lane);
    virtual ComRef<ChannelPane> CreateChannelPane(int lane);
    virtual void LayoutLanes();
    virtual void LayoutControls();
    virtual bool AutoScaleLane(IHostRecordData* data, LONG record, int lane);
    virtual void OnFirstData() {}
    virtual bool OnMouseWheel(UINT keys, int delta, POINT screenPoint);

    // Scrolling and zoom.
    void Scroll(int code) { ScrollBy(code, 1.0); }
    virtual void ScrollBy(int code, double multiplier);
    virtual void EndScroll(bool ending);
    // Moves the contents after rightEdge moved by -shift pixels.
    void ScrollByPixels(LONGLONG shift);
    // Range, page, position and magnitudes of the scroll bar.
    virtual void UpdateScrollBar();
    // Keeps rightEdge inside the recording.
    virtual void ClampView();
    // Modes: 0 into view (centred when outside), 1 centred, 2 at the left edge, 3 at the right
    // edge; any other mode leaves the view where it is.
    virtual void ScrollToPosition(LONGLONG position, int mode);
    virtual void ShowLatest(LONG, LONG, LONG value);
    void ShowLatestData();
    // anchor: the pane point whose data stays in place, or null.
    virtual void SetScale(const KVTRationalImp::rational& scale, const POINT* anchor, bool notify);
    virtual void ZoomStep(bool expand);
    virtual void FillZoomMenu(HMENU menu, int first, int end);
    // Command kind 1 is the zoom menu; enabler is checked when its item is the current ratio.
    virtual void EnableZoomCommand(int kind, OWL::TCommandEnabler& enabler, LONG value);
    virtual void OnZoomCommand(int kind, int command, LONG value);

    // The preview pane's part (the control bars call it); a plain pane has no preview.
    // mode: 100 document data, 101 sampling into the preview, 102 paused, 103 the current again.
    virtual void SetPreviewMode(LONG /*mode*/, LONG /*a*/, LONG /*b*/) {}
    virtual void OnPreviewCommand(int /*command*/, ULONG /*flags*/, LONG /*value*/) {}
    // The document's data source, the object sampled into, and the host object that samples.
    virtual IUnknown* GetPreviewDataProvider() { return nullptr; }
    virtual IUnknown* GetSampledData() { return nullptr; }
    virtual IUnknown* GetSampler() { return nullptr; }
    // The data window, null before AttachWindow.
    HWND GetWindowHandle() const { return mWindow; }

    // Drawing.
    // Applies the collected update flags before a paint; false when there were none.
    bool FlushPendingUpdates() override;
    virtual void PaintBackground(OWL::TDC& dc, const OWL::TRect& clip, HRGN region);
    virtual void Paint(OWL::TDC& dc, const OWL::TRect& clip, HRGN region);
    virtual void DrawData(OWL::TDC& dc, LONG ignored, const OWL::TRect& clip, int left, int right);
    virtual void BlitLanes(OWL::TDC& dc);
    // Redraws one layer of one lane (-1: all lanes) with the newest data; dc may be null.
    virtual void DrawNewData(int layer, bool complete, ULONG flags, OWL::TDC* dc, int lane, bool mark);
    void Repaint() { RefreshPanes(); }

    // The clock of the periodic refresh while sampling and of the wheel rate (ms ticks).
    void SetTickCountFunction(std::function<DWORD()> clock)
    {
        mTickCount = std::move(clock);
        mLastWheelTick = Now();
    }
    int GetScrollUnit() const { return mPixelsPerScrollUnit; }
    bool IsScrolling() const { return mScrolling; }
    bool IsFollowLatestSet() const { return mFollowLatest; }
    int GetVisibleWidth() { return VisibleWidth(); }
    void SetRightEdge(LONGLONG edge) { mRightEdge = edge; }
    void SetDrawFlags(ULONG flags) { mDrawFlags = flags; }
    void SetOnlineDrawOptions(LONG options) { mOnlineDrawOptions = options; }
    void SetPaintEnabled(bool enabled) { mPaintEnabled = enabled; }
    bool IsLayoutPending() const { return mLayoutPending; }
    LONGLONG GetExtentAtStart() const { return mExtentAtStart; }
    const TimeTickPlan& GetTimeLabelState() const { return mTimeLabelState; }
    // Half the width of a comment marker; -1 until a comment was placed.
    int GetCommentMarkHalfWidth() const { return mCommentMarkSize[0]; }
    bool IsOffscreenEnabled() const { return mOffscreenEnabled != 0; }

    // Mouse messages of the window for the interactive objects.
    virtual void OnLButtonDown(UINT keys, POINT point);
    virtual void OnLButtonUp(UINT keys, POINT point);
    virtual void OnRButtonDown(UINT keys, POINT point);
    virtual void OnRButtonUp(UINT keys, POINT point);
    virtual void OnMouseMove(UINT keys, POINT point);
    virtual void OnTimer(UINT_PTR id);
    // The window's notification: true when an object answered true.
    virtual bool OnNotify(WPARAM a, LPARAM b) { return NotifyObjects(a, b); }
    // True when an object set the cursor; otherwise the window sets its default one.
    virtual bool OnSetCursor(HWND window, UINT hitTest, UINT message)
    {
        return SetCursorByObjects(window, hitTest, message);
    }

    // Services that the settings dialog calls on lane 0.
    HRESULT GetDataExtent(int axis, double* bottom, double* top);
    HRESULT SetAxisUnitPrefix(int axis, int index);
    HRESULT SetAxisRange(int axis, const double* range);
    HRESULT SetAxisScaleOption(int axis, short option, int value);
    void RefreshControls();
    HRESULT AddDrawer(int lane, ULONG type, IDrevikRecordDrawer* drawer);
    // Keeps the value axes of the lanes in step with the data in view.
    void RefreshAxisRanges();
    // Marks every layer of every pane and invalidates the panes.
    void RefreshPanes();
    // The data source calls the pane no more as its online sink (before the pane goes).
    void StopOnlineCalls();

    // IKVTDraggableRects
    HRESULT SetLaneRects(const AssignableArrayInit<int, 1>& tops, const AssignableArrayInit<int, 1>& heights,
                         LONG value) override;

    // IKVTDrevikLanes
    int GetLaneCount() override { return static_cast<int>(mChannelPanes.GetCount()); }
    HRESULT SetLaneCount(int count) override;

    // IDrawerDataPane
    HRESULT STDMETHODCALLTYPE GetPrintContext(LONG ignored, void** context) override;
    HRESULT STDMETHODCALLTYPE GetPixelsPerMmX(LONG ignored, HDC dc, double* pixels) override;
    HRESULT STDMETHODCALLTYPE GetPixelsPerMmY(LONG ignored, HDC dc, double* pixels) override;
    HRESULT STDMETHODCALLTYPE GetDeviceScale(LONG ignored, double* x, double* y) override;
    HRESULT STDMETHODCALLTYPE IsPrintStyle(LONG ignored, short* printStyle) override;
    HRESULT STDMETHODCALLTYPE SetLayerClip(LONG ignored, int lane, int typeCode, const RECT* clip) override;
    HRESULT STDMETHODCALLTYPE SetLayerValue(LONG ignored, int lane, int typeCode, int value) override;
    HRESULT STDMETHODCALLTYPE GetDataRect(int lane, RECT* rect) override;
    HRESULT STDMETHODCALLTYPE Invalidate(int code, const RECT* rect) override;
    bool STDMETHODCALLTYPE IsNotSampling() override { return mSampling == 0; }
    bool STDMETHODCALLTYPE IsNotFollowing() override { return !IsFollowingLatest(); }
    HRESULT STDMETHODCALLTYPE GetBackground(COLORREF* colour) override;
    HRESULT STDMETHODCALLTYPE AdjustColour(COLORREF colour, COLORREF* adjusted) override;
    HRESULT STDMETHODCALLTYPE GetLaneChannel(int lane, LONG ignored, LONGLONG* key) override;
    HRESULT STDMETHODCALLTYPE GetLaneAxisControl(int lane, int axis, IUnknown** control) override;
    HRESULT STDMETHODCALLTYPE GetLaneDataInfo(int lane, int axis, int axisMode, LONG record,
                                              IAutoKVTString** units, double* pair, LONGLONG* channel,
                                              double* range, double* factor) override;
    HRESULT STDMETHODCALLTYPE GetLaneAxisMode(int lane, int* mode) override;
    HRESULT STDMETHODCALLTYPE GetPaneModes(int* newLaneAxisMode, ULONG* styleFlags) override;

    // IDrawPrintable: the time scale chooses its label font for the device.
    HRESULT BeginPrint(void* context, LONG a, LONG b) override;
    HRESULT EndPrint() override;

    // ChildPaneOwner: what the lanes and the time scale ask.
    IDrawerDataPane* GetDrawerDataPane() override { return this; }
    IRecordDataPixMap* GetPixMap() override { return mPixelMap.Get(); }
    bool IsSampling() override { return mSampling != 0; }
    bool IsAutoShowLatest() override { return mAutoShowLatest; }
    int GetSweepX() override { return mSweepX; }
    LONGLONG GetRightEdge() override { return mRightEdge; }
    int GetWidth() override { return mWidth; }
    bool IsPrintStyle() override { return (mStyleFlags & kPanePrint) != 0; }
    double GetPixelsPerMmX(HDC) override { return kPixelsPerMm; }
    COLORREF AdjustColour(COLORREF colour) override;
    using DrawPrintableBase::IsPrinting;
    bool IsPrinting() override { return GetPrintContext() != nullptr; }
    ULONG GetStyleFlags() override { return mStyleFlags; }
    ULONG GetLaneFlags() override { return mLaneFlags; }
    LONGLONG GetLaneChannelKey(int lane) override;
    IUnknown* GetLaneAxisControl(int lane, int axis) override;
    ISubject* GetSubject() override { return this; }
    HRESULT GetVisiblePositionRange(LONGLONG* first, LONGLONG* last) override
    {
        return GetVisiblePositionRange(0, first, last);
    }
    CRITICAL_SECTION* GetLock() override { return mLock.Get(); }
    void OnAxisScaleChanged() override;

    // Settings of the owner.
    void SetStyleFlags(ULONG flags) { mStyleFlags = flags; }
    void SetLaneFlags(ULONG flags) { mLaneFlags = flags; }
    void SetControlOptions(LONG options) { mControlOptions = options; }
    void SetMinAxisWidths(int left, int right)
    {
        mMinLeftAxisWidth = left;
        mMinRightAxisWidth = right;
    }

    // What tests and the owner read.
    ChannelPane* GetLane(int lane) const
    {
        return lane >= 0 && lane < static_cast<int>(mChannelPanes.GetCount())
                   ? mChannelPanes[static_cast<uint32_t>(lane)]
                   : nullptr;
    }
    TimeScale* GetTimeScale() const { return mTimeScale.Get(); }
    ScrollBar* GetScrollBar() const { return mScrollBar.get(); }
    ZoomControl* GetZoomControl() const { return mZoomControl.get(); }
    IUnknown* GetDataSource() const { return mDataSource.Get(); }
    int GetHeight() const { return mHeight; }
    bool IsInRecord() const { return mInRecord; }
    ULONG GetPendingUpdates() const { return mPendingUpdates; }
    COLORREF GetBackgroundColour() const { return mBackground; }
    int GetLeftAxisWidth() const { return mLeftAxisWidth; }
    int GetRightAxisWidth() const { return mRightAxisWidth; }
    // The height of the data area above the time scale.
    int GetDataAreaHeight();

private:
    // The interface I of object, or null.
    template <class I> static ComRef<I> FaceOf(IUnknown* object)
    {
        ComRef<I> face;
        if (object)
            object->QueryInterface(__uuidof(I), face.OutVoid());
        return face;
    }
    void* GetPrintContext() const { return DrawPrintableBase::GetPrintContext(); }
    // The time scale's height in the layout, 0 when it is collapsed.
    int TimeScaleHeight() const;
    int VisibleWidth() { return mWidth - 2 * GetBorderWidth(); }
    LONGLONG LeftPosition() { return mRightEdge + 2 * GetBorderWidth() - mWidth; }
    void DetachLaneAxes(ChannelPane* lane);
    template <class F> void ForEachPane(F&& call)
    {
        call(static_cast<ChildPaneBase*>(mTimeScale.Get()));
        for (uint32_t i = 0; i < mChannelPanes.GetCount(); ++i)
            call(static_cast<ChildPaneBase*>(mChannelPanes[i]));
    }
    void GivePixMapToObjects();
    LONGLONG Extent();
    DWORD Now() const { return mTickCount ? mTickCount() : ::GetTickCount(); }
    // Fills the panes visible in dc with the background (into their bitmaps with off).
    void FillPanes(OWL::TDC& dc, bool off);
    // The data area filled and hatched: what a pane without lanes shows.
    void DrawEmptyPane(OWL::TDC& dc);
    // The factor by which lane 0 shows values of the axis; 1.0 for no prefix.
    double Lane0Factor(int axis) const;

    DWORD mLastWheelTick;
    short mBackgroundOnly = 0;
    ComRef<IUnknown> mDataSource;
    ComRef<IRecordDataPixMap> mPixelMap; // through the holders
    std::unique_ptr<ZoomControl> mZoomControl;
    std::unique_ptr<ScrollBar> mScrollBar;
    ComRef<TimeScale> mTimeScale;
    InterfaceArrayCppWithClone<ChannelPane, IDragScaleObserver> mChannelPanes;
    std::vector<int32_t> mLaneSettings;
    OWL::TCriticalSection mLock{4000};
    short mPaintSuspended = 0;
    bool mTimeScaleCollapsed = false;
    std::function<DWORD()> mTickCount;
    DrawPreTriggerBackground mEmptyBackground;
};

} // namespace DrevikDraw
