/*
 * Tests the axis windows and the drawing engine together with the host's axis controls. One group
 * creates real windows, sends them mouse messages and checks the reports, the ranges and the order
 * of teardown. The other renders engines into bitmaps and checks which axes are redrawn and on
 * which pixels the ends of the data land. Small helpers record what can't be asked for afterwards:
 * the messages sent, the corners a plotter computed, the state at the moment of deletion and the
 * number of draws.
 */
#include "base/tests/support/WindowShot.h"
#include "graph/tests/GraphTestDrawers.h"

#include "graph/DragScaleFactory.h"
#include "graph/GraphDragScaleWindow.h"

#include "host/dragscale/DragScaleControl.h"
#include "host/tests/HostEnvironment.h"

#include "platform/owl/MemoryDC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

// What an axis window tells its receivers, in order.
class AxisLog : public MessSys::MessageReceiver
{
public:
    // A known message becomes one entry with its id, so a test can compare whole sequences; other
    // messages leave no entry.
    bool Receive(const MessSys::Message* message) override
    {
        if (const auto* m = dynamic_cast<const MGraph1::MsgBeginDrag*>(message))
            events.push_back("begin " + std::to_string(m->mId));
        else if (const auto* m = dynamic_cast<const MGraph1::MsgEndDrag*>(message))
            events.push_back("end " + std::to_string(m->mId));
        else if (const auto* m = dynamic_cast<const MGraph1::MsgAutoScale*>(message))
            events.push_back("auto " + std::to_string(m->mId));
        else if (const auto* m = dynamic_cast<const MGraph1::MsgScalingChanged*>(message)) {
            events.push_back("scaling " + std::to_string(m->mId));
            // The numbers are copied out, so the test does not depend on the message after it was
            // handled. A message without a map leaves zeros.
            lastMap[0] = m->mMap ? m->mMap[0] : 0;
            lastMap[1] = m->mMap ? m->mMap[1] : 0;
            lastConversion[0] = m->mConversion[0];
            lastConversion[1] = m->mConversion[1];
        }
        return false;
    }
    std::vector<std::string> events;
    double lastMap[2] = {0, 0};
    double lastConversion[2] = {0, 0};
};

// A top-level window holding an x and a y axis window, as a graph window does.
class AxesWindow : public OWL::TWindow
{
public:
    AxesWindow() : OWL::TWindow(static_cast<OWL::TWindow*>(nullptr), L"Axes")
    {
        Attr.Style = WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE;
        Attr.X = 40;
        Attr.Y = 40;
        Attr.W = 520;
        Attr.H = 340;
        SetBkgndColor(OWL::TColor(RGB(255, 255, 255)));
        // The calls fill mX and mY. The ids 100 and 101 return in the messages, which is how a log
        // entry shows the axis it came from.
        MGraph1::MakeGraphDragScaleWindow(mX, this, 110035, 100, 0, -1);
        MGraph1::MakeGraphDragScaleWindow(mY, this, 110032, 101, 0, -1);
    }

    // The axes around a plot of the client, as the engine lays them out.
    void PlaceAxes()
    {
        // Needs the created window, as the layout comes from its client area. The x axis takes the
        // lowest 50 pixels from column 60 on, and the y axis the left 60 pixels down to that same
        // corner.
        const OWL::TRect client = GetClientRect();
        const RECT x{60, client.bottom - 50, client.right - 10, client.bottom};
        const RECT y{0, 10, 60, client.bottom - 50};
        mX->GetControl()->SetBounds(&x);
        mY->GetControl()->SetBounds(&y);
    }

    MGraph1::GraphDragScaleWindow* mX = nullptr;
    MGraph1::GraphDragScaleWindow* mY = nullptr;
};

void SetRange(IDragScale* control, double lower, double upper)
{
    // The control expects the upper end first, so the arguments change places here; passing them
    // in the order they came would reverse the axis.
    const double pair[2] = {upper, lower};
    control->SetRange(pair);
}

// Takes the setter as a member pointer, so one helper serves both the unit and the title setters
// of the two axes.
void SetText(void (MGraph1::Graph2DDrawer::*setter)(const KVT::String&), MGraph1::Graph2DDrawer& engine,
             const wchar_t* text)
{
    (engine.*setter)(KVT::String(text));
}

