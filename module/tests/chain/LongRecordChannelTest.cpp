// A computed channel on a long record (tens of millions of samples) as a person meets it in the
// stand-in host's main window, with the keys and the mouse. After Analyze its values are the run's
// own events, drawn across the record with the markers as the progress window closes, and Ctrl+S
// pressed then saves at the first try, run after run. A new channel on a record the run walked in
// part reads its values under the progress window: Stop, Esc and its close box end that read
// early, midway and late, the channel shows what was read and hatches the rest "values not read",
// and reads the rest once the view moves there. A command chosen during a read is taken.
#include "module/tests/chain/ChannelCalcOnHost.h"
#include "module/tests/chain/ChannelCalcSteps.h"
#include "module/tests/chain/LongRecordOnHost.h"

#include "engine/MsTicks.h"
#include "host/mainwindow/ProgressWindow.h"
#include "tableview/GridPane.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace LongRecordChannelTests {

using ChainTests::AnalyzeWithTheKeys;
using ChainTests::CountingKeeper;
using ChainTests::HeadsIn;
using ChainTests::HeldRecord;
using ChainTests::kDriverTicks;
using ChainTests::MainWindowOnHost;
using ChainTests::MarkerColours;
using ChainTests::Now;
using ChainTests::PumpUntil;
using ChainTests::ReadingWindowShown;
using ChainTests::Seconds;
using ChainTests::SpikeTicks;
using ChainTests::Steps;
using ChainTests::StripPixels;
using ChainTests::TracePicture;
using ChainTests::operator+;
namespace Id = NX::Doc::Id;

constexpr LONG kChannel = 1; // the channel added for the calculation
constexpr int32_t kHeight = ChanCalcChain::kHeight;

// Channel > Channel Calculation... on a new channel, Norvex, and Height in the module's dialog,
// OK: with the keys and clicks, once no run or read goes on.
struct AddHeight
{
    Steps Steps(MainWindowOnHost& on)
    {
        const std::wstring height = ChainTests::ParamName(NX::Doc::kGeneralUnstimulated, kHeight);
        return ChainTests::Steps{{"the window is free", [&on] { return !on.main->Busy(); }}} +
               ChainTests::OpenChooserSteps(0, seen) + ChainTests::CalcDialogSteps(height, IDOK, caption);
    }
    ChainTests::ChooserSeen seen;
    std::wstring caption;
};

// The channel's calculation as the host keeps it.
ChanCalcChain::CalcChannel Channel(MainWindowOnHost& on)
{
    return ChanCalcChain::CalcChannel{on.host.Get()};
}

// The run's events with their value of the parameter, as the channel shows them (a count of its
// scale), against the channel's values: each event is a step of the channel, at its tick.
void ExpectChannelHoldsTheRunsValues(MainWindowOnHost& on, const Host::ComputedValues& values)
{
    const uint64_t events = on.Runner().GetEventCount();
    EXPECT_EQ(events, values.Steps());
    const double step = Channel(on).Description().scale;
    int wrong = 0;
    for (uint64_t n = 0; n < events && wrong < 5; ++n) {
        const NX::Doc::StoredEvent& event = on.Runner().GetEvent(n);
        const int32_t tick =
            NX::Enum::RoundHalfUp(static_cast<double>(event.mEvent.mTickFraction) + event.mEvent.mTick);
        const double value = values.ValueAt(tick), want = event.mEvent.GetValue(kHeight);
        if (!(std::fabs(value - want) <= step)) {
            ADD_FAILURE() << "event " << n << " at tick " << tick << ": " << value << ", not " << want;
            ++wrong;
        }
    }
}

// Pixels of a colour in the band of a channel between two columns.
int BandPixels(const TracePicture& picture, const Host::TraceLayout& layout, int channel, COLORREF colour,
               int left, int right)
{
    const RECT band = Host::ChannelBand(layout, channel);
    int count = 0;
    for (int y = band.top; y < band.bottom; ++y)
        for (int x = std::max(left, layout.left); x < std::min(right, layout.left + layout.width); ++x)
            count += picture.ClientPixel(x, y) == colour ? 1 : 0;
    return count;
}

