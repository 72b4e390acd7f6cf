// The whole analysis chain over a recording of cardiac action potentials,
//   calcbulk(ch1, calcbase2(ch1, calcamax(ch1, calcbase(ch1, cappeakdet(ch1, h))))),
// and a selector over it, built as the host builds it: each stage made through its class
// object, given its own sample reader and the stage before it as its event source. The host's
// expression evaluation is not in this build yet, so the test makes the chain itself.
#include "engine/CalcBulk.h"
#include "engine/Selector.h"
#include "engine/tests/ChainHarness.h"
#include "engine/tests/EnumeratorTestSources.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using NX::Enum::EventFCalc;

const Host::SyntheticRecording& CardiacRecording()
{
    static const Host::SyntheticRecording cardiac = [] {
        Host::SyntheticSpec synth;
        synth.kind = Host::SyntheticKind::CardiacPotentials;
        synth.seed = 3;
        synth.sampleRate = 2000.0;
        synth.records = 2;
        synth.recordSeconds = 65.0; // two chunks of the walker a record
        synth.baseline = -0.080;
        synth.amplitude = 0.110;
        synth.eventRate = 1.5;
        synth.jitter = 0.2;
        synth.noiseRms = 0.0003;
        synth.riseMs = 2.0;
        synth.plateauMs = 150.0;
        return Host::GenerateSynthetic(synth);
    }();
    return cardiac;
}

const std::vector<std::wstring> kArguments = {L"cappeakdet 0 0.04 2", L"calcbase 0 -1 -1 -1 -1 0 0",
                                              L"calcamax 0 -1 -1 -1", L"calcbase2 0 -1 -1 -1 -1",
                                              L"calcbulk 0 0 0 20 0 0 30 70 30 70 10 5 0 2 5 20 4"};

std::string Describe(const EventFCalc& e)
{
    std::string text = ChainTest::Describe(static_cast<const NX::Enum::EventBCalcBase2&>(e));
    for (int id = 0; id <= EventFCalc::kMaxParamId; ++id)
        text += " " + ChainTest::Hex(e.GetValue(id));
    return text + " " + ChainTest::Hex(e.mTauA) + " " + ChainTest::Hex(e.mTauB) + " " +
           ChainTest::Hex(e.mSlopeIntercept) + " h" + std::to_string(e.mHalfLevelFirstTick) + "-" +
           std::to_string(e.mHalfLevelLastTick);
}
std::string Describe(const SelectorEvent& e)
{
    return std::to_string(e.mTick) + " " + ChainTest::Hex(e.mTickFraction) + " " + ChainTest::Hex(e.mValue);
}
template <class Event>
std::vector<std::string> DescribeAll(const std::vector<Event>& events)
{
    std::vector<std::string> text;
    for (const Event& e : events)
        text.push_back(Describe(e));
    return text;
}

// The five stages, and a selector over them when a calc index is given.
template <class Event>
class BulkChain
{
public:
    explicit BulkChain(int selectIndex = -1)
    {
        CalcEnums::CalcEnumClassBase2* classes[] = {
            &NX::Enum::CAPPeakDet::GetClassObject(), &NX::Enum::CalcBase::GetClassObject(),
            &NX::Enum::CalcAMax::GetClassObject(),   &NX::Enum::CalcBase2::GetClassObject(),
            &NX::Enum::CalcBulk::GetClassObject(),   &NX::Enum::GetSelectorClassObject()};
        std::vector<std::wstring> arguments = kArguments;
        if (selectIndex >= 0)
            arguments.push_back(std::to_wstring(selectIndex));
        for (size_t i = 0; i < arguments.size(); ++i) {
            ICalcEnum* stage = nullptr;
            EXPECT_EQ(S_OK, classes[i]->CreateEnum(nullptr, &stage));
            long flags = 0;
            EXPECT_EQ(S_OK, stage->SetArgumentText(KVT::String(arguments[i].c_str()).GetInterface(), &flags));
            mStages.push_back(stage);
        }
        mStages.back()->QueryInterface(IID_IEnumEventEx, reinterpret_cast<void**>(&mEvents));
    }
    ~BulkChain()
    {
        mEvents->Release();
        for (auto it = mStages.rbegin(); it != mStages.rend(); ++it)
            (*it)->Release();
    }

    void Initialise(int32_t record)
    {
        const Host::RecordPtr& r = CardiacRecording().recording.records[static_cast<size_t>(record)];
        for (size_t i = 0; i < mStages.size(); ++i) {
            ICalcEnum* stage = mStages[i];
            stage->ReleaseSources();
            auto* samples = new Host::SampleEnumerator(r, 0, 0, INT32_MAX);
            const bool selector = i == 5;
            IUnknown* previous = i > 0 ? static_cast<IUnknown*>(mStages[i - 1]) : nullptr;
            IUnknown* sources[] = {selector ? previous : samples, selector ? nullptr : previous};
            EXPECT_EQ(S_OK, stage->Initialise(record, selector ? 1 : (i > 0 ? 2 : 1), sources, nullptr,
                                              r->secondsPerTick, 0));
            samples->Release();
        }
        mStages.back()->SetStartPosition(0);
    }

