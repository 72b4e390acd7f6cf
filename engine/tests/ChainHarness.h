// Chains of enumerators over one channel of a recording, made through the functions' class
// objects as the host makes them (each stage with its own sample enumerator, the stage before
// it as its event source), and the ways the host reads them: in bulk, one record per call, in
// pieces of a few hundred ticks, in windows of ticks, after random Finds, backwards, after
// SetStartPositions in the middle of a read, and online while the record grows. All must
// give the same events. Records are compared by their fields (the padding is never written).
#pragma once

#include "engine/CAPPWF.h"
#include "engine/CAPPeakDet.h"
#include "engine/CalcAMax.h"
#include "engine/CalcBase.h"
#include "engine/CalcBase2.h"
#include "engine/CalcBulk.h"
#include "engine/CalcEnumClassBase2.h"
#include "engine/ERPeakDet.h"
#include "engine/ERStimDet.h"
#include "engine/PSCalcBase.h"
#include "engine/PSPeakDet.h"
#include "engine/Selector.h"
#include "engine/VYConvert.h"
#include "engine/tests/ChainRecordings.h"
#include "engine/tests/ScriptedSources.h"

#include "base/String.h"
#include "host/com/ComObject.h"
#include "host/data/Recording.h"
#include "host/data/SampleEnumerator.h"
#include "host/data/SyntheticRecording.h"
#include "platform/hostapi/ComRef.h"
#include "platform/hostapi/ICalcEnum.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <utility>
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
    return std::to_string(e.mTick) + " " + Hex(e.mTickFraction) + " " + Hex(e.mValue) + " k" +
           std::to_string(e.mKind);
}
inline std::string Describe(const NX::Enum::EventBCalcBase& e)
{
    return Describe(static_cast<const NX::Enum::EventPkStm&>(e)) + " s" + std::to_string(e.mStimulusTick) +
           " b" + std::to_string(e.mBaselineStartTick) + "-" + std::to_string(e.mBaselineEndTick) + " " +
           Hex(e.mBaseline) + " " + Hex(e.mPolarity);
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
           Hex(e.mWindowMax) + " tau" + std::to_string(e.mTauStartTick) + "-" +
           std::to_string(e.mTauEndTick) + " ahp" + Hex(e.mAHPAmplitude) + "@" +
           std::to_string(e.mReturnToBaselineTick) + " mid" + std::to_string(e.mMidPltTick) + " pc" +
           std::to_string(e.mPlateauCenterTick) + " sp" + std::to_string(e.mSpareTick1) + "," +
           std::to_string(e.mSpareTick2);
}
inline std::string Describe(const NX::Enum::EventFCalc& e)
{
    std::string text = Describe(static_cast<const NX::Enum::EventBCalcBase2&>(e));
    for (int id = 0; id <= NX::Enum::EventFCalc::kMaxParamId; ++id)
        text += " " + Hex(e.GetValue(id));
    return text + " " + Hex(e.mTauA) + " " + Hex(e.mTauB) + " " + Hex(e.mSlopeIntercept) + " h" +
           std::to_string(e.mHalfLevelFirstTick) + "-" + std::to_string(e.mHalfLevelLastTick);
}
inline std::string Describe(const SelectorEvent& e)
{
    return std::to_string(e.mTick) + " " + Hex(e.mTickFraction) + " " + Hex(e.mValue);
}

template <class Event> std::vector<std::string> Describe(const std::vector<Event>& events)
{
    std::vector<std::string> text;
    for (const Event& e : events)
        text.push_back(Describe(e));
    return text;
}

// The two streams of events hold the same records; a difference is reported at the first
// record that differs.
template <class Event>
void ExpectSameEvents(const std::vector<Event>& expected, const std::vector<Event>& read)
{
    const auto a = Describe(expected), b = Describe(read);
    if (a == b)
        return;
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    testing::Message message;
    message << expected.size() << " events expected, " << read.size()
            << " read; the first difference is event " << i;
    for (size_t j = i; j < i + 2 && j < std::max(a.size(), b.size()); ++j)
        message << "\n  expected " << (j < a.size() ? a[j] : "nothing") << "\n  read     "
                << (j < b.size() ? b[j] : "nothing");
    ADD_FAILURE() << message;
}

constexpr long kEnd = kRecordEndOffset;

