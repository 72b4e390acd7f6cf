// The stand-in host's main window over the module's document, driven by messages: Analyze and
// Clear Analysis from its menu, the trace view's peak markers and their hints, a marker click
// making its event current, a Table View row moving the trace view to its peak and showing its
// comment, the views the document's commands open, and Copy reaching the active view.
#include "module/tests/chain/MainWindowOnHost.h"

#include "base/tests/support/ClipboardTurn.h"
#include "dialog/Sub_DetectorBase.h"
#include "graph/BasicAnnotation.h"
#include "hostclient/CommentPopup.h"
#include "module/tests/chain/InputDriver.h"
#include "tableview/GridPane.h"
#include "tableview/RowNumbersPane.h"
#include "views/AnalysisScrollBar.h"
#include "views/AnalysisPlot.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

using ChainTests::CountColour;
using ChainTests::kAnalysisViewGuid;
using ChainTests::kTableViewGuid;
using ChainTests::MainWindowOnHost;
using ChainTests::OpenViews;
using ChainTests::TracePicture;
using ChainTests::ViewClassOf;

TEST(MainWindow, AnalyzeFromTheMenuMarksEveryPeakInView)
{
    MainWindowOnHost on;
    EXPECT_FALSE(on.Enabled(L"Norvex|&Clear Analysis"));
    on.Menu(L"Norvex|Analyze");
    const uint64_t events = on.Runner().GetEventCount();
    ASSERT_GT(events, 3u);
    EXPECT_TRUE(on.Enabled(L"Norvex|&Clear Analysis"));

    Host::TraceView& trace = on.main->Trace();
    trace.SetRange(0, trace.RecordLength());
    const std::vector<Host::TraceMarker> markers = trace.Markers();
    ASSERT_GT(markers.size(), 3u);
    const TracePicture picture(trace.Window());
    const RECT band = Host::ChannelBand(trace.Layout(), 0);
    for (const Host::TraceMarker& marker : markers) {
        SCOPED_TRACE(marker.tick);
        EXPECT_EQ(0x21AC7Au, marker.colour);
        const int x = trace.MarkerX(marker);
        ASSERT_GE(x, 0);
        // The line runs down the band: its colour a little below the head.
        EXPECT_EQ(0x21AC7Au, picture.ClientPixel(x, band.top + Host::kTraceMarkerHead + 2));
    }
    TestSupport::SaveShot(picture.whole, L"MainWindowTraceMarkers");

    on.Menu(L"Norvex|&Clear Analysis");
    EXPECT_EQ(0u, on.Runner().GetEventCount());
    EXPECT_FALSE(on.Enabled(L"Norvex|&Clear Analysis"));
    EXPECT_TRUE(trace.Markers().empty());
}

