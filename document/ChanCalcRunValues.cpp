/*
 * Gives a channel its parameter's values from the events a run has stored, instead of measuring
 * the record again. Initialise decides for the record: when TakeRunValues finds it walked whole by
 * the same chain text and at the same length, the values are copied into mServed, and Next,
 * SetStartPosition and GetPosition work on that copy. Otherwise these calls go to the inner
 * enumerator. Find gives up the copy and starts the inner enumerator on the same record. mServing
 * and mInnerInitialised are never both true, and they tell which side has the record.
 * RunValueRange applies the same test to a span of records to get the extremes without an
 * enumerator.
 */
#include "document/ChanCalcRunValues.h"

#include "base/String.h"
#include "base/XKVT.h"
#include "document/ChanCalc.h"
#include "document/CycleDetector.h"
#include "document/DrevikDataChildData.h"
#include "document/ExpressionBuilder.h"
#include "engine/EventFCalc.h"
#include "engine/MsTicks.h"
#include "platform/hostapi/IHostRecordData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace NX::ChanCalc {

namespace {

// The file's measurement chain as the settings write it now, the text the runner walked it by.
KVT::String ChainText(Doc::DrevikDataChildData& child, IHostDataFile* dataFile)
{
    // The builder fills chain through the reference it is given, so its construction is the whole
    // work. The text kind must stay the one CycleDetector::PrepareRecord uses, because
    // FindWholeRecord compares the two texts as a whole.
    KVT::String chain;
    ExpressionBuilder builder(*child.mSettings, dataFile, chain, ExpressionBuilder::kCalculationText);
    return chain;
}

} // namespace

void WidenByRunEvents(const Doc::CycleDetector& runner, uint64_t from, uint64_t count, int32_t param,
                      float& top, float& bottom, bool& found)
{
    for (uint64_t n = from; n < from + count; ++n) {
        const float v = runner.GetEvent(n).mEvent.GetValue(param);
        // A NaN taken as the first value would stay in top and bottom, since a comparison with NaN
        // is false. Infinities would swallow the range.
        if (!std::isfinite(v))
            continue;
        // Until found is set, the caller's top and bottom are replaced rather than compared. For
        // the values 3, -2 and 5 with found false, top goes 3, 3, 5 and bottom 3, -2, -2.
        top = found ? std::max(top, v) : v;
        bottom = found ? std::min(bottom, v) : v;
        found = true;
    }
}

bool RunValueRange(IHostDataFile* dataFile, int32_t param, LONG first, LONG last, float& top, float& bottom,
                   bool& found)
{
    found = false;
    Doc::DrevikDataChildData* child = Doc::DrevikDataChildData::GetOrCreate(dataFile);
    // With a null dataFile this reference stays empty, and the test below returns false.
    ComRef<IHostRecordData> data;
    if (dataFile)
        dataFile->QueryInterface(IID_IHostRecordData, data.OutVoid());
    LONG records = 0;
    if (!child || !child->mRunValues || !child->mSettings || !data ||
        FAILED(data->GetRecordCount(0, &records)))
        return false;
    // Built once for the whole span, as the same text is compared for each record.
    const KVT::String chain = ChainText(*child, dataFile);
    const Doc::CycleDetector& runner = *child->mRunValues;
    // The span is cut to the records that exist: -5 to 99 in a file of 10 records reads 0 to 9. A
    // span left empty returns true with found false.
    for (LONG record = std::max<LONG>(first, 0); record <= std::min<LONG>(last, records - 1); ++record) {
        LONG length = 0;
        uint64_t from = 0, count = 0;
        // One unfit record ends the search. Records before it may already have changed top, bottom
        // and found, so the caller must not use them after a false return.
        if (FAILED(data->GetRecordLength(0, record, &length)) ||
            !runner.FindWholeRecord(static_cast<int32_t>(record), length, chain, from, count))
            return false;
        WidenByRunEvents(runner, from, count, param, top, bottom, found);
    }
    return true;
}

