// The table view window inside a host window, made and driven through its manager: column
// widths and order kept with the manager, copies to the clipboard, CSV files, the wheel, keys
// offered by the host's message loop, channel names, and a picture of both grids.
#include "tableview/tests/TableViewTestSupport.h"

#include "tableview/GridTitleBar.h"
#include "tableview/TVF_Renderer.h"

#include "platform/owl/SavedDC.h"
#include "platform/owl/WindowDC.h"

#include "base/BinOStream.h"
#include "base/LocaleInfo.h"
#include "base/tests/support/WindowShot.h"
#include "host/app/MessageLoop.h"
#include "host/app/PrintService.h"
#include "host/com/ComObject.h"
#include "host/framework/Message.h"
#include "host/tests/EventIdObserver.h"
#include "hostclient/TypeIdClass.h"
#include "platform/hostapi/IHostDataSheet.h"
#include "platform/owl/Application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace table_view_test;

// Packs the words one after another in memory byte order, without separators or a length. On
// Windows {2, 5} gives the eight bytes 02 00 00 00 05 00 00 00. The zero bytes belong to the
// result, so compare it as a std::string and not through c_str().
std::string StateWords(std::initializer_list<uint32_t> words)
{
    std::string bytes;
    for (uint32_t w : words)
        bytes.append(reinterpret_cast<const char*>(&w), sizeof w);
    return bytes;
}

// The clipboard is the display's, shared with whatever else runs on it: a test waits its turn
// for it, up to a deadline far beyond a loaded machine's delays.
bool OpenSharedClipboard(HWND owner = nullptr)
{
    // Two minutes in milliseconds, tried every 10 ms; the tick count is 64 bits wide, so it does
    // not wrap.
    const ULONGLONG end = ::GetTickCount64() + 120000;
    while (!::OpenClipboard(owner)) {
        if (::GetTickCount64() >= end)
            return false;
        ::Sleep(10);
    }
    // After true the clipboard is open, and the caller has to close it before another window can
    // use it.
    return true;
}

// Returns an empty string when the clipboard holds no Unicode text. A clipboard that stays busy
// gives a marker text instead, so a failed comparison shows which of the two happened.
std::wstring ClipboardText()
{
    std::wstring text;
    if (!OpenSharedClipboard())
        return L"<clipboard busy>";
    if (HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
        // The characters are copied while the block is locked, because the handle still belongs to
        // the clipboard and is neither kept nor freed here.
        text = static_cast<const wchar_t*>(::GlobalLock(data));
        ::GlobalUnlock(data);
    }
    ::CloseClipboard();
    return text;
}

// Gives a copy test a known starting text, so a copy that did nothing can be told from one that
// wrote. A failed ASSERT leaves this helper, not the test that called it.
void PutOnClipboard(const std::wstring& text)
{
    ASSERT_TRUE(OpenSharedClipboard());
    ::EmptyClipboard();
    // The clipboard takes movable memory, and CF_UNICODETEXT ends with a zero character, hence the
    // extra one: "before" needs 7 characters, 14 bytes. A block the clipboard has accepted belongs
    // to the system, so it is not freed here.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(::GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    ::GlobalUnlock(block);
    ::SetClipboardData(CF_UNICODETEXT, block);
    ::CloseClipboard();
}

// Binary mode keeps the CR LF pairs as they are in the file. A file that cannot be opened reads as
// an empty string.
std::string FileBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// GetTempPathW ends the folder with a backslash, so the name is added directly.
std::wstring TempPath(const wchar_t* name)
{
    wchar_t folder[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

// Cuts each character to its low byte, which is right for characters up to 0xFF. U+4E2D would
// become 0x2D, a hyphen, so the CSV test writes the expected question mark by hand.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

using TableViewWindow = TableViewFixture;

// Follows one width through its three forms: what GetColumnWidth reports, what the pane shows, and
// what SaveState writes. The stored number is 10 more than the shown one, so a default of 100
// shows as 90.
TEST_F(TableViewWindow, ColumnsReadTheDefaultUntilTheFirstLoadThenKeepTheirStoredWidths)
{
    ASSERT_EQ(S_OK, manager->CreateView(kFlagsWithSummary, host, HostDocument(), &client, &client, &client,
                                        &client, nullptr));
    // The order counts the row-number column as 0, so five entries stand for four data columns.
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4}), manager->GetColumnOrder());
    // Comparing the whole list also proves that creating the view made no other call that the
    // client records.
    EXPECT_EQ(std::vector<std::string>{"add handler 0 0"}, client.actions);
    LONG width = 0;
    EXPECT_EQ(S_OK, manager->GetColumnWidth(0, 2, &width));
    EXPECT_EQ(100, width); // still empty: nothing loaded

    ASSERT_EQ(S_OK, manager->SetPos(0, 0, 0, kWidth, kHeight, 60, 100, 100));
    for (LONG position = 1; position < kClientColumns; ++position) {
        ASSERT_EQ(S_OK, manager->GetColumnWidth(0, position, &width));
        EXPECT_EQ(90, width) << position;
        // The pane has no column for the row numbers, so the manager's position 1 is the pane's
        // column 0.
        EXPECT_EQ(90, Main().GetPane().GetColumn(position - 1)->width) << position;
    }
    EXPECT_EQ(L"C1", Main().GetPane().GetColumn(0)->title.ToWString());

    // Position 2 is stored as 120 + 10 = 130, which is the third width in the saved state below.
    ASSERT_EQ(S_OK, manager->SetColumnWidth(0, 2, 120));
    ASSERT_EQ(S_OK, manager->GetColumnWidth(0, 2, &width));
    EXPECT_EQ(120, width);
    std::stringbuf buffer(std::ios::out | std::ios::binary);
    KVT::BinOStream out(&buffer);
    ASSERT_EQ(S_OK, manager->SaveState(0, &out));
    // After the 5 come the five order entries 0 to 4 and then five widths. The columns nobody
    // sized are saved with the default of 100, not with the 90 they show.
    EXPECT_EQ(StateWords({2, 5, 0, 1, 2, 3, 4, 100, 100, 130, 100, 100, 1337}), buffer.str());
}

