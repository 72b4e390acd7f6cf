/*
 * Moves a parameter set to and from text without knowing its fields: each loop hands one double
 * per index through the derived class's AccessParam. Reading and resetting pass -1 where no value
 * is given, which AccessInt turns into the field's default. Only ReadValues ends with Validate().
 */
#include "engine/ParamHelper.h"

#include "engine/MsTicks.h"

#include <charconv>
#include <cmath>

namespace NX {

void ParamHelper::WriteValues(std::wostream& out)
{
    // Separated, so that ReadValues reads back what was written.
    for (int i = 0, n = GetCount(); i < n; ++i) {
        double v = 0.0;
        AccessParam(i, &v, false);
        if (i > 0)
            out << L' ';
        WriteNumber(out, v);
    }
}

void ParamHelper::ReadValues(std::wistream& in)
{
    for (int i = 0, n = GetCount(); i < n; ++i) {
        double v = -1.0;
        double read = 0.0;
        // A failed extraction sets read to 0, so v is assigned only on success. The stream then
        // stays failed: "5 x 7" gives 5, -1, -1.
        if (in >> read)
            v = read;
        AccessParam(i, &v, true);
    }
    Validate();
}

void ParamHelper::WriteArgumentList(std::wostream& out)
{
    for (int i = 0, n = GetCount(); i < n; ++i) {
        double v = 0.0;
        AccessParam(i, &v, false);
        if (i > 0)
            out << L", ";
        WriteNumber(out, v);
    }
}

void ParamHelper::SetDefaults()
{
    for (int i = 0, n = GetCount(); i < n; ++i) {
        double v = -1.0;
        AccessParam(i, &v, true);
    }
}

void ParamHelper::WriteNumber(std::wostream& out, double value)
{
    // The default form keeps 6 digits, which loses values such as 2147483647 or 0.1234567.
    if ((out.flags() & std::ios_base::floatfield) != std::ios_base::fmtflags{} || !std::isfinite(value)) {
        out << value;
        return;
    }
    // The shortest form of a double takes at most 24 characters, so to_chars cannot run out of
    // room; it adds no NUL.
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    for (const char* p = text; p != result.ptr; ++p)
        out << static_cast<wchar_t>(*p);
}

void ParamHelper::AccessInt(int32_t& field, double* value, bool set, double defaultValue)
{
    if (!value)
        return;
    if (!set) {
        *value = field;
        return;
    }
    // Tested before rounding: -1 selects the default, while -1.4 is kept and rounds to -1.
    double x = IsDefault(*value) ? defaultValue : *value;
    // Values come from argument texts: nothing in them may make the conversion undefined.
    if (std::isnan(x))
        x = std::isnan(defaultValue) ? 0.0 : defaultValue;
    field = NX::Enum::RoundHalfAway(x);
}

} // namespace NX
