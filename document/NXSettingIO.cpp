/*
 * Moves a number setting between its value and text through the stream operators, in the classic
 * or the default locale, and checks it against its inclusive range. Reading stores the number
 * unchecked, so IsValid has to follow FromText.
 */
#include "document/NXSettingIO.h"

#include "base/StringStream.h"

#include <locale>
#include <sstream>

namespace NX::Doc {

template <class T, int32_t Kind> bool NXSettingIO<T, Kind>::IsValid() const
{
    // A NaN fails both comparisons and so counts as invalid.
    return mMin <= mValue && mValue <= mMax;
}

template <class T, int32_t Kind> void NXSettingIO<T, Kind>::ToText(KVT::String& text, bool classic) const
{
    if (classic) {
        KVT::Automation::ClassicOStringStream out;
        out << mValue;
        text = out.GetString();
    } else {
        KVT::OStringStream out;
        out << mValue;
        text = out.GetString();
    }
}

template <class T, int32_t Kind> void NXSettingIO<T, Kind>::FromText(const KVT::String& text, bool classic)
{
    std::wistringstream in(text.ToWString());
    if (classic)
        in.imbue(std::locale::classic());
    in >> mValue;
}

template <class T, int32_t Kind> void NXSettingIO<T, Kind>::ResetToDefault()
{
    mValue = mDefault;
}

template <class T, int32_t Kind> double NXSettingIO<T, Kind>::AsDouble() const
{
    return static_cast<double>(mValue);
}

// These match the header's extern declarations; another number type needs a line in both places.
template class NXSettingIO<int, kKindInt>;
template class NXSettingIO<long, kKindLong>;
template class NXSettingIO<double, kKindDouble>;

} // namespace NX::Doc
