/*
 * Turns the records of an upstream event stream into smaller events, each with a whole tick, the
 * remaining fraction and the one parameter that the calc index picks. Initialise checks and
 * attaches the source, Next pulls records from it and converts them, and the position, search and
 * timing calls are passed on to it. Only the source and the calc index are kept between calls, so
 * the place in the stream belongs to the source, and a clone that shares the source shares that
 * place as well.
 */
#include "engine/Selector.h"

#include "base/String.h"
#include "base/StringStream.h"
#include "base/XKVT.h"
#include "engine/CalcEnumAgg.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/EEH3Enumerator.h"
#include "engine/EventFCalc.h"
#include "engine/MsTicks.h"
#include "engine/ParamsBase.h"
#include "platform/hostapi/ComRef.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <vector>

namespace NX::Enum {

namespace {

// The calc index of an argument text: the first number, rounded half up; 0 when there is
// none (or it lies beyond the integers).
int32_t ReadCalcIndex(const std::wstring& text)
{
    // Adding 0.5 and truncating takes "2.5" to 3.0 and so to 3, and "2.4" to 2.9 and so to 2. Text
    // after the first number is not looked at.
    std::wistringstream in(text);
    // With the classic locale the decimal separator is a point whatever the global locale is;
    // under one with a decimal comma "2.5" would be read differently.
    in.imbue(std::locale::classic());
    double x = 0.0;
    if (!(in >> x))
        return 0;
    const double r = std::trunc(x + 0.5);
    // Converting a double outside the integer range is undefined, so the range is tested first.
    // Both limits are themselves excluded: 2147483646 is the largest index that passes, and
    // 2147483647 gives 0.
    if (!(r > -2147483648.0 && r < 2147483647.0))
        return 0;
    return static_cast<int32_t>(r);
}

} // namespace

Selector::Selector(IHostDataFile* dataFile, IHUXClassObject* classObject)
    : CalcEnumEventBase(dataFile, classObject)
{
}

// mSource is left out on purpose and starts empty: until Initialise or SetSource supplies one,
// Next, Find and GetPosition of the copy return E_UNEXPECTED.
Selector::Selector(const Selector& other)
    : CalcEnumEventBase(other), EEH3::EnumeratorBase(other), mCalcIndex(other.mCalcIndex)
{
}

Selector::~Selector() = default;

void Selector::SetSource(IEnumEventEx* source)
{
    mSource = ComRef<IEnumEventEx>(source);
}

HRESULT Selector::SetArgumentText(IAutoKVTString* text, long* flags)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (flags)
            *flags = kEnumArgumentFlags;
        // Text without a number is no error: the index becomes 0 and the previous one is not kept.
        mCalcIndex = ReadCalcIndex(KVT::String(text).ToWString());
        return S_OK;
    });
}

HRESULT Selector::GetArgumentText(IAutoKVTString** text)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!text)
            return E_POINTER;
        KVT::Automation::ClassicOStringStream out;
        // Gives the index as parsed, not the text as entered: after "2.5" this returns "3".
        out << mCalcIndex;
        *text = out.GetString().GetInterfaceAddRef();
        return S_OK;
    });
}

HRESULT Selector::Clone(IUnknown* outer, IUnknown** copy)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        const Selector& self = *this;
        // Three cases: an aggregate with an outer object is copied into a new aggregate, an
        // aggregate without one into a plain selector, both with the source; a plain selector's
        // copy ignores outer and gets no source.
        if (dynamic_cast<const CalcEnums::CalcEnumAgg<Selector>*>(this)) {
            // An aggregate's copy shares the source.
            if (outer) {
                // Under COM aggregation the outer object must hold the non-delegating unknown,
                // because the inner object's other interfaces forward their reference counting to
                // the outer one.
                auto* aggregate = new CalcEnums::CalcEnumAgg<Selector>(self, outer);
                aggregate->SetSource(mSource.Get());
                *copy = aggregate->GetNonDelegatingUnknown();
            } else {
                auto* plain = new Selector(self);
                plain->SetSource(mSource.Get());
                *copy = static_cast<ICalcEnum*>(plain);
            }
            return S_OK;
        }
        *copy = static_cast<ICalcEnum*>(new Selector(self));
        return S_OK;
    });
}

HRESULT Selector::Initialise(long, long sourceCount, IUnknown** sources, void*, double, long)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        ComRef<IEnumEventEx> source;
        // Only the first source is used. The result of QueryInterface need not be checked, since a
        // failure leaves source empty and the test below catches that.
        if (sourceCount > 0 && sources && sources[0])
            sources[0]->QueryInterface(IID_IEnumEventEx, source.OutVoid());
        // The old source goes before the new one is judged, so a failed Initialise leaves the
        // selector detached rather than reading an earlier stream.
        SetSource(nullptr);
        if (!source)
            return E_FAIL;
        // The values are read out of per-peak records: shorter ones would be read across.
        EEH3::ParamsBase::CheckEventSource(source.Get(), kSourceRecordSize,
                                           L"the per-peak records of CalcBulk or PSCalcBase");
        SetSource(source.Get());
        return S_OK;
    });
}

HRESULT Selector::SetStartPosition(long tick)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // S_FALSE is a success code: a caller that tests with SUCCEEDED does not learn that
        // nothing was positioned.
        if (!mSource)
            return S_FALSE;
        ComRef<ICalcEnum> calc;
        if (FAILED(mSource->QueryInterface(IID_ICalcEnum, calc.OutVoid())) || !calc)
            return S_FALSE;
        return calc->SetStartPosition(tick);
    });
}

