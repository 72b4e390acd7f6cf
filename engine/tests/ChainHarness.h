// Chains of stage enumerators over one channel of a recording, made through the functions'
// class objects as the host makes them (each stage with its own sample enumerator, the
// stage before it as its event source), and the ways the host reads them: in bulk, one
// record per call, in windows of ticks, after random Finds, backwards, and online while the
// record grows. Records are compared by their fields (the padding is never written).
#pragma once

#include "engine/CAPPeakDet.h"
#include "engine/CalcAMax.h"
#include "engine/CalcBase.h"
#include "engine/CalcBase2.h"
#include "engine/CalcEnumClassBase2.h"

#include "base/String.h"
#include "host/data/Recording.h"
#include "host/data/SampleEnumerator.h"
#include "host/data/SyntheticRecording.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace ChainTest {

inline std::string Hex(float f)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08x", std::bit_cast<uint32_t>(f));
    return text;
}
inline std::string Hex(double d)
{
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(d)));
    return text;
}

inline std::string Describe(const NX::Enum::EventPkStm& e)
{
    return std::to_string(e.mTick) + " " + Hex(e.mTickFraction) + " " + Hex(e.mValue) + " k" + std::to_string(e.mKind);
}
inline std::string Describe(const NX::Enum::EventBCalcBase& e)
{
    return Describe(static_cast<const NX::Enum::EventPkStm&>(e)) + " s" + std::to_string(e.mStimulusTick) + " b" +
           std::to_string(e.mBaselineStartTick) + "-" + std::to_string(e.mBaselineEndTick) + " " + Hex(e.mBaseline) +
           " " + Hex(e.mPolarity);
}
inline std::string Describe(const NX::Enum::EventBCalcMax& e)
{
    return Describe(static_cast<const NX::Enum::EventBCalcBase&>(e)) + " m" + Hex(e.mMaxValue) + "@" +
           std::to_string(e.mMaxTick) + " " + std::to_string(e.mStartPercentTick) + "-" +
           std::to_string(e.mEndPercentTick) + " n" + std::to_string(e.mNextEventBound);
}
inline std::string Describe(const NX::Enum::EventBCalcBase2& e)
{
    return Describe(static_cast<const NX::Enum::EventBCalcMax&>(e)) + " r" + Hex(e.mWindowMin) + ":" +
           Hex(e.mWindowMax) + " tau" + std::to_string(e.mTauStartTick) + "-" + std::to_string(e.mTauEndTick) +
           " ahp" + Hex(e.mAHPAmplitude) + "@" + std::to_string(e.mReturnToBaselineTick) + " mid" +
           std::to_string(e.mMidPltTick) + " pc" + std::to_string(e.mPlateauCenterTick);
}

constexpr long kEnd = kRecordEndOffset;

// Two records of noisy action potentials, each over two chunks of the walker (so that
// snapshots are kept and resumed from), with known peaks.
inline const Host::SyntheticRecording& TrainRecording()
{
    static const Host::SyntheticRecording train = [] {
        Host::SyntheticSpec synth;
        synth.kind = Host::SyntheticKind::ActionPotentials;
        synth.seed = 21;
        synth.sampleRate = 20000.0;
        synth.records = 2;
        synth.recordSeconds = 6.5;
        synth.eventRate = 12.0;
        synth.noiseRms = 0.0015;
        return Host::GenerateSynthetic(synth);
    }();
    return train;
}

