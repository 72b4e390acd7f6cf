// Every analysis chain, read every way the host reads it: the cardiac chain over upward action
// potentials and over their mirror image (polarity -1, whose peaks come from the sibling
// extension's events through "PeakVantConvert"), the evoked-response chain, the
// population-spike chain, the width filter and a selector. Each must give the same events
// however it is read.
#include "engine/tests/ChainHarness.h"
#include "engine/tests/EnumeratorTestSources.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace ChainTest;
using NX::Enum::EventFCalc;
using NX::Enum::EventPkStm;

const std::vector<int32_t> kLengths = {230000, 213000};

const std::wstring kCardiacBulk = L"calcbulk 0 0 0 20 0 0 30 70 30 70 10 5 0 2 5 20 4";

Stages CardiacStages()
{
    return CardiacChain({L"cappeakdet 0 40 2", L"calcbase 0 -1 -1 -1 -1 0 0", L"calcamax 0 -1 -1 -1",
                         L"calcbase2 0 -1 -1 -1 -1", kCardiacBulk});
}

// The mirrored chain: the sibling extension marks every downward peak, "PeakVantConvert" makes
// peaks of its events, and the stages measure them against the baseline above.
Stages MirroredStages(const std::vector<TrainRecord>& records)
{
    Stage sibling;
    sibling.siblingDelay = 60;
    for (const TrainRecord& r : records) {
        std::vector<int32_t> troughs;
        for (int32_t onset : r.onsets)
            troughs.push_back(onset + 4);
        sibling.siblingTicks.push_back(troughs);
    }
    Stages stages = CardiacStages();
    stages[0] = {&NX::Enum::VYConvert::GetClass(), L"0 0 0 0", Stage::kChannelAndEvents};
    stages.insert(stages.begin(), sibling);
    return stages;
}

Stages EvokedStages()
{
    return {{&NX::Enum::ERStimDet::GetClassObject(), L"erstimdet 0 3 1", Stage::kChannel},
            {&NX::Enum::ERPeakDet::GetClassObject(), L"erpeakdet 0 0.5 5 25"},
            {&NX::Enum::CalcBase::GetClassObject(), L"calcbase 0 -1 -1 -1 -1 0 0"},
            {&NX::Enum::CalcAMax::GetClassObject(), L"calcamax 0 -1 -1 -1"},
            {&NX::Enum::CalcBase2::GetClassObject(), L"calcbase2 0 -1 -1 -1 -1"},
            {&NX::Enum::CalcBulk::GetClassObject(), L"calcbulk 0 3 0 10 0 0 30 70 30 70 1 1 0 2 5 20 4"}};
}

Stages PopulationSpikeStages()
{
    return {{&NX::Enum::ERStimDet::GetClassObject(), L"erstimdet 0 3 1", Stage::kChannel},
            {&NX::Enum::PSPeakDet::GetClassObject(), L"pspeakdet 0 0.5 10"},
            {&NX::Enum::PSCalc::GetClassObject(), L"pscalc 0 0 1 5"}};
}

struct ChainCase
{
    const char* name;
    Host::Recording recording;
    std::vector<TrainRecord> records;
    Stages stages;
    // What every record of the bulk read must hold.
    std::function<void(const std::vector<EventFCalc>&, const TrainRecord&)> check;
};

