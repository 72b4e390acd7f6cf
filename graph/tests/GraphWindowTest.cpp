/*
 * Drives a graph window and its popup menu with window messages and checks layout, frozen axes,
 * mouse hints and the pixels on the screen. The menu tests swap in a tracker that records the
 * popup in gShown instead of opening it, so a test sets gShown.choose before showing a menu and
 * reads the record afterwards. The window tests create a GraphHost, add plotters, receivers or an
 * annotation to its graph, send messages and then look at its state, a log or a captured picture.
 * Tests that look up samples paint first and clear the data's changed flag after that, since a
 * lookup needs the plotter to have taken the current view.
 */
#include "graph/tests/GraphTestDrawers.h"
#include "graph/tests/GraphWindowFixture.h"
#include "graph/tests/PlotterTestSupport.h"

#include "graph/AreaGlyphPlotter.h"
#include "graph/BasicAnnotation.h"
#include "graph/GlyphPlotter.h"
#include "graph/QueenLine.h"
#include "graph/YCPlotterEx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using GraphTests::GraphHost;

// What the menu tests' tracker saw of the popup and which command it chose.
struct ShownMenu
{
    // Runs in step with states: entry i of both describes position i of the popup.
    std::vector<std::wstring> texts; // "-" for a separator
    std::vector<UINT> states;
    POINT at{0, 0};
    int calls = 0;
    // Picks the command while the popup counts as open. The default 0 means that nothing was
    // chosen.
    std::function<int(HMENU)> choose = [](HMENU) { return 0; };
};
// TrackForTest is a free function without a context argument, so what it saw and what it shall
// answer pass through this global.
ShownMenu gShown;

// Copies the popup's entries and returns the command that choose picks, so no menu opens and no
// test waits for input.
int TrackForTest(HMENU menu, int x, int y, HWND)
{
    // The calls add up over a test, while the lists are cleared and so describe the latest showing
    // only.
    ++gShown.calls;
    gShown.at = POINT{x, y};
    gShown.texts.clear();
    gShown.states.clear();
    for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
        // Room for 63 characters and the terminator; a longer item text would be cut in the
        // record.
        wchar_t text[64] = L"";
        const UINT state = ::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        if (state & MF_SEPARATOR)
            gShown.texts.emplace_back(L"-");
        else {
            ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            gShown.texts.emplace_back(text);
        }
        gShown.states.push_back(state);
    }
    // Comes last because choose may change the menu; by then the record is complete.
    return gShown.choose(menu);
}

// Puts TrackForTest in place for one test and gives the earlier tracker back, so that tests
// outside this fixture are not affected.
class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fresh record also drops the last test's choose, which may hold references to locals
        // that are gone.
        gShown = ShownMenu{};
        previous = MGraph1::SetGraphMenuTracker(&TrackForTest);
    }
    void TearDown() override { MGraph1::SetGraphMenuTracker(previous); }
    MGraph1::TGraphMenuTracker previous = nullptr;
};

// A menu receiver that grays item 2 and renames it, and logs what it is told.
class MenuReceiver : public MessSys::MessageReceiver
{
public:
    bool Receive(const MessSys::Message* message) override
    {
        if (const auto* m = dynamic_cast<const MGraph1::PreDisplayMenuMessage*>(message)) {
            shown.push_back(m->mId);
            if (m->mId == 2) {
                // The message is const but mState points to the item's state, so a change made
                // here shows in the popup about to open and stays in the item.
                m->mState->enabled = false;
                m->mState->text = KVT::String(L"Renamed");
            }
            return false;
        }
        if (const auto* m = dynamic_cast<const MGraph1::OnMenuItemMessage*>(message)) {
            chosen.push_back(m->mId);
            // This answer becomes the result of ShowAt, which is how a test tells a delivered
            // command from none.
            return true;
        }
        return false;
    }
    std::vector<int> shown;
    std::vector<int> chosen;
};

} // namespace

TEST_F(MenuTest, ASeparatorAndAHiddenItemShowAMenuOfOneSeparatorAndNothingChosenSendsNothing)
{
    MGraph1::GraphMenu menu;
    MenuReceiver receiver;
    menu.AddSeparator();
    menu.AddItem(1, &receiver, KVT::String(L"Hidden"), false);
    // The tracker ignores its window, so null will do. The default choose answers 0, and ShowAt
    // then gives false without telling the receiver of a choice.
    EXPECT_FALSE(menu.ShowAt(nullptr, 10, 20));
    EXPECT_EQ(std::vector<std::wstring>{L"-"}, gShown.texts);
    EXPECT_EQ(std::vector<int>{1}, receiver.shown) << "asked before it was left out";
    EXPECT_TRUE(receiver.chosen.empty());
}

