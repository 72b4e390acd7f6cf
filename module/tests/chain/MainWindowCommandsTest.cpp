// The stand-in host's main window for the commands that need its help: a region dragged out on
// the trace for Analyze Selection and shown again by Reselect Analyzed Data; and Print, Add to
// Data Sheet and Help, which show what they did (or say why they cannot).
#include "module/tests/chain/MainWindowOnHost.h"

#include "module/tests/chain/InputDriver.h"

#include <commctrl.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

using ChainTests::CountColour;
using ChainTests::CountDarkPixels;
using ChainTests::MainWindowOnHost;
using ChainTests::OpenViews;
using ChainTests::TracePicture;

// Columns of a trace band's top row in the selection's colour, from and to (exclusive).
std::pair<int, int> SelectedColumns(const TracePicture& picture, const Host::TraceLayout& layout)
{
    const RECT band = Host::ChannelBand(layout, 0);
    int first = -1, end = -1;
    for (int x = layout.left; x < layout.left + layout.width; ++x)
        if (picture.ClientPixel(x, band.top + 2 * Host::kTraceMarkerHead + 2) ==
            Host::kTraceSelectionColour) {
            first = first < 0 ? x : first;
            end = x + 1;
        }
    return {first, end};
}

TEST(MainWindowCommands, ARegionDraggedOnTheTraceIsAnalysedAndReselectedFromTheMenu)
{
    MainWindowOnHost on;
    on.Settings().SetBool(NX::Doc::Id::kAnalyseSelection, true);
    Host::TraceView& trace = on.main->Trace();
    trace.SetRange(0, trace.RecordLength());
    Host::PumpMessages();
    const Host::TraceLayout layout = trace.Layout();
    const RECT band = Host::ChannelBand(layout, 0);
    const int y = (band.top + band.bottom) / 2;
    // Without a selection there is nothing to analyse, and the status bar says so.
    on.Menu(L"Norvex|Analyze");
    EXPECT_EQ(0u, on.Runner().GetEventCount());
    EXPECT_NE(std::wstring::npos, on.main->StatusText(0).find(L"drag over the trace"));

    // A drag over the middle third of the record.
    const int from = layout.left + layout.width / 3, to = layout.left + 2 * layout.width / 3;
    ChainTests::DragAt(trace.Window(), POINT{from, y}, POINT{to, y});
    HostPosition start{}, end{};
    ASSERT_EQ(S_OK, on.host->GetSelectionObjectImpl().GetSelection(0, &start, &end));
    EXPECT_EQ(0, start.record);
    EXPECT_EQ(0, end.record);
    EXPECT_NEAR(Host::XToTick(layout, from), start.tick, layout.span / layout.width + 1);
    EXPECT_NEAR(Host::XToTick(layout, to), end.tick, layout.span / layout.width + 1);
    {
        const TracePicture picture(trace.Window());
        TestSupport::SaveShot(picture.whole, L"MainWindowSelection");
        const auto [first, last] = SelectedColumns(picture, layout);
        EXPECT_NEAR(from, first, 1);
        EXPECT_NEAR(to, last, 1);
    }

    // Analyze Selection analyses it: every event inside, and it is the stored region.
    on.main->UpdateCommandStates();
    wchar_t text[64] = {};
    GetMenuStringW(on.main->Menu(), on.main->CommandOf(L"Norvex|Analyze"), text, 64, MF_BYCOMMAND);
    EXPECT_STREQ(L"A&nalyze Selection", text);
    on.Menu(L"Norvex|Analyze");
    const uint64_t events = on.Runner().GetEventCount();
    ASSERT_GT(events, 1u);
    for (uint64_t n = 0; n < events; ++n) {
        const int32_t peak = on.Runner().GetEvent(n).mEvent.mMaxTick;
        EXPECT_GE(peak, start.tick);
        EXPECT_LT(peak, end.tick);
    }
    EXPECT_EQ((std::vector<int32_t>{0, static_cast<int32_t>(start.tick), 0, static_cast<int32_t>(end.tick)}),
              on.StoredRegion());

    // A click lets the selection go; Reselect Analyzed Data selects the region again and brings
    // it into view.
    ChainTests::ClickAt(trace.Window(), POINT{layout.left + layout.width - 10, y});
    Host::PumpMessages();
    EXPECT_EQ(S_FALSE, on.host->GetSelectionObjectImpl().HasSelection());
    trace.SetRange(0, trace.RecordLength() / 10);
    Host::PumpMessages();
    on.Menu(L"Norvex|&Reselect Analyzed Data");
    HostPosition again{}, againEnd{};
    ASSERT_EQ(S_OK, on.host->GetSelectionObjectImpl().GetSelection(0, &again, &againEnd));
    EXPECT_EQ(start.tick, again.tick);
    EXPECT_EQ(end.tick, againEnd.tick);
    EXPECT_LE(trace.Start(), start.tick);
    EXPECT_GE(trace.Start() + trace.Span(), end.tick);
    const TracePicture picture(trace.Window());
    TestSupport::SaveShot(picture.whole, L"MainWindowReselected");
    const auto [first, last] = SelectedColumns(picture, trace.Layout());
    EXPECT_NEAR(Host::TickToX(trace.Layout(), start.tick), first, 1);
    EXPECT_NEAR(Host::TickToX(trace.Layout(), end.tick), last, 1);
}

