// The commands a run greys come back when it ends, as a person meets them with the keys: a long
// Analyze, the File menu opened while it goes on (Save Settings greyed there), then, once the
// run is over (done, or stopped by a click on Stop), File > Save Settings and Ctrl+S write the
// settings file the first time they are chosen, also while the trace still reads the record's
// markers, and Channel > Channel Calculation... opens its dialog.
#include "module/tests/chain/HeldSpikeRecords.h"
#include "module/tests/chain/InputDriver.h"
#include "module/tests/chain/MainWindowOnHost.h"

#include "document/INXBatchJob.h"
#include "host/data/SyntheticRecording.h"
#include "host/mainwindow/ChannelCalcChooser.h"
#include "host/mainwindow/ProgressWindow.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace RunEndCommandsTests {

using Steps = std::vector<std::pair<std::string, ChainTests::StepDriver::Step>>;

// Ticks of the driver are counted only while messages are routed: a loaded machine may take
// minutes over the runs.
constexpr int kDriverTicks = 20000;
// What the status bar says of a command refused while a run goes on.
constexpr wchar_t kRefusedHint[] = L"Not while a run is going on: Stop (or Esc) ends it first.";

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

TEST(RunEndCommands, SaveSettingsCtrlSAndChannelCalculationComeBackAfterARunDoneOrStopped)
{
    const struct
    {
        const char* name;
        bool stop;
    } cases[] = {{"a run done", false}, {"a run stopped by a click on Stop", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChainTests::MainWindowOnHost on(LongSpikeRecording());
        Host::MainWindow& main = *on.main;
        main.Trace().SetRange(0, 20000);
        Host::ProgressWindow& progress = main.RunProgress();
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        const std::wstring file =
            std::wstring(temp) + L"norvex-run-end-" + std::to_wstring(GetCurrentProcessId()) + L".norvex";
        DeleteFileW(file.c_str());
        SettingsToFile keeper(on.document.Get(), file);
        main.SetSettingsKeeper(&keeper);
        SetForegroundWindow(main.Window());
        SetFocus(main.Trace().Window());
        Host::PumpMessages();
        const UINT analyze = main.CommandOf(L"Norvex|Analyze");
        ASSERT_NE(0u, analyze);
        const auto greyed = [&](UINT id) {
            return (GetMenuState(main.Menu(), id, MF_BYCOMMAND) & MF_GRAYED) != 0;
        };

        bool greyedInTheRun = false, stoppedRun = false, openAfterTheRun = false;
        std::string savedByMenu, savedByKey;
        int savesBeforeKey = -1;
        bool chooserOpened = false;
        // Whether the window refused a command anywhere after the run.
        bool refused = false;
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
            {"the run is over and the keys are the main window's again; Alt+F opens the File menu",
             [&] {
                 // Right away: the trace then reads the record's markers under a display of the
                 // host's own, which is no run, and the window takes the commands chosen during it.
                 // A click on Stop made the progress window the active one: the main window is
                 // active again first (a menu opened before the display says so would close).
                 if (MenuOpen() || main.Busy() || IsWindowVisible(progress.Window()) ||
                     GetAncestor(GetFocus(), GA_ROOT) != main.Window() ||
                     GetForegroundWindow() != main.Window())
                     return false;
                 ChainTests::PressKey('F', {VK_MENU});
                 return true;
             }},
            {"Save Settings is open in it; S chooses it",
             [&] {
                 if (!MenuOpen())
                     return false;
                 openAfterTheRun = !greyed(Host::MainWindow::kCmdSaveSettings);
                 ChainTests::PressKey('S');
                 return true;
             }},
            {"the file is written; Ctrl+S",
             [&] {
                 if (MenuOpen() || !fileWritten(savedByMenu))
                     return false;
                 DeleteFileW(file.c_str());
                 savesBeforeKey = keeper.saves;
                 ChainTests::PressKey('S', {VK_CONTROL});
                 return true;
             }},
            {"the file is written again; Alt+C opens the Channel menu",
             [&] {
                 if (!fileWritten(savedByKey))
                     return false;
                 ChainTests::PressKey('C', {VK_MENU});
                 return true;
             }},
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
        // The window's own loop, with its keys (Ctrl+S).
        const auto keys = [&main](MSG& msg) { return main.TranslateKeys(msg); };
        while (!driver.Done() && !driver.GivenUp()) {
            MSG msg;
            if (GetMessageW(&msg, nullptr, 0, 0) <= 0)
                break;
            Host::RouteQueuedMessage(msg, keys);
            refused = refused || (openAfterTheRun && main.StatusText(0) == kRefusedHint);
        }
        EXPECT_TRUE(driver.Done()) << "stuck at: " << driver.Stuck();
        EXPECT_TRUE(greyedInTheRun) << "no save of settings a run is changing";
        // The first choice of each is taken: one save by the menu, one by the key.
        EXPECT_TRUE(openAfterTheRun);
        EXPECT_FALSE(refused);
        EXPECT_EQ(1, savesBeforeKey);
        // A read of the markers cut short by a command is not kept as the record's markers.
        std::vector<int32_t> shown, read;
        for (const Host::TraceMarker& marker : main.Trace().Markers())
            shown.push_back(marker.tick);
        for (const Host::TraceMarker& marker : Host::ReadLinkedEvents(
                 on.host->File(), ModuleTests::Loaded().host->GetFramework(), main.Trace().Record()))
            read.push_back(marker.tick);
        EXPECT_TRUE(c.stop || !read.empty()) << "a run done leaves markers";
        EXPECT_EQ(read, shown);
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
        main.SetSettingsKeeper(nullptr);
        DeleteFileW(file.c_str());
    }
}

} // namespace RunEndCommandsTests
