// Date and time parsing of the module's locale: two-digit years, times given as minutes
// and seconds with a fraction, and dates in the user's field order.
#pragma once

#include <locale>

namespace KVT {

class time_get : public std::time_get<wchar_t>
{
public:
    // order no_order reads dates as month-day-year.
    explicit time_get(dateorder order = no_order, wchar_t dateSeparator = L'/', size_t refs = 0);

    // Years 0 to 34 are 2000 + value, 35 to 135 are 1900 + value, 1900 to 2035 as they stand;
    // returns the tm_year value or -1 when the year is not accepted.
    static int YearOf(int value);

protected:
    dateorder do_date_order() const override;
    iter_type do_get_time(iter_type beg, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                          std::tm* t) const override;
    iter_type do_get_date(iter_type beg, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                          std::tm* t) const override;
    iter_type do_get_year(iter_type beg, iter_type end, std::ios_base& io, std::ios_base::iostate& err,
                          std::tm* t) const override;

private:
    dateorder mOrder;
    wchar_t mDateSeparator;
};

// The facet installed in the module's locale: the field order comes from the user's
// short date format.
class time_getEx : public time_get
{
public:
    time_getEx(const wchar_t* shortDateFormat, wchar_t dateSeparator, size_t refs = 0);

    static dateorder OrderOfFormat(const wchar_t* shortDateFormat);
};

} // namespace KVT
