// The stand-in host's windows as a person drives them: clicks and keys through the system's
// input queue, never a message handed to a window. The Analysis View steps its events with its
// keys after a click on its plot, its scroll bar or its caption; Print and Copy act on the view
// clicked last; the status bar tells what an analysis found whatever started it and keeps it
// under the pointer's passing hints; the views stand beside the main window and stay in front
// of it, but never in front of a dialog that is open; and the status text stays whole in a narrow
// main window.
#include "module/tests/chain/InputDriver.h"
#include "module/tests/chain/MainWindowOnHost.h"

#include "base/tests/support/ClipboardTurn.h"
#include "tableview/GridPane.h"
#include "views/AnalysisPlot.h"
#include "views/AnalysisScrollBar.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using ChainTests::MainWindowOnHost;
using ChainTests::OpenViews;
using ChainTests::PumpUntil;

// The pointer moved to a point of a window's client area, no button pressed.
void MoveTo(HWND window, POINT at)
{
    ClientToScreen(window, &at);
    SetCursorPos(at.x, at.y);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;
    SendInput(1, &move, sizeof move);
}

// A click at a point of the screen.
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

POINT Centre(const RECT& r)
{
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

bool MenuOpen()
{
    return !ChainTests::ThreadWindowsOfClass(L"#32768").empty();
}

// A point of the screen as a point of the window's client area (left of or above it for its frame).
POINT ClientPoint(HWND window, POINT screen)
{
    ScreenToClient(window, &screen);
    return screen;
}

// The top-level window that a click at this point of the screen reaches.
HWND TopWindowAt(POINT screen)
{
    return GetAncestor(WindowFromPoint(screen), GA_ROOT);
}

// A point on the caption of a window, in its client coordinates: a third along, half way down.
POINT CaptionPoint(HWND window)
{
    TITLEBARINFO title{};
    title.cbSize = sizeof title;
    GetTitleBarInfo(window, &title);
    const RECT& bar = title.rcTitleBar;
    return ClientPoint(window, POINT{bar.left + (bar.right - bar.left) / 3, (bar.top + bar.bottom) / 2});
}

// A point of the trace band between two markers, where the pointer has nothing to say.
POINT EmptyTracePoint(Host::TraceView& trace, size_t after)
{
    const std::vector<Host::TraceMarker> markers = trace.Markers();
    const RECT band = Host::ChannelBand(trace.Layout(), 0);
    const int x = after + 1 < markers.size()
                      ? (trace.MarkerX(markers[after]) + trace.MarkerX(markers[after + 1])) / 2
                      : band.left + 5;
    return POINT{x, (band.top + band.bottom) / 2};
}

// Dark pixels (text) of a picture in a rectangle.
int DarkIn(const TestSupport::WindowPicture& picture, const RECT& area)
{
    int dark = 0;
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, picture.Height()); ++y)
        for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, picture.Width()); ++x) {
            const COLORREF c = picture.Pixel(x, y);
            dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 300 ? 1 : 0;
        }
    return dark;
}

// Pixels of a picture whose colour is clearly not grey (a plotted trace or marker, not text).
int ColouredIn(const TestSupport::WindowPicture& picture)
{
    int coloured = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const COLORREF c = picture.Pixel(x, y);
            const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 60 ? 1 : 0;
        }
    return coloured;
}

