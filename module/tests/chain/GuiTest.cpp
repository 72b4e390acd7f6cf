// "gui" as a person uses it, with keys and clicks through the system's input queue and the
// message boxes shown, not answered: Analyze and the Table View from the Norvex menu (Alt+N),
// Export over a file that is there (the box asks, No keeps the file), a Format Column value out
// of range (its message stays until it is answered, then Cancel closes the dialog), and Exit,
// which asks about the settings that the analysis changed (No drops them).
#include "module/tests/chain/InputDriver.h"
#include "module/tests/chain/MainWindowOnHost.h"

#include "host/analyse/ExampleRecording.h"
#include "host/analyse/GuiCommand.h"
#include "tableview/GridPane.h"
#include "tableview/GridTitleBar.h"
#include "tableview/SigFigDialog.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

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
    TestSupport::WindowPicture replaceShot, invalidShot;
    int invalidTicks = 0;
    std::unique_ptr<ChainTests::StepDriver> driver;
    const auto menuOpen = [] { return !ChainTests::ThreadWindowsOfClass(L"#32768").empty(); };
    const std::vector<std::pair<std::string, ChainTests::StepDriver::Step>> steps = {
        {"Alt+N opens the Norvex menu", [&] { return ChainTests::PressKey('N', {VK_MENU}), true; }},
        {"N: Analyze", [&] { return menuOpen() && (ChainTests::PressKey('N'), true); }},
        {"the analysis is marked; Alt+N again",
         [&] { return !main->Trace().Markers().empty() && (ChainTests::PressKey('N', {VK_MENU}), true); }},
        {"T: the Table View", [&] { return menuOpen() && (ChainTests::PressKey('T'), true); }},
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
             ChainTests::ClickAt(header,
                                 POINT{(cell.left + cell.right) / 2, ChainTests::ClientCentre(header).y}, 2);
             return true;
         }},
        {"Format Column: 11 typed over the figures, Enter",
         [&] {
             HWND dialog = ChainTests::FindDialogWith(L"Format Column");
             HWND edit = dialog ? GetDlgItem(dialog, TableView::SigFigDialog::kFiguresEditId) : nullptr;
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
        {"Alt+F opens the File menu", [&] { return ChainTests::PressKey('F', {VK_MENU}), true; }},
        {"X: Exit", [&] { return menuOpen() && (ChainTests::PressKey('X'), true); }},
        {"the analysis changed what the settings keep: a box asks to save them; No is clicked",
         [&] {
             HWND box = ShownMessageBox();
             HWND no = box ? GetDlgItem(box, IDNO) : nullptr;
             if (!no)
                 return false;
             exitText = ChainTests::WindowTextOf(GetDlgItem(box, 0xFFFF));
             ChainTests::ClickAt(no, ChainTests::ClientCentre(no));
             return true;
         }},
    };

    std::wostringstream out, err;
    const int result = Host::Analyse::RunGui(
        {recording}, *ModuleTests::Loaded().host, folder.path, out, err, [&](Host::MainWindow& window) {
            main = &window;
            driver = std::make_unique<ChainTests::StepDriver>(steps, 1600);
            // Stuck, the window closes and the loop ends.
            driver->SetGiveUp([top = window.Window()] {
                if (IsWindow(top))
                    PostMessageW(top, WM_CLOSE, 0, 0);
            });
        });
    ASSERT_TRUE(driver);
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
    EXPECT_EQ(kept, ReadGuiFile(existing));
    // The message named the figures allowed, and stayed for twelve turns of its loop.
    EXPECT_NE(std::wstring::npos, invalidText.find(L"1 to 10")) << testing::PrintToString(invalidText);
    EXPECT_EQ(12, invalidTicks);
    // Exit asked before it dropped the settings that the analysis changed (its region).
    EXPECT_NE(std::wstring::npos, exitText.find(L"Save them to a file")) << testing::PrintToString(exitText);
}

} // namespace