TEST_F(MenuTest, TheReceiverGraysAndRenamesAnItemInTheSameShowingAndTheChosenOneIsTold)
{
    MGraph1::GraphMenu menu;
    MenuReceiver receiver;
    // With all three flags set the item comes out shown, checked and not grayed, as the checks on
    // states[0] confirm.
    menu.AddItem(1, &receiver, KVT::String(L"First"), true, true, true);
    menu.AddItem(2, &receiver, KVT::String(L"Second"));
    // Commands count from kFirstCommand by the item's place, not by its id: + 0 picks the first
    // item, whose id is 1.
    gShown.choose = [](HMENU) { return MGraph1::GraphMenu::kFirstCommand + 0; };
    EXPECT_TRUE(menu.ShowAt(nullptr, 10, 20)) << "the receiver's answer";
    const std::vector<std::wstring> texts{L"First", L"Renamed"};
    EXPECT_EQ(texts, gShown.texts);
    EXPECT_TRUE(gShown.states[0] & MF_CHECKED);
    EXPECT_FALSE(gShown.states[0] & MF_GRAYED);
    EXPECT_TRUE(gShown.states[1] & MF_GRAYED);
    EXPECT_EQ(std::vector<int>{1}, receiver.chosen);
    EXPECT_EQ(std::wstring(L"Renamed"), menu.GetItems()[1].state.text.CStr()) << "the text stays in the item";

    // A command whose item went while the menu was open is ignored.
    gShown.choose = [&](HMENU) {
        // Once the menu is emptied, kFirstCommand + 1 stands for no item. ShowAt has to look the
        // command up after the tracker returns, or it would reach for an item that is gone.
        menu.Clear();
        return MGraph1::GraphMenu::kFirstCommand + 1;
    };
    EXPECT_FALSE(menu.ShowAt(nullptr, 10, 20));
    EXPECT_EQ(std::vector<int>{1}, receiver.chosen);
}

TEST_F(MenuTest, ARightClickShowsTheMenuAtThePointerOnlyWhileTheMenuIsEnabled)
{
    GraphHost host;
    host.Create();
    MenuReceiver receiver;
    host.graph->GetMenu().AddItem(4, &receiver, KVT::String(L"Markers"));
    host.Send(WM_RBUTTONDOWN, MK_RBUTTON, 30, 40);
    EXPECT_EQ(0, gShown.calls) << "disabled: nothing happens";
    EXPECT_TRUE(receiver.shown.empty());

    host.graph->EnableMenu(true);
    gShown.choose = [](HMENU) { return MGraph1::GraphMenu::kFirstCommand; };
    host.Send(WM_RBUTTONDOWN, MK_RBUTTON, 30, 40);
    ASSERT_EQ(1, gShown.calls);
    // The message carries client coordinates but a popup is placed in screen coordinates, so the
    // point must have been converted on the way to the tracker.
    POINT screen{30, 40};
    ::ClientToScreen(host.graph->GetHandle(), &screen);
    EXPECT_EQ(screen.x, gShown.at.x);
    EXPECT_EQ(screen.y, gShown.at.y);
    EXPECT_EQ(std::vector<int>{4}, receiver.chosen);
}

