// "gui" as a person uses it, with keys and clicks through the system's input queue and the
// message boxes shown, not answered: Analyze and the Table View from the Norvex menu (Alt+N),
// Export over a file that is there (the box asks, No keeps the file), a Format Column value out
// of range (its message stays until it is answered, then Cancel closes the dialog), and Exit,
// which asks about the settings that the analysis changed (No drops them). The reading of the
// recording is told on the error stream before the window shows.
#include "module/tests/chain/InputDriver.h"
#include "module/tests/chain/MainWindowOnHost.h"

#include "document/INXBatchJob.h"
#include "host/analyse/AnalyseCommand.h"
#include "host/analyse/ExampleRecording.h"
#include "host/analyse/GuiCommand.h"
#include "tableview/GridPane.h"
#include "tableview/GridTitleBar.h"
#include "tableview/SigFigDialog.h"

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The boxes of this thread shown to the person at the display for the test's length, as in
// gui; answered again afterwards, as the other tests want them.
class BoxesShownToAPerson
{
public:
    BoxesShownToAPerson() { ModuleTests::Loaded().host->StopAnsweringMessageBoxes(); }
    ~BoxesShownToAPerson() { ModuleTests::Loaded().host->AnswerMessageBoxes(); }
    BoxesShownToAPerson(const BoxesShownToAPerson&) = delete;
    BoxesShownToAPerson& operator=(const BoxesShownToAPerson&) = delete;
};

// A folder of the test's own under the temporary folder, with its files removed at the end.
struct GuiTestFolder
{
    GuiTestFolder()
    {
        wchar_t base[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, base);
        path = std::wstring(base) + L"norvex-gui-" + std::to_wstring(GetCurrentProcessId());
        CreateDirectoryW(path.c_str(), nullptr);
    }
    ~GuiTestFolder()
    {
        for (const std::wstring& file : files)
            DeleteFileW(file.c_str());
        RemoveDirectoryW(path.c_str());
    }
    std::wstring Write(const std::wstring& name, const std::string& bytes)
    {
        const std::wstring file = path + L"\\" + name;
        std::ofstream(file.c_str(), std::ios::binary) << bytes;
        files.push_back(file);
        return file;
    }

    std::wstring path;
    std::vector<std::wstring> files;
};

