// The settings catalogue: a new collection's global group and a new channel group hold every
// setting in the catalogue's order, with its kind, group, types, default and range.
#include "document/NXSettingIO.h"
#include "document/ParamTable.h"
#include "document/SettingsCollection.h"
#include "document/tests/ParamTableRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

using namespace NX::Doc;

namespace {

// The largest finite double. Bounds(-kMax, kMax) expects limits that no finite value exceeds,
// which is still different from kNoRange, where the setting has no limits to compare.
constexpr double kMax = std::numeric_limits<double>::max();
using TBounds = std::optional<std::pair<double, double>>;
// An empty optional equals only another empty one, so a row with kNoRange fails if RangeOf does
// find limits.
constexpr TBounds kNoRange;

// Limits of integer and floating settings are all compared as doubles; a 32-bit limit such as
// 2147483647 is represented exactly.
constexpr TBounds Bounds(double low, double high)
{
    return std::pair(low, high);
}

// One expected setting. The place of a row in the table is part of the expectation too, because
// the tests compare by position and not by looking up the number.
struct CatalogueRow
{
    int32_t id;
    int32_t kind;
    int32_t group;
    // Type numbers that MaskOf turns into bits. An empty list, as for 1019, expects mask 0: a
    // setting that applies to no type.
    std::vector<int32_t> types;
    const wchar_t* defaultText; // classic text form
    TBounds range;
};

// Per-channel settings, then the global ones, in constructor order. The types are those whose
// expressions read the setting (the masks that the settings check follows).
const CatalogueRow kCatalogueRows[] = {
    {1005, kKindDouble, 0, {3, 4}, L"50", Bounds(0, 2e9)},
    {1003, kKindDouble, 0, {3, 4}, L"1", Bounds(0, 99999)},
    {1002, kKindDouble, 0, {3}, L"1", Bounds(0, kMax)},
    {1028, kKindDouble, 0, {4}, L"0.0005", Bounds(0, kMax)},
    {1000, kKindInt, 0, {3, 4}, L"4", Bounds(2, 5)},
    {1004, kKindDouble, 0, {3, 4}, L"10", Bounds(0, 99999)},
    {1006, kKindDouble, 1, {1, 3, 5}, L"0.03", Bounds(0, kMax)},
    {1007, kKindDouble, 1, {3, 4}, L"0", Bounds(0, 99999)},
    {1008, kKindDouble, 1, {3, 4}, L"100", Bounds(0, 99999)},
    {1009, kKindBool, 1, {1, 3}, L"t", kNoRange},
    {1010, kKindDetectionSet, 1, {0, 2}, L"", kNoRange},
    {1001, kKindDouble, 1, {1}, L"50", Bounds(0, 99999)},
    {1035, kKindDouble, 1, {5}, L"4", Bounds(0, 99999)},
    {1027, kKindDouble, 1, {3, 4}, L"10", Bounds(0, 99999)},
    {1036, kKindBool, 1, {1, 5}, L"t", kNoRange},
    {1039, kKindInt, 5, {0, 1, 2, 3, 5}, L"0", Bounds(0, 3)},
    {1040, kKindDouble, 5, {0, 1, 2, 3, 5}, L"0", Bounds(-kMax, kMax)},
    {1033, kKindInt, 5, {0, 1, 2, 3}, L"5", Bounds(5, 99)},
    {1034, kKindInt, 5, {5}, L"12", Bounds(5, 99)},
    {1041, kKindInt, 5, {0, 1, 2, 3, 5}, L"0", Bounds(0, 99)},
    {1011, kKindInt10, 2, {0, 1, 2, 3, 5}, L"40", Bounds(0, 100)},
    {1012, kKindInt10, 2, {0, 1, 2, 3, 5}, L"90", Bounds(0, 100)},
    {1013, kKindInt, 2, {0, 1, 2, 3, 5}, L"50", Bounds(0, 100)},
    {1014, kKindDouble, 2, {0, 1, 2, 3, 5}, L"5", Bounds(0, 99999)},
    {1015, kKindDouble, 2, {0, 1, 2, 3, 5}, L"5", Bounds(0, 99999)},
    {1016, kKindDouble, 2, {0, 1, 2, 3, 5}, L"10", Bounds(0, 99999)},
    {1017, kKindInt, 2, {0, 1, 2, 3, 5}, L"10", Bounds(0, 100)},
    {1018, kKindInt, 2, {0, 1, 2, 3, 5}, L"90", Bounds(0, 100)},
    {1019, kKindBool, 2, {}, L"t", kNoRange},
    {1037, kKindInt, 2, {0, 1, 2, 3, 5}, L"1", Bounds(0, 3)},
    {1038, kKindDouble, 2, {0, 1, 2, 3, 5}, L"0", Bounds(-kMax, kMax)},
    {1020, kKindDouble, 2, {0, 1, 2, 3, 4, 5}, L"10", Bounds(0, 99999)},
    {1021, kKindDouble, 2, {0, 1, 2, 3, 4, 5}, L"11", Bounds(0, 99999)},
    {1022, kKindDouble, 2, {0, 1, 2, 3, 4, 5}, L"10", Bounds(0, 99999)},
    {1023, kKindDouble, 2, {4}, L"10", Bounds(0, 99999)},
    {1024, kKindDouble, 2, {4}, L"20", Bounds(0, 99999)},
    {1025, kKindInt, 2, {0, 1, 2, 3, 5}, L"30", Bounds(0, 100)},
    {1026, kKindDouble, 2, {0, 1, 2, 3, 5}, L"5", Bounds(0, 99999)},
    {1029, kKindInt, 2, {0, 1, 2, 3, 5}, L"50", Bounds(0, 100)},
    {1030, kKindInt, 2, {0, 1, 2, 3, 5}, L"0", Bounds(0, 100)},
    {1031, kKindInt, 2, {0, 1, 2, 3, 5}, L"5", Bounds(0, 99999)},
    {1032, kKindDouble, 2, {0, 1, 2, 3, 5}, L"4", Bounds(0.1, 100)},
    {2000, kKindInt, 4, {0, 1, 2, 3, 4, 5}, L"0", Bounds(0, 6)},
    {2001, kKindLong, 4, {0, 1, 2, 3, 4, 5}, L"0", Bounds(0, 32)},
    {2023, kKindLong, 4, {0, 1, 2, 3, 4, 5}, L"-1", Bounds(-1, 2147483647)},
    {2024, kKindLong, 4, {0, 1, 2, 3, 4, 5}, L"-1", Bounds(-1, 2147483647)},
    {2025, kKindLong, 4, {0, 1, 2, 3, 4, 5}, L"-1", Bounds(-1, 2147483647)},
    {2002, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2003, kKindInt, 4, {0, 1, 2, 3, 4, 5}, L"0", Bounds(0, 4)},
    {2004, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"f", kNoRange},
    {2005, kKindLong, 4, {0, 1, 2, 3, 4, 5}, L"-1", Bounds(-1, 2147483647)},
    {2006, kKindLong, 4, {0, 1, 2, 3, 4, 5}, L"-1", Bounds(-1, 2147483647)},
    {2007, kKindLong, 4, {0, 1, 2, 3, 4, 5}, L"-1", Bounds(-1, 2147483647)},
    {2008, kKindLong, 4, {0, 1, 2, 3, 4, 5}, L"-1", Bounds(-1, 2147483647)},
    {2009, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"f", kNoRange},
    {2010, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2011, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"f", kNoRange},
    {2012, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2013, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2014, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2015, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2016, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2017, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2018, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2019, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2020, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2021, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2022, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"t", kNoRange},
    {2026, kKindBool, 4, {0, 1, 2, 3, 4, 5}, L"f", kNoRange},
    {2027, kKindDouble, 4, {0, 1, 2, 3, 4, 5}, L"0", Bounds(-kMax, kMax)},
    {2028, kKindDouble, 4, {0, 1, 2, 3, 4, 5}, L"0", Bounds(-kMax, kMax)},
    {2029, kKindDouble, 4, {0, 1, 2, 3, 4, 5}, L"0", Bounds(-kMax, kMax)},
    {2030, kKindDouble, 4, {0, 1, 2, 3, 4, 5}, L"0", Bounds(-kMax, kMax)},
};
// Splits the table: the rows before this index describe a channel group, the 31 after it the
// global group. Adding or removing a per-channel row means changing this number too, or every
// global comparison shifts by one.
constexpr size_t kChannelRowCount = 42;

// Sets bit t for each type t: {3, 4} gives 8 + 16 = 24, and all six types 0 to 5 give 63. A type
// listed twice changes nothing.
int32_t MaskOf(const std::vector<int32_t>& types)
{
    int32_t mask = 0;
    for (int32_t t : types)
        mask |= 1 << t;
    return mask;
}

// Reads the limits through the concrete class, as each numeric class has its own mMin and mMax.
// There is no branch for kKindInt10, yet rows 1011 and 1012 expect a range, so those settings must
// match one of the three casts. The switches and the detection set match none and give an empty
// range.
TBounds RangeOf(const NXSetting& s)
{
    if (const auto* i = dynamic_cast<const TSettingInt*>(&s))
        return Bounds(i->mMin, i->mMax);
    if (const auto* l = dynamic_cast<const TSettingLong*>(&s))
        return Bounds(l->mMin, l->mMax);
    if (const auto* d = dynamic_cast<const TSettingDouble*>(&s))
        return Bounds(d->mMin, d->mMax);
    return std::nullopt;
}

// The mask is a parameter of its own because the display switches take theirs from the parameter
// table and leave row.types empty.
void ExpectRow(const NXSetting* s, const CatalogueRow& row, int32_t mask)
{
    // Leaves only this function, so the caller's loop goes on with the next row. The number is
    // streamed here because the trace that names it in later failures does not exist yet.
    ASSERT_NE(s, nullptr) << row.id;
    SCOPED_TRACE(row.id);
    EXPECT_EQ(s->mId, row.id);
    EXPECT_EQ(s->mKind, row.kind);
    EXPECT_EQ(s->mGroup, row.group);
    EXPECT_EQ(s->mTypeMask, mask);
    EXPECT_EQ(s->GetText(true), row.defaultText);
    // Compares both limits exactly, without a tolerance.
    EXPECT_EQ(RangeOf(*s), row.range);
}

// Parameters with a display switch, in order, and those hidden by default.
const int32_t kSwitchOrder[] = {0,  1,  2,  3,  4,  5,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                                21, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                                40, 41, 42, 43, 44, 45, 52, 46, 47, 48, 49, 50, 53, 54, 55, 56, 57, 58};
// These are parameter ids, not positions in kSwitchOrder, and their order does not matter because
// the test searches the list. With 19 of the 54 switches listed here, the other 35 are expected to
// start as t.
const int32_t kSwitchesOff[] = {1, 10, 23, 24, 26, 28, 29, 30, 32, 34, 35, 36, 38, 39, 40, 41, 46, 48, 58};

// Bit t when the column of type t lists the parameter.
int32_t ColumnsListing(int32_t param)
{
    // A parameter with rows for types 0 and 5 gives 1 + 32 = 33; one without a row gives 0, so its
    // switch is expected to apply to no type.
    int32_t mask = 0;
    for (const DocumentTests::ParamRow& r : DocumentTests::kParamRows)
        if (r.id == param)
            mask |= 1 << r.type;
    return mask;
}

} // namespace

