// The stand-in host's main window over the module's document, driven by messages: Analyze and
// Clear Analysis from its menu, the trace view's peak markers and their hints, a marker click
// making its event current, a Table View row moving the trace view to its peak and showing its
// comment, the views the document's commands open, and Copy reaching the active view.
#include "module/tests/chain/RunOnHost.h"

#include "base/tests/support/ClipboardTurn.h"
#include "base/tests/support/WindowShot.h"
#include "host/app/MessageLoop.h"
#include "host/mainwindow/MainWindow.h"
#include "platform/owl/Window.h"
#include "views/AnalysisView.h"
#include "views/TableViewEx.h"
#include "tableview/GridPane.h"
#include "tableview/TableView.h"
#include "tableview/TableViewMgr.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <memory>

namespace {

using ChainTests::RunOnHost;
using ChainTests::SyntheticNamed;

constexpr GUID kAnalysisViewGuid = {
    0x3A0164E8, 0xC511, 0x47E2, {0xB3, 0x77, 0x56, 0xB9, 0x51, 0x26, 0xB5, 0x05}};
constexpr GUID kTableViewGuid = {
    0xFD824C90, 0x4410, 0x4AE1, {0xBC, 0x6E, 0xC4, 0xFF, 0x47, 0xEA, 0x32, 0xC5}};

unsigned long ViewClassOf(const GUID& guid)
{
    return static_cast<unsigned long>(ModuleTests::Loaded().host->GetFramework().Types().IndexOf(guid))
               << 16 |
           1;
}

// The trace view's window as the display shows it, read at client coordinates.
struct TracePicture
{
    explicit TracePicture(HWND window) : whole(TestSupport::CaptureWindow(window))
    {
        RECT frame{}, client{};
        GetWindowRect(window, &frame);
        GetClientRect(window, &client);
        MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
        dx = client.left - frame.left;
        dy = client.top - frame.top;
    }
    COLORREF ClientPixel(int x, int y) const { return whole.Pixel(dx + x, dy + y); }

    TestSupport::WindowPicture whole;
    int dx = 0;
    int dy = 0;
};

// The "ap" recording with action potentials under the host's main window.
struct MainWindowOnHost : RunOnHost
{
    MainWindowOnHost() : RunOnHost(SyntheticNamed(L"ap"))
    {
        SetActionPotentials();
        ComRef<ICustomDocClass> documentClass;
        ModuleTests::Loaded()
            .host->GetFramework()
            .Objects()
            .Find(GetNXDocTypeId())
            ->QueryInterface(IID_ICustomDocClass, documentClass.OutVoid());
        main = std::make_unique<Host::MainWindow>(*ModuleTests::Loaded().host, *host.Get(), document.Get(),
                                                  documentClass.Get(), L"Main window test");
        SetWindowPos(main->Window(), HWND_TOP, 0, 0, 800, 420, SWP_SHOWWINDOW);
        Host::PumpMessages();
    }
    ~MainWindowOnHost() { main.reset(); }
    void Menu(const wchar_t* path)
    {
        const UINT id = main->CommandOf(path);
        ASSERT_NE(0u, id) << testing::PrintToString(std::wstring(path));
        SendMessageW(main->Window(), WM_COMMAND, id, 0);
        Host::PumpMessages();
    }
    bool Enabled(const wchar_t* path)
    {
        main->UpdateCommandStates();
        return !(GetMenuState(main->Menu(), main->CommandOf(path), MF_BYCOMMAND) & MF_GRAYED);
    }

    std::unique_ptr<Host::MainWindow> main;
};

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

// A visible window of this thread of a window class; null when none is.
struct VisibleWindowSearch
{
    const wchar_t* className;
    HWND found;
};

BOOL CALLBACK FindVisibleWindow(HWND window, LPARAM lParam)
{
    auto* search = reinterpret_cast<VisibleWindowSearch*>(lParam);
    wchar_t name[32] = {};
    GetClassNameW(window, name, 32);
    if (IsWindowVisible(window) && std::wstring(name) == search->className) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

HWND VisibleWindowOfClass(const wchar_t* className)
{
    VisibleWindowSearch search{className, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), &FindVisibleWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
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
    EXPECT_LE(popupRect.bottom, marker.y + 1);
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
    EXPECT_EQ(markers[2].text, std::wstring(tip));
    EXPECT_EQ(L"NX: Peak 3", markers[2].text);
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

    EXPECT_EQ(S_FALSE, on.main->SendToActiveView(Host::kViewCopyMessage));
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

} // namespace
