// The Analysis View on an analysed recording of the stand-in host: its layout, the status
// line, the parameter menu, the navigation keys and the scroll bar's actions moving the
// document's current event, "No Events" without an analysis, and its copy on the clipboard.
#include "module/tests/chain/PicoampCurrents.h"
#include "module/tests/chain/RunOnHost.h"
#include "views/AnalysisView.h"

#include "base/tests/support/ClipboardTurn.h"
#include "base/tests/support/WindowShot.h"
#include "controls/PopupMenu.h"
#include "platform/owl/Application.h"
#include "host/docview/ViewSites.h"
#include "host/dragscale/DragScaleControl.h"
#include "views/AnalysisPlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using ChainTests::RunOnHost;
using ChainTests::SyntheticNamed;
namespace Id = NX::Doc::Id;

// The view in a plain top-level frame, as the host's window holds it.
class ViewOnHost
{
public:
    // module: where the view's texts come from (the test program has no string table).
    ViewOnHost(RunOnHost& run, int width, int height, OWL::TModule* module = &OWL::GetGlobalModule())
    {
        site = ComRef<Host::ViewSite>::Adopt(new Host::ViewSite);
        frame = ::CreateWindowExW(0, L"STATIC", L"frame", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 30, 30,
                                  width, height, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
        parent = std::make_unique<OWL::TWindow>(frame);
        view = new NX::AnalysisView(parent.get(), nullptr, nullptr, static_cast<IViewSite*>(site.Get()),
                                    module, 0, static_cast<IHostDocument*>(run.host.Get()));
        view->Attr.Style |= WS_CHILD | WS_VISIBLE;
        view->Attr.W = width;
        view->Attr.H = height;
        view->Create();
    }
    ~ViewOnHost()
    {
        parent.reset(); // deletes the view
        ::DestroyWindow(frame);
    }
    void Key(UINT key)
    {
        ::SendMessageW(view->GetHandle(), WM_KEYDOWN, key, 0);
        ::SendMessageW(view->GetHandle(), WM_KEYUP, key, 0);
    }

    ComRef<Host::ViewSite> site;
    HWND frame = nullptr;
    std::unique_ptr<OWL::TWindow> parent;
    NX::AnalysisView* view = nullptr;
};

TEST(AnalysisViewStatus, ValueTextThenTheEventNumber)
{
    EXPECT_EQ(L"APeak: 35 mV, Event 3 of 10.", NX::AnalysisStatusText(L"APeak: 35 mV", 2, 10));
    EXPECT_EQ(L"APeak: 35 mV", NX::AnalysisStatusText(L"APeak: 35 mV", 10, 10));
    EXPECT_EQ(L"No Events", NX::AnalysisStatusText(L"", 0, 0));
}

TEST(AnalysisViewOnHost, NoEventsBeforeAnAnalysis)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    ViewOnHost on(run, 500, 300);
    EXPECT_EQ(L"No Events", on.view->GetStatusText());
    EXPECT_FALSE(::IsWindowEnabled(on.view->GetScrollBar()->GetHandle()));
    on.Key(VK_RIGHT);
    on.Key(VK_END);
    EXPECT_EQ(0u, run.Doc().GetCurrentEvent());
    EXPECT_EQ(on.view, dynamic_cast<NX::AnalysisView*>(run.Doc().GetView(0)));
    TestSupport::SaveWindowShot(on.frame, L"AnalysisViewNoEvents");
}

