// A grid's printout: rows run down the pages and columns across them, the column titles head
// the first page row and the row numbers the first page column. The cells are drawn by the
// grid's renderer at the printer's resolution.
#pragma once

#include "hostclient/HUXPrintout.h"
#include "tableview/ITableDataManager.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TVF_Grid {

class GridControl;
class GridRenderer;

// How a grid's rows and columns fall on pages.
struct PrintPageLayout
{
    int32_t rowsOnFirstPage = 0;
    int32_t rowsPerPage = 0;
    int32_t pagesAcross = 1;
    int32_t pagesDown = 1;
    // The last page across that each column reaches (a column wider than a page spills).
    std::vector<int32_t> lastPageOfColumn;

    // The column that leads page across a: the first one that reaches it; the column count
    // when none does.
    int32_t FirstColumnOfPage(int32_t across) const;
    // The first row (0-based) on page down d and the number of rows it holds.
    int32_t FirstRowOfPage(int32_t down) const
    {
        return down == 0 ? 0 : rowsOnFirstPage + rowsPerPage * (down - 1);
    }
    int32_t RowsOnPage(int32_t down) const { return down == 0 ? rowsOnFirstPage : rowsPerPage; }
};

// Pages for columns of the given printer widths and rows, on pages w × h, below a title band of
// two header-font heights on the first page down; the row-number column leads every row.
PrintPageLayout LayOutPrintPages(int32_t pageWidth, int32_t pageHeight, int32_t rowHeight,
                                 int32_t headerHeight, int32_t rowCount, int32_t rowNumberWidth,
                                 const std::vector<int32_t>& widths);

class GridPrintout : public HUXPrintout
{
public:
    GridPrintout(IHostDocument* document, ITableDataManager* data, LONG section, GridControl& grid,
                 GridRenderer& renderer, const KVT::String& title, bool printRowNumbers,
                 bool printColumnTitles);
    ~GridPrintout() override;

    int CountPages() override;
    void DrawPage(int page, OWL::TDC& dc, void* clip) override;

    const PrintPageLayout& GetLayout() const { return mLayout; }
    const std::vector<int32_t>& GetColumnWidths() const { return mWidths; }
    int32_t GetRowHeight() const { return mRowHeight; }

private:
    // Printer fonts, widths and the page layout for the target context.
    void Prepare(OWL::TDC& dc);
    LONG StyleOf(int32_t row, int32_t column) const;

    ComRef<ITableDataManager> mData;
    LONG mSection;
    GridControl& mGrid;
    GridRenderer& mRenderer;
    std::vector<int32_t> mWidths;
    int32_t mRowHeight = 0;
    int32_t mRowNumberWidth = 0;
    PrintPageLayout mLayout;
    std::unique_ptr<OWL::TFont> mCellFont;
    std::unique_ptr<OWL::TFont> mHeaderFont;
    int32_t mCellFontHeight = 0;
    int32_t mHeaderFontHeight = 0;
    bool mFitColumns = true;
    bool mPrintRowNumbers;
    bool mPrintColumnTitles;
};

} // namespace TVF_Grid
