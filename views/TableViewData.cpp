/*
 * Presents the source's events as two grids, a main one with a row per event and a summary one,
 * and exports them as delimited text. Cell requests from the grid and from the export meet in
 * CellTextIn, which asks the source for a text or value and formats numbers by the column's
 * format. The summary grid shows what the last RecomputeSummary stored, so that must run again
 * when events or columns change. An export can override the formats with a map of its own, leaving
 * the stored ones at their figures. Column formats are saved and loaded as a marked block of
 * integers.
 */
#include "views/TableViewData.h"

#include "base/CsvText.h"
#include "base/Latin1File.h"
#include "base/XKVT.h"
#include "document/ParamTable.h"
#include "hostclient/OwnObject.h"
#include "platform/owl/UniqueHandle.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cwchar>
#include <iomanip>
#include <iterator>
#include <limits>
#include <locale>
#include <sstream>

namespace NX {

namespace {

constexpr uint32_t kSummaryRows = 4;
// The summary tells how far it got after this many values: a step costs little beside them.
constexpr uint64_t kValuesPerStep = 4096;
// The order fixes the summary rows: row 0 is the heading, 1 the average, 2 the minimum, 3 the
// maximum and 4 the count. SummaryText relies on the same order.
const wchar_t* const kSummaryLabels[kSummaryRows] = {L"Avg", L"Min", L"Max", L"Count"};
constexpr int32_t kFormatEntryTag = 1;
// It stands where an entry's key would, so -1 cannot be used as a parameter's key.
constexpr int32_t kFormatBlockEnd = -1;

bool IsSummaryGrid(LONG flags)
{
    return (flags & kTableSummaryGrid) != 0;
}

HRESULT HandOut(const KVT::String& text, IAutoKVTString** out)
{
    if (!out)
        return E_POINTER;
    *out = text.GetInterfaceAddRef();
    return S_OK;
}

std::wstring Decimal(long long value)
{
    return std::to_wstring(value);
}

} // namespace

TableViewData::TableViewData(std::unique_ptr<TableViewSource> source) : mSource(std::move(source)) {}

TableViewData::~TableViewData() = default;

TableViewData* TableViewData::Of(Doc::IDocTableData* data)
{
    return OwnObject<TableViewData>(data);
}

// The stored row interface belongs to a member, so its reference is counted on this object, which
// keeps both alive. The class's own id yields the plain class pointer, not an interface.
HRESULT TableViewData::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_ITableDataManager)
        *object = static_cast<ITableDataManager*>(this);
    else if (iid == IID_ITableStoredRowInfo)
        *object = static_cast<ITableStoredRowInfo*>(&mRowInfo);
    else if (iid == kOwnIid)
        *object = this;
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG TableViewData::AddRef()
{
    return static_cast<ULONG>(++mRefs);
}

ULONG TableViewData::Release()
{
    // The count is kept in a local because the object may be gone by the time it is returned.
    const long left = --mRefs;
    if (left == 0)
        delete this;
    return static_cast<ULONG>(left);
}

HRESULT TableViewData::GetCellText(LONG flags, ULONGLONG cell, IAutoKVTString** text)
{
    if (!text)
        return E_POINTER;
    *text = nullptr;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        KVT::String value;
        // A cell outside the data is no error: the caller gets S_FALSE and the null text set
        // above.
        if (!CellText(flags, cell, value))
            return S_FALSE;
        return HandOut(value, text);
    });
}

HRESULT TableViewData::GetCellStyle(LONG, ULONGLONG cell, LONG* style)
{
    if (!style)
        return E_POINTER;
    const bool header = TableCellRow(cell) == 0;
    if (TableCellColumn(cell) >= 1)
        *style = header ? kStyleHeader : kStyleData;
    else
        *style = header ? kStyleCorner : kStyleRowNumber;
    return S_OK;
}

