/*
 * Runs LocaleInfo on settings from a fake source, so the expected separators, formats and warnings
 * are fixed. The plain tests build with Install::No and read the record, its locale and the
 * warning it would choose. The fixture tests let the constructor change the process-wide locale
 * and report problems; RecordBox then puts each box into one static list, which the tests inspect.
 * The fixture empties that list before each test and restores the locale settings and the box
 * function afterwards. The last test instead uses the process's own record, from
 * LocaleInfo::Get().
 */
#include "base/LocaleInfo.h"

#include "FakeLocaleSource.h"

#include <gtest/gtest.h>

#include <clocale>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Holds copies, so an entry stays valid after the pointers handed to RecordBox are gone.
struct Shown
{
    std::wstring text;
    std::wstring caption;
};

// The list is built on the first call, so a box recorded while other statics are still being
// initialised finds it ready.
std::vector<Shown>& ShownBoxes()
{
    static std::vector<Shown> boxes;
    return boxes;
}

void RecordBox(const wchar_t* text, const wchar_t* caption)
{
    ShownBoxes().push_back({text, caption});
}

// No test of this executable may wait on a modal box, whichever first builds the record.
const bool kBoxesRecorded = (LocaleInfo::SetMessageBox(&RecordBox), true);

// Records message boxes instead of showing them, and puts the process-wide locale
// settings back after a test that installs a locale.
class LocaleInfoInstall : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kBoxesRecorded);
        ShownBoxes().clear();
        mPreviousBox = LocaleInfo::SetMessageBox(&RecordBox);
        mGlobal = std::locale();
        // With a null locale setlocale only asks for the current name. The name is copied into a
        // string because a later setlocale call may overwrite the returned buffer.
        mTime = std::setlocale(LC_TIME, nullptr);
        mNumeric = std::setlocale(LC_NUMERIC, nullptr);
    }
    void TearDown() override
    {
        // The global locale goes first: setting a named one also sets every C category, which
        // would undo the two setlocale calls below if they came earlier.
        std::locale::global(mGlobal);
        std::setlocale(LC_TIME, mTime.c_str());
        std::setlocale(LC_NUMERIC, mNumeric.c_str());
        LocaleInfo::SetMessageBox(mPreviousBox);
    }

    LocaleInfo::TMessageBox mPreviousBox = nullptr;
    std::locale mGlobal;
    std::string mTime, mNumeric;
};

// Two sources are needed: the decimal comma one has a 24-hour clock, so the 12-hour answer and a
// designator before the time are checked on the other.
TEST(LocaleInfo, ReadsEverySetting)
{
    const LocaleInfo comma(FakeLocaleSource::DecimalComma(), LocaleInfo::Install::No);
    EXPECT_FALSE(comma.QueriesFailed());
    EXPECT_STREQ(comma.DecimalSeparatorA(), ",");
    EXPECT_STREQ(comma.DecimalSeparator(), L",");
    EXPECT_STREQ(comma.ThousandsSeparator(), L".");
    EXPECT_STREQ(comma.TimeSeparator(), L":");
    EXPECT_STREQ(comma.DateSeparator(), L".");
    EXPECT_STREQ(comma.ListSeparator(), L";");
    EXPECT_TRUE(comma.Is24HourClock());
    EXPECT_FALSE(comma.IsDesignatorBeforeTime());
    EXPECT_EQ(comma.CodePage(), 1252);
    EXPECT_EQ(comma.TimeFormat(), L"HH:mm:ss");
    EXPECT_EQ(comma.ShortDateFormat(), L"dd.MM.yyyy");
    EXPECT_EQ(comma.LongDateFormat(), L"dddd, d. MMMM yyyy");
    EXPECT_FALSE(comma.IsLocaleInstalled());

    const LocaleInfo point(FakeLocaleSource::DecimalPoint(), LocaleInfo::Install::No);
    EXPECT_STREQ(point.AMDesignator(), L"AM");
    EXPECT_STREQ(point.PMDesignator(), L"PM");
    EXPECT_FALSE(point.Is24HourClock());
    EXPECT_TRUE(point.IsDesignatorBeforeTime());
    EXPECT_EQ(point.CodePage(), 932);
}