TEST(GraphWindow, ASizeOfZeroOrBelowTheMarginsChangesNothingAndARestoredSizeLaysOutAgain)
{
    GraphHost host;
    host.Create();
    GraphTests::CountingPlotter plotter;
    host.graph->AddPlotter(&plotter, false);
    const OWL::TRect laidOut = host.graph->GetRect();
    // The client is 580 by 400; a margin of 5 on each side leaves 5 to 575 across and 5 to 395
    // down.
    EXPECT_EQ(OWL::TRect(5, 5, 575, 395), laidOut) << "the client inside its margins";
    // The plotter's own size is compared as well, which shows whether a new layout reached the
    // plotters and not just the window's rectangle.
    const int width = plotter.GetPlotWidth(), height = plotter.GetPlotHeight();

    struct Case
    {
        const char* label;
        UINT type;
        int w, h;
    };
    // Two margins of 5 need 10 pixels. At a width of 9 the right edge would be 9 - 5 = 4, left of
    // the left edge at 5, so such a size must not be laid out.
    const Case unchanged[] = {
        {"minimised", SIZE_MINIMIZED, 0, 0},
        {"no width", SIZE_RESTORED, 0, 300},
        {"margins overlap across", SIZE_RESTORED, 9, 300},
        {"margins overlap down", SIZE_RESTORED, 300, 9},
    };
    // Sending WM_SIZE by hand does not resize the window; it tests only how the handler takes the
    // numbers.
    for (const Case& c : unchanged) {
        SCOPED_TRACE(c.label);
        ::SendMessageW(host.graph->GetHandle(), WM_SIZE, c.type, MAKELPARAM(c.w, c.h));
        EXPECT_EQ(laidOut, host.graph->GetRect());
        EXPECT_EQ(width, plotter.GetPlotWidth());
        EXPECT_EQ(height, plotter.GetPlotHeight());
    }
    ::SendMessageW(host.graph->GetHandle(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 300));
    EXPECT_EQ(OWL::TRect(5, 5, 395, 295), host.graph->GetRect());
    // The space around the plot does not depend on the window's size, so the plot shrinks by the
    // full difference: 580 - 400 = 180 across and 400 - 300 = 100 down.
    EXPECT_EQ(width - 180, plotter.GetPlotWidth());
    EXPECT_EQ(height - 100, plotter.GetPlotHeight());
    // The plotter is declared after the host and is destroyed before it, so it is taken out while
    // it still exists.
    host.graph->RemoveAllPlotters();
}

// Begins and ends are counted, not kept as a flag: the depth goes 2, 1, 0, and a new domain is
// taken only at 0.
TEST(GraphWindow, TwoAxisDragsBeforeOneEndKeepTheDomainFrozenUntilTheSecondEnd)
{
    GraphHost host;
    host.Create();
    MGraph1::Graph2DWindow& graph = *host.graph;
    graph.SetDomain(0, 10);
    MGraph1::GraphDragScaleWindow& xAxis = *graph.GetXAxisWindow();
    auto domain = [&] {
        std::pair<double, double> d;
        graph.GetDomain(d.first, d.second);
        return d;
    };
    EXPECT_EQ(std::make_pair(0.0, 10.0), domain());

    xAxis.NotifyBeginDrag(100);
    xAxis.NotifyBeginDrag(100);
    EXPECT_EQ(2, graph.GetXDragDepth());
    xAxis.NotifyEndDrag(100);
    EXPECT_EQ(1, graph.GetXDragDepth());
    EXPECT_EQ(0, graph.GetYDragDepth());
    graph.SetDomain(20, 30);
    EXPECT_EQ(std::make_pair(0.0, 10.0), domain()) << "still frozen";
    xAxis.NotifyEndDrag(100);
    EXPECT_EQ(0, graph.GetXDragDepth());
    // The depth must not fall below zero. At -1 the next begin would bring it to 0 and that drag
    // would not freeze the domain.
    xAxis.NotifyEndDrag(100);
    EXPECT_EQ(0, graph.GetXDragDepth()) << "an end without a begin gives nothing back";
    graph.SetDomain(20, 30);
    EXPECT_EQ(std::make_pair(20.0, 30.0), domain()) << "through the axis's echo";
    // The axis is asked too, since the graph and its axis window must agree on the new domain.
    double lower = 0, upper = 0;
    xAxis.GetRange(lower, upper);
    EXPECT_EQ(20, lower);
    EXPECT_EQ(30, upper);

    // A begin whose id is not the x axis's 100 must leave the x depth alone. The cast makes an
    // lvalue of the temporary so that its address can be taken; it lives until the whole
    // expression ends, long enough for the call.
    EXPECT_FALSE(graph.Receive(&static_cast<const MessSys::Message&>(MGraph1::MsgBeginDrag(102))));
    EXPECT_EQ(0, graph.GetXDragDepth());
}

// A ramp from 0 to 1 in 101 samples, one a unit of x apart.
PlotterTests::SampledSeries RampSeries()
{
    std::vector<float> ramp;
    // The end is included: sample i lies at x = i and holds i / 100, so 25 gives 0.25 and a test
    // can check y from x alone.
    for (int i = 0; i <= 100; ++i)
        ramp.push_back(static_cast<float>(i) / 100);
    return PlotterTests::SampledSeries(ramp, 0, 1);
}

