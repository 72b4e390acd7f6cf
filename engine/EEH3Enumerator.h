// The enumerator of a function whose algorithm runs over one record: the host's ICalcEnum
// and IEnumEventEx faces over a ChannelCache of the algorithm.
//
// A (the function's binding class) names Params (from ParamsBase, made from the data file,
// copyable), State, Algorithm (see ChannelCache) and kEventDrawKind.
#pragma once

#include "base/String.h"
#include "base/StringStream.h"
#include "base/XKVT.h"
#include "engine/CalcEnumAgg.h"
#include "engine/CalcEnumEventBase.h"
#include "engine/ChannelCache.h"
#include "engine/EnumeratorBase.h"
#include "engine/SampleValue.h"
#include "hostclient/TypeIds.h"
#include "platform/hostapi/ICalcEnum.h"

#include <boost/shared_ptr.hpp>
#include <boost/make_shared.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <locale>
#include <sstream>

namespace EEH3 {

inline constexpr long kCalcEnumCapabilities = 0x10008000;
inline constexpr long kCalcEnumTypeId = static_cast<long>(0x801B0002u);

// Joins an algorithm's Params and ChannelCache to the host's calls. Arguments go in before
// Initialise, which hands over the sources; SetStartPosition or Find then places the enumerator,
// and Next reads events from there. mPosition is the cursor these calls share, and mPending
// carries an event from Find to the following Next.
template <class A, int N>
class EEH3Enumerator : public A, public CalcEnums::CalcEnumEventBase, public EnumeratorBase
{
public:
    using Algorithm = typename A::Algorithm;
    using Params = typename A::Params;
    using State = typename A::State;
    using Event = typename Algorithm::Event;
    using Cache = ChannelCache<Algorithm>;
    static constexpr int32_t kRecordSize = static_cast<int32_t>(sizeof(Event));

    EEH3Enumerator(IHostDataFile* dataFile, IHUXClassObject* classObject)
        : CalcEnumEventBase(dataFile, classObject), mParams(dataFile)
    {
    }

    // A copy takes the arguments, the record and the pending event, but neither the source
    // cursors nor the cache.
    EEH3Enumerator(const EEH3Enumerator& other)
        : A(other), CalcEnumEventBase(other), EnumeratorBase(other), mPosition(other.mPosition),
          mTickInterval(other.mTickInterval), mArgumentsSet(other.mArgumentsSet),
          mMoreToCome(other.mMoreToCome), mOpenEnded(other.mOpenEnded), mParams(other.mParams),
          mPending(other.mPending)
    {
    }

    // ICalcEnum

