// The Analysis View and the Table View opened from the Norvex menu over a main window that leaves
// no room beside it (as 900 x 560 at the top left of a 1024 x 768 screen): both go over the main
// window, apart from each other, whole on the screen and drawn there.
#include "module/tests/chain/InputDriver.h"
#include "module/tests/chain/MainWindowOnHost.h"

#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ViewLayoutTests {

using ChainTests::MainWindowOnHost;

TestSupport::WindowPicture ScreenArea(const RECT& area)
{
    TestSupport::WindowPicture picture(area.right - area.left, area.bottom - area.top);
    const OWL::TWindowDCHandle screen(GetDC(nullptr));
    const OWL::TCreatedDCHandle memory(CreateCompatibleDC(screen.Get()));
    const OWL::TSavedDC saved(memory.Get());
    SelectObject(memory.Get(), picture.Bitmap());
    BitBlt(memory.Get(), 0, 0, picture.Width(), picture.Height(), screen.Get(), area.left, area.top, SRCCOPY);
    return picture;
}

// The points of a grid over the window's rectangle where another top-level window shows.
int CoveredPoints(HWND window)
{
    RECT r{};
    GetWindowRect(window, &r);
    int covered = 0;
    for (int i = 1; i < 10; ++i)
        for (int j = 1; j < 10; ++j) {
            const POINT p{r.left + (r.right - r.left) * i / 10, r.top + (r.bottom - r.top) * j / 10};
            covered += GetAncestor(WindowFromPoint(p), GA_ROOT) != window;
        }
    return covered;
}

int DarkIn(const TestSupport::WindowPicture& picture, RECT area)
{
    int dark = 0;
    for (int y = std::max<LONG>(area.top, 0); y < std::min<LONG>(area.bottom, picture.Height()); ++y)
        for (int x = std::max<LONG>(area.left, 0); x < std::min<LONG>(area.right, picture.Width()); ++x) {
            const COLORREF c = picture.Pixel(x, y);
            dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 300;
        }
    return dark;
}

TEST(ViewLayout, TheTwoViewsOverAMainWindowWithoutRoomBesideItStayApartAndWhole)
{
    MainWindowOnHost on;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(on.main->Window(), MONITOR_DEFAULTTONEAREST), &monitor);
    const RECT work = monitor.rcWork;
    // As 900 x 560 on 1024 x 768: no room for a view of 620 x 420 right of it or below it.
    const int width = work.right - work.left - 124, height = work.bottom - work.top - 208;
    SetWindowPos(on.main->Window(), HWND_TOP, work.left, work.top, width, height, SWP_SHOWWINDOW);
    SetForegroundWindow(on.main->Window());
    SetFocus(on.main->Trace().Window());
    Host::PumpMessages();
    const auto site = [&](const GUID& guid) { return on.main->ViewWindow(ChainTests::ViewClassOf(guid)); };
    const auto noRun = ChainTests::NoRun(*on.main);
    ChainTests::StepDriver driver(ChainTests::Join(
        ChainTests::Join(ChainTests::MenuCommandSteps(
                             "Norvex", 'N', "Analyze", 'N', "the analysis is through",
                             [&] { return !on.main->Busy() && on.Runner().GetEventCount() > 0; }, noRun),
                         ChainTests::MenuCommandSteps(
                             "Norvex", 'N', "the Analysis View", 'A', "it is open",
                             [&] { return site(ChainTests::kAnalysisViewGuid) != nullptr; }, noRun)),
        ChainTests::Join(
            {{"the main window is clicked (its status bar) to take the keys again",
              [&] {
                  if (ChainTests::MenuOpen())
                      return false;
                  HWND status = FindWindowExW(on.main->Window(), nullptr, STATUSCLASSNAMEW, nullptr);
                  ChainTests::ClickAt(status, POINT{10, ChainTests::ClientCentre(status).y});
                  return true;
              }}},
            // The keys go to the main window once it has them again.
            ChainTests::MenuCommandSteps(
                "Norvex", 'N', "the Table View", 'T', "it is open",
                [&] { return site(ChainTests::kTableViewGuid) != nullptr; },
                [&] { return !on.main->Busy() && GetAncestor(GetFocus(), GA_ROOT) == on.main->Window(); }))));
    driver.SetSeen([&] { return ChainTests::MainWindowSeen(*on.main); });
    driver.RunUntilDone();
    ASSERT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
    HWND analysis = site(ChainTests::kAnalysisViewGuid);
    HWND table = site(ChainTests::kTableViewGuid);
    ASSERT_TRUE(analysis && table);
    for (HWND w : {on.main->Window(), analysis, table})
        UpdateWindow(w);
    Host::PumpMessages();

    RECT a{}, t{}, both{};
    GetWindowRect(analysis, &a);
    GetWindowRect(table, &t);
    EXPECT_FALSE(IntersectRect(&both, &a, &t)) << a.left << "," << a.top << " and " << t.left << "," << t.top;
    for (const RECT& r : {a, t})
        EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right &&
                    r.bottom <= work.bottom)
            << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
    EXPECT_EQ(0, CoveredPoints(analysis)) << "the Analysis View shows whole";
    EXPECT_EQ(0, CoveredPoints(table)) << "the Table View shows whole";

    // The screen as it shows: both views drawn (the plot's axes, the table's grid), and part of
    // the trace beside them.
    RECT main{};
    GetWindowRect(on.main->Window(), &main);
    RECT all{};
    UnionRect(&all, &a, &t);
    UnionRect(&all, &all, &main);
    const TestSupport::WindowPicture screen = ScreenArea(all);
    TestSupport::SaveShot(screen, L"ViewLayoutApart");
    for (RECT r : {a, t}) {
        OffsetRect(&r, -all.left, -all.top);
        InflateRect(&r, -8, -30);
        EXPECT_GT(DarkIn(screen, r), 200) << "the view is drawn on the screen";
    }
}

} // namespace ViewLayoutTests
