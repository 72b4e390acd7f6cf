// The Analysis View's plot on an analysed recording of the stand-in host: the first fit to the
// events, a user's zoom kept through a new analysis, the marker menu, the readout, and the
// printed copy placing the markers where the screen does.
#include "module/tests/chain/RunOnHost.h"
#include "views/AnalysisPlot.h"

#include "base/tests/support/WindowShot.h"
#include "graph/BasicAnnotation.h"
#include "graph/GraphMenu.h"
#include "graph/GraphMessages.h"
#include "platform/owl/DibSection.h"
#include "platform/owl/MemoryDC.h"
#include "platform/owl/UniqueHandle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using ChainTests::RunOnHost;
using ChainTests::SyntheticNamed;
namespace Id = NX::Doc::Id;

// A visible popup holding one plot, away from the screen's centre.
class PlotHost : public OWL::TWindow
{
public:
    explicit PlotHost(NX::Doc::NXDoc& document) : OWL::TWindow(static_cast<OWL::TWindow*>(nullptr), L"Plot")
    {
        Attr.Style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
        Attr.X = 40;
        Attr.Y = 40;
        Attr.W = 640;
        Attr.H = 420;
        plot = new NX::AnalysisPlot(this, nullptr, document);
        plot->Attr.Style |= WS_CHILD;
        plot->Attr.W = 640;
        plot->Attr.H = 420;
    }
    NX::AnalysisPlot* plot;
};

// What the context menu offered, and the item to choose (0: none).
struct MenuScript
{
    std::vector<std::wstring> texts;
    std::vector<bool> checked;
    std::wstring choose;
};
MenuScript* gMenu = nullptr;

int ChooseFromMenu(HMENU menu, int, int, HWND)
{
    gMenu->texts.clear();
    gMenu->checked.clear();
    int chosen = 0;
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        wchar_t text[64] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
        gMenu->texts.push_back(text);
        gMenu->checked.push_back((::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) !=
                                 0);
        if (gMenu->choose == text)
            chosen = static_cast<int>(::GetMenuItemID(menu, i));
    }
    return chosen;
}

class AnalysisPlotOnHost : public testing::Test
{
protected:
    void SetUp() override
    {
        run.SetActionPotentials();
        previousTracker = MGraph1::SetGraphMenuTracker(&ChooseFromMenu);
        gMenu = &menu;
    }
    void TearDown() override
    {
        MGraph1::SetGraphMenuTracker(previousTracker);
        gMenu = nullptr;
        host.reset();
    }
    void Open()
    {
        host = std::make_unique<PlotHost>(run.Doc());
        ASSERT_TRUE(host->Create());
    }
    MGraph1::Graph2DDrawer& Engine() { return host->plot->GetGraph()->Engine(); }
    NX::AxisPair Domain()
    {
        NX::AxisPair p{};
        Engine().GetDomain(p.lower, p.upper);
        return p;
    }
    NX::AxisPair Range()
    {
        NX::AxisPair p{};
        Engine().GetRange(p.lower, p.upper);
        return p;
    }
    double Setting(int32_t id) { return run.Settings().FindAs<NX::Doc::TSettingDouble>(id)->mValue; }
    // Right click into the plot: the menu is offered (and an item chosen).
    void RightClick()
    {
        ::SendMessageW(host->plot->GetGraph()->GetHandle(), WM_RBUTTONDOWN, 0, MAKELPARAM(200, 150));
    }
    bool GraphHasUpdate() { return ::GetUpdateRect(host->plot->GetGraph()->GetHandle(), nullptr, FALSE); }
    // The plot drawn, then asked for the point of the trace at its peak (x = 0), as the mouse
    // over it asks.
    void QueryThePeak(NX::Doc::TraceSeries& trace, MGraph1::MouseTrackHint& query)
    {
        run.Doc().GetEventPlotSource().GetTraceSeries(0, trace);
        ASSERT_GT(trace.count, 10);
        ::UpdateWindow(host->plot->GetGraph()->GetHandle());
        query.queryX = trace.firstX + std::lround(-trace.firstX / trace.dt) * trace.dt;
        ASSERT_TRUE(host->plot->GetPoint(0, query));
    }

    RunOnHost run{SyntheticNamed(L"ap")};
    std::unique_ptr<PlotHost> host;
    MenuScript menu;
    MGraph1::TGraphMenuTracker previousTracker = nullptr;
};