TEST(MainWindowInput, TheAnalysisViewStepsEventsWithItsKeysAfterAClickOnItsPlotScrollBarOrCaption)
{
    MainWindowOnHost on;
    on.Menu(L"Norvex|Analyze");
    const uint64_t n = on.Runner().GetEventCount();
    ASSERT_GT(n, 5u);
    OpenViews views(on);
    Host::MainWindow& main = *on.main;
    Host::TraceView& trace = main.Trace();
    HWND site = views.analysisSite;
    HWND graph = views.analysis->GetPlot()->GetGraph()->GetHandle();
    HWND bar = views.analysis->GetScrollBar()->GetHandle();
    const struct
    {
        const char* name;
        HWND window;
        POINT at;
    } targets[] = {
        {"its plot", graph, ChainTests::ClientCentre(graph)},
        {"its scroll bar", bar, ChainTests::ClientCentre(bar)},
        {"its caption", site, CaptionPoint(site)},
    };
    const struct
    {
        WORD key;
        const char* name;
        uint64_t event;
    } keys[] = {
        {VK_HOME, "Home", 0},   {VK_RIGHT, "Right", 1},   {VK_NEXT, "Page Down", 3},
        {VK_END, "End", n - 1}, {VK_LEFT, "Left", n - 2}, {VK_PRIOR, "Page Up", n - 4},
    };
    TestSupport::WindowPicture first, last;
    for (const auto& target : targets) {
        SCOPED_TRACE(target.name);
        // The keys are the main window's first: a click on its trace.
        ChainTests::ClickAt(trace.Window(), EmptyTracePoint(trace, 0));
        ASSERT_TRUE(PumpUntil(
            main, [&] { return GetForegroundWindow() == main.Window() && GetFocus() == trace.Window(); }));
        ChainTests::ClickAt(target.window, target.at);
        ASSERT_TRUE(PumpUntil(main, [&] {
            return GetForegroundWindow() == site && IsChild(site, GetFocus());
        })) << "the click brings the view forward and gives it the keys";
        for (const auto& key : keys) {
            ChainTests::PressKey(key.key);
            ASSERT_TRUE(PumpUntil(main, [&] { return on.Doc().GetCurrentEvent() == key.event; }))
                << key.name << " makes event " << key.event + 1 << " current; it is "
                << on.Doc().GetCurrentEvent() + 1;
            if (target.window == graph && key.key == VK_HOME)
                first = TestSupport::CaptureWindow(site);
            if (target.window == graph && key.key == VK_END)
                last = TestSupport::CaptureWindow(site);
        }
    }
    // What the user reads under the plot: the event's number, which the keys changed.
    TestSupport::SaveShot(first, L"MainWindowInputAnalysisHome");
    TestSupport::SaveShot(last, L"MainWindowInputAnalysisEnd");
    ASSERT_EQ(first.Width(), last.Width());
    RECT client{};
    GetClientRect(site, &client);
    RECT gadgets{}, frame{};
    GetWindowRect(site, &frame);
    POINT origin{0, 0};
    ClientToScreen(site, &origin);
    // The gadget bar: the view's bottom 20 pixels.
    gadgets = RECT{origin.x - frame.left, origin.y - frame.top + client.bottom - 20,
                   origin.x - frame.left + client.right, origin.y - frame.top + client.bottom};
    int changed = 0;
    for (int y = gadgets.top; y < gadgets.bottom; ++y)
        for (int x = gadgets.left; x < gadgets.right; ++x)
            changed += first.Pixel(x, y) != last.Pixel(x, y) ? 1 : 0;
    EXPECT_GT(DarkIn(last, gadgets), 30) << "the status text is drawn";
    EXPECT_GT(changed, 10) << "\"Event 1 of\" became \"Event " << n << " of\"";
    EXPECT_NE(std::wstring::npos, views.analysis->GetStatusText().find(L"Event " + std::to_wstring(n - 3)));
}

// Renders an enhanced metafile from the clipboard into a picture; empty when there is none.
TestSupport::WindowPicture PictureOfClipboardMetafile()
{
    TestSupport::WindowPicture picture;
    if (!OpenClipboard(nullptr))
        return picture;
    if (HENHMETAFILE metafile = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE))) {
        ENHMETAHEADER header{};
        GetEnhMetaFileHeader(metafile, sizeof header, &header);
        const int width = std::clamp<int>(header.rclBounds.right - header.rclBounds.left + 1, 1, 2000);
        const int height = std::clamp<int>(header.rclBounds.bottom - header.rclBounds.top + 1, 1, 2000);
        picture = TestSupport::WindowPicture(width, height);
        const OWL::TCreatedDCHandle dc(CreateCompatibleDC(nullptr));
        const HGDIOBJ old = SelectObject(dc.Get(), picture.Bitmap());
        const RECT all{0, 0, width, height};
        FillRect(dc.Get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        PlayEnhMetaFile(dc.Get(), metafile, &all);
        SelectObject(dc.Get(), old);
    }
    CloseClipboard();
    return picture;
}

