#include "document/ParamUnits.h"

#include <algorithm>
#include <initializer_list>

namespace NX::Doc {

namespace {

bool IsOneOf(int32_t id, std::initializer_list<int32_t> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// An empty or blank source unit has no text to build on.
bool HasNoUnitText(const std::wstring& unit)
{
    return unit.empty() || unit == L" ";
}

} // namespace

KVT::PrefixedUnit GetParamUnits(const KVT::PrefixedUnit& source, int32_t id)
{
    using KVT::PrefixedUnit;
    const std::wstring& unit = source.GetUnit();
    const wchar_t prefix = source.GetPrefix();
    if (IsOneOf(id, {0, 32, 33, 57}))
        return PrefixedUnit::FromLetter(L"s", 0);
    if (IsOneOf(id, {1, 58}))
        return PrefixedUnit::FromLetter(L"", 0);
    if (IsOneOf(id, {2, 4, 5, 15, 16, 21, 44, 45, 46, 49}))
        return PrefixedUnit::FromLetter(unit, prefix);
    if (IsOneOf(id, {10, 50, 54, 56}))
        // Without a unit: the value times seconds, "\u00B7s", as "V.s" is volts times seconds.
        return PrefixedUnit::FromLetter(HasNoUnitText(unit) ? L"\u00B7s" : unit + L".s", prefix);
    if (IsOneOf(id, {11, 12, 19, 20, 48, 52}))
        // Without a unit: per second, "/s", not a frequency (Hz).
        return PrefixedUnit::FromLetter(HasNoUnitText(unit) ? L"/s" : unit + L"/s", prefix);
    if (IsOneOf(id, {6, 7, 8, 22}) || id < 0 || id > 58)
        return PrefixedUnit::FromLetter(L"?", prefix);
    return PrefixedUnit::FromLetter(L"s", L'm');
}

} // namespace NX::Doc