TEST(SettingsCatalogue, NewCollectionHasTheGlobalGroupInOrderAndNoChannelGroup)
{
    SettingsCollection settings;
    const GlobalSettings& global = settings.GetGlobal();
    // Fatal on purpose: the loop below uses the group's count to index the table, and a longer
    // group would read past its end.
    ASSERT_EQ(global.GetCount(), std::size(kCatalogueRows) - kChannelRowCount);
    // The literal count fails even when the table and the group have grown or shrunk together.
    ASSERT_EQ(global.GetCount(), 31u);
    // Setting i belongs to row 42 + i, so index 0 must be 2000, index 1 must be 2001 and index 2
    // must be 2023.
    for (uint32_t i = 0; i < global.GetCount(); ++i)
        ExpectRow(global.GetAt(i), kCatalogueRows[kChannelRowCount + i],
                  MaskOf(kCatalogueRows[kChannelRowCount + i].types));
    EXPECT_EQ(settings.GetChannelCount(), 0u);
    // Compares addresses: the default argument must lead to the shared table itself, not to an
    // equal copy.
    EXPECT_EQ(&settings.GetParamTable(), &ParamTable::Shared());
}

TEST(SettingsCatalogue, NewChannelGroupHasItsSettingsThenTheDisplaySwitchesInOrder)
{
    // Built directly and not through AddChannel, so no channel has been assigned and mChannel
    // still has its initial -1.
    const Settings1 group(ParamTable::Shared());
    EXPECT_EQ(group.mChannel, -1);
    // 42 settings plus 54 display switches. Being fatal, it also keeps both loops below within the
    // group.
    ASSERT_EQ(group.GetCount(), 96u);
    for (uint32_t i = 0; i < kChannelRowCount; ++i)
        ExpectRow(group.GetAt(i), kCatalogueRows[i], MaskOf(kCatalogueRows[i].types));

    ASSERT_EQ(std::size(kSwitchOrder), 54u);
    // Checks the position of each switch as well as its presence: kSwitchOrder[42] is 52, so the
    // setting at index 42 + 42 = 84 must be the switch of parameter 52, ahead of the one for 46.
    for (uint32_t i = 0; i < std::size(kSwitchOrder); ++i) {
        const int32_t param = kSwitchOrder[i];
        const bool off =
            std::find(std::begin(kSwitchesOff), std::end(kSwitchesOff), param) != std::end(kSwitchesOff);
        CatalogueRow row{param, kKindBool, kGroupTable, {}, off ? L"f" : L"t", kNoRange};
        // Its types are those whose column lists the parameter.
        ExpectRow(group.GetAt(kChannelRowCount + i), row, ColumnsListing(param));
    }
}

// Uses a table with parameter 5 in just two columns, so masks taken from the shared table or from
// fixed values would not generally match.
TEST(SettingsCatalogue, DisplaySwitchMasksFollowTheTableTheGroupIsGiven)
{
    ParamTable table;
    table.Add(kSynaptic, {L"Height", L"Height", L"", 5, false});
    table.Add(kPopulationSpike, {L"Height", L"Height", L"", 5, false});
    const Settings1 group(table);
    EXPECT_EQ(group.Find(5)->mTypeMask, MaskOf({kSynaptic, kPopulationSpike}));
    // Parameter 0 is in no column of this table. Its switch is still created, only with an empty
    // mask, so the number and order of settings do not depend on the table's content for it.
    EXPECT_EQ(group.Find(0)->mTypeMask, 0);
}
