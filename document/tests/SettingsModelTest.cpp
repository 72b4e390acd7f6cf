// The setting kinds and their text forms in the classic and a user locale, validity, and how
// the collection routes a number to the global group or the current channel's group.
#include "base/NoThousandsSep.h"
#include "document/NXSettingIO.h"
#include "document/NXSetting_Bool.h"
#include "document/NXSetting_Int10.h"
#include "document/NXSetting_VYDetSet.h"
#include "document/SettingsCollection.h"

#include <gtest/gtest.h>

#include <limits>
#include <locale>
#include <memory>

using namespace NX::Doc;

namespace {

// Numbers of the process's default locale written with a decimal comma, as a user's regional
// settings may have it; the classic locale comes back at the end of the test.
class CommaLocale
{
public:
    // std::locale::global returns the locale it replaces, so installing the comma locale and
    // remembering the previous one for the destructor happen in one step.
    CommaLocale()
        : mPrevious(std::locale::global(
              std::locale(std::locale::classic(), new CRTBug_UserRadix_NoThousandsSep<wchar_t>(L',', L'.'))))
    {
    }
    ~CommaLocale() { std::locale::global(mPrevious); }

private:
    std::locale mPrevious;
};

// What a setting becomes after reading a text, in one locale.
struct TextCase
{
    const wchar_t* label;
    std::shared_ptr<NXSetting> setting;
    const wchar_t* in;      // read first (null: keep the default)
    const wchar_t* classic; // then written in the classic locale
    const wchar_t* user;    // and in the comma locale
    // Expected to be 0 for a bool of either value; for a number it is the stored value, not the
    // rounded one in the text.
    double asDouble;
    bool valid;
};

// The upper bound belongs to the range: with the default bounds a text read as 99999 is expected
// to be valid, while the clamped result of 1e999 is not.
std::shared_ptr<NXSetting> DoubleSetting(double value, double low = 0.0, double high = 99999.0)
{
    return std::make_shared<TSettingDouble>(1, kGroupCalculation, 1, value, low, high);
}

std::shared_ptr<NXSetting> IntSetting(int value, int low = 0, int high = 100)
{
    return std::make_shared<TSettingInt>(1, kGroupCalculation, 1, value, low, high);
}

std::shared_ptr<NXSetting> LongSetting(long value)
{
    return std::make_shared<TSettingLong>(1, kGroupGlobal, 1, value, -1L, 2147483647L);
}

std::shared_ptr<NXSetting> BoolSetting(bool value)
{
    return std::make_shared<NXSetting_Bool>(1, kGroupTable, 1, value);
}

// Lying between 0 and 100 is not enough for this kind: 40 is expected to be valid and 45 is not,
// while 110 fails because of the range.
std::shared_ptr<NXSetting> Int10Setting(int value)
{
    return std::make_shared<NXSetting_Int10>(1, kGroupCalculation, 1, value, 0, 100);
}

constexpr double kLargest = std::numeric_limits<double>::max();

// classicRead picks the locale for reading alone; the result is then written in both locales. The
// caller must keep a CommaLocale alive during the call, or the user column would be compared with
// whatever global locale the process has.
void CheckTextCases(const TextCase* cases, size_t count, bool classicRead)
{
    for (size_t i = 0; i < count; ++i) {
        const TextCase& c = cases[i];
        SCOPED_TRACE(c.label);
        NXSetting& s = *c.setting;
        // The reset comes first so that a case without a text measures the default, and one with
        // an empty text shows whether reading keeps it (int) or replaces it (bool).
        s.ResetToDefault();
        if (c.in)
            s.FromText(c.in, classicRead);
        EXPECT_EQ(s.GetText(true), c.classic);
        EXPECT_EQ(s.GetText(false), c.user);
        // Checks the stored number, not its text: 1234567.8 is expected in full although both
        // texts show six digits.
        EXPECT_DOUBLE_EQ(s.AsDouble(), c.asDouble);
        EXPECT_EQ(s.IsValid(), c.valid);
    }
}

} // namespace