    HRESULT STDMETHODCALLTYPE SetArgumentText(IAutoKVTString* text, long* flags) override
    {
        return KVT::CallAtBoundary([&]() -> HRESULT {
            // Marks the sources as no longer standing at a known start, so the next
            // SetStartPosition tells every source, the first included.
            mStartedAt = kNotStarted;
            Limits& limits = mParams.mLimits;
            limits = Limits{0, 0, kRecordEndOffset, kRecordEndOffset};
            if (flags)
                *flags = kEnumArgumentFlags;
            const KVT::String argument(text);
            std::wistringstream in(argument.ToWString());
            // The classic locale keeps the decimal point a point whatever locale the process runs
            // under.
            in.imbue(std::locale::classic());
            std::wstring word;
            in >> word;
            // The first word is read past and not used. The integer goes through a local since a
            // failed extraction may write zero to its target, and mArgumentInteger must then keep
            // its value.
            int32_t argumentInteger = 0;
            if (in >> argumentInteger)
                mParams.mArgumentInteger = argumentInteger;
            // Read gets the stream just behind the integer. If that failed, the stream is still in
            // its failed state, and plain extractions in Read fail too.
            mParams.Read(in);
            if (limits.mLimitStartRecord == 0 && limits.mLimitStartTick == 0 && limits.mLimitEndRecord == 0 &&
                limits.mLimitEndTick == 0) {
                limits = Limits{-1, -1, -1, -1}; // all zero: no limits
            }
            // Negative limits mean open: a start becomes 0 and an end becomes kRecordEndOffset.
            // The limits 2, -1, -1, -1 thus become 2, 0, kRecordEndOffset, kRecordEndOffset, and
            // four zeros come out as the whole record.
            if (limits.mLimitStartRecord < 0)
                limits.mLimitStartRecord = 0;
            if (limits.mLimitStartTick < 0)
                limits.mLimitStartTick = 0;
            if (limits.mLimitEndRecord < 0)
                limits.mLimitEndRecord = kRecordEndOffset;
            if (limits.mLimitEndTick < 0)
                limits.mLimitEndTick = kRecordEndOffset;
            mPosition = 0;
            mArgumentsSet = 1;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetArgumentText(IAutoKVTString** text) override
    {
        return KVT::CallAtBoundary([&]() -> HRESULT {
            if (!text)
                return E_POINTER;
            // The stream's string is handed out with an added reference, which the caller has to
            // release.
            KVT::Automation::ClassicOStringStream out;
            mParams.Write(out);
            *text = out.GetString().GetInterfaceAddRef();
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE Clone(IUnknown* outer, IUnknown** copy) override
    {
        return KVT::CallAtBoundary([&]() -> HRESULT {
            if (!copy)
                return E_POINTER;
            *copy = nullptr;
            // Sliced on purpose: an aggregate's copy is taken from its enumerator part.
            const EEH3Enumerator& self = *this;
            // With an outer object the copy is an aggregate, and the caller gets its
            // non-delegating unknown, the one that governs the inner object's lifetime. Without
            // one the copy stands alone.
            if (outer) {
                auto* aggregate = new CalcEnums::CalcEnumAgg<EEH3Enumerator>(self, outer);
                *copy = aggregate->GetNonDelegatingUnknown();
            } else {
                *copy = static_cast<ICalcEnum*>(new EEH3Enumerator(self));
            }
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE Initialise(long record, long sourceCount, IUnknown** sources, void* extra,
                                         double tickInterval, long flags) override
    {
        return KVT::CallAtBoundary([&]() -> HRESULT {
            mStartedAt = kNotStarted;
            mOpenEnded = (flags & kInitialiseOpenEnded) != 0 ? 1 : 0;
            // A missing array or a negative count is treated as no sources at all.
            if (sourceCount < 0 || !sources)
                sourceCount = 0;
            // Count and tick interval must be in mParams before SetSources runs, since parameter
            // classes such as ERPeakDet's turn milliseconds into ticks there.
            mParams.mSourceCount = sourceCount;
            mParams.mTickInterval = tickInterval;
            mTickInterval = tickInterval;
            mPosition = 0;
            // A walk of the previous record must not go on over this one's sources, nor may
            // they stay in front of this one's.
            mCache.DeleteCurrentState();
            mParams.ReleaseSources();
            mParams.SetSources(sourceCount, sources, extra);
            mParams.mRecord = record;
            mMoreToCome = 1;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE SetStartPosition(long tick) override
    {
        return KVT::CallAtBoundary([&]() -> HRESULT {
            mCache.DeleteCurrentState();
            // In the record where the limits start, a tick before the start limit is moved up to
            // it: with a limit of 500, a start at 200 becomes 500. In other records the tick is
            // taken as given.
            if (mParams.mRecord == mParams.mLimits.mLimitStartRecord)
                tick = std::max<long>(tick, mParams.mLimits.mLimitStartTick);
            mPosition = tick;
            // Started at this tick with nothing read since, the sample cursor stands there
            // already (the host starts every stage of a chain, and each stage starts the one
            // inside it again). The event source is told all the same: its stage is not ours.
            const bool started = mStartedAt == tick;
            const uint32_t n = mParams.mSources.GetCount();
            for (uint32_t i = 0; i < n; ++i)
                if (eeh_SourceEnum* source = mParams.mSources.GetAt(i); source && !(started && i == 0))
                    source->SetStartPosition(tick);
            // Noted only after the loop, so a start cut short by an exception is not recorded as
            // done.
            mStartedAt = static_cast<int32_t>(tick);
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE ReleaseSources() override
    {
        mStartedAt = kNotStarted;
        mCache.DeleteCurrentState();
        mParams.ReleaseSources();
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetArgumentFlags(long, long index, long* flags) override
    {
        if (flags)
            *flags = index != 0 ? kEnumArgumentFlags : 0;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Reserved12() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return S_OK; }

    HRESULT STDMETHODCALLTYPE GetTickInterval(double* interval, IAutoKVTString** units) override
    {
        return KVT::CallAtBoundary([&]() -> HRESULT {
            if (interval)
                *interval = mTickInterval;
            if (units)
                *units = GetUnitsText();
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetCapabilities(long* capabilities) override
    {
        if (capabilities)
            *capabilities = kCalcEnumCapabilities;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetEnumTypeId(long* typeId) override
    {
        if (typeId)
            *typeId = kCalcEnumTypeId;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming* info) override
    {
        return KVT::CallAtBoundary([&]() -> HRESULT {
            if (!info)
                return E_POINTER;
            if (mParams.mSourceCount != 0 && mParams.mSources.GetCount() != 0 && mParams.mSources.GetAt(0)) {
                mParams.mSources.GetAt(0)->GetEventTypeInfo(info);
            } else {
                *info = {1, 1, 0.0};
            }
            return S_OK;
        });
    }

    // IEnumEventEx

    HRESULT STDMETHODCALLTYPE Next(ULONG bufferBytes, long endTick, void* buffer, ULONG* count,
                                   long* nextTick) override
    {
        return KVT::CallAtBoundary([&]() -> HRESULT {
            mStartedAt = kNotStarted; // the sources are read from here on
            // The outputs are set before the pointer check, so a caller that passed just one of
            // the two still finds it initialised.
            if (count)
                *count = 0;
            if (nextTick)
                *nextTick = mPosition;
            if (!count || !nextTick || (!buffer && bufferBytes))
                return E_POINTER;
            // Rounds down: room for two and a half records takes two, and the rest of the buffer
            // is left alone.
            const ULONG capacity = bufferBytes / static_cast<ULONG>(kRecordSize);
            if (capacity < 1)
                return E_INVALIDARG; // not even one record fits: nothing is written
            const int32_t end = endTick < 0 ? kRecordEndOffset : static_cast<int32_t>(endTick);
            const Limits& limits = mParams.mLimits;
            auto* out = static_cast<uint8_t*>(buffer);
            ULONG n = 0;
            while (mPosition < end) {
                Event event;
                // An event left by Find is delivered first. Find also set mPosition to its tick,
                // so the loop test above keeps it for a later call if the tick is not below end.
                if (mPending) {
                    event = *mPending;
                    mPending.reset();
                    // The walk goes on after the delivered event, never to it again.
                    if (event.mTick >= mPosition && event.mTick < kRecordEndOffset)
                        mPosition = event.mTick + 1;
                } else {
                    // In the record where the limits end, reaching the end tick finishes the
                    // enumeration instead of starting another walk.
                    if (mParams.mRecord == limits.mLimitEndRecord && mPosition >= limits.mLimitEndTick) {
                        mPosition = kRecordEndOffset;
                        break;
                    }
                    int32_t reached = 0;
                    const bool found = mCache.Walk(mPosition, end, event, mParams, mOpenEnded != 0, reached);
                    // After a hit the position is the event's own tick; without one it is how far
                    // the walk got, and this call has nothing more to fetch.
                    mPosition = found ? event.mTick : reached;
                    if (!found)
                        break;
                }
                // Events leave as raw bytes, so Event has to stay trivially copyable with a layout
                // that the host understands.
                std::memcpy(out + static_cast<size_t>(n) * kRecordSize, static_cast<const void*>(&event),
                            kRecordSize);
                if (++n == capacity)
                    break;
            }
            mMoreToCome = mPosition != kRecordEndOffset ? 1 : 0;
            // kRecordEndOffset is left alone because it marks the end; a smaller position is kept
            // from passing the requested end.
            if (mPosition < kRecordEndOffset)
                mPosition = std::min(mPosition, end);
            *count = n;
            *nextTick = mPosition;
            // S_FALSE says the record is exhausted, not that the buffer is empty: events found
            // before the limit was reached are delivered together with it.
            return mPosition == kRecordEndOffset ? S_FALSE : S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE Find(long direction, long from, long lower, long upper) override
    {
        return KVT::CallAtBoundary([&]() -> HRESULT {
            mStartedAt = kNotStarted;
            mCache.DeleteCurrentState();
            const bool backwards = direction != 0;
            // Nothing lies before tick 0, so a backward search from there stops at once.
            if (backwards && from == 0) {
                mPosition = lower;
                return S_FALSE;
            }
            if (upper == 0 || lower == upper) {
                mPosition = upper;
                return S_FALSE;
            }
            const int32_t top = upper < 0 ? kRecordEndOffset : static_cast<int32_t>(upper);
            // Clamps the start into the range, whose upper end is exclusive. For lower 100 and
            // upper 400, a start at 50 becomes 100 and one at 900 becomes 399.
            const int32_t start = std::min<int32_t>(std::max(from, lower), top - 1);
            const Limits& limits = mParams.mLimits;
            // The lowest tick of the search. If even this is at or past the end limit, the limits
            // leave nothing to find.
            const int32_t b = backwards ? static_cast<int32_t>(lower) : start;
            Event event;
            bool found = false;
            if (mParams.mRecord == limits.mLimitEndRecord && b >= limits.mLimitEndTick) {
                mPosition = kRecordEndOffset;
            } else {
                int32_t reached = 0;
                found = backwards
                            ? mCache.WalkBackward(start, lower, event, mParams, mOpenEnded != 0, reached)
                            : mCache.Walk(start, top, event, mParams, mOpenEnded != 0, reached);
                mPosition = found ? event.mTick : reached;
            }
            if (!found) {
                // A miss must not leave the position on the wrong side of the start: forward it is
                // raised to start at least, backward it is lowered to start at most. Forward from
                // 300 with the walk stopping at 250 gives 300.
                if (!backwards && start > mPosition)
                    mPosition = start;
                if (backwards && start <= mPosition)
                    mPosition = start;
                mPending.reset(); // the enumerator no longer stands before an older event
                return S_FALSE;
            }
            // Kept for Next, which delivers this event before it walks on; the position stays on
            // the event so that GetPosition reports its tick.
            mPending = boost::make_shared<Event>(event);
            mPosition = event.mTick;
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetPosition(long* tick) override
    {
        if (tick)
            *tick = mPosition;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Reserved6(long, long, long* out) override
    {
        if (out)
            *out = 0;
        return E_NOTIMPL;
    }

    HRESULT STDMETHODCALLTYPE CloneEnum(IEnumEventEx** copy) override
    {
        return KVT::CallAtBoundary([&]() -> HRESULT {
            if (!copy)
                return E_POINTER;
            const EEH3Enumerator& self = *this;
            *copy = static_cast<IEnumEventEx*>(new EEH3Enumerator(self));
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetEventSize(long* bytes) override
    {
        if (bytes)
            *bytes = kRecordSize;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetEventDrawType(long* typeId) override
    {
        return KVT::CallAtBoundary([&]() -> HRESULT {
            if (typeId)
                *typeId =
                    static_cast<long>(TypeIdClass<&NX::NXEventDrawGUID, A::kEventDrawKind>::GetTypeId());
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE Reserved10(long* out) override
    {
        if (out)
            *out = 0;
        return E_NOTIMPL;
    }

    // Read access for the engine and its tests.
    const Params& GetParams() const { return mParams; }
    Params& GetParams() { return mParams; }
    Cache& GetCache() { return mCache; }
    bool IsOpenEnded() const { return mOpenEnded != 0; }
    bool HasMoreToCome() const { return mMoreToCome != 0; }
    bool HasPendingEvent() const { return static_cast<bool>(mPending); }

private:
    static constexpr int32_t kNotStarted = INT32_MIN;

    int32_t mPosition = -1;
    // The copy constructor leaves this out, so a clone begins as not started and its first
    // SetStartPosition reaches every source.
    int32_t mStartedAt = kNotStarted; // the tick of the last start, while nothing was read since
    double mTickInterval = 0.0;
    uint8_t mArgumentsSet = 0;
    uint8_t mMoreToCome = 1;
    uint8_t mOpenEnded = 0;
    Params mParams;
    Cache mCache;
    // Clones share the event object itself. That works because Next only reads it and then drops
    // its own pointer, so the other holder still delivers the event.
    boost::shared_ptr<Event> mPending;
};

} // namespace EEH3
