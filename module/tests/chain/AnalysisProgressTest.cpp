// A long analysis in the stand-in host's main window, as a person runs and stops it: Analyze
// chosen with the mouse on a recording that takes seconds to analyse; the host's progress
// window shows and moves while the windows answer (a menu opens, with the commands that would
// start another run greyed); Stop, Esc or the main window's close box ends the run through the
// document's own stopped-run path, and a later Analyze finds every spike.
#include "module/tests/chain/HeldSpikeRecords.h"
#include "module/tests/chain/InputDriver.h"
#include "module/tests/chain/MainWindowOnHost.h"

#include "host/data/SyntheticRecording.h"
#include "host/mainwindow/ProgressWindow.h"
#include "tableview/GridPane.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Its own namespace: the other tests of the program, built with it in one unit, have helpers of
// the same names.
namespace ProgressTests {

using ChainTests::MainWindowOnHost;
using ChainTests::PumpUntil;
using Steps = std::vector<std::pair<std::string, ChainTests::StepDriver::Step>>;

// Ticks between the timer's steps are counted only while messages are routed: a loaded
// machine may take minutes over a run, and the driver gives up only after that.
constexpr int kDriverTicks = 20000;

// Spikes every 100 ms in records of 100 s, computed as they are read, so that the analysis
// takes seconds on a quiet machine and the test holds little: only the first record, which the
// trace view shows, is held as a recorded one is.
constexpr int kRecords = 8;
constexpr int32_t kRecordTicks = 1000000;

Host::SyntheticRecipe SpikeRecipe()
{
    Host::SyntheticRecipe synth;
    synth.jitter = 0.0;
    return synth;
}

Host::Recording LongRecording()
{
    return ChainTests::SpikeRecordsFirstHeld(SpikeRecipe(), kRecords, kRecordTicks);
}

// The spikes that peak inside a record, in every record.
uint64_t SpikeCount()
{
    const Host::SyntheticRecipe synth = SpikeRecipe();
    uint64_t spikes = 0;
    for (int64_t k = 0; Host::ComputedSpikeTick(synth, k) < kRecordTicks; ++k)
        ++spikes;
    return spikes * kRecords;
}

// The window as it stands painted, read from its window DC without asking it to paint first:
// what changes here, the window painted by itself, from its own message loop.
TestSupport::WindowPicture AsPainted(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    TestSupport::WindowPicture picture(r.right - r.left, r.bottom - r.top);
    const OWL::TWindowDCHandle source(GetWindowDC(window));
    const OWL::TCreatedDCHandle memory(CreateCompatibleDC(source.Get()));
    const OWL::TSavedDC saved(memory.Get());
    SelectObject(memory.Get(), picture.Bitmap());
    BitBlt(memory.Get(), 0, 0, picture.Width(), picture.Height(), source.Get(), 0, 0, SRCCOPY);
    return picture;
}

// A rectangle of a window's client area in the coordinates of its picture.
RECT InPicture(HWND window, RECT client)
{
    RECT frame{};
    GetWindowRect(window, &frame);
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -frame.left, -frame.top);
    return client;
}

// How far the bar is drawn done: the columns of its middle row in the bar's colour.
int BarDone(const TestSupport::WindowPicture& picture, const Host::ProgressWindow& progress)
{
    const RECT bar = InPicture(progress.Window(), progress.BarRect());
    int done = 0;
    for (int x = bar.left; x < bar.right; ++x)
        done += picture.Pixel(x, (bar.top + bar.bottom) / 2) == Host::kProgressBarColour ? 1 : 0;
    return done;
}

// The columns the bar is drawn done for a percentage (inside its one-pixel frame).
int BarDoneFor(const Host::ProgressWindow& progress, LONG percent)
{
    const RECT bar = progress.BarRect();
    return (bar.right - bar.left - 2) * percent / 100;
}

// Dark pixels (text, lines) of a picture in a rectangle.
int DarkIn(const TestSupport::WindowPicture& picture, const RECT& area)
{
    int dark = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = picture.Pixel(x, y);
            dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 300 ? 1 : 0;
        }
    return dark;
}

bool MenuOpen()
{
    return !ChainTests::ThreadWindowsOfClass(L"#32768").empty();
}