std::vector<ChainCase> Cases()
{
    std::vector<ChainCase> cases;
    // The cardiac action potentials and their mirror image: the same beats, measured against
    // a baseline below them or above them.
    for (const double sign : {1.0, -1.0}) {
        ChainCase c{sign > 0 ? "cardiac action potentials, polarity +1"
                             : "mirrored cardiac action potentials, polarity -1"};
        c.recording = CardiacTrain(kLengths, sign, 3, &c.records);
        c.stages = sign > 0 ? CardiacStages() : MirroredStages(c.records);
        c.check = [sign](const std::vector<EventFCalc>& events, const TrainRecord& r) {
            ASSERT_EQ(r.onsets.size(), events.size());
            for (size_t i = 0; i < events.size(); ++i) {
                EXPECT_NEAR(r.onsets[i] + 4, events[i].mTick, 1);
                EXPECT_EQ(sign, events[i].mPolarity);
                EXPECT_NEAR(110.0 * sign, events[i].GetValue(5), 3.0); // Height
                EXPECT_NEAR(-80.0 * sign, events[i].GetValue(2), 2.0); // Baseline
                // Width at half height: from the upstroke (1 ms in) to the repolarisation.
                EXPECT_NEAR(0.186, events[i].GetValue(27), 0.002);
            }
        };
        cases.push_back(std::move(c));
    }
    {
        ChainCase c{"evoked responses"};
        c.recording = EvokedTrain(kLengths, 5, &c.records);
        c.stages = EvokedStages();
        c.check = [](const std::vector<EventFCalc>& events, const TrainRecord& r) {
            ASSERT_EQ(r.onsets.size(), events.size());
            for (size_t i = 0; i < events.size(); ++i) {
                EXPECT_EQ(r.onsets[i], events[i].mStimulusTick);
                EXPECT_NEAR(r.onsets[i] + 120, events[i].mTick, 8);
            }
        };
        cases.push_back(std::move(c));
    }
    {
        ChainCase c{"population spikes"};
        c.recording = EvokedTrain(kLengths, 6, &c.records);
        c.stages = PopulationSpikeStages();
        c.check = [](const std::vector<EventFCalc>& events, const TrainRecord& r) {
            ASSERT_EQ(r.onsets.size(), events.size());
            for (size_t i = 0; i < events.size(); ++i) {
                EXPECT_EQ(r.onsets[i], events[i].mStimulusTick);
                EXPECT_NEAR(r.onsets[i] + 30, events[i].mSpareTick1, 2); // the trough
                EXPECT_NEAR(2.8, events[i].GetValue(49), 0.2);           // PopSpikeHeight
            }
        };
        cases.push_back(std::move(c));
    }
    return cases;
}

class EveryChain : public testing::TestWithParam<int>
{
};

TEST_P(EveryChain, GivesTheSameEventsHoweverItIsRead)
{
    EnumeratorTest::InstallFakeTypeRegistry();
    const ChainCase c = std::move(Cases()[static_cast<size_t>(GetParam())]);
    SCOPED_TRACE(c.name);
    const auto bulk = CheckReadsAgree<EventFCalc>(c.recording, c.stages);
    for (size_t r = 0; r < bulk.size(); ++r) {
        SCOPED_TRACE(testing::Message() << "record " << r);
        c.check(bulk[r], c.records[r]);
    }
    CheckOnlineAgrees<EventFCalc>(c.recording, c.stages, bulk[0], 41);
}

