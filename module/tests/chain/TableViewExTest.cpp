// The Table View made through its view class in a stand-in host window over an analysed
// recording: its buttons and grids, the selection moving the current event, Select All, the
// Format Column dialog from a header double click, the buttons' actions, the export rules and
// the host's messages reaching the grids.
#include "module/tests/chain/RunOnHost.h"
#include "views/TableViewEx.h"

#include "base/tests/support/ClipboardTurn.h"
#include "base/tests/support/WindowShot.h"
#include "controls/BmpTxtButton.h"
#include "host/app/PrintService.h"
#include "host/docview/Commands.h"
#include "host/docview/DocumentSites.h"
#include "host/docview/ViewSites.h"
#include "host/framework/Message.h"
#include "hostclient/HUXOwlDocView.h"
#include "hostclient/HUXOwlDocViewClass.h"
#include "platform/owl/Button.h"
#include "tableview/GridSelection.h"
#include "tableview/SigFigDialog.h"
#include "tableview/TableView.h"
#include "tableview/TableViewMgr.h"
#include "views/TableViewData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using ChainTests::RunOnHost;
using ChainTests::SyntheticNamed;
namespace TvId = NX::Doc::Id;
using TableDocView = HUXOwlDocView<NX::NXTableViewEx>;
using TableDocViewClass = HUXOwlDocViewClass<TableDocView>;

// {FD824C90-4410-4AE1-BC6E-C4FF47EA32C5}
constexpr GUID kTableViewTestGuid = {
    0xFD824C90, 0x4410, 0x4AE1, {0xBC, 0x6E, 0xC4, 0xFF, 0x47, 0xEA, 0x32, 0xC5}};

// The Table View in a host window of the given client size, made by its view class for the
// run's host document; texts and glyphs from the loaded module.
class TableOnHost
{
public:
    TableOnHost(RunOnHost& run, int width, int height)
        : loaded(L"norvex", ModuleTests::Loaded().module.GetHandle(), false)
    {
        viewClass = new TableDocViewClass(NX::NXTableViewEx::TypeName(), &kTableViewTestGuid,
                                          &kNorvexViewCategory, 1, NX::NXTableViewEx::TypeName(), &loaded);
        viewClass->AddRef();
        viewSite =
            ComRef<Host::ViewSite>::Adopt(new Host::ViewSite(static_cast<IHostDocument*>(run.host.Get())));
        windowSite = ComRef<Host::HostWindowSite>::Adopt(new Host::HostWindowSite);
        RECT frame{0, 0, width, height};
        ::AdjustWindowRect(&frame, WS_OVERLAPPEDWINDOW, FALSE);
        ::SetWindowPos(windowSite->Window(), nullptr, 20, 20, frame.right - frame.left,
                       frame.bottom - frame.top, SWP_NOZORDER | SWP_SHOWWINDOW);
        EXPECT_EQ(S_OK, viewClass->CreateView(nullptr, static_cast<IViewSite*>(viewSite.Get()), view.Out()));
        view->QueryInterface(IID_IClientWindow, client.OutVoid());
        EXPECT_EQ(S_OK, client->Attach(windowSite.Get(), &window));
        table = dynamic_cast<TableDocView*>(view.Get())->GetView();
        ::SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOZORDER);
        ::UpdateWindow(window);
    }
    ~TableOnHost()
    {
        view->Close();
        client.Reset();
        view.Reset();
        viewClass->Release();
    }

    TVF_TableViewMgr& Manager() { return *table->GetManager(); }
    TVF_TableView& Window() { return *Manager().GetView(); }
    const TVF_Grid::CellBlock& Selected(bool summary)
    {
        return Window().GetGrid(summary).GetSelectionBlock();
    }
    // A host message to the view object, as the host sends it.
    HRESULT Send(unsigned long id)
    {
        ComRef<IMessageHandler> handler;
        view->QueryInterface(IID_IMessageHandler, handler.OutVoid());
        auto message = ComRef<Host::Message>::Adopt(new Host::Message(id, 0, 0, nullptr));
        return handler->HandleMessage(message.Get());
    }
    ComRef<Host::CommandState> Query(unsigned long id)
    {
        ComRef<IHUXCommandHandler> commands;
        view->QueryInterface(IID_IHUXCommandHandler, commands.OutVoid());
        auto state = ComRef<Host::CommandState>::Adopt(new Host::CommandState);
        EXPECT_EQ(S_OK, commands->QueryCommand(id, state.Get()));
        return state;
    }
    void Click(int id) { ::SendMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
    RECT ChildRect(HWND child)
    {
        RECT r{};
        ::GetWindowRect(child, &r);
        ::MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
        return r;
    }

    OWL::TModule loaded;
    TableDocViewClass* viewClass = nullptr;
    ComRef<Host::ViewSite> viewSite;
    ComRef<Host::HostWindowSite> windowSite;
    ComRef<IDocView> view;
    ComRef<IClientWindow> client;
    HWND window = nullptr;
    NX::NXTableViewEx* table = nullptr;
};

