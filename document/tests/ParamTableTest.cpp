// The parameter table's every cell, its look-ups, the units rule, the rows a channel
// calculation leaves out, and the analysis type names.
#include "base/XKVT.h"
#include "document/ExcludedRows.h"
#include "document/ParamTable.h"
#include "document/ParamUnits.h"
#include "document/tests/ParamTableRows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace NX::Doc;

namespace {

// Pins down the parameter table by comparing it with a separately kept list of rows, and then
// checks the functions that read from it. ExpectCell compares one descriptor field by field and
// serves both for filled cells and for the defaults of empty ones. The shared table is read
// through a const reference, while tests that add rows fill a table of their own, so the tests do
// not depend on their order. Unit and analysis type checks use literal expectations instead of the
// row list.
void ExpectCell(const ParamDescriptor& d, const wchar_t* shortName, const wchar_t* longName,
                const wchar_t* description, int32_t id, bool hasSettings)
{
    EXPECT_EQ(d.mShortName, shortName);
    EXPECT_EQ(d.mLongName, longName);
    EXPECT_EQ(d.mDescription, description);
    EXPECT_EQ(d.mParamId, id);
    EXPECT_EQ(d.mHasSettings, hasSettings);
}

} // namespace

TEST(ParamTable, EveryCellHoldsItsTypesParameterAndTheRestAreEmpty)
{
    const ParamTable& table = ParamTable::Shared();
    std::map<int32_t, int32_t> counts;
    for (const DocumentTests::ParamRow& r : DocumentTests::kParamRows) {
        SCOPED_TRACE(testing::Message() << "type " << r.type << " row " << r.row);
        // The tally per type later tells where that type's empty cells begin.
        ++counts[r.type];
        ExpectCell(table.GetDescriptor(r.type, r.row), r.shortName, r.longName, r.description, r.id,
                   r.hasSettings);
        // Looking the id up must lead back to the same row, so an id may not occur in an earlier
        // row of its type.
        EXPECT_EQ(table.FindRow(r.type, r.id), r.row);
    }
    // Literal totals catch a row dropped from both the table and the expected list, which would
    // otherwise still agree.
    const std::map<int32_t, int32_t> expected = {{0, 33}, {1, 22}, {2, 10}, {3, 14}, {4, 6}, {5, 18}};
    EXPECT_EQ(counts, expected);
    for (int32_t type = 0; type < kAnalysisTypeCount; ++type) {
        EXPECT_EQ(table.GetCount(type), counts[type]);
        // Starts at the first row past the filled ones: type 4 has 6 rows, so rows 6 to 58 must
        // hold the defaults.
        for (int32_t row = counts[type]; row < ParamTable::kRowCount; ++row)
            ExpectCell(table.GetDescriptor(type, row), L"", L"?", L"?", -1, false);
    }
}

TEST(ParamTable, SharedTableIsBuiltOnceAndEqualsANewBuild)
{
    const ParamTable& shared = ParamTable::Shared();
    EXPECT_EQ(&shared, &ParamTable::Shared());
    const auto built = ParamTable::Build();
    for (int32_t type = 0; type < kAnalysisTypeCount; ++type) {
        // Stops the test on a mismatch, because the row loop takes its limit from the shared table
        // for both tables.
        ASSERT_EQ(built->GetCount(type), shared.GetCount(type));
        for (int32_t row = 0; row < shared.GetCount(type); ++row)
            EXPECT_EQ(built->GetDescriptor(type, row).mDescription,
                      shared.GetDescriptor(type, row).mDescription);
    }
}