    std::vector<Event> Read(ULONG perCall, int32_t step = 0)
    {
        std::vector<Event> events, buffer(perCall);
        int64_t endTick = step;
        for (int guard = 0; guard < 1000000; ++guard) {
            ULONG n = 0;
            long next = 0;
            const long end = step ? static_cast<long>(std::min<int64_t>(endTick, kRecordEndOffset)) : kRecordEndOffset;
            const HRESULT hr = mEvents->Next(perCall * static_cast<ULONG>(sizeof(Event)), end, buffer.data(), &n, &next);
            events.insert(events.end(), buffer.begin(), buffer.begin() + n);
            if (hr != S_OK)
                break;
            if (n < perCall)
                endTick += step;
        }
        return events;
    }

    IEnumEventEx* Events() { return mEvents; }

private:
    std::vector<ICalcEnum*> mStages;
    IEnumEventEx* mEvents = nullptr;
};

TEST(CalcBulkChain, GivesTheSameRecordsHoweverItIsRead)
{
    EnumeratorTest::InstallFakeTypeRegistry();
    const auto& cardiac = CardiacRecording();
    const int32_t records = static_cast<int32_t>(cardiac.recording.records.size());
    std::vector<std::vector<EventFCalc>> bulk;
    {
        BulkChain<EventFCalc> chain;
        for (int32_t r = 0; r < records; ++r) {
            chain.Initialise(r);
            bulk.push_back(chain.Read(64));
        }
    }
    for (int32_t r = 0; r < records; ++r) {
        // One record per peak of the recording (a beat cut by the record's edge may be
        // missed), each measured.
        std::vector<int32_t> peaks;
        for (const auto& e : cardiac.events)
            if (e.record == r)
                peaks.push_back(e.tick);
        ASSERT_GT(peaks.size(), 80u);
        const auto& events = bulk[static_cast<size_t>(r)];
        EXPECT_GE(events.size() + 1, peaks.size());
        EXPECT_LE(events.size(), peaks.size());
        for (const EventFCalc& e : events) {
            const bool matched = std::any_of(peaks.begin(), peaks.end(), [&](int32_t t) { return std::abs(t - e.mTick) <= 20; });
            EXPECT_TRUE(matched) << e.mTick;
        }
        int32_t count = 0;
        for (const EventFCalc& e : bulk[static_cast<size_t>(r)]) {
            EXPECT_EQ(++count, e.mCount);
            EXPECT_NEAR(0.110, e.GetValue(5), 0.010);     // Height
            EXPECT_NEAR(-0.080, e.GetValue(2), 0.002);    // Baseline
            EXPECT_TRUE(std::isfinite(e.GetValue(9)));    // Width
            EXPECT_LT(e.GetValue(34), e.GetValue(42));    // APD10 < APD90
        }
    }
    {
        SCOPED_TRACE("one record per call, records in reverse order");
        BulkChain<EventFCalc> chain;
        for (int32_t r = records - 1; r >= 0; --r) {
            chain.Initialise(r);
            EXPECT_EQ(DescribeAll(bulk[static_cast<size_t>(r)]), DescribeAll(chain.Read(1)));
        }
    }
    {
        SCOPED_TRACE("windows of ticks");
        BulkChain<EventFCalc> chain;
        chain.Initialise(1);
        EXPECT_EQ(DescribeAll(bulk[1]), DescribeAll(chain.Read(3, 7919)));
    }
    std::mt19937 random(17);
    for (int32_t r = 0; r < records; ++r) {
        SCOPED_TRACE(testing::Message() << "random seeks, record " << r);
        const auto& all = bulk[static_cast<size_t>(r)];
        const int32_t length = cardiac.recording.records[static_cast<size_t>(r)]->LengthTicks();
        BulkChain<EventFCalc> chain;
        chain.Initialise(r);
        for (int i = 0; i < 12; ++i) {
            const int32_t from = static_cast<int32_t>(random() % static_cast<uint32_t>(length));
            size_t k = 0;
            while (k < all.size() && all[k].mTick < from)
                ++k;
            const HRESULT hr = chain.Events()->Find(0, from, 0, kRecordEndOffset);
            ASSERT_EQ(k < all.size() ? S_OK : S_FALSE, hr) << from;
            if (hr != S_OK)
                continue;
            const auto next = chain.Read(4);
            EXPECT_EQ(DescribeAll(std::vector<EventFCalc>(all.begin() + static_cast<ptrdiff_t>(k), all.end())),
                      DescribeAll(next))
                << "from " << from;
        }
    }
    {
        SCOPED_TRACE("backwards");
        BulkChain<EventFCalc> chain;
        chain.Initialise(0);
        std::vector<int32_t> ticks;
        int32_t from = cardiac.recording.records[0]->LengthTicks();
        while (chain.Events()->Find(1, from, 0, kRecordEndOffset) == S_OK) {
            long p = 0;
            chain.Events()->GetPosition(&p);
            ticks.insert(ticks.begin(), static_cast<int32_t>(p));
            from = ticks.front();
        }
        std::vector<int32_t> expected;
        for (const EventFCalc& e : bulk[0])
            expected.push_back(e.mTick);
        EXPECT_EQ(expected, ticks);
    }

    // The selector gives one value per peak: here the heights.
    BulkChain<SelectorEvent> heights(5);
    heights.Initialise(0);
    const auto values = heights.Read(16);
    ASSERT_EQ(bulk[0].size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(bulk[0][i].mTick, values[i].mTick);
        EXPECT_EQ(static_cast<double>(bulk[0][i].mHeight), values[i].mValue);
    }
    heights.Initialise(0);
    EXPECT_EQ(DescribeAll(values), DescribeAll(heights.Read(1)));
}

} // namespace
