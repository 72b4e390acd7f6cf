// An integer setting whose valid values are the multiples of 10 in its range (the APD
// percentages of the triangulation).
#pragma once

#include "document/NXSettingIO.h"

namespace NX::Doc {

class NXSetting_Int10 : public TSettingInt
{
public:
    NXSetting_Int10(int32_t id, int32_t group, int32_t typeMask, int defaultValue, int minimum, int maximum)
        : TSettingInt(id, kKindInt10, group, typeMask, defaultValue, minimum, maximum)
    {
    }

    bool IsValid() const override { return TSettingInt::IsValid() && mValue % 10 == 0; }
};

} // namespace NX::Doc
