/*
 * Feeds short wide strings to the time_get facets and checks the parsed tm fields, the error bits
 * and the text left unread. Each test builds a locale around a facet and hands it to Parse, which
 * runs one get function over a stream and collects the outcome in a Parsed. The tables mark a
 * refused text with a zero or false field, and the loops then skip the values, because only the
 * failure matters there.
 */
#include "base/TimeGet.h"

#include "FakeLocaleSource.h"

#include <gtest/gtest.h>

#include <ctime>
#include <iterator>
#include <sstream>
#include <string>

namespace {

enum class What { Year, Time, Date };

struct Parsed
{
    std::tm tm;
    bool failed;
    bool atEnd;
    std::wstring rest;
};

// The facet is fetched as std::time_get<wchar_t>, so the calls take the route any standard stream
// code would take. mday goes into the tm before the call because get_time looks at it: "36:10:00"
// passes with 0 and fails with 5.
Parsed Parse(What what, const std::wstring& text, const std::locale& loc, int mday = 0)
{
    std::wistringstream in(text);
    in.imbue(loc);
    const auto& facet = std::use_facet<std::time_get<wchar_t>>(loc);
    Parsed p{};
    p.tm.tm_mday = mday;
    std::ios_base::iostate err = std::ios_base::goodbit;
    std::istreambuf_iterator<wchar_t> beg(in), end;
    switch (what) {
    case What::Year:
        beg = facet.get_year(beg, end, in, err, &p.tm);
        break;
    case What::Time:
        beg = facet.get_time(beg, end, in, err, &p.tm);
        break;
    case What::Date:
        beg = facet.get_date(beg, end, in, err, &p.tm);
        break;
    }
    p.failed = (err & std::ios_base::failbit) != 0;
    p.atEnd = (err & std::ios_base::eofbit) != 0;
    // Reads on from the iterator the facet returned, so rest holds exactly what the facet did not
    // consume.
    p.rest.assign(beg, end);
    return p;
}

// The locale takes the facet over. A facet whose reference count starts at zero is deleted with
// the last locale that holds it, so callers pass a fresh object and never delete it.
std::locale With(KVT::time_get* facet, const std::locale& base = std::locale::classic())
{
    return std::locale(base, facet);
}

TEST(TimeGet, Years)
{
    const std::locale loc = With(new KVT::time_get);
    // The rows sit on the edges of the accepted years, 1900 to 2035. 34 gives 2034 but 35 gives
    // 1935; 135 counts from 1900 and gives 2035, while 136 would be 2036 and fails just as the
    // written-out year does.
    const struct
    {
        const wchar_t* text;
        int year; // calendar year, 0 for a failure
    } cases[] = {
        {L"34", 2034}, {L"35", 1935},   {L"0", 2000},    {L"99", 1999}, {L"135", 2035}, {L"136", 0},
        {L"1899", 0},  {L"1900", 1900}, {L"2035", 2035}, {L"2036", 0},  {L"x", 0},      {L"99999999999", 0},
    };
    for (const auto& c : cases) {
        const Parsed p = Parse(What::Year, c.text, loc);
        EXPECT_EQ(p.failed, c.year == 0) << c.text;
        if (c.year) {
            EXPECT_EQ(p.tm.tm_year + 1900, c.year) << c.text;
        }
    }
    EXPECT_TRUE(Parse(What::Year, L"34", loc).atEnd);
}

TEST(TimeGet, Times)
{
    const std::locale loc = With(new KVT::time_get);
    // Two fields are hours and minutes unless a decimal point follows, which turns them into
    // minutes and seconds. Minutes may then pass 59, as in "75:30.25", though "12:60" fails.
    const struct
    {
        const wchar_t* text;
        int mday;
        bool ok;
        int h, m, s;
        const wchar_t* rest;
    } cases[] = {
        {L"12:34", 0, true, 12, 34, 0, L""},
        {L"12:34:56", 0, true, 12, 34, 56, L""},
        {L"12:34.5", 0, true, 0, 12, 34, L".5"}, // minutes and seconds; the fraction stays
        {L"75:30.25", 0, true, 0, 75, 30, L".25"},
        {L"36:10:00", 0, true, 36, 10, 0, L""}, // elapsed hours without a day
        {L"36:10:00", 5, false, 0, 0, 0, nullptr},
        {L"24:00", 0, false, 0, 0, 0, nullptr},
        {L"12:60", 0, false, 0, 0, 0, nullptr},
        {L"12:30:60", 0, false, 0, 0, 0, nullptr},
        {L"12", 0, false, 0, 0, 0, nullptr},
        {L"12:34x", 0, false, 0, 0, 0, nullptr},
        {L":34", 0, false, 0, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        const Parsed p = Parse(What::Time, c.text, loc, c.mday);
        EXPECT_EQ(!p.failed, c.ok) << c.text;
        // Must come before the comparisons: refused rows carry a null rest, which cannot be
        // compared with a string.
        if (!c.ok)
            continue;
        EXPECT_EQ(p.tm.tm_hour, c.h) << c.text;
        EXPECT_EQ(p.tm.tm_min, c.m) << c.text;
        EXPECT_EQ(p.tm.tm_sec, c.s) << c.text;
        EXPECT_EQ(p.rest, c.rest) << c.text;
    }

    // The decimal point is the stream's.
    const LocaleInfo comma(FakeLocaleSource::DecimalComma(), LocaleInfo::Install::No);
    const Parsed p = Parse(What::Time, L"12:34,5", comma.Locale());
    EXPECT_FALSE(p.failed);
    EXPECT_EQ(p.tm.tm_min, 12);
    EXPECT_EQ(p.tm.tm_sec, 34);
    EXPECT_EQ(p.rest, L",5");
    // The text that passed under the classic locale fails here, since the point is now just a
    // stray character like the x in "12:34x".
    EXPECT_TRUE(Parse(What::Time, L"12:34.5", comma.Locale()).failed);
}

TEST(TimeGet, Dates)
{
    using tb = std::time_base;
    const struct
    {
        tb::dateorder order;
        wchar_t sep;
        const wchar_t* text;
        int day, month, year; // day 0 for a failure
    } cases[] = {
        {tb::dmy, L'.', L"31.12.2024", 31, 12, 2024},
        {tb::dmy, L'.', L"1. 2. 34", 1, 2, 2034},
        {tb::dmy, L'.', L"5 March 2020", 5, 3, 2020},
        {tb::dmy, L'.', L"March 5, 2020", 5, 3, 2020}, // a named first field is month-day-year
        {tb::mdy, L'/', L"12/31/99", 31, 12, 1999},
        {tb::no_order, L'/', L"2/3/2001", 3, 2, 2001},
        {tb::ymd, L'-', L"2024-03-05", 5, 3, 2024},
        {tb::ydm, L'-', L"2024-05-03", 5, 3, 2024},
        {tb::ydm, L'-', L"2024 Mar 5", 5, 3, 2024}, // a named second field is year-month-day
        {tb::dmy, L'.', L"1:2,2003", 1, 2, 2003},
        {tb::dmy, L'.', L"32.1.2020", 0, 0, 0},
        {tb::dmy, L'.', L"1.13.2020", 0, 0, 0},
        {tb::dmy, L'.', L"1.1.1800", 0, 0, 0},
        {tb::dmy, L'.', L"1..2.2020", 0, 0, 0}, // one separator at most
        {tb::dmy, L'.', L"1.2", 0, 0, 0},
        {tb::dmy, L'.', L"Mar Apr 2020", 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Order and separator are fixed when the facet is constructed, so each row needs its own.
        const Parsed p = Parse(What::Date, c.text, With(new KVT::time_get(c.order, c.sep)));
        EXPECT_EQ(p.failed, c.day == 0) << c.text;
        if (!c.day)
            continue;
        EXPECT_EQ(p.tm.tm_mday, c.day) << c.text;
        // tm_mon counts from 0 and tm_year from 1900, so March 2020 is stored as 2 and 120.
        EXPECT_EQ(p.tm.tm_mon, c.month - 1) << c.text;
        EXPECT_EQ(p.tm.tm_year + 1900, c.year) << c.text;
        EXPECT_TRUE(p.atEnd) << c.text;
    }
}

TEST(TimeGet, OrderOfTheShortDateFormat)
{
    using tb = std::time_base;
    EXPECT_EQ(KVT::time_getEx::OrderOfFormat(L"dd.MM.yyyy"), tb::dmy);
    EXPECT_EQ(KVT::time_getEx::OrderOfFormat(L"M/d/yyyy"), tb::mdy);
    EXPECT_EQ(KVT::time_getEx::OrderOfFormat(L"yyyy-MM-dd"), tb::ymd);
    EXPECT_EQ(KVT::time_getEx::OrderOfFormat(L"yyyy.dd.MM"), tb::ydm);
    // The quoted word holds a d and a y ahead of the month; counting its letters would put the
    // year before the month.
    EXPECT_EQ(KVT::time_getEx::OrderOfFormat(L"'day' d MMMM yyyy"), tb::dmy);
    EXPECT_EQ(KVT::time_getEx::OrderOfFormat(L""), tb::no_order);

    // Day 3 and tm_mon 3, which is April, show that the order came from the format. Read month
    // first, the text would give day 4 and tm_mon 2.
    const std::locale loc = With(new KVT::time_getEx(L"dd/MM/yy", L'/'));
    const Parsed p = Parse(What::Date, L"3/4/05", loc);
    EXPECT_EQ(p.tm.tm_mday, 3);
    EXPECT_EQ(p.tm.tm_mon, 3);
}

} // namespace
