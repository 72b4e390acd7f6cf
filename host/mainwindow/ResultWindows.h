// Windows of the stand-in host that show what a command did where a real host would hand the
// result on: the pages the print service printed (the stand-in has no printer), and the
// cells of the Data Sheet. Each is owned by the main window and made when it is first needed.
#pragma once

#include "host/app/ObjectWindowProc.h"
#include "host/app/PrintService.h"
#include "host/data/DataSheet.h"
#include "platform/owl/BufferedPaint.h"

#include <windows.h>

#include <string>
#include <vector>

namespace Host {

class PrintoutWindow : private OWL::TBufferedPaint
{
public:
    explicit PrintoutWindow(HWND owner);
    ~PrintoutWindow();
    PrintoutWindow(const PrintoutWindow&) = delete;
    PrintoutWindow& operator=(const PrintoutWindow&) = delete;

    HWND Window() const { return mWindow; }
    // Shows the job's pages from its first, in front; with append, after those shown (one
    // command may print several printouts, as the Table View its two grids).
    void Show(const PrintJob& job, bool append = false);
    int Page() const { return mPage; }
    int PageCount() const { return static_cast<int>(mPages.size()); }
    // The line under the page: "Page 1 of 2 ...".
    std::wstring StatusText() const;

private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    void PaintBuffer(OWL::TDC& dc, const OWL::TRect& dirty) override;
    void Paint(HDC dc, const RECT& client);
    void Turn(int page);

    HWND mWindow = nullptr;
    ObjectWindowOwner mWindowOwner;
    std::wstring mTitle;
    std::vector<PrintedPage> mPages;
    int mPage = 0;
};

class DataSheetWindow
{
public:
    DataSheetWindow(HWND owner, const DataSheet& sheet);
    ~DataSheetWindow();
    DataSheetWindow(const DataSheetWindow&) = delete;
    DataSheetWindow& operator=(const DataSheetWindow&) = delete;

    HWND Window() const { return mWindow; }
    // Reads the sheet again and shows it in front.
    void Show();
    // The sheet as the window shows it: one line per row that holds a cell, the row's number
    // (from 1) and its cells from the first column, separated by tabs.
    std::wstring Text() const;

    // The widths of the row numbers' column and of each column of cells on a DC (pixels).
    std::vector<int> ColumnWidths(HDC dc) const;
    HWND TextWindow() const { return mText; }

private:
    LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);
    // A tab stop after each column, right of its widest text.
    void SetTabStops();

    const DataSheet& mSheet;
    HWND mWindow = nullptr;
    ObjectWindowOwner mWindowOwner;
    HWND mText = nullptr;
};

} // namespace Host