// A fitted width is worked out from the title and shown, while a width set through SetColumnWidth
// is stored and takes precedence over the fit.
TEST_F(TableViewWindow, AColumnNobodySizedFitsItsTitleAndBothGridsShareTheRowNumberWidth)
{
    const std::wstring title = L"A title far wider than the default column (mV/s)";
    // Set before Open so that the first load already reads the long title.
    client.overrides[L"C2"] = title;
    Open();
    // The title as the title strip measures it, with room on either side and for the line.
    OWL::TScreenDC screen;
    SIZE extent{};
    {
        // The saved state puts the old font back when the block ends, so the header font is no
        // longer selected when the screen DC is released.
        const OWL::TSavedDC saved(screen);
        ::SelectObject(screen, Main().GetHeaderFont().GetGdiHandle());
        ::GetTextExtentPoint32W(screen, title.c_str(), static_cast<int>(title.size()), &extent);
    }
    // Text width, padding on the left and right, and one pixel for the dividing line.
    const LONG fit = extent.cx + 2 * TVF_Renderer::kCellPadding + 1;
    // Guards the test itself: were the title to fit into 90 pixels, the widths below would agree
    // without any fitting.
    ASSERT_GT(fit, 90);

    // Indexed from position 1, so the second entry is C2, the one column with the long title.
    const LONG expected[] = {90, fit, 90, 90};
    for (LONG position = 1; position < kClientColumns; ++position) {
        SCOPED_TRACE(position);
        LONG width = 0;
        ASSERT_EQ(S_OK, manager->GetColumnWidth(0, position, &width));
        EXPECT_EQ(expected[position - 1], width);
        EXPECT_EQ(width, Main().GetPane().GetColumn(position - 1)->width);
        EXPECT_EQ(width, Summary().GetPane().GetColumn(position - 1)->width);
    }
    // The client's row-number width in both grids, whatever the main grid started with.
    EXPECT_EQ(60, Main().GetRowNumberWidth());
    EXPECT_EQ(60, Summary().GetRowNumberWidth());

    // A width the user chose holds, narrower than the title or not; the stored record keeps it.
    ASSERT_EQ(S_OK, manager->SetColumnWidth(0, 2, 50));
    // Synchronising works out the column widths again. Were the fit to win over the chosen width,
    // position 2 would go back to the width of the title here.
    ASSERT_EQ(S_OK, manager->SyncColumnCount(0));
    LONG width = 0;
    ASSERT_EQ(S_OK, manager->GetColumnWidth(0, 2, &width));
    EXPECT_EQ(50, width);
    EXPECT_EQ(50, Main().GetPane().GetColumn(1)->width);
    EXPECT_EQ(50, Summary().GetPane().GetColumn(1)->width);
    // The chosen 50 is stored as 60. The others keep 100, so showing a column at some width does
    // not by itself change the record.
    EXPECT_EQ((std::vector<int32_t>{100, 100, 60, 100, 100}), manager->GetStoredWidths());
}

