/*
 * Converts a pulled stream of measured events into peak records and keeps the region limits that
 * decide which of them come through. SetArgumentText supplies the limits, Initialise binds one
 * record with its event stream and channel cursor, and ReleaseSources lets go of them. Next then
 * draws batches from the inner stream, filters each event and looks up its value in the channel.
 * Positions and searches are passed to the inner stream unless the past-end mark is set, which
 * makes Next and GetPosition report the end of the record. Without an inner stream, Next simply
 * delivers no events.
 */
#include "engine/VYConvert.h"

#include "base/String.h"
#include "base/StringStream.h"
#include "base/XKVT.h"
#include "engine/EEH3Enumerator.h"
#include "engine/EventPkStm.h"
#include "engine/KVTEventBase.h"
#include "engine/MsTicks.h"
#include "engine/ParamHelper.h"
#include "engine/ParamsBase.h"
#include "hostclient/TypeIds.h"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <locale>
#include <sstream>
#include <vector>

namespace NX::Enum {

namespace {

constexpr int kPreviewDrawKind = 3;

} // namespace

VYConvert::VYConvert(IHostDataFile* dataFile, IHUXClassObject* classObject)
    : CalcEnumEventBase(dataFile, classObject)
{
}

// The scratch buffer is left out: Next fills it before reading it and grows it on demand. Sharing
// the channel cursor raises its use count, which is what makes Initialise and ReleaseSources leave
// it alone while a copy still uses it.
VYConvert::VYConvert(const VYConvert& other)
    : CalcEnumEventBase(other), EnumeratorBase(other), mInner(other.mInner), mInnerCalc(other.mInnerCalc),
      mChannel(other.mChannel), mLimitStartTick(other.mLimitStartTick),
      mLimitStartRecord(other.mLimitStartRecord), mLimitEndTick(other.mLimitEndTick),
      mLimitEndRecord(other.mLimitEndRecord), mRecord(other.mRecord), mPastEnd(other.mPastEnd),
      mTickInterval(other.mTickInterval), mExtras{other.mExtras[0], other.mExtras[1]}
{
}

// The extras go first, then the channel cursor, then the inner stream (the members' order).
VYConvert::~VYConvert() = default;

// The copy has no inner stream, so its Next reports the end of the record until Initialise is
// called on it.
VYConvert* VYConvert::MakeUninitialisedCopy() const
{
    auto* copy = new VYConvert(mDataFile, mClassObject);
    copy->mLimitStartTick = mLimitStartTick;
    copy->mLimitStartRecord = mLimitStartRecord;
    copy->mLimitEndTick = mLimitEndTick;
    copy->mLimitEndRecord = mLimitEndRecord;
    return copy;
}

// ICalcEnum

HRESULT VYConvert::SetArgumentText(IAutoKVTString* text, long* flags)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (flags)
            *flags = kEnumArgumentFlags;
        std::wistringstream in(KVT::String(text).ToWString());
        // The classic locale keeps the decimal point and digit grouping independent of the
        // process's global locale.
        in.imbue(std::locale::classic());
        EEH3::Limits limits;
        EEH3::ParamsBase::ReadRegion(in, limits);
        // Four zero limits are what the expression builder writes for the whole recording.
        if (limits.mLimitStartRecord == 0 && limits.mLimitStartTick == 0 && limits.mLimitEndRecord == 0 &&
            limits.mLimitEndTick == 0) {
            // Left at zero, the end limit would shut out every tick from 0 on in record 0, and
            // every later record.
            limits.mLimitEndRecord = kRecordEndOffset;
            limits.mLimitEndTick = kRecordEndOffset;
        }
        mLimitStartRecord = limits.mLimitStartRecord;
        mLimitStartTick = limits.mLimitStartTick;
        mLimitEndRecord = limits.mLimitEndRecord;
        mLimitEndTick = limits.mLimitEndTick;
        // The mark was derived from the old limits, so it cannot stand for the new ones.
        mPastEnd = false;
        return S_OK;
    });
}