// Draws a trace through the engine's maps and remembers where two data points landed.
class TracePlotter : public MGraph1::Plotter
{
public:
    void Draw(OWL::TDC& dc, OWL::TDC*, const OWL::TRect& plot, const OWL::TRect&) override
    {
        // Both maps come from the engine, so this plotter has to be drawn by one.
        const MGraph1::GraphTransform& x = *GetXMap();
        const MGraph1::GraphTransform& y = *GetYMap();
        // The offset is added before scaling, and the result counts from the plot's left or top
        // edge. With offset 0, scale 40 and a left edge of 60, the value 2.5 lands on column 160.
        auto pixel = [&](double vx, double vy) {
            return OWL::TPoint(static_cast<int>(std::lround((vx + x.offset) * x.scale + plot.left)),
                               static_cast<int>(std::lround((vy + y.offset) * y.scale + plot.top)));
        };
        double dl = 0, du = 0, rl = 0, ru = 0;
        GetDomain(dl, du);
        GetRange(rl, ru);
        // Stored before the early return below, so a plotter without samples still tells where the
        // ends of its ranges landed.
        lowCorner = pixel(dl, rl);
        highCorner = pixel(du, ru);
        if (samples.empty())
            return;
        OWL::TPen pen(OWL::TColor(RGB(0, 0, 200)), 2);
        dc.SelectObject(pen);
        for (size_t i = 0; i < samples.size(); ++i) {
            // Spreads the samples evenly with one on each end of the domain: of 201 samples from 0
            // to 0.05, sample 60 lies at 0.015.
            const OWL::TPoint p = pixel(dl + (du - dl) * i / (samples.size() - 1), samples[i]);
            if (i == 0)
                dc.MoveTo(p);
            else
                dc.LineTo(p);
        }
        dc.RestorePen();
    }

    std::vector<double> samples;
    OWL::TPoint lowCorner;
    OWL::TPoint highCorner;
};

// A pixel that is not pure white counts as ink. Right and bottom are exclusive, so the axis and
// plot rectangles can share an edge without counting each other's pixels.
bool HasInkInside(OWL::TDC& dc, const OWL::TRect& r)
{
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) {
            if (dc.GetPixel(x, y).GetValue() != RGB(255, 255, 255))
                return true;
        }
    }
    return false;
}

} // namespace

TEST(DragScaleAxes, EnginesShareOneFactoryAskedFromTheHostOnce)
{
    MGraph1::Graph2DDrawer first;
    MGraph1::Graph2DDrawer second;
    ASSERT_NE(nullptr, GetDragScaleFactory());
    EXPECT_EQ(GetDragScaleFactory(), GetDragScaleFactory());
    // By now two engines exist and the factory has been asked for three more times, yet the host
    // has given it out once.
    EXPECT_EQ(1, HostTests::TheHost().GetDragScales().HandedOut());
    EXPECT_NE(nullptr, first.GetXAxis());
    EXPECT_NE(nullptr, second.GetYAxis());
    EXPECT_NE(first.GetXAxis(), second.GetXAxis());

    // Starts as a value that is no object, so the Release below can work only if the call replaced
    // it.
    IDragScale* none = reinterpret_cast<IDragScale*>(1);
    EXPECT_EQ(E_POINTER, CreateDragScaleControl(nullptr, 0, 0, 0));
    ASSERT_EQ(S_OK, CreateDragScaleControl(&none, 0, -1, MGraph1::Graph2DDrawer::kXAxisStyle));
    ASSERT_NE(nullptr, none);
    // The new control comes with a reference that belongs to the caller and has to be given back.
    none->Release();
}

TEST(DragScaleAxes, AxisWindowsTakeOverTheControlsWindowsAndReportTheirRangeInOrder)
{
    AxesWindow parent;
    parent.Create();
    ASSERT_TRUE(parent.mX->IsWindow());
    IDragScale* x = parent.mX->GetControl();
    ASSERT_NE(nullptr, x);
    EXPECT_TRUE(parent.mX->IsAdvised());
    EXPECT_EQ(::GetParent(parent.mX->GetHandle()), parent.GetHandle());
    // The control brings its own window, and the axis window object is laid over that handle
    // instead of making a second one.
    EXPECT_EQ(Host::AsStandInDragScale(x)->Window(), parent.mX->GetHandle())
        << "an alias over the host's window";
    EXPECT_TRUE(parent.mX->IsFlagSet(OWL::wfAlias | OWL::wfFullyCreated));
    EXPECT_EQ(100, parent.mX->Attr.Id);

    // Set through the control and read back through the window, which shows that both agree on
    // which end is the lower.
    SetRange(x, 2, 5);
    double lower = 0, upper = 0;
    parent.mX->GetRange(lower, upper);
    EXPECT_EQ(2, lower);
    EXPECT_EQ(5, upper);

    parent.PlaceAxes();
    SetRange(x, 0, 10);
    SetRange(parent.mY->GetControl(), -80, 40);
    parent.mX->SetUnitText(KVT::String(L"ms"));
    parent.mY->SetUnitText(KVT::String(L"mV"));
    parent.mY->GetControl()->SetTitle(KVT::String(L"Potential").GetInterface());
    TestSupport::SaveWindowShot(parent.GetHandle(), L"graph-axis-windows");
}