// The width has to grow while the grids paint and pass from the main grid to the summary grid,
// with no id reaching the observers beyond those the grid already has.
TEST_F(TableViewWindow, ARowLabelThatWidensTheMainGridsRowNumbersWidensTheSummarysTooWithoutTheHost)
{
    // Row 10 is the main grid's only (the summary has four rows), and it is in view.
    client.overrides[L"10"] = L"a label far wider than sixty pixels";
    Open();
    // A row out of view would not be painted, and its label would then widen nothing.
    ASSERT_LT(10, Main().GetPane().GetVisibleRowCount());
    // Whatever the grids and the window tell the host's observer registry while they widen.
    auto watcher = ComRef<HostTests::EventIdObserver>::Adopt(new HostTests::EventIdObserver);
    // The same watcher listens to both grids and the window, so an id sent by any of the three
    // ends up in one list.
    ISubject* subjects[] = {static_cast<ISubject*>(&Main()), static_cast<ISubject*>(&Summary()),
                            static_cast<ISubject*>(&View())};
    for (ISubject* subject : subjects)
        ASSERT_EQ(S_OK, subject->Attach(watcher.Get()));
    ::RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // 60 is the client's own row-number width, so more than that can come only from the label.
    EXPECT_GT(Main().GetRowNumberWidth(), 60);
    EXPECT_EQ(Main().GetRowNumberWidth(), Summary().GetRowNumberWidth());
    // Both grids' cells start at one x.
    EXPECT_EQ(Main().GetPane().GetWindowRect().left, Summary().GetPane().GetWindowRect().left);
    // The host hears no id but the grid's four.
    const unsigned long known[] = {TVF_Grid::kGridColumnWidthChanged, TVF_Grid::kGridColumnMoved,
                                   TVF_Grid::kGridFirstColumnChanged, TVF_Grid::kGridClicked};
    // The list may be empty; what counts is that each id in it is one of the four.
    for (unsigned long id : watcher->heard)
        EXPECT_NE(std::end(known), std::find(std::begin(known), std::end(known), id)) << std::hex << id;
    // Detached before the watcher's last reference goes at the end of the test, while the three
    // subjects live on.
    for (ISubject* subject : subjects)
        subject->Detach(watcher.Get());
}

// The handlers are called through the manager, and the exception has to come back as E_FAIL
// instead of leaving the call. The name in each table row is also the word under which the client
// records the action.
TEST_F(TableViewWindow, AClientHandlerThatThrowsMeetsAFailureResultAtTheManagersFace)
{
    Open();
    client.throwFromActions = true;
    const SelectionColumnRange range{1, 1, 3};
    const ULONGLONG cell = MakeTableCell(1, 1);
    // The calls are lambdas so that each runs inside the loop, after the record has been cleared
    // and under its own trace name.
    const struct
    {
        const char* name;
        std::function<HRESULT()> call;
    } calls[] = {
        {"selection", [&] { return manager->OnSelectionChanged(kTableMainGrid, &range, 1); }},
        {"action", [&] { return manager->OnCellAction(kTableMainGrid | 1, cell); }},
        {"edited",
         [&] { return manager->OnCellEdited(kTableMainGrid, cell, KVT::String(L"x").GetInterface()); }},
        {"command", [&] { return manager->OnCellCommand(kTableMainGrid, 2, cell, 0); }},
        {"toggled", [&] { return manager->OnShowLatestRowToggled(kTableMainGrid, VARIANT_TRUE); }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        // Cleared for each call, so the count of 1 belongs to this call and not to an earlier one.
        client.actions.clear();
        EXPECT_EQ(E_FAIL, c.call());
        EXPECT_EQ(1, client.Count(c.name)) << "the client was asked";
    }
    // A selection the grid reports while the manager selects: the grid keeps it.
    client.actions.clear();
    // Here the selection comes first and the client hears of it through the grid. The handler
    // still throws, yet the call succeeds and the block stays at rows 2 and 3, since the end row 4
    // is not part of it.
    EXPECT_EQ(S_OK, manager->SelectRows(kTableMainGrid, 2, 4));
    EXPECT_EQ(1, client.Count("selection"));
    EXPECT_EQ(2, Main().GetSelectionBlock().rowStart.position);
    EXPECT_EQ(4, Main().GetSelectionBlock().rowEnd.position);
    // Switched off again so that closing the view does not meet a throwing client.
    client.throwFromActions = false;
}

// With one client column there is nothing to show beside the row numbers. The grid then has a
// single empty column, and selections made in it must not reach the client.
TEST_F(TableViewWindow, WhileTheClientHasOnlyTheRowNumbersTheWindowShowsOneBlankColumnAndTellsNothing)
{
    // Set before Open, because the first load decides between the blank column and real ones.
    client.columns = 1;
    Open();
    ASSERT_EQ(1, Main().GetPane().GetColumnCount());
    // The blank column has the full default of 100, not the 90 that a client column shows.
    EXPECT_EQ(100, Main().GetPane().GetColumn(0)->width);
    // Starts with a text so that the empty result proves the call wrote to it.
    KVT::String text(L"unchanged");
    {
        KVT::StringOutParam received(text);
        EXPECT_EQ(S_OK, manager->GetCellText(kTableMainGrid, MakeTableCell(1, 1), received.Out()));
    }
    EXPECT_TRUE(text.IsEmpty());
    client.actions.clear();
    manager->SelectRows(kTableMainGrid, 1, 3);
    const SelectionColumnRange range{1, 1, 3};
    // Calling the handler directly covers the manager as well as the grid: it answers S_OK but
    // passes nothing on.
    EXPECT_EQ(S_OK, manager->OnSelectionChanged(kTableMainGrid, &range, 1));
    EXPECT_TRUE(client.actions.empty());
}

// A changed default width makes the manager forget a moved column and a chosen width together.
TEST_F(TableViewWindow, SetPosWithAnotherDefaultWidthStartsOrderAndWidthsAgain)
{
    Open();
    ASSERT_EQ(S_OK, manager->MoveColumn(0, 1, 3));
    ASSERT_EQ(S_OK, manager->SetColumnWidth(0, 2, 150));
    // 120 instead of the earlier 100 is what sets off the reset.
    ASSERT_EQ(S_OK, manager->SetPos(0, 0, 0, kWidth, kHeight, 60, 120, 100));
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 3, 4}), manager->GetColumnOrder());
    // The reset fills all five entries, including the row-number column and the one set to 150.
    EXPECT_EQ(std::vector<int32_t>(5, 120), manager->GetStoredWidths());
    LONG width = 0;
    ASSERT_EQ(S_OK, manager->GetColumnWidth(0, 3, &width));
    // 120 less the 10 by which stored and shown widths differ.
    EXPECT_EQ(110, width);
    EXPECT_EQ(110, Main().GetPane().GetColumn(2)->width);
}