TEST(AnalysisPlotRules, StoredViewThatIsNotAProperPairStartsAFit)
{
    const double nan = std::nan("");
    struct Case
    {
        NX::AxisPair domain, range;
        bool pending;
    } const cases[] = {
        {{0.0, 0.0}, {0.0, 0.0}, true},                                           // the settings' defaults
        {{nan, nan}, {nan, nan}, true},       {{-0.01, 0.02}, {nan, 0.05}, true}, // partly not a number
        {{0.02, -0.01}, {-0.07, 0.05}, true}, {{-0.01, 0.02}, {-0.07, 0.05}, false},
    };
    for (const Case& c : cases) {
        const NX::StoredView v = NX::CheckStoredView(c.domain, c.range);
        EXPECT_EQ(c.pending, v.fitPending);
        EXPECT_EQ(c.pending ? -1.0 : c.domain.lower, v.domain.lower);
        EXPECT_EQ(c.pending ? 1.0 : c.range.upper, v.range.upper);
    }
    EXPECT_EQ(L"Channel 1: 0.01250 s, 12.50 mV", NX::FormatReadout(0, 0.0125, 12.5, L"mV"));
    EXPECT_EQ(L"Channel 3: -0.002000 s, 100.0 pA", NX::FormatReadout(2, -0.002, 100.0, L"pA"));
}

TEST_F(AnalysisPlotOnHost, FirstOpeningFitsTheEventsAndAZoomSurvivesANewAnalysis)
{
    Open();
    // Nothing stored and no events: (-1, 1) at once, the fit pending.
    EXPECT_TRUE(host->plot->IsFitPending());
    EXPECT_EQ(-1.0, Domain().lower);
    EXPECT_EQ(1.0, Domain().upper);
    EXPECT_EQ(-1.0, Setting(Id::kPlotRangeLow));
    EXPECT_EQ(1.0, Setting(Id::kPlotRangeHigh));

    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    host->plot->Refresh();
    const NX::Doc::CycleDetector& runner = run.Runner();
    ASSERT_TRUE(runner.HasRange());
    const double f = runner.GetMinRelStart(), e = runner.GetMaxRelEnd();
    // The range in the units the axis shows (mV), the events' values in volts.
    const double g = runner.GetMinValue() * 1000.0, h = runner.GetMaxValue() * 1000.0;
    EXPECT_FALSE(host->plot->IsFitPending());
    EXPECT_DOUBLE_EQ(f - 0.2 * (e - f), Domain().lower);
    EXPECT_DOUBLE_EQ(e + 0.2 * (e - f), Domain().upper);
    EXPECT_DOUBLE_EQ(g - 0.1 * (h - g), Range().lower);
    EXPECT_DOUBLE_EQ(h + 0.1 * (h - g), Range().upper);
    // Kept in the settings as the axes show them.
    EXPECT_DOUBLE_EQ(Domain().upper, Setting(Id::kPlotDomainHigh));
    EXPECT_DOUBLE_EQ(Range().lower, Setting(Id::kPlotRangeLow));
    EXPECT_NEAR(1000.0, host->plot->GetDisplayFactor(), 1e-9);
    EXPECT_EQ(L"mV", Engine().GetYAxisUnit().ToWString());
    TestSupport::SaveWindowShot(host->GetHandle(), L"AnalysisPlotFitted");

    // The user zooms in; a new analysis with other events moves the auto-scale range only.
    Engine().SetDomain(-0.001, 0.002);
    double autoLower = 0, autoUpper = 0;
    Engine().GetXAutoScaleRange(autoLower, autoUpper);
    run.Settings().FindAs<NX::Doc::TSettingInt>(Id::kEndHeightPercent)->mValue = 50;
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    host->plot->Refresh();
    double newLower = 0, newUpper = 0;
    Engine().GetXAutoScaleRange(newLower, newUpper);
    EXPECT_TRUE(newLower != autoLower || newUpper != autoUpper) << autoLower << " " << autoUpper;
    EXPECT_DOUBLE_EQ(-0.001, Domain().lower);
    EXPECT_DOUBLE_EQ(0.002, Domain().upper);
    EXPECT_DOUBLE_EQ(0.002, Setting(Id::kPlotDomainHigh));

    // Reopened, the stored view stands and no fit is pending.
    host.reset();
    Open();
    EXPECT_FALSE(host->plot->IsFitPending());
    EXPECT_DOUBLE_EQ(-0.001, Domain().lower);
}

