// "CacheSelector" and "PSCacheSelector": one event per cached peak of a record, at the peak's
// tick, whose value is one per-peak parameter times a conversion factor. They read the shared
// calculation cache of their kind on the expression's data file; the policy picks the kind.
#pragma once

#include "engine/CalcEnumAgg.h"
#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumEventBase.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/SharedCacheCoordinator.h"
#include "platform/hostapi/ComRef.h"

#include <cstdint>

namespace NX::Enum::CacheSelector {

// A policy supplies just a coordinator type and a function id, and everything else is shared by
// both selectors in the template below.
struct StandardPolicy
{
    using Coordinator = EEH::BulkCacheCoordinator;
    static constexpr CalcEnums::CalcEnumFunction kFunction = CalcEnums::CalcEnumFunction::CacheSelector;
};

struct PSPolicy
{
    using Coordinator = EEH::PSCacheCoordinator;
    static constexpr CalcEnums::CalcEnumFunction kFunction = CalcEnums::CalcEnumFunction::PSCacheSelector;
};

// The object stores no events of its own: its fields are settings, a read position and a reference
// to the shared coordinator, and GetCachedRecord fetches the record to read.
template <class Policy> class GenericCacheSelector : public CalcEnums::CalcEnumEventBase
{
public:
    using Coordinator = typename Policy::Coordinator;
    // Matches the 16 bytes asserted for SelectorEvent (4 for the tick, 4 for the fraction, 8 for
    // the value), so the two must change together.
    static constexpr long kRecordSize = 16;

    GenericCacheSelector(IHostDataFile* dataFile, IHUXClassObject* classObject);
    // Declared by hand, so a field added to the class is not copied unless the definition of this
    // constructor copies it.
    GenericCacheSelector(const GenericCacheSelector& other);
    ~GenericCacheSelector() override;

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

    int32_t GetAnalysisType() const { return mAnalysisType; }
    int32_t GetCalcIndex() const { return mCalcIndex; }
    double GetConvertFactor() const { return mConvertFactor; }
    int32_t GetRecord() const { return mRecord; }
    // Hands out a plain pointer while mCoordinator keeps its own reference, so it can be null, and
    // a caller that keeps it longer needs a reference of its own.
    Coordinator* GetCoordinator() const { return mCoordinator.Get(); }

    // The function's class object (one static per policy).
    static CalcEnums::CalcEnumNumericParamsClass<GenericCacheSelector>& GetClass();

private:
    // The cached record the selector reads, or null when the cache holds none.
    const EEH::CachedRecord* GetCachedRecord(boost::shared_ptr<EEH::CachedRecordArray>& records);

    int32_t mAnalysisType = 0;
    int32_t mCalcIndex = 0;
    double mTickInterval = 0.0;
    int32_t mPosition = 0;
    int32_t mRecord = 0;
    // Typed by the policy, so a standard selector cannot be given the PS coordinator by mistake.
    ComRef<Coordinator> mCoordinator;
    // Multiplies the parameter, so while it is still 0.0 each finite parameter would come out as
    // zero.
    double mConvertFactor = 0.0;
};

using CacheSelectorEnum = GenericCacheSelector<StandardPolicy>;
using PSCacheSelectorEnum = GenericCacheSelector<PSPolicy>;

// Files that include this header do not instantiate the members themselves but link to one
// explicit instantiation per policy. The member definitions are not in the header, so a new policy
// needs both an extern line here and its own instantiation, or its users fail to link.
extern template class GenericCacheSelector<StandardPolicy>;
extern template class GenericCacheSelector<PSPolicy>;

} // namespace NX::Enum::CacheSelector