// Following the latest row keeps the newest rows in view and ignores requests for a particular row.
TEST_F(TableViewWindow, ShowRowShowsTheLastRowAtTheBottomAndFollowingTheLatestRowKeepsItThere)
{
    Open();
    const int32_t visible = Main().GetPane().GetVisibleRowCount();
    // The table must be longer than the view, or there would be nothing to scroll and the checks
    // below would prove nothing.
    ASSERT_GT(visible, 2);
    ASSERT_LT(visible, kMainRows);
    ASSERT_EQ(S_OK, manager->ShowRow(kTableMainGrid, -1));
    // The first row is what remains above a full view: of 20 rows with 8 in view, the first is row
    // 12 counted from 0.
    EXPECT_EQ(kMainRows - visible, FirstRow());
    // Once at the end, nothing moves.
    ASSERT_EQ(S_OK, manager->ShowRow(kTableMainGrid, -1));
    EXPECT_EQ(kMainRows - visible, FirstRow());

    // Back to the top first, so that the move to the end below is made with following switched on.
    ASSERT_EQ(S_OK, manager->ShowRow(kTableMainGrid, 0));
    EXPECT_EQ(0, FirstRow());
    ASSERT_EQ(S_OK, manager->SetShowLatestRow(0, 1));
    EXPECT_TRUE(Main().GetShowLatestRow());
    ASSERT_EQ(S_OK, manager->ShowRow(kTableMainGrid, -1));
    EXPECT_EQ(kMainRows - visible, FirstRow());
    // The same request moved the view to row 0 a few lines above. While following it still answers
    // S_OK, but the view stays at the end.
    ASSERT_EQ(S_OK, manager->ShowRow(kTableMainGrid, 0));
    EXPECT_EQ(kMainRows - visible, FirstRow());
}

// Nothing is opened here, so the manager exists without a view.
TEST_F(TableViewWindow, WindowOperationsFailWithoutAWindow)
{
    // The arguments are ordinary ones, so the failures come from the absent window and not from
    // bad input.
    SelectionColumnRange cells{1, 1, 2};
    const HRESULT results[] = {
        manager->SetPos(0, 0, 0, 10, 10, 60, 100, 100),
        manager->SyncColumnCount(0),
        manager->ScrollToCell(0, 0),
        manager->SelectRows(0, 1, 2),
        manager->SelectCells(0, &cells),
        manager->Refresh(0),
        manager->AddToDataSheet(0),
        manager->ShowRow(0, 1),
        manager->SetShowLatestRow(0, 1),
        manager->ExportCSV(0, L"x.csv"),
    };
    for (HRESULT hr : results)
        EXPECT_EQ(E_FAIL, hr);
    // Creating the view fails in the same way when there is no host window to put it in.
    EXPECT_EQ(E_FAIL,
              manager->CreateView(0, nullptr, HostDocument(), &client, &client, &client, &client, nullptr));
}