TEST(AnalysisViewOnHost, KeysScrollActionsAndThumbMoveTheCurrentEvent)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    run.SetActionPotentials();
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    const uint64_t n = run.Runner().GetEventCount();
    ASSERT_GE(n, 10u);
    ViewOnHost on(run, 700, 400);
    NX::AnalysisView& view = *on.view;
    NX::AnalysisScrollBar& bar = *view.GetScrollBar();
    EXPECT_TRUE(::IsWindowEnabled(bar.GetHandle()));

    // Layout: the plot on top, the bar, then the 20-pixel gadget bar.
    const OWL::TRect client = view.GetClientRect();
    const int s = ::GetSystemMetrics(SM_CYHSCROLL);
    EXPECT_EQ(client.Height() - s - 20, view.GetPlot()->GetWindowRect().Height());
    RECT barRect{};
    ::GetWindowRect(bar.GetHandle(), &barRect);
    ::MapWindowPoints(nullptr, view.GetHandle(), reinterpret_cast<POINT*>(&barRect), 2);
    EXPECT_EQ(client.Height() - s - 20, barRect.top);
    EXPECT_EQ(client.Width(), barRect.right - barRect.left);
    // The parameter button at the gadget bar's left, the status text after it.
    RECT button{};
    ::GetWindowRect(view.GetParamButton()->GetHandle(), &button);
    ::MapWindowPoints(nullptr, view.GetGadgetBar()->GetHandle(), reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(0, button.left);
    EXPECT_EQ(20, button.right - button.left);
    EXPECT_EQ(20, view.GetGadgetBar()->GetGadgets()[1]->GetBounds().left);
    EXPECT_TRUE(::IsWindowVisible(view.GetParamButton()->GetHandle()));

    // One page per event; the thumb on the current one.
    const int page = NX::EventPageSize(client.Width(), n);
    EXPECT_EQ(static_cast<int>(bar.GetPageSize()), page);
    int low = 0, high = 0;
    bar.GetRange(low, high);
    EXPECT_EQ(static_cast<int>(n) * page, high);

    const auto current = [&] { return run.Doc().GetCurrentEvent(); };
    on.Key(VK_RIGHT);
    EXPECT_EQ(1u, current());
    EXPECT_EQ(page, bar.GetPosition());
    on.Key(VK_PRIOR);
    EXPECT_EQ(0u, current());
    on.Key(VK_LEFT);
    EXPECT_EQ(0u, current());
    on.Key(VK_NEXT);
    on.Key(VK_DOWN);
    EXPECT_EQ(3u, current());
    on.Key(VK_END);
    EXPECT_EQ(n - 1, current());
    on.Key(VK_RIGHT);
    on.Key(VK_NEXT);
    EXPECT_EQ(n - 1, current());
    on.Key(VK_HOME);
    EXPECT_EQ(0u, current());
    // The wheel moves nothing; other keys go by.
    ::SendMessageW(view.GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), 0);
    EXPECT_EQ(0u, current());
    MSG other{view.GetHandle(), WM_KEYDOWN, 'A', 0, 0, {0, 0}};
    EXPECT_FALSE(view.PreProcessMsg(other));
    // A key queued for the plot (the view's child) reaches the view through the loop's offer.
    MSG toPlot{view.GetPlot()->GetHandle(), WM_KEYDOWN, VK_RIGHT, 0, 0, {0, 0}};
    EXPECT_TRUE(OWL::ProcessAppMsg(toPlot));
    EXPECT_EQ(1u, current());
    toPlot.message = WM_KEYUP;
    EXPECT_TRUE(OWL::ProcessAppMsg(toPlot));
    on.Key(VK_HOME);
    EXPECT_EQ(0u, current());

    // The status line: the first parameter's value and the event's number.
    const std::wstring status = view.GetStatusText();
    const std::wstring number = L", Event 1 of " + std::to_wstring(n) + L".";
    ASSERT_GT(status.size(), number.size());
    EXPECT_EQ(number, status.substr(status.size() - number.size()));
    KVT::String value;
    run.Doc().GetEventPlotSource().DescribeValue(0, value);
    EXPECT_EQ(value.ToWString() + number, status);

    // A drag goes to event 5; the keys leave it; the thumb back on 5 moves there again.
    bar.SBThumbTrack(5 * page + page / 2);
    EXPECT_EQ(5u, current());
    EXPECT_TRUE(bar.IsTracking());
    bar.SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    EXPECT_FALSE(bar.IsTracking());
    on.Key(VK_RIGHT);
    EXPECT_EQ(6u, current());
    bar.SBThumbTrack(5 * page + 1);
    EXPECT_EQ(5u, current());
    bar.SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    TestSupport::SaveWindowShot(on.frame, L"AnalysisViewAfterScrolling");
}

TEST(AnalysisViewOnHost, ThumbPositionsBeyondSixteenBits)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    run.SetActionPotentials();
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    const uint64_t n = run.Runner().GetEventCount();
    // Wide enough that n pages pass 65,535.
    const int width = static_cast<int>(70000 / n) + 200;
    ViewOnHost on(run, width, 300);
    NX::AnalysisScrollBar& bar = *on.view->GetScrollBar();
    const int page = static_cast<int>(bar.GetPageSize());
    ASSERT_GT(static_cast<int64_t>(n) * page, 65535);
    const uint64_t target = n - 2;
    ASSERT_GT(static_cast<int64_t>(target) * page, 65535);
    bar.SetPosition(static_cast<int>(target) * page + 3);
    bar.SendMessage(WM_HSCROLL, SB_THUMBPOSITION, 0);
    EXPECT_EQ(target, run.Doc().GetCurrentEvent());
    EXPECT_EQ(static_cast<int>(target) * page, bar.GetPosition());
}