TEST(SettingText, EveryKindReadInTheClassicLocale)
{
    // Installed although the texts are read as classic: it shows that such a read ignores the
    // global locale, under which 99999.5 would stop at the point and give 99999.
    const CommaLocale user;
    const TextCase cases[] = {
        {L"bool default", BoolSetting(true), nullptr, L"t", L"t", 0.0, true},
        {L"bool true", BoolSetting(false), L"true", L"t", L"t", 0.0, true},
        {L"bool f", BoolSetting(true), L"f", L"f", L"f", 0.0, true},
        {L"bool empty", BoolSetting(true), L"", L"f", L"f", 0.0, true},
        {L"bool upper T", BoolSetting(true), L"T", L"f", L"f", 0.0, true},
        {L"int", IntSetting(5), L"42", L"42", L"42", 42.0, true},
        {L"int negative out of range", IntSetting(5), L"-3", L"-3", L"-3", -3.0, false},
        // A text that is no number leaves 0, which this range refuses.
        {L"int not a number", IntSetting(50, 5, 99), L"abc", L"0", L"0", 0.0, false},
        {L"int overflow", IntSetting(5), L"99999999999", L"2147483647", L"2147483647", 2147483647.0, false},
        {L"int empty keeps", IntSetting(7), L"", L"7", L"7", 7.0, true},
        {L"int stops at comma", IntSetting(5), L"12,5", L"12", L"12", 12.0, true},
        {L"long", LongSetting(-1), L"2147483647", L"2147483647", L"2147483647", 2147483647.0, true},
        {L"long default", LongSetting(-1), nullptr, L"-1", L"-1", -1.0, true},
        {L"int10 40", Int10Setting(90), L"40", L"40", L"40", 40.0, true},
        {L"int10 45", Int10Setting(90), L"45", L"45", L"45", 45.0, false},
        {L"int10 above range", Int10Setting(90), L"110", L"110", L"110", 110.0, false},
        {L"double 2e9", DoubleSetting(1.0, 0.0, 2e9), L"2e+09", L"2e+09", L"2e+09", 2e9, true},
        {L"double seven digits", DoubleSetting(1.0, 0.0, kLargest), L"1234567.8", L"1.23457e+06",
         L"1,23457e+06", 1234567.8, true},
        {L"double 99999.5", DoubleSetting(1.0, 0.0, 1e6), L"99999.5", L"99999.5", L"99999,5", 99999.5, true},
        {L"double small", DoubleSetting(1.0), L"0.0005", L"0.0005", L"0,0005", 0.0005, true},
        {L"double comma stops", DoubleSetting(1.0), L"99999,5", L"99999", L"99999", 99999.0, true},
        {L"double overflow", DoubleSetting(1.0), L"1e999", L"1.79769e+308", L"1,79769e+308", kLargest, false},
        {L"double not a number", DoubleSetting(1.0, 0.1, 100.0), L"x", L"0", L"0", 0.0, false},
        {L"double range any", DoubleSetting(0.0, -kLargest, kLargest), L"-7.25", L"-7.25", L"-7,25", -7.25,
         true},
    };
    CheckTextCases(cases, std::size(cases), true);
}

// The mirror of the classic test: 99999,5 and 99999.5 swap their results, because the character
// that is not the decimal separator ends the number. The exponent, int and bool texts read the
// same in both.
TEST(SettingText, NumbersReadInTheUserLocaleTakeItsDecimalComma)
{
    const CommaLocale user;
    const TextCase cases[] = {
        {L"double comma", DoubleSetting(1.0, 0.0, 1e6), L"99999,5", L"99999.5", L"99999,5", 99999.5, true},
        {L"double point stops", DoubleSetting(1.0, 0.0, 1e6), L"99999.5", L"99999", L"99999", 99999.0, true},
        {L"double 2e9", DoubleSetting(1.0, 0.0, 2e9), L"2e+09", L"2e+09", L"2e+09", 2e9, true},
        {L"int", IntSetting(5), L"42", L"42", L"42", 42.0, true},
        {L"bool", BoolSetting(false), L"t", L"t", L"t", 0.0, true},
    };
    CheckTextCases(cases, std::size(cases), false);
}

