// The commands a run greys come back when it ends, as a person meets them with the keys: a long
// Analyze, the File menu opened while it goes on (Save Settings greyed there), then, once the
// run is over (done, or stopped by a click on Stop), File > Save Settings and Ctrl+S write the
// settings file and Channel > Channel Calculation... opens its dialog. A menu clicked open during
// a run, left in the menu bar's keyboard mode or held open, holds neither the run nor Ctrl+S.
#include "module/tests/chain/HeldSpikeRecords.h"
#include "module/tests/chain/InputDriver.h"
#include "module/tests/chain/MainWindowOnHost.h"

#include "document/INXBatchJob.h"
#include "host/data/SyntheticRecording.h"
#include "host/mainwindow/ChannelCalcChooser.h"
#include "host/mainwindow/ProgressWindow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace RunEndCommandsTests {

using Steps = std::vector<std::pair<std::string, ChainTests::StepDriver::Step>>;

// Ticks of the driver are counted only while messages are routed: a loaded machine may take
// minutes over the runs.
constexpr int kDriverTicks = 20000;
// Ticks that a command asked for with its keys has to show its effect before it is asked again.
constexpr int kRetryTicks = 200;

// Spikes every 100 ms in 8 records of 100 s computed as they are read, the first held as the
// trace view shows it: an analysis of seconds, as in the progress window's tests.
Host::Recording LongSpikeRecording()
{
    Host::SyntheticRecipe synth;
    synth.jitter = 0.0;
    return ChainTests::SpikeRecordsFirstHeld(synth, 8, 1000000);
}

bool MenuOpen()
{
    return !ChainTests::ThreadWindowsOfClass(L"#32768").empty();
}

HWND Chooser()
{
    for (HWND dialog : ChainTests::ThreadWindowsOfClass(L"#32770"))
        if (ChainTests::WindowTextOf(dialog) == Host::kChooserCaption)
            return dialog;
    return nullptr;
}