TEST(MainWindow, OneMarkerPerEventAtItsPeakAndTheTraceReachesEveryPeak)
{
    MainWindowOnHost on;
    // The size that the shot gives the main window.
    SetWindowPos(on.main->Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
    Host::PumpMessages();
    on.Menu(L"Norvex|Analyze");
    Host::TraceView& trace = on.main->Trace();
    trace.SetRange(0, trace.RecordLength());
    Host::PumpMessages();

    // The analysis's events in the record in view, by their peaks.
    std::vector<int32_t> peaks;
    for (uint64_t n = 0; n < on.Runner().GetEventCount(); ++n)
        if (on.Runner().GetEvent(n).mRecord == trace.Record())
            peaks.push_back(on.Runner().GetEvent(n).mEvent.mMaxTick);
    ASSERT_GT(peaks.size(), 3u);
    const std::vector<Host::TraceMarker> markers = trace.Markers();
    ASSERT_EQ(peaks.size(), markers.size()) << "one marker per event";
    for (size_t k = 0; k < markers.size(); ++k)
        EXPECT_EQ(peaks[k], markers[k].tick) << "event " << k + 1 << " at its peak";

    // The trace is drawn over the markers: its highest pixel at each peak is the row of the
    // peak's value.
    const TracePicture picture(trace.Window());
    TestSupport::SaveShot(picture.whole, L"MainWindowTracePeaks");
    const RECT band = Host::ChannelBand(trace.Layout(), 0);
    for (const Host::TraceMarker& marker : markers) {
        SCOPED_TRACE(marker.tick);
        const int x = trace.MarkerX(marker);
        ASSERT_GE(x, 1);
        const int row = trace.MarkerValueRow(marker);
        ASSERT_GT(row, static_cast<int>(band.top));
        int highest = -1;
        for (int y = band.top; y < band.bottom && highest < 0; ++y)
            for (int dx = -1; dx <= 1; ++dx)
                if (picture.ClientPixel(x + dx, y) == Host::kTraceLineColour)
                    highest = y;
        EXPECT_NEAR(row, highest, 1);
    }
}

TEST(MainWindow, ViewsOpenOnceAndAMarkerClickMakesItsEventCurrent)
{
    MainWindowOnHost on;
    on.Menu(L"Norvex|Analyze");
    on.Menu(L"Norvex|Analysis View");
    const unsigned long analysis = ViewClassOf(kAnalysisViewGuid);
    HWND site = on.main->ViewWindow(analysis);
    ASSERT_TRUE(IsWindow(site));
    EXPECT_EQ(on.main->Window(), GetWindow(site, GW_OWNER));
    wchar_t caption[64] = {};
    GetWindowTextW(site, caption, 64);
    EXPECT_STREQ(L"Norvex Analysis View", caption);
    // The client window fills its site, also when the site is resized.
    SetWindowPos(site, nullptr, 0, 0, 500, 330, SWP_NOMOVE | SWP_NOZORDER);
    RECT inner{}, outer{};
    GetWindowRect(GetWindow(site, GW_CHILD), &inner);
    GetClientRect(site, &outer);
    EXPECT_EQ(outer.right, inner.right - inner.left);
    EXPECT_EQ(outer.bottom, inner.bottom - inner.top);
    // Asked again: the same window, in front.
    on.Menu(L"Norvex|Analysis View");
    EXPECT_EQ(site, on.main->ViewWindow(analysis));
    EXPECT_EQ(1u, on.main->OpenViewClasses().size());

    Host::TraceView& trace = on.main->Trace();
    trace.SetRange(0, trace.RecordLength());
    const std::vector<Host::TraceMarker> markers = trace.Markers();
    ASSERT_GT(markers.size(), 3u);
    const int x = trace.MarkerX(markers[2]);
    const RECT band = Host::ChannelBand(trace.Layout(), 0);
    SendMessageW(trace.Window(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, (band.top + band.bottom) / 2));
    SendMessageW(trace.Window(), WM_LBUTTONUP, 0, MAKELPARAM(x, (band.top + band.bottom) / 2));
    Host::PumpMessages();
    EXPECT_EQ(2u, on.Doc().GetCurrentEvent());
    auto* view = dynamic_cast<NX::AnalysisView*>(OWL::GetWindowPtr(GetWindow(site, GW_CHILD)));
    ASSERT_NE(nullptr, view);
    EXPECT_NE(std::wstring::npos,
              view->GetStatusText().find(L"Event 3 of " + std::to_wstring(on.Runner().GetEventCount())));
    TestSupport::SaveWindowShot(site, L"MainWindowAnalysisView");

    // Closing the host window closes the view, and the document lets go of it: an event made
    // current afterwards, as a Table View row makes it, reaches no view that is gone.
    SendMessageW(site, WM_CLOSE, 0, 0);
    Host::PumpMessages();
    EXPECT_EQ(nullptr, on.main->ViewWindow(analysis));
    EXPECT_TRUE(on.main->OpenViewClasses().empty());
    EXPECT_EQ(nullptr, on.Doc().GetView(0));
    on.Doc().SetCurrentEvent(3, NX::NXTableViewEx::kCurrentEventFlags);
    EXPECT_EQ(3u, on.Doc().GetCurrentEvent());

    on.Menu(L"Norvex|Table View");
    HWND tableSite = on.main->ViewWindow(ViewClassOf(kTableViewGuid));
    ASSERT_TRUE(IsWindow(tableSite));
    TestSupport::SaveWindowShot(tableSite, L"MainWindowTableView");
}

TEST(MainWindow, ViewsOpenWholeOnTheScreenBesideTheMainWindowAndInFrontOfItInEachCorner)
{
    // The main window in each corner of the work area: the Analysis View and the Table View open
    // beside it (left of it or above it where the screen ends), whole on the screen, clear of it
    // and of each other, and in front of it.
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT work = monitor.rcWork;
    const int w = 800, h = 420;
    const struct
    {
        const wchar_t* name;
        POINT at;
    } corners[] = {
        {L"top-left", {work.left, work.top}},
        {L"top-right", {work.right - w, work.top}},
        {L"bottom-left", {work.left, work.bottom - h}},
        {L"bottom-right", {work.right - w, work.bottom - h}},
    };
    const auto overlap = [](const RECT& a, const RECT& b) {
        RECT both{};
        return IntersectRect(&both, &a, &b) != FALSE;
    };
    for (const auto& corner : corners) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(corner.name)));
        MainWindowOnHost on;
        HWND main = on.main->Window();
        SetWindowPos(main, HWND_TOP, corner.at.x, corner.at.y, w, h, SWP_SHOWWINDOW);
        Host::PumpMessages();
        on.Menu(L"Norvex|Analyze");
        on.Menu(L"Norvex|Analysis View");
        on.Menu(L"Norvex|Table View");
        SetActiveWindow(main); // the main window activated again: the views stay in front
        Host::PumpMessages();
        RECT mainRect{};
        GetWindowRect(main, &mainRect);
        std::vector<HWND> views;
        std::vector<RECT> rects;
        for (const GUID* guid : {&kAnalysisViewGuid, &kTableViewGuid}) {
            HWND site = on.main->ViewWindow(ViewClassOf(*guid));
            ASSERT_TRUE(IsWindowVisible(site));
            RECT r{};
            GetWindowRect(site, &r);
            EXPECT_TRUE(r.left >= work.left && r.top >= work.top && r.right <= work.right &&
                        r.bottom <= work.bottom)
                << r.left << "," << r.top << " - " << r.right << "," << r.bottom;
            EXPECT_FALSE(overlap(r, mainRect)) << r.left << "," << r.top;
            for (const RECT& other : rects)
                EXPECT_FALSE(overlap(r, other)) << r.left << "," << r.top;
            // In front of the main window: met going up the z-order from it.
            bool inFront = false;
            for (HWND above = GetWindow(main, GW_HWNDPREV); above && !inFront;
                 above = GetWindow(above, GW_HWNDPREV))
                inFront = above == site;
            EXPECT_TRUE(inFront);
            views.push_back(site);
            rects.push_back(r);
        }
        // The screen as the windows stack: the main window's trace shows whole beside the views.
        const TestSupport::WindowPicture screen = TestSupport::CaptureWindows({main, views[0], views[1]});
        TestSupport::SaveShot(screen, std::wstring(L"MainWindowViewsIn-") + corner.name);
        const TestSupport::WindowPicture alone = TestSupport::CaptureWindow(main);
        RECT bounds = mainRect;
        for (const RECT& r : rects)
            UnionRect(&bounds, &bounds, &r);
        const RECT inScreen{mainRect.left - bounds.left, mainRect.top - bounds.top,
                            mainRect.right - bounds.left, mainRect.bottom - bounds.top};
        const int traced =
            CountColour(alone, RECT{0, 0, alone.Width(), alone.Height()}, Host::kTraceLineColour);
        EXPECT_GT(traced, 200);
        EXPECT_EQ(traced, CountColour(screen, inScreen, Host::kTraceLineColour));
        // Each view shows its own content (not the grey of nothing, nor the main window).
        for (size_t i = 0; i < views.size(); ++i) {
            const RECT r{rects[i].left - bounds.left, rects[i].top - bounds.top, rects[i].right - bounds.left,
                         rects[i].bottom - bounds.top};
            EXPECT_LT(CountColour(screen, r, RGB(128, 128, 128)),
                      (r.right - r.left) * (r.bottom - r.top) / 4);
        }
    }
}

// A visible window of this thread of a window class (the first, top first); null when none is.
HWND VisibleWindowOfClass(const wchar_t* className)
{
    const std::vector<HWND> shown = ChainTests::ThreadWindowsOfClass(className);
    return shown.empty() ? nullptr : shown.front();
}

HWND ShownCommentPopup()
{
    return VisibleWindowOfClass(L"CommentPopup");
}