TEST(ParamTable, LookUpsOutsideTheTable)
{
    const ParamTable& table = ParamTable::Shared();
    EXPECT_EQ(table.FindRow(4, 0), 0);
    EXPECT_EQ(table.FindRow(4, 2), -1); // Population Spike has no baseline
    EXPECT_EQ(table.FindRow(6, 0), -1);
    EXPECT_EQ(table.FindRow(-1, 0), -1);
    EXPECT_EQ(table.FindRow(0, -1), -1); // empty cells hold -1 but lie past the count
    // The second argument is a parameter id, not a row, and a name depends on the type too: id 2
    // is RMP for type 1 but Baseline for type 0.
    EXPECT_EQ(table.GetShortName(1, 2), L"RMP");
    EXPECT_EQ(table.GetShortName(0, 2), L"Baseline");
    EXPECT_EQ(table.GetShortName(4, 9), L"?");
    EXPECT_EQ(table.GetShortName(7, 0), L"?");
    EXPECT_EQ(table.GetShortName(0, 56), L"PeakArea");
    EXPECT_EQ(table.GetShortName(2, 56), L"PeakArea");
    EXPECT_EQ(table.GetShortName(3, 56), L"ResponseArea");
    EXPECT_EQ(table.GetCount(6), 0);
    // Rows run from 0 to 58, so 59 is the first one past the end; it answers with an empty
    // descriptor.
    EXPECT_EQ(table.GetDescriptor(0, 59).mParamId, -1);
    EXPECT_EQ(table.GetDescriptor(-1, 0).mParamId, -1);
}

TEST(ParamTable, AddRefusesAFullColumnAndAnUnknownType)
{
    ParamTable table;
    // Each id equals its row, so finding id 58 at row 58 afterwards shows that the refused
    // additions left the last cell alone.
    for (int32_t i = 0; i < ParamTable::kRowCount; ++i)
        table.Add(kSynaptic, {L"P", L"P", L"P", i, false});
    EXPECT_EQ(table.GetCount(kSynaptic), 59);
    EXPECT_THROW(table.Add(kSynaptic, {}), XKVT);
    EXPECT_THROW(table.Add(6, {}), XKVT);
    EXPECT_THROW(table.Add(-1, {}), XKVT);
    EXPECT_EQ(table.GetCount(kSynaptic), 59);
    EXPECT_EQ(table.FindRow(kSynaptic, 58), 58);
}

TEST(ParamUnits, EveryIdOverAMilliVoltSourceAnEmptyOneAndABlankOne)
{
    using KVT::PrefixedUnit;
    const auto unit = [](const wchar_t* text, wchar_t prefix) {
        return PrefixedUnit::FromLetter(text, prefix);
    };
    // Ids that follow the same units rule share a case, with the result expected for three source
    // units.
    struct UnitCase
    {
        std::vector<int32_t> ids;
        PrefixedUnit overMilliVolt; // source V with prefix m
        PrefixedUnit overEmpty;     // source without text, prefix k
        PrefixedUnit overBlank;     // source " ", prefix k
    };
    // Ids that pass the source unit through keep a blank text as it is, while those that append to
    // it drop the blank: " " gives "/s", not " /s". The ids -1 and 59 lie just outside the range
    // and give "?" with the source's prefix.
    const UnitCase cases[] = {
        {{0, 32, 33, 57}, unit(L"s", 0), unit(L"s", 0), unit(L"s", 0)},
        {{1, 58}, unit(L"", 0), unit(L"", 0), unit(L"", 0)},
        {{2, 4, 5, 15, 16, 21, 44, 45, 46, 49}, unit(L"V", L'm'), unit(L"", L'k'), unit(L" ", L'k')},
        {{10, 50, 54, 56}, unit(L"V.s", L'm'), unit(L"\u00B7s", L'k'), unit(L"\u00B7s", L'k')},
        {{11, 12, 19, 20, 48, 52}, unit(L"V/s", L'm'), unit(L"/s", L'k'), unit(L"/s", L'k')},
        {{6, 7, 8, 22, -1, 59}, unit(L"?", L'm'), unit(L"?", L'k'), unit(L"?", L'k')},
        {{3,  9,  13, 14, 17, 18, 23, 24, 25, 26, 27, 28, 29, 30, 31,
          34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 47, 51, 53, 55},
         unit(L"s", L'm'),
         unit(L"s", L'm'),
         unit(L"s", L'm')},
    };
    int32_t covered = 0;
    for (const UnitCase& c : cases)
        for (int32_t id : c.ids) {
            SCOPED_TRACE(id);
            // Leaves out -1 and 59, so the sum counts the ids 0 to 58; one missing from the cases
            // would leave it at 58.
            covered += id >= 0 && id <= 58;
            EXPECT_EQ(GetParamUnits(unit(L"V", L'm'), id), c.overMilliVolt);
            EXPECT_EQ(GetParamUnits(unit(L"", L'k'), id), c.overEmpty);
            EXPECT_EQ(GetParamUnits(unit(L" ", L'k'), id), c.overBlank);
        }
    EXPECT_EQ(covered, 59);
    EXPECT_EQ(GetParamUnits(unit(L"V", L'm'), 10).GetText(), L"mV.s");
}

