// The whole analysis chain over a recording of cardiac action potentials,
//   calcbulk(ch1, calcbase2(ch1, calcamax(ch1, calcbase(ch1, cappeakdet(ch1, h))))),
// and a selector over it, built as the host builds it: each stage made through its class
// object, given its own sample reader and the stage before it as its event source.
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
        Host::SyntheticRecipe synth;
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

TEST(CalcBulkChain, GivesTheSameRecordsHoweverItIsRead)
{
    EnumeratorTest::InstallFakeTypeRegistry();
    const auto& cardiac = CardiacRecording();
    const auto bulk = ChainTest::CheckReadsAgree<EventFCalc>(cardiac.recording, kArguments);
    for (int32_t r = 0; r < static_cast<int32_t>(bulk.size()); ++r) {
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
            const bool matched = std::any_of(peaks.begin(), peaks.end(),
                                             [&](int32_t t) { return std::abs(t - e.mTick) <= 20; });
            EXPECT_TRUE(matched) << e.mTick;
        }
        int32_t count = 0;
        for (const EventFCalc& e : events) {
            EXPECT_EQ(++count, e.mCount);
            EXPECT_NEAR(0.110, e.GetValue(5), 0.010);  // Height
            EXPECT_NEAR(-0.080, e.GetValue(2), 0.002); // Baseline
            EXPECT_TRUE(std::isfinite(e.GetValue(9))); // Width
            EXPECT_LT(e.GetValue(34), e.GetValue(42)); // APD10 < APD90
        }
    }

    // The selector gives one value per peak: here the heights.
    std::vector<std::wstring> select = kArguments;
    select.push_back(L"5");
    ChainTest::Chain<SelectorEvent> heights(cardiac.recording, ChainTest::CardiacChain(select));
    heights.Initialise(0);
    const auto values = heights.Read(16);
    ASSERT_EQ(bulk[0].size(), values.size());
    for (size_t i = 0; i < values.size(); ++i) {
        EXPECT_EQ(bulk[0][i].mTick, values[i].mTick);
        EXPECT_EQ(static_cast<double>(bulk[0][i].mHeight), values[i].mValue);
    }
    heights.Initialise(0);
    EXPECT_EQ(ChainTest::Describe(values), ChainTest::Describe(heights.Read(1)));
}

} // namespace