TEST(MainWindow, ATableViewRowMovesTheTraceViewToItsPeakAndShowsItsComment)
{
    MainWindowOnHost on;
    on.Menu(L"Norvex|Table View");
    HWND tableSite = on.main->ViewWindow(ViewClassOf(kTableViewGuid));
    ASSERT_TRUE(IsWindow(tableSite));
    auto* table = dynamic_cast<NX::NXTableViewEx*>(OWL::GetWindowPtr(GetWindow(tableSite, GW_CHILD)));
    ASSERT_NE(nullptr, table);
    TVF_Grid::EventGridControl& grid = table->GetManager()->GetView()->GetGrid(false);
    EXPECT_EQ(0, grid.GetPane().GetRowCount());

    // Analyze from the menu fills the open Table View: a row for each event.
    on.Menu(L"Norvex|Analyze");
    const uint64_t events = on.Runner().GetEventCount();
    ASSERT_GT(events, 6u);
    EXPECT_EQ(static_cast<int32_t>(events), grid.GetPane().GetRowCount());

    Host::TraceView& trace = on.main->Trace();
    trace.SetRange(0, trace.RecordLength());
    // The first record's peaks, which are the first events.
    const std::vector<Host::TraceMarker> markers = trace.Markers();
    ASSERT_GT(markers.size(), 6u);
    trace.SetRange(0, 200);
    EXPECT_EQ(nullptr, trace.ShownComment());

    // A click on the sixth row of events.
    OWL::TRect cell;
    ASSERT_TRUE(grid.GetPane().GetCellRect(5, 1, cell));
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessageW(grid.GetPane().GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(grid.GetPane().GetHandle(), WM_LBUTTONUP, 0, at);
    Host::PumpMessages();
    const uint64_t k = on.Doc().GetCurrentEvent();
    EXPECT_EQ(static_cast<int32_t>(k) + 1, grid.GetSelectionBlock().rowStart.position);
    ASSERT_GE(k, 3u);
    ASSERT_LT(k, markers.size());
    TestSupport::SaveWindowShot(tableSite, L"MainWindowTableViewRow");

    // The trace view moved to the event's peak.
    const Host::TraceMarker& peak = markers[k];
    EXPECT_LE(trace.Start(), peak.tick);
    EXPECT_LT(peak.tick, trace.Start() + trace.Span());

    // Its comment is shown: the event's text, drawn by the comment in its colour on the
    // peak's marker, and its popup open above it.
    ASSERT_NE(nullptr, trace.ShownComment());
    LONGLONG position = 0;
    KVT::String text;
    {
        KVT::StringOutParam out(text);
        ASSERT_EQ(S_OK, trace.ShownComment()->GetComment(&position, nullptr, nullptr, out));
    }
    EXPECT_EQ(L"NX: Peak " + std::to_wstring(k + 1), std::wstring(text.CStr()));
    CommentDrawInfo info{};
    ASSERT_TRUE(trace.ShownCommentPlace(info));
    EXPECT_EQ(trace.MarkerX(peak), info.x);
    const TracePicture picture(trace.Window());
    // The circle's black rim across the marker's line, its colour inside, right of the line.
    EXPECT_EQ(0u, picture.ClientPixel(info.x, info.topY));
    EXPECT_EQ(0x21AC7Au, picture.ClientPixel(info.x + 2, info.topY + 3));
    TestSupport::SaveShot(picture.whole, L"MainWindowTraceComment");

    ASSERT_NE(nullptr, trace.ShownPopup());
    HWND popup = ShownCommentPopup();
    ASSERT_NE(nullptr, popup);
    ComRef<IDrevikCommentEx> popupComment;
    ASSERT_EQ(S_OK, trace.ShownPopup()->GetComment(popupComment.Out()));
    ComRef<IUnknown> a, b;
    popupComment->QueryInterface(IID_IUnknown, a.OutVoid());
    trace.ShownComment()->QueryInterface(IID_IUnknown, b.OutVoid());
    EXPECT_EQ(a.Get(), b.Get());
    RECT popupRect{};
    GetWindowRect(popup, &popupRect);
    POINT marker{info.x, info.topY};
    ClientToScreen(trace.Window(), &marker);
    EXPECT_LE(popupRect.left, marker.x);
    TestSupport::SaveWindowShot(popup, L"MainWindowCommentPopup");

    // The next row's comment replaces it; clearing the analysis takes it away.
    SendMessageW(grid.GetPane().GetHandle(), WM_KEYDOWN, VK_DOWN, 1);
    Host::PumpMessages();
    EXPECT_EQ(k + 1, on.Doc().GetCurrentEvent());
    ASSERT_NE(nullptr, trace.ShownComment());
    KVT::String next;
    {
        KVT::StringOutParam out(next);
        trace.ShownComment()->GetComment(nullptr, nullptr, nullptr, out);
    }
    EXPECT_EQ(L"NX: Peak " + std::to_wstring(k + 2), std::wstring(next.CStr()));
    EXPECT_NE(nullptr, ShownCommentPopup());
    on.Menu(L"Norvex|&Clear Analysis");
    trace.Markers();
    EXPECT_EQ(nullptr, trace.ShownComment());
    EXPECT_EQ(nullptr, ShownCommentPopup());
}

// Where a popup stands against its marker and the trace view's client area (screen).
struct PopupPlace
{
    RECT popup{};
    RECT marker{};
    POINT viewTop{};
};

PopupPlace PlaceOfPopup(Host::TraceView& trace, HWND popup)
{
    PopupPlace place;
    GetWindowRect(popup, &place.popup);
    CommentDrawInfo info{};
    EXPECT_TRUE(trace.ShownCommentPlace(info));
    // The comment's circle at 96 dpi: 7 pixels wide and high from its top.
    place.marker = RECT{info.x - 3, info.topY, info.x + 4, info.topY + 7};
    MapWindowPoints(trace.Window(), nullptr, reinterpret_cast<POINT*>(&place.marker), 2);
    ClientToScreen(trace.Window(), &place.viewTop);
    return place;
}

TEST(MainWindow, ThePopupStaysClearOfTheMenusGoesOnAClickAndFollowsTheCurrentEvent)
{
    MainWindowOnHost on;
    on.Menu(L"Norvex|Analyze");
    OpenViews views(on);
    Host::TraceView& trace = on.main->Trace();
    // Wherever the main window stands: at the screen's top, the popup's own rule puts it below
    // its marker; lower, above it, where the menu bar is, unless the host keeps it in view.
    for (const int top : {0, 300}) {
        SCOPED_TRACE(top);
        SetWindowPos(on.main->Window(), HWND_TOP, 0, top, 900, 560, SWP_SHOWWINDOW);
        // The views beside it: owned, they would stay in front of the trace that is clicked.
        SetWindowPos(views.tableSite, HWND_TOP, 920, 0, 340, 420, SWP_SHOWWINDOW);
        SetWindowPos(views.analysisSite, HWND_TOP, 920, 440, 340, 420, SWP_SHOWWINDOW);
        Host::PumpMessages();
        // The first event, near the left edge, below the menu titles.
        on.Doc().SetCurrentEvent(0, NX::NXTableViewEx::kCurrentEventFlags);
        Host::PumpMessages();
        HWND popup = ShownCommentPopup();
        ASSERT_NE(nullptr, popup);
        const PopupPlace place = PlaceOfPopup(trace, popup);
        EXPECT_GE(place.popup.top, place.viewTop.y) << "clear of the menu bar and the title";
        EXPECT_TRUE(place.popup.top >= place.marker.bottom || place.popup.bottom <= place.marker.top)
            << "the marker stays in sight";
        TestSupport::SaveShot(TestSupport::CaptureWindows({on.main->Window(), popup}),
                              top ? L"MainWindowPopupLow" : L"MainWindowPopupHigh");
    }

    // A click on the trace closes it; the comment stays drawn.
    ASSERT_NE(nullptr, ShownCommentPopup());
    const RECT band = Host::ChannelBand(trace.Layout(), 0);
    ChainTests::ClickAt(trace.Window(), POINT{band.right - 5, (band.top + band.bottom) / 2});
    Host::PumpMessages();
    EXPECT_EQ(nullptr, ShownCommentPopup());
    EXPECT_EQ(nullptr, trace.ShownPopup());
    EXPECT_NE(nullptr, trace.ShownComment());

    // A row shows its event's popup again; a click on another event's marker makes that one
    // current, and no popup or comment of the event before stays.
    on.Doc().SetCurrentEvent(1, NX::NXTableViewEx::kCurrentEventFlags);
    Host::PumpMessages();
    ASSERT_NE(nullptr, ShownCommentPopup());
    trace.SetRange(0, trace.RecordLength());
    Host::PumpMessages();
    const std::vector<Host::TraceMarker> markers = trace.Markers();
    ASSERT_GT(markers.size(), 4u);
    ChainTests::ClickAt(trace.Window(), POINT{trace.MarkerX(markers[4]), (band.top + band.bottom) / 2});
    Host::PumpMessages();
    EXPECT_EQ(4u, on.Doc().GetCurrentEvent());
    EXPECT_EQ(nullptr, ShownCommentPopup());
    EXPECT_EQ(nullptr, trace.ShownComment());
    EXPECT_NE(std::wstring::npos, views.analysis->GetStatusText().find(L"Event 5 of"));
}

TEST(MainWindow, TheMarkerUnderThePointerShowsItsHint)
{
    MainWindowOnHost on;
    on.Menu(L"Norvex|Analyze");
    Host::TraceView& trace = on.main->Trace();
    trace.SetRange(0, trace.RecordLength());
    const std::vector<Host::TraceMarker> markers = trace.Markers();
    ASSERT_GT(markers.size(), 3u);
    const RECT band = Host::ChannelBand(trace.Layout(), 0);
    const int x = trace.MarkerX(markers[2]);
    SendMessageW(trace.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(x, (band.top + band.bottom) / 2));
    EXPECT_TRUE(IsWindowVisible(trace.HintTip()));
    wchar_t tip[128] = {};
    TTTOOLINFOW tool{};
    tool.cbSize = sizeof tool;
    tool.hwnd = trace.Window();
    tool.uId = reinterpret_cast<UINT_PTR>(trace.Window());
    tool.lpszText = tip;
    SendMessageW(trace.HintTip(), TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&tool));
    EXPECT_EQ(markers[2].Text(), std::wstring(tip));
    EXPECT_EQ(L"NX: Peak 3", markers[2].Text());
    TestSupport::SaveWindowShot(trace.HintTip(), L"MainWindowMarkerHint");
    // Away from every marker the hint goes.
    const int between = (x + trace.MarkerX(markers[3])) / 2;
    SendMessageW(trace.Window(), WM_MOUSEMOVE, 0, MAKELPARAM(between, (band.top + band.bottom) / 2));
    EXPECT_FALSE(IsWindowVisible(trace.HintTip()));
}

