// Two channel lanes on a window with the stand-in host's axis controls beside them: a drag
// driven through a control rescales the lane's graticule and trace, and a picture shows a lane
// with both axes over time scales of each label kind.
#include "host/data/DataFile.h"
#include "base/tests/support/TestPopup.h"
#include "host/data/RecordPixMap.h"
#include "host/dragscale/DragScaleControl.h"
#include "platform/owl/SavedDC.h"
#include "traceplot/ChannelPane.h"
#include "traceplot/GraticuleDrawer.h"
#include "traceplot/PolyLineTraceDrawer.h"
#include "traceplot/ShadeColour.h"
#include "traceplot/TimeGrid.h"
#include "traceplot/TimeScale.h"
#include "traceplot/TimeTickPlan.h"
#include "traceplot/tests/TraceplotTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

using DrevikDraw::ChannelPane;
using DrevikDraw::TimeTickPlan;

namespace {

constexpr int kLaneWidth = 300;
constexpr int kLaneHeight = 80;
constexpr int kLaneGap = 1;
constexpr int kAxis1Width = 44;
constexpr int kAxis2Width = 44;
// Where the data area sits in the window; the lanes are stacked in it from y 0.
const POINT kDataOrigin{50, 10};
const COLORREF kLaneGridColour = RGB(40, 120, 200);
const COLORREF kLaneTraceColour = RGB(0, 0, 255);
// Columns every 20 pixels (200 ms at 10 ms a pixel), every fifth one major.
const DrevikDraw::TimeGrid kLaneTimeGrid{0.0, 0.0, 20.0, 5};

// A plain window that paints what the test tells it to.
class PaintedWindow
{
public:
    std::function<void(HDC)> paint;

    PaintedWindow(int width, int height)
    {
        handle = TestSupport::MakeTestPopup(L"NorvexLaneTestWindow", &PaintedWindow::Proc, this, 0, 0, width,
                                            height);
    }
    ~PaintedWindow() { ::DestroyWindow(handle); }
    PaintedWindow(const PaintedWindow&) = delete;
    PaintedWindow& operator=(const PaintedWindow&) = delete;

    // Everything painted again, the axis controls too.
    void Redraw() const
    {
        ::RedrawWindow(handle, nullptr, nullptr,
                       RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }

    HWND handle = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND window, UINT msg, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<PaintedWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (msg == WM_ERASEBKGND)
            return 1;
        if (msg == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = ::BeginPaint(window, &ps);
            RECT client{};
            ::GetClientRect(window, &client);
            ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(LTGRAY_BRUSH)));
            if (self && self->paint)
                self->paint(dc);
            ::EndPaint(window, &ps);
            return 0;
        }
        return ::DefWindowProcW(window, msg, wp, lp);
    }
};

// The data pane's part for the lanes: the drawers' pane services, each lane's axis controls
// handed to its drawers, and what the lanes report back.
class LaneWindowOwner : public TraceplotTest::FakeOwner
{
public:
    TraceplotTest::FakePane services;
    std::vector<ChannelPane*> lanes;
    HWND window = nullptr;
    std::vector<std::pair<bool, int>> dragging;
    std::vector<std::pair<int, int>> changedAxes; // {lane, axis}
    // 0: the lanes hand their controls the channel's units pair (millivolts here); a data
    // pane's kOwnerStyleShortUnits: the units text alone, the controls showing volts.
    ULONG styleFlags = 0;

