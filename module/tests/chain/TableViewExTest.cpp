// The Table View made through its view class in a stand-in host window over an analysed
// recording: its buttons and grids, the selection moving the current event, Select All, the
// Format Column dialog from a header double click, the buttons' actions, the export rules and
// the host's messages reaching the grids.
#include "module/tests/chain/InputDriver.h"
#include "module/tests/chain/RunOnHost.h"
#include "views/TableViewEx.h"

#include "base/Latin1File.h"
#include "base/LocaleInfo.h"
#include "base/StringStream.h"
#include "base/tests/support/ClipboardTurn.h"
#include "base/tests/support/WindowShot.h"
#include "controls/BmpTxtButton.h"
#include "host/app/MessageLoop.h"
#include "host/app/PrintService.h"
#include "host/docview/Commands.h"
#include "host/docview/DocumentSites.h"
#include "host/docview/ViewSites.h"
#include "host/framework/Message.h"
#include "hostclient/HUXOwlDocView.h"
#include "hostclient/HUXOwlDocViewClass.h"
#include "platform/hostapi/IHUXCommandHandler.h"
#include "platform/owl/Button.h"
#include "tableview/GridPane.h"
#include "tableview/GridSelection.h"
#include "tableview/GridTitleBar.h"
#include "tableview/RowNumbersPane.h"
#include "tableview/SigFigDialog.h"
#include "tableview/TableView.h"
#include "tableview/TableViewMgr.h"
#include "views/TableViewData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <tuple>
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
    explicit AnalysedRun(Host::Recording recording = SyntheticNamed(L"ap")) : RunOnHost(std::move(recording))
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

// Input as a user gives it, through the system's input queue: the modifier key goes down (and
// stays down for the grid's GetAsyncKeyState) before the click and comes up after it.
void PressTableKey(WORD key, bool down)
{
    ChainTests::SendKey(key, down);
    Host::PumpMessages();
}

