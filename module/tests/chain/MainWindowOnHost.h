// The stand-in host's main window over the module's document on a recording, as the window
// tests open it, with the views the document's commands open and helpers that read pictures.
#pragma once

#include "module/tests/chain/InputDriver.h"
#include "module/tests/chain/RunOnHost.h"

#include "base/tests/support/WindowShot.h"
#include "dialog/Sub_DetectorBase.h"
#include "host/app/MessageLoop.h"
#include "host/mainwindow/MainWindow.h"
#include "platform/owl/Window.h"
#include "tableview/TableView.h"
#include "tableview/TableViewMgr.h"
#include "views/AnalysisView.h"
#include "views/TableViewEx.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ChainTests {

inline constexpr GUID kAnalysisViewGuid = {
    0x3A0164E8, 0xC511, 0x47E2, {0xB3, 0x77, 0x56, 0xB9, 0x51, 0x26, 0xB5, 0x05}};
inline constexpr GUID kTableViewGuid = {
    0xFD824C90, 0x4410, 0x4AE1, {0xBC, 0x6E, 0xC4, 0xFF, 0x47, 0xEA, 0x32, 0xC5}};

inline unsigned long ViewClassOf(const GUID& guid)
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

// A recording (the "ap" one by default) analysed for action potentials, under the host's main
// window.
struct MainWindowOnHost : RunOnHost
{
    MainWindowOnHost() : MainWindowOnHost(SyntheticNamed(L"ap")) {}
    explicit MainWindowOnHost(Host::Recording recording) : RunOnHost(std::move(recording))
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

// The site windows of the open views and their module windows.
struct OpenViews
{
    explicit OpenViews(MainWindowOnHost& on)
    {
        on.Menu(L"Norvex|Analysis View");
        on.Menu(L"Norvex|Table View");
        analysisSite = on.main->ViewWindow(ViewClassOf(kAnalysisViewGuid));
        tableSite = on.main->ViewWindow(ViewClassOf(kTableViewGuid));
        analysis = dynamic_cast<NX::AnalysisView*>(OWL::GetWindowPtr(GetWindow(analysisSite, GW_CHILD)));
        table = dynamic_cast<NX::NXTableViewEx*>(OWL::GetWindowPtr(GetWindow(tableSite, GW_CHILD)));
    }
    TVF_Grid::EventGridControl& Grid() const { return table->GetManager()->GetView()->GetGrid(false); }

    HWND analysisSite = nullptr;
    HWND tableSite = nullptr;
    NX::AnalysisView* analysis = nullptr;
    NX::NXTableViewEx* table = nullptr;
};

// The open settings dialog as a person uses it: its Detector tab clicked, a minimum peak height
// (mV) typed over the old one in its edit, OK clicked, then closed.
inline std::vector<std::pair<std::string, StepDriver::Step>> SettingsHeightSteps(const std::wstring& height)
{
    const auto heightEdit = [] {
        HWND dialog = FindDialogWith(L"Norvex Settings");
        return dialog ? FindDescendant(dialog, NX::Dlg::Sub_DetectorCAP::kHeightEditId) : nullptr;
    };
    return {
        {"the settings dialog opens; its Detector tab is clicked",
         [] {
             HWND dialog = FindDialogWith(L"Norvex Settings");
             HWND tabs = dialog ? FindWindowExW(dialog, nullptr, WC_TABCONTROLW, nullptr) : nullptr;
             RECT first{};
             if (!tabs || !TabCtrl_GetItemRect(tabs, 0, &first))
                 return false;
             ClickAt(tabs, POINT{(first.left + first.right) / 2, (first.top + first.bottom) / 2});
             return true;
         }},
        {"the minimum peak height is typed",
         [height, heightEdit] {
             HWND edit = heightEdit();
             if (!edit)
                 return false;
             // Clicked into, the old value selected (Home, Shift+End) and typed over.
             ClickAt(edit, ClientCentre(edit));
             PressKey(VK_HOME);
             PressKey(VK_END, {VK_SHIFT});
             TypeText(height);
             return true;
         }},
        {"OK is clicked",
         [height, heightEdit] {
             HWND edit = heightEdit();
             if (!edit || WindowTextOf(edit) != height)
                 return false;
             HWND ok = GetDlgItem(FindDialogWith(L"Norvex Settings"), IDOK);
             ClickAt(ok, ClientCentre(ok));
             return true;
         }},
        {"the dialog has closed", [] { return FindDialogWith(L"Norvex Settings") == nullptr; }},
    };
}

// Pixels of a picture dark enough to be text or lines (the sum of their components below 150).
inline int CountDarkPixels(const TestSupport::WindowPicture& picture)
{
    int dark = 0;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x) {
            const COLORREF c = picture.Pixel(x, y);
            dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 150 ? 1 : 0;
        }
    return dark;
}

