// Scripted host sources for the cursor tests: a sample enumerator over an array of samples
// and an event stream over an array of records, both counting the calls the cursors make.
#pragma once

#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IEnumFloatEx.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace EngineTest {

// Reference counting and QueryInterface for one test interface.
template <class Itf> class TestUnknown : public Itf
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // Cleared before the comparisons, so a refused interface leaves the caller with null and
        // not with a stale pointer.
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (iid == IID_IUnknown || iid == __uuidof(Itf))
            *out = static_cast<Itf*>(this);
        else if (iid == IID_ICalcEnum && mCalcFace)
            *out = mCalcFace;
        else
            return E_NOINTERFACE;
        // Counts on this object even when the calc face was handed out. StartRecorder passes its
        // Release to its owner, so the counts balance when this object is that owner.
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++mRefs; }
    ULONG STDMETHODCALLTYPE Release() override { return --mRefs; } // lives on the test's stack

    // Starts at 1 for the test that declares the object. A count back at 1 therefore shows that
    // whoever was given the object has let go of it.
    ULONG mRefs = 1;
    ICalcEnum* mCalcFace = nullptr; // answered for ICalcEnum when set
};

// An ICalcEnum that only records SetStartPosition.
class StartRecorder : public ICalcEnum
{
public:
    explicit StartRecorder(IUnknown* owner) : mOwner(owner) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        // Passing the query to the owner keeps one COM identity: asked for IUnknown, either face
        // gives the owner's pointer.
        return mOwner->QueryInterface(iid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return mOwner->AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return mOwner->Release(); }
    HRESULT STDMETHODCALLTYPE GetClassId(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetClassObject(IHUXClassObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetArgumentText(IAutoKVTString*, long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetArgumentText(IAutoKVTString**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Clone(IUnknown*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Initialise(long, long, IUnknown**, void*, double, long) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetStartPosition(long tick) override
    {
        mStarts.push_back(tick);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseSources() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetArgumentFlags(long, long, long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved12() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Reserved13() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetTickInterval(double*, IAutoKVTString**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetCapabilities(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetEnumTypeId(long*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming*) override { return E_NOTIMPL; }

    // Held without a reference, so the owner has to outlive this recorder. Taking one would also
    // raise the count that the tests compare with 1.
    IUnknown* mOwner;
    std::vector<long> mStarts;
};

// Samples of one record; sample i is at tick i. While open, the end of the data answers
// S_OK with nothing (more may come); once closed, S_FALSE.
class ScriptedFloatEnum : public TestUnknown<IEnumFloatEx>
{
public:
    explicit ScriptedFloatEnum(std::vector<float> samples, bool open = false)
        : mSamples(std::move(samples)), mOpen(open)
    {
    }

    HRESULT STDMETHODCALLTYPE Read(LONG count, float* buffer, LONG* read) override
    {
        // Logged as asked, before any clipping, so a test sees the caller's request and not what
        // was delivered.
        mReadRequests.push_back(count);
        // The test keeps the unsigned subtraction from wrapping when the position is not below the
        // number of samples.
        const size_t left = mPos < mSamples.size() ? mSamples.size() - mPos : 0;
        // The smallest of the request, what is left and the per-read cap decides. With 10 samples,
        // position 8 and a request for 4, n is 2 and the closed source answers S_FALSE.
        const size_t n = std::min<size_t>({static_cast<size_t>(count), left, mMaxPerRead});
        std::copy_n(mSamples.begin() + static_cast<ptrdiff_t>(mPos), n, buffer);
        mPos += n;
        *read = static_cast<LONG>(n + mOverReport);
        // A request that is filled exactly is S_OK even if it took the last sample; a closed
        // source then reports its end on the next read, which gets nothing.
        if (n == static_cast<size_t>(count))
            return S_OK;
        return mOpen ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(LONG count) override
    {
        mSkips.push_back(count);
        // Computed signed and wider than LONG, so that a target before the start can be seen and
        // clamped. With 10 samples, Skip(5) at position 8 aims at 13, stops at 10 and answers
        // S_FALSE; Skip(-9) aims at -1 and stops at 0, also with S_FALSE.
        const long long target = static_cast<long long>(mPos) + count;
        mPos = static_cast<size_t>(std::clamp<long long>(target, 0, static_cast<long long>(mSamples.size())));
        return mPos == static_cast<size_t>(target) ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        mPos = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFloatEx**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPosition(LONG* tick) override
    {
        *tick = static_cast<LONG>(mPos);
        return S_OK;
    }
    // The fixed numbers differ from those of ScriptedEventStream, so a forwarded answer shows
    // which source it came from.
    HRESULT STDMETHODCALLTYPE GetTypeInfo(HostSampleTiming* info) override
    {
        *info = HostSampleTiming{7, 9, 0.25};
        return S_OK;
    }

    std::vector<float> mSamples;
    bool mOpen;
    size_t mPos = 0;
    // Lower it to make a source hand over its samples in small pieces; the default sets no limit.
    size_t mMaxPerRead = SIZE_MAX;
    LONG mOverReport = 0; // claims this many more samples than it wrote
    std::vector<LONG> mReadRequests;
    std::vector<LONG> mSkips;
};

// Records of one record size in tick order; each begins with its i32 tick.
class ScriptedEventStream : public TestUnknown<IEnumEventEx>
{
public:
    // Takes the records over byte by byte, so T has to be trivially copyable with its tick in the
    // first four bytes, where TickOf looks. Nothing is sorted here: the records must come in
    // ascending tick order.
    template <class T> static ScriptedEventStream Of(const std::vector<T>& records, bool open = false)
    {
        ScriptedEventStream s(sizeof(T), open);
        for (const T& r : records) {
            std::vector<uint8_t> bytes(sizeof(T));
            std::memcpy(bytes.data(), static_cast<const void*>(&r), sizeof(T));
            s.mRecords.push_back(std::move(bytes));
        }
        return s;
    }

    ScriptedEventStream(long recordSize, bool open) : mRecordSize(recordSize), mOpen(open) {}

    int32_t TickOf(size_t i) const
    {
        // Copied out and not read through a cast pointer, since the record is held as plain bytes.
        // The index must be below the number of records.
        int32_t t;
        std::memcpy(&t, mRecords[i].data(), sizeof t);
        return t;
    }
    // The scan stops at the first record that is not before the tick, which is right only because
    // the records ascend. It gives the record count when there is none, and callers test for that
    // before using the index.
    size_t FirstAtOrAfter(long tick) const
    {
        size_t i = 0;
        while (i < mRecords.size() && TickOf(i) < tick)
            ++i;
        return i;
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG bytes, long endTick, void* buffer, ULONG* count,
                                   long* nextTick) override
    {
        mNextCalls.push_back({bytes, endTick});
        // Only whole records are delivered: 40 bytes of room hold two 16-byte records, and the
        // remaining 8 stay unused.
        const size_t cap = bytes / static_cast<ULONG>(mRecordSize);
        size_t i = FirstAtOrAfter(mPos), n = 0;
        // Both end ticks are exclusive: a record exactly at endTick or at mKnownEnd is left for a
        // later call.
        while (i < mRecords.size() && TickOf(i) < endTick && TickOf(i) < mKnownEnd && n < cap) {
            std::memcpy(static_cast<uint8_t*>(buffer) + n * mRecordSize, mRecords[i].data(), mRecordSize);
            ++n;
            ++i;
        }
        // Chooses where the next call resumes. A full buffer stops at the tick of the first record
        // not delivered: 60 and 70 read out of 60, 70, 80 gives 80. A closed stream with no record
        // left goes to the end mark. Otherwise the position moves up to the nearer of endTick and
        // mKnownEnd, but never back.
        if (n == cap && i < mRecords.size())
            mPos = TickOf(i);
        else if (i >= mRecords.size() && !mOpen)
            mPos = kRecordEndOffset;
        else
            mPos = std::max(mPos, std::min(endTick, mKnownEnd));
        *count = static_cast<ULONG>(n);
        *nextTick = mPos;
        // The end can come with records: the call that delivers the last ones of a closed stream
        // already answers S_FALSE.
        return mPos == kRecordEndOffset ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE Find(long direction, long from, long lower, long upper) override
    {
        mFinds.push_back({direction, from, lower, upper});
        // The direction is only logged; the search runs forward from the later of the two bounds,
        // with upper exclusive. Over records at 100, 200 and 300, from 150 and upper 250 find 200;
        // upper 200 finds nothing and leaves the position at 150.
        const long start = std::max(from, lower);
        const size_t i = FirstAtOrAfter(start);
        if (i < mRecords.size() && TickOf(i) < upper && TickOf(i) < mKnownEnd) {
            mPos = TickOf(i);
            return S_OK;
        }
        mPos = (i >= mRecords.size() && !mOpen) ? kRecordEndOffset : start;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetPosition(long* tick) override
    {
        *tick = mPos;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved6(long, long, long* out) override
    {
        *out = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CloneEnum(IEnumEventEx**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetEventSize(long* bytes) override
    {
        *bytes = mRecordSize;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEventDrawType(long* typeId) override
    {
        *typeId = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved10(long* out) override
    {
        *out = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetEventTypeInfo(HostSampleTiming* info) override
    {
        *info = HostSampleTiming{3, 4, 0.5};
        return S_OK;
    }

    struct NextCall
    {
        ULONG bytes;
        long endTick;
    };
    struct FindCall
    {
        long direction, from, lower, upper;
    };

    long mRecordSize;
    bool mOpen;
    long mKnownEnd = kRecordEndOffset; // while open: records from here on are not there yet
    std::vector<std::vector<uint8_t>> mRecords;
    // A tick and not a record index, or kRecordEndOffset once a closed stream has run out.
    long mPos = 0;
    std::vector<NextCall> mNextCalls;
    std::vector<FindCall> mFinds;
};

// An object that answers no interface the cursors ask for.
class PlainUnknown : public IUnknown
{
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        if (iid != IID_IUnknown)
            return E_NOINTERFACE;
        *out = this;
        return S_OK;
    }
    // Constant answers: nothing is counted, so the object lives exactly as long as the test keeps
    // it, and QueryInterface need not add a reference.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

inline std::vector<float> Ramp(size_t n)
{
    // Steps of a half are exact in a float, so tests can compare with ==: sample 100 is exactly
    // 50.
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<float>(i) * 0.5f;
    return v;
}

} // namespace EngineTest
