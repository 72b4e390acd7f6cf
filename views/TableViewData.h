// The Table View's client data: rows, columns and cell texts of the main grid (one row per
// detected event) and the summary grid (average, minimum, maximum and count per parameter),
// the number format of each parameter, and the text export of both grids.
#pragma once

#include "base/BinIStream.h"
#include "base/BinOStream.h"
#include "base/String.h"
#include "document/IDocTableData.h"
#include "tableview/ITableDataManager.h"
#include "tableview/ITableStoredRowInfo.h"
#include "views/TableViewSource.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace NX {

class TableViewData : public ITableDataManager, public ITableStoredRowInfo, public Doc::IDocTableData
{
public:
    // {3AD8BFE3-9256-457C-9A77-0237F3F542C1}: answered with the object itself (OwnObject), so
    // that the views reach their own data behind the document's face of it.
    static constexpr IID kOwnIid = {
        0x3AD8BFE3, 0x9256, 0x457C, {0x9A, 0x77, 0x02, 0x37, 0xF3, 0xF5, 0x42, 0xC1}};

    struct ColumnFormat
    {
        int32_t figures = 4;
        int32_t paramId = -1; // -1: a new entry
    };
    struct ColumnSummary
    {
        double average = 0.0;
        double maximum = 0.0;
        double minimum = 0.0;
        int32_t count = 0;
    };

    // Cell styles, the same in both grids.
    static constexpr LONG kStyleData = 0;
    static constexpr LONG kStyleHeader = 16;
    static constexpr LONG kStyleRowNumber = 32;
    static constexpr LONG kStyleCorner = 48;
    static constexpr int32_t kDefaultFigures = 4;
    static constexpr int32_t kMinFigures = 1;
    static constexpr int32_t kMaxFigures = 10;
    static constexpr int32_t kParamCount = 1;
    static constexpr int32_t kParamTimeDate = 58;

    // Starts with no reference: the document's is the first.
    explicit TableViewData(std::unique_ptr<TableViewSource> source);
    // The views' own data behind a document's face of it (which holds the reference); null
    // for none or another's.
    static TableViewData* Of(Doc::IDocTableData* data);
    virtual ~TableViewData();
    TableViewData(const TableViewData&) = delete;
    TableViewData& operator=(const TableViewData&) = delete;

    // IUnknown: ITableDataManager is the object itself, ITableStoredRowInfo its second face.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // ITableDataManager
    HRESULT STDMETHODCALLTYPE GetCellText(LONG flags, ULONGLONG cell, IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE GetCellStyle(LONG flags, ULONGLONG cell, LONG* style) override;
    HRESULT STDMETHODCALLTYPE GetColumnCount(LONG flags, LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetTitle(LONG flags, IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE GetLongTitle(LONG flags, IAutoKVTString** text) override;
    // ITableStoredRowInfo
    HRESULT STDMETHODCALLTYPE GetRowCount(LONG flags, LONG* count) override;

    // The cell's text; false (and an empty text) for a cell without one.
    bool CellText(LONG flags, uint64_t cell, KVT::String& text) const;
    LONG RowCount(LONG flags) const;

    // The entry of a parameter, made when absent; a new entry becomes {4, id}.
    ColumnFormat& FindColumnFormat(int32_t paramId);
    const std::map<int32_t, ColumnFormat>& GetColumnFormats() const { return mColumnFormats; }
    bool& ApplyToAll() { return mApplyToAll; }

    void RecomputeSummary() override;
    // The same, telling stepped how far it got (share 0 to 1) every few thousand values; when
    // it answers true the summary ends there, unfinished, and the answer is false.
    bool RecomputeSummary(const std::function<bool(double)>& stepped);
    const std::vector<ColumnSummary>& GetSummary() const { return mSummary; }

    // The column-format block of the document stream; Load answers true only when it was
    // read whole (entries read before a failure stay).
    bool SaveColumnFormats(KVT::BinOStream& out) const override;
    bool LoadColumnFormats(KVT::BinIStream& in) override;

    // Both grids as tab-separated 8-bit text, with progress; see WriteTable.
    HRESULT ExportText(const wchar_t* path);
    // The same rows as CSV: cells holding a comma, a quote, CR or LF are quoted.
    HRESULT ExportCSV(const wchar_t* path);

    // With the choices of a program that exports without a window.
    HRESULT Export(const wchar_t* path, bool csv, const ExportChoices& choices) override;
    // The figures that tell resolution apart at largest (both in one unit); at least 1.
    static int32_t FiguresToResolve(double largest, double resolution);
    // A time in seconds with the figures that tell one tick apart (at least six); "" for NaN.
    static std::wstring SecondsToResolve(double seconds, double tickSeconds);

    // A number as the grids show it: " " when not finite, Count and TimeDate as integers,
    // anything else with the format's significant figures (held to 1 to 10).
    static std::wstring FormatValue(const ColumnFormat& format, double x);
    // "1.235e+05" -> "1.235e5", "1.000e-07" -> "1.000e-7", "1.5e+00" -> "1.5".
    static std::wstring ShortenExponent(const std::wstring& text);

private:
    class RowInfo : public ITableStoredRowInfo
    {
    public:
        explicit RowInfo(TableViewData& owner) : mOwner(owner) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
        {
            return mOwner.QueryInterface(iid, object);
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return mOwner.AddRef(); }
        ULONG STDMETHODCALLTYPE Release() override { return mOwner.Release(); }
        HRESULT STDMETHODCALLTYPE GetRowCount(LONG flags, LONG* count) override
        {
            return mOwner.GetRowCount(flags, count);
        }

    private:
        TableViewData& mOwner;
    };

    // Writes main grid rows, then (setting 2002 on) an empty line and the summary rows, each
    // cell followed by the separator or CR LF, one byte per character (KVT::Latin1File).
    // Fails, and leaves no file, when it cannot be made or written whole; the user's cancel
    // deletes the file too (E_ABORT). Without a progress display the file is still written.
    HRESULT WriteTable(const wchar_t* path, wchar_t separator, bool quote, const ExportChoices& choices);
    using FormatMap = std::map<int32_t, ColumnFormat>;
    // CellText with the formats of formats where it has one (null: the columns' own).
    bool CellTextIn(LONG flags, uint64_t cell, KVT::String& text, const FormatMap* formats) const;
    const ColumnFormat& FormatIn(int32_t paramId, const FormatMap* formats) const;
    // The formats of this export's time columns.
    FormatMap ExportFormats(const ExportChoices& choices) const;
    std::wstring SummaryText(const ColumnSummary& summary, const ColumnFormat& format, int32_t paramId,
                             uint32_t row) const;

    // The source's unit held while an object of this lives.
    class HeldUnits
    {
    public:
        explicit HeldUnits(TableViewSource& source) : mSource(source) { mSource.HoldSourceUnits(true); }
        ~HeldUnits() { mSource.HoldSourceUnits(false); }
        HeldUnits(const HeldUnits&) = delete;
        HeldUnits& operator=(const HeldUnits&) = delete;

    private:
        TableViewSource& mSource;
    };

    std::atomic<long> mRefs{1}; // the maker's
    RowInfo mRowInfo{*this};
    std::vector<ColumnSummary> mSummary;
    bool mApplyToAll = false;
    std::map<int32_t, ColumnFormat> mColumnFormats;
    std::unique_ptr<TableViewSource> mSource;
};

} // namespace NX