HRESULT VYConvert::GetArgumentText(IAutoKVTString** text)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!text)
            return E_POINTER;
        KVT::Automation::ClassicOStringStream out;
        // Limits set as four zeros come back with the expanded end values, not as zeros.
        const int32_t limits[] = {mLimitStartRecord, mLimitStartTick, mLimitEndRecord, mLimitEndTick};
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

HRESULT VYConvert::Clone(IUnknown* outer, IUnknown** copy)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        *copy = nullptr;
        // Only an aggregated converter hands its sources on. With an outer object the copy is an
        // aggregate again, and the outer gets its non-delegating IUnknown; without one it is a
        // plain converter over the same sources. A converter that is not aggregated ignores outer
        // and copies just its setup. Copies may share one cursor because ChannelValueAt seeks
        // before each read.
        if (dynamic_cast<const CalcEnums::CalcEnumAgg<VYConvert>*>(this)) {
            // An aggregate's copy goes on over the same inner stream and channel cursor.
            const VYConvert& self = *this;
            if (outer)
                *copy = (new CalcEnums::CalcEnumAgg<VYConvert>(self, outer))->GetNonDelegatingUnknown();
            else
                *copy = static_cast<ICalcEnum*>(new VYConvert(self));
            return S_OK;
        }
        *copy = static_cast<ICalcEnum*>(MakeUninitialisedCopy());
        return S_OK;
    });
}

HRESULT VYConvert::Initialise(long record, long sourceCount, IUnknown** sources, void* extra,
                              double tickInterval, long)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        mRecord = static_cast<int32_t>(record);
        // With an end limit in record 2, record 3 is past the end from the outset, and Next need
        // not touch the inner stream.
        mPastEnd = mRecord > mLimitEndRecord;
        // Sources beyond the count the host gives are not read.
        auto source = [&](long i) -> IUnknown* { return sources && i < sourceCount ? sources[i] : nullptr; };
        // Source 1 carries the events and source 0 the channel. A missing event source, or one
        // without the needed interface, is no error here: the converter is left without an inner
        // stream.
        ComRef<IEnumEventEx> inner;
        if (IUnknown* events = source(1))
            if (FAILED(events->QueryInterface(IID_IEnumEventEx, inner.OutVoid())))
                inner.Reset();
        mInner = std::move(inner);
        mInnerCalc.Reset();
        if (mInner && FAILED(mInner->QueryInterface(IID_ICalcEnum, mInnerCalc.OutVoid())))
            mInnerCalc.Reset();
        mTickInterval = tickInterval;
        IUnknown* const* extras = static_cast<IUnknown* const*>(extra);
        // The second extra is where GetTickInterval looks for the units text.
        for (int i = 0; i < 2; ++i)
            mExtras[i] = ComRef<IUnknown>(extras ? extras[i] : nullptr);
        // A cursor no copy shares is started again over the new source rather than made anew.
        if (mChannel && mChannel.use_count() == 1)
            mChannel->Attach(source(0));
        else
            mChannel = boost::make_shared<EEH::FloatExWrapper>(source(0));
        return S_OK;
    });
}

HRESULT VYConvert::SetStartPosition(long tick)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // The result speaks for the inner stream alone. The channel cursor is moved even when that
        // stream has no ICalcEnum face and the call fails.
        HRESULT hr = E_FAIL;
        if (mInnerCalc)
            hr = mInnerCalc->SetStartPosition(tick);
        if (mChannel)
            mChannel->SetStartPosition(static_cast<int32_t>(tick));
        return hr;
    });
}

HRESULT VYConvert::ReleaseSources()
{
    // Limits, tick interval and extras stay, so GetTickInterval still answers after the sources
    // are gone.
    mInnerCalc.Reset();
    mInner.Reset();
    // A cursor no copy shares is kept, without input, for the next record.
    if (mChannel && mChannel.use_count() == 1)
        mChannel->Detach();
    else
        mChannel.reset();
    return S_OK;
}

HRESULT VYConvert::GetArgumentFlags(long, long index, long* flags)
{
    if (flags)
        *flags = index != 0 ? kEnumArgumentFlags : 0;
    return S_OK;
}