HRESULT TableViewData::GetColumnCount(LONG, LONG* count)
{
    if (!count)
        return E_POINTER;
    // The additional column is column 0, which carries the event numbers or the summary labels.
    return KVT::CallAtBoundary([&] { *count = mSource->CollectDisplayedParams() + 1; });
}

HRESULT TableViewData::GetTitle(LONG, IAutoKVTString** text)
{
    return KVT::CallAtBoundary([&] { return HandOut(KVT::String(L"Norvex"), text); });
}

HRESULT TableViewData::GetLongTitle(LONG, IAutoKVTString** text)
{
    return KVT::CallAtBoundary([&] { return HandOut(KVT::String(L"Norvex Table View"), text); });
}

HRESULT TableViewData::GetRowCount(LONG flags, LONG* count)
{
    if (!count)
        return E_POINTER;
    return KVT::CallAtBoundary([&] { *count = RowCount(flags); });
}

// Both counts include the heading row: 10 events give 11 main rows, and the summary has 5 rows
// with events or just its heading without. The limit of INT32_MAX - 1 leaves room for that heading
// in a LONG.
LONG TableViewData::RowCount(LONG flags) const
{
    const uint64_t events = mSource->GetEventCount();
    if (IsSummaryGrid(flags))
        return events > 0 ? static_cast<LONG>(kSummaryRows + 1) : 1;
    // The grids count rows in 32 bits.
    return static_cast<LONG>(std::min<uint64_t>(events, INT32_MAX - 1) + 1);
}

bool TableViewData::CellText(LONG flags, uint64_t cell, KVT::String& text) const
{
    return CellTextIn(flags, cell, text, nullptr);
}

// An export's format comes first, then the column's own. The const is cast away because the lookup
// adds a default entry for a column not seen before, so even reading a cell can add to what
// SaveColumnFormats writes.
const TableViewData::ColumnFormat& TableViewData::FormatIn(int32_t paramId, const FormatMap* formats) const
{
    if (formats) {
        const auto found = formats->find(paramId);
        if (found != formats->end())
            return found->second;
    }
    return const_cast<TableViewData*>(this)->FindColumnFormat(paramId);
}

bool TableViewData::CellTextIn(LONG flags, uint64_t cell, KVT::String& text, const FormatMap* formats) const
{
    text = KVT::String();
    const uint32_t column = TableCellColumn(cell);
    const uint32_t row = TableCellRow(cell);
    const bool summary = IsSummaryGrid(flags);
    if (column == 0) {
        if (summary) {
            if (row >= 1 && row <= kSummaryRows)
                text = kSummaryLabels[row - 1];
        } else if (row >= 1) {
            text = KVT::String(Decimal(row).c_str());
        }
        return true;
    }
    // A column past the displayed parameters (the list shrank since the grid last asked)
    // has nothing to show.
    const std::vector<int32_t>& params = mSource->GetDisplayedParams();
    // Column 0 has returned above, so the subtraction cannot wrap. The same holds for row - 1
    // below, where row 1 is event 0.
    if (column - 1 >= params.size())
        return false;
    const int32_t paramId = params[column - 1];
    if (row == 0) {
        mSource->GetParamHeading(text, paramId);
        return true;
    }
    if (summary) {
        // The summary has its own size check: it was sized when last computed, and columns may
        // have been added since.
        if (column - 1 >= mSummary.size())
            return false;
        const ColumnFormat& format = FormatIn(paramId, formats);
        text = KVT::String(SummaryText(mSummary[column - 1], format, paramId, row).c_str());
        return true;
    }
    if (row - 1 >= mSource->GetEventCount())
        return false;
    double value = 0.0;
    mSource->GetEventValue(text, paramId, row - 1, &value);
    // The source fills in a text where it has one, as for dates; an empty text means that the
    // number is to be formatted here.
    if (text.IsEmpty())
        text = KVT::String(FormatValue(FormatIn(paramId, formats), value).c_str());
    return true;
}

