// The markers of a long record (tens of millions of samples) as a person meets them in the
// stand-in host's main window, with the keys and the mouse. After Analyze the trace marks every
// event of the record at once, from the run's own events, and Ctrl+S pressed as soon as the
// progress window has closed saves at the first try. A record the run walked in part has its
// markers read through the analysis's chain: Stop, Esc and the progress window's close box end
// that read early, midway and late, the trace says where the markers are not read, and each part
// is read once it is drawn; a command chosen during the read is taken. Show Peak Markers off and
// on draws them again at once.
#include "module/tests/chain/InputDriver.h"
#include "module/tests/chain/MainWindowOnHost.h"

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

using ChainTests::MainWindowOnHost;
using ChainTests::PumpUntil;
using ChainTests::Steps;
using ChainTests::TracePicture;
using ChainTests::operator+;
namespace Id = NX::Doc::Id;

// Driver ticks count only while messages are routed: a loaded machine may take minutes.
constexpr int kDriverTicks = 40000;
// Spikes every 100 ms at 20 kHz, computed once and held as a recorded record's samples are.
constexpr double kRate = 20000.0;

Host::SyntheticRecipe Spikes()
{
    Host::SyntheticRecipe synth;
    synth.sampleRate = kRate;
    synth.jitter = 0.0;
    return synth;
}

// The spikes' peak ticks in a record of ticks ticks.
std::vector<int32_t> SpikeTicks(int32_t ticks)
{
    std::vector<int32_t> at;
    for (int64_t k = 0, t = 0; (t = Host::ComputedSpikeTick(Spikes(), k)) < ticks; ++k)
        at.push_back(static_cast<int32_t>(t));
    return at;
}

// One record of the spikes in mV, or the same as inward synaptic currents in pA: -20 pA at rest,
// each event 40 pA downward (samples in amperes, about 1e-11).
Host::Recording HeldRecord(int32_t ticks, bool currents)
{
    const Host::Recording computed = Host::ComputedSpikeRecording(Spikes(), ticks);
    Host::Recording held;
    held.channels = computed.channels;
    if (currents)
        held.channels[0] = {L"Im", Host::SplitUnit(L"pA")};
    Host::Record& record = held.AddRecord(1.0 / kRate, 0.0);
    std::vector<float>& samples = record.samples[0];
    samples.resize(static_cast<size_t>(ticks));
    computed.records[0]->ReadSamples(0, 0, ticks, samples.data());
    if (currents)
        for (float& v : samples)
            v = static_cast<float>(-20e-12 - (static_cast<double>(v) + 0.065) * 4e-10);
    return held;
}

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

bool MenuOpen()
{
    return !ChainTests::ThreadWindowsOfClass(L"#32768").empty();
}

// A click at a point of the screen (a window's frame), through the input queue.
void ClickOnScreen(HWND window, POINT at)
{
    ScreenToClient(window, &at);
    ChainTests::ClickAt(window, at);
}

// Writes a line to its file for each save, and counts the saves.
class CountingKeeper : public Host::MainWindow::SettingsKeeper
{
public:
    CountingKeeper()
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        mFile = std::wstring(temp) + L"norvex-long-markers-" + std::to_wstring(GetCurrentProcessId()) +
                L".norvex";
        DeleteFileW(mFile.c_str());
    }
    ~CountingKeeper() override { DeleteFileW(mFile.c_str()); }
    std::wstring File() const override { return mFile; }
    bool Save(HWND, bool) override
    {
        ++saves;
        std::ofstream(mFile.c_str()) << "settings\n";
        return true;
    }
    bool Changed() override { return false; }
    bool Written() const { return GetFileAttributesW(mFile.c_str()) != INVALID_FILE_ATTRIBUTES; }

    int saves = 0;

private:
    std::wstring mFile;
};