TEST(MainWindow, CopyPutsTheActiveViewOnTheClipboard)
{
    const TestSupport::ClipboardTurn clipboardTurn;
    MainWindowOnHost on;
    on.Menu(L"Norvex|Analyze");
    // Ctrl+C is the Copy command of the main window's keys.
    ACCEL keys[8] = {};
    const int count = CopyAcceleratorTableW(on.main->Accelerators(), keys, 8);
    bool copyKey = false;
    for (int i = 0; i < count; ++i)
        copyKey = copyKey || (keys[i].key == 'C' && (keys[i].fVirt & FCONTROL) &&
                              keys[i].cmd == Host::MainWindow::kCmdCopy);
    EXPECT_TRUE(copyKey);

    EXPECT_EQ(S_FALSE, on.main->SendToActiveView(kHostViewCopyMessage));
    on.Menu(L"Norvex|Analysis View");
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::CloseClipboard();
    SendMessageW(on.main->Window(), WM_COMMAND, Host::MainWindow::kCmdCopy, 0);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    EXPECT_TRUE(::IsClipboardFormatAvailable(CF_ENHMETAFILE));
    ::CloseClipboard();
}

// The settings dialog as the document runs it: found over the main window, then cancelled.
HWND gSettingsOwner = nullptr;
HWND gSettingsDialog = nullptr;

void CALLBACK CancelSettings(HWND, UINT, UINT_PTR, DWORD)
{
    if (HWND dialog = VisibleWindowOfClass(L"#32770")) {
        gSettingsDialog = dialog;
        gSettingsOwner = GetWindow(dialog, GW_OWNER);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
}

TEST(MainWindow, SettingsOpenOverTheMainWindowAndCancelKeepsThem)
{
    MainWindowOnHost on;
    const int before = on.Settings().FindAs<NX::Doc::TSettingInt>(NX::Doc::Id::kAnalysisType)->mValue;
    gSettingsDialog = gSettingsOwner = nullptr;
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, &CancelSettings);
    on.Menu(L"Norvex|Settings");
    KillTimer(nullptr, timer);
    EXPECT_NE(nullptr, gSettingsDialog);
    EXPECT_EQ(on.main->Window(), gSettingsOwner);
    EXPECT_FALSE(IsWindow(gSettingsDialog));
    EXPECT_EQ(before, on.Settings().FindAs<NX::Doc::TSettingInt>(NX::Doc::Id::kAnalysisType)->mValue);
    EXPECT_TRUE(IsWindowEnabled(on.main->Window()));
}