std::wstring TableViewData::SummaryText(const ColumnSummary& summary, const ColumnFormat& format,
                                        int32_t paramId, uint32_t row) const
{
    if (row == kSummaryRows)
        return Decimal(summary.count);
    // An average or extreme means nothing for these two parameters, so only their count row is
    // filled. Row 0 must not get here, as row - 1 indexes the array below; CellTextIn answers it
    // with the heading.
    if (paramId == kParamCount || paramId == kParamTimeDate || row > kSummaryRows)
        return std::wstring();
    const double values[] = {summary.average, summary.minimum, summary.maximum};
    return FormatValue(format, values[row - 1]);
}

TableViewData::ColumnFormat& TableViewData::FindColumnFormat(int32_t paramId)
{
    ColumnFormat& format = mColumnFormats[paramId];
    // An id of -1 marks an entry that has just been created and still needs its defaults.
    if (format.paramId == -1)
        format = ColumnFormat{kDefaultFigures, paramId};
    return format;
}

void TableViewData::RecomputeSummary()
{
    RecomputeSummary(nullptr);
}

// A true answer from stepped stops the work, and false is returned. The old summary is already
// gone by then: finished columns have their new values and the others stay at their initial state.
bool TableViewData::RecomputeSummary(const std::function<bool(double)>& stepped)
{
    // Every value of every column is read: the source's unit is asked once.
    const HeldUnits held(*mSource);
    const int32_t columns = mSource->CollectDisplayedParams();
    const std::vector<int32_t>& params = mSource->GetDisplayedParams();
    const uint64_t events = mSource->GetEventCount();
    mSummary.assign(static_cast<size_t>(std::max(columns, 0)), ColumnSummary{});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (size_t i = 0; i < mSummary.size() && i < params.size(); ++i) {
        ColumnSummary& record = mSummary[i];
        if (params[i] == kParamTimeDate) {
            // Its values are texts: every event counts.
            record = {nan, nan, nan, static_cast<int32_t>(std::min<uint64_t>(events, INT32_MAX))};
            continue;
        }
        double sum = 0.0;
        // The limits start at the opposite extremes, so the first finite value replaces both.
        double maximum = -DBL_MAX;
        double minimum = DBL_MAX;
        int32_t count = 0;
        KVT::String text;
        for (uint64_t j = 0; j < events; ++j) {
            // The fraction counts whole columns plus the part of the current one: event 4096 of
            // 8192 in the second of 4 columns gives (1 + 0.5) / 4 = 0.375. The loop body runs only
            // with events, so there is no division by zero.
            if (stepped && j % kValuesPerStep == 0 &&
                stepped((static_cast<double>(i) + static_cast<double>(j) / static_cast<double>(events)) /
                        static_cast<double>(mSummary.size())))
                return false;
            // Starting from NaN makes an event whose value the source leaves unset drop out,
            // instead of counting as 0 or as the previous value.
            double value = nan;
            mSource->GetEventValue(text, params[i], j, &value);
            if (!std::isfinite(value))
                continue;
            ++count;
            sum += value;
            maximum = std::max(maximum, value);
            minimum = std::min(minimum, value);
        }
        // Without a finite value the start limits would show as results; NaN is formatted as a
        // blank instead.
        if (count == 0)
            record = {nan, nan, nan, 0};
        else
            record = {sum / count, maximum, minimum, count};
    }
    return true;
}

// An entry is four integers, its key, the tag, the figures and the parameter id, and two end marks
// close the block. Two columns thus make ten integers, and LoadColumnFormats depends on this
// order.
bool TableViewData::SaveColumnFormats(KVT::BinOStream& out) const
{
    for (const auto& [id, format] : mColumnFormats) {
        out.Write(id);
        out.Write(kFormatEntryTag);
        out.Write(format.figures);
        out.Write(format.paramId);
    }
    out.Write(kFormatBlockEnd);
    out.Write(kFormatBlockEnd);
    return true;
}