// The "ap" recording analysed for action potentials, with the summary on.
struct AnalysedRun : RunOnHost
{
    AnalysedRun() : RunOnHost(SyntheticNamed(L"ap"))
    {
        SetActionPotentials();
        Settings().SetBool(TvId::kShowSummary, true);
        EXPECT_TRUE(Doc().RunAnalysis(false, true));
    }
    uint64_t Events() { return Runner().GetEventCount(); }
};

TEST(TableViewEx, ButtonsUnderTheGridsAndTheSizeGrip)
{
    AnalysedRun run;
    ASSERT_GE(run.Events(), 10u);
    TableOnHost on(run, 640, 420);
    NX::NXTableViewEx& view = *on.table;
    EXPECT_EQ(&view, dynamic_cast<NX::NXTableViewEx*>(run.Doc().GetView(1)));
    wchar_t className[64] = {};
    ::GetClassNameW(on.window, className, 64);
    EXPECT_STREQ(L"KVT::Norvex Table View", className);

    const int h = 420;
    const struct
    {
        HWND button;
        int x, width;
        const wchar_t* text;
    } buttons[] = {{view.GetHelpButton()->GetHandle(), 8, 30, L""},
                   {view.GetExportButton()->GetHandle(), 44, 75, L"Export..."},
                   {view.GetSettingsButton()->GetHandle(), 125, 75, L"Settings..."},
                   {view.GetDataSheetButton()->GetHandle(), 206, 112, L"Add to Data Sheet"}};
    for (const auto& b : buttons) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(b.text)));
        const RECT r = on.ChildRect(b.button);
        EXPECT_EQ(b.x, r.left);
        EXPECT_EQ(h - 31, r.top);
        EXPECT_EQ(b.width, r.right - r.left);
        EXPECT_EQ(23, r.bottom - r.top);
        wchar_t text[64] = {};
        ::GetWindowTextW(b.button, text, 64);
        EXPECT_STREQ(b.text, text);
        EXPECT_TRUE(::IsWindowVisible(b.button));
    }
    // The grids fill the width above them.
    const RECT grids = on.ChildRect(on.Window().GetHandle());
    EXPECT_EQ(0, grids.top);
    EXPECT_EQ(640, grids.right - grids.left);
    EXPECT_EQ(h - 39, grids.bottom - grids.top);
    EXPECT_TRUE(on.Window().IsSummaryShown());

    // The size grip in the lower right corner.
    TestSupport::WindowPicture picture = TestSupport::CaptureWindow(on.window);
    const int c = std::max(::GetSystemMetrics(SM_CYVSCROLL), ::GetSystemMetrics(SM_CXHSCROLL));
    int gripPixels = 0;
    for (int y = h - c; y < h; ++y)
        for (int x = 640 - c; x < 640; ++x)
            gripPixels += picture.Pixel(x, y) != ::GetSysColor(COLOR_BTNFACE) ? 1 : 0;
    EXPECT_GT(gripPixels, 4);
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), picture.Pixel(400, h - 20));
    TestSupport::SaveShot(picture, L"TableViewWithSummary");

    // The texts of the host's commands; the print title names the document and the view.
    KVT::String text;
    view.GetCopyCommandText(text);
    EXPECT_EQ(L"Copy Table View", text.ToWString());
    view.GetPrintCommandText(text);
    EXPECT_EQ(L"Print Table View...", text.ToWString());
    run.host->SetName(L"ap.csv");
    EXPECT_EQ(L"ap.csv: Norvex Table View", view.GetPrintTitle().ToWString());
}