HRESULT Selector::ReleaseSources()
{
    SetSource(nullptr);
    return S_OK;
}

HRESULT Selector::GetArgumentFlags(long, long index, long* flags)
{
    if (flags)
        *flags = index != 0 ? kEnumArgumentFlags : 0;
    return S_OK;
}

HRESULT Selector::GetTickInterval(double* interval, IAutoKVTString** units)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // Only one of this module's enumerators is asked; anything else has no interval here.
        CalcEnums::CalcEnumEventBase* source = CalcEnums::CalcEnumEventBase::FromStream(mSource.Get());
        if (!source)
            return S_FALSE;
        return static_cast<ICalcEnum*>(source)->GetTickInterval(interval, units);
    });
}

HRESULT Selector::GetCapabilities(long* capabilities)
{
    if (capabilities)
        *capabilities = kCalcEnumCapabilities;
    return S_OK;
}

HRESULT Selector::GetEnumTypeId(long* typeId)
{
    if (typeId)
        *typeId = EEH3::kCalcEnumTypeId;
    return S_OK;
}

HRESULT Selector::GetEventTypeInfo(HostSampleTiming* info)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!mSource)
            return E_UNEXPECTED;
        return mSource->GetEventTypeInfo(info);
    });
}

HRESULT Selector::Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count, long* nextTick)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // Cleared before the checks, so that a caller who ignores the error code still sees no
        // events. A null buffer is accepted only together with a size of 0.
        if (count)
            *count = 0;
        if (!count || !nextTick || (!buffer && bufferBytes))
            return E_POINTER;
        if (!mSource)
            return E_UNEXPECTED;
        // The source's records are larger: a huge buffer must not size a huge allocation. They
        // are read at the stride the source gives them (Initialise saw that it holds them).
        const ULONG n = std::min<ULONG>(bufferBytes / sizeof(SelectorEvent), kMaxEventsPerCall);
        // Preset in case GetEventSize fails and writes nothing. A negative size is raised to 0
        // before the cast, which would otherwise make it huge; the clamp then lifts anything too
        // small, so -1 and 200 both give 344 and the copy below stays inside its record.
        long size = kSourceRecordSize;
        mSource->GetEventSize(&size);
        const ULONG stride = std::clamp<ULONG>(static_cast<ULONG>(std::max(size, 0L)), kSourceRecordSize,
                                               EEH3::EventWrapper::kMaxRecordSize);
        // At least one byte, because data() of an empty vector may be null and the source is
        // called even when n is 0.
        std::vector<uint8_t> records(std::max<size_t>(size_t{n} * stride, 1));
        ULONG got = 0;
        const HRESULT hr = mSource->Next(n * stride, endTick, records.data(), &got, nextTick);
        got = std::min(got, n); // never more than was asked for
        auto* out = static_cast<SelectorEvent*>(buffer);
        for (ULONG i = 0; i < got; ++i) {
            EventFCalc r;
            // Copied rather than cast, since a record in the byte buffer need not be aligned for
            // EventFCalc. Only the leading kSourceRecordSize bytes are taken; whatever a longer
            // record holds behind them is skipped.
            std::memcpy(static_cast<void*>(&r), records.data() + size_t{i} * stride, kSourceRecordSize);
            // Summed in double, as a float cannot hold a large tick together with its fraction.
            // Tick 100 with fraction 0.75 gives 100.75, which is delivered as tick 101 with
            // fraction -0.25; the sum of the two is unchanged.
            const double x = static_cast<double>(r.mTickFraction) + r.mTick;
            const int32_t tick = NX::Enum::RoundHalfUp(x);
            out[i].mTick = tick;
            out[i].mTickFraction = static_cast<float>(x - tick);
            out[i].mValue = r.GetValue(mCalcIndex);
        }
        *count = got;
        // The source's result is returned even when it is a failure, after the events it did
        // deliver have been converted and counted. nextTick is written by the source alone.
        return hr;
    });
}

HRESULT Selector::Find(long direction, long from, long lower, long upper)
{
    if (!mSource)
        return E_UNEXPECTED;
    return mSource->Find(direction, from, lower, upper);
}

HRESULT Selector::GetPosition(long* tick)
{
    if (!mSource)
        return E_UNEXPECTED;
    return mSource->GetPosition(tick);
}

HRESULT Selector::Reserved6(long, long, long* out)
{
    if (out)
        *out = 0;
    return E_NOTIMPL;
}

HRESULT Selector::CloneEnum(IEnumEventEx** copy)
{
    // Unlike Clone, this makes a plain selector without a source even when called on an aggregate.
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        *copy = static_cast<IEnumEventEx*>(new Selector(*this));
        return S_OK;
    });
}

HRESULT Selector::GetEventSize(long* bytes)
{
    // The size of the events Next writes, not of the source's records; Next divides the caller's
    // buffer by this same size.
    if (bytes)
        *bytes = sizeof(SelectorEvent);
    return S_OK;
}

HRESULT Selector::GetEventDrawType(long* typeId)
{
    if (typeId)
        *typeId = 0;
    return S_OK;
}

HRESULT Selector::Reserved10(long* out)
{
    if (out)
        *out = 0;
    return E_NOTIMPL;
}

CalcEnums::CalcEnumClassBase2& GetSelectorClassObject()
{
    // Built on the first call and shared by all later ones; the language makes this initialisation
    // thread-safe.
    static CalcEnums::CalcEnumNumericParamsClass<Selector> object(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::Selector));
    return object;
}

} // namespace NX::Enum
