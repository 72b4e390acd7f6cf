// "ERStimSOB": one stimulus per block at a fixed time after the block's start, for
// recordings whose stimulus comes at a known position. It reads no channel, so it implements
// the enumerator faces itself instead of running an algorithm over a walker.
#pragma once

#include "engine/CalcEnumEventBase.h"
#include "engine/EnumeratorBase.h"
#include "engine/EventPkStm.h"
#include "engine/ParamsBase.h"

#include <cstdint>

namespace CalcEnums {
class CalcEnumClassBase2;
}

namespace NX::Enum::ERStimSOB {

class Enum : public CalcEnums::CalcEnumEventBase, public EEH3::EnumeratorBase
{
public:
    static constexpr int32_t kRecordSize = static_cast<int32_t>(sizeof(EventPkStm));

    Enum(IHostDataFile* dataFile, IHUXClassObject* classObject) : CalcEnumEventBase(dataFile, classObject) {}
    Enum(const Enum& other) = default;

    // ICalcEnum
    HRESULT STDMETHODCALLTYPE SetArgumentText(IAutoKVTString* text, long* flags) override;
    HRESULT STDMETHODCALLTYPE GetArgumentText(IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE Clone(IUnknown* outer, IUnknown** copy) override;
    HRESULT STDMETHODCALLTYPE Initialise(long record, long sourceCount, IUnknown** sources, void* extra,
                                         double tickInterval, long flags) override;
    HRESULT STDMETHODCALLTYPE SetStartPosition(long tick) override;
    HRESULT STDMETHODCALLTYPE ReleaseSources() override;
    HRESULT STDMETHODCALLTYPE GetArgumentFlags(long ignored, long index, long* flags) override;
    HRESULT STDMETHODCALLTYPE GetTickInterval(double* interval, IAutoKVTString** units) override;
    HRESULT STDMETHODCALLTYPE GetCapabilities(long* capabilities) override;
    HRESULT STDMETHODCALLTYPE GetEnumTypeId(long* typeId) override;
    HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming* info) override;

    // IEnumEventEx
    HRESULT STDMETHODCALLTYPE Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count,
                                   long* nextTick) override;
    HRESULT STDMETHODCALLTYPE Find(long direction, long from, long lower, long upper) override;
    HRESULT STDMETHODCALLTYPE GetPosition(long* tick) override;
    HRESULT STDMETHODCALLTYPE CloneEnum(IEnumEventEx** copy) override;
    HRESULT STDMETHODCALLTYPE GetEventSize(long* bytes) override;
    HRESULT STDMETHODCALLTYPE GetEventDrawType(long* typeId) override;

    int32_t GetStimulusTick() const { return mStimulusTick; }
    double GetPositionMs() const { return mPositionMs; }
    const EEH3::Limits& GetLimits() const { return mLimits; }

private:
    // Whether the block's stimulus lies inside the analysed stretch.
    bool InLimits() const;

    int32_t mPosition = 0;
    int32_t mStimulusTick = 0;
    double mPositionMs = 0.0;
    EEH3::Limits mLimits; // all -1 until arguments are read
    double mTickInterval = 0.0;
    int32_t mRecord = -1;
};

// The function's class object (a static over its descriptor).
CalcEnums::CalcEnumClassBase2& GetClassObject();

} // namespace NX::Enum::ERStimSOB