TEST(TableViewEx, OneSelectedRowMakesItsEventCurrentAndSelectAllKeepsIt)
{
    AnalysedRun run;
    const LONG n = static_cast<LONG>(run.Events());
    ASSERT_GE(n, 10);
    TableOnHost on(run, 640, 420);
    TVF_TableViewMgr& manager = on.Manager();
    const size_t shownBefore = run.host->Views().ShownPositions().size();

    // Row 4 alone, as the grids report it: event 3, the trace view asked to move there.
    const SelectionColumnRange one{0, 4, 5};
    EXPECT_EQ(S_OK, manager.OnSelectionChanged(kTableMainGrid, &one, 1));
    EXPECT_EQ(3u, run.Doc().GetCurrentEvent());
    EXPECT_EQ(shownBefore + 1, run.host->Views().ShownPositions().size());

    // Two rows change nothing.
    const SelectionColumnRange two{0, 6, 8};
    EXPECT_EQ(S_OK, manager.OnSelectionChanged(kTableMainGrid, &two, 1));
    EXPECT_EQ(3u, run.Doc().GetCurrentEvent());
    EXPECT_EQ(shownBefore + 1, run.host->Views().ShownPositions().size());

    // The document following its current event selects that row without looping back.
    run.Doc().SetCurrentEvent(6, 0x80000000u);
    EXPECT_EQ(7, on.Selected(false).rowStart.position);
    EXPECT_EQ(8, on.Selected(false).rowEnd.position);
    EXPECT_EQ(shownBefore + 1, run.host->Views().ShownPositions().size());

    // Select All: rows 1 to n and the summary's 1 to 4; the current event stays.
    EXPECT_EQ(VARIANT_TRUE, on.Query(NX::NXTableViewEx::kSelectAllCommand)->Enabled());
    on.Send(NX::NXTableViewEx::kSelectAllMessage);
    EXPECT_EQ(1, on.Selected(false).rowStart.position);
    EXPECT_EQ(n + 1, on.Selected(false).rowEnd.position);
    EXPECT_EQ(1, on.Selected(true).rowStart.position);
    EXPECT_EQ(5, on.Selected(true).rowEnd.position);
    EXPECT_EQ(6u, run.Doc().GetCurrentEvent());
    TestSupport::SaveWindowShot(on.window, L"TableViewSelectAll");

    // A selection in the summary grid clears the main grid's.
    const SelectionColumnRange summary{0, 1, 2};
    EXPECT_EQ(S_OK, manager.OnSelectionChanged(kTableSummaryGrid, &summary, 1));
    EXPECT_FALSE(on.Selected(false).IsValid());
    EXPECT_EQ(6u, run.Doc().GetCurrentEvent());
}

TEST(TableViewEx, SelectAllNeedsAnEvent)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    TableOnHost on(run, 500, 300);
    EXPECT_EQ(VARIANT_FALSE, on.Query(NX::NXTableViewEx::kSelectAllCommand)->Enabled());
    EXPECT_EQ(VARIANT_TRUE, on.Query(ViewBase::kCommand80170001)->Enabled());
}

// Answers the Format Column dialog when it is shown: figures, "Apply to all columns", OK or
// Cancel.
struct SigFigAnswer
{
    int figures = 6;
    bool applyToAll = false;
    int button = IDOK;
    int shown = 0;
};
SigFigAnswer gSigFigAnswer;
HHOOK gSigFigHook = nullptr;

LRESULT CALLBACK AnswerSigFigDialog(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE) {
        HWND dialog = reinterpret_cast<HWND>(wParam);
        wchar_t name[16] = {};
        ::GetClassNameW(dialog, name, 16);
        if (std::wstring(name) == L"#32770" &&
            ::GetDlgItem(dialog, TableView::SigFigDialog::kFiguresEditId)) {
            ++gSigFigAnswer.shown;
            ::SetDlgItemTextW(dialog, TableView::SigFigDialog::kFiguresEditId,
                              std::to_wstring(gSigFigAnswer.figures).c_str());
            ::CheckDlgButton(dialog, TableView::SigFigDialog::kApplyToAllId,
                             gSigFigAnswer.applyToAll ? BST_CHECKED : BST_UNCHECKED);
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(gSigFigAnswer.button, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, gSigFigAnswer.button)));
        }
    }
    return ::CallNextHookEx(gSigFigHook, code, wParam, lParam);
}

