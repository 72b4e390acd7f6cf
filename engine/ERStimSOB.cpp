/*
 * Produces at most one stimulus event per call, at a tick worked out from a time in milliseconds
 * instead of from sampled data. SetArgumentText reads that time and the analysis limits, and
 * Initialise then turns the time into the tick for one record, so the arguments must be set first.
 * Next, Find and SetStartPosition share mPosition, the tick from which delivery goes on.
 */
#include "engine/ERStimSOB.h"

#include "base/String.h"
#include "base/StringStream.h"
#include "base/XKVT.h"
#include "engine/CalcEnumAgg.h"
#include "engine/CalcEnumDescriptor.h"
#include "engine/CalcEnumNumericParamsClass.h"
#include "engine/MsTicks.h"
#include "engine/ParamHelper.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IKVTString.h"

#include <cstring>
#include <locale>
#include <sstream>

namespace NX::Enum::ERStimSOB {

namespace {
constexpr long kEnumTypeId = static_cast<long>(0x801B0002u);
} // namespace

HRESULT Enum::SetArgumentText(IAutoKVTString* text, long* flags)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (flags)
            *flags = kEnumArgumentFlags;
        const KVT::String argument(text);
        std::wistringstream in(argument.ToWString());
        // The classic locale keeps the decimal point a full stop whatever the global locale is, so
        // "2.5" is not cut short at 2.
        in.imbue(std::locale::classic());
        // Reset first, so that text without a leading number gives 0 ms and not the time of an
        // earlier call.
        mPositionMs = 0.0;
        double ms = 0.0;
        if (in >> ms)
            mPositionMs = ms;
        EEH3::ParamsBase::ReadRegion(in, mLimits);
        // Four zero limits are the whole recording, as for every other function: the
        // expression builder writes them for an analysis without limits.
        if (mLimits.mLimitStartRecord == 0 && mLimits.mLimitStartTick == 0 && mLimits.mLimitEndRecord == 0 &&
            mLimits.mLimitEndTick == 0)
            mLimits = EEH3::Limits{0, 0, kRecordEndOffset, kRecordEndOffset};
        mPosition = -1;
        return S_OK;
    });
}

HRESULT Enum::GetArgumentText(IAutoKVTString** text)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!text)
            return E_POINTER;
        KVT::Automation::ClassicOStringStream out;
        NX::ParamHelper::WriteNumber(out, mPositionMs);
        out << L' ';
        const int32_t limits[] = {mLimits.mLimitStartRecord, mLimits.mLimitStartTick, mLimits.mLimitEndRecord,
                                  mLimits.mLimitEndTick};
        for (int i = 0; i < 4; ++i) {
            if (i > 0)
                out << L' ';
            NX::ParamHelper::WriteNumber(out, static_cast<double>(limits[i]));
        }
        out << L'\0';
        *text = out.GetString().GetInterfaceAddRef();
        return S_OK;
    });
}

// The copy takes over the time, limits, stimulus tick and position. With an outer object it is
// wrapped in an aggregate and handed out by its non-delegating unknown, since the aggregate's
// other faces belong to the outer object.
HRESULT Enum::Clone(IUnknown* outer, IUnknown** copy)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        const Enum& self = *this; // an aggregate's copy is taken from its enumerator part
        if (outer) {
            auto* aggregate = new CalcEnums::CalcEnumAgg<Enum>(self, outer);
            *copy = aggregate->GetNonDelegatingUnknown();
        } else {
            *copy = static_cast<ICalcEnum*>(new Enum(self));
        }
        return S_OK;
    });
}

// New arguments move the stimulus only when this runs again, because the tick is computed here.
// The sources are ignored.
HRESULT Enum::Initialise(long record, long, IUnknown**, void*, double tickInterval, long)
{
    mTickInterval = tickInterval;
    mPosition = 0;
    mRecord = record;
    mStimulusTick = TicksOverMsPerTick(mPositionMs, tickInterval);
    return S_OK;
}

// With the stimulus at tick 100, a start at 100 still delivers it and a start at 101 does not.
HRESULT Enum::SetStartPosition(long tick)
{
    // Started past the stimulus, the enumerator must not go back and deliver it.
    mPosition = static_cast<int32_t>(tick);
    return S_OK;
}

// Initialise keeps no source, so there is nothing to let go.
HRESULT Enum::ReleaseSources()
{
    return S_OK;
}

HRESULT Enum::GetArgumentFlags(long, long index, long* flags)
{
    if (flags)
        *flags = index != 0 ? kEnumArgumentFlags : 0;
    return S_OK;
}

