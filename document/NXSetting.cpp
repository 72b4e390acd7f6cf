/*
 * Gives settings their base behaviour and turns entered text into setting values. The base setting
 * holds no value: it reports itself invalid, shows a question mark, reads as zero and ignores text
 * given to it. Entered text is first checked against the setting's kind and brought to a canonical
 * form, then applied, and undone if the caller's test refuses the result.
 */
#include "document/NXSetting.h"

#include "document/AnalysisType.h"

#include <cmath>
#include <cstdint>
#include <cwctype>
#include <locale>
#include <sstream>

namespace NX::Doc {

bool NXSetting::IsValid() const
{
    return false;
}

void NXSetting::ToText(KVT::String& text, bool) const
{
    text = L"?";
}

void NXSetting::FromText(const KVT::String&, bool) {}

void NXSetting::ResetToDefault() {}

double NXSetting::AsDouble() const
{
    return 0.0;
}

bool NXSetting::CopyFrom(const NXSetting&)
{
    return false;
}

KVT::String NXSetting::GetText(bool classic) const
{
    KVT::String text;
    ToText(text, classic);
    return text;
}

bool NXSetting::AppliesTo(int32_t type) const
{
    // The type check comes first, so the shift is made only for an accepted type. Type 3, if
    // accepted, tests mask value 8.
    return IsAnalysisType(type) && (mTypeMask & (1 << type)) != 0;
}

bool ReadSettingText(int32_t kind, const std::wstring& text, std::wstring& canonical)
{
    std::wistringstream in(text);
    // The classic locale keeps the point as decimal sign and allows no digit grouping, whatever
    // the global locale is.
    in.imbue(std::locale::classic());
    switch (kind) {
    case kKindBool: {
        std::wstring word = text;
        for (wchar_t& c : word)
            c = static_cast<wchar_t>(std::towlower(c));
        // "t" and "f" are the setting's own stored form.
        if (word == L"true" || word == L"1" || word == L"t")
            canonical = L"true";
        else if (word == L"false" || word == L"0" || word == L"f")
            canonical = L"false";
        else
            return false;
        return true;
    }
    case kKindInt:
    case kKindInt10:
    case kKindLong: {
        long long value = 0;
        // Extraction would skip leading blanks, so they are refused beforehand; the peek refuses
        // leftovers such as "12x". Reading into a wider type lets 3000000000 parse and then fail
        // the 32-bit range.
        if (text.empty() || std::iswspace(text[0]) || !(in >> value) || in.peek() != WEOF ||
            value < INT32_MIN || value > INT32_MAX)
            return false;
        canonical = std::to_wstring(value);
        return true;
    }
    case kKindDouble: {
        double value = 0.0;
        if (text.empty() || std::iswspace(text[0]) || !(in >> value) || in.peek() != WEOF ||
            !std::isfinite(value))
            return false;
        // The text is kept as typed, so "1.50" is not reformatted or rounded, unlike integers,
        // where "007" becomes "7".
        canonical = text;
        return true;
    }
    case kKindDetectionSet:
        // The sibling extension's own text: whether it reads is its object's to say.
        canonical = text;
        return !text.empty();
    default:
        return false;
    }
}

bool TakeSettingText(NXSetting& setting, const std::wstring& text,
                     const std::function<bool(const NXSetting&)>& accepts)
{
    std::wstring canonical;
    if (!ReadSettingText(setting.mKind, text, canonical))
        return false;
    // Saved before the change, and in the same classic form that the restore below reads back.
    const KVT::String previous = setting.GetText(true);
    setting.FromText(KVT::String(canonical.c_str()), true);
    // The test sees the setting with the new value already in place.
    if (accepts(setting))
        return true;
    setting.FromText(previous, true);
    return false;
}

} // namespace NX::Doc