void ClickTableAt(HWND window, POINT at, WORD key)
{
    ::ClientToScreen(window, &at);
    POINT was{};
    ::GetCursorPos(&was);
    ::SetCursorPos(at.x, at.y);
    Host::PumpMessages();
    // The display reports the move (and the keyboard's state as it sees it, where no modifier
    // is held) in its own time: the modifier goes down only once the move has come through,
    // so that the display's report cannot take it back before the click.
    if (was.x != at.x || was.y != at.y) {
        const ULONGLONG end = ::GetTickCount64() + 30000;
        for (;;) {
            const DWORD pos = ::GetMessagePos();
            if ((static_cast<short>(LOWORD(pos)) == at.x && static_cast<short>(HIWORD(pos)) == at.y) ||
                ::GetTickCount64() >= end)
                break;
            ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
            Host::PumpMessages();
        }
    }
    if (key)
        PressTableKey(key, true);
    INPUT clicks[2]{};
    clicks[0].type = clicks[1].type = INPUT_MOUSE;
    clicks[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    clicks[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(2, clicks, sizeof(INPUT));
    Host::PumpMessages();
    if (key)
        PressTableKey(key, false);
}

// A row's number (column -1) or one of its cells, by grid position (the first row is 1).
POINT TablePointOf(TVF_Grid::GridControl& grid, int32_t row, int32_t column)
{
    TVF_Grid::GridPane& pane = grid.GetPane();
    const int32_t top = (row - grid.GetFixedRows()) * pane.GetRowHeight() - pane.GetVOffset();
    const int32_t y = top + pane.GetRowHeight() / 2;
    if (column < 0)
        return POINT{grid.GetRowNumbers().GetClientRect().Width() / 2, y};
    OWL::TRect cell;
    EXPECT_TRUE(pane.GetCellRect(row - grid.GetFixedRows(), column, cell));
    return POINT{(cell.left + cell.right) / 2, y};
}

// Lines of the client's rows [first, end) of one grid as the grids copy them: row numbers or
// labels first, the header line before them, cells tab-separated, every line ended by CR LF.
std::wstring TableLinesOf(NX::TableViewData& data, LONG flags, int32_t first, int32_t end)
{
    LONG columns = 0;
    EXPECT_EQ(S_OK, data.GetColumnCount(0, &columns));
    std::wstring text;
    const auto line = [&](uint32_t row) {
        for (LONG c = 0; c < columns; ++c) {
            KVT::String cell;
            data.CellText(flags, MakeTableCell(static_cast<uint32_t>(c), row), cell);
            text += cell.ToWString();
            text += c + 1 < columns ? L"\t" : L"\r\n";
        }
    };
    line(0);
    for (int32_t row = first; row < end; ++row)
        line(static_cast<uint32_t>(row));
    return text;
}

std::wstring TableClipboardText()
{
    std::wstring text;
    if (!::OpenClipboard(nullptr))
        return L"<clipboard busy>";
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        text = static_cast<const wchar_t*>(::GlobalLock(data));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
}

TEST(TableViewEx, SelectionsHoldAcrossBothGridsWhateverMadeThem)
{
    const TestSupport::ClipboardTurn clipboardTurn;
    AnalysedRun run;
    const int32_t n = static_cast<int32_t>(run.Events());
    ASSERT_GE(n, 11);
    TableOnHost on(run, 700, 480);
    Host::PumpMessages();
    TVF_Grid::EventGridControl& main = on.Window().GetMainGrid();
    TVF_Grid::EventGridControl& summary = on.Window().GetSummaryGrid();
    ASSERT_GE(main.GetPane().GetVisibleRowCount(), n) << "every event's row in view";
    NX::TableViewData& data = *NX::TableViewData::Of(run.Doc().EnsureTableViewData());
    const HWND mainCells = main.GetPane().GetHandle(), mainNumbers = main.GetRowNumbers().GetHandle();
    const HWND sumCells = summary.GetPane().GetHandle(), sumNumbers = summary.GetRowNumbers().GetHandle();

    // What a user does, in turn on both grids; then the rows each grid holds (grid positions,
    // [first, end), 0 0 for none) and the current event.
    using Act = std::function<void()>;
    const auto click = [&](HWND window, TVF_Grid::GridControl& grid, int32_t row, int32_t column,
                           WORD key = 0) -> Act {
        return [&, window, row, column, key] { ClickTableAt(window, TablePointOf(grid, row, column), key); };
    };
    const Act selectAll = [&] { on.Send(NX::NXTableViewEx::kSelectAllMessage); };
    // A key typed into the grid that holds the focus, with a modifier held when one is given.
    const auto key = [&](WORD typed, WORD held) -> Act {
        return [typed, held] {
            if (held)
                PressTableKey(held, true);
            PressTableKey(typed, true);
            PressTableKey(typed, false);
            if (held)
                PressTableKey(held, false);
        };
    };
    const struct
    {
        const char* name;
        Act act;
        int32_t mainFirst, mainEnd;
        int32_t sumFirst, sumEnd;
        uint64_t current;
    } steps[] = {
        {"main row number 3", click(mainNumbers, main, 3, -1), 3, 4, 0, 0, 2},
        {"summary cell Avg", click(sumCells, summary, 1, 1), 0, 0, 1, 2, 2},
        {"Shift summary row number Max", click(sumNumbers, summary, 3, -1, VK_LSHIFT), 0, 0, 1, 4, 2},
        {"Ctrl main cell row 5", click(mainCells, main, 5, 0, VK_LCONTROL), 5, 6, 0, 0, 4},
        {"Shift main row number 8", click(mainNumbers, main, 8, -1, VK_LSHIFT), 5, 9, 0, 0, 4},
        {"Ctrl main cell row 10", click(mainCells, main, 10, 2, VK_LCONTROL), 5, 11, 0, 0, 4},
        {"Select All", selectAll, 1, n + 1, 1, 5, 4},
        {"main row number 2 after Select All", click(mainNumbers, main, 2, -1), 2, 3, 0, 0, 1},
        {"Ctrl summary row number Count", click(sumNumbers, summary, 4, -1, VK_LCONTROL), 0, 0, 4, 5, 1},
        {"the document makes event 6 current", [&] { run.Doc().SetCurrentEvent(6, 0x80000000u); }, 7, 8, 0, 0,
         6},
        {"Shift summary cell Min", click(sumCells, summary, 2, 2, VK_LSHIFT), 0, 0, 2, 3, 6},
        {"Select All again", selectAll, 1, n + 1, 1, 5, 6},
        {"summary cell Max after Select All", click(sumCells, summary, 3, 0), 0, 0, 3, 4, 6},
        {"main cell row 9", click(mainCells, main, 9, 1), 9, 10, 0, 0, 8},
        {"Down", key(VK_DOWN, 0), 10, 11, 0, 0, 9},
        {"Shift Down", key(VK_DOWN, VK_LSHIFT), 10, 12, 0, 0, 9},
        {"summary row number Min after the keys", click(sumNumbers, summary, 2, -1), 0, 0, 2, 3, 9},
    };

    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        Host::PumpMessages();
        // Each grid holds exactly the rows chosen, across all columns.
        for (const auto& [grid, first, end] : {std::tuple{&main, step.mainFirst, step.mainEnd},
                                               std::tuple{&summary, step.sumFirst, step.sumEnd}}) {
            const TVF_Grid::CellBlock& block = grid->GetSelectionBlock();
            EXPECT_EQ(first != end, block.IsValid()) << (grid == &main ? "main" : "summary");
            if (first != end && block.IsValid()) {
                EXPECT_EQ(first, block.rowStart.position);
                EXPECT_EQ(end, block.rowEnd.position);
            }
        }
        EXPECT_EQ(step.current, run.Doc().GetCurrentEvent());

        // What the grids show: the highlight in the cells and the shaded row numbers of exactly
        // the chosen rows.
        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(on.window);
        RECT frame{};
        ::GetWindowRect(on.window, &frame);
        const auto pixel = [&](HWND window, POINT at) {
            ::ClientToScreen(window, &at);
            return picture.Pixel(at.x - frame.left, at.y - frame.top);
        };
        for (const auto& [grid, first, end, rows] :
             {std::tuple{&main, step.mainFirst, step.mainEnd, n},
              std::tuple{&summary, step.sumFirst, step.sumEnd, int32_t{4}}}) {
            for (int32_t row = 1; row <= rows; ++row) {
                SCOPED_TRACE(testing::Message() << (grid == &main ? "main" : "summary") << " row " << row);
                const bool chosen = row >= first && row < end;
                OWL::TRect cell;
                ASSERT_TRUE(grid->GetPane().GetCellRect(row - 1, 1, cell));
                const POINT background{cell.right - 3, (cell.top + cell.bottom) / 2};
                EXPECT_EQ(chosen ? ::GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255),
                          pixel(grid->GetPane().GetHandle(), background));
                const POINT number{3, TablePointOf(*grid, row, -1).y};
                EXPECT_EQ(chosen,
                          pixel(grid->GetRowNumbers().GetHandle(), number) == ::GetSysColor(COLOR_BTNSHADOW));
            }
        }

        // Copy: the chosen rows of each grid, the whole table when none are chosen.
        std::wstring mainText, summaryText;
        if (step.mainFirst != step.mainEnd)
            mainText = TableLinesOf(data, kTableMainGrid, step.mainFirst, step.mainEnd);
        if (step.sumFirst != step.sumEnd)
            summaryText = TableLinesOf(data, kTableSummaryGrid, step.sumFirst, step.sumEnd);
        ASSERT_FALSE(mainText.empty() && summaryText.empty());
        const std::wstring expected =
            mainText.empty() || summaryText.empty() ? mainText + summaryText : mainText + L"\n" + summaryText;
        on.Send(kHostViewCopyMessage);
        EXPECT_EQ(expected, TableClipboardText());
    }
    TestSupport::SaveWindowShot(on.window, L"TableViewSelectionAcrossGrids");
}

