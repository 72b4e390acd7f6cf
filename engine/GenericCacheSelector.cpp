/*
 * Presents the events cached for one record of a data file as an event stream, each with one of
 * its values scaled by a factor. SetArgumentText supplies the value's index and the factor,
 * Initialise the record and the coordinator that holds the cached arrays. Next, Find and
 * SetStartPosition share mPosition, the tick where the next search begins. Next and Find ask the
 * coordinator for its newest entry on each call, so a replaced cache takes effect between calls
 * while the position stays.
 */
#include "engine/GenericCacheSelector.h"

#include "base/String.h"
#include "base/StringStream.h"
#include "base/XKVT.h"
#include "engine/EEH3Enumerator.h"
#include "engine/KVTEventBase.h"
#include "engine/MsTicks.h"
#include "engine/ParamHelper.h"

#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>

namespace NX::Enum::CacheSelector {

namespace {

} // namespace

template <class Policy>
GenericCacheSelector<Policy>::GenericCacheSelector(IHostDataFile* dataFile, IHUXClassObject* classObject)
    : CalcEnumEventBase(dataFile, classObject)
{
}

// Takes over the position and the coordinator too, so a copy goes on from the same tick over the
// same cache without an Initialise of its own.
template <class Policy>
GenericCacheSelector<Policy>::GenericCacheSelector(const GenericCacheSelector& other)
    : CalcEnumEventBase(other), mAnalysisType(other.mAnalysisType), mCalcIndex(other.mCalcIndex),
      mTickInterval(other.mTickInterval), mPosition(other.mPosition), mRecord(other.mRecord),
      mCoordinator(other.mCoordinator), mConvertFactor(other.mConvertFactor)
{
}

template <class Policy> GenericCacheSelector<Policy>::~GenericCacheSelector() = default;

template <class Policy>
HRESULT GenericCacheSelector<Policy>::SetArgumentText(IAutoKVTString* text, long* flags)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (flags)
            *flags = kEnumArgumentFlags;
        // The text "1 3 0.001" gives analysis type 1, index 3 and factor 0.001. With only "1 3"
        // the factor stays 0 and scales the values to 0. The classic locale keeps the point as
        // decimal sign whatever the global locale is.
        std::wistringstream in(KVT::String(text).ToWString());
        in.imbue(std::locale::classic());
        // A number that cannot be read gives 0.
        double analysisType = 0.0;
        in >> analysisType;
        double calcIndex = 0.0;
        in >> calcIndex;
        double factor = 0.0;
        in >> factor;
        mAnalysisType = RoundHalfUp(analysisType);
        mCalcIndex = RoundHalfUp(calcIndex);
        mConvertFactor = factor;
        return S_OK;
    });
}

template <class Policy> HRESULT GenericCacheSelector<Policy>::GetArgumentText(IAutoKVTString** text)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!text)
            return E_POINTER;
        // Separated as the stages' argument texts are, so that the text reads back.
        KVT::Automation::ClassicOStringStream out;
        out << mAnalysisType << L' ' << mCalcIndex << L' ';
        NX::ParamHelper::WriteNumber(out, mConvertFactor);
        *text = out.GetString().GetInterfaceAddRef();
        return S_OK;
    });
}

template <class Policy> HRESULT GenericCacheSelector<Policy>::Clone(IUnknown* outer, IUnknown** copy)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        const GenericCacheSelector& self = *this; // an aggregate's copy is taken from its selector part
        // Only an aggregated selector makes aggregated copies; without an outer object the
        // copy stands alone.
        if (outer && dynamic_cast<const CalcEnums::CalcEnumAgg<GenericCacheSelector>*>(this)) {
            // The caller gets the non-delegating IUnknown because, under COM aggregation, the
            // outer object controls the inner one's lifetime through it; the inner object's other
            // interfaces pass their reference calls to the outer.
            auto* aggregate = new CalcEnums::CalcEnumAgg<GenericCacheSelector>(self, outer);
            *copy = aggregate->GetNonDelegatingUnknown();
        } else {
            *copy = static_cast<ICalcEnum*>(new GenericCacheSelector(self));
        }
        return S_OK;
    });
}

