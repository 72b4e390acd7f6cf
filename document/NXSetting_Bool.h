// An on/off setting, kept as "t" or "f".
#pragma once

#include "document/NXSetting.h"

namespace NX::Doc {

class NXSetting_Bool : public NXSetting
{
public:
    NXSetting_Bool(int32_t id, int32_t group, int32_t typeMask, bool defaultValue)
        : NXSetting(id, kKindBool, group, typeMask), mValue(defaultValue), mDefault(defaultValue)
    {
    }

    bool IsValid() const override { return true; }
    void ToText(KVT::String& text, bool classic) const override;
    // True exactly when the text starts with a lower-case "t".
    void FromText(const KVT::String& text, bool classic) override;
    void ResetToDefault() override { mValue = mDefault; }

    bool Get() const { return mValue != 0; }
    void Set(bool value) { mValue = value ? 1 : 0; }

    unsigned char mValue;
    unsigned char mDefault;
};

} // namespace NX::Doc
