// The function "Selector" ("NXSelector"): one value per event of the bulk stage, the
// parameter of its calc index, at the event's tick. It keeps no cache of its own: it reads
// its source's records and forwards positioning and searching to it.
#pragma once

#include "engine/CalcEnumEventBase.h"
#include "engine/EnumeratorBase.h"
#include "engine/KVTEventBase.h"
#include "platform/hostapi/ComRef.h"

namespace CalcEnums {
class CalcEnumClassBase2;
}

namespace NX::Enum {

class Selector : public CalcEnums::CalcEnumEventBase, public EEH3::EnumeratorBase
{
public:
    // Bytes of a source record the selector reads one of its own for.
    static constexpr ULONG kSourceRecordSize = 344;
    // Events delivered by one Next at most; the rest comes with the next call.
    static constexpr ULONG kMaxEventsPerCall = 65536;

    Selector(IHostDataFile* dataFile, IHUXClassObject* classObject);
    // A copy has the data file, class object and calc index, and no source.
    Selector(const Selector& other);
    ~Selector() override;

    // ICalcEnum
    HRESULT STDMETHODCALLTYPE SetArgumentText(IAutoKVTString* text, long* flags) override;
    HRESULT STDMETHODCALLTYPE GetArgumentText(IAutoKVTString** text) override;
    HRESULT STDMETHODCALLTYPE Clone(IUnknown* outer, IUnknown** copy) override;
    HRESULT STDMETHODCALLTYPE Initialise(long record, long sourceCount, IUnknown** sources, void* extra,
                                         double tickInterval, long flags) override;
    HRESULT STDMETHODCALLTYPE SetStartPosition(long tick) override;
    HRESULT STDMETHODCALLTYPE ReleaseSources() override;
    HRESULT STDMETHODCALLTYPE GetArgumentFlags(long ignored, long index, long* flags) override;
    HRESULT STDMETHODCALLTYPE Reserved12() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTickInterval(double* interval, IAutoKVTString** units) override;
    HRESULT STDMETHODCALLTYPE GetCapabilities(long* capabilities) override;
    HRESULT STDMETHODCALLTYPE GetEnumTypeId(long* typeId) override;
    HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming* info) override;

    // IEnumEventEx
    HRESULT STDMETHODCALLTYPE Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count,
                                   long* nextTick) override;
    HRESULT STDMETHODCALLTYPE Find(long direction, long from, long lower, long upper) override;
    HRESULT STDMETHODCALLTYPE GetPosition(long* tick) override;
    HRESULT STDMETHODCALLTYPE Reserved6(long, long, long* out) override;
    HRESULT STDMETHODCALLTYPE CloneEnum(IEnumEventEx** copy) override;
    HRESULT STDMETHODCALLTYPE GetEventSize(long* bytes) override;
    HRESULT STDMETHODCALLTYPE GetEventDrawType(long* typeId) override;
    HRESULT STDMETHODCALLTYPE Reserved10(long* out) override;

    int32_t GetCalcIndex() const { return mCalcIndex; }
    IEnumEventEx* GetSource() const { return mSource.Get(); }

private:
    void SetSource(IEnumEventEx* source);

    // Not copied with the selector: a clone is given its source by Clone.
    ComRef<IEnumEventEx> mSource;
    int32_t mCalcIndex = 0;
};

// The function's class object (a static).
CalcEnums::CalcEnumClassBase2& GetSelectorClassObject();

} // namespace NX::Enum