template <class Policy>
HRESULT GenericCacheSelector<Policy>::Initialise(long record, long, IUnknown**, void*, double tickInterval,
                                                 long)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        mTickInterval = tickInterval;
        // A start position set earlier is lost here, so SetStartPosition or Find has to come after
        // Initialise.
        mPosition = 0;
        mRecord = mDataFile ? static_cast<int32_t>(record) : 0;
        // The data file's list holds the coordinator; the selector takes a reference of its own.
        mCoordinator = ComRef<Coordinator>(Coordinator::GetOrCreate(mDataFile));
        return S_OK;
    });
}

template <class Policy> HRESULT GenericCacheSelector<Policy>::SetStartPosition(long tick)
{
    mPosition = static_cast<int32_t>(tick);
    return S_OK;
}

// The coordinator is kept, so the selector can still be read after this call.
template <class Policy> HRESULT GenericCacheSelector<Policy>::ReleaseSources()
{
    return S_OK;
}

template <class Policy> HRESULT GenericCacheSelector<Policy>::GetArgumentFlags(long, long index, long* flags)
{
    if (flags)
        *flags = index != 0 ? kEnumArgumentFlags : 0;
    return S_OK;
}

template <class Policy>
HRESULT GenericCacheSelector<Policy>::GetTickInterval(double* interval, IAutoKVTString**)
{
    if (interval)
        *interval = mTickInterval;
    return S_OK;
}

template <class Policy> HRESULT GenericCacheSelector<Policy>::GetCapabilities(long* capabilities)
{
    if (capabilities)
        *capabilities = kCalcEnumCapabilities;
    return S_OK;
}

template <class Policy> HRESULT GenericCacheSelector<Policy>::GetEnumTypeId(long* typeId)
{
    if (typeId)
        *typeId = EEH3::kCalcEnumTypeId;
    return S_OK;
}

template <class Policy> HRESULT GenericCacheSelector<Policy>::GetEventTypeInfo(HostSampleTiming*)
{
    return E_NOTIMPL;
}

// The result points into the array that records holds, so the caller must keep that shared pointer
// for as long as it uses the result. Null means there is nothing to read; Next and Find treat it
// like a record without events.
template <class Policy>
const EEH::CachedRecord*
GenericCacheSelector<Policy>::GetCachedRecord(boost::shared_ptr<EEH::CachedRecordArray>& records)
{
    if (!mCoordinator)
        return nullptr;
    records = mCoordinator->GetNewestEntry();
    return records ? records->GetRecord(mRecord) : nullptr;
}

template <class Policy>
HRESULT GenericCacheSelector<Policy>::Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count,
                                           long* nextTick)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // Only whole records count. A buffer too small for one gives capacity 0: it may then be
        // null, and the call returns no records and leaves the position alone.
        const ULONG capacity = bufferBytes / static_cast<ULONG>(kRecordSize);
        if (!count || !nextTick || (!buffer && capacity > 0))
            return E_POINTER;
        ULONG n = 0;
        // The reference keeps the records alive even when a newer entry replaces them.
        boost::shared_ptr<EEH::CachedRecordArray> records;
        const EEH::CachedRecord* cached = GetCachedRecord(records);
        auto* out = static_cast<uint8_t*>(buffer);
        while (n < capacity) {
            EEH::CachedRecord::Event event;
            if (!cached || !cached->FindForward(mPosition, event) || event.mTick >= endTick) {
                // Moving to endTick tells the caller through nextTick that this stretch is used
                // up; EventWrapper::Advance compares it with its hard end. An event exactly at
                // endTick is left for the next call.
                mPosition = static_cast<int32_t>(endTick);
                break;
            }
            // One past the event, so that the next search does not find it again: after tick 100
            // it starts at 101. This uses the cached tick, not the rounded one below.
            mPosition = event.mTick + 1;
            const double x = static_cast<double>(event.mTick) + static_cast<double>(event.mTickFraction);
            SelectorEvent selected;
            // The tick is rounded and the fraction holds the signed rest: tick 100 with fraction
            // 0.75 gives x = 100.75, stored as tick 101 and fraction -0.25, so their sum still
            // gives the same place.
            selected.mTick = RoundHalfUp(x);
            selected.mTickFraction = static_cast<float>(x - selected.mTick);
            selected.mValue = static_cast<double>(event.GetValue(mCalcIndex)) * mConvertFactor;
            std::memcpy(out + static_cast<size_t>(n) * kRecordSize, &selected, kRecordSize);
            ++n;
        }
        *count = n;
        *nextTick = mPosition;
        // An empty result is S_OK as well, since EventWrapper::Advance takes any other code on an
        // empty block as the end of the stream.
        return S_OK;
    });
}