TEST(LocaleInfo, DecimalCommaLocaleWritesWithoutGrouping)
{
    const LocaleInfo comma(FakeLocaleSource::DecimalComma(), LocaleInfo::Install::No);
    std::wostringstream wide;
    wide.imbue(comma.Locale());
    // The source's thousands separator is a point, yet 1234567 must come out without one. The
    // default precision of six digits just holds 12345.5, and std::fixed then gives six decimals,
    // hence 250000.
    wide << 12345.5 << L' ' << 1234567 << L' ' << std::fixed << 1234567.25;
    EXPECT_EQ(wide.str(), L"12345,5 1234567 1234567,250000");

    std::ostringstream narrow;
    narrow.imbue(comma.Locale());
    narrow << 98765.5 << ' ' << 9876543;
    EXPECT_EQ(narrow.str(), "98765,5 9876543");

    // A locale with a decimal point would stop at the comma and read 2.
    std::wistringstream in(L"2,5");
    in.imbue(comma.Locale());
    double value = 0;
    in >> value;
    EXPECT_EQ(value, 2.5);

    // Dates are read in the user's field order.
    EXPECT_EQ(std::use_facet<std::time_get<wchar_t>>(comma.Locale()).date_order(), std::time_base::dmy);
}

TEST(LocaleInfo, ChoosesOneWarning)
{
    // Starts from the decimal point settings and replaces just the three separators that the
    // warnings compare.
    auto withSeparators = [](const wchar_t* decimal, const wchar_t* date, const wchar_t* list) {
        FakeLocaleSource s = FakeLocaleSource::DecimalPoint();
        s.values[LOCALE_SDECIMAL] = decimal;
        s.values[LOCALE_SDATE] = date;
        s.values[LOCALE_SLIST] = list;
        return s;
    };
    const LocaleInfo plain(withSeparators(L".", L"/", L","), LocaleInfo::Install::No);
    EXPECT_TRUE(plain.ChooseWarning(0).IsEmpty());

    const LocaleInfo date(withSeparators(L".", L".", L","), LocaleInfo::Install::No);
    EXPECT_EQ(date.ChooseWarning(0), LocaleInfo::HostText(LocaleInfo::kDateSepIsDecimalId));

    // A later finding replaces an earlier one.
    const LocaleInfo both(withSeparators(L",", L",", L","), LocaleInfo::Install::No);
    // Date and list separator both equal the decimal one here, and the list finding wins.
    EXPECT_EQ(both.ChooseWarning(0), LocaleInfo::HostText(LocaleInfo::kListSepIsDecimalId));
    // The separators still clash, but a nonzero code passed in decides the text instead.
    EXPECT_EQ(both.ChooseWarning(0x20000103), LocaleInfo::HostText(20014));

    // A decimal separator that is too long or a letter is quoted in the text together with its
    // character codes in hexadecimal: a comma is 2c, so two give " 2c 2c", and x gives " 78".
    const LocaleInfo odd(withSeparators(L",,", L"/", L";"), LocaleInfo::Install::No);
    const std::wstring oddText = odd.ChooseWarning(0).ToWString();
    EXPECT_NE(oddText.find(L",,"), std::wstring::npos) << oddText;
    EXPECT_NE(oddText.find(L" 2c 2c"), std::wstring::npos) << oddText;
    const LocaleInfo letter(withSeparators(L"x", L"/", L";"), LocaleInfo::Install::No);
    EXPECT_NE(letter.ChooseWarning(0).ToWString().find(L" 78"), std::wstring::npos);

    wchar_t system[512] = {};
    FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, ERROR_ACCESS_DENIED,
                   0, system, 511, nullptr);
    std::wstring expected(system);
    // System messages end in a line break, which is cut off so that the search below does not
    // depend on how the warning ends.
    while (!expected.empty() &&
           (expected.back() == L'\n' || expected.back() == L'\r' || expected.back() == L' '))
        expected.pop_back();
    const std::wstring other = plain.ChooseWarning(ERROR_ACCESS_DENIED).ToWString();
    // An empty string is found in any text, so without this check the next one could pass for
    // nothing.
    EXPECT_FALSE(expected.empty());
    EXPECT_NE(other.find(expected), std::wstring::npos) << other;
}

