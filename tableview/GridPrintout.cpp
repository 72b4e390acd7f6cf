/*
 * Prints a grid page by page on a printer context. CountPages has Prepare build the printer fonts,
 * column widths and page layout, and DrawPage works from that state. A page is drawn in two
 * passes: first column by column, each with its title, its cells through the grid's renderer and
 * its vertical rule, then row by row for the horizontal rules and row numbers. The grid and the
 * renderer are held by reference and called again in the destructor, so both must outlive the
 * printout.
 */
#include "tableview/GridPrintout.h"

#include "base/StringStream.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/WindowDC.h"
#include "tableview/GridColumn.h"
#include "tableview/GridControl.h"
#include "tableview/GridPane.h"
#include "tableview/GridRenderer.h"
#include "tableview/RowPosCursor.h"

#include <algorithm>
#include <cmath>

namespace TVF_Grid {

namespace {

constexpr LONG kPrintStyleNotSet = 0x80;
// Cell text keeps this far from the column's rules.
constexpr int32_t kPrintCellInset = 9;
const OWL::TColor kRuleColour(16, 16, 16);
constexpr int kRuleWidth = 4;

// A grid font for the printer: its width scaled by the horizontal and its height by the
// vertical resolution of the printer over the screen's.
std::unique_ptr<OWL::TFont> ScaleFontForPrinter(const OWL::TFont& font, OWL::TDC& printer)
{
    OWL::TScreenDC screen;
    LOGFONTW lf = font.GetObject();
    // MulDiv rounds to the nearest and keeps the sign: a height of -13 at 96 dpi becomes -81 at
    // 600 dpi. A width of 0 stays 0, which leaves GDI to pick a matching width.
    lf.lfWidth = MulDiv(lf.lfWidth, printer.GetDeviceCaps(LOGPIXELSX), screen.GetDeviceCaps(LOGPIXELSX));
    lf.lfHeight = MulDiv(lf.lfHeight, printer.GetDeviceCaps(LOGPIXELSY), screen.GetDeviceCaps(LOGPIXELSY));
    return std::make_unique<OWL::TFont>(lf);
}

TEXTMETRICW MetricsOf(OWL::TDC& dc, const OWL::TFont& font)
{
    // GetTextMetrics measures the selected font, so the font goes in first and the saved state
    // brings the caller's back.
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, font.GetGdiHandle());
    TEXTMETRICW metrics{};
    dc.GetTextMetrics(metrics);
    return metrics;
}

} // namespace

int32_t PrintPageLayout::FirstColumnOfPage(int32_t across) const
{
    // Last pages never decrease from column to column, so the first match is the leftmost. With
    // last pages 0, 0, 1, 3, page 1 starts at column 2, and pages 2 and 3 both start at column 3.
    for (size_t c = 0; c < lastPageOfColumn.size(); ++c)
        if (lastPageOfColumn[c] >= across)
            return static_cast<int32_t>(c);
    return static_cast<int32_t>(lastPageOfColumn.size());
}

PrintPageLayout LayOutPrintPages(int32_t pageWidth, int32_t pageHeight, int32_t rowHeight,
                                 int32_t headerHeight, int32_t rowCount, int32_t rowNumberWidth,
                                 const std::vector<int32_t>& widths)
{
    PrintPageLayout layout;
    const int32_t w = std::max(pageWidth, 1);
    int32_t page = 0;
    int64_t used = rowNumberWidth;
    // Take w 1000, a row-number width of 100 and columns of 400, 600 and 2500. The first ends at
    // 500 on page 0. The second would reach 1100, so it starts page 1. The third raises used from
    // 600 to 3100 and spills over pages 2, 3 and 4, leaving 100 used. The last pages are 0, 1, 4
    // and pagesAcross is 5.
    for (int32_t b : widths) {
        const bool wide = b > w;
        // A wide column leaves a page that is less than half used for a page of its own.
        if (wide && used < w / 2) {
            ++page;
            used = 0;
        }
        used += b;
        if (used > w) {
            if (wide) {
                while (used > w) {
                    ++page;
                    used -= w;
                }
            } else {
                ++page;
                used = b;
            }
        }
        layout.lastPageOfColumn.push_back(page);
    }
    layout.pagesAcross = page + 1;

    const int32_t h = std::max(rowHeight, 1);
    // A page 1000 high with a header height of 50 and rows of 20 holds 45 rows at first and 50
    // from then on, so 100 rows take 1 + (55 + 49) / 50 = 3 pages. The minimum of 1 on rowsPerPage
    // keeps that division valid when a row is taller than the page.
    layout.rowsOnFirstPage = std::max((pageHeight - 2 * headerHeight) / h, 0);
    layout.rowsPerPage = std::max(pageHeight / h, 1);
    // Counted from what the pages hold, so that no row is lost at a page break.
    layout.pagesDown = 1;
    if (rowCount > layout.rowsOnFirstPage)
        layout.pagesDown += (rowCount - layout.rowsOnFirstPage + layout.rowsPerPage - 1) / layout.rowsPerPage;
    return layout;
}