// The ramp drawn as a line over x 0 to 100 and y -0.5 to 1.5, with an annotation (the graph's)
// that finds its samples.
MGraph1::BasicAnnotation* PlotWithAnnotation(MGraph1::Graph2DWindow& graph, PlotterTests::SampledSeries& data)
{
    graph.SetDomain(0, 100);
    graph.SetRange(-0.5, 1.5);
    // The graph takes over the line and the annotation (true), so nothing here deletes them; the
    // data goes in with false and stays the caller's.
    auto* line = new MGraph1::YCPlotterEx;
    line->SetData(&data, 0, false);
    graph.AddPlotter(line, true);
    auto* annotation = new MGraph1::BasicAnnotation;
    annotation->SetSource(&data, 0, false);
    graph.AddAnnotation(annotation, true);
    return annotation;
}

TEST(GraphWindow, TwoMovesOverOnePointLeaveThePictureAndOneMarker)
{
    GraphHost host;
    host.Create();
    MGraph1::Graph2DWindow& graph = *host.graph;
    PlotterTests::SampledSeries data = RampSeries();
    MGraph1::BasicAnnotation* annotation = PlotWithAnnotation(graph, data);
    // R2_NOT inverts what is on the screen, so drawing the same marker a second time brings the
    // old pixels back.
    annotation->SetRop(R2_NOT);
    // Five pixels each way from the centre make lines of 11, hence 11 + 11 - 2 = 20 changed
    // pixels.
    annotation->SetMarkerSize(5);
    // The cast names the engine's Invalidate rather than the window's. The UpdateWindow after it
    // paints at once, so the picture taken below already shows the finished plot.
    static_cast<MGraph1::Graph2DDrawer&>(graph).Invalidate();
    graph.OWL::TWindow::UpdateWindow();
    data.ClearChanged(); // lookups answer once the plotter took the new view
    const TestSupport::WindowPicture before = TestSupport::CaptureWindow(graph.GetHandle());
    ASSERT_FALSE(before.IsEmpty());

    // Compares the whole window and not just the surroundings of the pointer, so a marker left
    // behind anywhere is counted.
    auto changedPixels = [&] {
        const TestSupport::WindowPicture now = TestSupport::CaptureWindow(graph.GetHandle());
        int n = 0;
        for (int y = 0; y < now.Height(); ++y)
            for (int x = 0; x < now.Width(); ++x)
                n += now.Pixel(x, y) != before.Pixel(x, y) ? 1 : 0;
        return n;
    };
    // The middle of the plot is about x 50 and y 0.5, which lies on the ramp.
    const OWL::TRect plot = host.Plot();
    const int x = (plot.left + plot.right) / 2, y = (plot.top + plot.bottom) / 2;
    // A cross of two 11-pixel lines whose shared pixel is inverted twice.
    const int marker = 20;
    host.Send(WM_MOUSEMOVE, 0, x, y);
    ASSERT_TRUE(annotation->HasPoint());
    EXPECT_EQ(marker, changedPixels());
    // If the old marker were not taken away first, the second drawing would cancel it and leave 0
    // changed pixels.
    host.Send(WM_MOUSEMOVE, 0, x, y);
    EXPECT_EQ(marker, changedPixels()) << "the first marker taken away, one drawn";
    // Here a forgotten marker would show the other way, as 40 changed pixels instead of 20.
    host.Send(WM_MOUSEMOVE, 0, x + 40, y);
    EXPECT_EQ(marker, changedPixels()) << "moved on: still one";
}

// What the engine tells its hint receivers, in order.
class HintLog : public MessSys::MessageReceiver
{
public:
    bool Receive(const MessSys::Message* message) override
    {
        if (const auto* m = dynamic_cast<const MGraph1::MouseTrackHintMsg*>(message)) {
            events.push_back("hints " + std::to_string(m->mId));
            // The list is copied because the message only points to it; a null pointer is logged
            // as an empty list.
            lastHints = m->mHints ? *m->mHints : std::vector<MGraph1::MouseTrackHint>();
        } else if (const auto* m = dynamic_cast<const MGraph1::MouseLeaveMsg*>(message)) {
            events.push_back("leave " + std::to_string(m->mId));
        }
        return false;
    }
    std::vector<std::string> events;
    std::vector<MGraph1::MouseTrackHint> lastHints;
};