    IDrawerDataPane* GetDrawerDataPane() override { return &services; }
    IUnknown* GetLaneAxisControl(int lane, int axis) override
    {
        if (lane < 0 || lane >= static_cast<int>(lanes.size()))
            return nullptr;
        IDragScale* control = lanes[static_cast<size_t>(lane)]->GetControl(axis);
        if (control)
            control->AddRef();
        return control;
    }
    void SetAxisDragging(bool on, int value, int) override { dragging.emplace_back(on, value); }
    ULONG GetStyleFlags() override { return styleFlags; }
    void NotifyAxisChanged(int lane, int axis, int, IDragScale*) override
    {
        changedAxes.emplace_back(lane, axis);
    }
    void InvalidateRect(const OWL::TRect& rect, bool erase) override
    {
        FakeOwner::InvalidateRect(rect, erase);
        RECT onWindow = rect;
        ::OffsetRect(&onWindow, kDataOrigin.x, kDataOrigin.y);
        if (window)
            ::InvalidateRect(window, &onWindow, FALSE);
    }
};

struct LaneWindowTest : ::testing::Test
{
    ComRef<Host::DataFile> file;
    ComRef<Host::RecordPixMap> map;
    LaneWindowOwner owner;
    PaintedWindow window{kDataOrigin.x + kLaneWidth + 2 * kLaneGap + kAxis2Width + 10, 320};
    std::vector<ComRef<ChannelPane>> lanes;
    std::vector<ComRef<DrevikDraw::GraticuleDrawer>> graticules;

    LaneWindowTest()
    {
        // Three seconds at 1 kHz of a 2 Hz sine of 1.5 mV, starting at 10:30:00.25.
        Host::Recording recording;
        recording.channels = {{L"Vm", Host::SplitUnit(L"mV")}};
        auto& samples = recording.AddRecord(0.001, 37800.25).samples[0];
        for (int i = 0; i < 3000; ++i)
            samples.push_back(
                static_cast<float>(0.0015 * std::sin(2.0 * 3.14159265358979 * 2.0 * i / 1000.0)));
        file = ComRef<Host::DataFile>::Adopt(new Host::DataFile(std::move(recording)));
        map = ComRef<Host::RecordPixMap>::Adopt(
            new Host::RecordPixMap(static_cast<IHostDataFile*>(file.Get())));
        owner.pixMap = map.Get();
        owner.window = window.handle;
    }

    void AddLane(int index)
    {
        auto lane = ComRef<ChannelPane>::Adopt(
            new ChannelPane(&owner, index, ChannelPane::kLaneAxis1 | ChannelPane::kLaneAxis2, 0x26F30));
        owner.lanes.push_back(lane.Get());
        ASSERT_EQ(lane->CreateAxisControls(window.handle, 0), S_OK);
        // The data pane makes each lane the observer of its controls.
        for (int axis : {1, 2})
            ASSERT_EQ(lane->GetControl(axis)->Advise(lane.Get(), nullptr), S_OK);

        ComRef<DrevikDraw::GraticuleDrawer> graticule(
            DrevikDraw::MakeDrawer<DrevikDraw::GraticuleDrawer>(0, 0, 0, 0, &kLaneGridColour));
        ComRef<DrevikDraw::PolyLineTraceDrawer> trace(
            DrevikDraw::MakeDrawer<DrevikDraw::PolyLineTraceDrawer>(0, 0, 1, &kLaneTraceColour));
        ASSERT_EQ(lane->AddDrawer(0, graticule.Get(), 255), S_OK);
        // Off screen the trace gets a layer bitmap of its own, composed over the graticule's.
        ASSERT_EQ(lane->AddDrawer(owner.offscreen ? ChannelPane::kAddOwnBitmap : 0, trace.Get(), 255), S_OK);
        graticule->SetRecordDataPixMap(0, map.Get());
        trace->SetRecordDataPixMap(0, map.Get());

        const int top = index * (kLaneHeight + kLaneGap);
        lane->SetRect(0, OWL::TPoint(kDataOrigin.x, kDataOrigin.y),
                      OWL::TRect(0, top, kLaneWidth, top + kLaneHeight), kAxis1Width, kAxis2Width, kLaneGap);
        lane->UpdateAxisUnits(0, 0);
        // +-3 mV, in the units the control shows.
        const bool volts = (owner.styleFlags & DrevikDraw::kOwnerStyleShortUnits) != 0;
        const double range[2] = {volts ? -0.003 : -3.0, volts ? 0.003 : 3.0};
        EXPECT_TRUE(lane->SetAxisRange(1, range, false, true));
        const double right[2] = {-3.0, 3.0};
        EXPECT_TRUE(lane->SetAxisRange(2, right, false, true));
        lane->InvalidateDrawers(0); // the controls' scales to the drawers
        lanes.push_back(lane);
        graticules.push_back(graticule);
    }