// Pixels that differ between two pictures of the same size.
inline int CountDifferentPixels(const TestSupport::WindowPicture& a, const TestSupport::WindowPicture& b)
{
    int differ = 0;
    for (int y = 0; y < std::min(a.Height(), b.Height()); ++y)
        for (int x = 0; x < std::min(a.Width(), b.Width()); ++x)
            differ += a.Pixel(x, y) != b.Pixel(x, y);
    return differ;
}

// Pixels of a colour in a rectangle of a picture.
inline int CountColour(const TestSupport::WindowPicture& picture, const RECT& area, COLORREF colour)
{
    int count = 0;
    for (int y = std::max<int>(area.top, 0); y < std::min<int>(area.bottom, picture.Height()); ++y)
        for (int x = std::max<int>(area.left, 0); x < std::min<int>(area.right, picture.Width()); ++x)
            count += picture.Pixel(x, y) == colour ? 1 : 0;
    return count;
}

// Pumps the thread's messages as the host's loop does, the main window's keys among them, until
// ready() holds; false when a deadline far beyond a loaded machine's pace passed first.
inline bool PumpUntil(Host::MainWindow& main, const std::function<bool()>& ready)
{
    const ULONGLONG deadline = GetTickCount64() + 120000;
    const auto keys = [&main](MSG& msg) { return main.TranslateKeys(msg); };
    for (;;) {
        Host::PumpMessages(keys);
        if (ready())
            return true;
        if (GetTickCount64() > deadline)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

// What a stuck test saw of the main window: whether a run goes on, its status bar, its views.
inline std::string MainWindowSeen(Host::MainWindow& main)
{
    return std::string(main.Busy() ? "a run goes on" : "no run goes on") + "; the status bar: \"" +
           Narrow(main.StatusText(0)) + "\"; views open: " + std::to_string(main.OpenViewClasses().size());
}

// The window's state once a command is through, as a person waits for it: no run goes on.
inline std::function<bool()> NoRun(Host::MainWindow& main)
{
    return [&main] { return !main.Busy(); };
}

// The steps taken on the main window until they are through (the test fails, saying where it
// was stuck and what it saw, if they are not); then a run they started is waited out and what it
// left queued (its result for the status bar) is handled, so that the test reads the end state.
inline void RunSteps(MainWindowOnHost& on, std::vector<std::pair<std::string, StepDriver::Step>> steps)
{
    Host::MainWindow& main = *on.main;
    StepDriver driver(std::move(steps));
    driver.SetSeen([&main] { return MainWindowSeen(main); });
    driver.RunUntilDone();
    ASSERT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
    ASSERT_TRUE(PumpUntil(main, NoRun(main))) << "the run did not end: " << MainWindowSeen(main);
    Host::PumpMessages();
}

// Norvex > Settings... with the keys, until the settings dialog opens.
inline std::vector<std::pair<std::string, StepDriver::Step>> OpenSettingsSteps(MainWindowOnHost& on)
{
    return MenuCommandSteps(
        "Norvex", 'N', "Settings...", 'S', "the settings dialog opens",
        [] { return FindDialogWith(L"Norvex Settings") != nullptr; }, NoRun(*on.main));
}

// Norvex > Analyze with the keys, until the status bar tells the run's result.
inline std::vector<std::pair<std::string, StepDriver::Step>> AnalyzeUntilToldSteps(MainWindowOnHost& on,
                                                                                   const std::string& what)
{
    return MenuCommandSteps(
        "Norvex", 'N', "Analyze", 'N', what,
        [&on] { return on.main->StatusText(0).find(L"Analysed: ") == 0; }, NoRun(*on.main));
}

// Norvex > Analyze with the keys, then, once the run is over and has found more than `events`
// events, Norvex > Table View.
inline std::vector<std::pair<std::string, StepDriver::Step>> AnalyzeThenTableViewSteps(MainWindowOnHost& on,
                                                                                       uint64_t events)
{
    return Join(MenuCommandSteps(
                    "Norvex", 'N', "Analyze", 'N', "the analysis is through",
                    [&on, events] { return !on.main->Busy() && on.Runner().GetEventCount() > events; },
                    NoRun(*on.main)),
                MenuCommandSteps(
                    "Norvex", 'N', "the Table View", 'T', "the Table View is open",
                    [&on] { return !on.main->OpenViewClasses().empty(); }, NoRun(*on.main)));
}

// Runs the thread's loop as the host's does, the main window's keys among them (Ctrl+S), until
// the driver's steps are through or it gave up.
inline void RunWithTheWindowsKeys(StepDriver& driver, Host::MainWindow& main)
{
    const auto keys = [&main](MSG& msg) { return main.TranslateKeys(msg); };
    while (!driver.Done() && !driver.GivenUp()) {
        MSG msg;
        if (GetMessageW(&msg, nullptr, 0, 0) <= 0)
            break;
        Host::RouteQueuedMessage(msg, keys);
    }
}

} // namespace ChainTests
