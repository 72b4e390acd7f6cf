// One NaN sample (a gap in the recording, or a formula such as sqrt of a negative value) costs
// every detector at most the event it falls on: a NaN at the start of the record, right after
// a peak and in the middle of a rise leaves the other events as they are.
#include "engine/tests/ChainHarness.h"
#include "engine/tests/EnumeratorTestSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace ChainTest;
using NX::Enum::EventPkStm;

// Four triangular peaks 10 high at 30, 70, 110 and 150, on a level of 1, at 1 ms per tick; the
// channel is their square root, as "sqrt(ch1)" gives it.
Host::Recording RootPeaks()
{
    std::vector<float> ch1(200, 1.0f);
    for (int32_t p : {30, 70, 110, 150})
        for (int32_t d = -5; d <= 5; ++d)
            ch1[static_cast<size_t>(p + d)] = static_cast<float>(11 - 2 * std::abs(d));
    Host::Recording recording;
    recording.channels.push_back({L"Vm", {}});
    Host::Record& record = recording.AddRecord(0.001, 0.0);
    for (float x : ch1)
        record.samples[0].push_back(std::sqrt(x));
    return recording;
}

// Channel 0: the responses of EvokedTrain; channel 1: a spike of 10 at every stimulus, which
// the stimulus detector reads, so that a NaN on channel 0 only touches the response.
Host::Recording Stimulated()
{
    std::vector<TrainRecord> records;
    Host::Recording recording = EvokedTrain({20000}, 9, &records);
    recording.channels.push_back({L"Stim", {}});
    Host::Record& record = *recording.records[0];
    record.samples.emplace_back(record.samples[0].size(), 0.0f);
    for (int32_t s : records[0].onsets)
        record.samples[1][static_cast<size_t>(s)] = 10.0f;
    return recording;
}

constexpr int32_t kFirstStimulus = 2500; // the onsets of EvokedTrain begin here

struct NaNCase
{
    const char* detector;
    Host::Recording (*recording)();
    Stages stages;
    size_t events;                 // in the record without a NaN
    std::vector<int32_t> nanTicks; // start, right after a peak, in the middle of a rise
};

TEST(NaNSamples, CostNoDetectorMoreThanTheEventTheyFallOn)
{
    EnumeratorTest::InstallFakeTypeRegistry();
    const Stage stimuli{
        &NX::Enum::ERStimDet::GetClassObject(), L"erstimdet 0 1 10", Stage::kChannel, {}, 0, 1};
    const int32_t s = kFirstStimulus;
    const NaNCase cases[] = {
        // cappeakdet(sqrt(ch1), 1) with ch1[0] = -1 found no peak at all. After the peak at 30
        // the fall is decided at 33, and detection starts again at 34.
        {"CAPPeakDet",
         &RootPeaks,
         {{&NX::Enum::CAPPeakDet::GetClassObject(), L"cappeakdet 0 1", Stage::kChannel}},
         4,
         {0, 34, 67}},
        {"CAPPWF",
         &RootPeaks,
         {{&NX::Enum::CAPPeakDet::GetClassObject(), L"cappeakdet 0 1", Stage::kChannel},
          {&NX::Enum::CalcBase::GetClassObject(), L"calcbase 0 -1 -1 -1 -1 0 0"},
          {&NX::Enum::CalcCAPPeakWidthFilter::GetClassObject(), L"cappwf 0 1"}},
         4,
         {0, 34, 67}},
        // The artefact at s is +5, then -5: both trackers start again at s + 2.
        {"ERStimDet",
         &Stimulated,
         {{&NX::Enum::ERStimDet::GetClassObject(), L"erstimdet 0 3 1", Stage::kChannel}},
         3,
         {0, s + 2, s + 100}},
        // The response search is seeded at the stimulus tick; its peak lies 12 ms after it.
        {"ERPeakDet",
         &Stimulated,
         {stimuli, {&NX::Enum::ERPeakDet::GetClassObject(), L"erpeakdet 0 0.5 5 25"}},
         6,
         {s, s + 121, s + 100}},
        // Peak at 1.8 ms, trough at 3 ms, peak at 4.2 ms after the stimulus.
        {"PSPeakDet",
         &Stimulated,
         {stimuli, {&NX::Enum::PSPeakDet::GetClassObject(), L"pspeakdet 0 0.5 10"}},
         12,
         {0, s + 19, s + 39}},
    };
    for (const NaNCase& c : cases) {
        SCOPED_TRACE(c.detector);
        const Host::Recording clean = c.recording();
        Chain<EventPkStm> reference(clean, c.stages);
        reference.Initialise(0);
        const auto expected = reference.Read(16);
        EXPECT_EQ(c.events, expected.size());
        for (const int32_t tick : c.nanTicks) {
            SCOPED_TRACE(testing::Message() << "a NaN at tick " << tick);
            Host::Recording gap = c.recording();
            gap.records[0]->samples[0][static_cast<size_t>(tick)] = std::numeric_limits<float>::quiet_NaN();
            Chain<EventPkStm> chain(gap, c.stages);
            chain.Initialise(0);
            ExpectSameEvents(expected, chain.Read(16));
        }
    }
}

} // namespace