    int LaneTop(size_t lane) const { return kDataOrigin.y + lanes[lane]->GetRect().top; }

    // Paints every lane; off screen through the lanes' layer bitmaps, then composed.
    void PaintLanes(HDC hdc, bool offscreen = false)
    {
        OWL::TDC dc(hdc);
        OWL::TSavedDC saved(dc);
        ::SetViewportOrgEx(hdc, kDataOrigin.x, kDataOrigin.y, nullptr);
        KVT::Bitset layers;
        layers.SetFirst(ChannelPane::kLayerCount);
        DrevikDraw::TimeGrid grid = kLaneTimeGrid;
        for (const auto& lane : lanes) {
            lane->InvalidateAllLayers();
            lane->PaintLayers(dc, 0, kLaneWidth, PixMapPosition{0, 0}, 0, lane->GetRect(),
                              offscreen ? ChannelPane::kPaintOffscreen : 0, &grid, nullptr, layers);
            if (offscreen)
                lane->ComposeToScreen(dc, 0, false);
        }
    }

    // The rows of a lane where the grid is drawn: its colours in most columns between the
    // record start and the first time column, wherever the trace crosses.
    std::set<int> GridRows(const TestSupport::WindowPicture& picture, size_t lane) const
    {
        const COLORREF major = DrevikDraw::ShadeColour(kLaneGridColour, 0.15);
        const DrevikDraw::HsvColour hsv = DrevikDraw::RgbToHsv(
            GetRValue(major) / 256.0, GetGValue(major) / 256.0, GetBValue(major) / 256.0);
        const COLORREF minor = DrevikDraw::ShadeColour(major, std::min(hsv.s / 1.6, 0.35));
        std::set<int> rows;
        for (int y = 0; y < kLaneHeight; ++y) {
            int grid = 0;
            for (int x = 4; x < 18; ++x) {
                const COLORREF c = picture.Pixel(kDataOrigin.x + x, LaneTop(lane) + y);
                grid += c == major || c == minor;
            }
            if (grid > 7)
                rows.insert(y);
        }
        return rows;
    }

    // The rows of a lane that its axis-1 control gives as ticks.
    std::set<int> TickRows(size_t lane) const
    {
        ComRef<IDragScaleTicks> ticks;
        lanes[lane]->GetControl(1)->QueryInterface(IID_IDragScaleTicks, ticks.OutVoid());
        std::set<int> rows;
        int count = 0;
        if (!ticks || FAILED(ticks->GetTickCount(&count)))
            return rows;
        std::vector<DragScaleTick> found(static_cast<size_t>(count));
        int written = 0;
        ticks->GetTicks(count, found.data(), &written);
        for (int i = 0; i < written; ++i)
            if (found[i].position >= 0 && found[i].position < kLaneHeight)
                rows.insert(found[i].position);
        return rows;
    }

    // The mean row of the trace in a column of a lane; -1 where it is not drawn.
    double TraceRow(const TestSupport::WindowPicture& picture, size_t lane, int x) const
    {
        int sum = 0, count = 0;
        for (int y = 0; y < kLaneHeight; ++y)
            if (picture.Pixel(kDataOrigin.x + x, LaneTop(lane) + y) == kLaneTraceColour) {
                sum += y;
                ++count;
            }
        return count ? static_cast<double>(sum) / count : -1.0;
    }

    TestSupport::WindowPicture Capture()
    {
        window.Redraw();
        return TestSupport::CaptureWindow(window.handle);
    }
};

} // namespace