TEST(DragScaleAxes, MouseDragOnAnAxisWindowSendsBeginScalingAndEnd)
{
    AxesWindow parent;
    parent.Create();
    parent.PlaceAxes();
    IDragScale* x = parent.mX->GetControl();
    SetRange(x, 0, 10);
    // A shown number is 1000 times the value, so 0 to 10 on the axis stands for values from 0 to
    // 0.01.
    const double conversion[2] = {1000.0, 0.0};
    x->SetUnits(conversion, nullptr);
    AxisLog log;
    parent.mX->AddReceiver(&log);
    // The owner's flags stay beside the dragging bit, which only the control sets.
    EXPECT_EQ(S_OK, x->SetState(kDragScaleStatePlotAxis | kDragScaleStateDragging));
    int state = 0;
    x->GetState(&state);
    EXPECT_EQ(kDragScaleStatePlotAxis, state);

    // The message goes straight to the window procedure and is handled before the call returns, so
    // the state can be checked after each step without a message loop.
    const HWND axis = parent.mX->GetHandle();
    ::SendMessageW(axis, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 10));
    x->GetState(&state);
    EXPECT_EQ(kDragScaleStatePlotAxis | kDragScaleStateDragging, state);
    ::SendMessageW(axis, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(65, 12));
    ::SendMessageW(axis, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(80, 12));
    ::SendMessageW(axis, WM_LBUTTONUP, 0, MAKELPARAM(80, 12));
    x->GetState(&state);
    EXPECT_EQ(kDragScaleStatePlotAxis, state);

    // Pressing the button begins the drag without scaling, the two moves scale once each, and
    // letting go ends it without a further scaling.
    const std::vector<std::string> expected{"begin 100", "scaling 100", "scaling 100", "end 100"};
    EXPECT_EQ(expected, log.events);
    EXPECT_EQ(1000.0, log.lastConversion[0]) << "the control's conversion travels with the scaling";
    EXPECT_EQ(0.0, log.lastConversion[1]);

    // Dragged 30 pixels right: what lay under the pointer stays under it.
    const int width = parent.GetClientRect().right - 10 - 60;
    // The ends of the range lie on the first and the last pixel, hence width - 1. A width of 401
    // would give 40 pixels per unit: 30 pixels are then 0.75 units, the range becomes -0.75 to
    // 9.25, and the map has scale 40000 and offset 0.00075.
    const double pixelsPerUnit = (width - 1) / 10.0;
    double lower = 0, upper = 0;
    parent.mX->GetRange(lower, upper);
    EXPECT_NEAR(-30 / pixelsPerUnit, lower, 1e-12);
    EXPECT_NEAR(10 - 30 / pixelsPerUnit, upper, 1e-12);
    // The map takes values: a shown unit is a thousandth of one.
    EXPECT_NEAR(pixelsPerUnit * 1000.0, log.lastMap[0], 1e-9);
    EXPECT_NEAR(30 / pixelsPerUnit / 1000.0, log.lastMap[1], 1e-12);

    log.events.clear();
    ::SendMessageW(axis, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(50, 10));
    // The order matters: the scaling is reported before the request to scale automatically.
    EXPECT_EQ((std::vector<std::string>{"scaling 100", "auto 100"}), log.events);
    // The log is declared after the window and so destroyed before it; left in the list, it would
    // be a dead receiver of a living window.
    parent.mX->RemoveReceiver(&log);
}

// What an axis window had done to its control when the extra object it owned was deleted.
struct ExtraSeen
{
    // The starting values are the opposite of what the test expects at the end, so a probe that
    // was never deleted cannot pass.
    bool deleted = false;
    size_t observers = 99;
    bool windowRouted = true;
    bool controlHeld = false;
};