// Lets messages through until the condition holds; false when it did not within many rounds
// of waiting for input (the test's time limit stops a hang).
template <class Condition> bool PumpUntilGraph(Condition condition)
{
    // A round waits 50 ms at most, so a condition that never holds gives up after about 20 seconds
    // without input. It is tested before each wait, so one that already holds costs nothing.
    for (int round = 0; round < 400 && !condition(); ++round) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG msg{};
        // The queue is emptied in each round, because the wait does not wake for messages that
        // were already seen and left there.
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
    }
    return condition();
}

TEST(GraphWindow, TheMouseOverASampledPlotSendsItsHintsAndLeavingTheWindowIsTold)
{
    GraphHost host;
    // Set before Create; the id comes back in the messages as "hints 321" and "leave 321".
    host.graph->Attr.Id = 321;
    host.Create();
    MGraph1::Graph2DWindow& graph = *host.graph;
    PlotterTests::SampledSeries data = RampSeries();
    MGraph1::BasicAnnotation* annotation = PlotWithAnnotation(graph, data);
    HintLog log;
    graph.AddHintReceiver(&log);
    graph.OWL::TWindow::UpdateWindow();
    data.ClearChanged(); // lookups answer once the plotter took the new view

    // Over the plot: the sample under the pointer, one hint with the pointer and the plot.
    const OWL::TRect plot = host.Plot();
    const int x = plot.left + plot.Width() / 4, y = (plot.top + plot.bottom) / 2;
    // A sent message does not move the pointer. The system reports a leave only for the real one,
    // so that is placed over the plot too.
    POINT screen{x, y};
    ::ClientToScreen(graph.GetHandle(), &screen);
    ::SetCursorPos(screen.x, screen.y);
    // SendMessage returns after the window has handled the move, and the system's own moves wait
    // in the queue until messages are pumped, so exactly one event is logged here.
    host.Send(WM_MOUSEMOVE, 0, x, y);
    ASSERT_EQ(std::vector<std::string>{"hints 321"}, log.events);
    ASSERT_EQ(1u, log.lastHints.size());
    const MGraph1::MouseTrackHint& hint = log.lastHints[0];
    EXPECT_EQ(x, hint.mouseX);
    EXPECT_EQ(y, hint.mouseY);
    EXPECT_EQ(plot, OWL::TRect(hint.plot));
    EXPECT_EQ(graph.GetRect(), OWL::TRect(hint.client));
    EXPECT_EQ(L"", hint.text.ToWString()) << "a sample of the series has no text";
    // A quarter of the domain 0 to 100 is 25; the tolerance allows for whole pixels and for
    // snapping to the nearest sample.
    EXPECT_NEAR(25.0, annotation->GetPointX(), 1.0) << "the sample a quarter along";
    EXPECT_NEAR(annotation->GetPointX() / 100, annotation->GetPointY(), 1e-6);

    // Left of the domain, in the axis's margin: the series is out of range there.
    host.Send(WM_MOUSEMOVE, 0, plot.left - 20, y);
    // Being out of range is still an answer, so hints are sent, with a text in place of a sample.
    ASSERT_EQ(2u, log.events.size());
    ASSERT_EQ(1u, log.lastHints.size());
    EXPECT_EQ(L" Series 0 out of range", log.lastHints[0].text.ToWString());

    // Out of the window: the system tells the window, which tells the receivers.
    const OWL::TRect window = graph.GetWindowRect();
    ::SetCursorPos(window.right + 40, window.bottom + 40);
    // Reading back() needs a log that is not empty, which the two events above make sure of.
    EXPECT_TRUE(PumpUntilGraph([&] { return log.events.back() == "leave 321"; }));
    // The system's own moves from where the pointer was put may come first; one leave ends it.
    EXPECT_EQ(1, std::count(log.events.begin(), log.events.end(), "leave 321"));
    // Apart from the one leave, each event must be a hint; without extra moves that is 3 events
    // and 2 hints.
    EXPECT_EQ(log.events.size() - 1,
              static_cast<size_t>(std::count(log.events.begin(), log.events.end(), "hints 321")));
    // The log is a local that is destroyed before the host, so the graph must let go of it first.
    graph.RemoveHintReceiver(&log);
}