// Entries are stored as they are read, so a block that fails midway leaves the earlier ones in
// place. The loop consumes the first end mark as a key; the second is checked after it.
bool TableViewData::LoadColumnFormats(KVT::BinIStream& in)
{
    int32_t key = 0;
    if (!in.Read(key))
        return false;
    // One entry per parameter at most: a longer block is damage, not read to its end.
    for (int32_t entries = 0; key != kFormatBlockEnd; ++entries) {
        if (entries >= Doc::kParamIdCount)
            return false;
        int32_t tag = 0;
        ColumnFormat format;
        if (!in.Read(tag) || !in.Read(format.figures) || !in.Read(format.paramId))
            return false;
        mColumnFormats[key] = format;
        if (!in.Read(key))
            return false;
    }
    int32_t end = 0;
    return in.Read(end) && end == kFormatBlockEnd;
}

std::wstring TableViewData::FormatValue(const ColumnFormat& format, double x)
{
    if (!std::isfinite(x))
        return L" ";
    if (format.paramId == kParamCount || format.paramId == kParamTimeDate) {
        // Halves round away from zero: 2.5 becomes trunc(3.0) = 3 and -2.5 becomes -3. The limits
        // are tested before the cast, since converting a double beyond the integer's range is
        // undefined.
        const double rounded = x > 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5);
        if (rounded >= static_cast<double>(INT32_MAX))
            return Decimal(INT32_MAX);
        if (rounded <= static_cast<double>(INT32_MIN))
            return Decimal(INT32_MIN);
        return Decimal(static_cast<long long>(rounded));
    }
    // A stored format is taken as it was stored; only its use is held to what printf can do.
    const int32_t figures = std::clamp(format.figures, kMinFigures, kMaxFigures);
    // One stream for every value: making and imbuing one costs more than the formatting.
    thread_local std::wostringstream out = [] {
        std::wostringstream made;
        made.imbue(std::locale::classic());
        made << std::showpoint;
        return made;
    }();
    // The stream is shared by columns and calls, so its old text and state are cleared and the
    // precision is set again for this value.
    out.str(std::wstring());
    out.clear();
    out << std::setprecision(figures) << x;
    std::wstring text = out.str();
    // Showing the point keeps trailing zeros, so 1.5 with 6 figures reads 1.50000, but it also
    // turns 123456 into "123456.", whose bare point goes.
    if (!text.empty() && text.back() == L'.')
        text.pop_back();
    return ShortenExponent(text);
}

std::wstring TableViewData::ShortenExponent(const std::wstring& text)
{
    // The whole text as "(-?\d*\.\d+)(e(?:\+|-))?0*(\d*)": the mantissa, then, when an exponent
    // follows, its sign and its digits without leading zeros. Matched by hand: a regular
    // expression per cell made the export of a long table take most of a second.
    auto digit = [&](size_t i) { return i < text.size() && text[i] >= L'0' && text[i] <= L'9'; };
    size_t i = text.size() > 0 && text[0] == L'-' ? 1 : 0;
    while (digit(i))
        ++i;
    if (i >= text.size() || text[i] != L'.' || !digit(i + 1))
        return text;
    for (++i; digit(i);)
        ++i;
    const size_t mantissaEnd = i;
    if (i == text.size())
        return text;
    if (text[i] != L'e' || i + 1 >= text.size() || (text[i + 1] != L'+' && text[i + 1] != L'-'))
        return text;
    const bool negative = text[i + 1] == L'-';
    i += 2;
    while (i < text.size() && text[i] == L'0')
        ++i;
    const size_t exponentStart = i;
    while (digit(i))
        ++i;
    // Anything left after the exponent's digits means the text is not a plain number, and it is
    // returned untouched.
    if (i != text.size())
        return text;
    std::wstring result = text.substr(0, mantissaEnd);
    // "1.50000e-07" becomes "1.50000e-7" and "1.23457e+06" becomes "1.23457e6". An exponent of
    // only zeros leaves no digits and is dropped whole.
    if (exponentStart < text.size()) {
        result += negative ? L"e-" : L"e";
        result += text.substr(exponentStart);
    }
    return result;
}

