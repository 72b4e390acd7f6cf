// Setting 1010: the detection settings of the sibling cycle-measuring extension. The object
// exists only while the extension gives one; until then its text waits in mStoredText, so
// that nothing stored is lost on a host without the extension.
#pragma once

#include "document/NXSetting.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/IVYDetectionSettings.h"

namespace NX::Doc {

class NXSetting_VYDetSet : public NXSetting
{
public:
    NXSetting_VYDetSet(int32_t id, int32_t group, int32_t typeMask)
        : NXSetting(id, kKindDetectionSet, group, typeMask)
    {
    }

    // The object's own validity; false without an object.
    bool IsValid() const override;
    // The object's text, or mStoredText without one.
    void ToText(KVT::String& text, bool classic) const override;
    // The object reads the text, or it goes to mStoredText without one.
    void FromText(const KVT::String& text, bool classic) override;
    // The object resets itself; nothing happens without one.
    void ResetToDefault() override;
    // Drops the own object; takes a copy of other's object when it has one (true), else
    // false so that the text goes over and lands in mStoredText.
    bool CopyFrom(const NXSetting& other) override;

    // Tells the object, when there is one, its source channel.
    void SetSourceChannel(int32_t channel);

    ComRef<IVYDetectionSettings> mDetectionSet;
    KVT::String mStoredText;
};

} // namespace NX::Doc