// A chain of up to four stages, innermost first: CAPPeakDet, CalcBase, CalcAMax, CalcBase2.
// The last stage is the one that is read; its events are records of type Event.
template <class Event>
class Chain
{
public:
    // arguments: one argument text per stage, innermost first.
    Chain(const Host::Recording& recording, std::vector<std::wstring> arguments, bool openEnded = false)
        : mRecording(recording), mOpenEnded(openEnded)
    {
        CalcEnums::CalcEnumClassBase2* classes[] = {
            &NX::Enum::CAPPeakDet::GetClassObject(), &NX::Enum::CalcBase::GetClassObject(),
            &NX::Enum::CalcAMax::GetClassObject(), &NX::Enum::CalcBase2::GetClassObject()};
        for (size_t i = 0; i < arguments.size(); ++i) {
            ICalcEnum* stage = nullptr;
            EXPECT_EQ(S_OK, classes[i]->CreateEnum(nullptr, &stage));
            long flags = 0;
            EXPECT_EQ(S_OK, stage->SetArgumentText(KVT::String(arguments[i].c_str()).GetInterface(), &flags));
            mStages.push_back(stage);
        }
        IEnumEventEx* events = nullptr;
        mStages.back()->QueryInterface(IID_IEnumEventEx, reinterpret_cast<void**>(&events));
        mEvents = events;
        long size = 0;
        mEvents->GetEventSize(&size);
        EXPECT_EQ(static_cast<long>(sizeof(Event)), size);
    }
    ~Chain()
    {
        mEvents->Release();
        for (auto it = mStages.rbegin(); it != mStages.rend(); ++it)
            (*it)->Release();
    }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;

    // Gives every stage its sources for the record, innermost first, and starts at tick 0.
    void Initialise(int32_t record)
    {
        const Host::RecordPtr& r = mRecording.records[static_cast<size_t>(record)];
        for (size_t i = 0; i < mStages.size(); ++i) {
            ICalcEnum* stage = mStages[i];
            stage->ReleaseSources();
            auto* samples = new Host::SampleEnumerator(r, 0, 0, INT32_MAX);
            IUnknown* sources[] = {samples, i > 0 ? static_cast<IUnknown*>(mStages[i - 1]) : nullptr};
            EXPECT_EQ(S_OK, stage->Initialise(record, i > 0 ? 2 : 1, sources, nullptr, r->secondsPerTick,
                                              mOpenEnded ? static_cast<long>(0x80000000u) : 0));
            samples->Release();
        }
        mStages.back()->SetStartPosition(0);
    }

    // Next until S_FALSE (or, online, until a call delivers nothing), recordsPerCall at a
    // time; endTick moves on by step ticks per call (0: no end tick).
    std::vector<Event> Read(ULONG recordsPerCall, int32_t step = 0, bool untilWaiting = false)
    {
        std::vector<Event> events;
        std::vector<Event> buffer(recordsPerCall);
        int64_t endTick = step;
        for (int guard = 0; guard < 1000000; ++guard) {
            ULONG n = 0;
            long next = -7;
            const long end = step ? static_cast<long>(std::min<int64_t>(endTick, kEnd)) : kEnd;
            const HRESULT hr =
                mEvents->Next(recordsPerCall * static_cast<ULONG>(sizeof(Event)), end, buffer.data(), &n, &next);
            events.insert(events.end(), buffer.begin(), buffer.begin() + n);
            if (hr == S_FALSE) {
                EXPECT_EQ(kEnd, next);
                break;
            }
            EXPECT_EQ(S_OK, hr);
            if (untilWaiting && n == 0 && next < end)
                break; // the data has not come yet
            if (n < recordsPerCall)
                endTick += step;
        }
        return events;
    }

    // The first event at or after tick (S_OK), then the following ones through Next.
    HRESULT Find(int32_t direction, int32_t from, int32_t lower = 0, int32_t upper = kEnd)
    {
        return mEvents->Find(direction, from, lower, upper);
    }
    long Position()
    {
        long p = -7;
        mEvents->GetPosition(&p);
        return p;
    }

private:
    const Host::Recording& mRecording;
    bool mOpenEnded;
    std::vector<ICalcEnum*> mStages;
    IEnumEventEx* mEvents = nullptr;
};

template <class Event>
std::vector<std::string> Describe(const std::vector<Event>& events)
{
    std::vector<std::string> text;
    for (const Event& e : events)
        text.push_back(Describe(e));
    return text;
}

