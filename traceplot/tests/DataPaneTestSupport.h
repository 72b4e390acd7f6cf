// Test doubles of the data pane tests: a pane whose window operations are recorded and whose
// lanes show channels 0 to n - 1, its control windows, an interactive object that logs what it
// is told, and a two-record data file with its pane data source.
#pragma once

#include "base/tests/support/TestPopup.h"
#include "host/com/ComObject.h"
#include "host/data/DataFile.h"
#include "host/data/RecordPixMap.h"
#include "platform/owl/PaintDC.h"
#include "platform/owl/UniqueHandle.h"
#include "traceplot/GraticuleDrawer.h"
#include "traceplot/PolyLineTraceDrawer.h"
#include "traceplot/SimpleDataPane.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace DataPaneTest {

// A scroll bar that keeps what it is told, as a window would.
class FakeScrollBar : public DrevikDraw::ScrollBar
{
public:
    // The counters and lists in this class are only added to and never reset by it, so a test
    // compares with an earlier value or looks at the last entry.
    int invalidated = 0;
    std::vector<OWL::TRect> bounds;
    bool enabled = true;
    // The first member is the structure's size, so the copy handed out by GetScrollInfo is a
    // well-formed SCROLLINFO.
    SCROLLINFO info{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
    int line = 1;
    int page = 1;
    int infoSets = 0;
    std::vector<std::pair<int, bool>> positions; // {position, redrawn}

    bool SetBounds(const OWL::TRect& rect) override { return bounds.push_back(rect), true; }
    bool IsEnabled() override { return enabled; }
    // The result is true whichever way the bar is switched. The new state is read through
    // IsEnabled.
    bool Enable(bool enable) override { return enabled = enable, true; }
    int GetPosition() override { return info.nPos; }
    void SetPosition(int position, bool redraw) override
    {
        // The position is taken as it comes, without being held inside nMin and nMax as a real
        // scroll bar would do, so a test sees the very number the pane sent.
        info.nPos = position;
        positions.emplace_back(position, redraw);
    }
    // Copies the whole structure, whatever mask the caller set in out.
    void GetScrollInfo(SCROLLINFO& out) override { out = info; }
    void SetScrollInfo(const SCROLLINFO& in, bool) override
    {
        // Counts every call, and the mask then decides what is kept. A call with SIF_PAGE alone
        // changes nPage and leaves range and position as they were. Positions set this way do not
        // appear in the positions list, which is for SetPosition.
        ++infoSets;
        if (in.fMask & SIF_RANGE) {
            info.nMin = in.nMin;
            info.nMax = in.nMax;
        }
        if (in.fMask & SIF_PAGE)
            info.nPage = in.nPage;
        if (in.fMask & SIF_POS)
            info.nPos = in.nPos;
    }
    int GetLineMagnitude() override { return line; }
    int GetPageMagnitude() override { return page; }
    void SetLineMagnitude(int magnitude) override { line = magnitude; }
    void SetPageMagnitude(int magnitude) override { page = magnitude; }
    void Invalidate() override { ++invalidated; }
};

// Zoom menu items 100 to 105 stand for 1, 2, 5, 10, 20 and 50 ticks per pixel.
class FakeZoomControl : public DrevikDraw::ZoomControl
{
public:
    static constexpr int kFirstItem = 100;
    static constexpr int kEndItem = 106;

    // The bounds test depends on this size: 60 is taken from the scroll bar's width and 18 from
    // the height left to the window.
    OWL::TSize wanted{60, 18};
    int invalidated = 0;
    std::vector<OWL::TRect> bounds;
    std::vector<bool> following;
    std::vector<KVTRationalImp::rational> shown;

