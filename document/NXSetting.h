// One numbered setting: its number, kind, group and the analysis types it applies to. The
// derived classes add the value; the base answers for a setting without one.
#pragma once

#include "base/String.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>

namespace NX::Doc {

enum SettingKind : int32_t {
    kKindBool = 0,
    kKindInt = 1,
    kKindInt10 = 2,
    kKindLong = 3,
    kKindDouble = 4,
    kKindDetectionSet = 6,
};

enum SettingGroupCode : int32_t {
    kGroupStimulus = 0,
    kGroupPeak = 1,
    kGroupCalculation = 2,
    kGroupTable = 3,
    kGroupGlobal = 4,
    kGroupBaseline = 5,
};

// The type mask of a list of analysis types.
constexpr int32_t TypeMask(std::initializer_list<int32_t> types)
{
    int32_t mask = 0;
    for (int32_t t : types)
        mask |= 1 << t;
    return mask;
}

class NXSetting
{
public:
    NXSetting(int32_t id, int32_t kind, int32_t group, int32_t typeMask)
        : mId(id), mKind(kind), mGroup(group), mTypeMask(typeMask)
    {
    }
    virtual ~NXSetting() = default;
    NXSetting(const NXSetting&) = delete;
    NXSetting& operator=(const NXSetting&) = delete;

    virtual bool IsValid() const;
    // classic: write in the classic C locale (every stored or copied text), else in the
    // stream's default locale.
    virtual void ToText(KVT::String& text, bool classic) const;
    virtual void FromText(const KVT::String& text, bool classic);
    virtual void ResetToDefault();
    virtual double AsDouble() const;
    // Takes other's value directly when the kind can; false leaves it to the text form.
    virtual bool CopyFrom(const NXSetting& other);

    // ToText as a result.
    KVT::String GetText(bool classic = true) const;
    // Bit type of the mask; no type outside 0 to 5.
    bool AppliesTo(int32_t type) const;

    int32_t mId;
    int32_t mKind;
    int32_t mGroup;
    int32_t mTypeMask;
};

// The text read whole as a value of the kind (Bool: "true", "false", "1", "0" or the stored
// "t" and "f"; whole numbers for the integer kinds; a finite number for doubles; a detection
// text that is not empty), in the setting's own text form; false when it is not one.
bool ReadSettingText(int32_t kind, const std::wstring& text, std::wstring& canonical);

// The one way a setting takes a value given as text, by number (--set) or stored: read as one
// of its kind, then held to accepts (its own check and whatever the caller adds). False when
// either refuses; the setting then keeps its value.
bool TakeSettingText(NXSetting& setting, const std::wstring& text,
                     const std::function<bool(const NXSetting&)>& accepts);

} // namespace NX::Doc