class ExtraProbe : public MGraph1::GraphDragScaleWindow::Extra
{
public:
    ExtraProbe(MGraph1::GraphDragScaleWindow& window, Host::DragScaleControl& control, ExtraSeen& seen)
        : mWindow(window), mControl(control), mSeen(seen)
    {
    }
    // Runs in the middle of the window's teardown, and its readings show how far that has got. The
    // window and the control must both still exist at this point, as they are held by reference.
    ~ExtraProbe() override
    {
        mSeen.deleted = true;
        mSeen.observers = mControl.ObserverCount();
        mSeen.windowRouted = OWL::GetWindowPtr(mControl.Window()) != nullptr;
        mSeen.controlHeld = mWindow.GetControl() != nullptr;
    }

private:
    MGraph1::GraphDragScaleWindow& mWindow;
    Host::DragScaleControl& mControl;
    ExtraSeen& mSeen;
};

TEST(DragScaleAxes, DeletingAnAxisWindowUnadvisesItsControlAndDeletesItsExtraObject)
{
    AxesWindow parent;
    parent.Create();
    // A reference of the test's own keeps the control alive after its window is deleted, which the
    // later checks on it need.
    const ComRef<IDragScale> x(parent.mX->GetControl());
    Host::DragScaleControl* control = Host::AsStandInDragScale(x.Get());
    ASSERT_NE(nullptr, control);
    EXPECT_EQ(1u, control->ObserverCount());
    AxisLog log;
    parent.mX->AddReceiver(&log);
    // The first probe writes to one record and the second to the other, so replacing an extra
    // object and deleting the window are seen apart.
    ExtraSeen replaced, kept;
    EXPECT_EQ(nullptr, parent.mX->GetExtra());
    parent.mX->SetExtra(std::make_unique<ExtraProbe>(*parent.mX, *control, replaced));
    auto probe = std::make_unique<ExtraProbe>(*parent.mX, *control, kept);
    // Taken before the move, since probe is empty afterwards.
    ExtraProbe* second = probe.get();
    parent.mX->SetExtra(std::move(probe));
    EXPECT_TRUE(replaced.deleted) << "a second extra object replaces the first";
    EXPECT_EQ(second, parent.mX->GetExtra());
    EXPECT_FALSE(kept.deleted);

    // Deleting the object runs the whole teardown before the next line; the parent's pointer is
    // then cleared because nothing is left behind it.
    delete parent.mX;
    parent.mX = nullptr;
    EXPECT_TRUE(kept.deleted) << "deleted with the window";
    EXPECT_EQ(0u, kept.observers) << "after the control was unadvised";
    EXPECT_FALSE(kept.windowRouted) << "after the window was gone";
    EXPECT_TRUE(kept.controlHeld) << "before the control was released";
    EXPECT_EQ(0u, control->ObserverCount());
    EXPECT_EQ(nullptr, OWL::GetWindowPtr(control->Window())) << "the host's window is no longer routed";
    SetRange(x.Get(), 1, 2); // would call the observer if it were still advised
    EXPECT_TRUE(log.events.empty());
}