// The selection dragged over all but the ends of the record and analysed (General - Unstimulated,
// no markers shown: the reads that follow are the channel's alone), with the mouse and the keys:
// the run walks the record in part, so a channel's values are read through the chain. The
// analysis's events.
uint64_t AnalyzeMostOfTheRecord(MainWindowOnHost& on)
{
    on.SetType(NX::Doc::kGeneralUnstimulated);
    on.Settings().SetBool(Id::kAnalyseSelection, true);
    on.Settings().SetBool(Id::kShowPeakMarkers, false);
    Host::MainWindow& main = *on.main;
    Host::ProgressWindow& progress = main.RunProgress();
    ChainTests::DragOverMost(main);
    ChainTests::StepDriver analyze(
        AnalyzeWithTheKeys(main) +
            Steps{{"the run goes on", [&] { return progress.Running(); }},
                  {"the run is over",
                   [&] { return !main.Busy() && !progress.Running() && !main.Trace().Reading(); }}},
        kDriverTicks);
    ChainTests::RunWithTheWindowsKeys(analyze, main);
    EXPECT_TRUE(analyze.Done()) << "stuck at: " << analyze.Stuck();
    const uint64_t events = on.Runner().GetEventCount();
    EXPECT_GT(events, SpikeTicks(on.file->GetRecording().records[0]->LengthTicks()).size() * 8 / 10)
        << "the spikes of the selection";
    return events;
}

TEST(LongRecordChannel, AfterAnalyzeItsValuesAndTheMarkersAreDrawnAtOnceAndCtrlSSavesAtTheFirstTry)
{
    constexpr int32_t kTicks = 32000000; // 26 min 40 s at 20 kHz
    MainWindowOnHost on(HeldRecord(kTicks, false));
    on.SetType(NX::Doc::kGeneralUnstimulated);
    Host::MainWindow& main = *on.main;
    Host::TraceView& trace = main.Trace();
    Host::ProgressWindow& progress = main.RunProgress();
    ChainTests::OpenViews views(on);
    CountingKeeper keeper;
    main.SetSettingsKeeper(&keeper);

    // Analysed, Ctrl+S pressed while the run goes on: refused in words, not saved then or after.
    // Then the channel put on a new channel: its values, and its scale, are the run's.
    bool readShown = false;
    AddHeight add;
    ChainTests::StepDriver first(
        AnalyzeWithTheKeys(main) +
            Steps{{"the run goes on; Ctrl+S",
                   [&] {
                       if (!progress.Running())
                           return false;
                       ChainTests::PressKey('S', {VK_CONTROL});
                       return true;
                   }},
                  {"the status bar says the key is not taken now",
                   [&] { return main.StatusText(0).rfind(L"Not while a run is going on", 0) == 0; }},
                  {"the run is over", [&] { return !main.Busy() && !progress.Running(); }}} +
            add.Steps(on) +
            Steps{{"the channel computes",
                   [&] {
                       readShown = readShown || ReadingWindowShown(progress);
                       return trace.CalculationOf(kChannel) && !main.Busy();
                   }}},
        kDriverTicks);
    ChainTests::RunWithTheWindowsKeys(first, main);
    ASSERT_TRUE(first.Done()) << "stuck at: " << first.Stuck();
    EXPECT_EQ(0, keeper.saves) << "the key refused during the run is not taken after it";
    EXPECT_FALSE(readShown) << "a new channel on a record the run walked whole reads nothing";

    for (int run = 1; run <= 3; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        bool refused = false;
        LARGE_INTEGER closed{}, saved{};
        const Host::ComputedValues* shownAtSave = nullptr;
        size_t markersAtSave = 0;
        TracePicture* picture = nullptr;
        std::unique_ptr<TracePicture> taken;
        const auto watch = [&] {
            readShown = readShown || ReadingWindowShown(progress);
            refused = refused || main.StatusText(0).rfind(L"Not while", 0) == 0;
        };
        ChainTests::StepDriver driver(ChainTests::AnalyzeThenCtrlSAsItCloses(main, closed) +
                                          Steps{{"the settings are saved; the trace as it stands then",
                                                 [&] {
                                                     watch();
                                                     if (keeper.saves < run)
                                                         return false;
                                                     saved = Now();
                                                     // What the trace shows then, with nothing read since the
                                                     // run.
                                                     shownAtSave = trace.ValuesOf(kChannel);
                                                     markersAtSave = trace.Markers().size();
                                                     taken = std::make_unique<TracePicture>(trace.Window());
                                                     picture = taken.get();
                                                     return true;
                                                 }},
                                                {"the window is free",
                                                 [&] {
                                                     watch();
                                                     return !main.Busy() && !trace.Reading();
                                                 }}},
                                      kDriverTicks);
        ChainTests::RunWithTheWindowsKeys(driver, main);
        ASSERT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
        EXPECT_EQ(run, keeper.saves) << "Ctrl+S saved at the first try";
        EXPECT_FALSE(refused) << "no command was refused";
        EXPECT_FALSE(readShown) << "nothing was read after the run";
        std::printf("run %d: the progress window closed; Ctrl+S saved %.3f s later\n", run,
                    Seconds(closed, saved));

        // At that moment: every event marked (as many as the Table View's rows) and the channel's
        // values, the run's own, across the whole record.
        const uint64_t events = on.Runner().GetEventCount();
        EXPECT_EQ(SpikeTicks(kTicks).size(), events) << "every spike found";
        EXPECT_EQ(static_cast<int32_t>(events), views.Grid().GetPane().GetRowCount());
        EXPECT_EQ(events, markersAtSave);
        ASSERT_NE(nullptr, shownAtSave);
        EXPECT_TRUE(shownAtSave->Whole());
        ExpectChannelHoldsTheRunsValues(on, *shownAtSave);
        ASSERT_NE(nullptr, picture);
        if (run == 3)
            TestSupport::SaveShot(picture->whole, L"LongRecordChannelAfterAnalyze");
        const Host::TraceLayout layout = trace.Layout();
        ASSERT_EQ(kTicks, layout.span) << "the whole record in view";
        const std::set<COLORREF> colours = MarkerColours(trace);
        const int tenth = layout.width / 10;
        for (const auto& [from, where] :
             {std::pair{layout.left, "start"}, std::pair{layout.left + 4 * tenth + tenth / 2, "middle"},
              std::pair{layout.left + 9 * tenth, "end"}}) {
            SCOPED_TRACE(where);
            EXPECT_GT(HeadsIn(*picture, layout, colours, from, from + tenth), 0) << "markers";
            EXPECT_EQ(0, StripPixels(*picture, layout, Host::kTraceUnreadColour, from, from + tenth));
            EXPECT_GE(BandPixels(*picture, layout, kChannel, Host::kTraceLineColour, from, from + tenth),
                      tenth)
                << "the channel's trace";
            EXPECT_EQ(0,
                      BandPixels(*picture, layout, kChannel, Host::kTraceUnreadColour, from, from + tenth));
        }
    }
    main.SetSettingsKeeper(nullptr);
}

