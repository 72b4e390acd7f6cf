// An expression function of the stand-in host for the contract-check tests: "Scripted"
// (channel, fault, limits) gives a peak record (24 bytes) at every tick 350 + 700 k of the
// channel's record, each delivered once the samples 100 ticks beyond it have arrived or the
// record is complete. Fault 0 keeps the enumerator contract; every other fault breaks one
// part of it, as the wrong answer of a faulty enumerator would.
#pragma once

#include "base/String.h"
#include "engine/EventPkStm.h"
#include "host/com/ComObject.h"
#include "host/tests/TestFunctionClass.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IEnumFloatEx.h"

#include <climits>
#include <cstring>
#include <sstream>
#include <vector>

namespace ScriptedTests {

enum Fault : int {
    kKeepsTheContract = 0,
    kSFalseAt5000,         // the first Next: S_FALSE with the next tick 5000
    kFailureCode,          // Next answers E_FAIL
    kPastTheEndTick,       // stopped by the end tick, it reports the tick after it
    kThreeAtATime,         // at most 3 events a call, the next tick right behind the third
    kNeverEnds,            // at the end of the data: S_OK at the record's length, for ever
    kOkAtTheEnd,           // at the end of the data: S_OK with kRecordEndOffset
    kPastTheTicksGiven,    // while data is awaited: the tick after the last one supplied
    kRoundsUpWhileFilling, // while data is awaited: the next tick rounded up to 100
    kLosesTheLastOnline,   // read while filling, it drops what only the record's end completes
    kExtraOnline,          // read while filling, one event more at the end
    kDiffersOnline,        // read while filling, every value 1 higher
    kBounceOffByATick,     // started inside the record, every tick 1 later
    kBounceOffByAFraction, // started inside the record, every fraction 0.02 larger
    kBounceFindsNothing,   // started inside the record, it ends at once
    kFindSkipsForwards,    // a forward Find lands on the event after the one it should
    kFindSkipsBackwards,   // a backward Find lands on the event before the one it should
    kFindNeverForwards,    // a forward Find never finds anything
    kFindAlwaysFinds,      // a Find with no event in its window still answers S_OK
    kMissStaysBehind,      // a forward Find that finds nothing stands at its lower bound - 1
    kMissBackwardsBehind,  // a backward Find that finds nothing stands at its lower bound - 1
    kStartIgnored,         // the position before any Find is 0, wherever it was started
    kNoPositionAtStart,    // GetPosition fails before any Find
    kMissesLastFromEnd,    // a backward Find from the record's last tick misses its last event
    kNoPositionFromEnd,    // GetPosition fails after a backward Find from the last tick
    kNoEvents,             // no event at all
    kTwoEvents,            // only the first two events
    kRefusesItsArguments,  // SetArgumentText fails
    kNoEventStream,        // no IEnumEventEx: the host refuses to make it
    kNoSourcesInside,      // it cannot be started inside the record
    kNoSources,            // it cannot be started anywhere
    kStuckAtTheEndTick,    // once stopped by an end tick: S_OK, no events and that tick, for ever
    kFullForever,          // a full buffer: the same events and the same next tick on every call
    kRepeatsWhileWaiting,  // while data is awaited: the last event delivered again on every call
    kEndlessAtTheEnd,      // at the end of the data: the last event again with S_FALSE, for ever
    kLosesWhenFull,        // whenever the caller's buffer fills, the event after it is lost
    kRepeatsWhenFull,      // after a full buffer, the last event of it comes again first
};

// Every start tick and every end tick the enumerators were given, in order.
inline std::vector<long>& StartTicks()
{
    static std::vector<long> ticks;
    return ticks;
}
inline std::vector<long>& EndTicks()
{
    static std::vector<long> ticks;
    return ticks;
}

inline constexpr long kPeriod = 700;
inline constexpr long kFirst = 350;
inline constexpr long kLookahead = 100;

class ScriptedEnum : public CalcTest::TestEnumBase
{
public:
    // ICalcEnum
    HRESULT STDMETHODCALLTYPE SetArgumentText(IAutoKVTString* text, long* flags) override
    {
        // "Scripted 0 fault 0 0 0 0"
        std::wistringstream in(KVT::String(text).ToWString());
        std::wstring name;
        int source = 0;
        double fault = 0;
        in >> name >> source >> fault;
        mFault = static_cast<int>(fault);
        if (flags)
            *flags = kEnumArgumentFlags;
        return mFault == kRefusesItsArguments ? E_INVALIDARG : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Initialise(long, long count, IUnknown** sources, void*, double, long) override
    {
        mSamples.Reset();
        if (count > 0 && sources && sources[0])
            sources[0]->QueryInterface(IID_IEnumFloatEx, mSamples.OutVoid());
        return mSamples ? S_OK : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE SetStartPosition(long tick) override
    {
        StartTicks().push_back(tick);
        if ((mFault == kNoSourcesInside && tick > 0) || mFault == kNoSources)
            return E_FAIL;
        mStart = tick;
        MoveTo(tick);
        mComplete = false;
        mLength = -1;
        mGrowing = false;
        mFound = false;
        mExtraGiven = false;
        mCalls = 0;
        mLastGiven = -1;
        mStuckAt = -1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseSources() override
    {
        mSamples.Reset();
        return S_OK;
    }

    // IEnumEventEx
    HRESULT STDMETHODCALLTYPE Next(ULONG bytes, long endTick, void* buffer, ULONG* count, long* next) override
    {
        *count = 0;
        EndTicks().push_back(endTick);
        if (mFault == kFailureCode)
            return E_FAIL;
        if (mFault == kSFalseAt5000 && mCalls++ == 0) {
            *next = 5000;
            return S_FALSE;
        }
        if (mFault == kBounceFindsNothing && mStart > 0)
            return End(next, S_FALSE);
        if (mFault == kStuckAtTheEndTick && mStuckAt >= 0)
            return Stop(next, mStuckAt);
        const ULONG capacity = bytes / sizeof(NX::Enum::EventPkStm);
        auto* out = static_cast<unsigned char*>(buffer);
        const long nextBefore = mNext;
        const long positionBefore = mPosition;
        for (;;) {
            while (*count < capacity && mNext < endTick && Ready(mNext)) {
                Write(out + *count * sizeof(NX::Enum::EventPkStm), mNext);
                ++*count;
                mLastGiven = mNext;
                mPosition = mNext + 1;
                mNext = EventAtOrAfter(mNext + 1);
                if (mFault == kThreeAtATime && *count == 3 && *count < capacity)
                    return Stop(next, mPosition);
            }
            if (*count == capacity) {
                if (mFault == kFullForever) {
                    mNext = nextBefore;
                    mPosition = positionBefore;
                }
                if (mFault == kLosesWhenFull)
                    mNext = EventAtOrAfter(mNext + 1);
                if (mFault == kRepeatsWhenFull)
                    mNext = mLastGiven;
                return Stop(next, mPosition);
            }
            if (mNext >= endTick && mRead >= endTick) {
                mStuckAt = endTick;
                return Stop(next, mFault == kPastTheEndTick ? endTick + 1 : endTick);
            }
            if (mComplete) {
                if (mFault == kEndlessAtTheEnd && mLastGiven >= 0 && *count < capacity) {
                    Write(out + *count * sizeof(NX::Enum::EventPkStm), mLastGiven);
                    ++*count;
                }
                if (mFault == kExtraOnline && mGrowing && !mExtraGiven && *count < capacity) {
                    Write(out + *count * sizeof(NX::Enum::EventPkStm), mLength - 1);
                    ++*count;
                    mExtraGiven = true;
                }
                if (mFault == kNeverEnds)
                    return Stop(next, mLength);
                return End(next, mFault == kOkAtTheEnd ? S_OK : S_FALSE);
            }
            float samples[1000];
            LONG got = 0;
            const HRESULT hr = mSamples ? mSamples->Read(1000, samples, &got) : S_FALSE;
            mRead += got;
            if (hr == S_FALSE) {
                mComplete = true;
                mLength = mRead;
            } else if (got == 0) {
                // Nothing more yet: the record is still being filled.
                mGrowing = true;
                if (mFault == kRepeatsWhileWaiting && mLastGiven >= 0 && *count < capacity) {
                    Write(out + *count * sizeof(NX::Enum::EventPkStm), mLastGiven);
                    ++*count;
                }
                if (mFault == kPastTheTicksGiven)
                    return Stop(next, mRead + 1);
                if (mFault == kRoundsUpWhileFilling)
                    return Stop(next, (mRead + 99) / 100 * 100);
                return Stop(next, mRead);
            }
        }
    }
    HRESULT STDMETHODCALLTYPE Find(long direction, long from, long lower, long upper) override
    {
        const long length = Length();
        long e = -1;
        bool found = false;
        if (direction == 0) {
            e = EventAtOrAfter(from > lower ? from : lower);
            if (mFault == kFindSkipsForwards)
                e = EventAtOrAfter(e + 1);
            found = mFault != kFindNeverForwards && e < upper && e < length;
        } else {
            e = EventAtOrBefore(from < upper - 1 ? from : upper - 1);
            if (mFault == kFindSkipsBackwards || (mFault == kMissesLastFromEnd && from == length - 1))
                e = EventAtOrBefore(e - 1);
            found = e >= lower && e >= 0;
        }
        mFound = true;
        mFoundFromEnd = direction == 1 && from == length - 1;
        if (found) {
            MoveTo(e);
            return S_OK;
        }
        long at = direction == 0 ? upper : lower;
        if ((mFault == kMissStaysBehind && direction == 0) ||
            (mFault == kMissBackwardsBehind && direction == 1))
            at = lower - 1;
        MoveTo(at < 0 ? 0 : at > length ? length : at);
        return mFault == kFindAlwaysFinds ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetPosition(long* t) override
    {
        if ((mFault == kNoPositionAtStart && !mFound) || (mFault == kNoPositionFromEnd && mFoundFromEnd))
            return E_FAIL;
        *t = mFault == kStartIgnored && !mFound ? 0 : mPosition;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEventSize(long* b) override
    {
        *b = sizeof(NX::Enum::EventPkStm);
        return S_OK;
    }

protected:
    void* FindInterface(REFIID iid) override
    {
        if (iid == IID_IEnumEventEx && mFault == kNoEventStream)
            return nullptr;
        return ComObject::FindInterface(iid);
    }

private:
    long LastEvent() const
    {
        if (mFault == kNoEvents)
            return -1;
        return mFault == kTwoEvents ? kFirst + kPeriod : LONG_MAX;
    }
    // The first event at or after tick (LONG_MAX: none), the last at or before it (-1: none).
    long EventAtOrAfter(long tick) const
    {
        const long k = tick <= kFirst ? 0 : (tick - kFirst + kPeriod - 1) / kPeriod;
        const long e = kFirst + k * kPeriod;
        return e <= LastEvent() ? e : LONG_MAX;
    }
    long EventAtOrBefore(long tick) const
    {
        if (tick > LastEvent())
            tick = LastEvent();
        if (tick < kFirst)
            return -1;
        return kFirst + (tick - kFirst) / kPeriod * kPeriod;
    }
    bool Ready(long e) const
    {
        if (e == LONG_MAX)
            return false;
        if (mRead > e + kLookahead)
            return true;
        return mComplete && e < mLength && !(mFault == kLosesTheLastOnline && mGrowing);
    }
    void Write(unsigned char* at, long tick) const
    {
        NX::Enum::EventPkStm e;
        e.Set(tick, tick * 0.001, NX::Enum::EventPkStm::kPeak);
        e.mTickFraction = 0.25f;
        if (mStart > 0 && mFault == kBounceOffByATick)
            ++e.mTick;
        if (mStart > 0 && mFault == kBounceOffByAFraction)
            e.mTickFraction += 0.02f;
        if (mGrowing && mFault == kDiffersOnline)
            e.mValue += 1.0;
        e.mPadPkStm = 0;
        std::memcpy(at, &e, sizeof e);
    }
    HRESULT Stop(long* next, long tick)
    {
        *next = tick;
        return S_OK;
    }
    HRESULT End(long* next, HRESULT hr)
    {
        mPosition = kRecordEndOffset;
        *next = kRecordEndOffset;
        return hr;
    }
    // The record's length: what a copy of the reader finds by moving to the end.
    long Length()
    {
        if (mComplete)
            return mLength;
        ComRef<IEnumFloatEx> copy;
        if (!mSamples || FAILED(mSamples->Clone(copy.Out())) || !copy)
            return 0;
        LONG at = 0;
        copy->GetPosition(&at);
        copy->Skip(LONG_MAX - at);
        copy->GetPosition(&at);
        return at;
    }
    void MoveTo(long tick)
    {
        if (mSamples) {
            LONG at = 0;
            mSamples->GetPosition(&at);
            mSamples->Skip(tick - at);
        }
        mPosition = tick;
        mRead = tick;
        mNext = EventAtOrAfter(tick);
    }

    int mFault = 0;
    ComRef<IEnumFloatEx> mSamples;
    long mStart = 0;
    long mPosition = 0;
    long mRead = 0;
    long mNext = 0;
    long mLength = -1;
    bool mComplete = false;
    bool mGrowing = false;
    bool mFound = false;
    bool mFoundFromEnd = false;
    bool mExtraGiven = false;
    int mCalls = 0;
    long mLastGiven = -1; // the tick of the last event delivered
    long mStuckAt = -1;   // the end tick that last stopped a Next
};

class ScriptedFunctionClass : public CalcTest::TestFunctionClassBase
{
public:
    ScriptedFunctionClass()
        : TestFunctionClassBase(L"Scripted", L"Scripted", 0x7FF30000, true, false,
                                {L"Tick Source", L"Fault", L"LimitStart Record", L"LimitStart Tick",
                                 L"LimitEnd Record", L"LimitEnd Tick"})
    {
    }

    HRESULT STDMETHODCALLTYPE CreateEnum(IHostDataFile*, ICalcEnum** e) override
    {
        *e = new ScriptedEnum;
        return S_OK;
    }
};

} // namespace ScriptedTests