TEST(TableViewEx, BothGridsDrawTheirColumnLinesAtOneXAndEveryTitleFitsItsColumn)
{
    AnalysedRun run;
    TableOnHost on(run, 1000, 420);
    Host::PumpMessages();
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(on.window);
    TestSupport::SaveShot(picture, L"TableViewColumns");
    RECT frame{};
    ::GetWindowRect(on.window, &frame);
    // A child window's client rectangle in the picture.
    const auto placeOf = [&](HWND window) {
        RECT r{};
        ::GetClientRect(window, &r);
        ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
        ::OffsetRect(&r, -frame.left, -frame.top);
        return r;
    };
    const COLORREF line = ::GetSysColor(COLOR_3DLIGHT);
    const auto dark = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 384; };

    std::vector<int> lines[2];
    for (bool summary : {false, true}) {
        SCOPED_TRACE(summary ? "summary grid" : "main grid");
        TVF_Grid::EventGridControl& grid = on.Window().GetGrid(summary);
        const RECT pane = placeOf(grid.GetPane().GetHandle());
        // A column line runs down the whole cell area; text and highlights never do.
        for (int x = pane.left; x < pane.right; ++x) {
            bool whole = true;
            for (int y = pane.top; y < pane.bottom && whole; ++y)
                whole = picture.Pixel(x, y) == line;
            if (whole)
                lines[summary].push_back(x);
        }
        EXPECT_GE(lines[summary].size(), 6u);

        // Every title that the strip shows whole is centred in its column (a title too wide for
        // its column is drawn from its left edge), clear of both edges.
        const RECT bar = placeOf(grid.GetTitleBar().GetHandle());
        const TVF_Grid::GridPane& cells = grid.GetPane();
        int titles = 0, values = 0;
        for (int32_t i = cells.GetFirstColumn(); i < cells.GetColumnCount(); ++i) {
            const int left = bar.left + cells.GetColumn(i)->x - cells.GetHOffset();
            const int right = left + cells.GetColumn(i)->width;
            if (right >= bar.right)
                break;
            SCOPED_TRACE(testing::Message() << "column " << i);
            int first = INT_MAX, last = INT_MIN;
            for (int x = left + 1; x < right; ++x)
                for (int y = bar.top; y < bar.bottom - 1; ++y)
                    if (dark(picture.Pixel(x, y)))
                        first = std::min(first, x), last = std::max(last, x);
            ASSERT_LE(first, last) << "a title";
            EXPECT_GE(first, left + 2);
            EXPECT_LE(last, right - 2);
            // Centred as the eye sees it: the system centres a title by its advance width,
            // which for some faces runs up to a tenth past its ink, so the ink may sit left of
            // the middle by that much; a left-aligned title would sit far further off.
            EXPECT_LE(std::abs((first + last) - (left + right)), 4 + (right - left) / 8) << "centred";
            ++titles;

            // The first row's text keeps off its column's left line.
            OWL::TRect cell;
            ASSERT_TRUE(cells.GetCellRect(0, i, cell));
            const RECT at = placeOf(cells.GetHandle());
            int text = INT_MAX;
            for (int x = at.left + cell.left; x < at.left + cell.right; ++x)
                for (int y = at.top + cell.top; y < at.top + cell.bottom; ++y)
                    if (dark(picture.Pixel(x, y)))
                        text = std::min(text, x);
            // (A value that is not a number shows blank.)
            if (text != INT_MAX) {
                EXPECT_GE(text - (at.left + cell.left), 2) << "padding";
                ++values;
            }
        }
        EXPECT_GE(titles, 6);
        EXPECT_GE(values, 5);
    }
    // One x for every column line of the two grids: each summary value under its column.
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_EQ(placeOf(on.Window().GetMainGrid().GetRowNumbers().GetHandle()).right,
              placeOf(on.Window().GetSummaryGrid().GetRowNumbers().GetHandle()).right);
}