TEST(AnalysisViewOnHost, ParameterMenuChoosesTheStatusValue)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    run.SetActionPotentials();
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    ViewOnHost on(run, 600, 360);
    NX::AnalysisView& view = *on.view;
    ExclusivePopupMenu& menu = view.GetParamButton()->GetMenu();
    const int count = run.Settings().GetParamTable().GetCount(NX::Doc::kActionPotential);
    ASSERT_EQ(count, menu.GetMenuItemCount());
    EXPECT_EQ(static_cast<UINT>(MF_CHECKED),
              menu.GetMenuState(NX::AnalysisView::kFirstParamCommand, MF_BYCOMMAND) & MF_CHECKED);

    // The last parameter, chosen from the menu.
    const UINT last = static_cast<UINT>(NX::AnalysisView::kFirstParamCommand + count - 1);
    ::SendMessageW(view.GetHandle(), WM_COMMAND, MAKEWPARAM(last, 0), 0);
    EXPECT_EQ(count - 1, view.GetParamIndex());
    EXPECT_EQ(static_cast<UINT>(MF_CHECKED), menu.GetMenuState(last, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_EQ(0u, menu.GetMenuState(NX::AnalysisView::kFirstParamCommand, MF_BYCOMMAND) & MF_CHECKED);
    KVT::String value;
    run.Doc().GetEventPlotSource().DescribeValue(count - 1, value);
    EXPECT_EQ(0u, view.GetStatusText().rfind(value.ToWString(), 0));

    // A type with fewer parameters: back to the first.
    run.SetType(NX::Doc::kPopulationSpike);
    view.UpdateView();
    EXPECT_EQ(0, view.GetParamIndex());
    EXPECT_EQ(run.Settings().GetParamTable().GetCount(NX::Doc::kPopulationSpike), menu.GetMenuItemCount());
}

TEST(AnalysisViewOnHost, CopyPutsBothMetafileFormatsOnTheClipboard)
{
    const TestSupport::ClipboardTurn clipboardTurn;
    RunOnHost run(SyntheticNamed(L"ap"));
    run.SetActionPotentials();
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    OWL::TModule loaded(L"norvex", ModuleTests::Loaded().module.GetHandle(), false);
    ViewOnHost on(run, 600, 360, &loaded);
    KVT::String text;
    on.view->GetCopyCommandText(text);
    EXPECT_EQ(L"Copy Norvex View", text.ToWString());
    on.view->GetPrintCommandText(text);
    EXPECT_EQ(L"Print Norvex View", text.ToWString());
    // The print title: the host document's name, then the view's.
    EXPECT_EQ(L": Norvex View", on.view->GetPrintTitle().ToWString());
    run.host->SetName(L"ap.csv");
    EXPECT_EQ(L"ap.csv: Norvex View", on.view->GetPrintTitle().ToWString());

    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    on.view->OnCopy();
    ASSERT_TRUE(::OpenClipboard(nullptr));
    EXPECT_TRUE(::IsClipboardFormatAvailable(CF_ENHMETAFILE));
    EXPECT_TRUE(::IsClipboardFormatAvailable(CF_METAFILEPICT));
    HENHMETAFILE metafile = static_cast<HENHMETAFILE>(::GetClipboardData(CF_ENHMETAFILE));
    ASSERT_NE(nullptr, metafile);
    // The plot was drawn into it: more than a frame's worth of records.
    ENHMETAHEADER header{};
    ::GetEnhMetaFileHeader(metafile, sizeof header, &header);
    EXPECT_GT(header.nRecords, 50u);
    ::CloseClipboard();
}

// The pixels of one colour in the view as it is drawn now.
int PixelsOf(HWND window, COLORREF colour)
{
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(window);
    int count = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            count += picture.Pixel(x, y) == colour ? 1 : 0;
    return count;
}

TEST(AnalysisViewOnHost, TheGridHasTheHostsColourAndSwitches)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    run.SetActionPotentials();
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    const COLORREF colour = RGB(40, 170, 90);
    Host::DisplayValues& values = run.host->GetDisplayValuesObject();
    values.SetGrid(colour, false, true);
    ViewOnHost on(run, 600, 360);
    const MGraph1::Graph2DDrawer& engine = on.view->GetPlot()->GetGraph()->Engine();
    EXPECT_EQ(MGraph1::GraphDisplayInfo(1, 175, colour, 0, 1), engine.GetGraticuleInfo());
    const int lines = PixelsOf(on.frame, colour);
    EXPECT_GT(lines, 100);
    TestSupport::SaveWindowShot(on.frame, L"AnalysisViewHostGrid");

    // The user makes the grid dotted, then hides it; the host tells the view (its document
    // event 8) each time.
    values.SetGrid(colour, true, true);
    on.view->OnGraphColoursChanged();
    EXPECT_EQ(MGraph1::GraphDisplayInfo(1, 175, colour, 1, 1), engine.GetGraticuleInfo());
    const int dots = PixelsOf(on.frame, colour);
    EXPECT_GT(dots, 0);
    EXPECT_LT(dots, lines);
    values.SetGrid(colour, false, false);
    on.view->OnGraphColoursChanged();
    EXPECT_EQ(MGraph1::GraphDisplayInfo(1, 175, colour, 0, 0), engine.GetGraticuleInfo());
    EXPECT_EQ(0, PixelsOf(on.frame, colour));
}