TEST(GraphWindow, AGraphOfEveryPlotterKindWithAnAnnotationAndACursorBetweenTheAxes)
{
    GraphHost host;
    host.Create();
    MGraph1::Graph2DWindow& graph = *host.graph;
    PlotterTests::SampledSeries samples(PlotterTests::ActionPotential(), 0, 1e-4, RGB(0, 0, 160));
    PlotterTests::GlyphList areas;
    // The leading 4 is the same number that SetAreaSource gets below. The area runs from 0.011 to
    // 0.019, on both sides of the arrow at 0.015.
    areas.Add(4, 0.011, -0.07, 0.019, -0.07, RGB(255, 120, 0));
    PlotterTests::GlyphList glyphs;
    glyphs.Add(MGraph1::kGlyphHorizontalLine, 0, -0.07, 0, 0, RGB(0, 130, 0), L"Baseline");
    glyphs.Add(MGraph1::kGlyphArrow, 0.015, 0, 0, 0, RGB(200, 0, 0));

    graph.SetXAxisUnit(KVT::String(L"s"));
    graph.SetYAxisUnit(KVT::String(L"V"));
    graph.SetYAxisTitle(KVT::String(L"Membrane potential"));
    graph.SetDomain(0, 0.05);
    graph.SetRange(-0.09, 0.04);
    auto* area = new MGraph1::AreaGlyphPlotter;
    area->SetData(&samples, 0, false);
    area->SetAreaSource(&areas, 4, false);
    graph.AddPlotter(area, true);
    auto* glyphPlotter = new MGraph1::GlyphPlotter;
    glyphPlotter->SetData(&glyphs, 0, false);
    graph.AddPlotter(glyphPlotter, true);
    auto* line = new MGraph1::YCPlotterEx;
    line->SetLineWidth(2.0f);
    line->SetData(&samples, 0, false);
    graph.AddPlotter(line, true);
    auto* annotation = new MGraph1::BasicAnnotation;
    annotation->SetSource(&samples, 0, false);
    graph.AddAnnotation(annotation, true);
    auto* cursor = new MGraph1::QueenLineV(1, RGB(160, 0, 160));
    cursor->SetPosition(0.03, 0);
    graph.AddCursor(cursor, true);
    graph.OWL::TWindow::UpdateWindow();
    samples.ClearChanged();
    const OWL::TRect plot = host.Plot();
    // 0.015 of a domain of 0.05 is 0.3 of the way, so a plot 400 pixels wide would have it 120
    // pixels from its left edge.
    const int peak = plot.left + static_cast<int>(std::lround(0.015 / 0.05 * plot.Width()));
    host.Send(WM_MOUSEMOVE, 0, peak, plot.top + 40);
    ASSERT_TRUE(annotation->HasPoint());

    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(graph.GetHandle());
    ASSERT_FALSE(picture.IsEmpty());
    // Counts exact matches only. A pixel blended with its neighbour or covered by a later drawing
    // is missed, which is why the checks on the plot are lower bounds.
    auto count = [&](const OWL::TRect& r, COLORREF colour) {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x)
                n += picture.Pixel(x, y) == colour;
        return n;
    };
    EXPECT_GT(count(plot, RGB(0, 0, 160)), 300) << "the trace";
    // The area is painted in a lightened form of its glyph's colour, so counting the colour itself
    // would miss it.
    EXPECT_GT(count(plot, MGraph1::AreaGlyphPlotter::LightenedColour(RGB(255, 120, 0))), 200) << "the area";
    EXPECT_GT(count(plot, RGB(0, 130, 0)), 200) << "the baseline";
    // A line down the whole plot has at least plot.Height() pixels; half of that leaves room for
    // what crosses it.
    EXPECT_GT(count(plot, RGB(160, 0, 160)), plot.Height() / 2) << "the cursor";
    // A COLORREF keeps red in its lowest byte, so this is a light blue and not a light red.
    EXPECT_GT(count(plot, 0xFFAFAF), 200) << "the graticule";
    // The strip between the left margin and the plot, where the y axis belongs.
    const OWL::TRect yAxis(5, plot.top, plot.left, plot.bottom);
    EXPECT_EQ(5 * picture.Height(), count(OWL::TRect(0, 0, 5, picture.Height()), RGB(255, 255, 255)))
        << "the left margin stays white";
    // Fewer white pixels than the strip holds means that at least one was drawn on.
    EXPECT_LT(count(yAxis, RGB(255, 255, 255)), yAxis.Width() * yAxis.Height()) << "the y axis draws";
    TestSupport::SaveShot(picture, L"graph-window");
}