std::string ReadBytes(const std::wstring& file)
{
    std::ifstream in(file.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Writes the document's settings as its data file would keep them, to one file.
class SettingsToFile : public Host::MainWindow::SettingsKeeper
{
public:
    SettingsToFile(ICustomDocument* document, std::wstring file) : mDocument(document), mFile(std::move(file))
    {
    }
    std::wstring File() const override { return mFile; }
    bool Save(HWND, bool) override
    {
        ++saves;
        const std::string bytes = Bytes();
        std::ofstream(mFile.c_str(), std::ios::binary) << bytes;
        return !bytes.empty();
    }
    bool Changed() override { return false; }
    std::string Bytes() const
    {
        ComRef<NX::Doc::INXBatchJob> job;
        ComRef<IPersistStreamInit> persist;
        ComRef<IStream> memory;
        if (FAILED(mDocument->QueryInterface(NX::Doc::IID_INXBatchJob, job.OutVoid())) ||
            FAILED(job->GetSettingsStream(persist.Out())) ||
            FAILED(CreateStreamOnHGlobal(nullptr, TRUE, memory.Out())) ||
            persist->Save(memory.Get(), FALSE) != S_OK)
            return {};
        STATSTG stat{};
        memory->Stat(&stat, STATFLAG_NONAME);
        std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
        const LARGE_INTEGER start{};
        memory->Seek(start, STREAM_SEEK_SET, nullptr);
        ULONG read = 0;
        memory->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
        bytes.resize(read);
        return bytes;
    }

    int saves = 0;

private:
    ICustomDocument* mDocument;
    std::wstring mFile;
};

// The main window over a recording, its trace in front with the keys, whose settings File > Save
// Settings and Ctrl+S write to a file of the test's own.
struct SavingWindow
{
    SavingWindow(Host::Recording recording, const std::wstring& name)
        : on(std::move(recording)), main(*on.main), file(TempFile(name)), keeper(on.document.Get(), file)
    {
        main.Trace().SetRange(0, 20000);
        DeleteFileW(file.c_str());
        main.SetSettingsKeeper(&keeper);
        SetForegroundWindow(main.Window());
        SetFocus(main.Trace().Window());
        Host::PumpMessages();
    }
    ~SavingWindow()
    {
        main.SetSettingsKeeper(nullptr);
        DeleteFileW(file.c_str());
    }
    // The window's own loop, with its keys (Ctrl+S), until the steps are through.
    void Run(ChainTests::StepDriver& driver) { ChainTests::RunWithTheWindowsKeys(driver, main); }
    static std::wstring TempFile(const std::wstring& name)
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        return std::wstring(temp) + name + std::to_wstring(GetCurrentProcessId()) + L".norvex";
    }

    ChainTests::MainWindowOnHost on;
    Host::MainWindow& main;
    std::wstring file;
    SettingsToFile keeper;
};

TEST(RunEndCommands, SaveSettingsCtrlSAndChannelCalculationComeBackAfterARunDoneOrStopped)
{
    const struct
    {
        const char* name;
        bool stop;
    } cases[] = {{"a run done", false}, {"a run stopped by a click on Stop", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SavingWindow window(LongSpikeRecording(), L"norvex-run-end-");
        Host::MainWindow& main = window.main;
        const std::wstring& file = window.file;
        SettingsToFile& keeper = window.keeper;
        Host::ProgressWindow& progress = main.RunProgress();
        const UINT analyze = main.CommandOf(L"Norvex|Analyze");
        ASSERT_NE(0u, analyze);
        const auto greyed = [&](UINT id) {
            return (GetMenuState(main.Menu(), id, MF_BYCOMMAND) & MF_GRAYED) != 0;
        };

        bool greyedInTheRun = false, stoppedRun = false;
        std::string savedByMenu, savedByKey;
        int savesBeforeKey = -1;
        bool chooserOpened = false;
        int saveState = 0; // 0 ready to ask, 1 its menu asked for, 2 chosen, 3 its key pressed
        int saveTicks = 0;
        const auto fileWritten = [&](std::string& into) {
            if (GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES)
                return false;
            into = ReadBytes(file);
            return !into.empty();
        };
        Steps steps{
            {"Alt+N opens the Norvex menu", [&] { return ChainTests::PressKey('N', {VK_MENU}), true; }},
            {"N: Analyze", [&] { return MenuOpen() && (ChainTests::PressKey('N'), true); }},
            {"the run goes on and the windows answer; Alt+F opens the File menu",
             [&] {
                 if (MenuOpen() || !main.Busy())
                     return false;
                 ChainTests::PressKey('F', {VK_MENU});
                 return true;
             }},
            {"Save Settings is greyed in it while the run goes on; Escape closes it",
             [&] {
                 if (!MenuOpen())
                     return false;
                 greyedInTheRun = greyed(Host::MainWindow::kCmdSaveSettings) &&
                                  greyed(Host::MainWindow::kCmdSaveSettingsAs);
                 ChainTests::PressKey(VK_ESCAPE);
                 ChainTests::PressKey(VK_ESCAPE);
                 return true;
             }},
            {c.stop ? "the menu has closed; Stop is clicked" : "the menu has closed",
             [&] {
                 if (MenuOpen())
                     return false;
                 if (!c.stop)
                     return true;
                 if (!main.Busy() || !IsWindowVisible(progress.Window()))
                     return !main.Busy(); // over before the window showed: no Stop to click
                 ChainTests::ClickAt(progress.StopButton(), ChainTests::ClientCentre(progress.StopButton()));
                 stoppedRun = true;
                 return true;
             }},
            {"the run is over and the keys are the main window's again; Alt+F opens the File menu, S "
             "chooses Save Settings in it, and the file is written",
             [&] {
                 // A save that did not take is asked for again, as a user would.
                 ++saveTicks;
                 switch (saveState) {
                 case 0:
                     if (MenuOpen() || main.Busy() || IsWindowVisible(progress.Window()) ||
                         GetAncestor(GetFocus(), GA_ROOT) != main.Window())
                         return false;
                     ChainTests::PressKey('F', {VK_MENU});
                     saveState = 1;
                     saveTicks = 0;
                     return false;
                 case 1:
                     if (!MenuOpen()) {
                         saveState = saveTicks < kRetryTicks ? 1 : 0;
                         return false;
                     }
                     if (main.Busy() || greyed(Host::MainWindow::kCmdSaveSettings)) {
                         ChainTests::PressKey(VK_ESCAPE);
                         ChainTests::PressKey(VK_ESCAPE);
                         saveState = 0;
                         return false;
                     }
                     ChainTests::PressKey('S');
                     saveState = 2;
                     saveTicks = 0;
                     return false;
                 default:
                     if (!MenuOpen() && fileWritten(savedByMenu))
                         return true;
                     if (saveTicks >= kRetryTicks) {
                         if (MenuOpen()) {
                             ChainTests::PressKey(VK_ESCAPE);
                             ChainTests::PressKey(VK_ESCAPE);
                         }
                         saveState = 0;
                     }
                     return false;
                 }
             }},
            {"Ctrl+S, and the file is written again",
             [&] {
                 ++saveTicks;
                 if (saveState != 3) {
                     if (MenuOpen() || main.Busy())
                         return false;
                     DeleteFileW(file.c_str());
                     if (savesBeforeKey < 0)
                         savesBeforeKey = keeper.saves;
                     ChainTests::PressKey('S', {VK_CONTROL});
                     saveState = 3;
                     saveTicks = 0;
                     return false;
                 }
                 if (fileWritten(savedByKey))
                     return true;
                 if (saveTicks >= kRetryTicks)
                     saveState = 0; // refused while the window was busy: asked again
                 return false;
             }},
            {"Alt+C opens the Channel menu",
             [&] { return !main.Busy() && (ChainTests::PressKey('C', {VK_MENU}), true); }},
            {"C: Channel Calculation...", [&] { return MenuOpen() && (ChainTests::PressKey('C'), true); }},
            {"its dialog opens; Escape",
             [&] {
                 if (!Chooser())
                     return false;
                 chooserOpened = true;
                 ChainTests::PressKey(VK_ESCAPE);
                 return true;
             }},
            {"the dialog has closed", [&] { return !Chooser(); }},
        };
        ChainTests::StepDriver driver(steps, kDriverTicks);
        driver.SetSeen([&main] { return ChainTests::MainWindowSeen(main); });
        window.Run(driver);
        EXPECT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
        EXPECT_TRUE(greyedInTheRun) << "no save of settings a run is changing";
        if (c.stop) {
            EXPECT_TRUE(stoppedRun) << "Stop was clicked while the run went on";
            EXPECT_TRUE(ModuleTests::Loaded().host->GetProgress().Opened().back()->stopped);
        }
        // Each of the two saves wrote the document's settings to the file.
        const std::string settings = keeper.Bytes();
        ASSERT_FALSE(settings.empty());
        EXPECT_EQ(settings, savedByMenu);
        EXPECT_EQ(settings, savedByKey);
        EXPECT_EQ(savesBeforeKey + 1, keeper.saves) << "Ctrl+S saved once";
        EXPECT_TRUE(chooserOpened);
        for (UINT id : {Host::MainWindow::kCmdSaveSettings, Host::MainWindow::kCmdSaveSettingsAs,
                        Host::MainWindow::kCmdChannelCalculation})
            EXPECT_FALSE(greyed(id)) << id;
        EXPECT_FALSE(greyed(analyze));
    }
}

// A menu opened during a run, by a click on the menu bar as a person opens it: with Esc once the
// menu closes and the menu bar stays in its keyboard mode (its entry highlighted), or the menu is
// held open. Either way the run goes on meanwhile and its progress window moves, the run ends
// while the menu is still up, and Ctrl+S then writes the settings file at once.
TEST(RunEndCommands, AMenuOpenedDuringARunHoldsNeitherTheRunNorCtrlSAfterIt)
{
    const struct
    {
        const char* name;
        bool escape;
    } cases[] = {{"a click on View, then Esc once: the menu bar in its keyboard mode", true},
                 {"a click on View, its menu held open", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Twice the records of the other runs here: the run goes on while the menu is opened.
        Host::SyntheticRecipe synth;
        synth.jitter = 0.0;
        SavingWindow window(ChainTests::SpikeRecordsFirstHeld(synth, 16, 1000000), L"norvex-run-menu-");
        Host::MainWindow& main = window.main;
        SettingsToFile& keeper = window.keeper;
        Host::ProgressWindow& progress = main.RunProgress();
        Host::ProgressService& service = ModuleTests::Loaded().host->GetProgress();

        HMENU bar = main.Menu();
        int view = -1;
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            wchar_t text[32] = {};
            GetMenuStringW(bar, static_cast<UINT>(i), text, 32, MF_BYPOSITION);
            if (std::wstring(text) == L"&View")
                view = i;
        }
        ASSERT_GE(view, 0);
        const auto highlighted = [&] {
            return (GetMenuState(bar, static_cast<UINT>(view), MF_BYPOSITION) & MF_HILITE) != 0;
        };
        // The menu as the case leaves it: its keyboard mode (no menu open, View highlighted), or
        // View's menu open.
        const auto menuUp = [&] { return c.escape ? !MenuOpen() && highlighted() : MenuOpen(); };
        const auto barPixels = [&] {
            const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(progress.Window());
            RECT frame{}, client{};
            GetWindowRect(progress.Window(), &frame);
            GetClientRect(progress.Window(), &client);
            MapWindowPoints(progress.Window(), nullptr, reinterpret_cast<POINT*>(&client), 2);
            RECT barRect = progress.BarRect();
            OffsetRect(&barRect, client.left - frame.left, client.top - frame.top);
            return ChainTests::CountColour(picture, barRect, Host::kProgressBarColour);
        };

        std::shared_ptr<Host::ProgressLog> run;
        LONG percentInMenu = -1;
        int barInMenu = -1, barLater = -1;
        bool menuLeftEarly = false, endedInMenu = false;
        int savesBefore = -1;
        Steps steps{
            {"Alt+N opens the Norvex menu", [&] { return ChainTests::PressKey('N', {VK_MENU}), true; }},
            {"N: Analyze", [&] { return MenuOpen() && (ChainTests::PressKey('N'), true); }},
            {"the progress window shows; a click on View in the menu bar",
             [&] {
                 if (MenuOpen() || !main.Busy() || !IsWindowVisible(progress.Window()))
                     return false;
                 run = service.Opened().back();
                 RECT item{};
                 GetMenuItemRect(main.Window(), bar, static_cast<UINT>(view), &item);
                 POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
                 ScreenToClient(main.Window(), &at);
                 ChainTests::ClickAt(main.Window(), at);
                 return true;
             }},
            {c.escape ? "View's menu opens; Esc once" : "View's menu opens",
             [&] {
                 if (!MenuOpen())
                     return false;
                 if (c.escape)
                     ChainTests::PressKey(VK_ESCAPE);
                 return true;
             }},
            {"the menu is up as the case leaves it; where the progress window stands",
             [&] {
                 if (!menuUp())
                     return false;
                 percentInMenu = progress.Percent();
                 barInMenu = barPixels();
                 return true;
             }},
            {"the run goes on and its progress window moves while the menu is up",
             [&] {
                 menuLeftEarly = menuLeftEarly || !menuUp();
                 if (progress.Percent() <= percentInMenu && run->open)
                     return false;
                 barLater = barPixels();
                 return true;
             }},
            {"the run ends while the menu is up",
             [&] {
                 menuLeftEarly = menuLeftEarly || !menuUp();
                 if (run->open)
                     return false;
                 endedInMenu = menuUp();
                 return true;
             }},
            {"Ctrl+S",
             [&] {
                 savesBefore = keeper.saves;
                 ChainTests::PressKey('S', {VK_CONTROL});
                 return true;
             }},
            {"the settings file is written and the menu is closed",
             [&] { return keeper.saves > savesBefore && !MenuOpen() && !highlighted(); }},
        };
        ChainTests::StepDriver driver(steps, kDriverTicks);
        window.Run(driver);
        EXPECT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
        EXPECT_FALSE(menuLeftEarly) << "the menu stayed up until the run was over";
        EXPECT_TRUE(endedInMenu);
        EXPECT_GT(barLater, barInMenu) << "the progress bar grew while the menu was up";
        ASSERT_TRUE(run);
        EXPECT_FALSE(run->stopped);
        EXPECT_EQ(100, run->steps.empty() ? -1 : run->steps.back());
        // Written once, at the first Ctrl+S, with the document's settings.
        EXPECT_EQ(savesBefore + 1, keeper.saves);
        // Compared whole: a failure would print the binary file's every byte.
        EXPECT_TRUE(keeper.Bytes() == ReadBytes(window.file)) << "the file holds the document's settings";
    }
}

} // namespace RunEndCommandsTests
