// The markers of a long record (tens of millions of samples) as a person meets them in the
// stand-in host's main window, with the keys and the mouse. After Analyze the trace marks every
// event of the record at once, from the run's own events, and Ctrl+S pressed as soon as the
// progress window has closed saves at the first try. A record the run walked in part has its
// markers read through the analysis's chain: Stop, Esc and the progress window's close box end
// that read early, midway and late, the trace says where the markers are not read, and each part
// is read once it is drawn; a command chosen during the read is taken. Show Peak Markers off and
// on draws them again at once.
#include "module/tests/chain/LongRecordOnHost.h"

#include "host/data/SyntheticRecording.h"
#include "host/mainwindow/ProgressWindow.h"
#include "platform/hostapi/IVYDetectionSettings.h"
#include "tableview/GridPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace LongRecordMarkersTests {

using ChainTests::AnalyzeWithTheKeys;
using ChainTests::CountingKeeper;
using ChainTests::HeadsIn;
using ChainTests::HeldRecord;
using ChainTests::kDriverTicks;
using ChainTests::MainWindowOnHost;
using ChainTests::MarkerColours;
using ChainTests::MenuOpen;
using ChainTests::Now;
using ChainTests::PumpUntil;
using ChainTests::RunEventsIn;
using ChainTests::Seconds;
using ChainTests::SpikeTicks;
using ChainTests::Steps;
using ChainTests::StripPixels;
using ChainTests::TracePicture;
using ChainTests::operator+;
namespace Id = NX::Doc::Id;

// Downward synaptic events 20 pA beyond the baseline (an SI threshold, as a user gives it).
void SetSynapticCurrents(MainWindowOnHost& on)
{
    on.SetType(NX::Doc::kSynaptic);
    IVYDetectionSettings* set = on.Settings().GetDetectionSet();
    ASSERT_NE(nullptr, set);
    ASSERT_EQ(S_OK, set->SetParam(kVYParamSDMode, 0.0));
    ASSERT_EQ(S_OK, set->SetParam(kVYParamFunction, 1.0));
    ASSERT_EQ(S_OK, set->SetParam(kVYParamThreshold, 20e-12));
}

// A second of the record drawn about a tick (between two spikes), read as a person reads it:
// each of the run's events there has its head, and the trace says nothing is left unread.
void ExpectEveryMarkerDrawnAbout(MainWindowOnHost& on, int32_t tick, const std::string& where,
                                 const wchar_t* shot = nullptr)
{
    SCOPED_TRACE(where);
    Host::TraceView& trace = on.main->Trace();
    trace.SetRange(tick, 20000);
    ASSERT_TRUE(PumpUntil(*on.main, [&] { return !trace.ReadingMarkers() && trace.UnreadMarkers().empty(); }))
        << "the part drawn is read";
    const TracePicture picture(trace.Window());
    if (shot)
        TestSupport::SaveShot(picture.whole, shot);
    const Host::TraceLayout layout = trace.Layout();
    const size_t events = RunEventsIn(on, trace.Start(), trace.Start() + trace.Span());
    EXPECT_GE(events, 5u);
    EXPECT_EQ(static_cast<int>(events),
              HeadsIn(picture, layout, MarkerColours(trace), layout.left, layout.left + layout.width))
        << "a head for each event in ticks " << trace.Start() << " to " << trace.Start() + trace.Span();
}