TEST(AnalysisViewOnHost, BothAxesCarryThePlotFlag)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    ViewOnHost on(run, 500, 300);
    const MGraph1::Graph2DDrawer& engine = on.view->GetPlot()->GetGraph()->Engine();
    for (IDragScale* axis : {engine.GetXAxis(), engine.GetYAxis()}) {
        ASSERT_NE(nullptr, Host::AsStandInDragScale(axis));
        int state = 0;
        EXPECT_EQ(S_OK, axis->GetState(&state));
        EXPECT_EQ(kDragScaleStatePlotAxis, state);
    }
}

} // namespace

namespace {

// One analysis of each type on a recording of its kind, as the user sets it up.
struct TypeCase
{
    const wchar_t* shot;
    int32_t type;
    Host::SyntheticRecipe recipe;
    void (*edit)(NX::Doc::SettingsCollection&);
};

Host::SyntheticRecipe Recipe(const wchar_t* name)
{
    return *Host::Calc::SyntheticRecipeNamed(name);
}

Host::SyntheticRecipe SmallPotentials()
{
    Host::SyntheticRecipe synth;
    synth.kind = Host::SyntheticKind::ActionPotentials;
    synth.records = 2;
    synth.amplitude = 0.005;
    synth.riseMs = 1.0;
    synth.decayMs = 5.0;
    synth.eventRate = 5.0;
    return synth;
}

void SetInt(NX::Doc::SettingsCollection& s, int32_t id, int value)
{
    s.FindAs<NX::Doc::TSettingInt>(id)->mValue = value;
}

const TypeCase kTypeCases[] = {
    {L"AnalysisViewGeneral", NX::Doc::kGeneralUnstimulated, Recipe(L"ap"),
     [](NX::Doc::SettingsCollection&) {}},
    {L"AnalysisViewCardiac", NX::Doc::kCardiacActionPotential, Recipe(L"cardiac"),
     [](NX::Doc::SettingsCollection&) {}},
    {L"AnalysisViewSynaptic", NX::Doc::kSynaptic, SmallPotentials(), [](NX::Doc::SettingsCollection&) {}},
    {L"AnalysisViewEvoked", NX::Doc::kEvokedResponse, Recipe(L"evoked"),
     [](NX::Doc::SettingsCollection& s) {
         SetInt(s, Id::kStimulusMethod, 3);
         s.SetDouble(Id::kStimulusHeightEvoked, 0.003);
         s.SetDouble(Id::kMinPeakHeight, 0.0005);
         s.SetDouble(Id::kDetectionStart, 2.5);
         s.SetDouble(Id::kDetectionEnd, 50.0);
     }},
    {L"AnalysisViewPopulationSpike", NX::Doc::kPopulationSpike, Recipe(L"evoked"),
     [](NX::Doc::SettingsCollection& s) {
         SetInt(s, Id::kStimulusMethod, 3);
         s.SetDouble(Id::kStimulusHeightPopSpike, 0.003);
         s.SetDouble(Id::kDetectionStart, 0.5);
         s.SetDouble(Id::kDetectionEnd, 10.0);
     }},
    {L"AnalysisViewActionPotential", NX::Doc::kActionPotential, Recipe(L"ap"),
     [](NX::Doc::SettingsCollection& s) { s.SetDouble(Id::kMinPeakWidthAP, 0.5); }},
};

TEST(AnalysisViewTypes, EachAnalysisTypeShowsItsEventAndMarkers)
{
    for (const TypeCase& c : kTypeCases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.shot)));
        RunOnHost run(Host::GenerateSynthetic(c.recipe).recording);
        run.SetType(c.type);
        c.edit(run.Settings());
        for (int32_t id = Id::kFirstMarker; id <= Id::kFirstMarker + 9; ++id)
            run.Settings().SetBool(id, true);
        ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
        ASSERT_GT(run.Runner().GetEventCount(), 1u);
        run.Doc().SetCurrentEvent(1, 0);
        ViewOnHost on(run, 640, 460);
        EXPECT_EQ(2u, run.Doc().GetCurrentEvent() + 1);
        NX::Doc::TraceSeries trace;
        run.Doc().GetEventPlotSource().GetTraceSeries(0, trace);
        EXPECT_GT(trace.count, 10);
        TestSupport::WindowPicture picture = TestSupport::CaptureWindow(on.frame);
        // The event's trace colour is on the picture.
        int traced = 0;
        for (int y = 0; y < picture.Height(); y += 1)
            for (int x = 0; x < picture.Width(); x += 1)
                traced += picture.Pixel(x, y) == NX::Doc::EventPlotSource::kEventColour ? 1 : 0;
        EXPECT_GT(traced, 50);
        TestSupport::SaveShot(picture, c.shot);
    }
}

} // namespace