TEST(LongRecordChannel, ANewChannelsReadStopsAtEveryClickShowsWhatWasReadAndReadsTheRestWhereDrawn)
{
    constexpr int32_t kTicks = 48000000; // 40 min at 20 kHz: the read lasts long enough to click in
    MainWindowOnHost on(HeldRecord(kTicks, false));
    Host::MainWindow& main = *on.main;
    Host::TraceView& trace = main.Trace();
    Host::ProgressWindow& progress = main.RunProgress();
    const std::vector<int32_t> spikes = SpikeTicks(kTicks);
    AddHeight add;

    const uint64_t events = AnalyzeMostOfTheRecord(on);
    ASSERT_FALSE(HasFailure());

    // Stop, Esc and the close box, early (the pass over the samples), midway and late, in the read
    // of a new channel's values (its scale is measured from them).
    std::vector<double> times;
    for (const ChainTests::StopCase& c : ChainTests::StopCases()) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.point.name);
        // A read the window showed too briefly to click in (a quick machine) is begun again.
        ChainTests::ReadStopper stopper(progress, c, L"values of the computed channel");
        LARGE_INTEGER endedAt{};
        for (int attempt = 0; attempt < 5 && !stopper.clicked; ++attempt) {
            stopper.Begin();
            endedAt = LARGE_INTEGER{};
            Steps steps;
            // The channel of the case before is taken away, its values with it.
            if (trace.CalculationOf(kChannel))
                steps = Steps{{"the window is free", [&] { return !main.Busy(); }}} +
                        ChainTests::RemoveCalculationSteps(kChannel) +
                        Steps{{"the channel is gone", [&] { return !trace.CalculationOf(kChannel); }}};
            steps = steps + add.Steps(on) +
                    Steps{{"clicked where the window shows the point of the read",
                           [&] {
                               if (trace.CalculationOf(kChannel) && !progress.Running())
                                   return true; // read through before: again
                               return ReadingWindowShown(progress) && stopper.Stop();
                           }},
                          {"the read has ended", [&] {
                               if (progress.Running())
                                   return false;
                               if (endedAt.QuadPart == 0)
                                   endedAt = Now();
                               return trace.CalculationOf(kChannel) && !main.Busy();
                           }}};
            ChainTests::StepDriver stopping(steps, kDriverTicks);
            stopping.SetSeen([&main] { return ChainTests::MainWindowSeen(main); });
            ChainTests::RunWithTheWindowsKeys(stopping, main);
            ASSERT_TRUE(stopping.Done()) << "stuck at: " << stopping.Stuck();
            Host::PumpMessages();
            const Host::ComputedValues* read = trace.ValuesOf(kChannel);
            // A click in the read's last moments may come after it was through: again.
            if (stopper.clicked && read && read->Whole())
                stopper.Again();
        }
        ASSERT_TRUE(stopper.clicked) << "the read showed that point in one of five reads";
        times.push_back(stopper.Ended(endedAt));

        // Stopped: the channel shows the values read, each spike's from its tick on, and says that
        // the rest is not read; nothing more is read while the view stays.
        const Host::ComputedValues* read = trace.ValuesOf(kChannel);
        ASSERT_NE(nullptr, read);
        ASSERT_FALSE(read->Whole());
        const int32_t readTo = read->ReadTo();
        EXPECT_EQ(ChainTests::RunEventsIn(on, 0, readTo), read->Steps())
            << "a step for each of the analysis's events below tick " << readTo;
        if (c.point.own) {
            EXPECT_GT(read->Steps(), 0u) << "stopped among the values, those before are read";
        }
        const std::vector<Host::TickSpan> unread = trace.UnreadValues(kChannel);
        ASSERT_EQ(1u, unread.size());
        EXPECT_EQ(std::max(readTo, trace.Start()), unread.front().from);
        const TracePicture stopped(trace.Window());
        const Host::TraceLayout layout = trace.Layout();
        const int readX = Host::TickToX(layout, readTo);
        EXPECT_GT(BandPixels(stopped, layout, kChannel, Host::kTraceUnreadColour, readX + 1,
                             layout.left + layout.width),
                  20)
            << "the values not read are hatched";
        EXPECT_EQ(0, BandPixels(stopped, layout, kChannel, Host::kTraceLineColour, readX + 2,
                                layout.left + layout.width))
            << "no trace where nothing is read";
        if (readX - layout.left > 40) {
            EXPECT_GT(BandPixels(stopped, layout, kChannel, Host::kTraceLineColour, layout.left, readX - 1),
                      (readX - layout.left) / 2)
                << "the values read are drawn";
        }
        if (c.how == ChainTests::StopBy::Stop && c.point.from == ChainTests::kMidway.from)
            TestSupport::SaveShot(stopped.whole, L"LongRecordChannelStopped");
        Host::PumpMessages();
        EXPECT_FALSE(trace.Reading()) << "no read begins again by itself";
        EXPECT_EQ(readTo, trace.ValuesOf(kChannel)->ReadTo());
    }
    ChainTests::PrintStopTimes(times);

    // The view moved onto the part not read: the rest is read, and each event has its value.
    trace.SetRange(spikes[spikes.size() - 20], 20000);
    ASSERT_TRUE(PumpUntil(main, [&] {
        const Host::ComputedValues* values = trace.ValuesOf(kChannel);
        return !main.Busy() && !trace.Reading() && values && values->Whole();
    })) << "the part drawn is read";
    EXPECT_EQ(events, trace.ValuesOf(kChannel)->Steps());
    EXPECT_TRUE(trace.UnreadValues(kChannel).empty());
    // Drawn from an event on at the selection's start, middle and end.
    const NX::Doc::CycleDetector& runner = on.Runner();
    for (uint64_t n : {uint64_t{3}, events / 2, events - 3}) {
        const int32_t tick = runner.GetEvent(n).mEvent.mTick;
        SCOPED_TRACE(testing::Message() << "event " << n);
        trace.SetRange(tick - 5000, 20000);
        Host::PumpMessages();
        const TracePicture picture(trace.Window());
        const Host::TraceLayout layout = trace.Layout();
        const int x = Host::TickToX(layout, tick + 1);
        EXPECT_GE(
            BandPixels(picture, layout, kChannel, Host::kTraceLineColour, x, layout.left + layout.width),
            layout.left + layout.width - x)
            << "the channel drawn from the event on";
        EXPECT_EQ(0, BandPixels(picture, layout, kChannel, Host::kTraceUnreadColour, layout.left,
                                layout.left + layout.width));
        if (n == events / 2)
            TestSupport::SaveShot(picture.whole, L"LongRecordChannelReadOn");
    }
}