TEST(LongRecordMarkers, AfterAnalyzeEveryEventIsMarkedAtOnceAndCtrlSSavesAtTheFirstTry)
{
    constexpr int32_t kTicks = 32000000; // 26 min 40 s at 20 kHz
    const std::vector<int32_t> spikes = SpikeTicks(kTicks);
    const struct
    {
        const char* name;
        bool currents;
    } cases[] = {{"General - Unstimulated, action potentials in mV", false},
                 {"Synaptic, inward currents in pA", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowOnHost on(HeldRecord(kTicks, c.currents));
        if (c.currents)
            SetSynapticCurrents(on);
        else
            on.SetType(NX::Doc::kGeneralUnstimulated);
        Host::MainWindow& main = *on.main;
        Host::TraceView& trace = main.Trace();
        ChainTests::OpenViews views(on);
        CountingKeeper keeper;
        main.SetSettingsKeeper(&keeper);
        Host::ProgressWindow& progress = main.RunProgress();
        ASSERT_EQ(kTicks, trace.Span()) << "the whole record in view";

        bool readShown = false, refused = false;
        LARGE_INTEGER closed{}, saved{};
        const auto watchAfterRun = [&] {
            readShown = readShown || ChainTests::ReadingWindowShown(progress);
            refused = refused || main.StatusText(0).rfind(L"Not while", 0) == 0;
        };
        ChainTests::StepDriver driver(ChainTests::AnalyzeThenCtrlSAsItCloses(main, closed) +
                                          Steps{{"the settings are saved",
                                                 [&] {
                                                     watchAfterRun();
                                                     if (!keeper.Written())
                                                         return false;
                                                     saved = Now();
                                                     return true;
                                                 }},
                                                {"the window has repainted",
                                                 [&] {
                                                     watchAfterRun();
                                                     RedrawWindow(main.Window(), nullptr, nullptr,
                                                                  RDW_UPDATENOW | RDW_ALLCHILDREN);
                                                     return !trace.ReadingMarkers();
                                                 }}},
                                      kDriverTicks);
        ChainTests::RunWithTheWindowsKeys(driver, main);
        ASSERT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
        EXPECT_EQ(1, keeper.saves) << "Ctrl+S saved at the first try";
        EXPECT_FALSE(refused) << "no command was refused";
        EXPECT_FALSE(readShown) << "the record's events were not read again after the run";
        std::printf("%s: the progress window closed; Ctrl+S saved %.3f s later\n", c.name,
                    Seconds(closed, saved));

        // Every event marked, as many as the Table View's rows, each where the run found it.
        const uint64_t events = on.Runner().GetEventCount();
        EXPECT_EQ(spikes.size(), events) << "every spike found";
        EXPECT_EQ(static_cast<int32_t>(events), views.Grid().GetPane().GetRowCount());
        ASSERT_EQ(events, trace.Markers().size());
        EXPECT_TRUE(trace.UnreadMarkers().empty());
        for (uint64_t i = 0; i < events; ++i)
            ASSERT_EQ(on.Runner().GetEvent(i).mEvent.mTick, trace.Markers()[i].tick) << i;

        // Drawn across the whole record: heads at its start, middle and end.
        const TracePicture whole(trace.Window());
        TestSupport::SaveShot(whole.whole,
                              c.currents ? L"LongRecordMarkersCurrents" : L"LongRecordMarkersSpikes");
        const Host::TraceLayout layout = trace.Layout();
        const std::set<COLORREF> colours = MarkerColours(trace);
        const int tenth = layout.width / 10;
        for (const auto& [from, where] :
             {std::pair{layout.left, "start"}, std::pair{layout.left + 4 * tenth + tenth / 2, "middle"},
              std::pair{layout.left + 9 * tenth, "end"}}) {
            EXPECT_GT(HeadsIn(whole, layout, colours, from, from + tenth), 0) << where;
            EXPECT_EQ(0, StripPixels(whole, layout, Host::kTraceUnreadColour, from, from + tenth)) << where;
        }
        // And each one at a zoom where they stand apart.
        ExpectEveryMarkerDrawnAbout(on, spikes[3] + 1000, "the start");
        ExpectEveryMarkerDrawnAbout(on, spikes[spikes.size() / 2] + 1000, "the middle",
                                    c.currents ? L"LongRecordMarkersCurrentsMiddle"
                                               : L"LongRecordMarkersSpikesMiddle");
        ExpectEveryMarkerDrawnAbout(on, spikes[spikes.size() - 12] + 1000, "the end");
        main.SetSettingsKeeper(nullptr);
    }
}

TEST(LongRecordMarkers, AReadOfARecordWalkedInPartStopsAtEveryClickAndReadsTheRestWhereDrawn)
{
    constexpr int32_t kTicks = 48000000; // 40 min at 20 kHz: the read lasts long enough to click in
    const std::vector<int32_t> spikes = SpikeTicks(kTicks);
    MainWindowOnHost on(HeldRecord(kTicks, false));
    on.SetType(NX::Doc::kGeneralUnstimulated);
    on.Settings().SetBool(Id::kAnalyseSelection, true);
    Host::MainWindow& main = *on.main;
    Host::TraceView& trace = main.Trace();
    Host::ProgressWindow& progress = main.RunProgress();

    // The selection dragged over all but the ends of the record, and analysed: the run walks the
    // record in part, so its markers are read through the chain after the run.
    ChainTests::DragOverMost(main);
    int32_t selectedFrom = 0, selectedTo = 0;
    ASSERT_TRUE(trace.SelectedTicks(selectedFrom, selectedTo));
    ChainTests::StepDriver analyze(
        AnalyzeWithTheKeys(main) +
            Steps{{"the run goes on", [&] { return progress.Running(); }},
                  {"the run is over", [&] { return !main.Busy() && !progress.Running(); }}},
        kDriverTicks);
    analyze.RunUntilDone();
    ASSERT_TRUE(analyze.Done()) << "stuck at: " << analyze.Stuck();
    const uint64_t events = on.Runner().GetEventCount();
    EXPECT_EQ(RunEventsIn(on, 0, kTicks), events);
    EXPECT_GT(events, spikes.size() * 8 / 10) << "the spikes of the selection";
    ASSERT_TRUE(PumpUntil(main, [&] { return !trace.ReadingMarkers() && trace.UnreadMarkers().empty(); }));
    EXPECT_EQ(events, trace.Markers().size()) << "read through the chain: the same events";

    // Stop, Esc and the close box, early (the pass over the samples), midway and late.
    std::vector<double> times;
    for (const ChainTests::StopCase& c : ChainTests::StopCases()) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.point.name);
        // A read the window showed too briefly to click in (a quick machine) is begun again.
        ChainTests::ReadStopper stopper(progress, c, L"the events");
        LARGE_INTEGER endedAt{};
        for (int attempt = 0; attempt < 5 && !stopper.clicked; ++attempt) {
            stopper.Begin();
            trace.SetRange(0, kTicks);
            trace.Refresh();
            ChainTests::StepDriver stopping(
                Steps{{"the trace reads its markers", [&] { return trace.ReadingMarkers(); }},
                      {"clicked where the window shows the point of the read",
                       [&] {
                           if (!trace.ReadingMarkers())
                               return true; // read through before: again
                           return stopper.Stop();
                       }},
                      {"the read has ended",
                       [&] {
                           if (trace.ReadingMarkers() || progress.Running())
                               return false;
                           endedAt = Now();
                           return true;
                       }}},
                kDriverTicks);
            ChainTests::RunWithTheWindowsKeys(stopping, main);
            ASSERT_TRUE(stopping.Done()) << "stuck at: " << stopping.Stuck();
            // The part the run walked whole is taken from its events at once: a click in the
            // read's last moments may come after it was through, and is given in the next read.
            if (stopper.clicked && trace.UnreadMarkers().empty()) {
                stopper.Again();
            }
        }
        ASSERT_TRUE(stopper.clicked) << "the read showed that point in one of five reads";
        times.push_back(stopper.Ended(endedAt));

        // Stopped: what is read is the run's, the rest is said to be unread, and nothing more is
        // read while the view stays.
        const std::vector<Host::TickSpan> unread = trace.UnreadMarkers();
        ASSERT_FALSE(unread.empty()) << "the trace says where the markers are not read";
        const int32_t readTo = unread.front().from;
        EXPECT_EQ(RunEventsIn(on, 0, readTo), trace.Markers().size()) << "every event before " << readTo;
        if (c.point.own) {
            EXPECT_GT(trace.Markers().size(), 0u) << "stopped among the events, those before are read";
        }
        for (const Host::TraceMarker& marker : trace.Markers())
            EXPECT_LT(marker.tick, readTo);
        const TracePicture stopped(trace.Window());
        const Host::TraceLayout layout = trace.Layout();
        const int unreadX = Host::TickToX(layout, std::max(readTo, trace.Start()));
        EXPECT_GT(StripPixels(stopped, layout, Host::kTraceUnreadColour, unreadX, layout.left + layout.width),
                  20)
            << "the unread part is hatched";
        if (c.how == ChainTests::StopBy::Stop && c.point.from >= 40)
            TestSupport::SaveShot(stopped.whole, L"LongRecordMarkersStopped");
        Host::PumpMessages();
        EXPECT_FALSE(trace.ReadingMarkers()) << "no read begins again by itself";

        // Each part drawn is read then: the start, the middle and the end of the selection.
        ExpectEveryMarkerDrawnAbout(on, spikes[spikes.size() / 10] + 1000, "the start");
        ExpectEveryMarkerDrawnAbout(on, spikes[spikes.size() / 2] + 1000, "the middle");
        ExpectEveryMarkerDrawnAbout(on, spikes[spikes.size() * 9 / 10] + 1000, "the end");
    }
    ChainTests::PrintStopTimes(times);

    // A command chosen during the read (Ctrl+S) is taken at once; the read goes on after it and
    // marks every event.
    CountingKeeper keeper;
    main.SetSettingsKeeper(&keeper);
    trace.SetRange(0, kTicks);
    trace.Refresh();
    LARGE_INTEGER pressed{}, saved{};
    ChainTests::StepDriver saving(
        Steps{{"the read shows; Ctrl+S",
               [&] {
                   if (!IsWindowVisible(progress.Window()) || !trace.ReadingMarkers())
                       return false;
                   pressed = Now();
                   ChainTests::PressKey('S', {VK_CONTROL});
                   return true;
               }},
              {"the settings are saved",
               [&] {
                   if (!keeper.Written())
                       return false;
                   saved = Now();
                   return true;
               }},
              {"the read has gone on to the end",
               [&] { return !trace.ReadingMarkers() && trace.UnreadMarkers().empty(); }}},
        kDriverTicks);
    ChainTests::RunWithTheWindowsKeys(saving, main);
    ASSERT_TRUE(saving.Done()) << "stuck at: " << saving.Stuck();
    EXPECT_EQ(1, keeper.saves);
    EXPECT_EQ(events, trace.Markers().size());
    std::printf("Ctrl+S during the read saved %.3f s after the key\n", Seconds(pressed, saved));
    main.SetSettingsKeeper(nullptr);
}

