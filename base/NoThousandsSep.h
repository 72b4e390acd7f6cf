// Number punctuation facets of the module's locale: numbers are written without digit
// grouping, so that a written number reads back the same.
#pragma once

#include <locale>
#include <string>

template <typename CharT> class NoThousandsSep : public std::numpunct<CharT>
{
public:
    explicit NoThousandsSep(size_t refs = 0) : std::numpunct<CharT>(refs) {}

protected:
    std::string do_grouping() const override { return std::string(); }
};

// The runtime library cannot name the user's locale, so the user's decimal and thousands
// separator characters are carried by this facet over the classic locale.
template <typename CharT> class CRTBug_UserRadix_NoThousandsSep : public NoThousandsSep<CharT>
{
public:
    CRTBug_UserRadix_NoThousandsSep(CharT decimalPoint, CharT thousandsSep, size_t refs = 0)
        : NoThousandsSep<CharT>(refs), mDecimalPoint(decimalPoint), mThousandsSep(thousandsSep)
    {
    }

protected:
    CharT do_decimal_point() const override { return mDecimalPoint; }
    CharT do_thousands_sep() const override { return mThousandsSep; }

private:
    CharT mDecimalPoint;
    CharT mThousandsSep;
};