    bool SetBounds(const OWL::TRect& rect) override { return bounds.push_back(rect), true; }
    bool IsEnabled() override { return true; }
    bool Enable(bool) override { return true; }
    KVT::String FormatRatio(const KVTRationalImp::rational& ratio) override
    {
        // Writes the numerator alone, which fits the ratios of RatioForCommand, as they all have 1
        // below the line: 20 gives "20:1".
        return KVT::String(std::to_wstring(ratio.GetNumerator()) + L":1");
    }
    void SetRatio(const KVTRationalImp::rational& ratio) override { shown.push_back(ratio); }
    void GetDesiredSize(OWL::TSize& size) override { size = wanted; }
    void SetRatioText(const KVT::String&) override {}
    void SetAutoScaleTooltip(const KVT::String&) override {}
    void SetSamplingIndicator(bool follow) override { following.push_back(follow); }
    KVTRationalImp::rational RatioForCommand(int command) override
    {
        static const int ratios[] = {1, 2, 5, 10, 20, 50};
        // The command's distance from 100 picks the ratio: 103 gives place 3 and so 10. A command
        // outside 100 to 105 gives 1 instead of reading past the table.
        const int at = command - kFirstItem;
        return {at >= 0 && at < 6 ? ratios[at] : 1, 1};
    }
    void Invalidate() override { ++invalidated; }
};

// The window's part recorded.
template <class Base> class RecordingPaneT : public Base
{
public:
    using Base::Base;

    // The counters and moves take the place of a real window: the overrides below note what the
    // pane asked for and touch no window, so layout can be tested without one. As the base is a
    // template parameter, other pane classes can be recorded in the same way.
    int scrollBarsMade = 0;
    int zoomControlsMade = 0;
    int windowInvalidations = 0;
    std::vector<RECT> moves;

    void InvalidateWindow(bool) override { ++windowInvalidations; }
    void ScrollWindow(int, const OWL::TRect&) override {}
    void CreateScrollBar(std::unique_ptr<DrevikDraw::ScrollBar>& bar, DrevikDraw::DataPane*) override
    {
        ++scrollBarsMade;
        // The pane owns the control through the pointer it passed in. Tests reach it again with
        // GetScrollBar and a cast to the fake type.
        bar = std::make_unique<FakeScrollBar>();
    }
    void CreateZoomControl(std::unique_ptr<DrevikDraw::ZoomControl>& control, DrevikDraw::DataPane*,
                           LONG) override
    {
        ++zoomControlsMade;
        control = std::make_unique<FakeZoomControl>();
    }
    void MoveWindow(int x, int y, int width, int height, bool) override
    {
        // Kept as edges and not as a size, so a test gets the width from right - left: x 10 with
        // width 400 is stored as 10 to 410.
        moves.push_back({x, y, x + width, y + height});
    }
    void UpdateWindow() override {}
};

// Lane i shows channel i.
class RecordingDataPane : public RecordingPaneT<DrevikDraw::SimpleDataPane>
{
public:
    using RecordingPaneT::RecordingPaneT;
};

// A data pane with a window of its own of the given size that forwards paint and size to it,
// as the data windows do.
class PaneWindow : public RecordingDataPane
{
public:
    // Creating the window can send messages before handle is assigned. That is why the overrides
    // below check handle, and why it starts as null.
    PaneWindow(IUnknown* source, int width, int height) : RecordingDataPane(source)
    {
        handle = TestSupport::MakeTestPopup(L"NorvexPaneTestWindow", &PaneWindow::Proc, this, 20, 20, width,
                                            height, 0);
    }
    // The window goes while the object is still a whole PaneWindow, so messages sent during its
    // destruction still find a valid self.
    ~PaneWindow() override { ::DestroyWindow(handle); }

    void InvalidateRect(const OWL::TRect& rect, bool erase) override
    {
        const RECT r = rect;
        if (handle)
            ::InvalidateRect(handle, &r, erase);
    }
    void InvalidateWindow(bool erase) override
    {
        if (handle)
            ::InvalidateRect(handle, nullptr, erase);
    }
    void ScrollWindow(int dx, const OWL::TRect& rect) override
    {
        const RECT r = rect;
        // The same rectangle serves as the area to scroll and as the clip, so no pixels are moved
        // out over the axes or borders beside it. SW_INVALIDATE marks the strip laid bare: for a
        // dx of 5, the 5 columns at the left are painted next.
        if (handle)
            ::ScrollWindowEx(handle, dx, 0, &r, &r, nullptr, nullptr, SW_INVALIDATE);
    }
    // Windows sends WM_PAINT straight to Proc if any part is invalid, so the painting is done when
    // this returns.
    void UpdateWindow() override { ::UpdateWindow(handle); }