TEST_F(TableViewWindow, CopyWritesTheSelectedBlocksOrTheWholeTable)
{
    Open();
    const std::wstring wholeMain = TableLines(L"r", 1, kMainRows, 0, true);
    const std::wstring wholeSummary = TableLines(L"s", 1, kSummaryRows, 0, true);
    // Checks the helper that builds the expected texts. The header takes 16 characters and the
    // first row 23, line ends included, which makes the 39 compared here.
    ASSERT_EQ(L"C0\tC1\tC2\tC3\tC4\r\n1\tr1c1\tr1c2\tr1c3\tr1c4\r\n", wholeMain.substr(0, 39));

    // The end row is not part of a selection, so 3 to 5 copies rows 3 and 4. Each block brings its
    // own header, and a single line feed separates the main block from the summary block.
    const struct
    {
        const char* name;
        LONG mainFirst, mainEnd;       // SelectRows of the main grid (0 0: none)
        LONG summaryFirst, summaryEnd; // and of the summary grid
        std::wstring expected;
    } cases[] = {
        {"no selection", 0, 0, 0, 0, wholeMain + L"\n" + wholeSummary},
        {"summary only", 0, 0, 2, 4, TableLines(L"s", 2, 3, 0, true)},
        {"both", 3, 5, 1, 2, TableLines(L"r", 3, 4, 0, true) + L"\n" + TableLines(L"s", 1, 1, 0, true)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both grids are set in every round, because the selection of the previous case would
        // otherwise stay; 0 0 clears it.
        manager->SelectRows(kTableMainGrid, c.mainFirst, c.mainEnd);
        manager->SelectRows(kTableSummaryGrid, c.summaryFirst, c.summaryEnd);
        // Should the copy write nothing, the comparison meets "before" and not the right text left
        // by an earlier case.
        PutOnClipboard(L"before");
        // The host's copy message reaches the window through the client's handler.
        auto message = ComRef<Host::Message>::Adopt(new Host::Message(kHostViewCopyMessage, 0, 0, nullptr));
        client.HandleMessage(message.Get());
        EXPECT_EQ(c.expected, ClipboardText());
    }
}

// A failed copy tells the user with one message box and leaves the old contents, so the clipboard
// must not be emptied before it has been opened.
TEST_F(TableViewWindow, BusyClipboardIsToldAndLeftAlone)
{
    Open();
    PutOnClipboard(L"kept");
    // The host's message boxes are recorded and answered here instead of waiting on screen for a
    // user.
    Host::MessageBoxAnswerer& boxes = HostTests::TheHost().GetMessageBoxes();
    boxes.Clear();
    // A second window has to hold the clipboard, since opening it fails while another window has
    // it open, even within one thread.
    const HWND holder = ::CreateWindowExW(0, L"TableViewTestHost", L"", WS_POPUP, 0, 0, 10, 10, nullptr,
                                          nullptr, nullptr, nullptr);
    ASSERT_TRUE(::OpenClipboard(holder));
    // The handler returns 1 although nothing was copied; the failure shows in the message box
    // alone.
    EXPECT_EQ(1, View().OnCopy());
    ::CloseClipboard();
    ::DestroyWindow(holder);
    ASSERT_EQ(1u, boxes.Boxes().size());
    EXPECT_EQ(L"Error", boxes.Boxes()[0].caption);
    EXPECT_EQ(L"Unable to copy to clipboard at present", boxes.Boxes()[0].text);
    // The low four bits of a message box style name its buttons; the mask leaves out the icon and
    // other bits.
    EXPECT_EQ(static_cast<UINT>(MB_OK), boxes.Boxes()[0].style & 0xF);
    EXPECT_EQ(L"kept", ClipboardText());
}

// The dialog hook is a plain function pointer and cannot capture anything, so the test and the
// hook share these two variables.
std::wstring gDialogName;
std::wstring gDialogTitle;
// Takes the place of the system's save dialog: it notes the title and then answers with
// gDialogName, or as a cancelled dialog when that is empty.
BOOL WINAPI GiveDialogName(OPENFILENAMEW* dialog)
{
    gDialogTitle = dialog->lpstrTitle ? dialog->lpstrTitle : L"";
    if (gDialogName.empty())
        return FALSE; // cancelled
    // At most one character less than the dialog's buffer is copied, as nMaxFile counts the
    // terminating zero too.
    wcsncpy(dialog->lpstrFile, gDialogName.c_str(), dialog->nMaxFile - 1);
    return TRUE;
}

TEST_F(TableViewWindow, CsvHasTheUsersSeparatorQuotedCellsAndAQuestionMarkForWideCharacters)
{
    Open(kFlagsWithoutSummary);
    // The list separator comes from the user's regional settings, so the expected text is built
    // with it and not with a fixed comma.
    const std::wstring sep = LocaleInfo::Get().ListSeparator();
    ASSERT_FALSE(sep.empty());
    // A cell that contains the separator has to be quoted, or it would read back as two cells.
    client.overrides[L"r1c2"] = L"a" + sep + L"b";
    // U+4E2D has no single-byte form and becomes a question mark, while U+00E9 is kept as the byte
    // E9.
    client.overrides[L"r1c3"] = L"x\x4E2Dy\xE9";
    manager->SelectRows(kTableMainGrid, 1, 3);

    const std::wstring path = TempPath(L"norvex_table_view.csv");
    ::DeleteFileW(path.c_str());
    ASSERT_EQ(S_OK, manager->ExportCSV(0, path.c_str()));
    // Rows 1 and 2 are selected. Row 1 holds the special cells and is spelled out; row 2 comes
    // from the helper without a second header.
    const std::string expected = "C0" + Narrow(sep) + "C1" + Narrow(sep) + "C2" + Narrow(sep) + "C3" +
                                 Narrow(sep) + "C4\r\n" + "1" + Narrow(sep) + "r1c1" + Narrow(sep) + "\"a" +
                                 Narrow(sep) + "b\"" + Narrow(sep) + "x?y\xE9" + Narrow(sep) + "r1c4\r\n" +
                                 Narrow(TableLines(L"r", 2, 2, 0, false, sep));
    EXPECT_EQ(expected, FileBytes(path));

    // Without a name the save-file dialog gives one; cancelled, nothing is written.
    const auto previous = TVF_TableView::SetSaveFileDialog(&GiveDialogName);
    gDialogName = TempPath(L"norvex_table_view_2.csv");
    ::DeleteFileW(gDialogName.c_str());
    EXPECT_EQ(S_OK, manager->ExportCSV(0, nullptr));
    EXPECT_EQ(L"Export to CSV file", gDialogTitle);
    EXPECT_EQ(expected, FileBytes(gDialogName));
    gDialogName.clear();
    // An empty name makes the hook answer as cancelled, and the export reports that as a failure.
    EXPECT_EQ(E_FAIL, manager->ExportCSV(0, nullptr));
    TVF_TableView::SetSaveFileDialog(previous);

    // A file that cannot be made is not reported as saved.
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND),
              manager->ExportCSV(0, L"Z:\\no\\such\\folder\\t.csv"));
    ::DeleteFileW(path.c_str());
    ::DeleteFileW(TempPath(L"norvex_table_view_2.csv").c_str());
}