namespace {

// Synaptic currents in pA (samples of about 1e-11 A): the Tau fit is the decay's, and the
// Analysis View's fitted curve lies on the decay it was fitted to.
TEST(AnalysisViewTypes, TheFittedCurveLiesOnTheDecayOfACurrentInPicoamps)
{
    RunOnHost run(ChainTests::PicoampCurrents());
    ChainTests::SetPicoampSynaptic(run.Settings());
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    ASSERT_GT(run.Runner().GetEventCount(), 4u);
    const double truth = ChainTests::PicoampShape().decayMs * 1e-3;
    const double tick = 1.0 / ChainTests::PicoampShape().rate;
    // Each fitted to its own window (to 0 % of the height: a few Tau, in filtered noise), so the
    // median is the truth and none is far from it.
    std::vector<double> taus;
    int offGrid = 0;
    for (uint64_t n = 0; n < run.Runner().GetEventCount(); ++n) {
        const double tau = run.Runner().GetEvent(n).mEvent.mTau;
        if (!std::isfinite(tau))
            continue;
        taus.push_back(tau);
        EXPECT_NEAR(truth, tau, truth * 0.5) << "event " << n;
        offGrid += std::fabs(tau / tick - std::round(tau / tick)) > 1e-3 ? 1 : 0;
    }
    ASSERT_GT(taus.size(), 4u);
    std::sort(taus.begin(), taus.end());
    EXPECT_NEAR(truth, taus[taus.size() / 2], truth * 0.05) << "the median";
    EXPECT_EQ(static_cast<int>(taus.size()), offGrid) << "Tau fitted, not the first sample past 1/e";

    run.Doc().SetCurrentEvent(2, 0);
    ViewOnHost on(run, 640, 460);
    NX::Doc::TauCurve curve;
    run.Doc().GetEventPlotSource().GetTauCurve(curve);
    ASSERT_GT(curve.count, 10);
    // The curve's values are those of the trace it lies on, to the noise (1 pA).
    NX::Doc::TraceSeries trace;
    run.Doc().GetEventPlotSource().GetTraceSeries(0, trace);
    ASSERT_GT(trace.count, 10);
    int close = 0, compared = 0;
    for (int i = 0; i < curve.count; i += 10) {
        const long k = std::lround((curve.x[i] - trace.firstX) / trace.dt);
        if (k < 0 || k >= trace.count)
            continue;
        ++compared;
        close += std::fabs(curve.y[i] - trace.values[k]) < 4e-12 ? 1 : 0;
    }
    EXPECT_GT(compared, 20);
    EXPECT_GE(close, compared * 9 / 10);

    // On the screen: the curve's colour runs along the trace (each column of it has the trace's
    // colour within a few rows).
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(on.frame);
    TestSupport::SaveShot(picture, L"AnalysisViewTauPicoamps");
    int curveColumns = 0, onTrace = 0;
    for (int x = 0; x < picture.Width(); ++x) {
        int row = -1;
        for (int y = 0; y < picture.Height() && row < 0; ++y)
            if (picture.Pixel(x, y) == NX::Doc::EventPlotSource::kTauColour)
                row = y;
        if (row < 0)
            continue;
        ++curveColumns;
        bool traced = false;
        for (int y = std::max(row - 6, 0); y <= std::min(row + 6, picture.Height() - 1) && !traced; ++y)
            traced = picture.Pixel(x, y) == NX::Doc::EventPlotSource::kEventColour;
        onTrace += traced ? 1 : 0;
    }
    EXPECT_GT(curveColumns, 40) << "the fitted curve is drawn";
    EXPECT_GE(onTrace, curveColumns * 8 / 10);
}

} // namespace