TEST(LongRecordMarkers, ShowPeakMarkersOffAndOnDrawsThemAgainAtOnce)
{
    constexpr int32_t kTicks = 32000000;
    MainWindowOnHost on(HeldRecord(kTicks, false));
    on.SetType(NX::Doc::kGeneralUnstimulated);
    Host::MainWindow& main = *on.main;
    Host::TraceView& trace = main.Trace();
    ChainTests::StepDriver analyze(
        AnalyzeWithTheKeys(main) + Steps{{"the run goes on", [&] { return main.RunProgress().Running(); }},
                                         {"the run is over", [&] { return !main.RunProgress().Running(); }}},
        kDriverTicks);
    analyze.RunUntilDone();
    ASSERT_TRUE(analyze.Done()) << "stuck at: " << analyze.Stuck();
    const uint64_t events = on.Runner().GetEventCount();
    ASSERT_GT(events, 1000u);
    // Norvex > Show Peak Markers, off and on, with the keys: each shows at the next paint.
    const std::set<COLORREF> colours = MarkerColours(trace);
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown ? "on" : "off");
        ChainTests::StepDriver toggle(
            Steps{{"Alt+N opens the Norvex menu",
                   [&] {
                       SetForegroundWindow(main.Window());
                       ChainTests::PressKey('N', {VK_MENU});
                       return true;
                   }},
                  {"P: Show Peak Markers", [] { return MenuOpen() && (ChainTests::PressKey('P'), true); }},
                  {"the menu has closed", [] { return !MenuOpen(); }}},
            kDriverTicks);
        toggle.RunUntilDone();
        ASSERT_TRUE(toggle.Done()) << "stuck at: " << toggle.Stuck();
        const TracePicture picture(trace.Window());
        const Host::TraceLayout layout = trace.Layout();
        int marked = 0;
        for (COLORREF colour : colours)
            marked += StripPixels(picture, layout, colour, layout.left, layout.left + layout.width);
        EXPECT_EQ(shown ? events : 0u, trace.Markers().size());
        EXPECT_TRUE(trace.UnreadMarkers().empty());
        EXPECT_TRUE(shown ? marked > layout.width * 3 : marked == 0) << marked << " marker pixels";
        if (shown)
            TestSupport::SaveShot(picture.whole, L"LongRecordMarkersShownAgain");
    }
}

} // namespace LongRecordMarkersTests