// The marker heads the trace shows between two columns: runs of marker colours along a row
// through the heads of the first channel's band.
int HeadsIn(const TracePicture& picture, const Host::TraceLayout& layout, const std::set<COLORREF>& colours,
            int left, int right)
{
    const int y = Host::ChannelBand(layout, 0).top + 2;
    int heads = 0;
    bool inHead = false;
    for (int x = std::max(left, layout.left); x < std::min(right, layout.left + layout.width); ++x) {
        const bool marker = colours.count(picture.ClientPixel(x, y)) > 0;
        heads += marker && !inHead ? 1 : 0;
        inHead = marker;
    }
    return heads;
}

// Pixels of a colour in the heads' strip of the first channel's band between two columns.
int StripPixels(const TracePicture& picture, const Host::TraceLayout& layout, COLORREF colour, int left,
                int right)
{
    const RECT band = Host::ChannelBand(layout, 0);
    int count = 0;
    for (int y = band.top; y <= band.top + Host::kTraceMarkerHead; ++y)
        for (int x = std::max(left, layout.left); x < std::min(right, layout.left + layout.width); ++x)
            count += picture.ClientPixel(x, y) == colour ? 1 : 0;
    return count;
}

std::set<COLORREF> MarkerColours(Host::TraceView& trace)
{
    std::set<COLORREF> colours;
    for (const Host::TraceMarker& marker : trace.Markers())
        colours.insert(marker.colour);
    return colours;
}