TEST(MainWindowCommands, PrintDataSheetAndHelpShowWhatTheyDidOrSayWhyNot)
{
    MainWindowOnHost on;
    Host::PrintService& printer = ModuleTests::Loaded().host->GetPrintService();
    printer.ClearJobs();
    // Without a view, Print is disabled and its hint says why.
    on.main->UpdateCommandStates();
    EXPECT_TRUE(GetMenuState(on.main->Menu(), Host::MainWindow::kCmdPrint, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_NE(
        std::wstring::npos,
        on.main->MenuHint(Host::MainWindow::kCmdPrint).find(L"open the Analysis View or the Table View"));

    on.Menu(L"Norvex|Analyze");
    OpenViews views(on);
    // Print prints the active view, the Table View: its pages in the stand-in's window.
    SendMessageW(on.main->Window(), WM_COMMAND, Host::MainWindow::kCmdPrint, 0);
    Host::PumpMessages();
    ASSERT_FALSE(printer.Jobs().empty());
    Host::PrintoutWindow* printout = on.main->Printout();
    ASSERT_NE(nullptr, printout);
    EXPECT_TRUE(IsWindowVisible(printout->Window()));
    size_t printed = 0;
    for (const Host::PrintJob& job : printer.Jobs())
        printed += job.pages.size();
    EXPECT_EQ(static_cast<int>(printed), printout->PageCount()) << "the pages of both grids";
    EXPECT_NE(std::wstring::npos, printout->StatusText().find(L"Page 1 of"));
    RedrawWindow(printout->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const TestSupport::WindowPicture pages = TestSupport::CaptureWindow(printout->Window());
    TestSupport::SaveShot(pages, L"MainWindowPrinted");
    // A white page with the table's text on it.
    RECT client{};
    GetClientRect(printout->Window(), &client);
    const RECT inside{client.right / 4, client.bottom / 8, 3 * client.right / 4, client.bottom / 2};
    EXPECT_GT(CountColour(pages, inside, RGB(255, 255, 255)), 100);
    EXPECT_GT(CountDarkPixels(pages), 50) << "something is printed";
    // Closed, it is only hidden, for the next printout.
    SendMessageW(printout->Window(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindowVisible(printout->Window()));

    // Add to Data Sheet (the Table View's button, all rows selected): the sheet's window.
    views.table->GetManager()->SelectRows(0, 1, static_cast<LONG>(on.Runner().GetEventCount()) + 1);
    HWND addButton = ChainTests::FindDescendant(views.tableSite, NX::NXTableViewEx::kDataSheetButtonId);
    ASSERT_NE(nullptr, addButton);
    ChainTests::ClickAt(addButton, ChainTests::ClientCentre(addButton));
    Host::PumpMessages();
    ASSERT_GT(on.host->Sheet().CellCount(), 0u);
    Host::DataSheetWindow* sheet = on.main->SheetWindow();
    ASSERT_NE(nullptr, sheet);
    EXPECT_TRUE(IsWindowVisible(sheet->Window()));
    const std::wstring shown = sheet->Text();
    EXPECT_NE(std::wstring::npos, shown.find(on.host->Sheet().Cells().begin()->second));
    TestSupport::SaveWindowShot(sheet->Window(), L"MainWindowDataSheet");

    // Help ("?" on the Table View): a box that says what was asked for.
    Host::MessageBoxAnswerer& boxes = ChainTests::RunOnHost::Boxes();
    boxes.Clear();
    HWND helpButton = ChainTests::FindDescendant(views.tableSite, NX::NXTableViewEx::kHelpButtonId);
    ASSERT_NE(nullptr, helpButton);
    ChainTests::ClickAt(helpButton, ChainTests::ClientCentre(helpButton));
    Host::PumpMessages();
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(L"Help", boxes.Boxes()[0].caption);
    EXPECT_NE(std::wstring::npos, boxes.Boxes()[0].text.find(L"nx_tableview"));
}

} // namespace

namespace {

// The status bar after Analyze: how many events it found, or that it found nothing.
TEST(MainWindowCommands, TheStatusBarSaysWhatAnAnalysisFound)
{
    MainWindowOnHost on;
    on.Menu(L"Norvex|Analyze");
    const uint64_t events = on.Runner().GetEventCount();
    ASSERT_GT(events, 1u);
    EXPECT_EQ(Host::AnalysisResultText(static_cast<size_t>(events)), on.main->StatusText(0));
    EXPECT_NE(std::wstring::npos, on.main->StatusText(0).find(std::to_wstring(events) + L" events found"));

    // Peaks of at least 5 V: none.
    on.Settings().SetDouble(NX::Doc::Id::kMinPeakHeight, 5.0);
    on.Menu(L"Norvex|Analyze");
    ASSERT_EQ(0u, on.Runner().GetEventCount());
    EXPECT_EQ(0u, on.main->StatusText(0).find(L"Nothing found"));
    // It stands in the status bar's first part, at the window's bottom left.
    HWND status = FindWindowExW(on.main->Window(), nullptr, STATUSCLASSNAMEW, nullptr);
    ASSERT_NE(nullptr, status);
    RedrawWindow(status, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    const TestSupport::WindowPicture bar = TestSupport::CaptureWindow(status);
    RECT part{};
    SendMessageW(status, SB_GETRECT, 0, reinterpret_cast<LPARAM>(&part));
    int dark = 0;
    for (int y = std::max<int>(part.top, 0); y < std::min<int>(part.bottom, bar.Height()); ++y)
        for (int x = std::max<int>(part.left, 0); x < std::min<int>(part.right, bar.Width()); ++x) {
            const COLORREF c = bar.Pixel(x, y);
            dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 150 ? 1 : 0;
        }
    EXPECT_GT(dark, 40) << "the text drawn in the first part";
    TestSupport::SaveShot(bar, L"MainWindowNothingFound");
}

// The Data Sheet's window: every column's cells start at one x, the header's and the values'
// alike, and no cell's text reaches into the next column.
TEST(MainWindowCommands, TheDataSheetsHeadersAndValuesLineUp)
{
    MainWindowOnHost on;
    on.Menu(L"Norvex|Analyze");
    OpenViews views(on);
    views.table->GetManager()->SelectRows(0, 1, static_cast<LONG>(on.Runner().GetEventCount()) + 1);
    HWND addButton = ChainTests::FindDescendant(views.tableSite, NX::NXTableViewEx::kDataSheetButtonId);
    ASSERT_NE(nullptr, addButton);
    ChainTests::ClickAt(addButton, ChainTests::ClientCentre(addButton));
    Host::PumpMessages();
    Host::DataSheetWindow* sheet = on.main->SheetWindow();
    ASSERT_NE(nullptr, sheet);
    SetWindowPos(sheet->Window(), HWND_TOP, 0, 0, 1200, 400, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    HWND edit = sheet->TextWindow();
    RedrawWindow(sheet->Window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);

    // Where each cell of the first rows starts, from the edit control's own character places.
    const std::wstring text = sheet->Text();
    std::vector<std::map<int, int>> starts; // per line: column -> the x its cell starts at
    std::vector<int> lineY;
    size_t at = 0;
    for (int line = 0; line < 4 && at < text.size(); ++line) {
        const size_t end = std::min(text.find(L"\r\n", at), text.size());
        std::map<int, int> xs;
        int column = -1;
        for (size_t i = at; i < end; ++i)
            if (text[i] == L'\t' && ++column >= 0 && i + 1 < end && text[i + 1] != L'\t')
                xs[column] = static_cast<short>(LOWORD(SendMessageW(edit, EM_POSFROMCHAR, i + 1, 0)));
        lineY.push_back(static_cast<short>(HIWORD(SendMessageW(edit, EM_POSFROMCHAR, at, 0))));
        starts.push_back(xs);
        at = end + 2;
    }
    ASSERT_GE(starts.size(), 3u);
    ASSERT_GE(starts[0].size(), 4u) << "the header row's titles";
    for (size_t line = 1; line < starts.size(); ++line)
        for (const auto& [column, x] : starts[line]) {
            if (starts[0].count(column)) {
                EXPECT_EQ(starts[0].at(column), x) << "column " << column << " of line " << line;
            }
        }
    // The picture: each header title's ink ends before the next column starts.
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(edit);
    TestSupport::SaveShot(picture, L"MainWindowDataSheetColumns");
    const int rowHeight = lineY[1] - lineY[0];
    int inView = 0;
    for (size_t line = 0; line < 2; ++line)
        for (auto cell = starts[line].begin();
             cell != starts[line].end() && std::next(cell) != starts[line].end(); ++cell) {
            const int from = cell->second, to = std::next(cell)->second;
            // Cells scrolled out of the sheet's view are not on its picture.
            if (to > picture.Width())
                break;
            ++inView;
            int inkRight = -1;
            for (int x = from; x < to; ++x)
                for (int y = lineY[line]; y < lineY[line] + rowHeight && y < picture.Height(); ++y) {
                    const COLORREF c = picture.Pixel(x, y);
                    if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 300)
                        inkRight = x;
                }
            EXPECT_GE(inkRight, from) << "text in column " << cell->first << " of line " << line;
            EXPECT_LT(inkRight, to - 2)
                << "column " << cell->first << " of line " << line << " runs into the next";
        }
    EXPECT_GE(inView, 6) << "three columns of each of the first two lines in view";
}

} // namespace