TEST(TableViewEx, SamplingShowsTheNewestRowAfterEachChunk)
{
    const Host::Recording full = SyntheticNamed(L"ap");
    Host::Recording channels;
    channels.channels = full.channels;
    RunOnHost run(std::move(channels));
    run.SetActionPotentials();
    // Analyze while sampling, as the user switches it on.
    ComRef<IHUXCommandHandler> commands;
    ASSERT_EQ(S_OK, run.document->QueryInterface(IID_IHUXCommandHandler, commands.OutVoid()));
    ASSERT_EQ(S_OK, commands->ExecuteCommand(GetNXDocCommandId6()));
    ASSERT_TRUE(run.Settings().GetBool(TvId::kOnline));
    ASSERT_FALSE(run.Settings().GetBool(TvId::kShowLatestRow));
    // Room for a few rows only.
    TableOnHost on(run, 640, 200);
    TVF_Grid::EventGridControl& main = on.Window().GetMainGrid();
    const int32_t visible = main.GetPane().GetVisibleRowCount();
    ASSERT_GT(visible, 1);

    run.file->BeginSampling();
    const int32_t chunk = 1000;
    int grown = 0;
    bool scrolled = false;
    for (const auto& record : full.records) {
        run.file->BeginRecord(record->secondsPerTick, record->startTime, true);
        for (int32_t at = 0; at < record->LengthTicks(); at += chunk) {
            const int32_t n = std::min(chunk, record->LengthTicks() - at);
            std::vector<std::vector<float>> part;
            for (const auto& samples : record->samples)
                part.emplace_back(samples.begin() + at, samples.begin() + at + n);
            const uint64_t before = run.Runner().GetEventCount();
            run.file->AppendSamples(part);
            Host::PumpMessages();
            const int32_t events = static_cast<int32_t>(run.Runner().GetEventCount());
            if (static_cast<uint64_t>(events) == before)
                continue;
            SCOPED_TRACE(testing::Message() << events << " events");
            ++grown;
            // Every event has its row, and the newest is on the screen.
            ASSERT_EQ(events, main.GetPane().GetRowCount());
            const int32_t first = main.GetPane().GetFirstRow();
            EXPECT_LE(first, events - 1);
            EXPECT_LT(events - 1, first + visible);
            scrolled = scrolled || first > 0;
        }
        run.file->EndRecord();
    }
    run.file->EndSampling();
    EXPECT_GT(grown, visible) << "more new rows than the table shows at once";
    EXPECT_TRUE(scrolled);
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
    NX::TableViewData& data = *NX::TableViewData::Of(run.Doc().EnsureTableViewData());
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
    NX::TableViewData& data = *NX::TableViewData::Of(run.Doc().EnsureTableViewData());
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

    // A file that cannot be made, in a missing folder or read-only: the box names the path, the
    // system's word and what file would do, for text and CSV alike.
    const std::wstring readOnly = (folder / L"read-only.txt").wstring();
    std::ofstream(readOnly.c_str()) << "kept";
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    const struct
    {
        std::wstring path;
        std::wstring accepted;
    } failures[] = {{(folder / L"missing\\table.txt").wstring(),
                     L"does not exist: choose a file in a folder that exists."},
                    {(folder / L"missing\\table.csv").wstring(),
                     L"does not exist: choose a file in a folder that exists."},
                    {readOnly, L"choose a file that is not read-only, in a folder you may write to."}};
    for (const auto& f : failures) {
        SCOPED_TRACE(testing::PrintToString(f.path));
        RunOnHost::Boxes().Clear();
        gExportName = f.path;
        on.Click(NX::NXTableViewEx::kExportButtonId);
        ASSERT_EQ(1u, RunOnHost::Boxes().Boxes().size());
        const std::wstring& text = RunOnHost::Boxes().Boxes()[0].text;
        EXPECT_EQ(L"Norvex", RunOnHost::Boxes().Boxes()[0].caption);
        EXPECT_EQ(0u, text.find(L"The table could not be written to " + f.path + L": "))
            << testing::PrintToString(text);
        EXPECT_NE(std::wstring::npos, text.find(f.accepted)) << testing::PrintToString(text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), RunOnHost::Boxes().Boxes()[0].style & MB_ICONMASK);
    }
    EXPECT_EQ("kept", FileBytes(readOnly)) << "the read-only file is as it was";
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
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