// The run's events with their peak in [from, to).
size_t RunEventsIn(MainWindowOnHost& on, int32_t from, int32_t to)
{
    size_t n = 0;
    for (uint64_t i = 0; i < on.Runner().GetEventCount(); ++i) {
        const int32_t tick = on.Runner().GetEvent(i).mEvent.mTick;
        n += tick >= from && tick < to ? 1 : 0;
    }
    return n;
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

// Alt+N opens the Norvex menu and N chooses its first entry, Analyze (Channel or Selection).
Steps AnalyzeWithTheKeys(Host::MainWindow& main)
{
    return {{"Alt+N opens the Norvex menu",
             [&main] {
                 SetForegroundWindow(main.Window());
                 ChainTests::PressKey('N', {VK_MENU});
                 return true;
             }},
            {"N: Analyze", [] { return MenuOpen() && (ChainTests::PressKey('N'), true); }}};
}

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to)
{
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

LARGE_INTEGER Now()
{
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    return now;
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
            readShown = readShown || (IsWindowVisible(progress.Window()) &&
                                      ChainTests::WindowTextOf(progress.Window()) == L"Reading the events");
            refused = refused || main.StatusText(0).rfind(L"Not while", 0) == 0;
        };
        ChainTests::StepDriver driver(AnalyzeWithTheKeys(main) +
                                          Steps{{"the run goes on", [&] { return progress.Running(); }},
                                                {"its progress window closes; Ctrl+S at once",
                                                 [&] {
                                                     if (progress.Running())
                                                         return false;
                                                     closed = Now();
                                                     ChainTests::PressKey('S', {VK_CONTROL});
                                                     return true;
                                                 }},
                                                {"the settings are saved",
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

// Where in the read the progress window stands: in its first pass over the samples (the
// detector's statistics, before any event), or over the events, from and below a percentage.
struct ReadPoint
{
    const char* name;
    bool events;
    LONG from;
    LONG to;
};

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
    HWND traceWindow = trace.Window();

    // The selection dragged over all but the ends of the record, and analysed: the run walks the
    // record in part, so its markers are read through the chain after the run.
    const Host::TraceLayout whole = trace.Layout();
    const RECT client = [&] {
        RECT r{};
        GetClientRect(traceWindow, &r);
        return r;
    }();
    SetForegroundWindow(main.Window());
    ChainTests::DragAt(traceWindow, POINT{whole.left + whole.width / 20, client.bottom / 2},
                       POINT{whole.left + whole.width * 19 / 20, client.bottom / 2});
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
    enum class How { Stop, Esc, CloseBox };
    const ReadPoint early{"early", false, 0, 101}, midway{"midway", true, 40, 60},
        late{"late", true, 75, 101};
    const struct
    {
        const char* name;
        How how;
        ReadPoint point;
    } cases[] = {
        {"Stop", How::Stop, early},  {"Esc", How::Esc, early},  {"the close box", How::CloseBox, early},
        {"Stop", How::Stop, midway}, {"Esc", How::Esc, midway}, {"the close box", How::CloseBox, midway},
        {"Stop", How::Stop, late},   {"Esc", How::Esc, late},   {"the close box", How::CloseBox, late},
    };
    std::vector<double> times;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.point.name);
        // A read the window showed too briefly to click in (a quick machine) is begun again.
        bool clicked = false;
        LARGE_INTEGER clickedAt{}, endedAt{};
        std::wstring clickedLine;
        for (int attempt = 0; attempt < 5 && !clicked; ++attempt) {
            trace.SetRange(0, kTicks);
            trace.Refresh();
            bool eventsShown = false;
            ChainTests::StepDriver stopping(
                Steps{{"the trace reads its markers", [&] { return trace.ReadingMarkers(); }},
                      {"clicked where the window shows the point of the read",
                       [&] {
                           if (!trace.ReadingMarkers())
                               return true; // read through before: again
                           if (!IsWindowVisible(progress.Window()))
                               return false;
                           eventsShown = eventsShown || progress.Line().rfind(L"the events", 0) == 0;
                           if (eventsShown != c.point.events || progress.Percent() < c.point.from ||
                               progress.Percent() >= c.point.to)
                               return false;
                           clickedLine = progress.Line();
                           if (c.how == How::CloseBox) {
                               const POINT box = ChainTests::CloseBoxOf(progress.Window());
                               if (box.x < 0)
                                   return false;
                               clickedAt = Now();
                               ClickOnScreen(progress.Window(), box);
                           } else if (c.how == How::Esc) {
                               clickedAt = Now();
                               ChainTests::PressKey(VK_ESCAPE);
                           } else {
                               clickedAt = Now();
                               ChainTests::ClickAt(progress.StopButton(),
                                                   ChainTests::ClientCentre(progress.StopButton()));
                           }
                           clicked = true;
                           return true;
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
            if (clicked && trace.UnreadMarkers().empty()) {
                std::printf("%s, %s: clicked at \"%ls\" as the read was through; again\n", c.name,
                            c.point.name, clickedLine.c_str());
                clicked = false;
            }
        }
        ASSERT_TRUE(clicked) << "the read showed that point in one of five reads";
        const double seconds = Seconds(clickedAt, endedAt);
        times.push_back(seconds);
        std::printf("%s, %s: clicked at \"%ls\", the read ended %.3f s later\n", c.name, c.point.name,
                    clickedLine.c_str(), seconds);

        // Stopped: what is read is the run's, the rest is said to be unread, and nothing more is
        // read while the view stays.
        const std::vector<Host::TickSpan> unread = trace.UnreadMarkers();
        ASSERT_FALSE(unread.empty()) << "the trace says where the markers are not read";
        const int32_t readTo = unread.front().from;
        EXPECT_EQ(RunEventsIn(on, 0, readTo), trace.Markers().size()) << "every event before " << readTo;
        if (c.point.events) {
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
        if (c.how == How::Stop && c.point.from >= 40)
            TestSupport::SaveShot(stopped.whole, L"LongRecordMarkersStopped");
        Host::PumpMessages();
        EXPECT_FALSE(trace.ReadingMarkers()) << "no read begins again by itself";

        // Each part drawn is read then: the start, the middle and the end of the selection.
        ExpectEveryMarkerDrawnAbout(on, spikes[spikes.size() / 10] + 1000, "the start");
        ExpectEveryMarkerDrawnAbout(on, spikes[spikes.size() / 2] + 1000, "the middle");
        ExpectEveryMarkerDrawnAbout(on, spikes[spikes.size() * 9 / 10] + 1000, "the end");
    }
    std::sort(times.begin(), times.end());
    std::printf("a click to the read's end: %.3f s at the median, %.3f s at the longest\n",
                times[times.size() / 2], times.back());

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