// A stand-in axis control whose user drags it live when the test says so, and that counts how
// often it drew itself.
class LiveAxis : public Host::DragScaleControl
{
public:
    using Host::DragScaleControl::DragScaleControl;
    HRESULT STDMETHODCALLTYPE GetState(int* state) override
    {
        const HRESULT hr = Host::DragScaleControl::GetState(state);
        // The control ignores a dragging bit passed to SetState, so the bit is added to its answer
        // instead. An answer that failed is left as it was.
        if (SUCCEEDED(hr) && live)
            *state |= kDragScaleStateDragging;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Draw(HDC dc, HDC attributeDc, int flags) override
    {
        ++draws;
        return Host::DragScaleControl::Draw(dc, attributeDc, flags);
    }
    bool live = false;
    int draws = 0;
};

// Paints three times: in full to fill the back buffer, then with both axes live and x dragged,
// then with y no longer live. The plotters must draw in the first paint only, and an axis is drawn
// again only in the second, where x is redrawn over the buffered picture and y stays as it was.
TEST(DragScaleAxes, WhileBothAxesAreDraggedLiveAPaintRedrawsOnlyTheDraggedAxes)
{
    const auto x = ComRef<LiveAxis>::Adopt(new LiveAxis(MGraph1::Graph2DDrawer::kXAxisStyle, 100));
    const auto y = ComRef<LiveAxis>::Adopt(new LiveAxis(MGraph1::Graph2DDrawer::kYAxisStyle, 101));
    const OWL::TRect client(0, 0, 480, 320);
    TestSupport::WindowPicture picture(client.Width(), client.Height());
    ASSERT_FALSE(picture.IsEmpty());
    OWL::TMemoryDC dc;
    dc.SelectObject(OWL::TBitmap(picture.Bitmap()));
    GraphTests::CountingEngine engine;
    engine.AttachAxes(static_cast<IDragScale*>(x.Get()), static_cast<IDragScale*>(y.Get()), false, false);
    engine.SetDomain(0, 10);
    engine.SetRange(-1, 1);
    auto* plotter = new GraphTests::CountingPlotter;
    engine.AddPlotter(plotter, true);
    // Measuring comes before the layout, which needs the room the axes take on this device to
    // place the plot.
    engine.MeasureAxesOnDevice(dc);
    engine.Layout(client);
    // Both axes live from the first paint: the full drawing puts both into the back buffer.
    x->live = y->live = true;
    engine.Paint(dc, true, client);
    ASSERT_EQ(1, engine.mFullDraws);
    ASSERT_EQ(1, x->draws);
    ASSERT_EQ(1, y->draws);
    OWL::TRect plot;
    engine.GetPlotRect(plot, client);
    const OWL::TRect xAxis(plot.left, plot.bottom, plot.right, client.bottom);
    const OWL::TRect yAxis(client.left, plot.top, plot.left, plot.bottom);
    // Keeps the result of the first paint, because the later ones draw over picture itself.
    TestSupport::WindowPicture before(client.Width(), client.Height());
    {
        OWL::TMemoryDC copy;
        copy.SelectObject(OWL::TBitmap(before.Bitmap()));
        ::BitBlt(copy, 0, 0, client.Width(), client.Height(), dc, 0, 0, SRCCOPY);
        copy.RestoreBitmap();
    }
    // Counts the pixels of r that differ from the first paint, so 0 means that the area looks just
    // as it did then.
    auto changed = [&](const OWL::TRect& r) {
        int n = 0;
        for (int py = r.top; py < r.bottom; ++py)
            for (int px = r.left; px < r.right; ++px)
                n += picture.Pixel(px, py) != before.Pixel(px, py);
        return n;
    };

    const auto ink = [&](const OWL::TRect& r) {
        int n = 0;
        for (int py = r.top; py < r.bottom; ++py)
            for (int px = r.left; px < r.right; ++px)
                n += picture.Pixel(px, py) != RGB(255, 255, 255);
        return n;
    };
    // A y axis that was never drawn would also count as unchanged further down, so its ink is
    // checked first.
    ASSERT_GT(ink(yAxis), 20) << "the y axis is in the picture";

    // The user drags the x axis to (10, 20) while the y axis is held live too.
    engine.SetXDragDepth(1);
    const double shown[2] = {20, 10};
    x->SetRange(shown);
    // Set back to 0 so that the checks below count the second paint alone.
    x->draws = y->draws = 0;
    engine.Paint(dc, true, client);
    EXPECT_EQ(1, engine.mFullDraws) << "the plotters' picture is reused";
    EXPECT_EQ(1, plotter->mDraws);
    EXPECT_EQ(1, x->draws);
    EXPECT_EQ(0, y->draws);
    EXPECT_GT(changed(xAxis), 20) << "the x axis shows its new labels";
    EXPECT_EQ(0, changed(yAxis));
    EXPECT_EQ(0, changed(plot)) << "the plot is the back buffer's";
    TestSupport::SaveShot(picture, L"graph-axes-live-drag");

    // One axis no longer live: no axis is drawn again.
    y->live = false;
    // The x axis is still being dragged and gets another range, yet it must not be redrawn: with
    // one axis no longer live, the paint shows the buffered picture.
    const double again[2] = {30, 20};
    x->SetRange(again);
    x->draws = 0;
    engine.Paint(dc, true, client);
    EXPECT_EQ(0, x->draws);
    EXPECT_EQ(1, engine.mFullDraws);
    dc.RestoreBitmap();
}

TEST(DragScaleAxes, FreeStandingEngineRendersBothAxesAroundItsPlot)
{
    const OWL::TRect client(0, 0, 480, 320);
    TestSupport::WindowPicture picture(client.Width(), client.Height());
    ASSERT_FALSE(picture.IsEmpty());
    {
        // Lives in a block of its own, so the device context has let go of the bitmap before the
        // picture is saved.
        OWL::TMemoryDC dc;
        dc.SelectObject(OWL::TBitmap(picture.Bitmap()));

        MGraph1::Graph2DDrawer engine;
        SetText(&MGraph1::Graph2DDrawer::SetXAxisUnit, engine, L"s");
        SetText(&MGraph1::Graph2DDrawer::SetXAxisTitle, engine, L"Time");
        SetText(&MGraph1::Graph2DDrawer::SetYAxisUnit, engine, L"V");
        SetText(&MGraph1::Graph2DDrawer::SetYAxisTitle, engine, L"Membrane potential");
        engine.SetDomain(0, 0.05);
        engine.SetRange(-0.08, 0.04);
        auto* trace = new TracePlotter;
        for (int i = 0; i <= 200; ++i) {
            const double t = i / 200.0;
            // The curve rests at -0.07, peaks near 0.03 at t = 0.3 and dips to about -0.078 at t =
            // 0.45, so it stays inside the range of -0.08 to 0.04 and is not cut off.
            trace->samples.push_back(-0.07 + 0.1 * std::exp(-std::pow((t - 0.3) / 0.04, 2)) -
                                     0.008 * std::exp(-std::pow((t - 0.45) / 0.08, 2)));
        }
        engine.AddPlotter(trace, true);
        engine.MeasureAxesOnDevice(dc);
        engine.Render(dc, nullptr, client);

        OWL::TRect plot;
        engine.GetPlotRect(plot, client);
        const OWL::TRect xAxis(plot.left, plot.bottom, plot.right, client.bottom);
        const OWL::TRect yAxis(client.left, plot.top, plot.left, plot.bottom);
        EXPECT_TRUE(HasInkInside(dc, xAxis));
        EXPECT_TRUE(HasInkInside(dc, yAxis));
        EXPECT_GT(engine.GetLeftMargin(), 20) << "measured on the device";
        EXPECT_GT(engine.GetBottomMargin(), 20);
        // The last row and column of the plot are bottom - 1 and right - 1, as those edges are
        // exclusive. Rows count downwards, so the lower end of y belongs on the last row and the
        // upper end on the first.
        EXPECT_EQ(OWL::TPoint(plot.left, plot.bottom - 1), trace->lowCorner) << "lower ends on the frame";
        EXPECT_EQ(OWL::TPoint(plot.right - 1, plot.top), trace->highCorner) << "upper ends at the far edges";
        dc.RestoreBitmap();
    }
    TestSupport::SaveShot(picture, L"graph-render");
}

TEST(DragScaleAxes, DataLandsOnThePlotEdgesForTinyHugeAndSinglePointRanges)
{
    struct Case
    {
        const char* label;
        double lower;
        double upper;
    };
    // These ranges strain the arithmetic in different ways. The huge one spans 2e300, which a
    // double still holds; near 1e9 doubles are about 1.2e-7 apart, far less than a pixel when one
    // unit fills the plot; the reversed one must put 5, its lower end, on the left and at the
    // bottom.
    const Case cases[] = {
        {"volts", -0.08, 0.04},  {"picoamperes", 1e-12, 3e-12},
        {"huge", -1e300, 1e300}, {"far from zero", 1e9, 1e9 + 1},
        {"reversed", 5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MGraph1::Graph2DDrawer engine;
        engine.SetDomain(c.lower, c.upper);
        engine.SetRange(c.lower, c.upper);
        // Has no samples, so it draws nothing and only records the two corners.
        TracePlotter trace;
        engine.AddPlotter(&trace, false);
        OWL::TBitmap picture(::GetDC(nullptr), 300, 200);
        OWL::TMemoryDC dc;
        dc.SelectObject(picture);
        const OWL::TRect client(0, 0, 300, 200);
        engine.Render(dc, nullptr, client);
        OWL::TRect plot;
        engine.GetPlotRect(plot, client);
        EXPECT_EQ(OWL::TPoint(plot.left, plot.bottom - 1), trace.lowCorner);
        EXPECT_EQ(OWL::TPoint(plot.right - 1, plot.top), trace.highCorner);
        // The plotter is a local declared after the engine and is destroyed first, so the engine
        // must drop its pointer while both still exist.
        engine.RemoveAllPlotters();
        dc.RestoreBitmap();
    }
}