TEST(MainWindow, SettingsThatFindNothingLeaveNoMarkerPopupReadoutOrSelectionBehind)
{
    MainWindowOnHost on;
    on.Menu(L"Norvex|Analyze");
    ASSERT_GT(on.Runner().GetEventCount(), 6u);
    OpenViews views(on);
    ASSERT_NE(nullptr, views.analysis);
    ASSERT_NE(nullptr, views.table);
    // Nothing that opens or closes later covers the main window (the settings dialog stands in
    // the middle of the screen): it is painted again only when the host tells it to.
    SetWindowPos(on.main->Window(), HWND_TOP, 0, 0, 300, 270, SWP_SHOWWINDOW);
    SetWindowPos(views.analysisSite, HWND_TOP, 640, 0, 640, 270, SWP_SHOWWINDOW);
    SetWindowPos(views.tableSite, HWND_TOP, 0, 300, 640, 420, SWP_SHOWWINDOW);
    Host::PumpMessages();

    // A row picked in the Table View: its event's comment on the trace, with its popup.
    OWL::TRect cell;
    ASSERT_TRUE(views.Grid().GetPane().GetCellRect(3, 1, cell));
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessageW(views.Grid().GetPane().GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(views.Grid().GetPane().GetHandle(), WM_LBUTTONUP, 0, at);
    Host::PumpMessages();
    Host::TraceView& trace = on.main->Trace();
    ASSERT_NE(nullptr, trace.ShownComment());
    ASSERT_NE(nullptr, ShownCommentPopup());
    ASSERT_FALSE(trace.Markers().empty());
    // The pointer over the Analysis View's trace: its readout.
    MGraph1::Graph2DWindow* graph = views.analysis->GetPlot()->GetGraph();
    OWL::TRect plot;
    graph->GetPlotRect(plot, graph->GetRect());
    POINT over{(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2};
    POINT screen = over;
    ClientToScreen(graph->GetHandle(), &screen);
    SetCursorPos(screen.x, screen.y);
    SendMessageW(graph->GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(over.x, over.y));
    ASSERT_FALSE(views.analysis->GetPlot()->GetReadout().empty());

    // The Table View's Settings button, a minimum peak height that no peak reaches, OK: as a
    // person clicks and types, and away from the main window's menu.
    std::vector<std::pair<std::string, ChainTests::StepDriver::Step>> steps = {
        {"the Table View's Settings button is clicked",
         [&views] {
             HWND button =
                 GetDlgItem(GetWindow(views.tableSite, GW_CHILD), NX::NXTableViewEx::kSettingsButtonId);
             if (!button)
                 button = ChainTests::FindDescendant(views.tableSite, NX::NXTableViewEx::kSettingsButtonId);
             if (!button)
                 return false;
             ChainTests::ClickAt(button, ChainTests::ClientCentre(button));
             return true;
         }},
    };
    ChainTests::RunSteps(on, ChainTests::Join(steps, ChainTests::SettingsHeightSteps(L"150")));
    EXPECT_EQ(0u, on.Runner().GetEventCount()) << "the new threshold finds nothing";
    Host::PumpMessages();
    // Started from the Table View's button, not from the main window's menu, the run is told.
    EXPECT_EQ(Host::AnalysisResultText(0), on.main->StatusText(0));

    // The trace as the screen shows it: no marker, no comment, no popup.
    const TracePicture picture(trace.Window());
    EXPECT_EQ(nullptr, ShownCommentPopup());
    EXPECT_EQ(nullptr, trace.ShownPopup());
    EXPECT_EQ(nullptr, trace.ShownComment());
    EXPECT_TRUE(trace.Markers().empty());
    TestSupport::SaveShot(picture.whole, L"MainWindowNothingFound");
    RECT client{};
    GetClientRect(trace.Window(), &client);
    OffsetRect(&client, picture.dx, picture.dy);
    EXPECT_EQ(0, CountColour(picture.whole, client, 0x21AC7Au)) << "no marker's colour on the trace";
    EXPECT_GT(CountColour(picture.whole, client, Host::kTraceLineColour), 200) << "the trace is there";

    // The Analysis View: "No Events", and no readout of the trace that went.
    EXPECT_EQ(L"No Events", views.analysis->GetStatusText());
    EXPECT_TRUE(views.analysis->GetPlot()->GetReadout().empty());
    RedrawWindow(views.analysisSite, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const TestSupport::WindowPicture strip =
        TestSupport::CaptureWindow(views.analysis->GetPlot()->GetHandle());
    TestSupport::SaveWindowShot(views.analysisSite, L"MainWindowNothingFoundAnalysisView");
    ASSERT_FALSE(strip.IsEmpty());
    EXPECT_EQ(0,
              CountColour(strip, RECT{0, 0, strip.Width(), NX::AnalysisPlot::kReadoutHeight}, RGB(0, 0, 0)))
        << "the readout strip is empty";
    // Nor the readout's mark on the plot: nothing black inside the plot's frame.
    auto* hover = dynamic_cast<MGraph1::BasicAnnotation*>(graph->Engine().GetAnnotation(0));
    ASSERT_NE(nullptr, hover);
    EXPECT_FALSE(hover->HasPoint());
    const TestSupport::WindowPicture graphPicture = TestSupport::CaptureWindow(graph->GetHandle());
    graph->GetPlotRect(plot, graph->GetRect());
    EXPECT_EQ(0, CountColour(graphPicture, RECT{plot.left + 2, plot.top + 2, plot.right - 2, plot.bottom - 2},
                             RGB(0, 0, 0)))
        << "no mark of the readout";

    // The Table View: no rows, and nothing drawn as selected.
    EXPECT_EQ(0, views.Grid().GetPane().GetRowCount());
    RedrawWindow(views.tableSite, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const TestSupport::WindowPicture table = TestSupport::CaptureWindow(views.tableSite);
    TestSupport::SaveShot(table, L"MainWindowNothingFoundTableView");
    const RECT whole{0, 0, table.Width(), table.Height()};
    EXPECT_EQ(0, CountColour(table, whole, GetSysColor(COLOR_HIGHLIGHT))) << "no selection band";
    EXPECT_FALSE(views.Grid().GetSelectionBlock().IsValid());
    // Nor in the row numbers, where a selected row's cell is filled with the shadow colour.
    const TestSupport::WindowPicture numbers =
        TestSupport::CaptureWindow(views.Grid().GetRowNumbers().GetHandle());
    ASSERT_GT(numbers.Width(), 8);
    // (A cell's edge is one line of that colour; a selected cell is a band of several.)
    int run = 0, longest = 0;
    for (int y = 0; y < numbers.Height(); ++y) {
        const bool shadow = CountColour(numbers, RECT{3, y, numbers.Width() - 3, y + 1},
                                        GetSysColor(COLOR_BTNSHADOW)) == numbers.Width() - 6;
        run = shadow ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LT(longest, 3) << "no row number drawn as selected";
}

TEST(MainWindow, MenusOpenWithAltAndALetterAndTellWhatTheirItemsDo)
{
    MainWindowOnHost on;
    SetWindowPos(on.main->Window(), HWND_TOP, 0, 0, 900, 560, SWP_SHOWWINDOW);
    SetForegroundWindow(on.main->Window());
    SetFocus(on.main->Trace().Window());
    Host::PumpMessages();
    std::wstring analyzeHint, editMenuShot;
    TestSupport::WindowPicture norvexMenu, editMenu;
    ChainTests::StepDriver driver(ChainTests::Join(
        ChainTests::OpenMenuSteps("Norvex", 'N'),
        {
            {"its last item, Analyze, is chosen with the keys",
             [] {
                 if (ChainTests::ThreadWindowsOfClass(L"#32768").empty())
                     return false;
                 ChainTests::PressKey(VK_END);
                 return true;
             }},
            {"the status bar tells what Analyze does",
             [&] {
                 analyzeHint = on.main->StatusText(0);
                 if (analyzeHint.empty())
                     return false;
                 norvexMenu = TestSupport::CaptureWindow(ChainTests::ThreadWindowsOfClass(L"#32768").front());
                 ChainTests::PressKey(VK_LEFT);
                 ChainTests::PressKey(VK_LEFT);
                 return true;
             }},
            {"the Edit menu is open",
             [&] {
                 const std::vector<HWND> menus = ChainTests::ThreadWindowsOfClass(L"#32768");
                 if (menus.empty() || on.main->StatusText(0).find(L"Cop") == std::wstring::npos)
                     return false;
                 editMenu = TestSupport::CaptureWindow(menus.front());
                 ChainTests::PressKey(VK_ESCAPE);
                 ChainTests::PressKey(VK_ESCAPE);
                 return true;
             }},
            {"the menus have closed", [] { return ChainTests::ThreadWindowsOfClass(L"#32768").empty(); }},
        }));
    driver.SetSeen([&on] { return ChainTests::MainWindowSeen(*on.main); });
    driver.RunUntilDone();
    ASSERT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
    EXPECT_EQ(L"Perform analysis", analyzeHint);
    TestSupport::SaveShot(norvexMenu, L"MainWindowNorvexMenu");
    TestSupport::SaveShot(editMenu, L"MainWindowEditMenu");
    // "Select All" and "Ctrl+A" apart: in the item's band, the widest gap between dark text
    // columns is more than a word space.
    ASSERT_GT(editMenu.Height(), 20);
    const int itemTop = editMenu.Height() / 2, itemBottom = editMenu.Height() - 3;
    int first = -1, last = -1, gap = 0, widest = 0;
    for (int x = 0; x < editMenu.Width(); ++x) {
        bool text = false;
        for (int y = itemTop; y < itemBottom && !text; ++y) {
            const COLORREF c = editMenu.Pixel(x, y);
            // Black, or grey where the item is disabled (no view is open), on the menu's face.
            text = GetRValue(c) + GetGValue(c) + GetBValue(c) < 420;
        }
        if (text) {
            first = first < 0 ? x : first;
            last = x;
            widest = std::max(widest, gap);
            gap = 0;
        } else if (first >= 0) {
            ++gap;
        }
    }
    EXPECT_GT(last - first, 60) << "the item's text is there";
    EXPECT_GE(widest, 12) << "a gap before the key";
    EXPECT_EQ(L"", on.main->StatusText(0)) << "the hint goes with the menu";
}

TEST(MainWindow, ShowPositionMovesTheTraceView)
{
    MainWindowOnHost on;
    Host::TraceView& trace = on.main->Trace();
    trace.SetRange(0, 1000);
    const Host::Record& record = *on.file->GetRecording().records[0];
    const int32_t tick = record.LengthTicks() / 2;
    // As the document's ShowPositionInHost calls it: the time, centred.
    EXPECT_EQ(S_OK, on.host->Views().ShowPosition(record.startTime + tick * record.secondsPerTick, 1));
    EXPECT_EQ(0, trace.Record());
    EXPECT_EQ(tick - 500, trace.Start());
    EXPECT_EQ(1000, trace.Span());
}

TEST(MainWindow, WhatTheStatusBarSaidComesBackAfterAPieceOfWorkThatLetTheWindowsAnswer)
{
    // On a loaded machine a short piece of work (a channel computed, the markers read) lasts long
    // enough for the windows to answer, and the status bar says meanwhile that a run goes on.
    // After it, the message from before is back, and a result it counted still counts.
    MainWindowOnHost on;
    Host::MainWindow& main = *on.main;
    const auto lastingWork = [&main] {
        ComRef<IHostProgress> progress;
        BSTR title = SysAllocString(L"Processing");
        EXPECT_EQ(S_OK, ModuleTests::Loaded().host->GetProgress().Open(1, title, nullptr, nullptr, 1,
                                                                       progress.Out()));
        SysFreeString(title);
        // Stepped until the window answers, as it does once the work has lasted.
        const ULONGLONG deadline = GetTickCount64() + 120000;
        while (main.StatusText(0).find(L"A run is going on") != 0 && GetTickCount64() < deadline)
            progress->Step(50);
        EXPECT_EQ(0u, main.StatusText(0).find(L"A run is going on")) << "the windows answered during it";
    };
    on.Menu(L"Norvex|Analyze");
    const std::wstring found = Host::AnalysisResultText(on.Runner().GetEventCount());
    ASSERT_EQ(found, main.StatusText(0));
    lastingWork();
    EXPECT_EQ(found, main.StatusText(0)) << "the result told before the work";
    on.Menu(L"Norvex|&Clear Analysis");
    EXPECT_EQ(L"Analysis cleared: no events to show.", main.StatusText(0)) << "the result still counted";

    main.RunCommand(Host::MainWindow::kCmdPreviousRecord);
    const std::wstring told = main.StatusText(0);
    ASSERT_EQ(0u, told.find(L"No previous record")) << testing::PrintToString(told);
    lastingWork();
    EXPECT_EQ(told, main.StatusText(0)) << "a command's message told before the work";
}

TEST(MainWindow, ClosedByTheUserItEndsTheLoopAndLeavesNoWindowBehind)
{
    MainWindowOnHost on;
    Host::HostApplication& application = ModuleTests::Loaded().host->GetApplication();
    const HWND window = on.main->Window();
    const HWND tip = on.main->Trace().HintTip();
    HWND registered = nullptr;
    application.GetMainWindow(&registered);
    ASSERT_EQ(window, registered);
    ASSERT_TRUE(IsWindow(tip));

    SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_FALSE(IsWindow(tip)) << "the trace view's tooltip goes with the main window";
    EXPECT_EQ(nullptr, on.main->Window());
    EXPECT_EQ(nullptr, on.main->Trace().Window());
    MSG quit{};
    EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the loop ends";
    application.GetMainWindow(&registered);
    EXPECT_EQ(nullptr, registered);
    on.main.reset();
}

} // namespace

namespace {

// The readout the plot should show for the current event's sample at time x: the sample of the
// trace nearest x.
std::wstring ExpectedReadout(MainWindowOnHost& on, NX::AnalysisPlot& plot, double x)
{
    NX::Doc::TraceSeries trace;
    on.Doc().GetEventPlotSource().GetTraceSeries(0, trace);
    const long i = std::lround((x - trace.firstX) / trace.dt);
    if (trace.count <= 0 || i < 0 || i >= trace.count)
        return L"(no sample at x)";
    return NX::FormatReadout(0, trace.firstX + static_cast<double>(i) * trace.dt,
                             trace.values[i] * plot.GetDisplayFactor(),
                             plot.GetGraph()->Engine().GetYAxisUnit().ToWString());
}

} // namespace

// The mouse stands still over the Analysis View's plot while the current event changes, by the
// Table View's keys and by the view's scroll bar: the readout gives the new event's sample at
// the mouse's time each time, and its strip shows it.
TEST(MainWindow, TheAnalysisReadoutFollowsEveryChangeOfTheCurrentEvent)
{
    // The "ap" recording with noise: no two events have the same samples.
    Host::SyntheticRecipe noisy = *Host::Calc::SyntheticRecipeNamed(L"ap");
    noisy.noiseRms = 0.001;
    MainWindowOnHost on(Host::GenerateSynthetic(noisy).recording);
    on.Menu(L"Norvex|Analyze");
    ASSERT_GT(on.Runner().GetEventCount(), 8u);
    OpenViews views(on);
    // Side by side below the main window: the table does not cover the plot under the mouse.
    SetWindowPos(views.analysisSite, HWND_TOP, 0, 440, 640, 420, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    SetWindowPos(views.tableSite, HWND_TOP, 660, 440, 560, 420, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    Host::PumpMessages();
    NX::AnalysisPlot& plot = *views.analysis->GetPlot();
    MGraph1::Graph2DWindow* graph = plot.GetGraph();
    // The first row clicked in the Table View, then the mouse over the plot.
    TVF_Grid::EventGridControl& grid = views.Grid();
    OWL::TRect cell;
    ASSERT_TRUE(grid.GetPane().GetCellRect(0, 1, cell));
    const LPARAM at = MAKELPARAM((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
    SendMessageW(grid.GetPane().GetHandle(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(grid.GetPane().GetHandle(), WM_LBUTTONUP, 0, at);
    Host::PumpMessages();
    ASSERT_EQ(0u, on.Doc().GetCurrentEvent());
    ::UpdateWindow(graph->GetHandle());

    // The mouse a little after the peaks (x = 0), where the events' samples differ.
    OWL::TRect area;
    graph->GetPlotRect(area, graph->GetRect());
    double lower = 0, upper = 0;
    graph->Engine().GetDomain(lower, upper);
    const int x = area.left + static_cast<int>((0.0003 - lower) / (upper - lower) * area.Width());
    const int y = (area.top + area.bottom) / 2;
    POINT screen{x, y};
    ::ClientToScreen(graph->GetHandle(), &screen);
    ::SetCursorPos(screen.x, screen.y);
    ::SendMessageW(graph->GetHandle(), WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
    auto* hover = dynamic_cast<MGraph1::BasicAnnotation*>(graph->Engine().GetAnnotation(0));
    ASSERT_NE(nullptr, hover);
    ASSERT_TRUE(hover->HasPoint());
    // The time under the mouse (its sample on each event's trace is the one nearest it).
    const double time = plot.GetHoverTime();
    EXPECT_NEAR(lower + (x - area.left) * (upper - lower) / area.Width(), time,
                2 * (upper - lower) / area.Width());
    const std::wstring first = plot.GetReadout();
    ASSERT_EQ(ExpectedReadout(on, plot, time), first);

    const auto expectFollowed = [&](uint64_t event, const char* how) {
        Host::PumpMessages();
        ASSERT_EQ(event, on.Doc().GetCurrentEvent()) << how;
        EXPECT_EQ(ExpectedReadout(on, plot, time), plot.GetReadout()) << how;
        EXPECT_NE(first, plot.GetReadout()) << how << ": not event 1's sample";
        // The strip shows the text: it differs from the strip that showed event 1's.
        ::UpdateWindow(plot.GetHandle());
    };
    const TestSupport::WindowPicture before = TestSupport::CaptureWindow(plot.GetHandle());
    for (int i = 0; i < 4; ++i)
        SendMessageW(grid.GetPane().GetHandle(), WM_KEYDOWN, VK_DOWN, 1);
    expectFollowed(4, "four rows down in the Table View");
    const TestSupport::WindowPicture after = TestSupport::CaptureWindow(plot.GetHandle());
    int changed = 0;
    for (int py = 0; py < NX::AnalysisPlot::kReadoutHeight; ++py)
        for (int px = 0; px < 260; ++px)
            changed += before.Pixel(px, py) != after.Pixel(px, py);
    EXPECT_GT(changed, 10) << "the strip shows the new readout";

    NX::AnalysisScrollBar& bar = *views.analysis->GetScrollBar();
    const int page = static_cast<int>(bar.GetPageSize());
    bar.SBThumbTrack(6 * page + page / 2);
    bar.SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    expectFollowed(6, "the scroll bar's thumb on event 7");
    TestSupport::SaveWindowShot(views.analysisSite, L"MainWindowAnalysisReadout");
}

// Rows 3 and 4 selected, then a new analysis (of a region) that leaves 3 rows: the rows that
// went take their part of the selection with them, and nothing else moves. The Table View is
// told of no selection the user did not make: the host's view, the current event and its
// comment stay as they were.
TEST(MainWindow, ANewAnalysisThatShrinksTheTableLeavesTheViewTheEventAndTheCommentAlone)
{
    MainWindowOnHost on;
    on.Menu(L"Norvex|Analyze");
    const uint64_t events = on.Runner().GetEventCount();
    ASSERT_GT(events, 5u);
    OpenViews views(on);
    TVF_Grid::EventGridControl& grid = views.Grid();
    Host::TraceView& trace = on.main->Trace();
    on.Doc().SetCurrentEvent(1, NX::NXTableViewEx::kCurrentEventFlags);
    Host::PumpMessages();
    views.table->GetManager()->SelectRows(0, 3, 5);
    Host::PumpMessages();
    ASSERT_EQ(3, grid.GetSelectionBlock().rowStart.position);
    ASSERT_EQ(5, grid.GetSelectionBlock().rowEnd.position);
    // The user looks elsewhere.
    trace.SetRange(0, trace.RecordLength() / 4);
    Host::PumpMessages();
    const int32_t start = trace.Start(), span = trace.Span();
    ASSERT_NE(nullptr, trace.ShownComment());
    KVT::String comment;
    {
        KVT::StringOutParam out(comment);
        trace.ShownComment()->GetComment(nullptr, nullptr, nullptr, out);
    }
    ASSERT_EQ(L"NX: Peak 2", std::wstring(comment.CStr()));

    // A region up to between the third and the fourth peak.
    const int32_t third = on.Runner().GetEvent(2).mEvent.mMaxTick;
    const int32_t fourth = on.Runner().GetEvent(3).mEvent.mMaxTick;
    on.SetRegion({0, 0}, {(third + fourth) / 2, 0});
    ASSERT_TRUE(on.Doc().RunAnalysis(true, true));
    Host::PumpMessages();
    ASSERT_EQ(3u, on.Runner().GetEventCount());
    EXPECT_EQ(3, grid.GetPane().GetRowCount());
    EXPECT_TRUE(!grid.GetSelectionBlock().IsValid() || grid.GetSelectionBlock().rowEnd.position <= 4)
        << "no selection of rows that went";
    EXPECT_EQ(1u, on.Doc().GetCurrentEvent()) << "the current event kept, not the kept row's";
    EXPECT_EQ(start, trace.Start()) << "the host's view not moved";
    EXPECT_EQ(span, trace.Span());
    ASSERT_NE(nullptr, trace.ShownComment());
    KVT::String after;
    {
        KVT::StringOutParam out(after);
        trace.ShownComment()->GetComment(nullptr, nullptr, nullptr, out);
    }
    EXPECT_EQ(L"NX: Peak 2", std::wstring(after.CStr())) << "no other event's comment opened";
    TestSupport::SaveWindowShot(views.tableSite, L"MainWindowTableShrunk");
}

// With three records the popup of an event names its record beside the time, and it stays
// inside the main window's trace view however narrow the window.
TEST(MainWindow, TheEventPopupStaysInsideTheMainWindowAndNamesItsRecord)
{
    Host::SyntheticRecipe three = *Host::Calc::SyntheticRecipeNamed(L"ap");
    three.records = 3;
    MainWindowOnHost on(Host::GenerateSynthetic(three).recording);
    on.Menu(L"Norvex|Analyze");
    const uint64_t events = on.Runner().GetEventCount();
    ASSERT_GT(events, 3u);
    OpenViews views(on);
    Host::TraceView& trace = on.main->Trace();
    const uint64_t last = events - 1;
    ASSERT_EQ(2, on.Runner().GetEvent(last).mRecord) << "the last event is in the third record";
    // The narrow window is still wider than the popup (which keeps its left edge in a view
    // narrower than itself).
    for (const int width : {900, 420}) {
        SCOPED_TRACE(width);
        SetWindowPos(on.main->Window(), HWND_TOP, 0, 100, width, 460, SWP_SHOWWINDOW);
        Host::PumpMessages();
        on.Doc().SetCurrentEvent(last, NX::NXTableViewEx::kCurrentEventFlags);
        Host::PumpMessages();
        HWND popup = ShownCommentPopup();
        ASSERT_NE(nullptr, popup);
        auto* window = dynamic_cast<CommentPopup*>(OWL::GetWindowPtr(popup));
        ASSERT_NE(nullptr, window);
        const std::wstring time = window->GetTimeText().ToWString();
        EXPECT_NE(std::wstring::npos, time.find(L", record 3")) << time;
        EXPECT_NE(std::wstring::npos, time.find(L" s")) << time;

        RECT shown{}, view{};
        GetWindowRect(popup, &shown);
        GetClientRect(trace.Window(), &view);
        MapWindowPoints(trace.Window(), nullptr, reinterpret_cast<POINT*>(&view), 2);
        EXPECT_GE(shown.left, view.left);
        EXPECT_LE(shown.right, view.right) << "inside the main window's trace view";
        EXPECT_GE(shown.top, view.top);
        EXPECT_LE(shown.bottom, view.bottom);
        // Under the view that stands over the main window.
        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(popup);
        TestSupport::SaveShot(picture, width > 500 ? L"MainWindowPopupRecord" : L"MainWindowPopupNarrow");
        // Its time line ("t = ..., record 3") is drawn whole inside the popup: ink along it,
        // none in the margin at its right.
        const auto& layout = window->GetLayout();
        int ink = 0, beyond = 0;
        for (int y = layout.timePoint.y; y < layout.timePoint.y + 12 && y < picture.Height(); ++y)
            for (int x = layout.timePoint.x; x < picture.Width(); ++x) {
                const COLORREF c = picture.Pixel(x, y);
                const bool dark = GetRValue(c) + GetGValue(c) + GetBValue(c) < 200;
                ink += dark;
                beyond += dark && x >= picture.Width() - CommentPopupLayout::kMargin + 1;
            }
        EXPECT_GT(ink, 60) << "the time line";
        EXPECT_EQ(0, beyond) << "the time line fits the popup";
    }
}