// Pins what a round trip through text loses: 1234567.8 is written as 1.23457e+06 and comes back as
// 1234570. 2e9 and 99999.5 need at most six digits and return exactly.
TEST(SettingText, SevenSignificantDigitsComeBackRoundedToSix)
{
    TSettingDouble s(1, kGroupCalculation, 1, 1234567.8, 0.0, kLargest);
    TSettingDouble copy(1, kGroupCalculation, 1, 0.0, 0.0, kLargest);
    copy.FromText(s.GetText(true), true);
    EXPECT_EQ(copy.mValue, 1234570.0);
    s.mValue = 2e9;
    copy.FromText(s.GetText(true), true);
    EXPECT_EQ(copy.mValue, 2e9);
    s.mValue = 99999.5;
    copy.FromText(s.GetText(true), true);
    EXPECT_EQ(copy.mValue, 99999.5);
}

TEST(SettingText, TheBaseAndTheDetectionSetWithoutAnObject)
{
    // The base class makes nothing of the kind it is given: even as a double it ignores the text,
    // shows a question mark and is not valid.
    NXSetting plain(1, kKindDouble, kGroupCalculation, 1);
    plain.FromText(L"12", true);
    EXPECT_EQ(plain.GetText(), L"?");
    EXPECT_FALSE(plain.IsValid());
    EXPECT_EQ(plain.AsDouble(), 0.0);

    // Without an object the set acts as a holder of text: what was read comes back unchanged, and
    // a reset does not clear it. It still counts as invalid.
    NXSetting_VYDetSet set(1010, kGroupPeak, 5);
    EXPECT_EQ(set.GetText(), L"");
    set.FromText(L"channel=2;threshold=4", false);
    EXPECT_EQ(set.mStoredText, L"channel=2;threshold=4");
    EXPECT_EQ(set.GetText(true), L"channel=2;threshold=4");
    set.ResetToDefault();
    EXPECT_EQ(set.GetText(), L"channel=2;threshold=4");
    EXPECT_FALSE(set.IsValid());
    EXPECT_EQ(set.AsDouble(), 0.0);
}

TEST(SettingValidity, IsValidForChecksOnlyTheSettingsOfTheType)
{
    Settings1 group(ParamTable::Shared());
    // Setting 1010 has no object here: General and Synaptic cannot be valid.
    EXPECT_FALSE(group.IsValidFor(kGeneralUnstimulated));
    EXPECT_FALSE(group.IsValidFor(kSynaptic));
    for (int32_t type : {1, 3, 4, 5})
        EXPECT_TRUE(group.IsValidFor(type)) << type;

    // 1006 applies to types 1, 3 and 5 only (the height of "cappeakdet" and "erpeakdet").
    group.FindAs<TSettingDouble>(1006)->mValue = -1.0;
    // The value went straight into mValue, past any check on reading, so it is IsValidFor that has
    // to notice it.
    EXPECT_FALSE(group.IsValidFor(kCardiacActionPotential));
    EXPECT_FALSE(group.IsValidFor(kEvokedResponse));
    EXPECT_FALSE(group.IsValidFor(kActionPotential));
    EXPECT_TRUE(group.IsValidFor(kPopulationSpike));
    // No bit for a type outside 0 to 5.
    EXPECT_TRUE(group.IsValidFor(7));
    EXPECT_TRUE(group.IsValidFor(-1));

    GlobalSettings global;
    EXPECT_TRUE(global.IsValidFor(0));
    global.FindAs<TSettingInt>(2000)->mValue = 6; // accepted, though no such type exists
    EXPECT_TRUE(global.IsValidFor(0));
    global.FindAs<TSettingInt>(2000)->mValue = 7;
    // 7 lies outside what 2000 accepts, so types 4 and 5 fail. Type 7 passes with the same bad
    // value, since a type without a bit selects no setting to check.
    EXPECT_FALSE(global.IsValidFor(4));
    EXPECT_FALSE(global.IsValidFor(5));
    EXPECT_TRUE(global.IsValidFor(7));
}