RunValuesEnum::RunValuesEnum(ICalcEnum* inner, IHostDataFile* dataFile, int32_t param)
    : mInner(inner), mDataFile(dataFile), mParam(param)
{
}

RunValuesEnum::~RunValuesEnum() = default;

IEnumEventEx* RunValuesEnum::InnerEvents()
{
    // Asked for at first use and then kept. When the inner enumerator does not offer the interface
    // the result is null, which the callers here test for.
    if (!mInnerEvents)
        mInner->QueryInterface(IID_IEnumEventEx, mInnerEvents.OutVoid());
    return mInnerEvents.Get();
}

void RunValuesEnum::Stop()
{
    // The vector is emptied but keeps its memory for the next record. mRecord and mTickInterval
    // are left alone on purpose: Find calls this first and then reads both.
    mServing = false;
    mServed.clear();
    mNext = 0;
    mPosition = 0;
}

bool RunValuesEnum::TakeRunValues(long record)
{
    Doc::DrevikDataChildData* child = Doc::DrevikDataChildData::GetOrCreate(mDataFile);
    if (!child || !child->mRunValues || !child->mSettings || record < 0)
        return false;
    // The text given is the selector of the parameter over the file's chain as it stands now.
    KVT::String selector;
    GetSelectorText(mParam, selector, mDataFile);
    // mText is what the host last asked for. If it differs from the selector built now, the inner
    // enumerator would compute something else than the run's events hold.
    if (selector.ToWString() != mText)
        return false;
    const KVT::String chain = ChainText(*child, mDataFile);
    ComRef<IHostRecordData> data;
    mDataFile->QueryInterface(IID_IHostRecordData, data.OutVoid());
    LONG length = 0;
    if (!data || FAILED(data->GetRecordLength(0, static_cast<LONG>(record), &length)))
        return false;
    const Doc::CycleDetector& runner = *child->mRunValues;
    uint64_t first = 0;
    uint64_t count = 0;
    if (!runner.FindWholeRecord(static_cast<int32_t>(record), length, chain, first, count))
        return false;
    // Reached only when every test has passed. The position is not set here, because Initialise
    // has called Stop, which puts mNext and mPosition at 0.
    mServed.clear();
    mServed.reserve(static_cast<size_t>(count));
    for (uint64_t n = first; n < first + count; ++n) {
        const NX::Enum::EventFCalc& e = runner.GetEvent(n).mEvent;
        // As the selector makes its event of the chain's record.
        Served served{};
        // The unrounded tick is kept beside the event, since the search for the start and the test
        // against the end go by it, not by the rounded tick.
        served.walkTick = e.mTick;
        // Summed in double, because a float sum would lose the fraction at large ticks. For tick
        // 100 and fraction 0.75, x is 100.75; when that rounds to 101 the fraction stored is
        // -0.25, so that tick and fraction still add up to x.
        const double x = static_cast<double>(e.mTickFraction) + e.mTick;
        served.event.mTick = NX::Enum::RoundHalfUp(x);
        served.event.mTickFraction = static_cast<float>(x - served.event.mTick);
        served.event.mValue = e.GetValue(mParam);
        mServed.push_back(served);
    }
    return true;
}

HRESULT RunValuesEnum::GetClassId(long* classId)
{
    return mInner->GetClassId(classId);
}

HRESULT RunValuesEnum::GetClassObject(IHUXClassObject** classObject)
{
    return mInner->GetClassObject(classObject);
}

HRESULT RunValuesEnum::SetArgumentText(IAutoKVTString* text, long* flags)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // Kept before the inner enumerator answers, so it is the last text given even if that call
        // fails. A record already being served is not affected; the text counts at the next
        // Initialise.
        mText = KVT::String(text).ToWString();
        return mInner->SetArgumentText(text, flags);
    });
}

