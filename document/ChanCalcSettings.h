// The persisted settings of the "Norvex" channel calculation: which parameter the channel
// shows, its scale, decimal places, automatic scaling and channel, stored as one line of text.
#pragma once

#include "base/String.h"
#include "hostclient/SimpleUnknownImp1.h"
#include "platform/hostapi/IPersistObject.h"

#include <cstdint>
#include <string>

namespace NX::ChanCalc {

class SettingsCOM : public SimpleUnknownImp1<IPersistObject, 1>
{
public:
    static constexpr unsigned kLineVersion = 1;
    static constexpr int32_t kEndMark = 777;

    // {DAA751FB-1D21-46C5-9683-C252FE64E484}: answered with the object itself (OwnObject).
    static constexpr IID kOwnIid = {
        0xDAA751FB, 0x1D21, 0x46C5, {0x96, 0x83, 0xC2, 0x52, 0xFE, 0x64, 0xE4, 0x84}};

    SettingsCOM() = default;
    // The defaults, then every field of other when given, then the channel.
    SettingsCOM(const SettingsCOM* other, int32_t channel);

    // The channel calculation's class id (type index << 16); its settings class adds 1.
    static unsigned long GetTypeId();
    static unsigned long GetSettingsClassId();

    // The settings line: the fields tab-separated in the classic locale, a line feed last.
    KVT::String FormatLine() const;
    // Reads a settings line into the fields; true when it carries the end mark followed by
    // the line feed. Fields read before a fault keep what was read.
    bool ParseLine(const std::wstring& line);

    // IPersistObject
    HRESULT STDMETHODCALLTYPE Load(IBinInStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IBinOutStream* stream) override;
    HRESULT STDMETHODCALLTYPE GetClassId(long* classId) override;

    int32_t mParam = 2; // the baseline
    float mTop = 1.0f;
    float mBottom = -1.0f;
    int32_t mDecimals = 4;
    bool mAutoScale = true;
    int32_t mChannel = 0;

protected:
    void* InternalQueryInterface(REFIID iid) override;
};

} // namespace NX::ChanCalc