std::string ChainName(const testing::TestParamInfo<int>& info)
{
    const char* names[] = {"CardiacUp", "CardiacMirrored", "EvokedResponses", "PopulationSpikes"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Chains, EveryChain, testing::Range(0, 4), ChainName);

TEST(EveryChain, WidthFilterAndSelectorGiveTheSameEventsHoweverTheyAreRead)
{
    EnumeratorTest::InstallFakeTypeRegistry();
    std::vector<TrainRecord> records;
    const Host::Recording recording = CardiacTrain(kLengths, 1.0, 8, &records);
    const Stages filter = {{&NX::Enum::CAPPeakDet::GetClassObject(), L"cappeakdet 0 40 2", Stage::kChannel},
                           {&NX::Enum::CalcBase::GetClassObject(), L"calcbase 0 -1 -1 -1 -1 0 0"},
                           {&NX::Enum::CalcCAPPeakWidthFilter::GetClassObject(), L"cappwf 0 50"}};
    const auto kept = CheckReadsAgree<EventPkStm>(recording, filter);
    for (size_t r = 0; r < kept.size(); ++r)
        EXPECT_EQ(records[r].onsets.size(), kept[r].size()) << "record " << r;
    CheckOnlineAgrees<EventPkStm>(recording, filter, kept[0], 42);

    Stages heights = CardiacStages();
    heights.push_back({&NX::Enum::GetSelectorClassObject(), L"5", Stage::kEvents});
    const auto values = CheckReadsAgree<SelectorEvent>(recording, heights);
    for (size_t r = 0; r < values.size(); ++r) {
        ASSERT_EQ(records[r].onsets.size(), values[r].size());
        for (const SelectorEvent& v : values[r])
            EXPECT_NEAR(110.0, v.mValue, 3.0);
    }
}

template <class Event> std::vector<int32_t> Ticks(const std::vector<Event>& events)
{
    std::vector<int32_t> ticks;
    for (const Event& e : events)
        ticks.push_back(e.mTick);
    return ticks;
}

TEST(EveryChain, SetStartPositionInTheMiddleOfAReadPassesDownWithoutRepeatingEvents)
{
    // Every stage's cursors hold what they read before the start moved: the sample cursors a
    // buffer of samples, the event cursor the detector's next records.
    Host::Recording recording;
    recording.channels.push_back({L"Vm", {}});
    Host::Record& record = recording.AddRecord(0.001, 0.0);
    record.samples[0].assign(5000, 0.0f);
    std::vector<int32_t> fromSecond;
    for (int32_t t = 500; t < 5000; t += 300) {
        record.samples[0][static_cast<size_t>(t)] = 1.0f;
        if (t >= 600)
            fromSecond.push_back(t);
    }
    {
        Chain<EventPkStm> detector(recording, CardiacChain({L"cappeakdet 0 0.5"}));
        detector.Initialise(0);
        ASSERT_EQ(std::vector<int32_t>{500}, Ticks(detector.Read(1, 0, false, 1)));
        ASSERT_EQ(S_OK, detector.SetStartPosition(600));
        EXPECT_EQ(fromSecond, Ticks(detector.Read(1)));
    }
    Chain<NX::Enum::EventBCalcBase> baselines(
        recording, CardiacChain({L"cappeakdet 0 0.5", L"calcbase 0 -1 -1 -1 -1 0 0"}));
    baselines.Initialise(0);
    ASSERT_EQ(std::vector<int32_t>{500}, Ticks(baselines.Read(1, 0, false, 1)));
    ASSERT_EQ(S_OK, baselines.SetStartPosition(600));
    EXPECT_EQ(fromSecond, Ticks(baselines.Read(1)));
}

// Whether the enumerator of a stage keeps a snapshot of its State at each chunk border of
// record 0, from the first to the last border of a record of `ticks` ticks.
template <class Enumerator> std::vector<int32_t> BordersWithoutSnapshot(ICalcEnum* calc, int32_t ticks)
{
    const auto* cache = static_cast<Enumerator*>(calc)->GetCache().FindRecord(0);
    std::vector<int32_t> missing;
    for (int32_t chunk = 1; chunk * EEH3::kChunkTicks < ticks; ++chunk)
        if (!cache || !cache->HasEntry(chunk - cache->GetFirstChunk()))
            missing.push_back(chunk * EEH3::kChunkTicks);
    return missing;
}

TEST(EveryChain, EveryStageKeepsASnapshotAtEveryChunkBorderSoThatAFindWalksOneChunkPerStage)
{
    EnumeratorTest::InstallFakeTypeRegistry();
    constexpr int32_t kTicks = 3000000;
    const Host::Recording recording = CardiacTrain({kTicks}, 1.0, 12);
    Chain<EventFCalc> chain(recording, CardiacStages());
    chain.Initialise(0);
    const auto all = chain.Read(64);
    ASSERT_GT(all.size(), 2000u);
    const std::vector<int32_t> none;
    EXPECT_EQ(none, BordersWithoutSnapshot<NX::Enum::CAPPeakDet::Enumerator>(chain.Enumerator(0), kTicks));
    EXPECT_EQ(none, BordersWithoutSnapshot<NX::Enum::CalcBase::Enumerator>(chain.Enumerator(1), kTicks));
    EXPECT_EQ(none, BordersWithoutSnapshot<NX::Enum::CalcAMax::Enumerator>(chain.Enumerator(2), kTicks));
    EXPECT_EQ(none, BordersWithoutSnapshot<NX::Enum::CalcBase2::Enumerator>(chain.Enumerator(3), kTicks));
    EXPECT_EQ(none, BordersWithoutSnapshot<NX::Enum::CalcBulk::Enumerator>(chain.Enumerator(4), kTicks));

    // A Find near the start and one near the end each cost every stage at most one chunk of
    // samples (and a few events' worth beyond it), never a walk from the record's start.
    chain.TakeSamplesRead();
    for (const int32_t from : {100500, 1500500, 2900500}) {
        SCOPED_TRACE(testing::Message() << "Find from " << from);
        ASSERT_EQ(S_OK, chain.Find(0, from));
        const size_t k = FirstAtOrAfter(all, from);
        ExpectSameEvents(std::vector<EventFCalc>{all[k]}, chain.Read(1, 0, false, 1));
        const std::vector<size_t> read = chain.TakeSamplesRead();
        ASSERT_EQ(5u, read.size());
        for (size_t stage = 0; stage < read.size(); ++stage)
            EXPECT_LT(read[stage], size_t{EEH3::kChunkTicks + 8000}) << "stage " << stage;
    }
}

TEST(EveryChain, AStageStartedAgainAtItsTickStaysUnlessItHasReadSince)
{
    // The host starts every stage of a chain, the inner ones first, and each stage starts the
    // one inside it again: a stage started again at its tick with nothing read since stays
    // where it stands, but one that has read goes back to the tick.
    EnumeratorTest::InstallFakeTypeRegistry();
    const Host::Recording recording = CardiacTrain({40000}, 1.0, 5);
    Chain<EventFCalc> chain(recording, CardiacStages());
    chain.Initialise(0);
    const std::vector<EventFCalc> all = chain.Read(64);
    ASSERT_GT(all.size(), 3u);
    const auto startEveryStage = [&chain] {
        for (size_t stage = 0; stage < 5; ++stage)
            EXPECT_EQ(S_OK, chain.Enumerator(stage)->SetStartPosition(0)) << "stage " << stage;
    };
    for (const size_t readBefore : {size_t{0}, size_t{2}}) {
        SCOPED_TRACE(testing::Message() << readBefore << " events read before the last start");
        startEveryStage();
        if (readBefore > 0) {
            ExpectSameEvents(std::vector<EventFCalc>(all.begin(), all.begin() + 2),
                             chain.Read(1, 0, false, readBefore));
            startEveryStage();
        }
        ExpectSameEvents(all, chain.Read(64));
    }
}

template <class Enumerator> size_t CachedRecords(ICalcEnum* calc)
{
    return static_cast<Enumerator*>(calc)->GetCache().GetCachedRecordCount();
}

// What a stage made to read all its records: States (start and walking) and source cursors.
template <class Enumerator> std::pair<size_t, size_t> MadeForAllRecords(ICalcEnum* calc)
{
    auto* e = static_cast<Enumerator*>(calc);
    return {e->GetCache().GetStatesMade(), e->GetParams().GetCursorsMade()};
}

TEST(EveryChain, StagesReadingRecordAfterRecordKeepTheSnapshotsOfAFewAndReadEachAlike)
{
    // An analysis run gives one chain thousands of short records in turn: a stage that kept the
    // States of all of them would hold memory for the whole run, and a walk of a record must
    // not depend on which records came before it or whether its snapshots are still kept.
    EnumeratorTest::InstallFakeTypeRegistry();
    constexpr int32_t kRecords = 24;
    const Host::Recording recording = CardiacTrain(std::vector<int32_t>(kRecords, 4000), 1.0, 7);
    std::vector<std::vector<EventFCalc>> alone;
    for (int32_t r = 0; r < kRecords; ++r) {
        Chain<EventFCalc> chain(recording, CardiacStages());
        chain.Initialise(r);
        alone.push_back(chain.Read(64));
        ASSERT_FALSE(alone.back().empty()) << "record " << r;
    }
    Chain<EventFCalc> chain(recording, CardiacStages());
    std::vector<int32_t> order;
    for (int32_t r = 0; r < kRecords; ++r)
        order.push_back(r);
    // Again after their snapshots went, and the last one while it still has them.
    order.insert(order.end(), {0, 12, kRecords - 1});
    for (const int32_t r : order) {
        SCOPED_TRACE(testing::Message() << "record " << r);
        chain.Initialise(r);
        ExpectSameEvents(alone[static_cast<size_t>(r)], chain.Read(64));
    }
    const size_t most = NX::Enum::CAPPeakDet::Enumerator::Cache::kCachedRecords;
    EXPECT_EQ(most, CachedRecords<NX::Enum::CAPPeakDet::Enumerator>(chain.Enumerator(0)));
    EXPECT_EQ(most, CachedRecords<NX::Enum::CalcBase::Enumerator>(chain.Enumerator(1)));
    EXPECT_EQ(most, CachedRecords<NX::Enum::CalcAMax::Enumerator>(chain.Enumerator(2)));
    EXPECT_EQ(most, CachedRecords<NX::Enum::CalcBase2::Enumerator>(chain.Enumerator(3)));
    EXPECT_EQ(most, CachedRecords<NX::Enum::CalcBulk::Enumerator>(chain.Enumerator(4)));

    // Starting on another record reuses the last one's walking State, start State and source
    // cursors: a record costs a stage no more than its samples and events.
    using Made = std::pair<size_t, size_t>;
    EXPECT_EQ(Made(2, 1), MadeForAllRecords<NX::Enum::CAPPeakDet::Enumerator>(chain.Enumerator(0)));
    EXPECT_EQ(Made(2, 2), MadeForAllRecords<NX::Enum::CalcBase::Enumerator>(chain.Enumerator(1)));
    EXPECT_EQ(Made(2, 2), MadeForAllRecords<NX::Enum::CalcAMax::Enumerator>(chain.Enumerator(2)));
    EXPECT_EQ(Made(2, 2), MadeForAllRecords<NX::Enum::CalcBase2::Enumerator>(chain.Enumerator(3)));
    EXPECT_EQ(Made(2, 2), MadeForAllRecords<NX::Enum::CalcBulk::Enumerator>(chain.Enumerator(4)));
}

} // namespace