HRESULT TableViewData::ExportText(const wchar_t* path)
{
    return WriteTable(path, L'\t', false, ExportChoices());
}

HRESULT TableViewData::ExportCSV(const wchar_t* path)
{
    return WriteTable(path, L',', true, ExportChoices());
}

HRESULT TableViewData::Export(const wchar_t* path, bool csv, const ExportChoices& choices)
{
    return csv ? WriteTable(path, L',', true, choices) : WriteTable(path, L'\t', false, choices);
}

// With 125.5 seconds and a tick of 0.00002 the figures come to 2 + 5 + 1 = 8, and the text is
// still "125.5". An unknown tick falls back to six figures.
std::wstring TableViewData::SecondsToResolve(double seconds, double tickSeconds)
{
    if (!std::isfinite(seconds))
        return {};
    if (seconds == 0.0)
        return L"0";
    // The figures that tell a tick apart, at least six; no trailing zeros.
    const int32_t figures = std::clamp(FiguresToResolve(std::fabs(seconds), tickSeconds), 6, 15);
    wchar_t text[64];
    std::swprintf(text, std::size(text), L"%.*g", static_cast<int>(figures), seconds);
    return text;
}

int32_t TableViewData::FiguresToResolve(double largest, double resolution)
{
    // The negated comparisons also catch NaN, which would pass a test for <= 0.
    if (!(largest > 0.0) || !(resolution > 0.0) || !std::isfinite(largest) || !std::isfinite(resolution))
        return 1;
    // The leading digit's power of ten, and the finest power of ten not above the resolution.
    const int lead = static_cast<int>(std::floor(std::log10(largest)));
    const int last = static_cast<int>(std::floor(std::log10(resolution)));
    // A largest value of 350 at a resolution of 0.02 has lead 2 and last -2, hence 5 figures,
    // enough for steps of 0.01.
    return std::max(1, lead - last + 1);
}

// Builds wider formats for the time columns so that neighbouring ticks stay distinct in the file.
// Without a tick the map stays empty and the cells are written as displayed. The largest value
// decides the figures, so these columns are read through once before a row is written.
TableViewData::FormatMap TableViewData::ExportFormats(const ExportChoices& choices) const
{
    FormatMap formats;
    if (!(choices.tickSeconds > 0.0))
        return formats;
    const uint64_t events = mSource->GetEventCount();
    for (const int32_t paramId : mSource->GetDisplayedParams()) {
        const double secondsPerUnit = mSource->GetParamSecondsPerUnit(paramId);
        if (paramId == kParamCount || paramId == kParamTimeDate || !(secondsPerUnit > 0.0))
            continue;
        double largest = 0.0;
        KVT::String text;
        for (uint64_t n = 0; n < events; ++n) {
            double value = 0.0;
            mSource->GetEventValue(text, paramId, n, &value);
            if (std::isfinite(value))
                largest = std::max(largest, std::fabs(value));
        }
        ColumnFormat format = FormatIn(paramId, nullptr);
        // The tick is converted to the column's unit: 0.00002 s in a column of milliseconds is
        // 0.00002 / 0.001 = 0.02. The column's own figures are kept when they are already enough.
        const int32_t needed = FiguresToResolve(largest, choices.tickSeconds / secondsPerUnit);
        format.figures = std::clamp(std::max(format.figures, needed), kMinFigures, kMaxFigures);
        formats[paramId] = format;
    }
    return formats;
}

