// The enumerator a computed channel reads its values through. It is the host's formula source
// of the channel's selector, except for a record that the last run walked whole through the
// chain the selector reads: that record's values are the run's own events, already measured,
// and are not measured a second time (a record of many events would take as long again).
#pragma once

#include "engine/KVTEventBase.h"
#include "engine/SimpleUnknownImp2.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHostDataFile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace NX::Doc {
class CycleDetector;
}

namespace NX::ChanCalc {

// The highest and lowest value of param among count of the run's events from the from-th on,
// taken into top and bottom (found: whether any value was taken, before as after).
void WidenByRunEvents(const Doc::CycleDetector& runner, uint64_t from, uint64_t count, int32_t param,
                      float& top, float& bottom, bool& found);

// What measuring a parameter's channel over records first to last would find (the highest and
// lowest value), taken from the last run's events when it walked each of those records whole
// through the chain the channel reads now: found says whether any event has a value. False when
// a record was not walked so: the channel is to be measured.
bool RunValueRange(IHostDataFile* dataFile, int32_t param, LONG first, LONG last, float& top, float& bottom,
                   bool& found);

class RunValuesEnum : public SimpleUnknownImp2<ICalcEnum, IEnumEventEx, 1>
{
public:
    // inner: the host's formula source; dataFile: the calculation's (not held: the file
    // outlives its calculations); param: the parameter the channel shows.
    RunValuesEnum(ICalcEnum* inner, IHostDataFile* dataFile, int32_t param);
    ~RunValuesEnum() override;

    // Whether the record Initialise was last given is read from the run's events.
    bool ServesRunValues() const { return mServing; }

    // ICalcEnum
    HRESULT STDMETHODCALLTYPE GetClassId(long* classId) override;
    HRESULT STDMETHODCALLTYPE GetClassObject(IHUXClassObject** classObject) override;
    HRESULT STDMETHODCALLTYPE SetArgumentText(IAutoKVTString* text, long* flags) override;
    HRESULT STDMETHODCALLTYPE GetArgumentText(IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE Clone(IUnknown* outer, IUnknown** copy) override;
    HRESULT STDMETHODCALLTYPE Initialise(long record, long sourceCount, IUnknown** sources, void* extra,
                                         double tickInterval, long flags) override;
    HRESULT STDMETHODCALLTYPE SetStartPosition(long tick) override;
    HRESULT STDMETHODCALLTYPE ReleaseSources() override;
    HRESULT STDMETHODCALLTYPE GetArgumentFlags(long ignored, long index, long* flags) override;
    HRESULT STDMETHODCALLTYPE Reserved12() override { return mInner->Reserved12(); }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return mInner->Reserved13(); }
    HRESULT STDMETHODCALLTYPE GetTickInterval(double* interval, IAutoKVTString** units) override;
    HRESULT STDMETHODCALLTYPE GetCapabilities(long* capabilities) override;
    HRESULT STDMETHODCALLTYPE GetEnumTypeId(long* typeId) override;
    // ICalcEnum and IEnumEventEx
    HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming* info) override;

    // IEnumEventEx
    HRESULT STDMETHODCALLTYPE Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count,
                                   long* nextTick) override;
    HRESULT STDMETHODCALLTYPE Find(long direction, long from, long lower, long upper) override;
    HRESULT STDMETHODCALLTYPE GetPosition(long* tick) override;
    HRESULT STDMETHODCALLTYPE Reserved6(long a, long b, long* out) override;
    HRESULT STDMETHODCALLTYPE CloneEnum(IEnumEventEx** copy) override;
    HRESULT STDMETHODCALLTYPE GetEventSize(long* bytes) override;
    HRESULT STDMETHODCALLTYPE GetEventDrawType(long* typeId) override;
    HRESULT STDMETHODCALLTYPE Reserved10(long* out) override;

private:
    // One of the run's events as the selector gives it, with the tick the chain walks it at.
    struct Served
    {
        int32_t walkTick;
        SelectorEvent event;
    };
    // Copies the run's values of the record when the run walked it whole through the chain
    // the selector's text reads now; false otherwise.
    bool TakeRunValues(long record);
    IEnumEventEx* InnerEvents();
    void Stop();

    ComRef<ICalcEnum> mInner;
    ComRef<IEnumEventEx> mInnerEvents;
    IHostDataFile* mDataFile;
    int32_t mParam;
    std::wstring mText; // the argument text last given
    bool mInnerInitialised = false;
    bool mServing = false;
    // While serving: the record's values (a copy: a run started meanwhile does not reach them),
    // the next one Next gives, and the position.
    std::vector<Served> mServed;
    size_t mNext = 0;
    long mPosition = 0;
    // The record served and its tick interval: a search reads it through the chain.
    long mRecord = 0;
    double mTickInterval = 0.0;
};

} // namespace NX::ChanCalc
