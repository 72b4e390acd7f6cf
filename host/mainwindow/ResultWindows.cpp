/*
 * Shows what a run produced in two top-level windows: printed pages played back from enhanced
 * metafiles, and a sheet's cells as tab-separated text in a read-only edit control. Each
 * constructor registers its window class on first use and creates the window, and Show then fills
 * it and brings it to the front. Closing only hides a window, so the same object serves the next
 * result. Printed pages are scaled afresh at each paint, while the sheet's text and tab stops are
 * worked out at each Show.
 */
#include "host/mainwindow/ResultWindows.h"

#include "host/app/ObjectWindowProc.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <algorithm>
#include <cstdio>

namespace Host {

namespace {

constexpr wchar_t kPrintoutClass[] = L"NorvexStandInPrintout";
constexpr wchar_t kDataSheetClass[] = L"NorvexStandInDataSheet";
constexpr int kPageMargin = 12;
constexpr int kPageStatusHeight = 22;

// The result of the registration is not kept: if it fails, CreateWindowExW returns null and Show
// does nothing.
void RegisterResultClass(const wchar_t* name, WNDPROC proc)
{
    WNDCLASSW wc{};
    // A change of size repaints the whole client area, since the page's scale and position depend
    // on all of it.
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    RegisterClassW(&wc);
}

// Beside its owner, a little below its top.
void PlaceBeside(HWND window, HWND owner, int width, int height)
{
    RECT main{};
    GetWindowRect(owner, &main);
    SetWindowPos(window, HWND_TOP, main.left + 120, main.top + 60, width, height, SWP_SHOWWINDOW);
}

} // namespace

PrintoutWindow::PrintoutWindow(HWND owner)
{
    // The comma expression registers the class and yields true, so the static's initialisation
    // runs the registration once, for the first window constructed.
    static const bool registered =
        (RegisterResultClass(kPrintoutClass,
                             &ObjectWindowProc<PrintoutWindow, &PrintoutWindow::mWindow,
                                               &PrintoutWindow::mWindowOwner, &PrintoutWindow::Handle>),
         true);
    (void)registered;
    mWindow = CreateWindowExW(0, kPrintoutClass, L"Printed", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 420, 560, owner, nullptr, GetModuleHandleW(nullptr), this);
    if (mWindow)
        PlaceBeside(mWindow, owner, 420, 560);
}

PrintoutWindow::~PrintoutWindow() = default;

// Appending keeps the title and the page in view: with page 2 of 3 showing, two more pages give
// page 2 of 5. With no pages yet, append starts afresh like a new job.
void PrintoutWindow::Show(const PrintJob& job, bool append)
{
    if (!mWindow)
        return;
    if (!append || mPages.empty()) {
        mTitle = job.title;
        mPages.clear();
        mPage = 0;
    }
    mPages.insert(mPages.end(), job.pages.begin(), job.pages.end());
    const std::wstring caption = L"Printed: " + (mTitle.empty() ? std::wstring(L"(untitled)") : mTitle);
    SetWindowTextW(mWindow, caption.c_str());
    ShowWindow(mWindow, SW_SHOWNORMAL);
    SetWindowPos(mWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    // A window already visible is not repainted by ShowWindow, so the new pages need this.
    InvalidateRect(mWindow, nullptr, TRUE);
}

std::wstring PrintoutWindow::StatusText() const
{
    if (mPages.empty())
        return L"Nothing was printed. (The stand-in host prints into this window: it has no printer.)";
    wchar_t text[160] = {};
    // mPage counts from 0, the text from 1. Even two numbers of 11 characters leave the line well
    // under 160.
    swprintf(text, 160,
             L"Page %d of %d (Page Up, Page Down). The stand-in host prints here: it has no printer.",
             mPage + 1, PageCount());
    return text;
}

void PrintoutWindow::Turn(int page)
{
    // Must come before the clamp: with no pages the upper bound would be -1, below the lower one,
    // which std::clamp does not allow.
    if (mPages.empty())
        return;
    // Callers may pass a page past either end: on the last of 3 pages, Page Down asks for 3 and
    // stays at 2.
    mPage = std::clamp(page, 0, PageCount() - 1);
    InvalidateRect(mWindow, nullptr, TRUE);
}

void PrintoutWindow::Paint(HDC dc, const RECT& client)
{
    FillRect(dc, &client, GetSysColorBrush(COLOR_APPWORKSPACE));
    // A client area of 400 by 520 leaves 376 by 474 for the page, above the status line.
    const RECT area{client.left + kPageMargin, client.top + kPageMargin, client.right - kPageMargin,
                    client.bottom - kPageStatusHeight - kPageMargin};
    // In a window too small for a page only the background and the status line are drawn.
    if (!mPages.empty() && area.right > area.left && area.bottom > area.top) {
        HENHMETAFILE page = mPages[static_cast<size_t>(mPage)]->Get();
        ENHMETAHEADER header{};
        GetEnhMetaFileHeader(page, sizeof header, &header);
        // Only the ratio of the frame's sides matters here, not its unit. The minimum of 1 keeps
        // the divisions below defined for an empty frame.
        const double w = std::max<LONG>(header.rclFrame.right - header.rclFrame.left, 1);
        const double h = std::max<LONG>(header.rclFrame.bottom - header.rclFrame.top, 1);
        // The whole page, as large as the window lets it be.
        const double scale = std::min((area.right - area.left) / w, (area.bottom - area.top) / h);
        // The tighter side decides: a 21000 by 29700 frame in 376 by 474 is limited by its height
        // and becomes about 335 by 474, centred across.
        const int pw = static_cast<int>(w * scale), ph = static_cast<int>(h * scale);
        const int x = (area.left + area.right - pw) / 2, y = (area.top + area.bottom - ph) / 2;
        const RECT sheet{x, y, x + pw, y + ph};
        FillRect(dc, &sheet, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        const OWL::TSavedDC saved(dc);
        PlayEnhMetaFile(dc, page, &sheet);
    }
    const OWL::TSavedDC saved(dc);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const std::wstring status = StatusText();
    RECT line{client.left + 6, client.bottom - kPageStatusHeight, client.right - 6, client.bottom};
    FillRect(dc, &line, GetSysColorBrush(COLOR_BTNFACE));
    DrawTextW(dc, status.c_str(), static_cast<int>(status.size()), &line,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

// The dirty rectangle is ignored: the page is laid out from the full client area.
void PrintoutWindow::PaintBuffer(OWL::TDC& dc, const OWL::TRect&)
{
    RECT client{};
    GetClientRect(mWindow, &client);
    Paint(dc, client);
}

LRESULT PrintoutWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Painting is offered the message first; what it takes does not reach the switch.
    if (LRESULT painted = 0; HandlePaintMessage(mWindow, message, wParam, lParam, painted))
        return painted;
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_NEXT || wParam == VK_DOWN)
            Turn(mPage + 1);
        else if (wParam == VK_PRIOR || wParam == VK_UP)
            Turn(mPage - 1);
        else if (wParam == VK_HOME)
            Turn(0);
        else if (wParam == VK_END)
            Turn(PageCount() - 1);
        else if (wParam == VK_ESCAPE)
            ShowWindow(mWindow, SW_HIDE);
        return 0;
    case WM_CLOSE:
        // Kept for the next printout.
        ShowWindow(mWindow, SW_HIDE);
        // Passing WM_CLOSE on to DefWindowProcW would destroy the window, and mWindow could not be
        // shown again.
        return 0;
    default:
        break;
    }
    return DefWindowProcW(mWindow, message, wParam, lParam);
}

DataSheetWindow::DataSheetWindow(HWND owner, const DataSheet& sheet) : mSheet(sheet)
{
    static const bool registered =
        (RegisterResultClass(kDataSheetClass,
                             &ObjectWindowProc<DataSheetWindow, &DataSheetWindow::mWindow,
                                               &DataSheetWindow::mWindowOwner, &DataSheetWindow::Handle>),
         true);
    (void)registered;
    mWindow = CreateWindowExW(0, kDataSheetClass, L"Data Sheet", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT,
                              CW_USEDEFAULT, 560, 360, owner, nullptr, GetModuleHandleW(nullptr), this);
    if (!mWindow)
        return;
    RECT client{};
    GetClientRect(mWindow, &client);
    mText = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                            WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY |
                                ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                            0, 0, client.right, client.bottom, mWindow, nullptr, GetModuleHandleW(nullptr),
                            nullptr);
    SendMessageW(mText, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
    PlaceBeside(mWindow, owner, 560, 360);
    // PlaceBeside shows the window as it moves it, so it is hidden again until Show has text for
    // it.
    ShowWindow(mWindow, SW_HIDE);
}

DataSheetWindow::~DataSheetWindow() = default;

// Relies on the cells coming row by row, with columns ascending. Cells A at (0,0), B at (0,2) and
// C at (2,1) give "1:", tab, A, two tabs, B, then a new line "3:", two tabs, C. A row without
// cells gets no line; the row numbers reveal the gap.
std::wstring DataSheetWindow::Text() const
{
    std::wstring text;
    LONG row = -1;
    LONG column = 0;
    for (const auto& [place, value] : mSheet.Cells()) {
        if (place.first != row) {
            if (row >= 0)
                text += L"\r\n";
            row = place.first;
            column = 0;
            text += std::to_wstring(row + 1) + L":";
        }
        // column is the next one still to be given its tab, so skipped columns get theirs too and
        // a value stays under its column.
        for (; column <= place.second; ++column)
            text += L'\t';
        text += value;
    }
    return text;
}

// Entry 0 is the row label and cell column c is entry c + 1, matching the tabs Text writes.
// Columns without cells keep width 0. The caller must have selected the control's font into dc, or
// the widths will not fit the text.
std::vector<int> DataSheetWindow::ColumnWidths(HDC dc) const
{
    // The row numbers first, then each column of cells: as wide as its widest text.
    std::vector<int> widths;
    const auto widen = [&](size_t column, const std::wstring& text) {
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
        if (widths.size() <= column)
            widths.resize(column + 1, 0);
        widths[column] = std::max(widths[column], static_cast<int>(size.cx));
    };
    for (const auto& [place, value] : mSheet.Cells()) {
        widen(0, std::to_wstring(place.first + 1) + L":");
        widen(static_cast<size_t>(place.second) + 1, value);
    }
    return widths;
}

void DataSheetWindow::SetTabStops()
{
    const OWL::TWindowDCHandle dc(GetDC(mText));
    if (!dc)
        return;
    // Declared after dc, so it is destroyed first, while the device context is still held.
    const OWL::TSavedDC saved(dc.Get());
    SelectObject(dc.Get(), reinterpret_cast<HFONT>(SendMessageW(mText, WM_GETFONT, 0, 0)));
    // Tab stops count in quarters of the font's average character width, as the edit control
    // measures it (the mean width of the 52 letters).
    static const wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    SIZE letters{};
    GetTextExtentPoint32W(dc.Get(), kLetters, 52, &letters);
    // Halves the width per letter pair, rounding: 338 pixels for the 52 letters give 13 a pair and
    // a base of 7. The minimum of 1 protects the division below if measuring fails.
    const int base = std::max<int>((letters.cx / 26 + 1) / 2, 1);
    // Each column starts right of the widest text of the one before, with a gap.
    const int gap = 2 * base;
    std::vector<INT> stops;
    int at = 0;
    for (const int width : ColumnWidths(dc.Get())) {
        at += width + gap;
        // Rounded up so that a stop never falls short of its pixel position: with base 6 and a
        // label 13 wide, at is 25 and the stop 17 quarters, or 25.5 pixels.
        stops.push_back((at * 4 + base - 1) / base);
    }
    if (stops.size() > 1)
        stops.pop_back(); // the last column needs no stop after it
    // An empty sheet passes no stops, which restores the control's defaults. A sheet of one column
    // passes one, which the control repeats at equal distances; Text puts only one tab in such a
    // line.
    SendMessageW(mText, EM_SETTABSTOPS, stops.size(), reinterpret_cast<LPARAM>(stops.data()));
}

void DataSheetWindow::Show()
{
    if (!mWindow)
        return;
    const std::wstring text = Text();
    // Long titles would overrun their neighbours at the edit's default tab stops, and the
    // values below them stand at other stops: every column as wide as its widest cell.
    SetTabStops();
    // Setting the text also redraws the control, which a change of tab stops alone does not do.
    SetWindowTextW(mText, text.c_str());
    const std::wstring caption = L"Data Sheet (" + std::to_wstring(mSheet.CellCount()) + L" cells)";
    SetWindowTextW(mWindow, caption.c_str());
    ShowWindow(mWindow, SW_SHOWNORMAL);
    SetWindowPos(mWindow, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

LRESULT DataSheetWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Sizes can arrive while the window is being created, before the edit control exists. Later
    // ones carry the client size in lParam, and the control fills it.
    if (message == WM_SIZE && mText) {
        MoveWindow(mText, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    }
    if (message == WM_CLOSE) {
        // Kept for the next copy.
        ShowWindow(mWindow, SW_HIDE);
        return 0;
    }
    return DefWindowProcW(mWindow, message, wParam, lParam);
}

} // namespace Host