TEST(MainWindowInput, PrintAndCopyActOnTheViewClickedLast)
{
    const TestSupport::ClipboardTurn clipboardTurn;
    MainWindowOnHost on;
    on.Menu(L"Norvex|Analyze");
    OpenViews views(on);
    Host::MainWindow& main = *on.main;
    Host::PrintService& printer = ModuleTests::Loaded().host->GetPrintService();
    printer.ClearJobs();
    HWND grid = views.Grid().GetPane().GetHandle();
    OWL::TRect cell;
    ASSERT_TRUE(views.Grid().GetPane().GetCellRect(1, 1, cell));
    const POINT row{(cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2};
    HWND graph = views.analysis->GetPlot()->GetGraph()->GetHandle();
    const struct
    {
        const char* name;
        HWND site;
        HWND clicked;
        POINT at;
        UINT copied;            // the format Copy puts on the clipboard
        UINT notCopied;         // the other view's
        const wchar_t* printed; // the end of the printout's title
    } cases[] = {
        {"the Table View", views.tableSite, grid, row, CF_UNICODETEXT, CF_ENHMETAFILE,
         L": Norvex Table View"},
        {"the Analysis View", views.analysisSite, graph, ChainTests::ClientCentre(graph), CF_ENHMETAFILE,
         CF_UNICODETEXT, L": Norvex View"},
        {"the Table View again", views.tableSite, grid, row, CF_UNICODETEXT, CF_ENHMETAFILE,
         L": Norvex Table View"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChainTests::ClickAt(c.clicked, c.at);
        ASSERT_TRUE(PumpUntil(main, [&] { return GetForegroundWindow() == c.site; }));
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
        ChainTests::PressKey('C', {VK_CONTROL});
        ASSERT_TRUE(PumpUntil(main, [&] { return IsClipboardFormatAvailable(c.copied) != FALSE; }));
        EXPECT_FALSE(IsClipboardFormatAvailable(c.notCopied)) << "nothing of the other view";
        if (c.copied == CF_ENHMETAFILE) {
            // Pasted, it is the event's plot: the trace in its colour.
            const TestSupport::WindowPicture pasted = PictureOfClipboardMetafile();
            TestSupport::SaveShot(pasted, L"MainWindowInputCopiedAnalysis");
            EXPECT_GT(ColouredIn(pasted), 50);
        }

        const size_t jobs = printer.Jobs().size();
        ChainTests::PressKey('P', {VK_CONTROL});
        ASSERT_TRUE(PumpUntil(main, [&] { return printer.Jobs().size() > jobs; }));
        const std::wstring title = printer.Jobs()[jobs].title;
        const std::wstring end = c.printed;
        EXPECT_TRUE(title.size() >= end.size() &&
                    title.compare(title.size() - end.size(), end.size(), end) == 0)
            << testing::PrintToString(title);
        // The page shown: the Analysis View's plot in colour, the Table View's rows in black.
        Host::PrintoutWindow* printout = main.Printout();
        ASSERT_NE(nullptr, printout);
        RedrawWindow(printout->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const TestSupport::WindowPicture page = TestSupport::CaptureWindow(printout->Window());
        TestSupport::SaveShot(page, c.copied == CF_ENHMETAFILE ? L"MainWindowInputPrintedAnalysis"
                                                               : L"MainWindowInputPrintedTable");
        if (c.copied == CF_ENHMETAFILE) {
            EXPECT_GT(ColouredIn(page), 50) << "the plot";
        } else {
            EXPECT_GT(ChainTests::CountDarkPixels(page), 200) << "the rows' text";
        }
    }
}

// The settings dialog opened from the Norvex menu with the keys, a minimum peak height typed on
// its Detector page, OK clicked.
std::vector<std::pair<std::string, ChainTests::StepDriver::Step>>
SettingsFromTheMenuSteps(Host::MainWindow& main, const std::wstring& height)
{
    return ChainTests::Join(
        ChainTests::Join({{"the trace is clicked",
                           [&main] {
                               ChainTests::ClickAt(main.Trace().Window(), EmptyTracePoint(main.Trace(), 0));
                               return true;
                           }}},
                         // The keys go to the main window once it is in front.
                         ChainTests::MenuCommandSteps(
                             "Norvex", 'N', "Settings...", 'S', "the settings dialog opens",
                             [] { return ChainTests::FindDialogWith(L"Norvex Settings") != nullptr; },
                             [&main] { return !main.Busy() && GetForegroundWindow() == main.Window(); })),
        ChainTests::SettingsHeightSteps(height));
}

// The status bar's first part as the screen shows it, and how much text is drawn in it.
int StatusTextInk(Host::MainWindow& main, const wchar_t* shot)
{
    HWND status = FindWindowExW(main.Window(), nullptr, STATUSCLASSNAMEW, nullptr);
    RedrawWindow(status, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const TestSupport::WindowPicture bar = TestSupport::CaptureWindow(status);
    TestSupport::SaveShot(bar, shot);
    RECT part{};
    SendMessageW(status, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    InflateRect(&part, -2, -2);
    return DarkIn(bar, part);
}

TEST(MainWindowInput, AfterSettingsOkTheStatusBarSaysWhatTheAnalysisFound)
{
    const struct
    {
        const char* name;
        const wchar_t* height; // mV
        bool analysedBefore;   // with its markers and its result in the status bar
        bool found;
        const wchar_t* shot;
    } cases[] = {
        {"the first analysis, by a height that the spikes reach", L"20", false, true,
         L"MainWindowInputSettingsFound"},
        {"a height that no spike reaches: the markers go", L"150", true, false,
         L"MainWindowInputSettingsNothingFound"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowOnHost on;
        if (c.analysedBefore) {
            on.Menu(L"Norvex|Analyze");
            ASSERT_GT(on.Runner().GetEventCount(), 3u);
        }
        const std::wstring before = on.main->StatusText(0);
        Host::MainWindow& main = *on.main;
        ChainTests::RunSteps(on, SettingsFromTheMenuSteps(main, c.height));
        const uint64_t events = on.Runner().GetEventCount();
        EXPECT_EQ(c.found, events > 0);
        const std::wstring told = Host::AnalysisResultText(static_cast<size_t>(events));
        EXPECT_TRUE(PumpUntil(main, [&] { return main.StatusText(0) == told; }))
            << testing::PrintToString(main.StatusText(0));
        EXPECT_NE(before, told) << "a new word, not the one from before";
        EXPECT_EQ(c.found, told.find(L"Analysed: ") == 0);
        EXPECT_GT(StatusTextInk(main, c.shot), 40) << "the text is drawn";
    }
}

TEST(MainWindowInput, AnAnalyzeChosenWithTheMouseIsToldAndStaysWhileThePointerCrossesTheTrace)
{
    MainWindowOnHost on;
    Host::MainWindow& main = *on.main;
    Host::TraceView& trace = main.Trace();
    HMENU bar = main.Menu();
    int norvex = -1;
    for (int i = 0; i < GetMenuItemCount(bar) && norvex < 0; ++i) {
        wchar_t text[32] = {};
        GetMenuStringW(bar, static_cast<UINT>(i), text, 32, MF_BYPOSITION);
        if (std::wstring(text).find(L"Norvex") != std::wstring::npos || std::wstring(text) == L"&Norvex")
            norvex = i;
    }
    ASSERT_GE(norvex, 0);
    HMENU popup = GetSubMenu(bar, norvex);
    const UINT analyze = main.CommandOf(L"Norvex|Analyze");
    int item = -1;
    for (int i = 0; i < GetMenuItemCount(popup); ++i)
        if (GetMenuItemID(popup, i) == analyze)
            item = i;
    ASSERT_GE(item, 0);
    ChainTests::StepDriver driver({
        {"Norvex is clicked in the menu bar",
         [&] {
             RECT title{};
             if (!GetMenuItemRect(main.Window(), bar, static_cast<UINT>(norvex), &title))
                 return false;
             ClickScreen(Centre(title));
             return true;
         }},
        {"its menu opens; Analyze Channel is clicked",
         [&] {
             RECT entry{};
             if (!MenuOpen() || !GetMenuItemRect(nullptr, popup, static_cast<UINT>(item), &entry))
                 return false;
             ClickScreen(Centre(entry));
             return true;
         }},
        {"the menu has closed", [] { return !MenuOpen(); }},
    });
    driver.RunUntilDone();
    ASSERT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
    const uint64_t events = on.Runner().GetEventCount();
    ASSERT_GT(events, 3u);
    const std::wstring told = Host::AnalysisResultText(static_cast<size_t>(events));

    // The pointer across the trace: over nothing, where the result shows, over a marker, whose
    // hint shows, then over nothing again, where the result comes back.
    trace.SetRange(0, trace.RecordLength());
    Host::PumpMessages();
    const std::vector<Host::TraceMarker> markers = trace.Markers();
    ASSERT_GT(markers.size(), 5u);
    const RECT band = Host::ChannelBand(trace.Layout(), 0);
    MoveTo(trace.Window(), EmptyTracePoint(trace, 0));
    ASSERT_TRUE(PumpUntil(main, [&] { return main.StatusText(0) == told; }))
        << testing::PrintToString(main.StatusText(0));
    MoveTo(trace.Window(), EmptyTracePoint(trace, 1));
    MoveTo(trace.Window(), POINT{trace.MarkerX(markers[2]), (band.top + band.bottom) / 2});
    ASSERT_TRUE(PumpUntil(main, [&] { return main.StatusText(0) == markers[2].Text(); }))
        << "the marker's hint; the status bar says " << testing::PrintToString(main.StatusText(0));
    MoveTo(trace.Window(), EmptyTracePoint(trace, 3));
    MoveTo(trace.Window(), EmptyTracePoint(trace, 4));
    ASSERT_TRUE(PumpUntil(main, [&] { return main.StatusText(0) != markers[2].Text(); }));
    EXPECT_EQ(told, main.StatusText(0)) << "the result again, not an empty status bar";
    EXPECT_GT(StatusTextInk(main, L"MainWindowInputAnalyzeTold"), 40) << "the text is drawn";
}

TEST(MainWindowInput, TheViewsOpenBesideTheMainWindowAndStayInFrontOfItWhenItIsClicked)
{
    MainWindowOnHost on;
    Host::MainWindow& main = *on.main;
    SetWindowPos(main.Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
    Host::PumpMessages();
    on.Menu(L"Norvex|Analyze");
    OpenViews views(on);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT mainRect{}, analysis{}, table{}, overlap{};
    GetWindowRect(main.Window(), &mainRect);
    GetWindowRect(views.analysisSite, &analysis);
    GetWindowRect(views.tableSite, &table);
    for (const RECT* view : {&analysis, &table}) {
        EXPECT_FALSE(IntersectRect(&overlap, view, &mainRect)) << "beside the main window, not over it";
        EXPECT_TRUE(view->left >= work.left && view->top >= work.top && view->right <= work.right &&
                    view->bottom <= work.bottom)
            << "on the screen";
    }
    EXPECT_FALSE(IntersectRect(&overlap, &analysis, &table)) << "side by side";
    // As the screen shows them: the main window's trace is whole, nothing laid over it.
    const TestSupport::WindowPicture all =
        TestSupport::CaptureWindows({main.Window(), views.analysisSite, views.tableSite});
    const TestSupport::WindowPicture alone = TestSupport::CaptureWindow(main.Window());
    TestSupport::SaveShot(all, L"MainWindowInputViewsBeside");
    const int dx = mainRect.left - std::min({mainRect.left, analysis.left, table.left});
    const int dy = mainRect.top - std::min({mainRect.top, analysis.top, table.top});
    int covered = 0;
    for (int y = 0; y < alone.Height(); y += 2)
        for (int x = 0; x < alone.Width(); x += 2)
            covered += all.Pixel(dx + x, dy + y) != alone.Pixel(x, y) ? 1 : 0;
    EXPECT_EQ(0, covered) << "pixels of the main window that a view covers";

    // The main window moved over both views (as a user may), then its File menu clicked open
    // and closed: the views stay in front of it.
    SetWindowPos(main.Window(), nullptr, 0, 0, work.right - work.left, work.bottom - work.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    Host::PumpMessages();
    RECT file{};
    ASSERT_TRUE(GetMenuItemRect(main.Window(), main.Menu(), 0, &file));
    // The menu runs a loop of its own: the steps go on inside it.
    ChainTests::StepDriver driver({
        {"File is clicked in the menu bar", [&] { return ClickScreen(Centre(file)), true; }},
        {"its menu opens; Escape closes it",
         [] {
             if (!MenuOpen())
                 return false;
             ChainTests::PressKey(VK_ESCAPE);
             ChainTests::PressKey(VK_ESCAPE);
             return true;
         }},
        {"the menu has closed", [] { return !MenuOpen(); }},
    });
    driver.RunUntilDone();
    ASSERT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
    EXPECT_EQ(main.Window(), GetForegroundWindow());
    GetWindowRect(views.analysisSite, &analysis);
    GetWindowRect(views.tableSite, &table);
    EXPECT_TRUE(PumpUntil(main,
                          [&] {
                              return TopWindowAt(Centre(analysis)) == views.analysisSite &&
                                     TopWindowAt(Centre(table)) == views.tableSite;
                          }))
        << "in front: " << TopWindowAt(Centre(analysis)) << " and " << TopWindowAt(Centre(table));
}

// The windows as the display stacks them: each captured and laid over those below it.
TestSupport::WindowPicture StackedPicture(std::vector<HWND> windows)
{
    std::vector<HWND> order; // the lowest first
    for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT))
        if (std::find(windows.begin(), windows.end(), w) != windows.end())
            order.insert(order.begin(), w);
    if (order.size() != 4)
        return {};
    return TestSupport::CaptureWindows({order[0], order[1], order[2], order[3]});
}

// A modal dialog of the main window, the host's or the module's, stays in front of the views
// while it is open: the Analysis View lying over it (dragged there), a click on the part of the
// view it leaves bare does not bring the view in front of it, its buttons stay as it paints
// them, and Esc, which goes to it, closes it. The views then take input again.
TEST(MainWindowInput, AModalDialogStaysInFrontOfAViewClickedBesideItAndEscClosesIt)
{
    const struct
    {
        const char* name;
        WORD menu;
        WORD item;
        const wchar_t* caption;
        const wchar_t* shot;
    } cases[] = {
        {"Channel > Channel Calculation... (the host's dialog)", 'C', 'C', L"Channel Calculation",
         L"MainWindowInputChannelCalculationOverTheView"},
        {"Norvex > Settings... (the module's dialog)", 'N', 'S', L"Norvex Settings",
         L"MainWindowInputSettingsOverTheView"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainWindowOnHost on;
        Host::MainWindow& main = *on.main;
        SetWindowPos(main.Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
        on.Menu(L"Norvex|Analyze");
        OpenViews views(on);
        SetForegroundWindow(main.Window());
        SetFocus(main.Trace().Window());
        Host::PumpMessages();
        const auto dialogOpen = [&] {
            for (HWND dialog : ChainTests::ThreadWindowsOfClass(L"#32770"))
                if (ChainTests::WindowTextOf(dialog) == c.caption)
                    return dialog;
            return HWND{};
        };
        HWND dialog = nullptr;
        bool viewsHeld = false;
        TestSupport::WindowPicture stacked, alone;
        std::vector<RECT> buttons; // in the dialog's picture
        POINT origin{};            // the dialog's place in the stacked picture
        ChainTests::StepDriver driver(
            {{"Alt and the menu's letter", [&] { return ChainTests::PressKey(c.menu, {VK_MENU}), true; }},
             {"the item's letter", [&] { return MenuOpen() && (ChainTests::PressKey(c.item), true); }},
             {"the dialog opens; the Analysis View lies over it, under it, and is clicked where the dialog "
              "leaves it bare",
              [&] {
                  dialog = dialogOpen();
                  if (!dialog || !IsWindowVisible(dialog))
                      return false;
                  RECT d{};
                  GetWindowRect(dialog, &d);
                  SetWindowPos(views.analysisSite, nullptr, d.left - 60, d.top - 60, d.right - d.left + 120,
                               d.bottom - d.top + 120, SWP_NOZORDER | SWP_NOACTIVATE);
                  ClickScreen(POINT{d.left - 30, (d.top + d.bottom) / 2});
                  return true;
              }},
             {"the click is through; Esc",
              [&] {
                  if (HIWORD(GetQueueStatus(QS_INPUT)) != 0)
                      return false;
                  viewsHeld = !IsWindowEnabled(views.analysisSite) && !IsWindowEnabled(views.tableSite);
                  stacked = StackedPicture({main.Window(), views.analysisSite, views.tableSite, dialog});
                  alone = TestSupport::CaptureWindow(dialog);
                  RECT d{}, all{};
                  GetWindowRect(dialog, &d);
                  for (HWND w : {main.Window(), views.analysisSite, views.tableSite, dialog}) {
                      RECT r{};
                      GetWindowRect(w, &r);
                      UnionRect(&all, &all, &r);
                  }
                  origin = POINT{d.left - all.left, d.top - all.top};
                  for (int id : {IDOK, IDCANCEL}) {
                      RECT b{};
                      GetWindowRect(GetDlgItem(dialog, id), &b);
                      OffsetRect(&b, -d.left, -d.top);
                      buttons.push_back(b);
                  }
                  ChainTests::PressKey(VK_ESCAPE);
                  return true;
              }},
             {"Esc has closed the dialog", [&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }}},
            4800);
        driver.RunUntilDone();
        EXPECT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
        ASSERT_FALSE(stacked.IsEmpty());
        TestSupport::SaveShot(stacked, c.shot);
        EXPECT_TRUE(viewsHeld) << "the views take no input while the dialog is open";
        // OK and Cancel, as the display shows them, are the dialog's own pixels, labels and all.
        for (const RECT& b : buttons) {
            int covered = 0;
            for (int y = b.top; y < b.bottom; ++y)
                for (int x = b.left; x < b.right; ++x)
                    covered += stacked.Pixel(origin.x + x, origin.y + y) != alone.Pixel(x, y) ? 1 : 0;
            EXPECT_EQ(0, covered) << "pixels of a button that another window covers";
            RECT shown = b;
            OffsetRect(&shown, origin.x, origin.y);
            EXPECT_GT(DarkIn(stacked, shown), 10) << "the button's label shows";
        }
        EXPECT_TRUE(PumpUntil(main, [&] {
            return IsWindowEnabled(views.analysisSite) && IsWindowEnabled(views.tableSite);
        })) << "the views take input again";
    }
}

TEST(MainWindowInput, TheStatusTextWrapsWhereTheMainWindowIsNarrow)
{
    MainWindowOnHost on;
    Host::MainWindow& main = *on.main;
    // Peaks of at least 5 V: none, and the long sentence that says so.
    on.Settings().SetDouble(NX::Doc::Id::kMinPeakHeight, 5.0);
    on.Menu(L"Norvex|Analyze");
    const std::wstring text = main.StatusText(0);
    ASSERT_EQ(0u, text.find(L"Nothing found")) << testing::PrintToString(text);
    HWND status = FindWindowExW(main.Window(), nullptr, STATUSCLASSNAMEW, nullptr);
    ASSERT_NE(nullptr, status);
    const struct
    {
        int width;
        const wchar_t* shot;
    } cases[] = {{900, L"MainWindowInputStatusWide"},
                 {420, L"MainWindowInputStatusNarrow"},
                 {300, L"MainWindowInputStatusNarrower"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        SetWindowPos(main.Window(), HWND_TOP, 0, 0, c.width, 460, SWP_SHOWWINDOW);
        Host::PumpMessages();
        RECT part{};
        SendMessageW(status, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
        // The lines the text takes at the part's width, in the status bar's font.
        const OWL::TCreatedDCHandle dc(CreateCompatibleDC(nullptr));
        const HGDIOBJ font =
            SelectObject(dc.Get(), reinterpret_cast<HFONT>(SendMessageW(status, WM_GETFONT, 0, 0)));
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc.Get(), &metrics);
        RECT measured{0, 0, part.right - part.left - 6, 0};
        DrawTextW(dc.Get(), text.c_str(), static_cast<int>(text.size()), &measured,
                  DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc.Get(), font);
        const int lines = measured.bottom / metrics.tmHeight;
        EXPECT_EQ(c.width > 500, lines == 1);

        RedrawWindow(status, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        const TestSupport::WindowPicture bar = TestSupport::CaptureWindow(status);
        TestSupport::SaveShot(bar, c.shot);
        // The text's lines on the picture: bands of rows with ink inside the part's borders.
        int bands = 0, inkRight = -1, inkBottom = -1;
        bool inBand = false;
        for (int y = part.top + 2; y < part.bottom - 2; ++y) {
            bool ink = false;
            for (int x = part.left + 2; x < part.right - 2; ++x) {
                const COLORREF p = bar.Pixel(x, y);
                if (GetRValue(p) + GetGValue(p) + GetBValue(p) < 300) {
                    ink = true;
                    inkRight = std::max(inkRight, x);
                    inkBottom = y;
                }
            }
            bands += ink && !inBand ? 1 : 0;
            inBand = ink;
        }
        EXPECT_EQ(lines, bands) << "every line of the text shown";
        EXPECT_LT(inkRight, part.right - 3) << "no letter cut at the part's right edge";
        EXPECT_LT(inkBottom, part.bottom - 2) << "no line cut at its bottom";
        // The trace view ends where the taller status bar begins.
        RECT traceRect{}, statusRect{};
        GetWindowRect(main.Trace().Window(), &traceRect);
        GetWindowRect(status, &statusRect);
        EXPECT_EQ(traceRect.bottom, statusRect.top);
    }
}

} // namespace