HRESULT TableViewData::WriteTable(const wchar_t* path, wchar_t separator, bool quote,
                                  const ExportChoices& choices)
{
    if (!path)
        return E_POINTER;
    return KVT::CallAtBoundary([&]() -> HRESULT {
        KVT::Latin1File file(path);
        if (FAILED(file.Error()))
            return file.Error();
        ComRef<IHostProgress> progress = mSource->OpenProgress(L"Exporting Table View");

        const LONG columns = mSource->CollectDisplayedParams() + 1;
        const bool withSummary = mSource->IsSummaryShown();
        const LONG mainRows = RowCount(kTableMainGrid);
        const LONG summaryRows = withSummary ? RowCount(kTableSummaryGrid) : 0;
        // The main grid has at least its heading row, so the percentage below cannot divide by
        // zero.
        const int64_t total = static_cast<int64_t>(mainRows) + summaryRows;
        // The source's unit stays what it is while the rows are written.
        const HeldUnits held(*mSource);
        // The values and their seconds per unit must belong to the same unit, so this comes after
        // the hold.
        const FormatMap formats = ExportFormats(choices);
        int64_t written = 0;
        LONG shown = -1;
        // With the record, where it starts in the file's time base (TStart counts from the start of
        // its analysed part), empty where the source does not know: the columns are the same
        // whatever was found, so that tables of several runs line up.
        auto writeRow = [&](LONG flags, LONG row) -> bool {
            if (choices.recordColumn) {
                std::wstring record, start;
                // Only the main grid names these two columns. Summary rows write both empty, which
                // keeps their cells under the right headings.
                if (flags == kTableMainGrid && row == 0) {
                    record = L"Record";
                    start = L"RecordStart (s)";
                } else if (flags == kTableMainGrid) {
                    // Row 1 is event 0, and records are numbered from 1 in the file, so record 0
                    // is written as 1.
                    const int64_t r = mSource->GetEventRecord(static_cast<uint64_t>(row) - 1);
                    if (r >= 0) {
                        record = Decimal(r + 1);
                        start = SecondsToResolve(mSource->GetRecordStartSeconds(r), choices.tickSeconds);
                    }
                }
                file.Append(record);
                file.Append(std::wstring(1, separator));
                file.Append(start);
                file.Append(std::wstring(1, separator));
            }
            KVT::String cell;
            for (LONG c = 0; c < columns; ++c) {
                // The result can be ignored: the text is emptied first, so a cell without data is
                // written empty and the row keeps its number of separators.
                CellTextIn(flags, MakeTableCell(static_cast<uint32_t>(c), static_cast<uint32_t>(row)), cell,
                           &formats);
                file.Append(quote ? KVT::QuoteDelimitedCell(cell.ToWString(), separator) : cell.ToWString());
                file.Append(c + 1 < columns ? std::wstring(1, separator) : std::wstring(L"\r\n"));
            }
            if (FAILED(file.Error()))
                return false;
            ++written;
            if (!progress)
                return true;
            // With 50 of 200 rows written this is 25. The text is sent only when the number
            // changes, while Step runs on every row so that a cancel is noticed soon.
            const LONG percent = static_cast<LONG>(written * 100 / total);
            if (percent != shown) {
                shown = percent;
                const KVT::String text((std::to_wstring(percent) + L" %").c_str());
                const OWL::TBstrHandle bstr(text.ToBSTR());
                progress->SetText(bstr.Get());
            }
            // An answer other than S_OK ends the export.
            return progress->Step(percent) == S_OK;
        };
        // A row fails through the file or through the progress display; the file's error is
        // reported first, otherwise E_ABORT.
        for (LONG row = 0; row < mainRows; ++row)
            if (!writeRow(kTableMainGrid, row))
                return FAILED(file.Error()) ? file.Error() : E_ABORT;
        if (withSummary) {
            file.Append(L"\r\n");
            for (LONG row = 0; row < summaryRows; ++row)
                if (!writeRow(kTableSummaryGrid, row))
                    return FAILED(file.Error()) ? file.Error() : E_ABORT;
        }
        // The result of closing is the export's result, so a failure at this last step still
        // reaches the caller.
        return file.Close();
    });
}

} // namespace NX