TEST_F(LocaleInfoInstall, ListSeparatorEqualToDecimalIsReportedOnce)
{
    // WhenProcessIsC installs here because the numeric category is "C";
    // ProcessWithItsOwnLocaleKeepsIt shows the opposite case.
    std::setlocale(LC_NUMERIC, "C");
    FakeLocaleSource s = FakeLocaleSource::DecimalComma();
    s.values[LOCALE_SLIST] = L",";
    const LocaleInfo info(s, LocaleInfo::Install::WhenProcessIsC);
    EXPECT_TRUE(info.IsLocaleInstalled());
    ASSERT_EQ(ShownBoxes().size(), 1u);
    EXPECT_EQ(ShownBoxes()[0].text, LocaleInfo::HostText(LocaleInfo::kListSepIsDecimalId).ToWString());
    EXPECT_EQ(ShownBoxes()[0].caption, LocaleInfo::HostText(LocaleInfo::kCaptionId).ToWString());

    // The module's locale is now the global one.
    std::wostringstream out;
    // The stream took the global locale when it was constructed, so no imbue is needed to get the
    // comma.
    out << 1234.5;
    EXPECT_EQ(out.str(), L"1234,5");
}

TEST_F(LocaleInfoInstall, PlainSettingsShowNothing)
{
    std::setlocale(LC_NUMERIC, "C");
    const LocaleInfo info(FakeLocaleSource::DecimalPoint(), LocaleInfo::Install::WhenProcessIsC);
    EXPECT_TRUE(info.IsLocaleInstalled());
    EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(LocaleInfoInstall, ProcessWithItsOwnLocaleKeepsIt)
{
    ASSERT_NE(std::setlocale(LC_NUMERIC, "English"), nullptr);
    FakeLocaleSource s = FakeLocaleSource::DecimalComma();
    // This clash shows a box in ListSeparatorEqualToDecimalIsReportedOnce. Here it must stay
    // silent, since nothing is installed.
    s.values[LOCALE_SLIST] = L",";
    const LocaleInfo info(s, LocaleInfo::Install::WhenProcessIsC);
    EXPECT_FALSE(info.IsLocaleInstalled());
    EXPECT_TRUE(ShownBoxes().empty());
}

TEST_F(LocaleInfoInstall, FailedQueryIsReportedAndKeepsWhatWasRead)
{
    FakeLocaleSource s = FakeLocaleSource::DecimalComma();
    // With its value gone the fake cannot answer this one query. The other settings must still be
    // read, but no locale is installed and the single box reports the failure.
    s.values.erase(LOCALE_SLONGDATE);
    const LocaleInfo info(s, LocaleInfo::Install::WhenProcessIsC);
    EXPECT_TRUE(info.QueriesFailed());
    EXPECT_FALSE(info.IsLocaleInstalled());
    EXPECT_STREQ(info.ListSeparator(), L";");
    ASSERT_EQ(ShownBoxes().size(), 1u);
    EXPECT_EQ(ShownBoxes()[0].text, LocaleInfo::HostText(LocaleInfo::kQueryFailedId).ToWString());
}

TEST_F(LocaleInfoInstall, ProcessRecordIsBuiltOnce)
{
    const LocaleInfo& first = LocaleInfo::Get();
    EXPECT_EQ(&first, &LocaleInfo::Get());
    EXPECT_FALSE(first.QueriesFailed());
    // The real settings differ between machines, so the test asks only that a list separator was
    // read, not which one.
    EXPECT_NE(first.ListSeparator()[0], 0);
    EXPECT_TRUE(ShownBoxes().empty()); // nothing to report twice
}

} // namespace
