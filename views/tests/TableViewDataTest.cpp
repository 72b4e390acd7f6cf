// The Table View's data over scripted events: number texts, both grids' texts and styles,
// the summary, the column-format block and the text and CSV exports.
#include "views/TableViewData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using NX::TableViewData;
// The same not-a-number serves as event data and as formatter input. It equals nothing, itself
// included, so results that should be NaN are checked with std::isnan or through the text they
// give.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Events as a table of values per parameter; parameter 58 gives texts.
struct Script
{
    // Column order of the grids: params[0] is column 1, because column 0 holds the row numbers. A
    // change reaches the data at the next CollectDisplayedParams.
    std::vector<int32_t> params;
    std::map<int32_t, std::wstring> headings;
    std::map<int32_t, std::vector<double>> values;
    std::vector<std::wstring> times;
    // Kept apart from the sizes of the value vectors: lowering it hides events that still have
    // values, while raising it past those vectors makes their at() throw.
    uint64_t events = 0;
    bool summary = false;
    bool withProgress = true;
    // The lowest percentage that Step answers as cancelled. Steps end at 100, so 101 lets an
    // export run through.
    LONG cancelAt = 101;
    std::vector<int64_t> records;             // by event
    std::map<int32_t, double> secondsPerUnit; // the time parameters
    int holds = 0;                            // HoldSourceUnits(true) less (false)
    int valuesWhileHeld = 0;
    std::vector<std::wstring> progressTexts;
    std::vector<LONG> steps;
    int collects = 0;
};