TEST_F(LaneWindowTest, DragOnAnAxisControlRescalesTheLaneAndMovesItsGridRows)
{
    AddLane(0);
    AddLane(1);
    window.paint = [this](HDC dc) { PaintLanes(dc); };
    for (size_t lane = 0; lane < lanes.size(); ++lane) {
        SCOPED_TRACE(lane);
        RECT left{}, right{};
        ::GetWindowRect(Host::AsStandInDragScale(lanes[lane]->GetAxisWindow(1))->Window(), &left);
        ::GetWindowRect(Host::AsStandInDragScale(lanes[lane]->GetAxisWindow(2))->Window(), &right);
        ::MapWindowPoints(nullptr, window.handle, reinterpret_cast<POINT*>(&left), 2);
        ::MapWindowPoints(nullptr, window.handle, reinterpret_cast<POINT*>(&right), 2);
        EXPECT_EQ(left.right, kDataOrigin.x);
        EXPECT_EQ(left.left, kDataOrigin.x - kAxis1Width);
        EXPECT_EQ(right.left, kDataOrigin.x + kLaneWidth + 2 * kLaneGap);
        EXPECT_EQ(right.right, kDataOrigin.x + kLaneWidth + 2 * kLaneGap + kAxis2Width);
        EXPECT_EQ(left.top, LaneTop(lane) - 2) << "the lane options raise the controls";
        EXPECT_EQ(right.bottom, LaneTop(lane) + kLaneHeight + 2);
    }

    const TestSupport::WindowPicture before = Capture();
    TestSupport::SaveShot(before, L"lanes_before_drag");
    const std::set<int> rowsBefore = GridRows(before, 0);
    ASSERT_GE(rowsBefore.size(), 2u);
    EXPECT_EQ(rowsBefore, TickRows(0));
    EXPECT_EQ(GridRows(before, 1), rowsBefore) << "both lanes on the same scale";
    const int column = 150;
    const double traceBefore = TraceRow(before, 0, column);
    ASSERT_GE(traceBefore, 0.0);

    // Lane 0's left axis dragged 12 pixels down: what was under the pointer stays under it.
    owner.invalidated.clear();
    HWND axis = Host::AsStandInDragScale(lanes[0]->GetAxisWindow(1))->Window();
    ::SendMessageW(axis, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, 30));
    ::SendMessageW(axis, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(20, 36));
    ::SendMessageW(axis, WM_LBUTTONUP, 0, MAKELPARAM(20, 42));
    EXPECT_EQ(owner.dragging, (std::vector<std::pair<bool, int>>{{true, 1}, {false, 0}}));
    EXPECT_EQ(owner.changedAxes, (std::vector<std::pair<int, int>>{{0, 1}}));
    EXPECT_FALSE(owner.invalidated.empty()) << "the drawers took the new scale";

    const TestSupport::WindowPicture after = Capture();
    TestSupport::SaveShot(after, L"lanes_after_drag");
    const std::set<int> rowsAfter = GridRows(after, 0);
    EXPECT_NE(rowsAfter, rowsBefore);
    EXPECT_EQ(rowsAfter, TickRows(0));
    EXPECT_EQ(GridRows(after, 1), rowsBefore) << "the other lane keeps its scale";
    EXPECT_NEAR(TraceRow(after, 0, column), traceBefore + 12, 1.0);
}