HRESULT Enum::GetTickInterval(double* interval, IAutoKVTString** units)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (interval)
            *interval = mTickInterval;
        // The caller's units object is handed the text; the out pointer is left as it is.
        if (units && *units) {
            ComRef<IKVTString> target;
            if (SUCCEEDED((*units)->QueryInterface(IID_IKVTString, target.OutVoid())) && target) {
                KVT::String unitsText(L"?");
                VARIANT_BOOL ignored = VARIANT_FALSE;
                target->IsEqual(unitsText.GetInterface(), &ignored);
            }
        }
        return S_OK;
    });
}

HRESULT Enum::GetCapabilities(long* capabilities)
{
    if (capabilities)
        *capabilities = kCalcEnumCapabilities;
    return S_OK;
}

HRESULT Enum::GetEnumTypeId(long* typeId)
{
    if (typeId)
        *typeId = kEnumTypeId;
    return S_OK;
}

HRESULT Enum::GetEventTypeInfo(HostSampleTiming* info)
{
    if (!info)
        return E_POINTER;
    *info = HostSampleTiming{1, 1, 0.0};
    return S_OK;
}

// The start is inclusive and the end exclusive, and the tick limits count only in the first and
// last record. With limits from record 2, tick 500 to record 4, tick 1000, tick 499 fails in
// record 2, every tick passes in record 3, and in record 4 tick 999 passes but 1000 fails.
bool Enum::InLimits() const
{
    if (mRecord < mLimits.mLimitStartRecord || mRecord > mLimits.mLimitEndRecord)
        return false;
    if (mRecord == mLimits.mLimitStartRecord && mStimulusTick < mLimits.mLimitStartTick)
        return false;
    if (mRecord == mLimits.mLimitEndRecord && mStimulusTick >= mLimits.mLimitEndTick)
        return false;
    return true;
}

// Covers the ticks from mPosition up to but not including endTick. With the stimulus at 100, a
// call from 0 to 100 gives nothing and leaves the position at 100; the next call, to 200, delivers
// it.
HRESULT Enum::Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count, long* nextTick)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (count)
            *count = 0;
        if (!count || !nextTick)
            return E_POINTER;
        // Nothing is written into a buffer that cannot hold one record.
        if (!buffer || bufferBytes < static_cast<ULONG>(kRecordSize)) {
            *nextTick = mPosition;
            // The position has not moved, so a repeated call with a large enough buffer can still
            // deliver the stimulus.
            return E_INVALIDARG;
        }
        if (mPosition <= mStimulusTick && mStimulusTick < endTick && InLimits()) {
            EventPkStm event;
            event.mTick = mStimulusTick;
            event.mTickFraction = 0.0f;
            event.mValue = 1.0;
            event.mKind = EventPkStm::kStimulus;
            std::memcpy(buffer, static_cast<const void*>(&event), kRecordSize);
            *count = 1;
        }
        // Moves on whether or not an event was written; otherwise the next call would deliver the
        // same stimulus again.
        mPosition = static_cast<int32_t>(endTick);
        *nextTick = endTick;
        // S_FALSE means that the end of the record was reached, even if this call delivered the
        // stimulus: the count tells whether there is a record.
        return endTick == kRecordEndOffset ? S_FALSE : S_OK;
    });
}

// Direction 0 looks forward from "from" up to but not including upper; any other value looks back
// from "from" down to but not including lower. A hit puts the position on the stimulus, a miss on
// the bound that ended the search.
HRESULT Enum::Find(long direction, long from, long lower, long upper)
{
    const bool found = direction == 0 ? (from <= mStimulusTick && mStimulusTick < upper)
                                      : (lower < mStimulusTick && mStimulusTick <= from);
    if (found) {
        mPosition = mStimulusTick;
        return S_OK;
    }
    mPosition = static_cast<int32_t>(direction == 0 ? upper : lower);
    return S_FALSE;
}

HRESULT Enum::GetPosition(long* tick)
{
    if (tick)
        *tick = mPosition;
    return S_OK;
}

// The copy has its own position, so stepping one enumerator does not move the other.
HRESULT Enum::CloneEnum(IEnumEventEx** copy)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        const Enum& self = *this;
        *copy = static_cast<IEnumEventEx*>(new Enum(self));
        return S_OK;
    });
}

HRESULT Enum::GetEventSize(long* bytes)
{
    if (bytes)
        *bytes = kRecordSize;
    return S_OK;
}

HRESULT Enum::GetEventDrawType(long* typeId)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (typeId)
            *typeId = static_cast<long>(TypeIdClass<&NX::NXEventDrawGUID, 0>::GetTypeId());
        return S_OK;
    });
}

CalcEnums::CalcEnumClassBase2& GetClassObject()
{
    static CalcEnums::CalcEnumNumericParamsClass<Enum> object(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::ERStimSOB));
    return object;
}

} // namespace NX::Enum::ERStimSOB