TEST(SettingsCollectionFind, GlobalRangeAndCurrentChannel)
{
    SettingsCollection settings;
    // The group must exist before the result of FindChannel is dereferenced, and as the current
    // channel's group it is the one Find uses outside the global range.
    settings.AddChannel(0, -1, nullptr);
    Settings1& channel0 = *settings.FindChannel(0);
    // Numbers at the edges of the global range, present in both kinds of group.
    for (int32_t id : {1999, 2999, 3000}) {
        // The same number goes into both groups, so the address Find returns tells which group was
        // asked: 2999 must come from the global one, 1999 and 3000 from the channel.
        settings.GetGlobal().Add(std::make_unique<NXSetting_Bool>(id, kGroupGlobal, 0, true));
        channel0.Add(std::make_unique<NXSetting_Bool>(id, kGroupTable, 0, true));
    }
    EXPECT_EQ(settings.Find(2001), settings.GetGlobal().Find(2001));
    EXPECT_EQ(settings.Find(2999), settings.GetGlobal().Find(2999));
    EXPECT_EQ(settings.Find(1999), channel0.Find(1999));
    EXPECT_EQ(settings.Find(3000), channel0.Find(3000));
    EXPECT_EQ(settings.Find(1006), channel0.Find(1006));
    EXPECT_EQ(settings.Find(0), channel0.Find(0));
    EXPECT_EQ(settings.Find(2031), nullptr);
    EXPECT_EQ(settings.Find(59), nullptr);
    EXPECT_EQ(settings.GetLong(2001), settings.GetGlobal().Find(2001));
    EXPECT_EQ(settings.GetLong(2000), nullptr); // an int, not a long
}

TEST(SettingsCollectionFind, SwitchingTheSourceChannelSwitchesTheGroup)
{
    SettingsCollection settings;
    settings.AddChannel(0, -1, nullptr);
    settings.SetDouble(1006, 0.5);
    settings.SetBool(1009, false);

    // Setting 2001 holds the current channel, so writing 1 switches at once, although channel 1
    // has no group yet.
    settings.SetLong(2001, 1);
    EXPECT_EQ(settings.GetCurrentChannel(), 1);
    for (int32_t id : {1000, 1006, 1999, 3000, 0, 58})
        EXPECT_EQ(settings.Find(id), nullptr) << id;
    EXPECT_FALSE(settings.GetBool(1036));
    settings.SetDouble(1006, 9.0); // no group: nothing to change
    // Global settings stay within reach without a channel group; otherwise 2001 could not be set
    // back below.
    EXPECT_NE(settings.Find(2000), nullptr);

    // The group is found as soon as it is added, with no second switch, and starts from its own
    // defaults instead of channel 0's changed values.
    settings.AddChannel(1, -1, nullptr);
    EXPECT_EQ(settings.Find(1006), settings.FindChannel(1)->Find(1006));
    EXPECT_EQ(settings.Find(1006)->GetText(), L"0.03");
    EXPECT_TRUE(settings.GetBool(1009));

    // Channel 0 kept its own values, 0.5 and false, untouched by the 9.0 written while no group
    // was current.
    settings.SetLong(2001, 0);
    EXPECT_EQ(settings.Find(1006)->GetText(), L"0.5");
    EXPECT_FALSE(settings.GetBool(1009));
}

TEST(SettingsCollectionFind, AccessorsTouchOnlyTheirOwnKind)
{
    SettingsCollection settings;
    settings.AddChannel(0, -1, nullptr);
    EXPECT_TRUE(settings.GetBool(2002));
    EXPECT_FALSE(settings.GetBool(2001)); // a long
    EXPECT_FALSE(settings.GetBool(4711)); // missing
    settings.SetBool(2002, false);
    EXPECT_FALSE(settings.GetBool(2002));
    settings.SetLong(2000, 3);    // an int: unchanged
    settings.SetDouble(1000, 3);  // an int: unchanged
    settings.SetBool(2027, true); // a double: unchanged
    // These are still the defaults, so a write of the wrong kind is dropped, not converted: 3
    // would have fitted the range of 2000.
    EXPECT_EQ(settings.Find(2000)->GetText(), L"0");
    EXPECT_EQ(settings.Find(1000)->GetText(), L"4");
    EXPECT_EQ(settings.Find(2027)->GetText(), L"0");
    settings.SetLong(2024, 12);
    settings.SetDouble(2027, -0.25);
    // GetLong hands back the setting itself, so dereferencing it needs a number that exists and is
    // a long.
    EXPECT_EQ(settings.GetLong(2024)->mValue, 12);
    EXPECT_EQ(settings.Find(2027)->AsDouble(), -0.25);
    EXPECT_EQ(settings.GetDetectionSet(), nullptr);
}