TEST_F(LaneWindowTest, LaneWithBothAxesOverTimeScalesOfEachKind)
{
    // One lane over three time scales: time from the record start, time of day, milliseconds.
    // The channel is drawn against the second axis too, so that the axis shows its scale.
    AddLane(0);
    const COLORREF secondColour = RGB(160, 0, 160);
    ComRef<DrevikDraw::PolyLineTraceDrawer> second(
        DrevikDraw::MakeDrawer<DrevikDraw::PolyLineTraceDrawer>(0, 0, 2, &secondColour));
    ASSERT_EQ(lanes[0]->AddDrawer(0, second.Get(), 255), S_OK);
    second->SetRecordDataPixMap(0, map.Get());
    lanes[0]->UpdateAxisUnits(0, 0);
    TraceplotTest::FakeOwner scaleOwner;
    scaleOwner.pixMap = map.Get();
    struct Band
    {
        uint32_t mode;
        ComRef<DrevikDraw::TimeScale> scale;
        TimeTickPlan plan;
    } bands[] = {{TimeTickPlan::kKindRecordTime, {}, {}},
                 {TimeTickPlan::kKindTimeOfDay, {}, {}},
                 {TimeTickPlan::kKindRecordTime | TimeTickPlan::kModeMilliseconds, {}, {}}};
    for (Band& band : bands) {
        band.scale = ComRef<DrevikDraw::TimeScale>::Adopt(new DrevikDraw::TimeScale(&scaleOwner, -1));
        band.scale->UpdateFont();
        band.scale->EnsureLabelDrawer();
        band.scale->SetRect(0, OWL::TPoint(0, 0), OWL::TRect(0, 0, kLaneWidth, band.scale->GetBandHeight()));
        int width = 0, height = 0;
        band.scale->MeasureLabel(&width, &height, nullptr);
        band.plan.mode = band.mode;
        band.plan.ChooseStep(0.01, 3.7795,
                             TimeTickPlan::KindOf(band.mode) == TimeTickPlan::kKindTimeOfDay ? width : 60);
    }
    const int kBandsTop = kDataOrigin.y + kLaneHeight + 6;
    window.paint = [&](HDC hdc) {
        PaintLanes(hdc);
        OWL::TDC dc(hdc);
        int y = kBandsTop;
        KVT::Bitset layers;
        layers.SetFirst(ChannelPane::kLayerCount);
        for (Band& band : bands) {
            OWL::TSavedDC saved(dc);
            ::SetViewportOrgEx(hdc, kDataOrigin.x, y, nullptr);
            band.scale->InvalidateAllLayers();
            band.scale->PaintLayers(dc, 0, kLaneWidth, PixMapPosition{0, 0}, 0, band.scale->GetRect(), 0,
                                    &band.plan, nullptr, layers);
            band.scale->ComposeToScreen(dc, 0, false);
            y += band.scale->GetBandHeight() + 6;
        }
    };
    const TestSupport::WindowPicture picture = Capture();
    ASSERT_FALSE(picture.IsEmpty());
    EXPECT_TRUE(TestSupport::SaveShot(picture, L"lane_with_axes_and_time_scales"));

    // Labels on both axes beside the lane, and in every band below it.
    const int laneTop = LaneTop(0);
    EXPECT_GT(TraceplotTest::DarkPixels(picture, kDataOrigin.x - kAxis1Width, laneTop, kDataOrigin.x,
                                        laneTop + kLaneHeight),
              0);
    const int right = kDataOrigin.x + kLaneWidth + 2 * kLaneGap;
    EXPECT_GT(TraceplotTest::DarkPixels(picture, right, laneTop, right + kAxis2Width, laneTop + kLaneHeight),
              0);
    int y = kBandsTop;
    for (const Band& band : bands) {
        SCOPED_TRACE(band.mode);
        const int height = band.scale->GetBandHeight();
        EXPECT_GT(TraceplotTest::DarkPixels(picture, kDataOrigin.x + 20, y + 3, kDataOrigin.x + kLaneWidth,
                                            y + height),
                  0);
        y += height + 6;
    }
}