struct SigFigHook
{
    SigFigHook()
    {
        gSigFigHook = ::SetWindowsHookExW(WH_CBT, &AnswerSigFigDialog, nullptr, ::GetCurrentThreadId());
    }
    ~SigFigHook() { ::UnhookWindowsHookEx(gSigFigHook); }
};

TEST(TableViewEx, HeaderDoubleClickFormatsItsParameterColumn)
{
    AnalysedRun run;
    TableOnHost on(run, 640, 420);
    // Count and TimeDate shown too, where the type has them.
    for (int32_t id : {NX::TableViewData::kParamCount, NX::TableViewData::kParamTimeDate})
        if (run.Settings().Find(id))
            run.Settings().SetBool(id, true);
    run.Runner().CollectDisplayedParams();
    on.table->UpdateView();
    const SigFigHook hook;
    NX::TableViewData& data = *run.Doc().EnsureTableViewData();
    const std::vector<int32_t>& params = run.Runner().GetDisplayedParams();
    ASSERT_GE(params.size(), 3u);
    const auto columnOf = [&](int32_t id) {
        for (size_t i = 0; i < params.size(); ++i)
            if (params[i] == id)
                return static_cast<uint32_t>(i + 1);
        return 0u;
    };
    const auto doubleClick = [&](uint32_t column) {
        return on.Manager().OnCellAction(kTableMainGrid | 2, MakeTableCell(column, 0));
    };

    // Count and TimeDate: no dialog.
    gSigFigAnswer = {};
    int unformatted = 0;
    for (int32_t id : {NX::TableViewData::kParamCount, NX::TableViewData::kParamTimeDate}) {
        if (const uint32_t column = columnOf(id)) {
            ++unformatted;
            EXPECT_EQ(S_OK, doubleClick(column));
        }
    }
    EXPECT_GE(unformatted, 1);
    EXPECT_EQ(0, gSigFigAnswer.shown);

    // The first formatted parameter: 6 figures, this column only.
    std::vector<uint32_t> formatted;
    for (size_t i = 0; i < params.size(); ++i)
        if (params[i] != NX::TableViewData::kParamCount && params[i] != NX::TableViewData::kParamTimeDate)
            formatted.push_back(static_cast<uint32_t>(i + 1));
    ASSERT_GE(formatted.size(), 2u);
    const uint32_t first = formatted[0], second = formatted[1];
    const int32_t firstId = params[first - 1], secondId = params[second - 1];
    gSigFigAnswer = {.figures = 6};
    EXPECT_EQ(S_OK, doubleClick(first));
    EXPECT_EQ(1, gSigFigAnswer.shown);
    EXPECT_EQ(6, data.FindColumnFormat(firstId).figures);
    EXPECT_FALSE(data.ApplyToAll());
    EXPECT_EQ(4, data.FindColumnFormat(secondId).figures);

    // Cancel stores nothing.
    gSigFigAnswer = {.figures = 9, .button = IDCANCEL};
    EXPECT_EQ(S_OK, doubleClick(first));
    EXPECT_EQ(6, data.FindColumnFormat(firstId).figures);

    // "Apply to all columns": the parameters with an entry change (the grids made one for
    // every shown column); one without an entry starts at 4 when it gets one.
    int32_t unseen = 2;
    while (data.GetColumnFormats().count(unseen) || unseen == NX::TableViewData::kParamTimeDate)
        ++unseen;
    gSigFigAnswer = {.figures = 3, .applyToAll = true};
    EXPECT_EQ(S_OK, doubleClick(first));
    EXPECT_TRUE(data.ApplyToAll());
    EXPECT_EQ(3, data.FindColumnFormat(firstId).figures);
    EXPECT_EQ(3, data.FindColumnFormat(secondId).figures);
    EXPECT_EQ(0u, data.GetColumnFormats().count(unseen));
    EXPECT_EQ(4, data.FindColumnFormat(unseen).figures);
    // The dialog opens with the stored choice ticked.
    gSigFigAnswer = {.figures = 5, .applyToAll = false};
    EXPECT_EQ(S_OK, doubleClick(second));
    EXPECT_FALSE(data.ApplyToAll());
    EXPECT_EQ(5, data.FindColumnFormat(secondId).figures);
    EXPECT_EQ(3, data.FindColumnFormat(firstId).figures);

    // Row cells and single clicks open nothing.
    gSigFigAnswer = {};
    EXPECT_EQ(S_OK, on.Manager().OnCellAction(kTableMainGrid | 2, MakeTableCell(first, 2)));
    EXPECT_EQ(S_OK, on.Manager().OnCellAction(kTableMainGrid | 1, MakeTableCell(first, 0)));
    EXPECT_EQ(0, gSigFigAnswer.shown);
}