// Two records of noisy action potentials, each over two chunks of the walker (so that
// snapshots are kept and resumed from), with known peaks.
inline const Host::SyntheticRecording& TrainRecording()
{
    static const Host::SyntheticRecording train = [] {
        Host::SyntheticRecipe synth;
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

// The events of the sibling cycle-measuring extension, as "PeakVantConvert" reads them: 16-byte
// records at given ticks of a record, each known once the record holds `delay` samples after
// it (the sibling decides a cycle only when it is over). A foreign stream: it is moved by its
// own Find and SetStartPosition, never through this module's enumerator framework.
class SiblingEvents final : public EngineTest::ScriptedEventStream
{
public:
    SiblingEvents(Host::RecordPtr record, const std::vector<int32_t>& ticks, int32_t delay)
        : ScriptedEventStream(Of(Records(ticks), record->open)), mStart(this), mRecord(std::move(record)),
          mDelay(delay)
    {
        mCalcFace = &mStart;
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG bytes, long endTick, void* buffer, ULONG* count,
                                   long* nextTick) override
    {
        Refresh();
        return ScriptedEventStream::Next(bytes, endTick, buffer, count, nextTick);
    }
    HRESULT STDMETHODCALLTYPE Find(long direction, long from, long lower, long upper) override
    {
        Refresh();
        return ScriptedEventStream::Find(direction, from, lower, upper);
    }

private:
    // Its ICalcEnum face: SetStartPosition moves the stream.
    class Start final : public EngineTest::StartRecorder
    {
    public:
        explicit Start(SiblingEvents* stream)
            : StartRecorder(static_cast<IEnumEventEx*>(stream)), mStream(stream)
        {
        }
        HRESULT STDMETHODCALLTYPE SetStartPosition(long tick) override
        {
            mStream->mPos = tick;
            return S_OK;
        }

    private:
        SiblingEvents* mStream;
    };

    static std::vector<KVTEventBase> Records(const std::vector<int32_t>& ticks)
    {
        std::vector<KVTEventBase> records(ticks.size());
        for (size_t i = 0; i < ticks.size(); ++i) {
            records[i].mTick = ticks[i];
            records[i].mTickFraction = 0.0f;
            records[i].mValue = 1.0;
        }
        return records;
    }
    void Refresh()
    {
        mOpen = mRecord->open;
        mKnownEnd = mOpen ? mRecord->LengthTicks() - mDelay : kRecordEndOffset;
    }

    Start mStart;
    Host::RecordPtr mRecord;
    int32_t mDelay;
};

// The host's sample enumerator of a record, counting the samples the engine reads from it.
class CountingSamples final : public Host::ComObject<IEnumFloatEx>
{
public:
    CountingSamples(const Host::RecordPtr& record, size_t channel, std::shared_ptr<size_t> counter)
        : mInner(ComRef<IEnumFloatEx>::Adopt(new Host::SampleEnumerator(record, channel, 0, INT32_MAX))),
          mCounter(std::move(counter))
    {
    }
    HRESULT STDMETHODCALLTYPE GetPosition(LONG* tick) override { return mInner->GetPosition(tick); }
    HRESULT STDMETHODCALLTYPE Skip(LONG count) override { return mInner->Skip(count); }
    HRESULT STDMETHODCALLTYPE Reset() override { return mInner->Reset(); }
    HRESULT STDMETHODCALLTYPE Clone(IEnumFloatEx** copy) override { return mInner->Clone(copy); }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(HostSampleTiming* info) override
    {
        return mInner->GetTypeInfo(info);
    }
    HRESULT STDMETHODCALLTYPE Read(LONG count, float* buffer, LONG* read) override
    {
        const HRESULT hr = mInner->Read(count, buffer, read);
        if (read && *read > 0)
            *mCounter += static_cast<size_t>(*read);
        return hr;
    }

private:
    ComRef<IEnumFloatEx> mInner;
    std::shared_ptr<size_t> mCounter;
};

// One function of a chain and what it is given: the channel, the stage before it, or both.
// A stage without a class object is the sibling extension's event function, with the ticks
// of its events per record.
struct Stage
{
    enum Inputs { kChannel, kChannelAndEvents, kEvents };

    CalcEnums::CalcEnumClassBase2* classObject = nullptr;
    std::wstring arguments;
    Inputs inputs = kChannelAndEvents;
    std::vector<std::vector<int32_t>> siblingTicks;
    int32_t siblingDelay = 0;
    size_t channel = 0; // the recording's channel the stage reads
};
using Stages = std::vector<Stage>;

// The cardiac chain calcbulk(ch1, calcbase2(ch1, calcamax(ch1, calcbase(ch1, cappeakdet(ch1,
// ...))))) and a selector over it, cut after as many stages as there are arguments.
inline Stages CardiacChain(const std::vector<std::wstring>& arguments)
{
    CalcEnums::CalcEnumClassBase2* classes[] = {
        &NX::Enum::CAPPeakDet::GetClassObject(), &NX::Enum::CalcBase::GetClassObject(),
        &NX::Enum::CalcAMax::GetClassObject(),   &NX::Enum::CalcBase2::GetClassObject(),
        &NX::Enum::CalcBulk::GetClassObject(),   &NX::Enum::GetSelectorClassObject()};
    Stages stages;
    for (size_t i = 0; i < arguments.size(); ++i)
        stages.push_back({classes[i], arguments[i],
                          i == 0   ? Stage::kChannel
                          : i == 5 ? Stage::kEvents
                                   : Stage::kChannelAndEvents});
    return stages;
}

template <class Event> class Chain
{
public:
    Chain(const Host::Recording& recording, const Stages& stages, bool openEnded = false)
        : mRecording(recording), mStages(stages), mOpenEnded(openEnded)
    {
        for (const Stage& stage : mStages) {
            ComRef<ICalcEnum> calc;
            if (stage.classObject) {
                EXPECT_EQ(S_OK, stage.classObject->CreateEnum(nullptr, calc.Out()));
                long flags = 0;
                EXPECT_EQ(S_OK,
                          calc->SetArgumentText(KVT::String(stage.arguments.c_str()).GetInterface(), &flags));
            }
            mEnums.push_back(std::move(calc));
        }
        mEnums.back()->QueryInterface(IID_IEnumEventEx, mEvents.OutVoid());
        long size = 0;
        mEvents->GetEventSize(&size);
        EXPECT_EQ(static_cast<long>(sizeof(Event)), size);
    }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
    ~Chain()
    {
        mEvents.Reset();
        for (auto it = mEnums.rbegin(); it != mEnums.rend(); ++it)
            if (*it)
                (*it)->ReleaseSources();
    }

    // Gives every stage its sources for the record, innermost first, and starts at tick 0.
    void Initialise(int32_t record)
    {
        const Host::RecordPtr& r = mRecording.records[static_cast<size_t>(record)];
        mSamplesRead.clear();
        ComRef<IUnknown> previous;
        for (size_t i = 0; i < mStages.size(); ++i) {
            const Stage& stage = mStages[i];
            if (!stage.classObject) {
                mSiblings.push_back(std::make_unique<SiblingEvents>(
                    r, stage.siblingTicks[static_cast<size_t>(record)], stage.siblingDelay));
                previous = ComRef<IUnknown>(static_cast<IEnumEventEx*>(mSiblings.back().get()));
                continue;
            }
            ICalcEnum* calc = mEnums[i].Get();
            calc->ReleaseSources();
            mSamplesRead.push_back(std::make_shared<size_t>(0));
            auto samples =
                ComRef<IUnknown>::Adopt(new CountingSamples(r, stage.channel, mSamplesRead.back()));
            std::vector<IUnknown*> sources;
            if (stage.inputs != Stage::kEvents)
                sources.push_back(samples.Get());
            if (stage.inputs != Stage::kChannel)
                sources.push_back(previous.Get());
            EXPECT_EQ(S_OK,
                      calc->Initialise(record, static_cast<long>(sources.size()), sources.data(), nullptr,
                                       r->secondsPerTick, mOpenEnded ? kInitialiseOpenEnded : 0));
            previous = ComRef<IUnknown>(static_cast<IUnknown*>(calc));
        }
        mEnums.back()->SetStartPosition(0);
    }

    // Next until S_FALSE (or, online, until a call delivers nothing), recordsPerCall at a
    // time; endTick moves on by step ticks per call that does not fill the buffer (0: no
    // end tick). At most `most` events.
    std::vector<Event> Read(ULONG recordsPerCall, int32_t step = 0, bool untilWaiting = false,
                            size_t most = SIZE_MAX)
    {
        std::vector<Event> events;
        std::vector<Event> buffer(recordsPerCall);
        int64_t endTick = step;
        for (int guard = 0; guard < 1000000 && events.size() < most; ++guard) {
            ULONG n = 0;
            long next = -7;
            const long end = step ? static_cast<long>(std::min<int64_t>(endTick, kEnd)) : kEnd;
            const HRESULT hr = mEvents->Next(recordsPerCall * static_cast<ULONG>(sizeof(Event)), end,
                                             buffer.data(), &n, &next);
            events.insert(events.end(), buffer.begin(), buffer.begin() + n);
            if (hr == S_FALSE) {
                EXPECT_EQ(kEnd, next);
                break;
            }
            EXPECT_EQ(S_OK, hr);
            if (hr != S_OK)
                break;
            if (untilWaiting && n == 0 && next < end)
                break; // the data has not come yet
            if (n < recordsPerCall)
                endTick += step;
        }
        return events;
    }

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
    HRESULT SetStartPosition(int32_t tick) { return mEnums.back()->SetStartPosition(tick); }
    // The enumerator of stage i (null for the sibling's stream).
    ICalcEnum* Enumerator(size_t i) const { return mEnums[i].Get(); }
    // The samples that every stage has read from its channel since the last call.
    std::vector<size_t> TakeSamplesRead()
    {
        std::vector<size_t> counts;
        for (const auto& n : mSamplesRead)
            counts.push_back(std::exchange(*n, size_t{0}));
        return counts;
    }

private:
    const Host::Recording& mRecording;
    Stages mStages;
    bool mOpenEnded;
    std::vector<std::unique_ptr<SiblingEvents>> mSiblings; // outlive the enumerators that read them
    std::vector<ComRef<ICalcEnum>> mEnums;
    ComRef<IEnumEventEx> mEvents;
    std::vector<std::shared_ptr<size_t>> mSamplesRead; // per stage that reads the channel
};

// Index of the first event at or after tick.
template <class Event> size_t FirstAtOrAfter(const std::vector<Event>& events, int64_t tick)
{
    size_t k = 0;
    while (k < events.size() && events[k].mTick < tick)
        ++k;
    return k;
}

template <class Event> std::vector<Event> From(const std::vector<Event>& events, size_t k)
{
    return std::vector<Event>(events.begin() + static_cast<ptrdiff_t>(std::min(k, events.size())),
                              events.end());
}

// Reads every record of the recording every way and checks that each gives the events of a
// bulk read. Gives the bulk events of every record.
template <class Event>
std::vector<std::vector<Event>> CheckReadsAgree(const Host::Recording& recording, const Stages& stages)
{
    const int32_t records = static_cast<int32_t>(recording.records.size());
    auto length = [&](int32_t r) { return recording.records[static_cast<size_t>(r)]->LengthTicks(); };
    std::vector<std::vector<Event>> bulk;
    {
        Chain<Event> chain(recording, stages);
        for (int32_t r = 0; r < records; ++r) {
            chain.Initialise(r);
            bulk.push_back(chain.Read(64));
        }
    }
    {
        SCOPED_TRACE("one record per call");
        Chain<Event> chain(recording, stages);
        for (int32_t r = 0; r < records; ++r) {
            chain.Initialise(r);
            ExpectSameEvents(bulk[r], chain.Read(1));
        }
    }
    {
        SCOPED_TRACE("pieces of a few hundred ticks");
        Chain<Event> chain(recording, stages);
        for (int32_t r = 0; r < records; ++r) {
            chain.Initialise(r);
            ExpectSameEvents(bulk[r], chain.Read(4, 293));
        }
    }
    {
        SCOPED_TRACE("windows of ticks");
        Chain<Event> chain(recording, stages);
        for (int32_t r = records - 1; r >= 0; --r) { // records in any order
            chain.Initialise(r);
            ExpectSameEvents(bulk[r], chain.Read(3, 7919));
        }
    }
    std::mt19937 random(11);
    for (int32_t r = 0; r < records; ++r) {
        SCOPED_TRACE(testing::Message() << "random Finds, record " << r);
        const std::vector<Event>& all = bulk[r];
        Chain<Event> chain(recording, stages);
        chain.Initialise(r);
        for (int i = 0; i < 25; ++i) {
            const int32_t from = static_cast<int32_t>(random() % static_cast<uint32_t>(length(r) + 1));
            const size_t k = FirstAtOrAfter(all, from);
            const HRESULT hr = chain.Find(0, from);
            if (k == all.size()) {
                EXPECT_EQ(S_FALSE, hr) << "from " << from;
                continue;
            }
            EXPECT_EQ(S_OK, hr) << "from " << from;
            if (hr != S_OK)
                continue;
            EXPECT_EQ(all[k].mTick, chain.Position());
            SCOPED_TRACE(testing::Message() << "from " << from);
            ExpectSameEvents(From(all, k), chain.Read(2, 0));
        }
    }
    for (int32_t r = 0; r < records; ++r) {
        SCOPED_TRACE(testing::Message() << "backwards, record " << r);
        Chain<Event> chain(recording, stages);
        chain.Initialise(r);
        std::vector<int32_t> ticks;
        int32_t from = length(r);
        while (chain.Find(1, from) == S_OK) {
            ticks.insert(ticks.begin(), static_cast<int32_t>(chain.Position()));
            from = ticks.front();
        }
        std::vector<int32_t> expected;
        for (const Event& e : bulk[r])
            if (e.mTick > 0 && (expected.empty() || expected.back() != e.mTick))
                expected.push_back(e.mTick);
        EXPECT_EQ(expected, ticks);
    }
    for (int32_t r = 0; r < records; ++r) {
        SCOPED_TRACE(testing::Message() << "SetStartPosition in the middle of a read, record " << r);
        const std::vector<Event>& all = bulk[r];
        Chain<Event> chain(recording, stages);
        chain.Initialise(r);
        size_t k = 0;
        for (int i = 0; i < 16 && k < all.size(); ++i) {
            const size_t n = 1 + random() % 4;
            const auto got = chain.Read(1 + random() % 3, 0, false, n);
            const std::vector<Event> expected(all.begin() + static_cast<ptrdiff_t>(k),
                                              all.begin() +
                                                  static_cast<ptrdiff_t>(std::min(all.size(), k + n)));
            SCOPED_TRACE(testing::Message() << "from event " << k);
            ExpectSameEvents(expected,
                             std::vector<Event>(got.begin(), got.begin() + std::min(got.size(), n)));
            // Anywhere: back before what has been read, or on ahead.
            const int32_t tick = static_cast<int32_t>(random() % static_cast<uint32_t>(length(r)));
            EXPECT_EQ(S_OK, chain.SetStartPosition(tick));
            k = FirstAtOrAfter(all, tick);
        }
        ExpectSameEvents(From(all, k), chain.Read(2));
    }
    return bulk;
}

// Reads the chain online while the record grows in pieces of random size, then closes it:
// the events are those of the offline read.
template <class Event>
void CheckOnlineAgrees(const Host::Recording& finished, const Stages& stages,
                       const std::vector<Event>& offline, uint32_t seed)
{
    Host::Recording growing;
    growing.channels = finished.channels;
    const Host::Record& full = *finished.records[0];
    Host::Record& record = growing.AddRecord(full.secondsPerTick, full.startTime);
    record.open = true;
    Chain<Event> chain(growing, stages, true);
    chain.Initialise(0);
    std::mt19937 random(seed);
    std::vector<Event> events;
    const size_t length = full.samples[0].size();
    size_t have = 0;
    while (have < length) {
        const size_t n = std::min(length - have, size_t{1} + random() % 4000);
        for (size_t c = 0; c < full.samples.size(); ++c)
            record.samples[c].insert(record.samples[c].end(),
                                     full.samples[c].begin() + static_cast<ptrdiff_t>(have),
                                     full.samples[c].begin() + static_cast<ptrdiff_t>(have + n));
        have += n;
        const auto got = chain.Read(1 + random() % 5, 0, true);
        events.insert(events.end(), got.begin(), got.end());
    }
    record.open = false;
    const auto rest = chain.Read(4);
    events.insert(events.end(), rest.begin(), rest.end());
    ExpectSameEvents(offline, events);
}

// The cardiac chain cut after the given stages' arguments, read every way.
template <class Event>
std::vector<std::vector<Event>> CheckReadsAgree(const Host::Recording& recording,
                                                const std::vector<std::wstring>& arguments)
{
    return CheckReadsAgree<Event>(recording, CardiacChain(arguments));
}

template <class Event>
void CheckOnlineAgrees(const Host::Recording& finished, const std::vector<std::wstring>& arguments,
                       const std::vector<Event>& offline, uint32_t seed)
{
    CheckOnlineAgrees<Event>(finished, CardiacChain(arguments), offline, seed);
}

} // namespace ChainTest