// Reads every record of the recording the five ways and checks that each gives the events
// of a bulk read. Gives the bulk events of every record.
template <class Event>
std::vector<std::vector<Event>> CheckReadsAgree(const Host::Recording& recording,
                                                const std::vector<std::wstring>& arguments)
{
    const int32_t records = static_cast<int32_t>(recording.records.size());
    std::vector<std::vector<Event>> bulk;
    {
        Chain<Event> chain(recording, arguments);
        for (int32_t r = 0; r < records; ++r) {
            chain.Initialise(r);
            bulk.push_back(chain.Read(64));
        }
    }
    {
        SCOPED_TRACE("one record per call");
        Chain<Event> chain(recording, arguments);
        for (int32_t r = 0; r < records; ++r) {
            chain.Initialise(r);
            EXPECT_EQ(Describe(bulk[r]), Describe(chain.Read(1)));
        }
    }
    {
        SCOPED_TRACE("windows of ticks");
        Chain<Event> chain(recording, arguments);
        for (int32_t r = records - 1; r >= 0; --r) { // records in any order
            chain.Initialise(r);
            EXPECT_EQ(Describe(bulk[r]), Describe(chain.Read(3, 7919)));
        }
    }
    std::mt19937 random(11);
    for (int32_t r = 0; r < records; ++r) {
        SCOPED_TRACE(testing::Message() << "random Finds, record " << r);
        const std::vector<Event>& all = bulk[r];
        const int32_t length = recording.records[static_cast<size_t>(r)]->LengthTicks();
        Chain<Event> chain(recording, arguments);
        chain.Initialise(r);
        for (int i = 0; i < 25; ++i) {
            const int32_t from = static_cast<int32_t>(random() % static_cast<uint32_t>(length + 1));
            size_t k = 0;
            while (k < all.size() && all[k].mTick < from)
                ++k;
            const HRESULT hr = chain.Find(0, from);
            if (k == all.size()) {
                EXPECT_EQ(S_FALSE, hr) << "from " << from;
                continue;
            }
            EXPECT_EQ(S_OK, hr) << "from " << from;
            if (hr != S_OK)
                continue;
            EXPECT_EQ(all[k].mTick, chain.Position());
            const auto next = chain.Read(2, 0);
            std::vector<Event> expected(all.begin() + static_cast<ptrdiff_t>(k), all.end());
            EXPECT_EQ(Describe(expected), Describe(next)) << "from " << from;
        }
    }
    for (int32_t r = 0; r < records; ++r) {
        SCOPED_TRACE(testing::Message() << "backwards, record " << r);
        const std::vector<Event>& all = bulk[r];
        Chain<Event> chain(recording, arguments);
        chain.Initialise(r);
        std::vector<int32_t> ticks;
        int32_t from = recording.records[static_cast<size_t>(r)]->LengthTicks();
        while (chain.Find(1, from) == S_OK) {
            ticks.insert(ticks.begin(), static_cast<int32_t>(chain.Position()));
            from = ticks.front();
        }
        std::vector<int32_t> expected;
        for (const Event& e : all)
            if (e.mTick > 0)
                expected.push_back(e.mTick);
        EXPECT_EQ(expected, ticks);
    }
    return bulk;
}

// Reads the chain online while the record grows in pieces of random size, then closes it:
// the events are those of the offline read.
template <class Event>
void CheckOnlineAgrees(const Host::Recording& finished, const std::vector<std::wstring>& arguments,
                       const std::vector<Event>& offline, uint32_t seed)
{
    Host::Recording growing;
    growing.channels = finished.channels;
    const Host::Record& full = *finished.records[0];
    Host::Record& record = growing.AddRecord(full.secondsPerTick, full.startTime);
    record.open = true;
    Chain<Event> chain(growing, arguments, true);
    chain.Initialise(0);
    std::mt19937 random(seed);
    std::vector<Event> events;
    const size_t length = full.samples[0].size();
    size_t have = 0;
    while (have < length) {
        const size_t n = std::min(length - have, size_t{1} + random() % 4000);
        record.samples[0].insert(record.samples[0].end(), full.samples[0].begin() + static_cast<ptrdiff_t>(have),
                                 full.samples[0].begin() + static_cast<ptrdiff_t>(have + n));
        have += n;
        const auto got = chain.Read(1 + random() % 5, 0, true);
        events.insert(events.end(), got.begin(), got.end());
    }
    record.open = false;
    const auto rest = chain.Read(4);
    events.insert(events.end(), rest.begin(), rest.end());
    EXPECT_EQ(Describe(offline), Describe(events));
}

} // namespace ChainTest