// The order changes only when flag 0x10 is set, but the notification is passed on in either case.
TEST_F(TableViewWindow, ADraggedColumnMovesInBothGridsOnlyWithTheDragBit)
{
    const struct
    {
        LONG flags;
        // Moving position 1 to position 3 takes column 1 out and puts it behind 2 and 3, so 0 1 2
        // 3 4 becomes 0 2 3 1 4.
        std::vector<uint32_t> order;
        const wchar_t* secondTitle;
    } cases[] = {
        {kFlagsWithoutSummary, {0, 2, 3, 1, 4}, L"C2"},
        {kFlagsWithoutSummary & ~0x10, {0, 1, 2, 3, 4}, L"C1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        // The manager outlives the view, so each round closes the old view and opens one with its
        // own flags.
        manager->DestroyView();
        Open(c.flags);
        ASSERT_EQ(S_OK, manager->SetPos(0, 0, 0, kWidth, kHeight, 60, 120, 100)); // a fresh order
        // The window passes the grid's notification on to its own observers.
        auto watcher = ComRef<HostTests::EventIdObserver>::Adopt(new HostTests::EventIdObserver);
        ASSERT_EQ(S_OK, static_cast<ISubject*>(&View())->Attach(watcher.Get()));
        // The payload holds the old and the new position, as after a drag with the mouse.
        int32_t payload[2] = {1, 3};
        static_cast<ISubject*>(&Main())->Notify(TVF_Grid::kGridColumnMoved, payload);
        EXPECT_EQ(c.order, manager->GetColumnOrder());
        EXPECT_EQ(c.secondTitle, Main().GetPane().GetColumn(0)->title.ToWString());
        // Exactly one entry: the id is neither lost without the drag bit nor sent twice with it.
        EXPECT_EQ(std::vector<unsigned long>{TVF_Grid::kGridColumnMoved}, watcher->heard);
        static_cast<ISubject*>(&View())->Detach(watcher.Get());
        // The summary grid takes the same order when it is shown.
        ASSERT_EQ(S_OK, manager->Refresh(c.flags | TVF_TableView::kOptSummaryShown));
        ASSERT_EQ(S_OK, manager->SyncColumnCount(0));
        EXPECT_EQ(c.secondTitle, Summary().GetPane().GetColumn(0)->title.ToWString());
    }
}

// Selected rows decide which grids are printed and how much of them; a grid without a selection is
// left out once the other has one.
TEST_F(TableViewWindow, PrintMessagesPrintTheSelectedGridsUnlessTheOptionsSayWholeGrids)
{
    Open();
    Host::PrintService& service = Host::ThePrintService();
    // A small page: the whole main grid takes several pages, two of its rows one.
    service.SetPage(OWL::TRect(0, 0, 600, 8 * Main().GetPane().GetRowHeight()));
    // Prints with one message and returns the page count of each job, in the order in which the
    // jobs were made. Old jobs are cleared first, so the indexes below refer to this print.
    const auto print = [&](unsigned long id) {
        service.ClearJobs();
        auto message = ComRef<Host::Message>::Adopt(new Host::Message(id, 0, 0, nullptr));
        client.HandleMessage(message.Get());
        std::vector<LONG> pages;
        for (const Host::PrintJob& job : service.Jobs())
            pages.push_back(job.pageCount);
        return pages;
    };

    const std::vector<LONG> whole = print(kHostViewPrintMessage);
    ASSERT_EQ(2u, whole.size()); // the main grid, then the summary grid
    EXPECT_GT(whole[0], 1);
    EXPECT_EQ(1, whole[1]);
    EXPECT_EQ(3, service.Jobs()[0].operation);
    EXPECT_EQ(1, service.Jobs()[0].options);
    EXPECT_EQ(L": Peak table", service.Jobs()[0].title);

    manager->SelectRows(kTableMainGrid, 3, 5);
    // The main grid alone has a selection now, so there is one job, and its two rows fit on a
    // single page.
    EXPECT_EQ(std::vector<LONG>{1}, print(kHostViewPrint2Message));
    // The second print message gives operation 5 where the first gave 3.
    EXPECT_EQ(5, service.Jobs()[0].operation);
    manager->SelectRows(kTableSummaryGrid, 1, 2);
    EXPECT_EQ((std::vector<LONG>{1, 1}), print(kHostViewPrintMessage));

    // Bit 8: whole grids whatever is selected.
    ASSERT_EQ(S_OK, manager->Refresh(kFlagsWithSummary | 0x100));
    manager->SelectRows(kTableMainGrid, 3, 5);
    // The result equals the first print, made with nothing selected, although rows are selected
    // again.
    EXPECT_EQ(whole, print(kHostViewPrintMessage));
    // The print service is shared by the whole process, so the small page and the jobs are removed
    // for the tests that follow.
    service.SetPage(OWL::TRect(0, 0, 0, 0));
    service.ClearJobs();
}

// A wheel turn counts 120 for a notch and one row is moved for each, so 240 moves two. A positive
// turn goes towards the first row.
TEST_F(TableViewWindow, WheelTurnMovesTheFirstRowUpByOneButNotAboveTheFirst)
{
    Open();
    ::SendMessageW(View().GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    // Already at the top, the turn up leaves the first row at 0.
    EXPECT_EQ(0, FirstRow());
    ASSERT_EQ(S_OK, manager->ShowRow(kTableMainGrid, -1));
    const int32_t last = FirstRow();
    ASSERT_GT(last, 1);
    ::SendMessageW(View().GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    EXPECT_EQ(last - 1, FirstRow());
    ::SendMessageW(View().GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, 240), 0);
    // One row from the turn before and two from this one, three in all.
    EXPECT_EQ(last - 3, FirstRow());
    ::SendMessageW(View().GetHandle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    // The turn is the signed high word of the parameter; -120 moves one row down again.
    EXPECT_EQ(last - 2, FirstRow());
}

TEST_F(TableViewWindow, HostLoopLeavesCtrlKeysToTheHostAndGivesArrowKeysToTheMainGrid)
{
    Open();
    manager->SelectRows(kTableMainGrid, 2, 3);
    const HWND pane = Main().GetPane().GetHandle();
    // The whole key state is read and then altered, so other keys keep what they had.
    BYTE keys[256] = {};
    ::GetKeyboardState(keys);

    // The high bit of an entry means that the key is down.
    keys[VK_CONTROL] = 0x80;
    ::SetKeyboardState(keys);
    MSG ctrlC{pane, WM_KEYDOWN, 'C', 1, 0, {}};
    // False leaves the message with the host, so its own Ctrl+C command can still run.
    EXPECT_FALSE(OWL::ProcessAppMsg(ctrlC));
    // Released before the arrow keys are sent; otherwise they would count as Ctrl combinations
    // too.
    keys[VK_CONTROL] = 0;
    ::SetKeyboardState(keys);
    EXPECT_EQ(2, Main().GetSelectionBlock().rowStart.position);

    // Through the host's loop: the grid takes the key before the dialog navigation.
    ::PostMessageW(pane, WM_KEYDOWN, VK_DOWN, 1);
    EXPECT_TRUE(Host::PumpMessages());
    // The down key moves the selection from row 2 to row 3, so the grid received it through the
    // loop.
    EXPECT_EQ(3, Main().GetSelectionBlock().rowStart.position);
    MSG down{pane, WM_KEYDOWN, VK_DOWN, 1, 0, {}};
    EXPECT_TRUE(OWL::ProcessAppMsg(down));
    EXPECT_EQ(4, Main().GetSelectionBlock().rowStart.position);
    MSG character{pane, WM_CHAR, 'x', 1, 0, {}};
    // A character message is no navigation key and stays with the host.
    EXPECT_FALSE(OWL::ProcessAppMsg(character));
}

TEST_F(TableViewWindow, ChannelNamesFollowTheDocumentsChannels)
{
    Open();
    // Copied before the renaming, so it keeps the old names whatever the grid does later.
    const std::map<int32_t, KVT::String> before = Main().GetChoiceList();
    ASSERT_EQ(3u, before.size());
    EXPECT_EQ(L"Im", before.at(1).ToWString());
    ASSERT_TRUE(document->RenameChannel(1, L"Iclamp"));
    // No reload or refresh is asked for between the renaming and this check; the window has to
    // follow the document by itself.
    EXPECT_EQ(L"Iclamp", Main().GetChoiceList().at(1).ToWString());
    EXPECT_EQ(L"Iclamp", Summary().GetChoiceList().at(1).ToWString());
    EXPECT_EQ(L"Vm", Main().GetChoiceList().at(0).ToWString());
}

TEST_F(TableViewWindow, DataSheetReceivesTheWholeTableOrTheSelection)
{
    Open();
    ASSERT_EQ(S_OK, manager->AddToDataSheet(0));
    // An empty sheet takes the table from row 1: header, 20 rows, then the summary's block below
    // one empty row.
    const Host::DataSheet& sheet = document->Sheet();
    EXPECT_EQ(L"C0", sheet.Cell(1, 0));
    // The header is in sheet row 1, so table row n is in sheet row n + 1 and row 20 in 21.
    EXPECT_EQ(L"r20c4", sheet.Cell(21, 4));
    EXPECT_EQ(L"", sheet.Cell(22, 0));
    EXPECT_EQ(L"C0", sheet.Cell(23, 0));
    // The summary's header is in row 23 and its four rows in 24 to 27.
    EXPECT_EQ(L"s4c4", sheet.Cell(27, 4));

    // A selection of the main grid alone: its rows only, below one more empty row.
    manager->SelectRows(kTableMainGrid, 3, 5);
    ASSERT_EQ(S_OK, manager->AddToDataSheet(0));
    // Row 28 stays empty, so this header is in 29, and rows 3 and 4 follow in 30 and 31.
    EXPECT_EQ(L"C0", sheet.Cell(29, 0));
    EXPECT_EQ(L"r3c1", sheet.Cell(30, 1));
    EXPECT_EQ(L"r4c4", sheet.Cell(31, 4));
    EXPECT_EQ(L"", sheet.Cell(32, 0));
}

TEST_F(TableViewWindow, BothGridsInAHostWindow)
{
    Open();
    manager->SelectRows(kTableMainGrid, 3, 5);
    const OWL::TRect main = Main().GetWindowRect();
    const OWL::TRect summary = Summary().GetWindowRect();
    EXPECT_TRUE(Summary().IsWindowVisible());
    // The grids meet without a gap, and together they fill the height given to SetPos.
    EXPECT_EQ(main.bottom, summary.top);
    EXPECT_EQ(kHeight, main.Height() + summary.Height());
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(host);
    ASSERT_FALSE(picture.IsEmpty());
    // The selected rows, scrolled to the top, are drawn in the highlight colour.
    const OWL::TRect pane = Main().GetPane().GetWindowRect();
    OWL::TRect hostRect;
    ::GetWindowRect(host, &hostRect);
    const int rowHeight = Main().GetPane().GetRowHeight();
    // Window positions are in screen coordinates and the picture starts at the host's corner,
    // hence the subtraction. The point lies halfway down the first visible row and, at 85 of 90
    // pixels, still within the first column.
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT),
              picture.Pixel(pane.left - hostRect.left + 85, pane.top - hostRect.top + rowHeight / 2));
    TestSupport::SaveShot(picture, L"table_view_window");

    // Without the summary the main grid takes the whole height.
    ASSERT_EQ(S_OK, manager->Refresh(kFlagsWithoutSummary));
    EXPECT_FALSE(Summary().IsWindowVisible());
    // Hiding the summary has to give its height back to the main grid, not leave an empty strip.
    EXPECT_EQ(kHeight, Main().GetWindowRect().Height());
}

} // namespace