HRESULT VYConvert::GetTickInterval(double* interval, IAutoKVTString** units)
{
    if (interval)
        *interval = mTickInterval;
    if (units) {
        *units = nullptr;
        // QueryInterface hands over a reference, so the caller owns the returned units. An extra
        // that is absent or offers no text gives null units and still S_OK.
        if (mExtras[1] &&
            FAILED(mExtras[1]->QueryInterface(IID_IAutoKVTString, reinterpret_cast<void**>(units))))
            *units = nullptr;
    }
    return S_OK;
}

HRESULT VYConvert::GetCapabilities(long* capabilities)
{
    if (capabilities)
        *capabilities = kCalcEnumCapabilities;
    return S_OK;
}

HRESULT VYConvert::GetEnumTypeId(long* typeId)
{
    if (typeId)
        *typeId = EEH3::kCalcEnumTypeId;
    return S_OK;
}

HRESULT VYConvert::GetEventTypeInfo(HostSampleTiming* info)
{
    // The timing is the inner stream's own, so there is none to give before Initialise has bound
    // one.
    if (!mInner)
        return E_FAIL;
    return mInner->GetEventTypeInfo(info);
}

// IEnumEventEx

bool VYConvert::IsOutsideLimits(int32_t tick) const
{
    // The region includes its start and excludes its end. With limits 1:100 to 3:500, tick 99 of
    // record 1 is outside and 100 inside, record 2 is wholly inside, and in record 3 tick 499 is
    // inside and 500 outside. A negative end record switches off the test for later records.
    return mRecord < mLimitStartRecord || (mRecord == mLimitStartRecord && tick < mLimitStartTick) ||
           (mLimitEndRecord >= 0 && mRecord > mLimitEndRecord) ||
           (mRecord == mLimitEndRecord && tick >= mLimitEndTick);
}

double VYConvert::ChannelValueAt(int32_t tick)
{
    if (!mChannel)
        return -1.0;
    mChannel->Seek(tick);
    // The cursor may have no sample at exactly this tick, so its position is compared before the
    // value is taken; a neighbouring sample is never used instead.
    if (mChannel->HasData() && mChannel->GetPosition() == tick)
        return static_cast<double>(mChannel->GetValue());
    return -1.0;
}