// Writers that meet a full disk: one takes half of what it is given, the other refuses.
TEST(TableViewEx, AnExportFailureNamesThePathTheSystemsWordAndWhatWouldBeTaken)
{
    const std::wstring path = L"C:\\tables\\run 1.txt";
    const struct
    {
        HRESULT result;
        const wchar_t* accepted;
    } cases[] = {
        {HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED),
         L"choose a file that is not read-only, in a folder you may write to."},
        {HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
         L"The folder C:\\tables does not exist: choose a file in a folder that exists."},
        {HRESULT_FROM_WIN32(ERROR_SHARING_VIOLATION), L"Another program has the file open"},
        {HRESULT_FROM_WIN32(ERROR_DISK_FULL), L"choose a file on a disk with room for the table."},
        {E_FAIL, L"Choose a file in a folder that exists and that you may write to"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.result);
        const std::wstring text = NX::NXTableViewEx::ExportFailureText(path, c.result, L"Why.");
        EXPECT_EQ(0u, text.find(L"The table could not be written to C:\\tables\\run 1.txt: Why.\n\n"))
            << testing::PrintToString(text);
        EXPECT_NE(std::wstring::npos, text.find(c.accepted)) << testing::PrintToString(text);
    }
}

BOOL WINAPI TableExportHalfWrite(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                                 LPOVERLAPPED overlapped)
{
    return ::WriteFile(file, data, size / 2, written, overlapped);
}
BOOL WINAPI TableExportRefusedWrite(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED)
{
    *written = 0;
    ::SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

TEST(TableViewEx, BothExportsNarrowOneWayEndEveryLineWithCrLfAndLeaveNoPartialFile)
{
    // The source's unit begins with a character beyond the Basic Multilingual Plane (a
    // surrogate pair): every parameter heading with a unit holds it.
    Host::Recording recording = SyntheticNamed(L"ap");
    recording.channels[0].unit = Host::UnitText{0, L"\xD835\xDF07V"};
    AnalysedRun run(std::move(recording));
    ASSERT_GE(run.Events(), 10u);
    TableOnHost on(run, 640, 420);
    const auto previous = TVF_TableView::SetSaveFileDialog(&GiveExportName);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("norvex-tableview-bytes-" + std::to_string(::GetCurrentProcessId()));
    std::filesystem::create_directories(folder);

    const struct
    {
        const char* name;
        const wchar_t* file;
        KVT::Latin1File::WriteFn write;
    } cases[] = {
        {"text", L"table.txt", nullptr},
        {"CSV", L"table.csv", nullptr},
        {"text, short write", L"short.txt", &TableExportHalfWrite},
        {"CSV, short write", L"short.csv", &TableExportHalfWrite},
        {"text, refused write", L"refused.txt", &TableExportRefusedWrite},
        {"CSV, refused write", L"refused.csv", &TableExportRefusedWrite},
    };
    const std::string separator = KVT::NarrowToLatin1(LocaleInfo::Get().ListSeparator());
    ASSERT_EQ(1u, separator.size());
    std::string written[2];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool csv = std::wstring(c.file).ends_with(L".csv");
        RunOnHost::Boxes().Clear();
        gExportName = (folder / c.file).wstring();
        // An earlier file of the name is replaced by a whole export only: a failed one leaves it.
        std::ofstream(std::filesystem::path(gExportName), std::ios::binary) << "an older export";
        const KVT::Latin1File::WriteFn before = KVT::Latin1File::SetWriteFunction(c.write);
        on.Click(NX::NXTableViewEx::kExportButtonId);
        KVT::Latin1File::SetWriteFunction(before);
        if (c.write) {
            EXPECT_EQ("an older export", FileBytes(gExportName));
            ASSERT_EQ(1u, RunOnHost::Boxes().Boxes().size()) << "the failure is told";
            EXPECT_EQ(static_cast<UINT>(MB_ICONERROR), RunOnHost::Boxes().Boxes()[0].style & MB_ICONMASK);
            continue;
        }
        EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());
        const std::string bytes = FileBytes(gExportName);
        // One "?" for the pair, in the header of every grid.
        EXPECT_NE(std::string::npos, bytes.find("RMP (?V)"));
        EXPECT_EQ(std::string::npos, bytes.find("??"));
        // CR LF after every line, one empty line between the main and the summary block.
        size_t lineFeeds = 0;
        for (size_t i = 0; i < bytes.size(); ++i)
            if (bytes[i] == '\n') {
                ++lineFeeds;
                EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "line feed at " << i;
            }
        EXPECT_EQ(run.Events() + 1 + 1 + 5, lineFeeds);
        const size_t gap = bytes.find("\r\n\r\n");
        ASSERT_NE(std::string::npos, gap);
        // The summary's header line follows: its empty corner cell, then the separator.
        EXPECT_EQ(csv ? separator[0] : '\t', bytes[gap + 4]);
        EXPECT_EQ(std::string::npos, bytes.find("\r\n\r\n", gap + 1));
        EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
        written[csv] = bytes;
    }
    // The two exports differ in their separator only.
    std::string tabbed = written[1];
    std::replace(tabbed.begin(), tabbed.end(), separator[0], '\t');
    EXPECT_EQ(written[0], tabbed);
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
    on.Send(kHostViewCopyMessage);
    ASSERT_TRUE(::OpenClipboard(nullptr));
    std::wstring copied;
    if (HANDLE text = ::GetClipboardData(CF_UNICODETEXT)) {
        copied = static_cast<const wchar_t*>(::GlobalLock(text));
        ::GlobalUnlock(text);
    }
    ::CloseClipboard();
    KVT::String cellText;
    NX::TableViewData::Of(run.Doc().EnsureTableViewData())->CellText(0, MakeTableCell(1, 2), cellText);
    EXPECT_NE(std::wstring::npos, copied.find(cellText.ToWString())) << copied;

    // Print: the grids' printouts reach the host's print service.
    Host::PrintService& service = Host::ThePrintService();
    service.ClearJobs();
    on.Send(kHostViewPrintMessage);
    EXPECT_FALSE(service.Jobs().empty());
    service.ClearJobs();
    on.Send(kHostViewPrint2Message);
    EXPECT_FALSE(service.Jobs().empty());
    service.ClearJobs();
}

} // namespace