std::string ReadGuiFile(const std::wstring& file)
{
    std::ifstream in(file.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The open Table View of the main window; null while there is none.
NX::NXTableViewEx* OpenTableView(Host::MainWindow& main)
{
    HWND site = main.ViewWindow(ChainTests::ViewClassOf(ChainTests::kTableViewGuid));
    return site ? dynamic_cast<NX::NXTableViewEx*>(OWL::GetWindowPtr(GetWindow(site, GW_CHILD))) : nullptr;
}

// Norvex > Analyze with the keys and, once the run is over and has marked its events, Norvex >
// Table View, in the main window that gui shows (main is set once it shows).
std::vector<std::pair<std::string, ChainTests::StepDriver::Step>>
AnalyzeThenTableView(Host::MainWindow*& main)
{
    const auto noRun = [&main] { return !main->Busy(); };
    return ChainTests::Join(ChainTests::MenuCommandSteps(
                                "Norvex", 'N', "Analyze", 'N', "the analysis is marked",
                                [&main] { return !main->Busy() && !main->Trace().Markers().empty(); }, noRun),
                            ChainTests::MenuCommandSteps(
                                "Norvex", 'N', "the Table View", 'T', "the Table View is open",
                                [&main] { return OpenTableView(*main) != nullptr; }, noRun));
}

// A message box of this thread: a dialog with the box's text control; null when none is shown.
HWND ShownMessageBox()
{
    for (HWND dialog : ChainTests::ThreadWindowsOfClass(L"#32770"))
        if (GetDlgItem(dialog, 0xFFFF))
            return dialog;
    return nullptr;
}

TEST(Gui, ExportOverAFileAsksAndNoKeepsItAndAnInvalidFigureIsReportedUntilAnswered)
{
    // The run's services, as every test has them: gui finds them there and keeps them.
    ModuleTests::InstallDocViewServicesOnce();
    const BoxesShownToAPerson shown;
    GuiTestFolder folder;
    const std::wstring recording = folder.Write(L"ap.csv", Host::Analyse::ExampleRecordingCsv());
    const std::string kept = "a table the user keeps\r\n";
    const std::wstring existing = folder.Write(L"kept.txt", kept);

    Host::MainWindow* main = nullptr;
    std::wstring replaceText, invalidText, exitText;
    HWND replaceOwner = nullptr, saveDialog = nullptr;
    bool boxInFront = false, dialogInFront = false;
    TestSupport::WindowPicture replaceShot, invalidShot;
    int invalidTicks = 0;
    std::unique_ptr<ChainTests::StepDriver> driver;
    const auto noRun = [&] { return !main->Busy(); };
    const std::vector<std::pair<std::string, ChainTests::StepDriver::Step>> steps = ChainTests::Join(
        ChainTests::Join(
            AnalyzeThenTableView(main),
            {
                {"its Export... button is clicked",
                 [&] {
                     NX::NXTableViewEx* table = OpenTableView(*main);
                     HWND button =
                         table ? GetDlgItem(table->GetHandle(), NX::NXTableViewEx::kExportButtonId) : nullptr;
                     if (!button || !IsWindowVisible(button))
                         return false;
                     ChainTests::ClickAt(button, ChainTests::ClientCentre(button));
                     return true;
                 }},
                {"the save dialog: the file that is there is typed, Enter",
                 [&] {
                     if (!ChainTests::FindDialogWith(L"Export Norvex Table View Data"))
                         return false;
                     ChainTests::TypeText(existing);
                     ChainTests::PressKey(VK_RETURN);
                     return true;
                 }},
                {"a box asks whether to replace it; No is clicked",
                 [&] {
                     HWND box = ShownMessageBox();
                     HWND no = box ? GetDlgItem(box, IDNO) : nullptr;
                     if (!no)
                         return false;
                     replaceText = ChainTests::WindowTextOf(GetDlgItem(box, 0xFFFF));
                     replaceShot = TestSupport::CaptureWindow(box);
                     replaceOwner = GetWindow(box, GW_OWNER);
                     for (HWND dialog : ChainTests::ThreadWindowsOfClass(L"#32770"))
                         if (dialog != box &&
                             ChainTests::WindowTextOf(dialog) == L"Export Norvex Table View Data")
                             saveDialog = dialog;
                     // The person clicks the main window (its status bar) while the box waits.
                     HWND status = FindWindowExW(main->Window(), nullptr, STATUSCLASSNAMEW, nullptr);
                     ChainTests::ClickAt(status, POINT{10, ChainTests::ClientCentre(status).y});
                     return true;
                 }},
                {"the box and the save dialog stay in front of the main window; No is clicked",
                 [&] {
                     HWND box = ShownMessageBox();
                     HWND no = box ? GetDlgItem(box, IDNO) : nullptr;
                     if (!no)
                         return false;
                     // What the screen shows at the middle of each: itself (the box over the dialog).
                     const auto shownAt = [](HWND window) {
                         RECT r{};
                         GetWindowRect(window, &r);
                         return GetAncestor(
                             WindowFromPoint(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}), GA_ROOT);
                     };
                     boxInFront = shownAt(box) == box;
                     const HWND overDialog = saveDialog ? shownAt(saveDialog) : nullptr;
                     dialogInFront = overDialog == saveDialog || overDialog == box;
                     ChainTests::ClickAt(no, ChainTests::ClientCentre(no));
                     return true;
                 }},
                {"back in the save dialog; Escape",
                 [&] {
                     if (ShownMessageBox() || !ChainTests::FindDialogWith(L"Export Norvex Table View Data"))
                         return false;
                     ChainTests::PressKey(VK_ESCAPE);
                     return true;
                 }},
                {"the save dialog has closed; a parameter's header is double-clicked",
                 [&] {
                     NX::NXTableViewEx* table = OpenTableView(*main);
                     if (ChainTests::FindDialogWith(L"Export Norvex Table View Data") || !table)
                         return false;
                     TVF_Grid::EventGridControl& grid = table->GetManager()->GetView()->GetGrid(false);
                     OWL::TRect cell;
                     if (!grid.GetPane().GetCellRect(0, 1, cell))
                         return false;
                     HWND header = grid.GetTitleBar().GetHandle();
                     ChainTests::ClickAt(
                         header, POINT{(cell.left + cell.right) / 2, ChainTests::ClientCentre(header).y}, 2);
                     return true;
                 }},
                {"Format Column: 11 typed over the figures, Enter",
                 [&] {
                     HWND dialog = ChainTests::FindDialogWith(L"Format Column");
                     HWND edit =
                         dialog ? GetDlgItem(dialog, TableView::SigFigDialog::kFiguresEditId) : nullptr;
                     if (!edit)
                         return false;
                     ChainTests::ClickAt(edit, ChainTests::ClientCentre(edit));
                     ChainTests::PressKey(VK_HOME);
                     ChainTests::PressKey(VK_END, {VK_SHIFT});
                     ChainTests::TypeText(L"11");
                     ChainTests::PressKey(VK_RETURN);
                     return true;
                 }},
                {"the message about the value stays while the loops go on; then it is answered",
                 [&] {
                     HWND box = ShownMessageBox();
                     if (!box)
                         return false;
                     invalidText = ChainTests::WindowTextOf(GetDlgItem(box, 0xFFFF));
                     if (invalidShot.IsEmpty())
                         invalidShot = TestSupport::CaptureWindow(GetAncestor(box, GA_ROOT));
                     // Each tick is a turn of the box's own loop: an answerer would have pressed it.
                     if (++invalidTicks < 12)
                         return false;
                     ChainTests::PressKey(VK_RETURN);
                     return true;
                 }},
                {"the dialog keeps the value; Cancel is clicked",
                 [&] {
                     HWND dialog = ChainTests::FindDialogWith(L"Format Column");
                     if (ShownMessageBox() || !dialog)
                         return false;
                     HWND cancel = GetDlgItem(dialog, IDCANCEL);
                     ChainTests::ClickAt(cancel, ChainTests::ClientCentre(cancel));
                     return true;
                 }},
                {"the dialog has closed; the main window is clicked (its status bar)",
                 [&] {
                     if (ChainTests::FindDialogWith(L"Format Column") || ShownMessageBox())
                         return false;
                     HWND status = FindWindowExW(main->Window(), nullptr, STATUSCLASSNAMEW, nullptr);
                     ChainTests::ClickAt(status, POINT{10, ChainTests::ClientCentre(status).y});
                     return true;
                 }},
            }),
        ChainTests::Join(ChainTests::MenuCommandSteps(
                             "File", 'F', "Exit", 'X',
                             "the analysis changed what the settings keep: a box asks to save them",
                             [] { return ShownMessageBox() != nullptr; }, noRun),
                         {{"No is clicked", [&] {
                               HWND box = ShownMessageBox();
                               HWND no = box ? GetDlgItem(box, IDNO) : nullptr;
                               if (!no)
                                   return false;
                               exitText = ChainTests::WindowTextOf(GetDlgItem(box, 0xFFFF));
                               ChainTests::ClickAt(no, ChainTests::ClientCentre(no));
                               return true;
                           }}}));

    std::wostringstream out, err;
    const int result = Host::Analyse::RunGui(
        {recording}, *ModuleTests::Loaded().host, folder.path, out, err, [&](Host::MainWindow& window) {
            main = &window;
            driver = std::make_unique<ChainTests::StepDriver>(steps);
            driver->SetSeen([&window] { return ChainTests::MainWindowSeen(window); });
            // Stuck, the window closes and the loop ends.
            driver->SetGiveUp([top = window.Window()] {
                if (IsWindow(top))
                    PostMessageW(top, WM_CLOSE, 0, 0);
            });
        });
    ASSERT_TRUE(driver);
    driver->TakeStepsLeft();
    EXPECT_TRUE(driver->Done()) << "stuck at: " << driver->Stuck();
    EXPECT_EQ(0, result) << testing::PrintToString(err.str());
    TestSupport::SaveShot(replaceShot, L"GuiReplaceBox");
    TestSupport::SaveShot(invalidShot, L"GuiInvalidFigures");
    for (const TestSupport::WindowPicture* shot : {&replaceShot, &invalidShot}) {
        ASSERT_FALSE(shot->IsEmpty());
        EXPECT_GT(ChainTests::CountDarkPixels(*shot), 40) << "the box shows its text";
    }
    // The box asked about the file, and No kept it as it was.
    EXPECT_NE(std::wstring::npos, replaceText.find(L"already exists")) << testing::PrintToString(replaceText);
    // Owned by the save dialog that asked: it stays in front of it, and of the windows below it.
    EXPECT_TRUE(saveDialog && replaceOwner == saveDialog)
        << "owner " << replaceOwner << ", save dialog " << saveDialog;
    EXPECT_TRUE(boxInFront) << "a click on the main window leaves the box in front of it";
    EXPECT_TRUE(dialogInFront) << "and the save dialog that waits for it";
    EXPECT_EQ(kept, ReadGuiFile(existing));
    // The message named the figures allowed, and stayed for twelve turns of its loop.
    EXPECT_NE(std::wstring::npos, invalidText.find(L"1 to 10")) << testing::PrintToString(invalidText);
    EXPECT_EQ(12, invalidTicks);
    // Exit asked before it dropped the settings that the analysis changed (its region).
    EXPECT_NE(std::wstring::npos, exitText.find(L"Save them to a file")) << testing::PrintToString(exitText);
}

// The settings of the document a gui window shows, as its data file would keep them.
std::string SettingsBytesOf(Host::MainWindow& main)
{
    ComRef<NX::Doc::INXBatchJob> job;
    ComRef<IPersistStreamInit> persist;
    ComRef<IStream> memory;
    if (FAILED(main.Document()->QueryInterface(NX::Doc::IID_INXBatchJob, job.OutVoid())) ||
        FAILED(job->GetSettingsStream(persist.Out())) ||
        FAILED(CreateStreamOnHGlobal(nullptr, TRUE, memory.Out())) ||
        persist->Save(memory.Get(), FALSE) != S_OK)
        return {};
    STATSTG stat{};
    memory->Stat(&stat, STATFLAG_NONAME);
    std::string bytes(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
    LARGE_INTEGER start{};
    memory->Seek(start, STREAM_SEEK_SET, nullptr);
    ULONG read = 0;
    memory->Read(bytes.data(), static_cast<ULONG>(bytes.size()), &read);
    bytes.resize(read);
    return bytes;
}

// One setting of that document, in the text the document keeps it as.
std::wstring SettingOf(Host::MainWindow& main, LONG id)
{
    ComRef<NX::Doc::INXBatchJob> job;
    BSTR value = nullptr;
    if (FAILED(main.Document()->QueryInterface(NX::Doc::IID_INXBatchJob, job.OutVoid())) ||
        FAILED(job->GetSetting(id, &value)))
        return L"(none)";
    std::wstring text = value ? value : L"";
    SysFreeString(value);
    return text;
}

constexpr LONG kShowPeakMarkers = 2010;
constexpr LONG kMinPeakHeight = 1006;

// gui with its arguments, driven by the steps from the moment its window shows; its exit code.
int RunGuiWith(const std::vector<std::wstring>& args, const std::wstring& folder,
               const std::vector<std::pair<std::string, ChainTests::StepDriver::Step>>& steps,
               Host::MainWindow*& main, std::string& stuck)
{
    std::unique_ptr<ChainTests::StepDriver> driver;
    std::wostringstream out, err;
    const int result = Host::Analyse::RunGui(
        args, *ModuleTests::Loaded().host, folder, out, err, [&](Host::MainWindow& window) {
            main = &window;
            driver = std::make_unique<ChainTests::StepDriver>(steps);
            driver->SetSeen([&window] { return ChainTests::MainWindowSeen(window); });
            driver->SetGiveUp([top = window.Window()] {
                if (IsWindow(top))
                    PostMessageW(top, WM_CLOSE, 0, 0);
            });
        });
    main = nullptr;
    if (driver)
        driver->TakeStepsLeft();
    stuck = driver ? driver->Stuck() : "the window did not open: " + testing::PrintToString(err.str());
    return result;
}

TEST(Gui, SettingsSavedFromTheWindowLoadAgainAndExitAsksBeforeDroppingChangedOnes)
{
    ModuleTests::InstallDocViewServicesOnce();
    Host::MessageBoxAnswerer& boxes = ModuleTests::Loaded().host->GetMessageBoxes();
    boxes.Clear();
    GuiTestFolder folder;
    const std::wstring recording = folder.Write(L"ap.csv", Host::Analyse::ExampleRecordingCsv());
    const std::wstring saved = folder.path + L"\\saved.norvex";
    folder.files.push_back(saved);
    Host::MainWindow* main = nullptr;
    std::string stuck;
    const auto noRun = [&] { return !main->Busy(); };
    // Norvex > Show Peak Markers with the keys: a setting the user changes.
    const auto toggleMarkers = [&](std::wstring& before) {
        return ChainTests::Join({{"the setting is read",
                                  [&] {
                                      before = SettingOf(*main, kShowPeakMarkers);
                                      return true;
                                  }}},
                                ChainTests::MenuCommandSteps(
                                    "Norvex", 'N', "Show Peak Markers", 'P', "the setting changed",
                                    [&] { return SettingOf(*main, kShowPeakMarkers) != before; }, noRun));
    };
    // File > Exit with the keys: the window closes, or a box asks first.
    size_t asked = 0;
    HWND closing = nullptr;
    const auto exitSteps = [&](const char* what) {
        return ChainTests::Join({{std::string("the window is to close, ") + what,
                                  [&] {
                                      asked = boxes.Boxes().size();
                                      closing = main->Window();
                                      return true;
                                  }}},
                                ChainTests::MenuCommandSteps(
                                    "File", 'F', "Exit", 'X', "the window closes, or a box asks first",
                                    [&] { return !IsWindow(closing) || boxes.Boxes().size() > asked; },
                                    [&] { return !IsWindow(closing) || !main->Busy(); }));
    };
    const auto join =
        [](std::vector<std::vector<std::pair<std::string, ChainTests::StepDriver::Step>>> parts) {
            std::vector<std::pair<std::string, ChainTests::StepDriver::Step>> all;
            for (auto& part : parts)
                all.insert(all.end(), part.begin(), part.end());
            return all;
        };

    // 1. The settings after --set, written at once by --save-settings; a change saved with
    // Ctrl+S; Exit asks nothing then.
    std::wstring markersBefore, markersSaved;
    std::string savedBytes;
    int result = RunGuiWith(
        {recording, L"--set", L"1006=0.01", L"--save-settings", saved}, folder.path,
        join({{{"--save-settings wrote the file at the start",
                [&] { return ReadGuiFile(saved) == SettingsBytesOf(*main) && !ReadGuiFile(saved).empty(); }}},
              toggleMarkers(markersBefore),
              {{"Ctrl+S saves the change",
                [&] {
                    markersSaved = SettingOf(*main, kShowPeakMarkers);
                    return ChainTests::PressKey('S', {VK_CONTROL}), true;
                }},
               {"the file holds it",
                [&] { return ReadGuiFile(saved) == (savedBytes = SettingsBytesOf(*main)); }}},
              exitSteps("nothing changed since the save")}),
        main, stuck);
    ASSERT_EQ(0, result);
    ASSERT_EQ("", stuck);
    EXPECT_TRUE(boxes.Boxes().empty()) << "saved settings are no reason to ask";
    EXPECT_NE(markersBefore, markersSaved);

    // 2. Loaded with --settings: the same settings. Changed, Exit asks; Cancel stays, Yes saves
    // them back to that file and ends.
    std::string loadedBytes, changedBytes;
    std::wstring loadedHeight, loadedMarkers, markersAgain;
    bool openAfterCancel = false;
    boxes.SetAnswer(IDCANCEL);
    result = RunGuiWith({recording, L"--settings", saved}, folder.path,
                        join({{{"the settings loaded",
                                [&] {
                                    loadedBytes = SettingsBytesOf(*main);
                                    loadedHeight = SettingOf(*main, kMinPeakHeight);
                                    loadedMarkers = SettingOf(*main, kShowPeakMarkers);
                                    return true;
                                }}},
                              toggleMarkers(markersAgain),
                              exitSteps("the setting changed"),
                              {{"the box asked; Cancel kept the window open",
                                [&] {
                                    if (boxes.Boxes().size() != 1)
                                        return false;
                                    openAfterCancel = IsWindow(main->Window()) != FALSE;
                                    changedBytes = SettingsBytesOf(*main);
                                    boxes.SetAnswer(IDYES);
                                    return true;
                                }}},
                              exitSteps("Yes this time")}),
                        main, stuck);
    ASSERT_EQ(0, result);
    ASSERT_EQ("", stuck);
    EXPECT_EQ(savedBytes, loadedBytes) << "the settings as saved";
    EXPECT_EQ(L"0.01", loadedHeight);
    EXPECT_EQ(markersSaved, loadedMarkers);
    EXPECT_TRUE(openAfterCancel);
    ASSERT_EQ(2u, boxes.Boxes().size());
    EXPECT_NE(std::wstring::npos, boxes.Boxes()[0].text.find(L"Save them to " + saved))
        << testing::PrintToString(boxes.Boxes()[0].text);
    EXPECT_EQ(static_cast<UINT>(MB_YESNOCANCEL | MB_ICONWARNING), boxes.Boxes()[0].style);
    EXPECT_EQ(changedBytes, ReadGuiFile(saved)) << "Yes saved the change";
    EXPECT_NE(savedBytes, changedBytes);

    // 3. Changed again, Exit, No: the program ends and the file keeps what it had.
    boxes.Clear();
    boxes.SetAnswer(IDNO);
    std::wstring markersThird;
    result = RunGuiWith({recording, L"--settings", saved}, folder.path,
                        join({toggleMarkers(markersThird), exitSteps("the setting changed")}), main, stuck);
    ASSERT_EQ(0, result);
    ASSERT_EQ("", stuck);
    EXPECT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(changedBytes, ReadGuiFile(saved)) << "No dropped the change";
    boxes.SetAnswer(IDOK);

    // 4. Without a settings file: Save Settings As names one in the save dialog; then nothing is
    // left to ask about.
    boxes.Clear();
    const std::wstring named = folder.path + L"\\named.norvex";
    folder.files.push_back(named);
    std::wstring markersFourth, told;
    std::string namedBytes;
    result = RunGuiWith(
        {recording}, folder.path,
        join({toggleMarkers(markersFourth),
              ChainTests::MenuCommandSteps(
                  "File", 'F', "Save Settings As...", 'A', "the save dialog opens",
                  [] { return ChainTests::FindDialogWith(L"Save Settings As") != nullptr; }, noRun),
              {{"the save dialog: a name typed, Enter",
                [&] {
                    if (!ChainTests::FindDialogWith(L"Save Settings As"))
                        return false;
                    ChainTests::TypeText(named);
                    ChainTests::PressKey(VK_RETURN);
                    return true;
                }},
               {"the file is written and the status bar says so",
                [&] {
                    if (ChainTests::FindDialogWith(L"Save Settings As") || ReadGuiFile(named).empty())
                        return false;
                    namedBytes = SettingsBytesOf(*main);
                    told = main->StatusText(0);
                    return true;
                }}},
              exitSteps("nothing changed since the save")}),
        main, stuck);
    ASSERT_EQ(0, result);
    ASSERT_EQ("", stuck);
    EXPECT_EQ(namedBytes, ReadGuiFile(named));
    EXPECT_EQ(L"Settings saved to " + named + L".", told);
    EXPECT_TRUE(boxes.Boxes().empty());
}

// gui refuses its settings options with the words and the exit code analyse has for them.
TEST(Gui, ItsSettingsOptionsAreCheckedAsAnalyseChecksThem)
{
    ModuleTests::InstallDocViewServicesOnce();
    GuiTestFolder folder;
    const std::wstring recording = folder.Write(L"ap.csv", Host::Analyse::ExampleRecordingCsv());
    const std::wstring junk = folder.Write(L"junk.norvex", "not a settings stream");
    const std::wstring missing = folder.path + L"\\missing.norvex";
    const struct
    {
        const char* name;
        std::vector<std::wstring> args;
        const wchar_t* says;
        bool asAnalyse; // analyse refuses the same line in the same words
    } cases[] = {
        {"a settings file that is not there",
         {recording, L"--settings", missing},
         L"the file cannot be opened",
         true},
        {"a file that holds no settings",
         {recording, L"--settings", junk},
         L"not settings that --save-settings wrote",
         true},
        {"saving over the recording",
         {recording, L"--save-settings", recording},
         L"that is the recording",
         true},
        {"a value refused", {recording, L"--set", L"1006=-1"}, L"Invalid Height", true},
        {"no value", {recording, L"--settings"}, L"--settings needs a value", true},
        {"an option of the table",
         {recording, L"--output", L"x.txt"},
         L"--output is an option of analyse",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool opened = false;
        std::wostringstream out, err;
        const int result = Host::Analyse::RunGui(c.args, *ModuleTests::Loaded().host, folder.path, out, err,
                                                 [&](Host::MainWindow&) { opened = true; });
        EXPECT_EQ(Host::Analyse::kExitUsage, result);
        EXPECT_FALSE(opened) << "refused before a window opens";
        const std::wstring said = err.str();
        ASSERT_EQ(0u, said.find(L"gui: ")) << testing::PrintToString(said);
        EXPECT_NE(std::wstring::npos, said.find(c.says)) << testing::PrintToString(said);
        if (!c.asAnalyse)
            continue;
        std::ostringstream table;
        std::wostringstream analyseErr;
        EXPECT_EQ(Host::Analyse::kExitUsage, Host::Analyse::RunAnalyse(c.args, *ModuleTests::Loaded().host,
                                                                       folder.path, table, analyseErr));
        const std::wstring analyseSaid = analyseErr.str();
        const std::wstring line = said.substr(5, said.find(L'\n') - 5);
        EXPECT_EQ(0u, analyseSaid.find(L"analyse: " + line)) << testing::PrintToString(analyseSaid);
    }
}

// A recording read before the window shows: gui tells the reading on the error stream as analyse
// does (its title, then a line for each tenth), all of it before the window opens; what runs in
// the window shows in the window, not there.
TEST(Gui, TheReadingOfARecordingIsToldOnTheErrorStreamBeforeTheWindowShows)
{
    ModuleTests::InstallDocViewServicesOnce();
    GuiTestFolder folder;
    // 200,000 rows of 0.1 ms: 20 s of a cell's voltage, read in many steps.
    std::string csv = "Time (ms),Vm (mV)\n";
    for (int i = 0; i < 200000; ++i)
        csv += std::to_string(i / 10) + "." + std::to_string(i % 10) + "," +
               (i % 500 < 5 ? "10.5\n" : "-65.2\n");
    const std::wstring recording = folder.Write(L"long.csv", csv);
    // Told from the start, not after the second a terminal waits for.
    _wputenv(L"NORVEX_PROGRESS_AFTER_MS=0");
    // Closed after its analysis, the window asks about the changed settings: No drops them.
    Host::MessageBoxAnswerer& boxes = ModuleTests::Loaded().host->GetMessageBoxes();
    boxes.SetAnswer(IDNO);
    std::wostringstream out, err;
    std::wstring toldBeforeWindow;
    const int result = Host::Analyse::RunGui({recording}, *ModuleTests::Loaded().host, folder.path, out, err,
                                             [&](Host::MainWindow& main) {
                                                 toldBeforeWindow = err.str();
                                                 // An analysis in the window, then the window closed.
                                                 main.RunCommand(main.CommandOf(L"Norvex|Analyze"));
                                                 PostMessageW(main.Window(), WM_CLOSE, 0, 0);
                                             });
    _wputenv(L"NORVEX_PROGRESS_AFTER_MS=");
    boxes.SetAnswer(IDOK);
    EXPECT_EQ(0, result);
    // "Reading long.csv", then "  0 %" to "  100 %".
    std::vector<std::wstring> lines;
    std::wistringstream told(toldBeforeWindow);
    for (std::wstring line; std::getline(told, line);)
        lines.push_back(line);
    ASSERT_FALSE(lines.empty()) << "nothing was told while the recording was read";
    EXPECT_EQ(L"Reading long.csv", lines[0]);
    // Tenths as the reading passed them, from the first to the whole.
    std::vector<int> tenths;
    for (size_t i = 1; i < lines.size(); ++i) {
        int percent = -1;
        wchar_t rest = 0;
        EXPECT_EQ(1, swscanf(lines[i].c_str(), L"  %d %%%lc", &percent, &rest))
            << testing::PrintToString(lines[i]);
        tenths.push_back(percent);
    }
    ASSERT_GE(tenths.size(), 3u) << testing::PrintToString(toldBeforeWindow);
    EXPECT_EQ(0, tenths.front());
    EXPECT_EQ(100, tenths.back());
    EXPECT_TRUE(std::is_sorted(tenths.begin(), tenths.end()) &&
                std::adjacent_find(tenths.begin(), tenths.end()) == tenths.end());
    EXPECT_EQ(toldBeforeWindow, err.str()) << "the window's analysis shows in its own progress window";
}

// Table View > Export... as a person uses it, onto the open recording (its path typed in capitals),
// onto the --settings file (through a "." in its path) and onto a new file: the save dialog asks
// before it replaces a file that is there, Yes is clicked, and the first two are refused in the
// words analyse's --output has for them, with the recording's and the settings file's bytes as
// they were; the new file is written.
TEST(Gui, ExportNeverReplacesTheRecordingOrTheSettingsFileItReads)
{
    ModuleTests::InstallDocViewServicesOnce();
    GuiTestFolder folder;
    const std::string recordingBytes = Host::Analyse::ExampleRecordingCsv();
    const std::wstring recording = folder.Write(L"ap.csv", recordingBytes);
    const std::wstring settings = folder.path + L"\\kept.norvex";
    folder.files.push_back(settings);
    const std::wstring table = folder.path + L"\\table.txt";
    folder.files.push_back(table);
    Host::MainWindow* main = nullptr;
    std::string stuck;
    // The settings file, as --save-settings writes it.
    ASSERT_EQ(0, RunGuiWith({recording, L"--save-settings", settings}, folder.path,
                            {{"the window closes",
                              [&] { return PostMessageW(main->Window(), WM_CLOSE, 0, 0), true; }}},
                            main, stuck))
        << stuck;
    const std::string settingsBytes = ReadGuiFile(settings);
    ASSERT_FALSE(settingsBytes.empty());

    std::wstring upper = recording;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(towupper(c));
    const struct
    {
        std::wstring typed;
        bool exists;
    } targets[] = {{upper, true}, {folder.path + L"\\.\\kept.norvex", true}, {table, false}};
    std::vector<std::wstring> refusals;
    TestSupport::WindowPicture refusalShot;
    const BoxesShownToAPerson shown;
    std::vector<std::pair<std::string, ChainTests::StepDriver::Step>> steps = AnalyzeThenTableView(main);
    for (const auto& target : targets) {
        const std::vector<std::pair<std::string, ChainTests::StepDriver::Step>> exportSteps = {
            {"its Export... button is clicked",
             [&] {
                 NX::NXTableViewEx* view = OpenTableView(*main);
                 HWND button =
                     view ? GetDlgItem(view->GetHandle(), NX::NXTableViewEx::kExportButtonId) : nullptr;
                 if (!button || !IsWindowVisible(button) || ShownMessageBox())
                     return false;
                 ChainTests::ClickAt(button, ChainTests::ClientCentre(button));
                 return true;
             }},
            {"the save dialog: the name is typed, Enter",
             [&] {
                 if (!ChainTests::FindDialogWith(L"Export Norvex Table View Data"))
                     return false;
                 ChainTests::TypeText(target.typed);
                 ChainTests::PressKey(VK_RETURN);
                 return true;
             }},
            {"a file that is there: the box asks to replace it; Yes is clicked",
             [&] {
                 if (!target.exists)
                     return true;
                 HWND box = ShownMessageBox();
                 HWND yes = box ? GetDlgItem(box, IDYES) : nullptr;
                 if (!yes)
                     return false;
                 ChainTests::ClickAt(yes, ChainTests::ClientCentre(yes));
                 return true;
             }},
            {"the export is refused with why (OK), or the new file is there",
             [&] {
                 if (!target.exists)
                     return !ChainTests::FindDialogWith(L"Export Norvex Table View Data") &&
                            GetFileAttributesW(table.c_str()) != INVALID_FILE_ATTRIBUTES;
                 HWND box = ShownMessageBox();
                 if (!box || GetDlgItem(box, IDYES) ||
                     ChainTests::FindDialogWith(L"Export Norvex Table View Data"))
                     return false;
                 refusals.push_back(ChainTests::WindowTextOf(GetDlgItem(box, 0xFFFF)));
                 if (refusalShot.IsEmpty())
                     refusalShot = TestSupport::CaptureWindow(box);
                 ChainTests::PressKey(VK_RETURN);
                 return true;
             }},
        };
        steps.insert(steps.end(), exportSteps.begin(), exportSteps.end());
    }
    steps.push_back({"the window closes", [&] {
                         if (ShownMessageBox())
                             return false;
                         // The analysis changed the region the settings keep: Exit would ask.
                         main->SetSettingsKeeper(nullptr);
                         PostMessageW(main->Window(), WM_CLOSE, 0, 0);
                         return true;
                     }});
    EXPECT_EQ(0, RunGuiWith({recording, L"--settings", settings}, folder.path, steps, main, stuck));
    EXPECT_TRUE(stuck.empty()) << "stuck at: " << stuck;

    ASSERT_EQ(2u, refusals.size());
    const std::wstring words = L" this window reads; give another file (it would be replaced)";
    EXPECT_EQ(L"Export " + upper + L": that is the recording" + words, refusals[0]);
    EXPECT_EQ(0u, refusals[1].find(L"Export ")) << testing::PrintToString(refusals[1]);
    EXPECT_NE(std::wstring::npos, refusals[1].find(L"kept.norvex: that is the settings file" + words))
        << testing::PrintToString(refusals[1]);
    TestSupport::SaveShot(refusalShot, L"GuiExportRefused");
    EXPECT_GT(ChainTests::CountDarkPixels(refusalShot), 40) << "the box shows its text";
    // Nothing was written over either; the new file holds the table.
    EXPECT_EQ(recordingBytes, ReadGuiFile(recording));
    EXPECT_EQ(settingsBytes, ReadGuiFile(settings));
    const std::string written = ReadGuiFile(table);
    EXPECT_NE(std::string::npos, written.find("\r\n1\t")) << "the first event's row";
}

} // namespace
