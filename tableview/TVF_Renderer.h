// The cell renderer of a table grid: builds the grid's columns from the client's table, draws
// the visible cells of a column with the text and style the client gives, and turns a block of
// cells into lines of text or into rows of the host's Data Sheet.
#pragma once

#include "base/CComObjectRoot.h"
#include "base/String.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IRecordDataPixMap.h"
#include "platform/owl/Font.h"
#include "tableview/GridCoord.h"
#include "tableview/GridRenderer.h"
#include "tableview/ITableDataManager.h"
#include "tableview/GridControl.h"

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

struct IHostDataSheet;
struct IHostProgress;

inline constexpr LONG kTvfMainSection = kTableMainGrid;
inline constexpr LONG kTvfSummarySection = kTableSummaryGrid;

class TVF_Renderer : public TVF_Grid::GridRenderer, public KVT::CComObjectRoot
{
public:
    // Style bits of a cell as this renderer reads them.
    static constexpr LONG kStyleOutside = 0x1;
    static constexpr LONG kStyleListShowsName = 0x2;
    static constexpr LONG kStyleChannelList = 0x8;
    static constexpr LONG kStyleHeader = 0x10;
    static constexpr LONG kStyleNotSet = 0x80;
    static constexpr LONG kStyleBlank = 0x100;
    static constexpr LONG kStyleIndented = 0x1000;
    static constexpr LONG kStyleHighlighted = 0x4000;

    static constexpr int32_t kDefaultColumnWidth = 100;
    // Room between a cell's text and its column's lines.
    static constexpr int kCellPadding = 3;
    // The Data Sheet's rows; no data row is written at or past it.
    static constexpr LONG kDataSheetRowLimit = 0x100000;
    // The Data Sheet's columns that the free-row scan reads at least.
    static constexpr LONG kDataSheetScanColumns = 26;

    // Starts with its maker's reference.
    explicit TVF_Renderer(TVF_Grid::GridControl& grid);
    ~TVF_Renderer() override;

    // GridRenderer.
    bool DrawColumn(OWL::TDC& dc, const TVF_Grid::ColumnPaintInfo& info, TVF_Grid::RowPosCursor& rows,
                    const TVF_Grid::GridCoord& end, int* maxTextWidth, int* lastY) override;
    void SetCellColours(OWL::TDC& dc, const TVF_Grid::GridCell& cell, int32_t kind,
                        const OWL::TColor* colour) override;
    void DrawCell(OWL::TDC& dc, const TVF_Grid::GridCell& cell, const OWL::TRect& rect,
                  bool selected) override;
    void GetRowHeaderText(const TVF_Grid::GridCoord& row, KVT::OStringStream& out) override;
    void BeginPrint() override;
    void EndPrint() override;

    virtual ULONG AddRef();
    virtual ULONG Release();
    virtual void Reserved() {}

    void SetSources(ITableViewMgrInternal* manager, ITableDataManager* data, ITableStoredRowInfo* rows,
                    LONG section);
    void ReleaseSources();
    void Reload();
    // Lines of the block [first, end) of rows (either unset: the whole table), cells joined by
    // the separator, every line closed by CR LF. With quoteCells a cell holding the separator,
    // a quote or a line break is quoted (CSV files); clipboard text is written as it stands.
    void WriteSelectionText(std::wostream& out, const TVF_Grid::GridCoord& first,
                            const TVF_Grid::GridCoord& end, bool includeRowNumbers, bool includeHeader,
                            const KVT::String& separator, bool quoteCells = false);
    // S_OK, S_FALSE at the Data Sheet's row limit, E_OUTOFMEMORY when the block would not fit.
    HRESULT CopyToDataSheet(IHostDataSheet* sheet, const TVF_Grid::GridCoord& first,
                            const TVF_Grid::GridCoord& end, bool includeRowNumbers, bool includeHeader);

    // The column title of data column i: empty unless its header cell has the header style.
    KVT::String GetHeaderText(int32_t column);
    // Draws text into rect as the style says; gives the text's width.
    virtual int DrawCellText(OWL::TDC& dc, const OWL::TRect& rect, const KVT::String& text, LONG style);

    IRecordDataPixMap* GetPixMap() const { return mPixMap.Get(); }
    TVF_Grid::GridControl& GetGrid() const { return mGrid; }
    LONG GetSection() const { return mSection; }
    // The column count and fixed-column count as last loaded; -1 before the first Reload.
    int32_t GetLoadedColumnCount() const { return mColumnCount; }
    int32_t GetLoadedFixedColumnCount() const { return mLoadedFixedColumns; }
    int32_t GetDefaultColumnWidth() const { return mDefaultWidth; }
    void SetDefaultColumnWidth(int32_t width) { mDefaultWidth = width; }
    size_t GetEntryCount() const { return mEntries.size(); }
    const TVF_Grid::GridCoord& GetSavedRowCount() const { return mSavedRowCount; }

    struct ColumnEntry
    {
    };

private:
    void BuildColumns();
    LONG StyleOf(int32_t row, int32_t column) const;
    KVT::String TextOf(int32_t row, int32_t column) const;
    // The text a list cell shows: the channel name of its number, empty without one.
    KVT::String ChannelName(const KVT::String& text) const;
    LONG StoredRowCount() const;
    // A block of rows [first, end) and columns [from, to); a cell of column j is column
    // j + offset (0 with the row numbers, else the fixed columns).
    struct Block
    {
        TVF_Grid::GridCoord first;
        TVF_Grid::GridCoord end;
        int32_t offset;
        int32_t from;
        int32_t to;
    };
    Block ResolveBlock(const TVF_Grid::GridCoord& first, const TVF_Grid::GridCoord& end,
                       bool includeRowNumbers) const;
    // The block's rows made whole or clipped to the data.
    void ResolveRows(TVF_Grid::GridCoord& first, TVF_Grid::GridCoord& end) const;
    // Column range [from, to) of a block, relative to the column offset.
    void ResolveColumns(bool includeRowNumbers, int32_t& from, int32_t& to) const;
    // A block's rows as the pixel map lays them out: calls row(i) for each data row index in
    // order, until it answers false.
    template <class F>
    void ForEachRow(const TVF_Grid::GridCoord& first, const TVF_Grid::GridCoord& end, F row);

    ITableViewMgrInternal* mManager = nullptr;
    ITableDataManager* mData = nullptr;
    ITableStoredRowInfo* mRows = nullptr;
    ComRef<IRecordDataPixMap> mPixMap;
    std::unique_ptr<OWL::TFont> mHeaderFont;
    TVF_Grid::GridControl& mGrid;
    int32_t mColumnCount = -1;
    int32_t mLoadedFixedColumns = -1;
    int32_t mFixedRows;
    int32_t mFixedColumns;
    LONG mSection = kTvfMainSection;
    std::vector<ColumnEntry> mEntries;
    TVF_Grid::GridCoord mSavedRowCount = TVF_Grid::kUnsetCoord;
    int32_t mDefaultWidth = kDefaultColumnWidth;
};

// Tells the progress the lines done of total when the whole percentage changed since last;
// false when the user cancelled. Without a progress the work carries on.
bool ReportTableProgress(IHostProgress* progress, int64_t done, int64_t total, int& lastPercent);