GridPrintout::GridPrintout(IHostDocument* document, ITableDataManager* data, LONG section, GridControl& grid,
                           GridRenderer& renderer, const KVT::String& title, bool printRowNumbers,
                           bool printColumnTitles)
    : HUXPrintout(document, title, KVT::Bitset()), mData(data), mSection(section), mGrid(grid),
      mRenderer(renderer), mPrintRowNumbers(printRowNumbers), mPrintColumnTitles(printColumnTitles)
{
    // Print mode lasts from here to the destructor, not just while a page is being drawn.
    mGrid.SetPrinting(true);
    mRenderer.BeginPrint();
}

GridPrintout::~GridPrintout()
{
    mGrid.SetPrinting(false);
    mRenderer.EndPrint();
}

LONG GridPrintout::StyleOf(int32_t row, int32_t column) const
{
    // Without data, or when the call fails, the style is 0: the cell then counts as set and
    // nothing is trimmed on its account.
    LONG style = 0;
    if (!mData ||
        FAILED(mData->GetCellStyle(
            mSection, MakeTableCell(static_cast<uint32_t>(column), static_cast<uint32_t>(row)), &style)))
        return 0;
    return style;
}

void GridPrintout::Prepare(OWL::TDC& dc)
{
    mCellFont = ScaleFontForPrinter(mGrid.GetCellFont(), dc);
    mHeaderFont = ScaleFontForPrinter(mGrid.GetHeaderFont(), dc);
    const TEXTMETRICW cell = MetricsOf(dc, *mCellFont);
    mCellFontHeight = cell.tmHeight;
    mHeaderFontHeight = MetricsOf(dc, *mHeaderFont).tmHeight;
    mRowHeight = std::max(static_cast<int32_t>(mCellFontHeight * 1.4), 1);
    // Six characters are added to the longest row header: 4 characters at an average of 50 dots
    // give (4 + 6) * 50 = 500.
    mRowNumberWidth = mPrintRowNumbers ? (mGrid.GetLongestRowHeader() + 6) * cell.tmAveCharWidth : 0;

    OWL::TScreenDC screen;
    const float scale = static_cast<float>(dc.GetDeviceCaps(LOGPIXELSX)) /
                        static_cast<float>(screen.GetDeviceCaps(LOGPIXELSX));
    // Prepare runs on every CountPages call, so old widths must go first. A width of 80 at 96 dpi
    // becomes 500 at 600 dpi.
    mWidths.clear();
    const GridPane& pane = mGrid.GetPane();
    for (int32_t c = 0; c < pane.GetColumnCount(); ++c)
        mWidths.push_back(static_cast<int32_t>(static_cast<float>(pane.GetColumn(c)->width) * scale));
    const OWL::TRect& page = GetPageRect();
    mLayout = LayOutPrintPages(page.Width(), page.Height(), mRowHeight, mHeaderFontHeight, pane.GetRowCount(),
                               mRowNumberWidth, mWidths);
}

int GridPrintout::CountPages()
{
    OWL::TDC* dc = GetTargetDC();
    if (!dc)
        return 0;
    Prepare(*dc);
    return mLayout.pagesDown * mLayout.pagesAcross;
}