POINT Centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void ClickScreen(POINT at)
{
    SetCursorPos(at.x, at.y);
    INPUT steps[3]{};
    for (INPUT& step : steps)
        step.type = INPUT_MOUSE;
    steps[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    steps[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    steps[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(3, steps, sizeof(INPUT));
}

// The menu bar's Norvex entry and the position of a command in its menu.
struct MenuPlace
{
    int norvex = -1;
    HMENU popup = nullptr;
    int item = -1;
};

MenuPlace PlaceOf(Host::MainWindow& main, UINT command)
{
    MenuPlace place;
    HMENU bar = main.Menu();
    for (int i = 0; i < GetMenuItemCount(bar) && place.norvex < 0; ++i) {
        wchar_t text[32] = {};
        GetMenuStringW(bar, static_cast<UINT>(i), text, 32, MF_BYPOSITION);
        if (std::wstring(text).find(L"Norvex") != std::wstring::npos)
            place.norvex = i;
    }
    if (place.norvex < 0)
        return place;
    place.popup = GetSubMenu(bar, place.norvex);
    for (int i = 0; i < GetMenuItemCount(place.popup); ++i)
        if (GetMenuItemID(place.popup, i) == command)
            place.item = i;
    return place;
}

// Norvex clicked in the menu bar, then Analyze Channel in its menu; where the menu stood on the
// screen goes to menuRect.
Steps AnalyzeWithTheMouse(Host::MainWindow& main, RECT* menuRect = nullptr)
{
    const MenuPlace place = PlaceOf(main, main.CommandOf(L"Norvex|Analyze"));
    return {
        {"Norvex is clicked in the menu bar",
         [&main, place] {
             RECT title{};
             if (place.item < 0 ||
                 !GetMenuItemRect(main.Window(), main.Menu(), static_cast<UINT>(place.norvex), &title))
                 return false;
             ClickScreen(Centre(title));
             return true;
         }},
        {"its menu opens; Analyze Channel is clicked",
         [place, menuRect] {
             RECT entry{};
             if (!MenuOpen() || !GetMenuItemRect(nullptr, place.popup, static_cast<UINT>(place.item), &entry))
                 return false;
             if (menuRect)
                 GetWindowRect(ChainTests::ThreadWindowsOfClass(L"#32768").front(), menuRect);
             ClickScreen(Centre(entry));
             return true;
         }},
    };
}

// A rectangle of the screen as the display shows it now. Unlike a window's own picture, this
// holds what a window left there until its owner repaints: a closed menu stays on the screen
// over a window that routes no messages.
TestSupport::WindowPicture ScreenPicture(const RECT& area)
{
    TestSupport::WindowPicture picture(area.right - area.left, area.bottom - area.top);
    const OWL::TWindowDCHandle screen(GetDC(nullptr));
    const OWL::TCreatedDCHandle memory(CreateCompatibleDC(screen.Get()));
    const OWL::TSavedDC saved(memory.Get());
    SelectObject(memory.Get(), picture.Bitmap());
    BitBlt(memory.Get(), 0, 0, picture.Width(), picture.Height(), screen.Get(), area.left, area.top, SRCCOPY);
    return picture;
}

// Pixels of the screen's area that differ from the window's own picture there, but for those
// that another window covers.
int StaleOnScreen(HWND window, const RECT& area, const RECT& covered)
{
    const TestSupport::WindowPicture screen = ScreenPicture(area);
    const TestSupport::WindowPicture own = AsPainted(window);
    RECT frame{};
    GetWindowRect(window, &frame);
    int stale = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (!PtInRect(&covered, POINT{x, y}))
                stale +=
                    screen.Pixel(x - area.left, y - area.top) != own.Pixel(x - frame.left, y - frame.top);
    return stale;
}

// The run's display: the last the host's progress service opened.
const Host::ProgressLog& RunLog()
{
    return *ModuleTests::Loaded().host->GetProgress().Opened().back();
}

Steps operator+(Steps a, const Steps& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The main window over the long recording, two seconds of its first record in view.
struct LongRunWindow : MainWindowOnHost
{
    LongRunWindow() : MainWindowOnHost(LongRecording())
    {
        main->Trace().SetRange(0, 20000);
        Host::PumpMessages();
    }
};

TEST(AnalysisProgress, ALongAnalyzeShowsItsProgressAnswersAndStopsAtAClickThenAnalyzesInFull)
{
    LongRunWindow on;
    Host::MainWindow& main = *on.main;
    Host::ProgressWindow& progress = main.RunProgress();
    const UINT analyze = main.CommandOf(L"Norvex|Analyze");
    ASSERT_NE(0u, analyze);

    // What the steps saw while the run went on, asserted once it is over.
    RECT menu{};
    int staleUnderMenu = -1;
    TestSupport::WindowPicture first, later, shown;
    LONG firstPercent = -1, laterPercent = -1;
    bool analyzeGreyed = false, zoomOpen = false;
    size_t stepsAtStop = 0;
    LONG percentAtStop = -1;
    ULONGLONG runStarted = 0, stopClicked = 0, stopped = 0;
    ChainTests::StepDriver stopping(
        AnalyzeWithTheMouse(main, &menu) +
            Steps{
                {"the menu closes and the run begins",
                 [&] {
                     if (MenuOpen() || !main.Busy())
                         return false;
                     runStarted = GetTickCount64();
                     return true;
                 }},
                {"the progress window shows (the run still going on), its bar drawn as far as its percentage",
                 [&] {
                     if (!IsWindowVisible(progress.Window()) || progress.Percent() < 1)
                         return false;
                     first = AsPainted(progress.Window());
                     firstPercent = progress.Percent();
                     return true;
                 }},
                {"the bar moves on: the window repaints itself while the run goes on",
                 [&] {
                     if (progress.Percent() < firstPercent + 2)
                         return false;
                     later = AsPainted(progress.Window());
                     laterPercent = progress.Percent();
                     // Where the menu stood, the screen shows the trace again.
                     RECT covered{};
                     GetWindowRect(progress.Window(), &covered);
                     staleUnderMenu = StaleOnScreen(main.Window(), menu, covered);
                     return true;
                 }},
                {"the window answers: Alt+N opens the Norvex menu",
                 [&] {
                     ChainTests::PressKey('N', {VK_MENU});
                     return true;
                 }},
                {"Analyze is greyed in it, Zoom In is not; Escape closes it",
                 [&] {
                     if (!MenuOpen())
                         return false;
                     analyzeGreyed = (GetMenuState(main.Menu(), analyze, MF_BYCOMMAND) & MF_GRAYED) != 0;
                     zoomOpen =
                         !(GetMenuState(main.Menu(), Host::MainWindow::kCmdZoomIn, MF_BYCOMMAND) & MF_GRAYED);
                     ChainTests::PressKey(VK_ESCAPE);
                     ChainTests::PressKey(VK_ESCAPE);
                     return true;
                 }},
                {"the menu has closed; the progress is pictured over the main window",
                 [&] {
                     if (MenuOpen() || !main.Busy())
                         return false;
                     shown = TestSupport::CaptureWindows({main.Window(), progress.Window()});
                     return true;
                 }},
                {"Stop is clicked",
                 [&] {
                     stepsAtStop = RunLog().steps.size();
                     percentAtStop = RunLog().steps.back();
                     stopClicked = GetTickCount64();
                     ChainTests::ClickAt(progress.StopButton(),
                                         ChainTests::ClientCentre(progress.StopButton()));
                     return true;
                 }},
                {"the run has stopped",
                 [&] {
                     if (main.Busy())
                         return false;
                     stopped = GetTickCount64();
                     return true;
                 }},
            },
        kDriverTicks);
    stopping.RunUntilDone();
    ASSERT_TRUE(stopping.Done()) << "stuck at: " << stopping.Stuck();

    // The bar as the window painted it, first and a little later: drawn as far as the percentage
    // it shows, and further the second time.
    EXPECT_NEAR(BarDoneFor(progress, firstPercent), BarDone(first, progress), 1);
    EXPECT_NEAR(BarDoneFor(progress, laterPercent), BarDone(later, progress), 1);
    EXPECT_GT(BarDone(later, progress), BarDone(first, progress));
    EXPECT_GT(menu.bottom - menu.top, 50) << "the menu was seen open";
    EXPECT_EQ(0, staleUnderMenu) << "pixels of the closed menu left on the screen over the trace";
    EXPECT_TRUE(analyzeGreyed) << "no second run while one goes on";
    EXPECT_TRUE(zoomOpen) << "what only changes the trace view's span stays";

    // The picture: the progress window over the middle of the main window, its caption the
    // display's title, its line, bar and Stop drawn.
    TestSupport::SaveShot(shown, L"AnalysisProgressRunning");
    RECT mainRect{}, progressRect{};
    GetWindowRect(main.Window(), &mainRect);
    GetWindowRect(progress.Window(), &progressRect);
    EXPECT_TRUE(PtInRect(&mainRect, Centre(progressRect))) << "over the main window";
    const POINT origin{std::min(mainRect.left, progressRect.left), std::min(mainRect.top, progressRect.top)};
    const auto inShown = [&](RECT r) {
        r = InPicture(progress.Window(), r);
        OffsetRect(&r, progressRect.left - origin.x, progressRect.top - origin.y);
        return r;
    };
    const RECT bar = inShown(progress.BarRect());
    const int inBar = ChainTests::CountColour(shown, bar, Host::kProgressBarColour);
    EXPECT_GT(inBar, 0) << "the bar's done part shows";
    EXPECT_LT(inBar, (bar.right - bar.left) * (bar.bottom - bar.top) / 2) << "and less than half is done";
    EXPECT_GT(DarkIn(shown, inShown(RECT{0, 0, progress.BarRect().right, progress.BarRect().top})), 40)
        << "the line above the bar (\"Block 2: 12 %\")";
    RECT stop{};
    GetWindowRect(progress.StopButton(), &stop);
    OffsetRect(&stop, -origin.x, -origin.y);
    EXPECT_GT(DarkIn(shown, stop), 40) << "the Stop button's frame and text";
    EXPECT_EQ(L"Stop", ChainTests::WindowTextOf(progress.StopButton()));
    EXPECT_EQ(L"Processing", ChainTests::WindowTextOf(progress.Window()));

    // Stopped through the document's stopped-run path at the step the click was routed in: the
    // display answered "stop", the results are cleared, and the status bar says where it stopped
    // and that nothing was kept. The run went on only while the click made its way to the window
    // (at the pace of the run itself: none of it on a machine at its usual load, a few steps when
    // the display's server is starved): at most a twentieth of the region, under a second of
    // this run at a quiet machine's pace.
    const Host::ProgressLog& stoppedRun = RunLog();
    EXPECT_TRUE(stoppedRun.stopped);
    EXPECT_FALSE(stoppedRun.open);
    EXPECT_FALSE(IsWindowVisible(progress.Window()));
    EXPECT_LE(stoppedRun.steps.back() - percentAtStop, 5)
        << "the run went on from " << percentAtStop << " % to " << stoppedRun.steps.back() << " %";
    EXPECT_LT(stoppedRun.steps.back(), 100);
    EXPECT_EQ(0u, on.Runner().GetEventCount());
    EXPECT_TRUE(main.Trace().Markers().empty());
    const std::wstring told = Host::AnalysisStoppedText(stoppedRun.steps.back(), stoppedRun.texts.Last());
    EXPECT_TRUE(PumpUntil(main, [&] { return main.StatusText(0) == told; }))
        << testing::PrintToString(main.StatusText(0));
    // As the window shows it: the whole sentence in the status bar, the trace without markers.
    HWND status = FindWindowExW(main.Window(), nullptr, STATUSCLASSNAMEW, nullptr);
    const TestSupport::WindowPicture after = TestSupport::CaptureWindow(main.Window());
    TestSupport::SaveShot(after, L"AnalysisProgressStopped");
    RECT part{};
    SendMessageW(status, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    InflateRect(&part, -2, -2);
    const RECT partInPicture = InPicture(status, part);
    EXPECT_GT(DarkIn(after, partInPicture), 300) << "the sentence is drawn";
    EXPECT_GT(partInPicture.bottom - partInPicture.top, 20) << "on two lines, where one would cut it";
    EXPECT_FALSE(IsWindowVisible(progress.Window()));
    std::printf(
        "Analyze to Stop: %llu ms; Stop to stopped: %llu ms; steps after the click: %zu, %ld %% to %ld %%\n",
        stopClicked - runStarted, stopped - stopClicked, stoppedRun.steps.size() - stepsAtStop, percentAtStop,
        stoppedRun.steps.back());

    // Analyze again: it runs to its end and finds every spike.
    ULONGLONG fullStart = 0;
    ChainTests::StepDriver again(AnalyzeWithTheMouse(main) +
                                     Steps{{"the run begins",
                                            [&] {
                                                if (!main.Busy())
                                                    return false;
                                                fullStart = GetTickCount64();
                                                return true;
                                            }},
                                           {"the run is over", [&] { return !main.Busy(); }}},
                                 kDriverTicks);
    again.RunUntilDone();
    ASSERT_TRUE(again.Done()) << "stuck at: " << again.Stuck();
    std::printf("the whole run: %llu ms\n", GetTickCount64() - fullStart);
    const Host::ProgressLog& full = RunLog();
    EXPECT_FALSE(full.stopped);
    EXPECT_EQ(100, full.steps.back());
    EXPECT_EQ(SpikeCount(), on.Runner().GetEventCount());
    const std::wstring found = Host::AnalysisResultText(static_cast<size_t>(SpikeCount()));
    EXPECT_TRUE(PumpUntil(main, [&] { return main.StatusText(0) == found; }))
        << testing::PrintToString(main.StatusText(0));
    EXPECT_FALSE(main.Trace().Markers().empty()) << "the peaks are marked";
}

TEST(AnalysisProgress, EscStopsTheRunAndTheCloseBoxStopsItBeforeTheWindowCloses)
{
    const struct
    {
        const char* name;
        bool close;
    } cases[] = {{"Esc", false}, {"the main window's close box", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LongRunWindow on;
        ChainTests::OpenViews views(on);
        Host::MainWindow& main = *on.main;
        HWND window = main.Window();
        Host::ProgressWindow& progress = main.RunProgress();
        bool viewsRefused = false;
        ChainTests::StepDriver driver(
            AnalyzeWithTheMouse(main) +
                Steps{
                    {"the progress window shows; the views take no input while the run goes on",
                     [&] {
                         if (!IsWindowVisible(progress.Window()))
                             return false;
                         viewsRefused =
                             !IsWindowEnabled(views.analysisSite) && !IsWindowEnabled(views.tableSite);
                         return true;
                     }},
                    {c.close ? "the close box is clicked" : "Esc is pressed",
                     [&] {
                         if (c.close) {
                             const POINT box = ChainTests::CloseBoxOf(window);
                             if (box.x < 0)
                                 return false;
                             ClickScreen(box);
                         } else {
                             ChainTests::PressKey(VK_ESCAPE);
                         }
                         return true;
                     }},
                    {"the run has stopped", [&] { return !IsWindow(window) || !main.Busy(); }},
                    {"the window is gone, or stays for Esc", [&] { return !c.close || IsWindow(window); }},
                },
            kDriverTicks);
        // The window's end ends the loop (its WM_QUIT) before the last step is asked.
        driver.RunUntilDone();
        EXPECT_TRUE(viewsRefused);
        const Host::ProgressLog& run = RunLog();
        EXPECT_TRUE(run.stopped);
        EXPECT_FALSE(run.open);
        EXPECT_LT(run.steps.back(), 100);
        EXPECT_EQ(0u, on.Runner().GetEventCount());
        if (c.close) {
            EXPECT_FALSE(IsWindow(window)) << "closed once the run had stopped";
            continue;
        }
        ASSERT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
        const std::wstring told = Host::AnalysisStoppedText(run.steps.back(), run.texts.Last());
        EXPECT_TRUE(PumpUntil(main, [&] { return main.StatusText(0) == told; }))
            << testing::PrintToString(main.StatusText(0));
        EXPECT_TRUE(IsWindowEnabled(views.analysisSite) && IsWindowEnabled(views.tableSite))
            << "the views take input again";
    }
}

// One long record, held as a recorded one is: its first pass (the detector's statistics of the
// whole record) comes before the run's first step, and lasts longer than the progress window
// takes to show: at 200 M samples a second, a quick machine's pace over samples in memory, about
// half a second longer.
constexpr int32_t kLongTicks = 96000000;

Host::Recording OneLongRecord()
{
    Host::SyntheticRecipe synth = SpikeRecipe();
    const Host::Recording computed = Host::ComputedSpikeRecording(synth, kLongTicks);
    Host::Recording held;
    held.channels = computed.channels;
    Host::Record& record = held.AddRecord(1.0 / synth.sampleRate, 0.0);
    record.samples[0].resize(static_cast<size_t>(kLongTicks));
    computed.records[0]->ReadSamples(0, 0, kLongTicks, record.samples[0].data());
    return held;
}

// Which piece of the run the progress window shows: the pass over the samples before the run's
// first step, or the walk over the events (its own steps).
enum class Piece { None, FirstPass, Walk };

Piece PieceShown(const Host::ProgressWindow& progress)
{
    const std::wstring line = progress.Line();
    if (line.rfind(L"Block ", 0) == 0 && line.find(L", reading the samples") != std::wstring::npos)
        return Piece::FirstPass;
    if (line.rfind(L"Block ", 0) == 0 && line.find(L',') == std::wstring::npos)
        return Piece::Walk;
    return Piece::None;
}

// A colour the trace view never draws, scribbled over its middle (as a window moved away leaves
// its picture there) and the view told to paint again.
constexpr COLORREF kScribble = RGB(255, 0, 255);

RECT Scribble(HWND trace)
{
    RECT client{};
    GetClientRect(trace, &client);
    const RECT area{client.right / 4, client.bottom / 4, client.right * 3 / 4, client.bottom * 3 / 4};
    {
        const OWL::TWindowDCHandle dc(GetDC(trace));
        const OWL::TGdiHandle<HBRUSH> brush(CreateSolidBrush(kScribble));
        FillRect(dc.Get(), &area, brush.Get());
    }
    InvalidateRect(trace, &area, FALSE);
    return area;
}

// The scribble's pixels the window shows now.
int ScribbleLeft(HWND trace, const RECT& area)
{
    return ChainTests::CountColour(AsPainted(trace), InPicture(trace, area), kScribble);
}

// What a piece of the run showed: the bar as painted at two answers, and whether the trace
// painted over a scribble while the piece went on.
struct PieceSeen
{
    int firstBar = -1;
    int laterBar = -1;
    LONG firstPercent = -1;
    LONG laterPercent = -1;
    bool scribbled = false;
    RECT scribble{};
    int scribbleBefore = 0;
    bool repainted = false;
    int answers = 0;
    LONG lastPercent = -1;

    // One answer seen while the piece is shown: the bar as painted, and the trace's scribble
    // made at the first answer and looked for at the later ones.
    void Answered(const Host::ProgressWindow& progress, HWND trace)
    {
        ++answers;
        lastPercent = progress.Percent();
        const int bar = BarDone(AsPainted(progress.Window()), progress);
        if (firstBar < 0) {
            firstBar = bar;
            firstPercent = progress.Percent();
        } else if (laterBar < 0 && progress.Percent() > firstPercent + 2) {
            laterBar = bar;
            laterPercent = progress.Percent();
        }
        if (!scribbled) {
            scribble = Scribble(trace);
            scribbleBefore = ScribbleLeft(trace, scribble);
            scribbled = true;
        } else if (!repainted) {
            repainted = ScribbleLeft(trace, scribble) == 0;
        }
    }
    // The bar was painted as far as the window said, further at a later answer, and the trace
    // painted over the scribble meanwhile.
    void ExpectMovedAndRepainted(const Host::ProgressWindow& progress) const
    {
        EXPECT_NEAR(BarDoneFor(progress, firstPercent), firstBar, 1);
        ASSERT_GE(laterBar, 0) << "a later answer with the bar further than " << firstPercent << " % ("
                               << answers << " answers seen, the last at " << lastPercent << " %)";
        EXPECT_NEAR(BarDoneFor(progress, laterPercent), laterBar, 1);
        EXPECT_GT(laterBar, firstBar);
        EXPECT_GT(scribbleBefore, 100) << "the scribble was seen on the screen";
        EXPECT_TRUE(repainted) << "the trace painted over it while the piece went on";
    }
};

// Stop clicked in the progress window, or its close box; false while the close box is not to
// be found.
bool ClickToStop(const Host::ProgressWindow& progress, bool closeBox)
{
    if (!closeBox) {
        ChainTests::ClickAt(progress.StopButton(), ChainTests::ClientCentre(progress.StopButton()));
        return true;
    }
    const POINT box = ChainTests::CloseBoxOf(progress.Window());
    if (box.x < 0)
        return false;
    ClickScreen(box);
    return true;
}

TEST(AnalysisProgress, OneLongRecordAnswersInEachPieceOfTheRunAndStopsAtEveryClick)
{
    MainWindowOnHost on(OneLongRecord());
    on.SetType(NX::Doc::kGeneralUnstimulated);
    Host::MainWindow& main = *on.main;
    main.Trace().SetRange(0, 20000);
    Host::PumpMessages();
    Host::ProgressWindow& progress = main.RunProgress();
    HWND trace = main.Trace().Window();

    // A whole run: in each piece the bar is painted further at a later answer, and the trace
    // paints over what was left on the screen.
    std::map<Piece, PieceSeen> seen;
    const auto watch = [&] {
        const Piece piece = PieceShown(progress);
        if (piece == Piece::None || !IsWindowVisible(progress.Window()))
            return;
        seen[piece].Answered(progress, trace);
    };
    // The window shows half a second into the run: on a quick machine the first pass may be
    // nearly through by then, and a run that showed it at one answer only is run again.
    for (int run = 0; run < 6; ++run) {
        seen.erase(Piece::FirstPass);
        ChainTests::StepDriver whole(AnalyzeWithTheMouse(main) +
                                         Steps{{"the run begins", [&] { return main.Busy(); }},
                                               {"the run is over",
                                                [&] {
                                                    watch();
                                                    return !main.Busy() && !progress.Running();
                                                }}},
                                     kDriverTicks);
        whole.RunUntilDone();
        ASSERT_TRUE(whole.Done()) << "stuck at: " << whole.Stuck();
        EXPECT_FALSE(RunLog().stopped);
        if (seen.count(Piece::FirstPass) && seen[Piece::FirstPass].answers > 1 &&
            seen[Piece::FirstPass].lastPercent > seen[Piece::FirstPass].firstPercent + 2)
            break;
    }
    uint64_t spikes = 0;
    while (Host::ComputedSpikeTick(SpikeRecipe(), static_cast<int64_t>(spikes)) < kLongTicks)
        ++spikes;
    EXPECT_EQ(spikes, on.Runner().GetEventCount()) << "a spike every 100 ms, each found";
    for (const auto& [piece, name] : {std::pair{Piece::FirstPass, "the first pass over the samples"},
                                      std::pair{Piece::Walk, "the walk over the events"}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(seen.count(piece)) << "the progress window showed it";
        seen[piece].ExpectMovedAndRepainted(progress);
    }

    // Stop and the progress window's close box, clicked early (in the first pass), midway and
    // late in the walk: each stops the run, which says so. Stopped in the first pass, the pass
    // reads no further: the run does not read the rest of the record before it ends.
    const struct
    {
        const char* name;
        bool closeBox;
        Piece piece;
        LONG from; // the percentage the window shows at least
        LONG to;   // and below
    } cases[] = {
        {"Stop, in the first pass", false, Piece::FirstPass, 0, 90},
        {"the close box, in the first pass", true, Piece::FirstPass, 0, 90},
        {"Stop, midway through the walk", false, Piece::Walk, 40, 101},
        {"the close box, midway through the walk", true, Piece::Walk, 40, 101},
        {"Stop, late in the walk", false, Piece::Walk, 75, 101},
        {"the close box, late in the walk", true, Piece::Walk, 75, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Piece clickedIn = Piece::None;
        LONG clickedAt = -1;
        ULONGLONG clickTime = 0, endTime = 0;
        Host::MessageBoxAnswerer& boxes = ModuleTests::Loaded().host->GetMessageBoxes();
        boxes.Clear();
        // The window shows half a second into the run: on a quick machine the first pass may be
        // through before it does, and a run that ended without the click is run again.
        for (int attempt = 0; attempt < 5 && clickedIn == Piece::None; ++attempt) {
            ChainTests::StepDriver stopping(
                AnalyzeWithTheMouse(main) +
                    Steps{{"the run begins", [&] { return main.Busy(); }},
                          {"clicked where the window shows the piece",
                           [&] {
                               if (!progress.Running())
                                   return true; // over before the click: again
                               if (!IsWindowVisible(progress.Window()) || PieceShown(progress) != c.piece ||
                                   progress.Percent() < c.from || progress.Percent() >= c.to)
                                   return false;
                               clickedIn = c.piece;
                               clickedAt = progress.Percent();
                               clickTime = GetTickCount64();
                               return ClickToStop(progress, c.closeBox);
                           }},
                          {"the click is heard",
                           [&] { return progress.StopRequested() || !progress.Running(); }},
                          {"the run has stopped",
                           [&] {
                               if (main.Busy() || progress.Running())
                                   return false;
                               endTime = GetTickCount64();
                               return true;
                           }}},
                kDriverTicks);
            stopping.RunUntilDone();
            ASSERT_TRUE(stopping.Done()) << "stuck at: " << stopping.Stuck();
        }
        EXPECT_EQ(c.piece, clickedIn);
        const Host::ProgressLog& run = RunLog();
        EXPECT_TRUE(run.stopped) << "clicked at " << clickedAt << " %";
        EXPECT_FALSE(run.open);
        EXPECT_LT(run.steps.back(), 100);
        EXPECT_EQ(0u, on.Runner().GetEventCount());
        // Its reads cut short, the run met no failure: it says nothing but that it stopped.
        EXPECT_TRUE(boxes.Boxes().empty())
            << testing::PrintToString(boxes.Boxes().empty() ? std::wstring() : boxes.Boxes()[0].text);
        if (c.piece == Piece::FirstPass) {
            EXPECT_GE(run.pieceAfterStop, clickedAt) << "the pass heard the stop after the click";
            EXPECT_LT(run.pieceAfterStop, 100) << "and read no further; clicked at " << clickedAt << " %";
        }
        std::printf(
            "%s: clicked at %ld %%, the pass heard it at %ld %%, the run ended %llu ms after the click\n",
            c.name, clickedAt, run.pieceAfterStop, endTime - clickTime);
        const std::wstring told = Host::AnalysisStoppedText(run.steps.back(), run.texts.Last());
        EXPECT_TRUE(PumpUntil(main, [&] { return main.StatusText(0) == told; }))
            << testing::PrintToString(main.StatusText(0));
    }

    // The stops are the stopped runs' own: the next run reads the whole record and finds every
    // spike again.
    ChainTests::StepDriver again(
        AnalyzeWithTheMouse(main) +
            Steps{{"the run begins", [&] { return main.Busy(); }},
                  {"the run is over", [&] { return !main.Busy() && !progress.Running(); }}},
        kDriverTicks);
    again.RunUntilDone();
    ASSERT_TRUE(again.Done()) << "stuck at: " << again.Stuck();
    EXPECT_FALSE(RunLog().stopped);
    EXPECT_EQ(-1, RunLog().pieceAfterStop);
    EXPECT_EQ(spikes, on.Runner().GetEventCount());
}

// Records of 100 s at 10 kHz with about 25,000 action potentials each: the Table View's
// refresh at the run's end (its summary over every row) is a piece of the run of its own.
Host::Recording ManyEventRecords()
{
    Host::SyntheticRecipe synth;
    synth.records = 8;
    synth.recordSeconds = 100.0;
    synth.eventRate = 250.0;
    synth.jitter = 0.3;
    synth.noiseRms = 0.0005;
    return Host::GenerateSynthetic(synth).recording;
}

bool RefreshShown(const Host::ProgressWindow& progress)
{
    return progress.Line().rfind(L"Updating Views", 0) == 0;
}

TEST(AnalysisProgress, TheTableViewsRefreshOfManyRowsStepsTheBarAnswersAndStopsAtAClick)
{
    MainWindowOnHost on(ManyEventRecords());
    on.Settings().SetBool(NX::Doc::Id::kShowSummary, true);
    ChainTests::OpenViews views(on);
    Host::MainWindow& main = *on.main;
    Host::ProgressWindow& progress = main.RunProgress();
    HWND trace = main.Trace().Window();

    // While the views refresh, the bar is painted further at a later answer, and the trace
    // paints over what was left on the screen.
    PieceSeen s;
    ChainTests::StepDriver whole(AnalyzeWithTheMouse(main) +
                                     Steps{{"the run begins", [&] { return main.Busy(); }},
                                           {"the run is over",
                                            [&] {
                                                if (RefreshShown(progress) &&
                                                    IsWindowVisible(progress.Window()))
                                                    s.Answered(progress, trace);
                                                return !main.Busy() && !progress.Running();
                                            }}},
                                 kDriverTicks);
    whole.RunUntilDone();
    ASSERT_TRUE(whole.Done()) << "stuck at: " << whole.Stuck();
    EXPECT_FALSE(RunLog().stopped);
    const uint64_t events = on.Runner().GetEventCount();
    EXPECT_GT(events, 150000u);
    EXPECT_EQ(static_cast<int32_t>(events), views.Grid().GetPane().GetRowCount()) << "a row per event";
    ASSERT_GE(s.firstBar, 0) << "the progress window showed the refresh";
    s.ExpectMovedAndRepainted(progress);

    // Stop and the close box, clicked while the views refresh, stop the run: it keeps none of
    // its results and says so.
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "the close box" : "Stop");
        LONG clickedAt = -1;
        ChainTests::StepDriver stopping(
            AnalyzeWithTheMouse(main) +
                Steps{{"the run begins", [&] { return main.Busy(); }},
                      {"clicked while the views refresh",
                       [&] {
                           if (!IsWindowVisible(progress.Window()) || !RefreshShown(progress))
                               return false;
                           clickedAt = progress.Percent();
                           return ClickToStop(progress, closeBox);
                       }},
                      {"the run has stopped", [&] { return !main.Busy() && !progress.Running(); }}},
            kDriverTicks);
        stopping.RunUntilDone();
        ASSERT_TRUE(stopping.Done()) << "stuck at: " << stopping.Stuck();
        const Host::ProgressLog& run = RunLog();
        EXPECT_TRUE(run.stopped) << "clicked at " << clickedAt << " %";
        EXPECT_EQ(L"Updating Views", run.texts.Last());
        EXPECT_LT(run.steps.back(), 100);
        EXPECT_EQ(0u, on.Runner().GetEventCount());
        EXPECT_TRUE(PumpUntil(main, [&] { return views.Grid().GetPane().GetRowCount() == 0; }))
            << "an empty Table View";
        const std::wstring told = Host::AnalysisStoppedText(run.steps.back(), run.texts.Last());
        EXPECT_TRUE(PumpUntil(main, [&] { return main.StatusText(0) == told; }))
            << testing::PrintToString(main.StatusText(0));
    }
}

} // namespace ProgressTests