// With every parameter's column switched off the grids keep their row numbers and labels: the
// events are still there to count and to select.
TEST(TableViewEx, WithoutParameterColumnsTheRowNumbersStay)
{
    AnalysedRun run;
    for (int32_t id = 0; id <= 58; ++id)
        if (run.Settings().Find(id))
            run.Settings().SetBool(id, false);
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    TableOnHost on(run, 640, 420);
    Host::PumpMessages();
    ASSERT_TRUE(on.Window().IsTableEmpty()) << "no data column";
    const auto headerOf = [](TVF_Grid::GridControl& grid, int32_t row) {
        KVT::OStringStream text;
        grid.GetRowHeaderText(TVF_Grid::GridCoord{row, grid.GetFixedRows()}, text);
        std::wstring header = text.GetString().ToWString();
        return header.substr(0, header.find(L'\0'));
    };
    TVF_Grid::EventGridControl& main = on.Window().GetMainGrid();
    TVF_Grid::EventGridControl& summary = on.Window().GetSummaryGrid();
    ASSERT_EQ(static_cast<int32_t>(run.Events()), main.GetPane().GetRowCount());
    EXPECT_EQ(L"1", headerOf(main, 1));
    EXPECT_EQ(std::to_wstring(run.Events()), headerOf(main, main.GetPane().GetRowCount()));
    ASSERT_EQ(4, summary.GetPane().GetRowCount());
    EXPECT_EQ(L"Avg", headerOf(summary, 1));
    EXPECT_EQ(L"Count", headerOf(summary, 4));
    // Drawn: dark text in the row-number column of every row in view of both grids.
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(on.window);
    for (TVF_Grid::EventGridControl* grid : {&main, &summary}) {
        const HWND numbers = grid->GetRowNumbers().GetHandle();
        const RECT place = on.ChildRect(numbers);
        const int32_t height = grid->GetPane().GetRowHeight();
        const int32_t rows = std::min(grid->GetPane().GetRowCount(), grid->GetPane().GetVisibleRowCount());
        for (int32_t row = 0; row < rows; ++row) {
            int dark = 0;
            for (int32_t y = place.top + row * height + 1; y < place.top + (row + 1) * height - 1; ++y)
                for (LONG x = place.left + 1; x < place.right - 1; ++x)
                    dark += picture.Pixel(x, y) == RGB(0, 0, 0);
            EXPECT_GT(dark, 3) << (grid == &main ? "main" : "summary") << " row " << row + 1;
        }
    }
    TestSupport::SaveShot(picture, L"TableViewWithoutParameterColumns");
}