HRESULT VYConvert::Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count, long* nextTick)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!count || !nextTick)
            return E_POINTER;
        *count = 0;
        if (mPastEnd) {
            *nextTick = kRecordEndOffset;
            return S_FALSE;
        }
        // Whole records only: 100 bytes hold 4 records of 24 bytes, and the last 4 bytes stay
        // unused.
        const ULONG capacity = bufferBytes / static_cast<ULONG>(kRecordSize);
        if (capacity < 1)
            return E_INVALIDARG; // not even one record fits
        if (!buffer)
            return E_POINTER;
        if (!mInner) {
            // Not initialised: no events will come.
            *nextTick = kRecordEndOffset;
            return S_FALSE;
        }
        // The inner records of a batch, in room kept from call to call.
        if (mScratch.size() < capacity)
            mScratch.resize(capacity);
        std::vector<KVTEventBase>& scratch = mScratch;
        auto* out = static_cast<uint8_t*>(buffer);
        ULONG n = 0;
        *nextTick = 0;
        HRESULT hr = S_OK;
        bool stop = false;
        while (hr == S_OK && *nextTick < endTick && n < capacity) {
            // The request counts the smaller inner records but only for the output room left: with
            // capacity 4 and one record written it asks for 3 * 16 = 48 bytes. Each inner record
            // gives at most one peak, so the output cannot overflow, and room left by dropped
            // events is filled on the next pass.
            const ULONG request = static_cast<ULONG>(kInnerRecordSize) * (capacity - n);
            ULONG got = 0;
            hr = mInner->Next(request, endTick, scratch.data(), &got, nextTick);
            if (FAILED(hr))
                break;
            got = std::min<ULONG>(got, capacity - n); // never trust more than was asked for
            // A short batch before endTick means the inner stream has no more for now, for example
            // 2 records when 4 were asked for. Its events are still converted below, but asking
            // again could loop without progress.
            stop = hr == S_OK && *nextTick < endTick && kInnerRecordSize * got < request;
            for (ULONG i = 0; i < got; ++i) {
                const KVTEventBase& inner = scratch[i];
                if (IsOutsideLimits(inner.mTick)) {
                    // Events before the start limit are skipped without setting the mark; only one
                    // at or after the end limit sets it. It then holds for later calls until Find,
                    // SetArgumentText or Initialise renews it.
                    mPastEnd = mRecord >= mLimitEndRecord && inner.mTick >= mLimitEndTick;
                    continue;
                }
                // An event whose measured value is NaN or infinite gives no peak, although that
                // value itself is not passed on.
                if (!std::isfinite(inner.mValue))
                    continue;
                // The time is split anew so that the tick is the nearest one: tick 50 with
                // fraction 0.6 becomes tick 51 with fraction -0.4. The channel is still read at
                // the inner tick, here 50.
                const double x = static_cast<double>(inner.mTick) + static_cast<double>(inner.mTickFraction);
                EventPkStm peak;
                peak.mTick = RoundHalfUp(x);
                peak.mTickFraction = static_cast<float>(x - peak.mTick);
                peak.mValue = ChannelValueAt(inner.mTick);
                peak.mKind = EventPkStm::kPeak;
                std::memcpy(out + static_cast<size_t>(n) * kRecordSize, static_cast<const void*>(&peak),
                            kRecordSize);
                ++n;
            }
            if (stop)
                break;
        }
        *count = n;
        // On failure the count still covers the peaks written by earlier passes of this call.
        if (FAILED(hr))
            return hr;
        // The end of the record is S_FALSE, also with a full buffer or no end tick: readers
        // stop on it.
        if (*nextTick == kRecordEndOffset)
            return S_FALSE;
        // S_OK tells the caller it may go on: the buffer is full, endTick is reached exactly, or
        // the inner stream ran short for now.
        return (n == capacity || *nextTick == endTick || stop) ? S_OK : S_FALSE;
    });
}

HRESULT VYConvert::Find(long direction, long from, long lower, long upper)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        // A search may lead back inside the limits, so the mark is dropped. The limits are not
        // applied to the position found; Next filters whatever follows it.
        mPastEnd = false;
        if (!mInner)
            return S_FALSE;
        return mInner->Find(direction, from, lower, upper);
    });
}

HRESULT VYConvert::GetPosition(long* tick)
{
    if (!tick)
        return E_POINTER;
    // The inner stream may stand at an earlier tick, but nothing more will be delivered from
    // there.
    if (mPastEnd) {
        *tick = kRecordEndOffset;
        return S_OK;
    }
    if (!mInner) {
        *tick = 0;
        return S_OK;
    }
    return mInner->GetPosition(tick);
}

// Unlike an aggregate's Clone, this copy takes over neither sources nor position.
HRESULT VYConvert::CloneEnum(IEnumEventEx** copy)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (!copy)
            return E_POINTER;
        *copy = static_cast<IEnumEventEx*>(MakeUninitialisedCopy());
        return S_OK;
    });
}

HRESULT VYConvert::GetEventSize(long* bytes)
{
    if (bytes)
        *bytes = kRecordSize;
    return S_OK;
}

HRESULT VYConvert::GetEventDrawType(long* typeId)
{
    return KVT::CallAtBoundary([&]() -> HRESULT {
        if (typeId)
            *typeId = static_cast<long>(TypeIdClass<&NX::NXEventDrawGUID, kPreviewDrawKind>::GetTypeId());
        return S_OK;
    });
}

CalcEnums::CalcEnumNumericParamsClass<VYConvert>& VYConvert::GetClass()
{
    // Built on the first call and shared by all later ones; the language makes this initialisation
    // thread-safe.
    static CalcEnums::CalcEnumNumericParamsClass<VYConvert> classObject(
        CalcEnums::GetCalcEnumDescriptor(CalcEnums::CalcEnumFunction::PeakVantConvert));
    return classObject;
}

} // namespace NX::Enum