// Writes what it is told into the Script, not into itself, because it deletes itself with its last
// reference, and the tests look at the steps and texts after that.
class ScriptedProgress final : public IHostProgress
{
public:
    explicit ScriptedProgress(Script& script) : mScript(script) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    // The count is copied before the delete, since mRefs is gone with the object when the value is
    // returned.
    ULONG STDMETHODCALLTYPE Release() override
    {
        const ULONG left = --mRefs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT STDMETHODCALLTYPE Open(LONG, BSTR, BSTR, BSTR, LONG, IHostProgress**) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Step(LONG percent) override
    {
        mScript.steps.push_back(percent);
        // S_FALSE is the user's cancel. It is a success code, so a caller testing with FAILED()
        // would miss it.
        return percent >= mScript.cancelAt ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetText(BSTR text) override
    {
        // A null BSTR is recorded as empty text, because a std::wstring cannot be built from a
        // null pointer.
        mScript.progressTexts.push_back(text ? text : L"");
        return S_OK;
    }

private:
    Script& mScript;
    ULONG mRefs = 1;
};

// Reads the Script by reference, so a test can change values, headings or settings after the data
// is made and see the change at the next read. The displayed list is the exception: it is a copy
// taken on collection.
class ScriptedSource : public NX::TableViewSource
{
public:
    explicit ScriptedSource(Script& script) : mScript(script) {}
    int32_t CollectDisplayedParams() override
    {
        ++mScript.collects;
        // The copy keeps the interface's rule that GetDisplayedParams gives the list as last
        // built, even when the script's own list has changed since.
        mShown = mScript.params;
        return static_cast<int32_t>(mShown.size());
    }
    const std::vector<int32_t>& GetDisplayedParams() const override { return mShown; }
    uint64_t GetEventCount() const override { return mScript.events; }
    void GetEventValue(KVT::String& text, int32_t paramId, uint64_t n, double* value) const override
    {
        text = KVT::String();
        if (paramId == TableViewData::kParamTimeDate) {
            text = KVT::String(mScript.times.at(n).c_str());
            // Leaves before value is written: TimeDate has a text and no number, so the caller's
            // double stays as it was.
            return;
        }
        *value = mScript.values.at(paramId).at(n);
        // Counts number reads made between HoldSourceUnits(true) and (false). TimeDate reads have
        // returned above and are not counted.
        if (mScript.holds > 0)
            ++mScript.valuesWhileHeld;
    }
    void GetParamHeading(KVT::String& text, int32_t paramId) const override
    {
        text = KVT::String(mScript.headings.at(paramId).c_str());
    }
    bool IsSummaryShown() const override { return mScript.summary; }
    ComRef<IHostProgress> OpenProgress(const wchar_t*) override
    {
        if (!mScript.withProgress)
            return {};
        return ComRef<IHostProgress>::Adopt(new ScriptedProgress(mScript));
    }

    int64_t GetEventRecord(uint64_t n) const override
    {
        // An event without a scripted record answers -1, the interface's sign for no record.
        return n < mScript.records.size() ? mScript.records[n] : -1;
    }
    double GetParamSecondsPerUnit(int32_t paramId) const override
    {
        const auto found = mScript.secondsPerUnit.find(paramId);
        // 0 marks a parameter that is not a time, so columns missing from secondsPerUnit keep
        // their own figures in a batch export.
        return found == mScript.secondsPerUnit.end() ? 0.0 : found->second;
    }
    void HoldSourceUnits(bool hold) override { mScript.holds += hold ? 1 : -1; }

private:
    Script& mScript;
    std::vector<int32_t> mShown;
};

// The data as the document holds it: one reference.
ComRef<TableViewData> MakeData(Script& script)
{
    // The source inside keeps a reference to script, so the script must outlive the data returned
    // here.
    return ComRef<TableViewData>::Adopt(new TableViewData(std::make_unique<ScriptedSource>(script)));
}

// Height (mV), Count, TimeDate and an all-NaN Tau over three events.
Script ThreeEvents()
{
    // The Height values cover three number forms at four figures: 12.50 with a padded zero,
    // 0.0001235 in fixed notation and 1.235e5 with an exponent. Column 1 is Height, 2 Count, 3
    // TimeDate and 4 Tau.
    Script s;
    s.params = {4, 1, 58, 6};
    s.headings = {{4, L"Height (mV)"}, {1, L"Count"}, {58, L"TimeDate"}, {6, L"Tau (ms)"}};
    s.values[4] = {12.5, 0.000123456, 123456.0};
    s.values[1] = {1.0, 2.0, 3.0};
    // Infinity stands beside the NaNs because both count as no value: they show as a space and
    // stay out of the summary.
    s.values[6] = {kNaN, kNaN, std::numeric_limits<double>::infinity()};
    s.times = {L"10:00:00.100", L"10:00:00.200", L"10:00:00.300"};
    s.events = 3;
    return s;
}

std::wstring Text(TableViewData& data, LONG flags, uint32_t column, uint32_t row, HRESULT* result = nullptr)
{
    IAutoKVTString* text = nullptr;
    const HRESULT hr = data.GetCellText(flags, MakeTableCell(column, row), &text);
    if (result)
        *result = hr;
    if (!text)
        return L"<none>";
    // The string handed out belongs to the caller, so its characters are taken into a std::wstring
    // before the reference is released.
    std::wstring value = KVT::String(text).ToWString();
    text->Release();
    return value;
}

// Reads a whole grid as rows of texts. The column count is asked for first, which has the source
// rebuild the displayed list, so the cells are read against the current columns. If a count fails,
// the zero set here leaves the grid empty.
std::vector<std::vector<std::wstring>> Grid(TableViewData& data, LONG flags)
{
    LONG columns = 0, rows = 0;
    EXPECT_EQ(S_OK, data.GetColumnCount(flags, &columns));
    EXPECT_EQ(S_OK, data.GetRowCount(flags, &rows));
    std::vector<std::vector<std::wstring>> grid;
    for (LONG r = 0; r < rows; ++r) {
        grid.emplace_back();
        for (LONG c = 0; c < columns; ++c)
            grid.back().push_back(Text(data, flags, static_cast<uint32_t>(c), static_cast<uint32_t>(r)));
    }
    return grid;
}

// Binary mode keeps "\r\n" as the two bytes on disk, so line ends are compared too. A file that
// cannot be opened gives an empty string.
std::string FileBytes(const std::wstring& path)
{
    std::ifstream in(path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::wstring TempPath(const wchar_t* name)
{
    // GetTempPathW ends the folder with a backslash, so the name is appended directly.
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    return std::wstring(folder) + name;
}

bool Exists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

TEST(TableViewData, NumbersAreWrittenWithTheirSignificantFigures)
{
    struct Case
    {
        double value;
        int32_t figures;
        int32_t paramId;
        const wchar_t* text;
    };
    // Fixed notation holds while the decimal exponent is at least -4 and below the number of
    // figures. 0.000123456 has exponent -4 and stays fixed; 123456 has exponent 5, not below 4,
    // and becomes 1.235e5. Trailing zeros are kept, so 12.5 reads 12.50.
    const Case cases[] = {
        {12.5, 4, 4, L"12.50"},
        {1234, 4, 4, L"1234"},
        {0.000123456, 4, 4, L"0.0001235"},
        {123456, 4, 4, L"1.235e5"},
        {1.5, 4, 4, L"1.500"},
        {-0.5, 4, 4, L"-0.5000"},
        {1e-7, 4, 4, L"1.000e-7"},
        {1e20, 4, 4, L"1.000e20"},
        {0.04, 1, 4, L"0.04"},
        {7, 1, 4, L"7"},
        {1.0 / 3.0, 10, 4, L"0.3333333333"},
        // A stored format beyond what the dialog allows formats at its nearest bound.
        {1.0 / 3.0, 2147483647, 4, L"0.3333333333"},
        {1.0 / 3.0, 0, 4, L"0.3"},
        {1.0 / 3.0, -5, 4, L"0.3"},
        {kNaN, 4, 4, L" "},
        {std::numeric_limits<double>::infinity(), 4, 4, L" "},
        {-std::numeric_limits<double>::infinity(), 4, 1, L" "},
        // Count and TimeDate: integers, half away from zero, held to 32 bits.
        {2.5, 4, 1, L"3"},
        {-2.5, 4, 1, L"-3"},
        {2.4, 10, 58, L"2"},
        {1e12, 4, 1, L"2147483647"},
        {-1e12, 4, 58, L"-2147483648"},
    };
    // The braces build a format entry of figures and parameter. For parameters 1 and 58 the
    // figures have no effect, as 2.4 at 10 figures gives "2"; a value that is not finite gives a
    // space even there.
    for (const Case& c : cases)
        EXPECT_EQ(c.text, TableViewData::FormatValue({c.figures, c.paramId}, c.value))
            << c.value << " at " << c.figures;

    // A zero exponent goes; text that is not a number stays as it is.
    EXPECT_EQ(L"1.5", TableViewData::ShortenExponent(L"1.5e+00"));
    // Leading zeros of the exponent go but its minus stays, while a plus is dropped.
    EXPECT_EQ(L"-2.0e-12", TableViewData::ShortenExponent(L"-2.0e-012"));
    EXPECT_EQ(L"abc", TableViewData::ShortenExponent(L"abc"));
    EXPECT_EQ(L"7", TableViewData::ShortenExponent(L"7"));
}

TEST(TableViewData, ShortenExponentDoesWhatItsExpressionSays)
{
    // Every text of up to six characters from the characters that matter, against the
    // expression itself.
    const std::wregex pattern(L"(-?\\d*\\.\\d+)(e(?:\\+|-))?0*(\\d*)", std::regex::ECMAScript);
    // Group 1 is the number, group 2 the "e" with its sign, group 3 the exponent's digits after
    // leading zeros. "1.5e+00" leaves group 3 empty and gives "1.5"; "1.5e+05" gives "1.5e5". An
    // "e" without a sign does not match, so "1.5e5" comes back unchanged.
    auto byExpression = [&](const std::wstring& text) {
        std::wsmatch match;
        if (!std::regex_match(text, match, pattern))
            return text;
        std::wstring result = match[1].str();
        if (match[3].length() > 0)
            result += (match[2].str() == L"e-" ? L"e-" : L"e") + match[3].str();
        return result;
    };
    // Zero and five stand for the two kinds of digit that matter: one that can be stripped as a
    // leading zero and one that cannot.
    const std::wstring alphabet = L"-.e+05";
    std::vector<std::wstring> texts = {L""};
    size_t checked = 0;
    for (size_t length = 1; length <= 6; ++length) {
        // Appends each of the six characters to the texts of the previous length, so a round holds
        // 6^length texts, 46,656 in the last.
        std::vector<std::wstring> longer;
        for (const std::wstring& t : texts)
            for (wchar_t c : alphabet)
                longer.push_back(t + c);
        texts.swap(longer);
        for (const std::wstring& t : texts) {
            // ASSERT ends the test at the first difference, which avoids thousands of failure
            // messages from one mistake.
            ASSERT_EQ(byExpression(t), TableViewData::ShortenExponent(t)) << testing::PrintToString(t);
            ++checked;
        }
    }
    // Lengths 1 to 6 give 6 + 36 + 216 + 1296 + 7776 + 46656 = 55,986 texts. The bound catches
    // loops that would pass by checking next to nothing.
    EXPECT_GT(checked, 50000u);
}

TEST(TableViewData, GridsShowTheEventsAndTheirSummary)
{
    Script script = ThreeEvents();
    ComRef<TableViewData> data = MakeData(script);
    // Before the first summary computation the summary columns have no text.
    HRESULT hr = S_OK;
    EXPECT_EQ(L"<none>", Text(*data.Get(), kTableSummaryGrid, 1, 1, &hr));
    EXPECT_EQ(S_FALSE, hr);

    // Row 0 holds the headings, so event n (from 0) is in row n + 1 and is numbered n + 1.
    const std::vector<std::vector<std::wstring>> main = {
        {L"", L"Height (mV)", L"Count", L"TimeDate", L"Tau (ms)"},
        {L"1", L"12.50", L"1", L"10:00:00.100", L" "},
        {L"2", L"0.0001235", L"2", L"10:00:00.200", L" "},
        {L"3", L"1.235e5", L"3", L"10:00:00.300", L" "},
    };
    EXPECT_EQ(main, Grid(*data.Get(), kTableMainGrid));

    // The Height average is (12.5 + 0.000123456 + 123456) / 3, about 41156.17, which four figures
    // show as 4.116e4.
    data->RecomputeSummary();
    // TimeDate counts every event; Tau has no finite value.
    const std::vector<std::vector<std::wstring>> summary = {
        {L"", L"Height (mV)", L"Count", L"TimeDate", L"Tau (ms)"},
        {L"Avg", L"4.116e4", L"", L"", L" "},
        {L"Min", L"0.0001235", L"", L"", L" "},
        {L"Max", L"1.235e5", L"", L"", L" "},
        {L"Count", L"3", L"3", L"3", L"0"},
    };
    EXPECT_EQ(summary, Grid(*data.Get(), kTableSummaryGrid));
    // The summary is indexed by displayed parameter, without the row-number column: entry 3 is
    // Tau, which is grid column 4. With no finite value its average is NaN, shown as a space.
    EXPECT_EQ(0, data->GetSummary()[3].count);
    EXPECT_TRUE(std::isnan(data->GetSummary()[3].average));
    // Rows beyond the statistics are empty.
    EXPECT_EQ(L"", Text(*data.Get(), kTableSummaryGrid, 0, 5));
    EXPECT_EQ(L"", Text(*data.Get(), kTableSummaryGrid, 1, 5));

    // The displayed list shrank: cells past it have no text, in both grids.
    script.params = {4};
    LONG columns = 0;
    // This call makes the source collect the shortened list; until then GetDisplayedParams still
    // answers with four parameters.
    ASSERT_EQ(S_OK, data->GetColumnCount(0, &columns));
    EXPECT_EQ(2, columns);
    for (LONG flags : {kTableMainGrid, kTableSummaryGrid}) {
        EXPECT_EQ(L"<none>", Text(*data.Get(), flags, 2, 1, &hr));
        EXPECT_EQ(S_FALSE, hr);
        // The largest 32-bit column number must be refused as well. A bounds check that added one
        // to it would wrap to 0 and let it pass.
        EXPECT_EQ(L"<none>", Text(*data.Get(), flags, 0xFFFFFFFFu, 0, &hr));
        EXPECT_EQ(S_FALSE, hr);
    }
    // A row past the events has nothing either.
    EXPECT_EQ(L"<none>", Text(*data.Get(), kTableMainGrid, 1, 4, &hr));
    // Three events fill rows 1 to 3 under the heading, so row 4 is the first one past them.
    EXPECT_EQ(S_FALSE, hr);
    // The figures of a column follow its format entry.
    data->FindColumnFormat(4).figures = 2;
    // FindColumnFormat hands out the stored entry itself, so the new figures apply to the next
    // text: 0.000123456 at two figures is 0.00012.
    EXPECT_EQ(L"0.00012", Text(*data.Get(), kTableMainGrid, 1, 2));
}

TEST(TableViewData, NoEventsLeaveOnlyTheHeaderRows)
{
    Script script = ThreeEvents();
    // The values stay in the script; the event count alone decides that there are no rows.
    script.events = 0;
    ComRef<TableViewData> data = MakeData(script);
    data->RecomputeSummary();
    LONG rows = 0, columns = 0;
    ASSERT_EQ(S_OK, data->GetRowCount(kTableMainGrid, &rows));
    EXPECT_EQ(1, rows);
    ASSERT_EQ(S_OK, data->GetRowCount(kTableSummaryGrid, &rows));
    // Without events the summary grid drops its four statistics rows as well and keeps the
    // heading.
    EXPECT_EQ(1, rows);
    ASSERT_EQ(S_OK, data->GetColumnCount(0, &columns));
    EXPECT_EQ(5, columns);
    // Cells of the hidden statistics rows still answer when asked directly: the count is 0 and the
    // average a space.
    EXPECT_EQ(L"0", Text(*data.Get(), kTableSummaryGrid, 2, 4));
    EXPECT_EQ(L" ", Text(*data.Get(), kTableSummaryGrid, 1, 1));
}

TEST(TableViewData, StylesTitlesAndInterfaces)
{
    Script script = ThreeEvents();
    ComRef<TableViewData> data = MakeData(script);
    struct Case
    {
        uint32_t column, row;
        LONG style;
    };
    // The heading row has 16 and the row-number column 32; the corner belongs to both and has 48,
    // their sum. Rows 7 and 9 lie past the three events, yet their style is still given.
    const Case cases[] = {{1, 0, 16}, {3, 0, 16}, {1, 1, 0}, {4, 9, 0}, {0, 1, 32}, {0, 7, 32}, {0, 0, 48}};
    for (LONG flags : {kTableMainGrid, kTableSummaryGrid})
        for (const Case& c : cases) {
            LONG style = -1;
            EXPECT_EQ(S_OK, data->GetCellStyle(flags, MakeTableCell(c.column, c.row), &style));
            EXPECT_EQ(c.style, style) << c.column << "," << c.row;
        }
    IAutoKVTString* text = nullptr;
    ASSERT_EQ(S_OK, data->GetTitle(0, &text));
    EXPECT_EQ(L"Norvex", KVT::String(text).ToWString());
    text->Release();
    ASSERT_EQ(S_OK, data->GetLongTitle(0, &text));
    EXPECT_EQ(L"Norvex Table View", KVT::String(text).ToWString());
    text->Release();

    ComRef<ITableStoredRowInfo> rows;
    ASSERT_EQ(S_OK, data->QueryInterface(IID_ITableStoredRowInfo, rows.OutVoid()));
    LONG count = 0;
    EXPECT_EQ(S_OK, rows->GetRowCount(kTableSummaryGrid, &count));
    // One heading row and four statistics, although RecomputeSummary has not been called: the row
    // count depends on there being events, not on computed figures.
    EXPECT_EQ(5, count);
    ComRef<ITableDataManager> back;
    ASSERT_EQ(S_OK, rows->QueryInterface(IID_ITableDataManager, back.OutVoid()));
    EXPECT_EQ(static_cast<ITableDataManager*>(data.Get()), back.Get());
    ComRef<IUnknown> unknown;
    EXPECT_EQ(S_OK, rows->QueryInterface(IID_IUnknown, unknown.OutVoid()));
    // COM identity requires the same IUnknown pointer whichever interface is asked. The cast goes
    // through ITableDataManager to name the one that is expected.
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<ITableDataManager*>(data.Get())), unknown.Get());
    // Starts as a non-null pointer, so the null check below proves that a refused QueryInterface
    // clears its output.
    void* none = reinterpret_cast<void*>(1);
    EXPECT_EQ(E_NOINTERFACE, data->QueryInterface(IID_IHostProgress, &none));
    EXPECT_EQ(nullptr, none);
}

std::string FormatBlock(TableViewData& data)
{
    std::stringbuf buffer;
    KVT::BinOStream out(&buffer);
    EXPECT_TRUE(data.SaveColumnFormats(out));
    return buffer.str();
}

// Appends the raw four bytes of each number in the machine's own byte order, the form in which the
// block's words are compared and read back.
std::string Words(std::initializer_list<int32_t> words)
{
    std::string bytes;
    for (int32_t w : words)
        bytes.append(reinterpret_cast<const char*>(&w), 4);
    return bytes;
}

TEST(TableViewData, ColumnFormatBlockRoundTrips)
{
    Script script = ThreeEvents();
    ComRef<TableViewData> data = MakeData(script);
    // With no entries the block is just its end mark, two words of -1.
    EXPECT_EQ(Words({-1, -1}), FormatBlock(*data.Get()));
    data->FindColumnFormat(3).figures = 6;
    // Called for its side effect: looking up a parameter without an entry adds one with the
    // default of 4 figures, which the block below then contains.
    data->FindColumnFormat(58);
    // An entry is four words, the parameter, 1, the figures and the parameter again, and the end
    // mark follows the last entry.
    const std::string block = Words({3, 1, 6, 3, 58, 1, 4, 58, -1, -1});
    EXPECT_EQ(block, FormatBlock(*data.Get()));

    {
        Script other = ThreeEvents();
        ComRef<TableViewData> loaded = MakeData(other);
        std::stringbuf buffer(block);
        KVT::BinIStream in(&buffer);
        ASSERT_TRUE(loaded->LoadColumnFormats(in));
        EXPECT_EQ(block, FormatBlock(*loaded.Get()));
    }
    // Stored values are kept as they are; formatting holds them to 10 figures.
    {
        Script other = ThreeEvents();
        ComRef<TableViewData> loaded = MakeData(other);
        const std::string huge = Words({4, 1, 2147483647, 4, -1, -1});
        std::stringbuf buffer(huge);
        KVT::BinIStream in(&buffer);
        ASSERT_TRUE(loaded->LoadColumnFormats(in));
        EXPECT_EQ(huge, FormatBlock(*loaded.Get()));
        other.values[4][0] = 1.0 / 3.0;
        LONG columns = 0;
        ASSERT_EQ(S_OK, loaded->GetColumnCount(0, &columns));
        EXPECT_EQ(L"0.3333333333", Text(*loaded.Get(), kTableMainGrid, 1, 1));
    }
    // Truncated blocks: false, without hanging; the entries before the cut stay.
    const std::string cuts[] = {
        Words({3, 1}), Words({3, 1, 6, 3}), Words({3, 1, 6, 3, -1}), Words({3, 1, 6, 3, -1, 0}), "",
        Words({-1})};
    // The cuts fall inside an entry, after a whole entry, inside the end mark and before anything
    // at all. One block has -1 followed by 0, which is refused because the end mark needs both
    // words to be -1.
    for (const std::string& cut : cuts) {
        Script other = ThreeEvents();
        ComRef<TableViewData> loaded = MakeData(other);
        std::stringbuf buffer(cut);
        KVT::BinIStream in(&buffer);
        EXPECT_FALSE(loaded->LoadColumnFormats(in)) << cut.size();
        // Sixteen bytes are one whole entry of four words. It remains in the formats even though
        // the load as a whole answers false.
        if (cut.size() >= 16) {
            EXPECT_EQ(6, loaded->GetColumnFormats().at(3).figures);
        }
    }
}

TEST(TableViewData, TextExportIsByteForByte)
{
    Script script;
    script.params = {4, 1};
    // Latin-1 stays one byte; a character beyond it becomes "?".
    script.headings = {{4, L"Höhe (µV)"}, {1, L"Count \u03A9"}};
    script.values[4] = {1.5, -0.25};
    script.values[1] = {1, 2};
    script.events = 2;
    script.summary = true;
    ComRef<TableViewData> data = MakeData(script);
    // Must come before the export: until the summary is computed its columns have no text to
    // write.
    data->RecomputeSummary();
    const std::wstring path = TempPath(L"norvex-tableview-export.txt");
    ASSERT_EQ(S_OK, data->ExportText(path.c_str()));
    const std::string expected = "\tH\xF6he (\xB5V)\tCount ?\r\n"
                                 "1\t1.500\t1\r\n"
                                 "2\t-0.2500\t2\r\n"
                                 "\r\n"
                                 "\tH\xF6he (\xB5V)\tCount ?\r\n"
                                 "Avg\t0.6250\t\r\n"
                                 "Min\t-0.2500\t\r\n"
                                 "Max\t1.500\t\r\n"
                                 "Count\t2\t2\r\n";
    EXPECT_EQ(expected, FileBytes(path));
    // 3 + 5 rows: a text at each new percentage, a step after every row.
    EXPECT_EQ((std::vector<LONG>{12, 25, 37, 50, 62, 75, 87, 100}), script.steps);
    // The percentage is cut to a whole number: the first of eight rows is 12.5 percent and shows
    // as 12.
    EXPECT_EQ(L"12 %", script.progressTexts.front());
    EXPECT_EQ(8u, script.progressTexts.size());

    // CSV: the same cells, quoted where they must be.
    script.headings[4] = L"Height, \"peak\" (mV)";
    ASSERT_EQ(S_OK, data->ExportCSV(path.c_str()));
    // Position 0 means that the file starts with this text, so the earlier export was replaced. A
    // comma or quote in a cell puts it in quotes, and inner quotes are doubled.
    EXPECT_EQ(0u, FileBytes(path).find(",\"Height, \"\"peak\"\" (mV)\",Count ?\r\n1,1.500,1\r\n"));

    // Without the summary the file ends with the last event; without a progress display it is
    // still written.
    script.summary = false;
    script.withProgress = false;
    script.headings[4] = L"H";
    ASSERT_EQ(S_OK, data->ExportText(path.c_str()));
    EXPECT_EQ("\tH\tCount ?\r\n1\t1.500\t1\r\n2\t-0.2500\t2\r\n", FileBytes(path));
    DeleteFileW(path.c_str());
}

TEST(TableViewData, BatchExportTellsRecordsAndResolvesTicksInTimeColumns)
{
    // TStart (s) up to almost 600 s, TimeToPeak (ms), Height (mV), Count, over events in two
    // records sampled at 20 kHz.
    Script script;
    script.params = {0, 3, 4, 1};
    script.headings = {{0, L"TStart (s)"}, {3, L"TimeToPeak (ms)"}, {4, L"Height (mV)"}, {1, L"Count"}};
    script.values[0] = {0.0123456, 599.99955, 12.34565};
    script.values[3] = {0.35, 0.4, 12.25};
    // 100.25 and 98.125 are exact in binary and lie halfway at four figures; the expected texts
    // take the even digit, 100.2 and 98.12.
    script.values[4] = {100.25, 99.5, 98.125};
    script.values[1] = {1, 2, 1};
    // Height and Count are left out, so they are not times and the tick does not change their
    // figures.
    script.secondsPerUnit = {{0, 1.0}, {3, 0.001}};
    // Records count from 0 here and from 1 in the exported file, so 0, 0, 1 is written as 1, 1, 2.
    script.records = {0, 0, 1};
    script.events = 3;
    script.summary = true;
    ComRef<TableViewData> data = MakeData(script);
    data->RecomputeSummary();
    const std::wstring path = TempPath(L"norvex-tableview-batch.txt");
    TableViewData::ExportChoices choices;
    choices.recordColumn = true;
    // One tick is 50 us: 0.00005 in the TStart column's seconds and 0.05 in the TimeToPeak
    // column's milliseconds.
    choices.tickSeconds = 1.0 / 20000.0;
    ASSERT_EQ(S_OK, data->Export(path.c_str(), false, choices));
    // TStart: eight figures tell 50 us apart at 600 s; TimeToPeak (0.05 ms a tick, at most
    // 12.25 ms) keeps its four; other columns keep theirs. The records' starts are not known
    // to this source: their column stays, empty, so that the table has its one shape.
    const std::string expected =
        "Record\tRecordStart (s)\t\tTStart (s)\tTimeToPeak (ms)\tHeight (mV)\tCount\r\n"
        "1\t\t1\t0.012345600\t0.3500\t100.2\t1\r\n"
        "1\t\t2\t599.99955\t0.4000\t99.50\t2\r\n"
        "2\t\t3\t12.345650\t12.25\t98.12\t1\r\n"
        "\r\n"
        "\t\t\tTStart (s)\tTimeToPeak (ms)\tHeight (mV)\tCount\r\n"
        "\t\tAvg\t204.11918\t4.333\t99.29\t\r\n"
        "\t\tMin\t0.012345600\t0.3500\t98.12\t\r\n"
        "\t\tMax\t599.99955\t12.25\t100.2\t\r\n"
        "\t\tCount\t3\t3\t3\t3\r\n";
    EXPECT_EQ(expected, FileBytes(path));
    // The source's unit was held over the rows, and let go after them.
    EXPECT_EQ(0, script.holds);
    // Three event rows with four number columns need twelve reads. The bound shows that the hold
    // spans the rows without fixing the exact number of reads.
    EXPECT_GT(script.valuesWhileHeld, 9);
    // The grids and the Table View's own export keep the columns' figures.
    EXPECT_EQ(L"600.0", Text(*data.Get(), kTableMainGrid, 1, 2));
    // Default choices add no record columns and leave the figures alone, so the first TStart value
    // is back at four figures, 0.01235.
    ASSERT_EQ(S_OK, data->Export(path.c_str(), true, TableViewData::ExportChoices()));
    EXPECT_EQ(0u, FileBytes(path).find(",TStart (s),TimeToPeak (ms),Height (mV),Count\r\n1,0.01235,"));
    DeleteFileW(path.c_str());

    // The figures that tell a resolution apart at a value, and their bounds.
    EXPECT_EQ(8, TableViewData::FiguresToResolve(599.99955, 5e-5));
    // The count runs from the value's first digit to the decimal place that shows the resolution:
    // 9.5 has one digit before the point and 0.005 needs three after it, giving 4.
    EXPECT_EQ(4, TableViewData::FiguresToResolve(9.5, 0.005));
    EXPECT_EQ(1, TableViewData::FiguresToResolve(0.0, 5e-5));
    // The value lies wholly below the resolution, so counting places would give less than one
    // figure; the result is held at 1.
    EXPECT_EQ(1, TableViewData::FiguresToResolve(1e-9, 5e-5));
}

TEST(TableViewData, ExportWithoutEventsCancelledOrUnwritable)
{
    Script script = ThreeEvents();
    script.params = {4, 1};
    script.events = 0;
    script.summary = true;
    ComRef<TableViewData> data = MakeData(script);
    data->RecomputeSummary();
    const std::wstring path = TempPath(L"norvex-tableview-empty.txt");
    ASSERT_EQ(S_OK, data->ExportText(path.c_str()));
    // The blank line and the summary's heading are written even without events, but no statistics
    // rows follow, matching the grid's row count.
    EXPECT_EQ("\tHeight (mV)\tCount\r\n\r\n\tHeight (mV)\tCount\r\n", FileBytes(path));
    EXPECT_EQ((std::vector<LONG>{50, 100}), script.steps);

    // The user cancels part way: nothing of it stays, and the earlier export is as it was.
    script = ThreeEvents();
    // One heading and three events make four rows, so the steps are 25 and then 50, where the
    // cancel comes.
    script.cancelAt = 50;
    ComRef<TableViewData> cancelled = MakeData(script);
    EXPECT_EQ(E_ABORT, cancelled->ExportText(path.c_str()));
    EXPECT_EQ("\tHeight (mV)\tCount\r\n\r\n\tHeight (mV)\tCount\r\n", FileBytes(path));
    DeleteFileW(path.c_str());
    // Repeated with the earlier file deleted, to show that a cancelled export leaves no partial
    // file when there was nothing to preserve.
    EXPECT_EQ(E_ABORT, cancelled->ExportText(path.c_str()));
    EXPECT_FALSE(Exists(path));
    // No step follows the one that was answered with a cancel; 75 and 100 are not reached.
    EXPECT_EQ(50, script.steps.back());

    // A file that cannot be made is a failure, and nothing is shown.
    script = ThreeEvents();
    const std::wstring bad = TempPath(L"no-such-folder\\norvex\\export.txt");
    EXPECT_TRUE(FAILED(cancelled->ExportText(bad.c_str())));
    // The script was reset before this export, so an empty list shows that the failure came before
    // the progress made a step.
    EXPECT_TRUE(script.steps.empty());
}

} // namespace