// Rows a drawer computes count from its lane's top, in the data area where the lane lies: the
// trace and the grid of a lower lane fall in its own rows, drawn directly on the window or
// through the lanes' off-screen bitmaps.
TEST_F(LaneWindowTest, ALowerLaneDrawsItsTraceAndGridInItsOwnRows)
{
    for (const bool offscreen : {false, true}) {
        SCOPED_TRACE(offscreen ? "off-screen" : "on the window");
        lanes.clear();
        graticules.clear();
        owner.lanes.clear();
        owner.offscreen = offscreen;
        AddLane(0);
        AddLane(1);
        ASSERT_EQ(lanes[1]->GetRect().top, kLaneHeight + kLaneGap);
        window.paint = [&](HDC hdc) { PaintLanes(hdc, offscreen); };
        const TestSupport::WindowPicture picture = Capture();
        TestSupport::SaveShot(picture, offscreen ? L"lanes_two_offscreen" : L"lanes_two_on_window");

        const std::set<int> rows = GridRows(picture, 0);
        ASSERT_GE(rows.size(), 2u);
        EXPECT_EQ(GridRows(picture, 1), rows);
        EXPECT_EQ(TickRows(1), rows);
        for (int x : {30, 90, 150, 210, 270}) {
            SCOPED_TRACE(x);
            const double upper = TraceRow(picture, 0, x);
            ASSERT_GE(upper, 0.0);
            EXPECT_NEAR(TraceRow(picture, 1, x), upper, 0.5) << "the same data at the same rows of its lane";
        }
        window.paint = nullptr;
    }
}

TEST_F(LaneWindowTest, AMilliPrefixShowsMillivoltsAndLeavesTheTraceOnItsRows)
{
    // As a data pane's lanes: the controls show volts unless a prefix is chosen.
    owner.styleFlags = DrevikDraw::kOwnerStyleShortUnits;
    AddLane(0);
    AddLane(1);
    // Lane 1 shows its axis in millivolts; the range still comes in volts.
    ASSERT_EQ(lanes[1]->SetAxisUnitPrefix(1, 7), S_OK);
    lanes[1]->UpdateAxisUnits(0, 0);
    const double range[2] = {-0.003, 0.003};
    ASSERT_TRUE(lanes[1]->SetAxisRange(1, range, false, true));
    lanes[1]->InvalidateDrawers(0);
    window.paint = [this](HDC dc) { PaintLanes(dc); };
    const TestSupport::WindowPicture picture = Capture();
    TestSupport::SaveShot(picture, L"lanes_volts_and_millivolts");

    const auto shown = [&](size_t lane) {
        double pair[2] = {};
        lanes[lane]->GetControl(1)->GetRange(pair);
        return std::make_pair(pair[0], pair[1]);
    };
    const auto units = [&](size_t lane) {
        ComRef<IAutoKVTString> text;
        lanes[lane]->GetControl(1)->GetUnits(nullptr, text.Out());
        return text ? KVT::String(text.Get()).ToWString() : std::wstring();
    };
    EXPECT_EQ(shown(0), std::make_pair(0.003, -0.003));
    EXPECT_EQ(shown(1), std::make_pair(3.0, -3.0)) << "the control shows millivolts";
    EXPECT_EQ(units(1), L"m" + units(0));
    double map0[2] = {}, map1[2] = {};
    lanes[0]->GetControl(1)->GetMap(nullptr, map0);
    lanes[1]->GetControl(1)->GetMap(nullptr, map1);
    EXPECT_NEAR(map1[0], map0[0], 1e-6 * std::fabs(map0[0])) << "the drawers' map still takes volts";
    EXPECT_NEAR(map1[1], map0[1], 1e-12);

    EXPECT_EQ(GridRows(picture, 1), GridRows(picture, 0));
    EXPECT_EQ(TickRows(1), TickRows(0));
    double lowest = kLaneHeight, highest = 0;
    for (int x : {30, 90, 150, 210, 270}) {
        SCOPED_TRACE(x);
        const double row = TraceRow(picture, 0, x);
        ASSERT_GE(row, 0.0);
        EXPECT_NEAR(TraceRow(picture, 1, x), row, 0.5) << "the same data at the same rows of its lane";
        lowest = std::min(lowest, row);
        highest = std::max(highest, row);
    }
    EXPECT_GT(highest - lowest, kLaneHeight / 3) << "a 1.5 mV sine over +-3 mV is no flat line";
}
