/*
 * Parses times, dates and years from wide character input for a locale facet. The parsers read
 * digits and separators through small helpers that advance the caller's iterator, so a failed
 * parse leaves the input consumed up to the point of failure. The tm fields are written only once
 * a parse has succeeded; failure and end of input are reported through the iostate bits. The
 * derived facet adds only the field order, which it works out from a date format string.
 */
#include "base/TimeGet.h"

#include <array>
#include <ctime>
#include <string_view>

namespace KVT {

namespace {

using TIter = std::istreambuf_iterator<wchar_t>;

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Reads one or more digits; the value stops growing at a bound far beyond any field.
bool ReadNumber(TIter& beg, const TIter& end, int& value)
{
    // On failure neither the iterator nor the value has changed.
    if (beg == end || !IsDigit(*beg))
        return false;
    value = 0;
    // The whole run of digits is consumed even after the value stops growing, so 1234567 reads as
    // 123456 and a long run cannot overflow the int.
    for (; beg != end && IsDigit(*beg); ++beg)
        if (value < 100000)
            value = value * 10 + (*beg - L'0');
    return true;
}

bool Accept(TIter& beg, const TIter& end, wchar_t c)
{
    if (beg != end && *beg == c) {
        ++beg;
        return true;
    }
    return false;
}

void SkipSpaces(TIter& beg, const TIter& end)
{
    while (beg != end && *beg == L' ')
        ++beg;
}

enum class Field { Day, Month, Year };

std::array<Field, 3> FieldsOf(std::time_base::dateorder order)
{
    switch (order) {
    case std::time_base::dmy:
        return {Field::Day, Field::Month, Field::Year};
    case std::time_base::ymd:
        return {Field::Year, Field::Month, Field::Day};
    case std::time_base::ydm:
        return {Field::Year, Field::Day, Field::Month};
    // Both mdy and no_order end here.
    default:
        return {Field::Month, Field::Day, Field::Year};
    }
}

} // namespace

time_get::time_get(dateorder order, wchar_t dateSeparator, size_t refs)
    : std::time_get<wchar_t>(refs), mOrder(order), mDateSeparator(dateSeparator)
{
}

int time_get::YearOf(int value)
{
    if (value < 0 || value > 2035)
        return -1;
    if (value >= 1900)
        return value - 1900;
    // The result counts from 1900: 34 gives 134 (2034), while 35 stays 35 (1935) and 120 stays 120
    // (2020).
    if (value < 35)
        return value + 100;
    if (value <= 135)
        return value;
    // Values from 136 to 1899 are neither short years nor accepted full ones.
    return -1;
}

time_get::dateorder time_get::do_date_order() const
{
    return mOrder;
}

time_get::iter_type time_get::do_get_year(iter_type beg, iter_type end, std::ios_base&,
                                          std::ios_base::iostate& err, std::tm* t) const
{
    int value = 0;
    const int year = ReadNumber(beg, end, value) ? YearOf(value) : -1;
    if (year < 0)
        err |= std::ios_base::failbit;
    else
        t->tm_year = year;
    if (beg == end)
        err |= std::ios_base::eofbit;
    return beg;
}

// Reads h:mm, h:mm:ss or m:ss followed by a fraction. The first number is taken as hours until the
// character after the second number shows which form it is.
time_get::iter_type time_get::do_get_time(iter_type beg, iter_type end, std::ios_base& io,
                                          std::ios_base::iostate& err, std::tm* t) const
{
    // The captures are by reference, so the returned position and the eofbit reflect how far the
    // input was read when the failure occurred.
    const auto fail = [&] {
        err |= std::ios_base::failbit;
        if (beg == end)
            err |= std::ios_base::eofbit;
        return beg;
    };
    int hours = 0, minutes = 0, seconds = 0;
    if (!ReadNumber(beg, end, hours))
        return fail();
    // Hours beyond a day are elapsed times, allowed only when no day is set.
    if (t->tm_mday != 0 && hours > 23)
        return fail();
    if (!Accept(beg, end, L':') || !ReadNumber(beg, end, minutes) || minutes > 59)
        return fail();
    if (beg == end) {
        // Elapsed hours need the seconds written out: with no day set, 30:15:00 is accepted but
        // 30:15 is not.
        if (hours > 23)
            return fail();
        t->tm_hour = hours;
        t->tm_min = minutes;
        t->tm_sec = 0;
        err |= std::ios_base::eofbit;
        return beg;
    }
    const wchar_t point = std::use_facet<std::numpunct<wchar_t>>(io.getloc()).decimal_point();
    // In 5:07.25 the 5 becomes the minutes and the 07 the seconds, and reading stops on the point
    // itself.
    if (*beg == point) {
        // Minutes and seconds with a fraction: the fraction stays for the caller.
        t->tm_hour = 0;
        t->tm_min = hours;
        t->tm_sec = minutes;
        return beg;
    }
    if (!Accept(beg, end, L':') || !ReadNumber(beg, end, seconds) || seconds > 59)
        return fail();
    t->tm_hour = hours;
    t->tm_min = minutes;
    t->tm_sec = seconds;
    if (beg == end)
        err |= std::ios_base::eofbit;
    return beg;
}

// Collects three values in the order they are written and gives them their meaning only
// afterwards, because a month name found on the way can still change the field order.
time_get::iter_type time_get::do_get_date(iter_type beg, iter_type end, std::ios_base& io,
                                          std::ios_base::iostate& err, std::tm* t) const
{
    const auto fail = [&] {
        err |= std::ios_base::failbit;
        if (beg == end)
            err |= std::ios_base::eofbit;
        return beg;
    };
    const dateorder order = do_date_order();
    std::array<Field, 3> fields = FieldsOf(order);
    std::array<int, 3> values{};
    int namedMonth = -1;
    for (int k = 0; k < 3; ++k) {
        if (k > 0) {
            SkipSpaces(beg, end);
            // At most one separator is taken, with spaces on either side. It may also be missing,
            // as between a number and a month name.
            if (beg != end && (*beg == L':' || *beg == L',' || *beg == L'/' || *beg == mDateSeparator))
                ++beg;
            SkipSpaces(beg, end);
        }
        if (beg == end)
            return fail();
        if (IsDigit(*beg)) {
            ReadNumber(beg, end, values[k]);
            continue;
        }
        // Only one of the three fields can be a month name.
        if (namedMonth >= 0)
            return fail();
        // The name is parsed into a scratch tm and a scratch state, so a later failure leaves the
        // caller's tm untouched.
        std::tm named{};
        std::ios_base::iostate nameErr = std::ios_base::goodbit;
        beg = std::time_get<wchar_t>::do_get_monthname(beg, end, io, nameErr, &named);
        if (nameErr & std::ios_base::failbit)
            return fail();
        // Counted from 1, like a month written in digits; the final store takes the 1 off again.
        values[k] = named.tm_mon + 1;
        namedMonth = k;
        // A named month decides the order: first it means month-day-year; elsewhere it
        // trades places with the numeric month field (year-day-month becomes year-month-day).
        if (k == 0) {
            fields = FieldsOf(mdy);
        } else if (fields[k] != Field::Month) {
            // With month-day-year order, "5 March 2020" finds the name in the day's place: the
            // first field becomes the day and the second the month. The loop must run before
            // fields[k] is overwritten, as it still needs the old meaning.
            for (Field& f : fields)
                if (f == Field::Month)
                    f = fields[k];
            fields[k] = Field::Month;
        }
    }
    int day = 0, month = 0, year = -1;
    for (int k = 0; k < 3; ++k) {
        switch (fields[k]) {
        case Field::Day:
            day = values[k];
            break;
        case Field::Month:
            month = values[k];
            break;
        case Field::Year:
            year = YearOf(values[k]);
            break;
        }
    }
    // A year refused by YearOf arrives as -1 and fails the whole date here.
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 0)
        return fail();
    t->tm_mday = day;
    t->tm_mon = month - 1;
    t->tm_year = year;
    if (beg == end)
        err |= std::ios_base::eofbit;
    return beg;
}

