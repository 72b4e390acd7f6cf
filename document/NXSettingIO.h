// A number setting with a default and an inclusive range, kept and exchanged as decimal text.
#pragma once

#include "document/NXSetting.h"

namespace NX::Doc {

template <class T, int32_t Kind> class NXSettingIO : public NXSetting
{
public:
    NXSettingIO(int32_t id, int32_t group, int32_t typeMask, T defaultValue, T minimum, T maximum)
        : NXSettingIO(id, Kind, group, typeMask, defaultValue, minimum, maximum)
    {
    }

    bool IsValid() const override;
    // Integers in decimal; doubles with six significant digits in general notation.
    void ToText(KVT::String& text, bool classic) const override;
    // Keeps what the number extraction leaves: 0 for a text that is no number, the largest
    // or smallest value on overflow, the old value for an empty text. IsValid decides.
    void FromText(const KVT::String& text, bool classic) override;
    void ResetToDefault() override;
    double AsDouble() const override;

    T mValue;
    T mDefault;
    T mMin;
    T mMax;

protected:
    NXSettingIO(int32_t id, int32_t kind, int32_t group, int32_t typeMask, T defaultValue, T minimum,
                T maximum)
        : NXSetting(id, kind, group, typeMask), mValue(defaultValue), mDefault(defaultValue), mMin(minimum),
          mMax(maximum)
    {
    }
};

// long is 32 bits on this platform, as the stored form expects.
static_assert(sizeof(long) == 4);

extern template class NXSettingIO<int, kKindInt>;
extern template class NXSettingIO<long, kKindLong>;
extern template class NXSettingIO<double, kKindDouble>;

using TSettingInt = NXSettingIO<int, kKindInt>;
using TSettingLong = NXSettingIO<long, kKindLong>;
using TSettingDouble = NXSettingIO<double, kKindDouble>;

} // namespace NX::Doc