// The plot names what it shows as the host does: the source channel's title from the host on
// the value axis in its unit, "Time" in seconds below; the readout under the mouse numbers the
// channel and gives the time in seconds, as the view has always written it.
TEST_F(AnalysisPlotOnHost, TheAxesCarryTheHostsChannelTitleAndTheReadoutItsNumber)
{
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    Open();
    const std::wstring title = run.file->GetRecording().channels[0].title;
    ASSERT_FALSE(title.empty());
    EXPECT_EQ(title, Engine().GetYAxisTitle().ToWString());
    EXPECT_EQ(L"mV", Engine().GetYAxisUnit().ToWString());
    EXPECT_EQ(L"Time", Engine().GetXAxisTitle().ToWString());
    EXPECT_EQ(L"s", Engine().GetXAxisUnit().ToWString());

    NX::Doc::TraceSeries trace;
    MGraph1::MouseTrackHint query;
    ASSERT_NO_FATAL_FAILURE(QueryThePeak(trace, query));
    ASSERT_TRUE(query.valid);
    const std::wstring readout = host->plot->GetReadout();
    EXPECT_EQ(0u, readout.find(L"Channel 1: ")) << testing::PrintToString(readout);
    EXPECT_NE(std::wstring::npos, readout.find(L" s, ")) << testing::PrintToString(readout);
}

// The readout strip comes through the plot's buffer: white across the plot's width with the
// readout's text in black at its left, and the screen shows what a printed client holds.
TEST_F(AnalysisPlotOnHost, TheReadoutStripShowsItsTextOnWhiteOnScreenAndInPrint)
{
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    Open();
    NX::Doc::TraceSeries trace;
    MGraph1::MouseTrackHint query;
    ASSERT_NO_FATAL_FAILURE(QueryThePeak(trace, query));
    ASSERT_FALSE(host->plot->GetReadout().empty());
    const HWND plot = host->plot->GetHandle();
    ::RedrawWindow(plot, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);

    const int width = host->plot->GetClientRect().Width();
    const int height = NX::AnalysisPlot::kReadoutHeight;
    ASSERT_GT(width, 200);
    OWL::TDibSection dib(width, height);
    {
        OWL::TMemoryDC print(dib);
        ::SendMessageW(plot, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(print.GetHDC()), PRF_CLIENT);
    }
    ::GdiFlush();
    const OWL::TWindowDCHandle screen(::GetDC(plot));
    int black = 0, white = 0, differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const COLORREF printed = dib.Row(y)[x] & 0xFFFFFFu; // 0x00RRGGBB
            black += printed == 0 ? 1 : 0;
            white += printed == 0xFFFFFFu ? 1 : 0;
            const COLORREF shown = ::GetPixel(screen.Get(), x, y);
            const COLORREF asBgr = RGB(GetBValue(printed), GetGValue(printed), GetRValue(printed));
            differing += shown == asBgr ? 0 : 1;
        }
    EXPECT_GT(black, 20) << "the readout's text";
    EXPECT_GT(white, width * height / 2) << "the strip's white";
    EXPECT_EQ(0, differing) << "the screen shows the printed strip";
    for (int y = 0; y < height; ++y)
        EXPECT_EQ(0xFFFFFFu, dib.Row(y)[width - 1] & 0xFFFFFFu) << "right end of row " << y;
}

TEST_F(AnalysisPlotOnHost, MarkerMenuTogglesItsSettingAndRedraws)
{
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    Open();
    ::UpdateWindow(host->plot->GetGraph()->GetHandle());
    ASSERT_FALSE(GraphHasUpdate());

    menu.choose = L"Start";
    const bool before = run.Settings().GetBool(Id::kFirstMarker);
    RightClick();
    EXPECT_EQ(!before, run.Settings().GetBool(Id::kFirstMarker));
    EXPECT_TRUE(GraphHasUpdate());
    ::UpdateWindow(host->plot->GetGraph()->GetHandle());
    RightClick();
    EXPECT_EQ(before, run.Settings().GetBool(Id::kFirstMarker));
    EXPECT_TRUE(GraphHasUpdate());
    // The menu showed the switch as it stood.
    ASSERT_FALSE(menu.texts.empty());
    EXPECT_EQ(L"Start", menu.texts[0]);
    EXPECT_EQ(!before, menu.checked[0]);

    // Action potentials report a peak area, cardiac action potentials none.
    menu.choose.clear();
    const auto offered = [&](const wchar_t* text) {
        return std::find(menu.texts.begin(), menu.texts.end(), text) != menu.texts.end();
    };
    RightClick();
    EXPECT_TRUE(offered(L"PeakArea"));
    EXPECT_TRUE(offered(L"Peak"));
    run.SetType(NX::Doc::kCardiacActionPotential);
    RightClick();
    EXPECT_FALSE(offered(L"PeakArea"));
    EXPECT_FALSE(offered(L"Peak"));
    EXPECT_TRUE(offered(L"RMP"));
}