int32_t gSettingsPageSeen = -1;
int32_t gSettingsLockSeen = -1;
INT_PTR CancelledSettings(NX::Doc::SettingsDialogRequest& request)
{
    gSettingsPageSeen = request.settings.FindAs<NX::Doc::TSettingInt>(TvId::kDialogPage)->mValue;
    gSettingsLockSeen = request.initialPage;
    return IDCANCEL;
}

TEST(TableViewEx, ButtonsOpenTheSettingsAndFillTheDataSheet)
{
    AnalysedRun run;
    TableOnHost on(run, 640, 420);
    run.Settings().FindAs<NX::Doc::TSettingInt>(TvId::kDialogPage)->mValue = 0;
    run.Doc().SetSettingsDialogRun(&CancelledSettings);
    gSettingsPageSeen = -1;
    on.Click(NX::NXTableViewEx::kSettingsButtonId);
    EXPECT_EQ(2, gSettingsPageSeen);
    EXPECT_EQ(1, gSettingsLockSeen); // the setup group is locked
    EXPECT_EQ(2, run.Settings().FindAs<NX::Doc::TSettingInt>(TvId::kDialogPage)->mValue);

    // "Add to Data Sheet": the document's message carries the rows to the host's sheet.
    Host::DocumentSite& site = *Host::DocumentSite::Of(run.document.Get());
    site.ClearKeptMessages();
    Host::DataSheet& sheet = run.host->Sheet();
    sheet.Clear();
    on.Manager().SelectRows(kTableMainGrid, 2, 4);
    on.Click(NX::NXTableViewEx::kDataSheetButtonId);
    KVT::String header, number, row;
    NX::TableViewData& data = *run.Doc().EnsureTableViewData();
    data.CellText(0, MakeTableCell(1, 0), header);
    data.CellText(0, MakeTableCell(0, 2), number);
    data.CellText(0, MakeTableCell(1, 3), row);
    EXPECT_EQ(header.ToWString(), sheet.Cell(1, 1));
    EXPECT_EQ(number.ToWString(), sheet.Cell(2, 0));
    EXPECT_EQ(row.ToWString(), sheet.Cell(3, 1));
    EXPECT_EQ(L"", sheet.Cell(4, 0));
    EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());
}

// Export names the file through the replaceable save-file dialog.
std::wstring gExportName;
std::wstring gExportFolder;
int gExportDialogs = 0;
BOOL WINAPI GiveExportName(OPENFILENAMEW* dialog)
{
    ++gExportDialogs;
    gExportFolder = dialog->lpstrInitialDir ? dialog->lpstrInitialDir : L"";
    if (gExportName.empty())
        return FALSE;
    wcsncpy(dialog->lpstrFile, gExportName.c_str(), dialog->nMaxFile - 1);
    return TRUE;
}