// Direction 1 searches back from the given tick, any other value forward. An event outside the
// bound still moves the position and only changes the result to S_FALSE. EventWrapper::Seek relies
// on this: seeking 15 passes upper 16, and an event at 20 gives S_FALSE, yet GetPosition then
// reports 20.
template <class Policy>
HRESULT GenericCacheSelector<Policy>::Find(long direction, long from, long lower, long upper)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        mPosition = static_cast<int32_t>(from);
        boost::shared_ptr<EEH::CachedRecordArray> records;
        const EEH::CachedRecord* cached = GetCachedRecord(records);
        EEH::CachedRecord::Event event;
        if (direction == 1) {
            if (cached && cached->FindBackward(mPosition, event) && event.mTick >= 0) {
                mPosition = event.mTick;
                return event.mTick < lower ? S_FALSE : S_OK;
            }
            mPosition = 0;
            return S_FALSE;
        }
        if (cached && cached->FindForward(mPosition, event)) {
            mPosition = event.mTick;
            return event.mTick >= upper ? S_FALSE : S_OK;
        }
        // With no event ahead the position stays at the start of the search; the next call of Next
        // finds nothing either and moves it to its endTick.
        return S_FALSE;
    });
}

template <class Policy> HRESULT GenericCacheSelector<Policy>::GetPosition(long* tick)
{
    if (tick)
        *tick = mPosition;
    return S_OK;
}

template <class Policy> HRESULT GenericCacheSelector<Policy>::CloneEnum(IEnumEventEx** copy)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        // Unlike Clone, this makes a copy that stands alone even when the source is aggregated.
        const GenericCacheSelector& self = *this;
        *copy = static_cast<IEnumEventEx*>(new GenericCacheSelector(self));
        return S_OK;
    });
}

template <class Policy> HRESULT GenericCacheSelector<Policy>::GetEventSize(long* bytes)
{
    // The same size that Next uses as its step, so a reader that sizes its buffer by this value
    // gets whole records.
    if (bytes)
        *bytes = kRecordSize;
    return S_OK;
}

template <class Policy> HRESULT GenericCacheSelector<Policy>::GetEventDrawType(long* typeId)
{
    // Written despite the E_NOTIMPL, so a caller that ignores the result still reads a defined
    // value.
    if (typeId)
        *typeId = 0;
    return E_NOTIMPL;
}

template <class Policy>
CalcEnums::CalcEnumNumericParamsClass<GenericCacheSelector<Policy>>& GenericCacheSelector<Policy>::GetClass()
{
    // One class object per policy, made on the first call and shared by the selectors of that
    // policy.
    static CalcEnums::CalcEnumNumericParamsClass<GenericCacheSelector> classObject(
        CalcEnums::GetCalcEnumDescriptor(Policy::kFunction));
    return classObject;
}

// The member definitions are not in the header, so a further policy needs its own line here or its
// users will not link.
template class GenericCacheSelector<StandardPolicy>;
template class GenericCacheSelector<PSPolicy>;

} // namespace NX::Enum::CacheSelector