// OrderOfFormat is static, so it can run before the base class is constructed.
time_getEx::time_getEx(const wchar_t* shortDateFormat, wchar_t dateSeparator, size_t refs)
    : time_get(OrderOfFormat(shortDateFormat), dateSeparator, refs)
{
}

time_get::dateorder time_getEx::OrderOfFormat(const wchar_t* format)
{
    // Order of the first day, month and year pictures, skipping quoted literal text.
    std::wstring_view f(format ? format : L"");
    // npos marks a picture not yet seen. In "dd.MM.yyyy" the first positions are 0, 3 and 6, which
    // gives dmy.
    size_t day = f.npos, month = f.npos, year = f.npos;
    bool quoted = false;
    for (size_t i = 0; i < f.size(); ++i) {
        const wchar_t c = f[i];
        // A doubled quote toggles twice and so leaves the state as it was.
        if (c == L'\'')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == L'd' && day == f.npos)
            day = i;
        else if (c == L'M' && month == f.npos)
            month = i;
        else if (c == L'y' && year == f.npos)
            year = i;
    }
    // FieldsOf reads no_order as month-day-year, so an incomplete or null format ends up with that
    // order.
    if (day == f.npos || month == f.npos || year == f.npos)
        return no_order;
    if (day < month && month < year)
        return dmy;
    if (month < day && day < year)
        return mdy;
    if (year < month && month < day)
        return ymd;
    if (year < day && day < month)
        return ydm;
    // Month-year-day and day-year-month have no dateorder value.
    return no_order;
}

} // namespace KVT