std::string FileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST(TableViewEx, ExportWritesTextOrCsvByTheLowerCaseExtensionAndTellsFailures)
{
    AnalysedRun run;
    TableOnHost on(run, 640, 420);
    const auto previous = TVF_TableView::SetSaveFileDialog(&GiveExportName);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("norvex-tableview-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder);
    on.Manager().SelectRows(kTableMainGrid, 1, 3);

    const struct
    {
        const wchar_t* name;
        bool csv;
    } cases[] = {{L"table.txt", false}, {L"table.csv", true}, {L"TABLE2.CSV", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.name)));
        gExportName = (folder / c.name).wstring();
        on.Click(NX::NXTableViewEx::kExportButtonId);
        const std::string bytes = FileBytes(gExportName);
        ASSERT_FALSE(bytes.empty());
        // Text: every cell of a row tab-separated; CSV: the selection, comma-separated.
        EXPECT_EQ(!c.csv, bytes.find('\t') != std::string::npos);
        EXPECT_EQ(c.csv, bytes.find('\t') == std::string::npos && bytes.find(',') != std::string::npos);
        EXPECT_EQ(std::string::npos, bytes.find("\r\n\r\n\r\n"));
    }
    EXPECT_FALSE(gExportFolder.empty());
    EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());

    // Cancel writes nothing and tells nothing.
    gExportName.clear();
    const int dialogs = gExportDialogs;
    on.Click(NX::NXTableViewEx::kExportButtonId);
    EXPECT_EQ(dialogs + 1, gExportDialogs);
    EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());

    // A file that cannot be made: the box with the system's text, for text and CSV alike.
    for (const wchar_t* name : {L"missing\\table.txt", L"missing\\table.csv"}) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(name)));
        RunOnHost::Boxes().Clear();
        gExportName = (folder / name).wstring();
        on.Click(NX::NXTableViewEx::kExportButtonId);
        ASSERT_EQ(1u, RunOnHost::Boxes().Boxes().size());
        EXPECT_EQ(L"Norvex", RunOnHost::Boxes().Boxes()[0].caption);
        EXPECT_FALSE(RunOnHost::Boxes().Boxes()[0].text.empty());
        EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), RunOnHost::Boxes().Boxes()[0].style & MB_ICONMASK);
    }
    // A cancel in the progress deletes the part written and is not told as a failure.
    RunOnHost::Boxes().Clear();
    RunOnHost::Progress().SetCancelAt(50);
    gExportName = (folder / L"cancelled.txt").wstring();
    on.Click(NX::NXTableViewEx::kExportButtonId);
    EXPECT_FALSE(std::filesystem::exists(gExportName));
    EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());
    RunOnHost::Progress().SetCancelAt(101);
    TVF_TableView::SetSaveFileDialog(previous);
    std::filesystem::remove_all(folder);
}

TEST(TableViewEx, CsvOnlyForTheLowerCaseExtension)
{
    EXPECT_TRUE(NX::NXTableViewEx::IsCsvPath(L"C:\\data\\table.csv"));
    EXPECT_FALSE(NX::NXTableViewEx::IsCsvPath(L"C:\\data\\table.CSV"));
    EXPECT_FALSE(NX::NXTableViewEx::IsCsvPath(L"C:\\data\\table.txt"));
    // Without a dot the whole name is the extension.
    EXPECT_TRUE(NX::NXTableViewEx::IsCsvPath(L"csv"));
    EXPECT_FALSE(NX::NXTableViewEx::IsCsvPath(L"C:\\data\\table"));
}

TEST(TableViewEx, LatestRowToggleIsStoredAndHostMessagesReachTheGrids)
{
    const TestSupport::ClipboardTurn clipboardTurn;
    AnalysedRun run;
    TableOnHost on(run, 640, 420);
    on.Manager().OnShowLatestRowToggled(kTableMainGrid, VARIANT_TRUE);
    EXPECT_TRUE(run.Settings().GetBool(TvId::kShowLatestRow));
    on.Manager().OnShowLatestRowToggled(kTableMainGrid, VARIANT_FALSE);
    EXPECT_FALSE(run.Settings().GetBool(TvId::kShowLatestRow));

    // Copy: the selected rows as text on the clipboard.
    on.Manager().SelectRows(kTableMainGrid, 2, 3);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    ::EmptyClipboard();
    ::CloseClipboard();
    on.Send(NXViewBase::kHostCopyMessage);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    std::wstring copied;
    if (HANDLE text = ::GetClipboardData(CF_UNICODETEXT)) {
        copied = static_cast<const wchar_t*>(::GlobalLock(text));
        ::GlobalUnlock(text);
    }
    ::CloseClipboard();
    KVT::String cellText;
    run.Doc().EnsureTableViewData()->CellText(0, MakeTableCell(1, 2), cellText);
    EXPECT_NE(std::wstring::npos, copied.find(cellText.ToWString())) << copied;

    // Print: the grids' printouts reach the host's print service.
    Host::PrintService& service = Host::ThePrintService();
    service.ClearJobs();
    on.Send(NXViewBase::kHostPrintMessage);
    EXPECT_FALSE(service.Jobs().empty());
    service.ClearJobs();
    on.Send(NXViewBase::kHostPrint2Message);
    EXPECT_FALSE(service.Jobs().empty());
    service.ClearJobs();
}

} // namespace