HRESULT RunValuesEnum::GetArgumentText(IAutoKVTString** text)
{
    return mInner->GetArgumentText(text);
}

HRESULT RunValuesEnum::Clone(IUnknown* outer, IUnknown** copy)
{
    return mInner->Clone(outer, copy);
}

HRESULT RunValuesEnum::Initialise(long record, long sourceCount, IUnknown** sources, void* extra,
                                  double tickInterval, long flags)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        Stop();
        // The sources of the previous record are released before the choice is made, so that the
        // inner enumerator holds none while run values are served.
        if (mInnerInitialised) {
            mInner->ReleaseSources();
            mInnerInitialised = false;
        }
        // A growing record is read as it grows, through the chain, and so is a record read with
        // sources of the caller's.
        if ((flags & kInitialiseOpenEnded) == 0 && sourceCount == 0 && TakeRunValues(record)) {
            mServing = true;
            mRecord = record;
            mTickInterval = tickInterval;
            return S_OK;
        }
        const HRESULT hr = mInner->Initialise(record, sourceCount, sources, extra, tickInterval, flags);
        // A failed start leaves the flag false, and ReleaseSources then does not call the inner
        // enumerator.
        mInnerInitialised = SUCCEEDED(hr);
        return hr;
    });
}

HRESULT RunValuesEnum::SetStartPosition(long tick)
{
    if (!mServing)
        return mInner->SetStartPosition(tick);
    mPosition = tick;
    // The binary search needs mServed in ascending order of walkTick, the order in which the run
    // stored the events. With walk ticks 10, 20 and 30, a start at 20 gives index 1, and a start
    // at 31 gives 3, which is the end.
    mNext = static_cast<size_t>(std::partition_point(mServed.begin(), mServed.end(),
                                                     [tick](const Served& s) { return s.walkTick < tick; }) -
                                mServed.begin());
    return S_OK;
}

HRESULT RunValuesEnum::ReleaseSources()
{
    // Remembered before the flag is cleared, so that a second call in a row returns S_OK without
    // reaching the inner enumerator.
    const bool inner = mInnerInitialised;
    Stop();
    // Stop only empties the vector; this asks for its memory back as well.
    mServed.shrink_to_fit();
    mInnerInitialised = false;
    return inner ? mInner->ReleaseSources() : S_OK;
}

HRESULT RunValuesEnum::GetArgumentFlags(long ignored, long index, long* flags)
{
    return mInner->GetArgumentFlags(ignored, index, flags);
}

HRESULT RunValuesEnum::GetTickInterval(double* interval, IAutoKVTString** units)
{
    return mInner->GetTickInterval(interval, units);
}

HRESULT RunValuesEnum::GetCapabilities(long* capabilities)
{
    return mInner->GetCapabilities(capabilities);
}

HRESULT RunValuesEnum::GetEnumTypeId(long* typeId)
{
    return mInner->GetEnumTypeId(typeId);
}

HRESULT RunValuesEnum::GetEventTypeInfo(HostSampleTiming* info)
{
    return mInner->GetEventTypeInfo(info);
}