TEST_F(AnalysisPlotOnHost, ReadoutShowsTheSampleUnderTheMouseInDisplayUnits)
{
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    Open();
    NX::Doc::TraceSeries trace;
    MGraph1::MouseTrackHint query;
    ASSERT_NO_FATAL_FAILURE(QueryThePeak(trace, query));
    // The peak, at x = 0.
    const int peak = static_cast<int>(std::lround(-trace.firstX / trace.dt));
    ASSERT_LT(peak, trace.count);
    ASSERT_TRUE(query.valid);
    EXPECT_EQ(NX::FormatReadout(0, query.resultX, trace.values[peak] * 1000.0, L"mV"),
              host->plot->GetReadout());
    const OWL::TRect client = host->plot->GetClientRect();
    TestSupport::WindowPicture picture = TestSupport::CaptureWindow(host->plot->GetHandle());
    // The readout strip is white with black text.
    int dark = 0;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < NX::AnalysisPlot::kReadoutHeight; ++y)
            dark += picture.Pixel(x, y) == RGB(0, 0, 0) ? 1 : 0;
    EXPECT_GT(dark, 20);
    EXPECT_EQ(RGB(255, 255, 255), picture.Pixel(client.Width() - 4, 3));

    // Outside the trace: no readout.
    query.queryX = trace.firstX - 1.0;
    host->plot->GetPoint(0, query);
    EXPECT_TRUE(host->plot->GetReadout().empty());
}

// What the plot's engine tells its hint receivers, in order.
class HintLog : public MessSys::MessageReceiver
{
public:
    bool Receive(const MessSys::Message* message) override
    {
        if (dynamic_cast<const MGraph1::MouseTrackHintMsg*>(message))
            events.push_back("hints");
        else if (dynamic_cast<const MGraph1::MouseLeaveMsg*>(message))
            events.push_back("leave");
        return false;
    }
    std::vector<std::string> events;
};

TEST_F(AnalysisPlotOnHost, ReadoutFollowsTheMouseAcrossThePlotUntilItLeaves)
{
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    Open();
    MGraph1::Graph2DWindow* graph = host->plot->GetGraph();
    const HWND graphWindow = graph->GetHandle();
    ::UpdateWindow(graphWindow);
    NX::Doc::TraceSeries trace;
    run.Doc().GetEventPlotSource().GetTraceSeries(0, trace);
    ASSERT_GT(trace.count, 10);
    auto* annotation = dynamic_cast<MGraph1::BasicAnnotation*>(Engine().GetAnnotation(0));
    ASSERT_NE(nullptr, annotation) << "the hover readout's annotation";
    HintLog log;
    Engine().AddHintReceiver(&log);
    OWL::TRect plot;
    graph->GetPlotRect(plot, graph->GetRect());
    const NX::AxisPair domain = Domain();
    const double perPixel = (domain.upper - domain.lower) / plot.Width();
    const double factor = host->plot->GetDisplayFactor();
    const std::wstring unit = Engine().GetYAxisUnit().ToWString();

    std::wstring previous;
    for (const double along : {0.3, 0.5, 0.7}) {
        const int x = plot.left + static_cast<int>(along * plot.Width());
        const int y = (plot.top + plot.bottom) / 2;
        POINT screen{x, y};
        ::ClientToScreen(graphWindow, &screen);
        ::SetCursorPos(screen.x, screen.y);
        ::SendMessageW(graphWindow, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        ASSERT_TRUE(annotation->HasPoint()) << along;
        // The sample under the pointer, and the readout of it.
        EXPECT_NEAR(domain.lower + (x - plot.left) * perPixel, annotation->GetPointX(), perPixel + trace.dt)
            << along;
        const long i = std::lround((annotation->GetPointX() - trace.firstX) / trace.dt);
        ASSERT_TRUE(i >= 0 && i < trace.count) << along;
        EXPECT_EQ(NX::FormatReadout(0, trace.firstX + i * trace.dt, trace.values[i] * factor, unit),
                  host->plot->GetReadout())
            << along;
        EXPECT_NE(previous, host->plot->GetReadout()) << along << ": the readout moved with the mouse";
        previous = host->plot->GetReadout();
        ASSERT_FALSE(log.events.empty());
        EXPECT_EQ("hints", log.events.back()) << along;
    }
    // The strip shows it: black text on white.
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(host->plot->GetHandle());
    ASSERT_FALSE(picture.IsEmpty());
    int dark = 0;
    for (int px = 0; px < 200; ++px)
        for (int py = 0; py < NX::AnalysisPlot::kReadoutHeight; ++py)
            dark += picture.Pixel(px, py) == RGB(0, 0, 0) ? 1 : 0;
    EXPECT_GT(dark, 20);
    TestSupport::SaveShot(picture, L"analysis-plot-readout");

    // The pointer leaves the window: the system tells the graph, which tells its receivers.
    const OWL::TRect window = graph->GetWindowRect();
    ::SetCursorPos(window.right + 40, window.bottom + 40);
    for (int round = 0; round < 400 && log.events.back() != "leave"; ++round) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg{};
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            ::DispatchMessageW(&msg);
    }
    EXPECT_EQ("leave", log.events.back());
    Engine().RemoveHintReceiver(&log);
}