    HWND handle = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
    {
        // Null for the first messages of a new window, until the pointer to the pane has been
        // stored. Those go to the default handling at the end.
        auto* self = reinterpret_cast<PaneWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        // Claims the background as erased, so that Windows does not clear it before the pane
        // paints, which would flicker.
        if (self && msg == WM_ERASEBKGND)
            return 1;
        if (self && msg == WM_SIZE) {
            self->SetSize(OWL::TSize(LOWORD(lp), HIWORD(lp)));
            return 0;
        }
        if (self && msg == WM_PAINT) {
            const DrevikDraw::OwnerLock lock(self);
            // Pending updates come first, because carrying them out may scroll the window or
            // invalidate more of it, and that has to be in the region read next.
            self->FlushPendingUpdates();
            // GetUpdateRgn fills an existing region, so an empty one is made for it. It must be
            // asked before the paint DC is made: beginning to paint validates the window and
            // leaves the update region empty. The handle is declared before the DC and so outlives
            // it.
            OWL::TGdiHandle<HRGN> region(::CreateRectRgn(0, 0, 0, 0));
            ::GetUpdateRgn(window, region.Get(), FALSE);
            OWL::TPaintDC dc(window);
            self->Paint(dc, dc.Ps.rcPaint, region.Get());
            return 0;
        }
        return ::DefWindowProcW(window, msg, wp, lp);
    }
};

// Channel 0 in the pane's first lane: a grid, and the trace at the scale against a value axis
// from -3 to 3 mV. False when the lane does not take that range.
inline bool ShowGridAndTrace(RecordingDataPane& pane, const COLORREF* gridColour, const COLORREF* traceColour,
                             KVTRationalImp::rational scale)
{
    // The pane must have a first lane already; the result is used without a check.
    DrevikDraw::ChannelPane* lane = pane.GetLane(0);
    lane->SetAxisChannels(0, kDrawerNoChannel);
    const ComRef<DrevikDraw::GraticuleDrawer> grid(
        DrevikDraw::MakeDrawer<DrevikDraw::GraticuleDrawer>(0, 0, 0, 0, gridColour));
    const ComRef<DrevikDraw::PolyLineTraceDrawer> trace(
        DrevikDraw::MakeDrawer<DrevikDraw::PolyLineTraceDrawer>(0, 0, 1, traceColour));
    pane.AddDrawer(0, 0, grid.Get());
    // Off screen the trace keeps a layer bitmap of its own, composed over the grid's.
    pane.AddDrawer(0, DrevikDraw::ChildPaneBase::kAddOwnBitmap, trace.Get());
    pane.SetScale(scale, nullptr, false);
    // The axis units are brought up to date before the range is set, so that the range is taken
    // against the units of the channel now shown.
    lane->UpdateAxisUnits(0, 0);
    const double range[2] = {-0.003, 0.003};
    // The answer is kept and returned at the end, so the drawers are invalidated whether or not
    // the range was taken.
    const bool ranged = lane->SetAxisRange(1, range, false, true);
    lane->InvalidateDrawers(0);
    return ranged;
}

// An interactive object that logs every call it gets as "name:id" (with arguments where they
// matter), into a log shared by several objects.
class LoggingObject : public Host::ComObject<IInteractiveObject>
{
public:
    // The log may be null, in which case calls are answered but not noted. It is not owned and
    // must outlive the object. The id tells objects that share a log apart.
    LoggingObject(std::vector<std::string>* log, int id, int group = 0, bool allowsOthers = true)
        : mLog(log), mId(id), mGroup(group), mAllowsOthers(allowsOthers)
    {
    }

    // This and handlesSize let a test choose the object's answers: the first is what OnNotify
    // returns, the second makes OnSize claim the new size as handled.
    bool notifyAnswer = false;
    bool handlesSize = false;
    // Held without a reference, so it is for comparing with the pane's map and not for calling.
    IRecordDataPixMap* lastMap = nullptr;
    int pixMapsGiven = 0;
    // Each object saves this plus its id, so object 2 writes 0x0B0B0002 and can be told apart in
    // the raw stream.
    int32_t savedMarker = 0x0B0B0000;