HRESULT RunValuesEnum::Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count, long* nextTick)
{
    if (!mServing) {
        IEnumEventEx* inner = InnerEvents();
        if (count)
            *count = 0;
        return inner ? inner->Next(bufferBytes, endTick, buffer, count, nextTick) : E_UNEXPECTED;
    }
    // The outputs are set before the arguments are checked, so a caller that gets an error still
    // finds a count of 0 and the unchanged position.
    if (count)
        *count = 0;
    if (nextTick)
        *nextTick = mPosition;
    if (!count || !nextTick || (!buffer && bufferBytes))
        return E_POINTER;
    // Only whole events are written; a remainder of the buffer smaller than one event stays
    // unused. A buffer of 0 bytes ends as E_INVALIDARG.
    const ULONG capacity = bufferBytes / static_cast<ULONG>(sizeof(SelectorEvent));
    if (capacity < 1)
        return E_INVALIDARG;
    // A negative end tick stands for the end of the record.
    const long end = endTick < 0 ? kRecordEndOffset : endTick;
    auto* out = static_cast<unsigned char*>(buffer);
    ULONG n = 0;
    // As the chain walks: each event before the end, in order; then on to the end, where a
    // walk to the record's end has no more to come.
    while (n < capacity && mNext < mServed.size() && mServed[mNext].walkTick < end) {
        std::memcpy(out + static_cast<size_t>(n) * sizeof(SelectorEvent), &mServed[mNext].event,
                    sizeof(SelectorEvent));
        // One past the event just given, which is where the walk stands if the buffer is now full.
        mPosition = mServed[mNext].walkTick + 1;
        ++mNext;
        ++n;
    }
    // With walk ticks 10, 20 and 30, an end of 25 and ample room, two events go out and the
    // position moves from 21 to 25. With room for one event it stays at 11, so the next call goes
    // on from there. An end of -1 with ample room gives three events, the record's end as position
    // and S_FALSE. The maximum keeps an end before the position from moving it back.
    if (n < capacity || mNext == mServed.size())
        mPosition =
            mNext == mServed.size() && end == kRecordEndOffset ? kRecordEndOffset : std::max(mPosition, end);
    *count = n;
    *nextTick = mPosition;
    return mPosition == kRecordEndOffset ? S_FALSE : S_OK;
}

HRESULT RunValuesEnum::Find(long direction, long from, long lower, long upper)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // A search is the chain's own: the record is read through it from here on.
        if (mServing) {
            // From here mServing is false, so later calls of Next and GetPosition go to the inner
            // enumerator too. It is started without sources because a record is served only when
            // the caller gave none.
            Stop();
            const HRESULT hr = mInner->Initialise(mRecord, 0, nullptr, nullptr, mTickInterval, 0);
            mInnerInitialised = SUCCEEDED(hr);
            if (FAILED(hr))
                return hr;
        }
        IEnumEventEx* inner = InnerEvents();
        return inner ? inner->Find(direction, from, lower, upper) : E_UNEXPECTED;
    });
}

HRESULT RunValuesEnum::GetPosition(long* tick)
{
    if (!mServing) {
        IEnumEventEx* inner = InnerEvents();
        return inner ? inner->GetPosition(tick) : E_UNEXPECTED;
    }
    if (tick)
        *tick = mPosition;
    return S_OK;
}

HRESULT RunValuesEnum::Reserved6(long a, long b, long* out)
{
    IEnumEventEx* inner = InnerEvents();
    return inner ? inner->Reserved6(a, b, out) : E_NOTIMPL;
}

HRESULT RunValuesEnum::CloneEnum(IEnumEventEx** copy)
{
    IEnumEventEx* inner = InnerEvents();
    return inner ? inner->CloneEnum(copy) : E_NOTIMPL;
}

HRESULT RunValuesEnum::GetEventSize(long* bytes)
{
    if (mServing) {
        // While serving, the size must be that of the events Next writes, as the caller steps
        // through the buffer by it.
        if (bytes)
            *bytes = sizeof(SelectorEvent);
        return S_OK;
    }
    IEnumEventEx* inner = InnerEvents();
    return inner ? inner->GetEventSize(bytes) : E_NOTIMPL;
}

HRESULT RunValuesEnum::GetEventDrawType(long* typeId)
{
    IEnumEventEx* inner = InnerEvents();
    return inner ? inner->GetEventDrawType(typeId) : E_NOTIMPL;
}

HRESULT RunValuesEnum::Reserved10(long* out)
{
    IEnumEventEx* inner = InnerEvents();
    return inner ? inner->Reserved10(out) : E_NOTIMPL;
}

} // namespace NX::ChanCalc