// A new analysis leaves fewer rows: the rows that went take their part of the selection with
// them, quietly. The client hears of no selection (a Table View would make the kept row's
// event current, move the host's view to it and open its comment); the kept row stays marked.
TEST_F(TableViewWindow, RowsThatGoTakeTheirPartOfTheSelectionWithoutTellingTheClient)
{
    Open(kFlagsWithoutSummary);
    manager->SelectRows(kTableMainGrid, 3, 5);
    client.actions.clear();
    // As the client updates its view: the columns synchronised (the grids reload), then refreshed.
    client.mainRows = 3;
    // The grid learns of the three remaining rows here. Rows 3 and 4 were selected, so row 4 drops
    // out of the selection.
    ASSERT_EQ(S_OK, manager->SyncColumnCount(0));
    ASSERT_EQ(S_OK, manager->Refresh(kFlagsWithoutSummary));
    EXPECT_EQ(3, Main().GetPane().GetRowCount());
    EXPECT_EQ(3, Main().GetSelectionBlock().rowStart.position);
    // The end is one past the last selected row, so 3 to 4 is row 3 alone.
    EXPECT_EQ(4, Main().GetSelectionBlock().rowEnd.position);
    EXPECT_EQ(0, client.Count("selection")) << "no selection the user did not make";
    ::RedrawWindow(host, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(host);
    const OWL::TRect pane = Main().GetPane().GetWindowRect();
    OWL::TRect hostRect;
    ::GetWindowRect(host, &hostRect);
    const int rowHeight = Main().GetPane().GetRowHeight();
    // Takes a row counted from 0, unlike the selection, and allows for the rows scrolled off the
    // top.
    const auto rowPixel = [&](int row) {
        return picture.Pixel(pane.left - hostRect.left + 85,
                             pane.top - hostRect.top + (row - FirstRow()) * rowHeight + rowHeight / 2);
    };
    EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), rowPixel(2)) << "the third row, kept, still marked";
    // The row above must not have the highlight colour, which shows that the mark did not spread
    // or move up.
    EXPECT_NE(::GetSysColor(COLOR_HIGHLIGHT), rowPixel(1));
    TestSupport::SaveShot(picture, L"table_view_shrunk_selection");

    // Fewer rows than the selection's first: it goes, as quietly.
    client.mainRows = 2;
    ASSERT_EQ(S_OK, manager->SyncColumnCount(0));
    ASSERT_EQ(S_OK, manager->Refresh(kFlagsWithoutSummary));
    // The selection began at row 3 and two rows are left, so no part of it can be kept.
    EXPECT_FALSE(Main().GetSelectionBlock().IsValid());
    EXPECT_EQ(0, client.Count("selection"));
}