    HRESULT STDMETHODCALLTYPE Reserved3() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnAttached() override { return Note("attached"); }
    HRESULT STDMETHODCALLTYPE OnSize(const RECT*, bool* handled) override
    {
        // Set only when the size is claimed. Otherwise the caller's value is left alone, so the
        // pane has to start it itself.
        if (handlesSize)
            *handled = true;
        return Note("size");
    }
    HRESULT STDMETHODCALLTYPE OnLaneRect(int lane, const RECT*) override { return Note("rect", lane); }
    HRESULT STDMETHODCALLTYPE OnLButtonDown(UINT, POINT) override { return Note("down"); }
    HRESULT STDMETHODCALLTYPE OnLButtonUp(UINT, POINT) override { return Note("up"); }
    HRESULT STDMETHODCALLTYPE OnLButtonDblClk(UINT, POINT, bool*) override { return Note("dblclk"); }
    HRESULT STDMETHODCALLTYPE OnMouseMove(UINT, POINT) override { return Note("move"); }
    HRESULT STDMETHODCALLTYPE OnMouseLeave() override { return Note("leave"); }
    bool STDMETHODCALLTYPE OnSetCursor(HWND, UINT, UINT, bool*) override { return Note("cursor"), false; }
    HRESULT STDMETHODCALLTYPE OnLaneAdded(int lane) override { return Note("added", lane); }
    HRESULT STDMETHODCALLTYPE OnLaneRemoved(int lane) override { return Note("removed", lane); }
    HRESULT STDMETHODCALLTYPE OnLaneCount(int count) override { return Note("count", count); }
    HRESULT STDMETHODCALLTYPE OnBeginPaint() override { return Note("paint"); }
    HRESULT STDMETHODCALLTYPE Draw(HDC, const RECT*) override { return Note("draw"); }
    // Answered without an entry, like OnBeginScroll and OnTimeDisplayMode, so these calls never
    // show up in tests that compare the whole log.
    HRESULT STDMETHODCALLTYPE OnScrollBarUpdated() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved19() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnBeginScroll() override { return S_OK; }
    // The kind's top nibble: 8 redrawn, 4 shifted off screen, 2 shifted on screen.
    HRESULT STDMETHODCALLTYPE OnScrolled(int, ULONG kind) override
    {
        // Only the top four bits are logged: a kind of 0x80000000 becomes 8, as in "scrolled:1/8".
        // The lower bits are dropped.
        return Note("scrolled", static_cast<int>(kind >> 28));
    }
    HRESULT STDMETHODCALLTYPE OnRButtonDown(UINT, POINT) override { return Note("rdown"); }
    HRESULT STDMETHODCALLTYPE OnRButtonUp(UINT, POINT) override { return Note("rup"); }
    HRESULT STDMETHODCALLTYPE OnTimer(UINT_PTR) override { return Note("timer"); }
    bool STDMETHODCALLTYPE OnNotify(WPARAM, LPARAM) override { return Note("notify"), notifyAnswer; }
    HRESULT STDMETHODCALLTYPE OnUpdate(int) override { return Note("update"); }
    HRESULT STDMETHODCALLTYPE OnAxisScaleChanged() override { return Note("axis"); }
    HRESULT STDMETHODCALLTYPE SetPixelMap(IRecordDataPixMap* map) override
    {
        lastMap = map;
        ++pixMapsGiven;
        return Note("map");
    }
    HRESULT STDMETHODCALLTYPE Reserved30() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnCommand(LONG, LONG, LONG) override { return Note("command"); }
    HRESULT STDMETHODCALLTYPE OnDisplaySettings(IUnknown*, IUnknown*, LONG) override
    {
        return Note("settings");
    }
    HRESULT STDMETHODCALLTYPE OnSamplingStarted(LONG) override { return Note("sampling"); }
    HRESULT STDMETHODCALLTYPE OnSamplingStopped() override { return Note("stopped"); }
    HRESULT STDMETHODCALLTYPE OnSamplingTick() override { return Note("tick"); }
    HRESULT STDMETHODCALLTYPE Reserved36() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved37() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LoadPreferences(IBinInStream* stream) override
    {
        int32_t marker = 0;
        const HRESULT hr = stream->ReadLong(&marker);
        // Taking the base off again leaves the id that was saved, so an object given its own data
        // logs "load:2/2" and a mix-up shows as two different numbers. If nothing was read, marker
        // is still 0, the difference is negative and no number is logged.
        Note("load", marker - savedMarker);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE SavePreferences(IBinOutStream* stream) override
    {
        Note("save");
        return stream->WriteLong(savedMarker + mId);
    }
    bool STDMETHODCALLTYPE AllowsOthers(int) override { return mAllowsOthers; }
    int STDMETHODCALLTYPE GetGroup() override { return mGroup; }
    HRESULT STDMETHODCALLTYPE Reserved42() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OnTimeDisplayMode(int, ULONG) override { return S_OK; }

    ULONG References()
    {
        // AddRef and Release together leave the count unchanged, and Release returns it. With one
        // holder the count goes to 2 and back to 1, and 1 is the answer.
        AddRef();
        return Release();
    }

protected:
    // A negative value, the default among them, means that there is no argument to show: "size:1"
    // against "rect:1/0". Answering S_OK here lets most methods log and return in one statement.
    HRESULT Note(const char* what, int value = -1)
    {
        if (mLog)
            mLog->push_back(std::string(what) + ":" + std::to_string(mId) +
                            (value >= 0 ? "/" + std::to_string(value) : std::string()));
        return S_OK;
    }

private:
    std::vector<std::string>* mLog;
    int mId;
    int mGroup;
    bool mAllowsOthers;
};

// The log entries that begin with prefix, in order.
inline std::vector<std::string> EntriesOf(const std::vector<std::string>& log, const std::string& prefix)
{
    // A match must begin at the start of the entry, so "down" does not find "rdown:1". The prefix
    // may end inside a name, though: "up" finds "update:1" as well, and "up:" does not.
    std::vector<std::string> found;
    for (const std::string& entry : log)
        if (entry.rfind(prefix, 0) == 0)
            found.push_back(entry);
    return found;
}

// Two records of one channel: 200 ticks of a ramp, then 100 of a constant.
inline ComRef<Host::DataFile> TwoRecordFile()
{
    Host::Recording recording;
    recording.channels = {{L"Vm", Host::SplitUnit(L"mV")}};
    // A reference into the first record, which is filled completely before the second record is
    // added.
    auto& first = recording.AddRecord(0.001, 0.0).samples[0];
    // The ramp starts again every 20 ticks, going from 0 to 0.019 ten times over the 200 ticks.
    for (int i = 0; i < 200; ++i)
        first.push_back(0.001f * static_cast<float>(i % 20));
    // Half the length of the first record and flat, so the two records differ in both size and
    // content. Together they make the 300 ticks that the pane tests reckon with.
    recording.AddRecord(0.001, 10.0).samples[0].assign(100, 0.002f);
    return ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
}

// A pane data source over a file whose pixel maps the test makes; Extra: further faces of a
// source that derives from it.
template <class... Extra> class MapSourceT : public Host::ComObject<IPaneDataSource, Extra...>
{
public:
    // The file is used twice: a reference is kept to pass to the maker, and the file's own pane
    // data source is made to do everything but the pixel maps.
    MapSourceT(Host::DataFile* file, std::function<IRecordDataPixMap*(IUnknown*)> make)
        : mFile(file), mInner(file->CreatePaneDataSource()), mMake(std::move(make))
    {
    }
    HRESULT STDMETHODCALLTYPE CreatePixMap(ULONG, IRecordDataPixMap** map) override
    {
        *map = mMake(static_cast<IHostDataFile*>(mFile.Get()));
        // The maker is called anew for each request and its pointer is handed on with no further
        // AddRef, so it must return a map that already carries the caller's reference, as a plain
        // new does.
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE AttachPane(ULONG flags, IUnknown* pane) override
    {
        // The real source keeps the list of panes, so a pane attached here is known to the file
        // just as if it had used that source directly.
        return mInner->AttachPane(flags, pane);
    }
    HRESULT STDMETHODCALLTYPE DetachPane(ULONG flags, IUnknown* pane) override
    {
        return mInner->DetachPane(flags, pane);
    }
    HRESULT STDMETHODCALLTYPE GetSampledRecord(LONG* record) override
    {
        return mInner->GetSampledRecord(record);
    }

private:
    ComRef<Host::DataFile> mFile;
    ComRef<IPaneDataSource> mInner;
    std::function<IRecordDataPixMap*(IUnknown*)> mMake;
};
using MapSource = MapSourceT<>;

// The stand-in's pixel map with an extent the test sets.
class FixedExtentPixMap : public Host::RecordPixMap
{
public:
    using RecordPixMap::RecordPixMap;
    // Read afresh at every GetExtent, so a test can let the recording grow by changing it between
    // two calls. No data has to be added for that.
    LONGLONG extent = 0;
    HRESULT STDMETHODCALLTYPE GetExtent(LONGLONG* out) override
    {
        *out = extent;
        return S_OK;
    }
};

// A hidden parent for the lanes' windowed axis controls.
struct ControlParent
{
    // STATIC is a window class that Windows provides, so none has to be registered. Without
    // WS_VISIBLE the window never appears on the screen.
    HWND handle =
        ::CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
    // Destroying the parent also destroys any child windows still in it, so a pane should be done
    // with its axis controls before this runs.
    ~ControlParent() { ::DestroyWindow(handle); }
};

} // namespace DataPaneTest
