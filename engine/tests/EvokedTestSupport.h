// Drives the stimulus, evoked-response and population-spike enumerators the way the host
// does: sample enumerators of the stand-in host over records, enumerators given their
// argument texts and initialised per record, events read with Next and Find.
#pragma once

#include "base/String.h"
#include "engine/EventPkStm.h"
#include "host/data/SampleEnumerator.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"
#include "platform/hostapi/IEnumEventEx.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace EvokedTest {

inline Host::RecordPtr MakeRecord(std::vector<float> samples, double secondsPerTick = 0.001)
{
    auto record = std::make_shared<Host::Record>();
    record->secondsPerTick = secondsPerTick;
    record->samples.push_back(std::move(samples));
    return record;
}

inline ComRef<IUnknown> SampleSource(const Host::RecordPtr& record)
{
    return ComRef<IUnknown>::Adopt(new Host::SampleEnumerator(record, 0, 0, INT32_MAX));
}

// One enumerator of the module, held by its ICalcEnum face, with the host objects it reads.
class Enum
{
public:
    template <class E> static Enum Make(const std::wstring& arguments)
    {
        Enum e;
        e.mCalc = ComRef<ICalcEnum>::Adopt(static_cast<ICalcEnum*>(new E(nullptr, nullptr)));
        long flags = 0;
        EXPECT_EQ(S_OK, e.mCalc->SetArgumentText(KVT::String(arguments.c_str()).GetInterface(), &flags));
        return e;
    }

    // Sets the enumerator to a record with these sources (released again at the next call).
    void Initialise(int32_t record, std::vector<ComRef<IUnknown>> sources, double secondsPerTick = 0.001)
    {
        mCalc->ReleaseSources();
        mSources = std::move(sources);
        std::vector<IUnknown*> raw;
        for (auto& s : mSources)
            raw.push_back(s.Get());
        EXPECT_EQ(S_OK, mCalc->Initialise(record, static_cast<long>(raw.size()), raw.data(), nullptr,
                                          secondsPerTick, 0));
    }

    ICalcEnum* Calc() const { return mCalc.Get(); }
    ComRef<IEnumEventEx> Events() const
    {
        ComRef<IEnumEventEx> events;
        mCalc->QueryInterface(IID_IEnumEventEx, events.OutVoid());
        return events;
    }
    // As a source of an enclosing enumerator.
    ComRef<IUnknown> AsSource() const { return ComRef<IUnknown>(static_cast<IUnknown*>(mCalc.Get())); }

private:
    ComRef<ICalcEnum> mCalc;
    std::vector<ComRef<IUnknown>> mSources;
};

// Every event from where the enumerator stands up to endTick, read with a buffer of
// bufferRecords records; the last result in *last.
template <class Event>
std::vector<Event> ReadAll(IEnumEventEx* events, int bufferRecords = 16, long endTick = INT_MAX,
                           HRESULT* last = nullptr)
{
    std::vector<Event> out;
    std::vector<Event> buffer(static_cast<size_t>(bufferRecords));
    for (int guard = 0; guard < 1000000; ++guard) {
        ULONG count = 0;
        long next = 0;
        const HRESULT hr = events->Next(static_cast<ULONG>(sizeof(Event) * buffer.size()), endTick,
                                        buffer.data(), &count, &next);
        out.insert(out.end(), buffer.begin(), buffer.begin() + count);
        if (hr != S_OK || (count == 0 && next >= endTick)) {
            if (last)
                *last = hr;
            break;
        }
    }
    return out;
}

// (tick, kind, value) of a detector's records, for comparing whole streams.
struct Point
{
    int32_t tick;
    int32_t kind;
    double value;
    bool operator==(const Point&) const = default;
};

inline std::vector<Point> Points(const std::vector<NX::Enum::EventPkStm>& events)
{
    std::vector<Point> out;
    for (const auto& e : events)
        out.push_back({e.mTick, e.mKind, e.mValue});
    return out;
}

inline std::ostream& operator<<(std::ostream& os, const Point& p)
{
    return os << "(" << p.tick << ", kind " << p.kind << ", " << p.value << ")";
}

// Reads a stream forwards in one go, in buffers of one record, and again after a Find into
// the middle and a seek back to the start: all must agree with the first read.
template <class Event, class Key> void ExpectConsistentReads(IEnumEventEx* events, ICalcEnum* calc, Key key)
{
    calc->SetStartPosition(0);
    const auto all = ReadAll<Event>(events);
    ASSERT_FALSE(all.empty());
    std::vector<decltype(key(all[0]))> keys;
    for (const auto& e : all)
        keys.push_back(key(e));

    calc->SetStartPosition(0);
    const auto single = ReadAll<Event>(events, 1);
    ASSERT_EQ(single.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(key(single[i]), keys[i]) << "one record at a time, event " << i;

    // Backwards from the end, event by event, gives every distinct tick in reverse (events
    // sharing a tick are found as one).
    std::vector<int32_t> ticks;
    for (const auto& e : all)
        if (ticks.empty() || ticks.back() != e.mTick)
            ticks.push_back(e.mTick);
    long from = ticks.back() + 1;
    for (auto it = ticks.rbegin(); it != ticks.rend(); ++it) {
        if (*it == 0)
            break; // an event at tick 0 is never found backwards
        ASSERT_EQ(S_OK, events->Find(1, from, 0, from + 1)) << "backwards to " << *it;
        long at = -1;
        events->GetPosition(&at);
        EXPECT_EQ(at, *it);
        from = at;
    }

    // Forwards from the middle: the rest of the stream from the first event at or after it.
    const size_t mid = all.size() / 2;
    ASSERT_EQ(S_OK, events->Find(0, all[mid].mTick, 0, INT_MAX));
    auto rest = ReadAll<Event>(events);
    size_t first = mid;
    while (first > 0 && all[first - 1].mTick == all[mid].mTick)
        --first;
    ASSERT_GE(rest.size(), all.size() - first);
    // The pending event found by Find comes first; the records sharing its tick may follow.
    std::vector<decltype(key(all[0]))> restKeys, expected;
    for (const auto& e : rest)
        restKeys.push_back(key(e));
    for (size_t i = first; i < all.size(); ++i)
        expected.push_back(keys[i]);
    EXPECT_EQ(restKeys, expected);

    // A seek back to the start reads everything again.
    calc->SetStartPosition(0);
    const auto again = ReadAll<Event>(events, 3);
    ASSERT_EQ(again.size(), all.size());
    for (size_t i = 0; i < all.size(); ++i)
        EXPECT_EQ(key(again[i]), keys[i]) << "after the seek, event " << i;
}

} // namespace EvokedTest