TEST(LongRecordChannel, ACommandChosenDuringAReadOfTheValuesIsTaken)
{
    constexpr int32_t kTicks = 48000000;
    MainWindowOnHost on(HeldRecord(kTicks, false));
    Host::MainWindow& main = *on.main;
    Host::TraceView& trace = main.Trace();
    Host::ProgressWindow& progress = main.RunProgress();
    CountingKeeper keeper;
    main.SetSettingsKeeper(&keeper);

    // A selection analysed: the run walks the record in part, so a new channel reads its values
    // through the chain, for its scale first. Ctrl+S during that read waits for it and is taken then.
    const uint64_t events = AnalyzeMostOfTheRecord(on);
    ASSERT_FALSE(HasFailure());
    AddHeight add;
    LARGE_INTEGER pressed{}, saved{}, through{};
    ChainTests::StepDriver scaling(
        add.Steps(on) + Steps{{"the read shows; Ctrl+S",
                               [&] {
                                   if (!ReadingWindowShown(progress))
                                       return false;
                                   pressed = Now();
                                   ChainTests::PressKey('S', {VK_CONTROL});
                                   return true;
                               }},
                              {"the read is through; the settings are saved then",
                               [&] {
                                   if (progress.Running() && through.QuadPart == 0) {
                                       EXPECT_EQ(0, keeper.saves) << "taken once the read is through";
                                       return false;
                                   }
                                   if (through.QuadPart == 0)
                                       through = Now();
                                   if (!keeper.Written())
                                       return false;
                                   saved = Now();
                                   return true;
                               }}},
        kDriverTicks);
    scaling.SetSeen([&main] { return ChainTests::MainWindowSeen(main); });
    ChainTests::RunWithTheWindowsKeys(scaling, main);
    ASSERT_TRUE(scaling.Done()) << "stuck at: " << scaling.Stuck();
    EXPECT_EQ(1, keeper.saves);
    ASSERT_TRUE(PumpUntil(main, [&] { return !main.Busy() && !trace.Reading(); }));
    const Host::ComputedValues* values = trace.ValuesOf(kChannel);
    ASSERT_NE(nullptr, values);
    EXPECT_TRUE(values->Whole()) << "the read went to its end";
    EXPECT_EQ(events, values->Steps());
    std::printf("Ctrl+S during the read for the scale: the read was through %.3f s after the key, the "
                "settings saved %.3f s after that\n",
                Seconds(pressed, through), Seconds(through, saved));

    // The selection analysed again: the trace reads the channel's values through the chain after
    // the run. Ctrl+S stops that read, is taken, and the read goes on.
    LARGE_INTEGER readPressed{}, readSaved{};
    ChainTests::StepDriver reading(
        AnalyzeWithTheKeys(main) + Steps{{"the run goes on", [&] { return progress.Running(); }},
                                         {"the trace reads the values; Ctrl+S",
                                          [&] {
                                              if (!ReadingWindowShown(progress) || !trace.ReadingValues())
                                                  return false;
                                              readPressed = Now();
                                              ChainTests::PressKey('S', {VK_CONTROL});
                                              return true;
                                          }},
                                         {"the settings are saved",
                                          [&] {
                                              if (keeper.saves < 2)
                                                  return false;
                                              readSaved = Now();
                                              return true;
                                          }},
                                         {"the read has gone on to the end",
                                          [&] {
                                              const Host::ComputedValues* now = trace.ValuesOf(kChannel);
                                              return !main.Busy() && !trace.Reading() && now && now->Whole();
                                          }}},
        kDriverTicks);
    reading.SetSeen([&main] { return ChainTests::MainWindowSeen(main); });
    ChainTests::RunWithTheWindowsKeys(reading, main);
    ASSERT_TRUE(reading.Done()) << "stuck at: " << reading.Stuck();
    EXPECT_EQ(2, keeper.saves);
    EXPECT_EQ(events, trace.ValuesOf(kChannel)->Steps());
    std::printf("Ctrl+S during the trace's read saved %.3f s after the key\n",
                Seconds(readPressed, readSaved));
    main.SetSettingsKeeper(nullptr);
}

} // namespace LongRecordChannelTests