TEST(ExcludedRows, TheTimeAndDateRowOfEachType)
{
    const ParamTable& table = ParamTable::Shared();
    // In types 0 to 5 the row left out is the last filled one, such as row 32 of 33 for type 0;
    // unknown types leave out nothing.
    const std::map<int32_t, std::vector<int32_t>> expected = {{0, {32}}, {1, {21}}, {2, {9}}, {3, {13}},
                                                              {4, {5}},  {5, {17}}, {6, {}},  {-1, {}}};
    // The record only carries the dialog's document along.
    int documentStandIn = 0;
    auto* document = reinterpret_cast<NXDoc*>(&documentStandIn);
    for (const auto& [type, rows] : expected) {
        const NX::ChanCalc::ExcludedRows excluded(table, type, document);
        EXPECT_EQ(excluded.mAnalysisType, type);
        EXPECT_EQ(excluded.mRows, rows) << type;
        EXPECT_EQ(excluded.mDocument, document);
        // The emptiness test must come first, since front() on an empty vector is undefined.
        for (int32_t row = 0; row < ParamTable::kRowCount; ++row)
            EXPECT_EQ(excluded.IsExcluded(row), !rows.empty() && row == rows.front());
    }

    // More than one row of the parameter are all left out, in ascending order.
    ParamTable twice;
    // Id 58 lands in rows 0 and 2, with id 0 between them in row 1.
    for (int32_t id : {58, 0, 58})
        twice.Add(kSynaptic, {L"P", L"P", L"P", id, false});
    EXPECT_EQ(NX::ChanCalc::ExcludedRows(twice, kSynaptic).mRows, (std::vector<int32_t>{0, 2}));
}

TEST(AnalysisTypes, NamesAndComboOrder)
{
    const wchar_t* const names[] = {
        L"General - Unstimulated", L"Cardiac Action Potential", L"Synaptic",
        L"Evoked Response",        L"Population Spike",         L"Action Potential"};
    for (int32_t type = 0; type < 6; ++type)
        EXPECT_EQ(GetAnalysisTypeName(type), names[type]);
    EXPECT_EQ(GetAnalysisTypeName(6), L"???");
    EXPECT_EQ(GetAnalysisTypeName(-1), L"???");

    // The combo lists General, Evoked Response, Population Spike, Synaptic, Action Potential,
    // Cardiac Action Potential.
    const int32_t comboOrder[] = {0, 3, 4, 2, 5, 1};
    // Checks both directions at once: position 1 shows type 3, so type 3 must map back to position
    // 1.
    for (int32_t position = 0; position < 6; ++position) {
        EXPECT_EQ(ComboIndexToAnalysisType(position), comboOrder[position]);
        EXPECT_EQ(AnalysisTypeToComboIndex(comboOrder[position]), position);
    }
    for (int32_t type = 0; type < 6; ++type)
        EXPECT_EQ(ComboIndexToAnalysisType(AnalysisTypeToComboIndex(type)), type);
    for (int32_t outside : {6, 7, -1})
        EXPECT_EQ(AnalysisTypeToComboIndex(outside), -1);
    for (int32_t outside : {6, -1})
        EXPECT_EQ(ComboIndexToAnalysisType(outside), -1);
}