// Where vertical black marker lines run (over half the plot's height), as fractions of the
// plot's width.
std::vector<double> MarkerPlaces(HDC dc, const OWL::TRect& plot)
{
    std::vector<double> places;
    for (int x = plot.left; x < plot.right; ++x) {
        int black = 0;
        for (int y = plot.top; y < plot.bottom; ++y)
            black += ::GetPixel(dc, x, y) == RGB(0, 0, 0) ? 1 : 0;
        if (black > plot.Height() / 2)
            places.push_back((x - plot.left) / static_cast<double>(plot.Width()));
    }
    return places;
}

TEST_F(AnalysisPlotOnHost, CopyInAMetafilePlacesTheMarkersWhereTheScreenShowsThem)
{
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    for (int32_t id = Id::kFirstMarker; id <= Id::kFirstMarker + 9; ++id)
        run.Settings().SetBool(id, false);
    run.Settings().SetBool(Id::kFirstMarker, true);     // Start
    run.Settings().SetBool(Id::kFirstMarker + 8, true); // End
    Open();
    MGraph1::Graph2DWindow* graph = host->plot->GetGraph();
    const OWL::TRect client = graph->OWL::TWindow::GetClientRect();
    OWL::TRect plot;
    graph->GetPlotRect(plot, graph->GetRect());
    TestSupport::WindowPicture screen = TestSupport::CaptureWindow(graph->GetHandle());
    const OWL::TCreatedDCHandle screenDc(::CreateCompatibleDC(nullptr));
    ::SelectObject(screenDc.Get(), screen.Bitmap());
    const std::vector<double> shown = MarkerPlaces(screenDc.Get(), plot);
    ASSERT_EQ(2u, shown.size());

    // The copy: drawn into a metafile on the engine's rectangle, played back on a bitmap.
    const HDC reference = ::GetDC(nullptr);
    HDC recorder = ::CreateEnhMetaFileW(reference, nullptr, nullptr, nullptr);
    const OWL::TRect copyPlot = host->plot->DrawForPrint(recorder, recorder, graph->GetRect());
    HENHMETAFILE metafile = ::CloseEnhMetaFile(recorder);
    ASSERT_NE(nullptr, metafile);
    const OWL::TCreatedDCHandle copyDc(::CreateCompatibleDC(reference));
    const OWL::TGdiHandle<HBITMAP> bitmap(
        ::CreateCompatibleBitmap(reference, client.Width(), client.Height()));
    ::ReleaseDC(nullptr, reference);
    ::SelectObject(copyDc.Get(), bitmap.Get());
    ::PatBlt(copyDc.Get(), 0, 0, client.Width(), client.Height(), WHITENESS);
    ENHMETAHEADER header{};
    ::GetEnhMetaFileHeader(metafile, sizeof header, &header);
    const RECT bounds{header.rclBounds.left, header.rclBounds.top, header.rclBounds.right + 1,
                      header.rclBounds.bottom + 1};
    ::PlayEnhMetaFile(copyDc.Get(), metafile, &bounds);
    ::DeleteEnhMetaFile(metafile);
    const std::vector<double> copied = MarkerPlaces(copyDc.Get(), copyPlot);
    ASSERT_EQ(shown.size(), copied.size());
    for (size_t i = 0; i < shown.size(); ++i)
        EXPECT_NEAR(shown[i], copied[i], 0.01) << i;
}

} // namespace