void GridPrintout::DrawPage(int page, OWL::TDC& dc, void* clip)
{
    // The cell font doubles as the mark that Prepare has run; after CountPages the layout counted
    // there is the one drawn.
    if (!mCellFont)
        Prepare(dc);
    const OWL::TRect& pageRect = GetPageRect();
    const OWL::TRect clipRect = clip ? OWL::TRect(*static_cast<const RECT*>(clip)) : pageRect;
    // Pages count from 0, across before down: with pagesAcross 3, page 7 is across 1, down 2.
    const int32_t across = page % mLayout.pagesAcross;
    const int32_t down = page / mLayout.pagesAcross;
    // Half a millimetre in dots, cut to whole dots twice: 600 dpi gives 23 dots per millimetre,
    // then 11.
    const int frameWidth = static_cast<int>(static_cast<int>(dc.GetDeviceCaps(LOGPIXELSX) / 25.4) * 0.5);
    const int32_t titleBand = 2 * mCellFontHeight;
    const int32_t fixedRows = mGrid.GetFixedRows();
    const int32_t fixedColumns = mGrid.GetFixedColumns();
    const int32_t columnCount = mGrid.GetPane().GetColumnCount();
    const bool lastColumnUnset = (StyleOf(fixedRows, columnCount) & kPrintStyleNotSet) != 0;

    // Trailing columns that are not set are left out, all but the first of them.
    int32_t printed = columnCount;
    // The style query counts columns from 1. Of 8 columns with 6 to 8 not set, printed falls to 5
    // and is then raised to 6.
    while (printed > 0 && (StyleOf(fixedRows, printed) & kPrintStyleNotSet))
        --printed;
    if (printed < columnCount)
        ++printed;

    const int32_t firstRow = mLayout.FirstRowOfPage(down);
    const int32_t rowsOnPage = mLayout.RowsOnPage(down);
    const int32_t top = pageRect.top + (down == 0 ? titleBand : 0);
    int32_t x = pageRect.left;
    int32_t column = 0;
    if (across == 0)
        x += mPrintRowNumbers ? mRowNumberWidth : 0;
    else
        column = mLayout.FirstColumnOfPage(across);

    OWL::TSavedDC saved(dc);
    const OWL::TPen framePen(OWL::TColor(0, 0, 0), std::max(frameWidth, 1));
    const OWL::TPen rulePen(kRuleColour, kRuleWidth, PS_DOT);
    ::SelectObject(dc, ::GetStockObject(NULL_BRUSH));
    // The column that leads the page is drawn even when it is wider than the page; a later one
    // that would cross the right edge ends the loop.
    const int32_t firstColumn = column;
    int32_t lastRight = x;
    int32_t lastLeft = x;
    for (; column < printed; ++column) {
        const int32_t left = x;
        const int32_t right = x + mWidths[static_cast<size_t>(column)];
        if (column != firstColumn && right > pageRect.right)
            break;
        const GridColumn& gridColumn = *mGrid.GetPane().GetColumn(column);
        if (mPrintColumnTitles && top > pageRect.top) {
            OWL::TRect title(left, pageRect.top, right, top);
            OWL::TSavedDC clipped(dc);
            dc.IntersectClipRect(OWL::TRect(std::max(left, static_cast<int32_t>(pageRect.left)), title.top,
                                            std::min(right, static_cast<int32_t>(pageRect.right)),
                                            title.bottom));
            ::SelectObject(dc, mHeaderFont->GetGdiHandle());
            dc.SetTextAlign(TA_BASELINE);
            dc.SetBkMode(TRANSPARENT);
            // Clear of the frame's left line, as far in from the column's rule as its cells.
            dc.TextOut(left + frameWidth / 2 + kPrintCellInset, (title.top + title.bottom) / 2,
                       gridColumn.title.CStr(), gridColumn.title.Length());
            // GDI centres a wide pen on the outline, so the bottom is raised by half the pen to
            // keep the line off the first row.
            title.bottom -= frameWidth / 2;
            ::SelectObject(dc, framePen.GetGdiHandle());
            dc.Rectangle(title);
        }
        int lastY = -1;
        // Each column needs a new cursor, since DrawColumn takes it by reference and may move it.
        // The end row is one past the last row of the page.
        UniformRowPosCursor cursor(top, GridCoord{fixedRows + firstRow, fixedRows},
                                   GridCoord{fixedRows + firstRow + rowsOnPage, fixedRows}, mRowHeight);
        {
            OWL::TSavedDC clipped(dc);
            // Between BeginPath and EndPath the rectangle is recorded, not drawn. RGN_COPY
            // replaces the clip region instead of narrowing it, and the scope closes before the
            // rules are drawn, so they are not held to it.
            dc.BeginPath();
            dc.Rectangle(clipRect);
            dc.EndPath();
            dc.SelectClipPath(RGN_COPY);
            ::SelectObject(dc, mCellFont->GetGdiHandle());
            const ColumnPaintInfo info{static_cast<uint32_t>(gridColumn.id), left + kPrintCellInset,
                                       right - kPrintCellInset, pageRect.left, pageRect.right};
            // The result is not used: printing has no cell-by-cell fallback, so the renderer must
            // draw the whole column here.
            mRenderer.DrawColumn(dc, info, cursor, cursor.end, nullptr, &lastY);
        }
        ::SelectObject(dc, rulePen.GetGdiHandle());
        dc.MoveTo(left, top);
        dc.LineTo(left, std::min(static_cast<int32_t>(pageRect.bottom), lastY >= 0 ? lastY : cursor.top));
        lastLeft = left;
        lastRight = right;
        if (right <= pageRect.right) {
            if (!lastColumnUnset) {
                dc.MoveTo(right, top);
                dc.LineTo(right,
                          std::min(static_cast<int32_t>(pageRect.bottom), lastY >= 0 ? lastY : cursor.top));
            }
        }
        x = right;
    }

    // Trailing rows that are not set are not printed.
    int32_t printedRows = mGrid.GetPane().GetRowCount();
    while (printedRows > 0 && (StyleOf(printedRows, fixedColumns) & kPrintStyleNotSet))
        --printedRows;
    const CellBlock& selection = mGrid.GetSelectionBlock();
    const bool selectionPrinted = selection.IsValid() && !mGrid.GetPrintIgnoresSelection();
    const int32_t ruleLeft = pageRect.left + (mPrintRowNumbers && across == 0 ? mRowNumberWidth : 0);
    // When the last column is not set, the row rules end at the left edge of the last column
    // drawn, which gets no right rule either.
    const int32_t ruleRight =
        std::min(lastColumnUnset ? lastLeft : lastRight, static_cast<int32_t>(pageRect.right));
    for (int32_t k = 0; k < rowsOnPage; ++k) {
        const int32_t row = firstRow + k;
        const int32_t y = top + k * mRowHeight;
        ::SelectObject(dc, rulePen.GetGdiHandle());
        // The rule comes before the test below, so the row after the last printed one still gets
        // its top line: on a page with room, 12 rows have 13 lines.
        dc.MoveTo(ruleLeft, y);
        dc.LineTo(ruleRight, y);
        if (row >= printedRows)
            break;
        if (across == 0 && mPrintRowNumbers) {
            // A printed selection numbers its rows as the grid does.
            const int32_t position = selectionPrinted ? selection.rowStart.position + row : fixedRows + row;
            KVT::OStringStream text;
            mRenderer.GetRowHeaderText(GridCoord{position, fixedRows}, text);
            const KVT::String header = text.GetString();
            const OWL::TRect box(pageRect.left, y, pageRect.left + mRowNumberWidth, y + mRowHeight - 1);
            ::SelectObject(dc, mCellFont->GetGdiHandle());
            // At the row's top, as its cells' texts stand: on their line.
            dc.SetTextAlign(TA_CENTER | TA_TOP);
            dc.SetBkMode(TRANSPARENT);
            // GetRowHeaderText closes its text with a NUL character; wcslen keeps that out of the
            // printed length.
            dc.TextOut((box.left + box.right) / 2, box.top, header.CStr(),
                       static_cast<int>(std::wcslen(header.CStr())));
            ::SelectObject(dc, framePen.GetGdiHandle());
            dc.Rectangle(OWL::TRect(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1));
        }
    }
}

} // namespace TVF_Grid
