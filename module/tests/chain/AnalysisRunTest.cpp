// The analysis run of the document that the loaded module makes on the stand-in's data
// document: what the runner keeps against the host's own evaluation of the calculation
// object, the steps and texts of the progress display, the regions, cancellation and
// failures, the peak markers, the current event and the host events that clear or re-run.
#include "document/CycleDetector.h"
#include "document/DrevikDataChildData.h"
#include "document/EventDrawPolicies.h"
#include "document/NXDoc.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "host/DataDocumentFactory.h"
#include "host/calc/EvalCommand.h"
#include "host/calc/FormulaSource.h"
#include "host/com/HostBitset.h"
#include "host/data/DataFile.h"
#include "host/data/SyntheticRecording.h"
#include "host/docview/DocViewServices.h"
#include "host/docview/DocumentSites.h"
#include "hostclient/EnumGetterBase.h"
#include "hostclient/TypeIdClass.h"
#include "hostclient/TypeIds.h"
#include "hostclient/tests/TestComment.h"
#include "module/tests/LoadedModuleEnvironment.h"
#include "module/tests/chain/ObjectEvents.h"
#include "module/tests/chain/RunOnHost.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IShowComment2Message.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <limits>
#include <functional>
#include <string>
#include <vector>

namespace {

namespace Id = NX::Doc::Id;
using NX::Enum::EventFCalc;

using ChainTests::FlatRecording;
using ChainTests::RunOnHost;
using ChainTests::SyntheticNamed;

// Evoked responses with one stimulus 50 ms into each record, where the fixed-time stimulus
// method (the default position of setting 1005) finds it.
Host::Recording StimulusAtFiftyMs()
{
    // Changes a copy of the named recipe, so other users of "evoked" keep theirs. Each record
    // lasts 0.1 s at 10 events a second, which gives 0.1 * 10 = 1 stimulus, and without jitter it
    // lies at the same tick in all four records.
    Host::SyntheticRecipe synth = *Host::Calc::SyntheticRecipeNamed(L"evoked");
    synth.jitter = 0.0;
    synth.records = 4;
    synth.recordSeconds = 0.1;
    synth.eventRate = 10.0;
    return Host::GenerateSynthetic(synth).recording;
}

// count records of 100 samples at 10 kHz, one action potential in each on -65 mV with a little
// noise; every fourth record ends 20 samples after its peak, inside the spike's fall.
Host::Recording ShortRecords(int count)
{
    Host::Recording recording;
    recording.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
    // A fixed seed makes the samples the same in each run of the test.
    uint32_t noise = 12345;
    for (int r = 0; r < count; ++r) {
        // Records start 10 ms apart, the length of 100 samples at 0.1 ms, so a full record ends
        // where the next one starts, while a record of 60 samples leaves 4 ms empty after it.
        Host::Record& record = recording.AddRecord(0.0001, r * 0.01);
        const int length = r % 4 == 3 ? 60 : 100;
        for (int i = 0; i < length; ++i) {
            // Distance from the peak at sample 40. At d = 0 the value is -65 + 100 = 35 mV. At d =
            // 20 the bell has died away and the undershoot leaves about -65 - 6 / e = -67.2 mV.
            const double d = i - 40;
            double mv =
                -65.0 + 100.0 * std::exp(-(d / 2.5) * (d / 2.5)) - (d > 0 ? 6.0 * std::exp(-d / 20.0) : 0.0);
            // A linear congruential step modulo 2^32; the unsigned type makes the wrap-around well
            // defined. The next line scales the upper 24 bits to 0..1, then to -0.1..0.1 mV.
            noise = noise * 1664525u + 1013904223u;
            mv += (static_cast<double>(noise >> 8) / 16777216.0 - 0.5) * 0.2;
            // The samples are stored in volts although the channel's unit is mV: -65 mV goes in as
            // -0.065.
            record.samples[0].push_back(static_cast<float>(mv * 0.001));
        }
    }
    return recording;
}

// Each case makes a run, asks the host to evaluate the same calculation object, and compares the
// two event by event. Everything the runner derives (times, heights, durations, numbers, counts,
// ranges) is worked out again here from the stored event.
TEST(AnalysisRun, RunnerKeepsTheHostsOwnEventsOfTheCalculationObject)
{
    struct Case
    {
        // Names the synthetic recording to load; when one of the two flags below is set it serves
        // as a label in the trace only.
        const wchar_t* recording;
        int32_t type;
        std::function<void(NX::Doc::SettingsCollection&)> edit;
        bool fixedTimeStimulus = false; // the recording of StimulusAtFiftyMs
        bool shortRecords = false;      // 40 records of ShortRecords
    };
    // FindAs is used without a null check, so this fits only types whose settings hold the
    // stimulus method.
    auto method = [](NX::Doc::SettingsCollection& s, int value) {
        s.FindAs<NX::Doc::TSettingInt>(Id::kStimulusMethod)->mValue = value;
    };
    const Case cases[] = {
        {L"ap", NX::Doc::kActionPotential,
         [](NX::Doc::SettingsCollection& s) { s.SetDouble(Id::kMinPeakWidthAP, 0.5); }},
        {L"cardiac", NX::Doc::kCardiacActionPotential, [](NX::Doc::SettingsCollection&) {}},
        {L"evoked", NX::Doc::kEvokedResponse,
         [](NX::Doc::SettingsCollection& s) {
             s.FindAs<NX::Doc::TSettingInt>(Id::kStimulusMethod)->mValue = 3;
             s.SetDouble(Id::kStimulusHeightEvoked, 0.003);
             s.SetDouble(Id::kMinPeakHeight, 0.0005);
             s.SetDouble(Id::kDetectionStart, 2.5);
             s.SetDouble(Id::kDetectionEnd, 50.0);
         }},
        // Population spikes after every stimulus artefact.
        {L"evoked", NX::Doc::kPopulationSpike,
         [&](NX::Doc::SettingsCollection& s) {
             method(s, 3);
             s.SetDouble(Id::kStimulusHeightPopSpike, 0.003);
             s.SetDouble(Id::kDetectionStart, 0.5);
             s.SetDouble(Id::kDetectionEnd, 10.0);
         }},
        // The stimulus at a fixed time in each record ("erstimsob"), for both stimulated types.
        {L"fixed-time stimulus", NX::Doc::kEvokedResponse,
         [&](NX::Doc::SettingsCollection& s) {
             method(s, 2);
             s.SetDouble(Id::kMinPeakHeight, 0.0005);
             s.SetDouble(Id::kDetectionStart, 2.5);
             s.SetDouble(Id::kDetectionEnd, 40.0);
         },
         true},
        {L"fixed-time stimulus", NX::Doc::kPopulationSpike,
         [&](NX::Doc::SettingsCollection& s) {
             method(s, 2);
             s.SetDouble(Id::kDetectionStart, 0.5);
             s.SetDouble(Id::kDetectionEnd, 10.0);
         },
         true},
        // Many short records through one chain, each read from a new state, as separate reads
        // of each record give them.
        {L"short records", NX::Doc::kGeneralUnstimulated, [](NX::Doc::SettingsCollection&) {}, false, true},
        {L"short records", NX::Doc::kActionPotential,
         [](NX::Doc::SettingsCollection& s) { s.SetDouble(Id::kMinPeakWidthAP, 0.3); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << testing::PrintToString(std::wstring(c.recording)) << " type " << c.type);
        RunOnHost run(c.fixedTimeStimulus ? StimulusAtFiftyMs()
                      : c.shortRecords    ? ShortRecords(40)
                                          : SyntheticNamed(c.recording));
        // The type is set before the case's edits, so an edit has the last word on any setting
        // that both touch.
        run.SetType(c.type);
        c.edit(run.Settings());
        // With false as first argument the run works out its region from the settings instead of
        // taking the stored one.
        ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
        EXPECT_TRUE(run.Settings().GetBool(Id::kRegionAnalysed));

        const std::vector<ChainTests::ObjectEvent> expected = run.HostEvaluation();
        // More than one event is required, so that the loop below cannot pass by comparing
        // nothing. The equal count asserted next lets one index serve both lists.
        ASSERT_GT(expected.size(), 1u);
        NX::Doc::CycleDetector& runner = run.Runner();
        ASSERT_EQ(expected.size(), runner.GetEventCount());
        auto* child = NX::Doc::DrevikDataChildData::GetOrCreate(run.file.Get());
        ASSERT_NE(nullptr, child);
        // Start values outside any real window, so the first event replaces both.
        double minWindow = 1e300, maxWindow = -1e300;
        std::vector<int32_t> perRecord;
        for (size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "event " << i);
            const NX::Doc::StoredEvent& stored = runner.GetEvent(i);
            const EventFCalc& e = stored.mEvent;
            EXPECT_EQ(expected[i].record, stored.mRecord);
            // Byte for byte, padding words included: a record never carries stale bytes.
            EXPECT_EQ(0, std::memcmp(&expected[i].event, &e, sizeof e));
            // A population spike has both of its ticks, and a stimulus before them.
            if (c.type == NX::Doc::kPopulationSpike) {
                EXPECT_GE(e.mSpareTick1, 0);
                EXPECT_GE(e.mSpareTick2, 0);
                EXPECT_GE(e.mStimulusTick, 0);
            }
            // The fixed-time stimulus lies 50 ms into its record.
            if (c.fixedTimeStimulus) {
                EXPECT_EQ(500, e.mStimulusTick);
            }
            // Its number at the peak, and at the stimulus and population-spike ticks it has.
            for (int32_t tick : {e.mTick, e.mStimulusTick, e.mSpareTick1, e.mSpareTick2}) {
                if (tick >= 0) {
                    EXPECT_EQ(static_cast<long>(i),
                              child->FindEventNumber(MakeHostPosition(stored.mRecord, tick)))
                        << tick;
                }
            }
            double time = 0;
            ASSERT_EQ(S_OK, run.file->GetTimeOfPosition(MakeHostPosition(stored.mRecord, e.mTick), &time));
            // An exact comparison without tolerance: the runner has to hold the very time the host
            // gives for the peak's position.
            EXPECT_EQ(time, runner.GetTimes()[i]);
            // A population spike has no baseline: its height is no number, as stored.
            const float height = static_cast<float>(e.mValue - e.mBaseline);
            // NaN is unequal to itself, so EXPECT_EQ would fail on two matching NaN heights; this
            // case asks each side for NaN instead.
            if (std::isnan(height)) {
                EXPECT_TRUE(std::isnan(runner.GetHeights()[i]));
            } else {
                EXPECT_EQ(height, runner.GetHeights()[i]);
            }
            EXPECT_GT(runner.GetDurations()[i], 0.0f);
            minWindow = std::min(minWindow, static_cast<double>(e.mWindowMin));
            maxWindow = std::max(maxWindow, static_cast<double>(e.mWindowMax));
            // Grows the counts up to this event's record; records passed over without events keep
            // 0. The list ends at the last record that has an event, and the runner's list has to
            // end there too.
            if (perRecord.size() <= static_cast<size_t>(stored.mRecord))
                perRecord.resize(static_cast<size_t>(stored.mRecord) + 1, 0);
            // mIndex counts within a record from 0 and starts again with each record. The count
            // before the increment is the index this event must have, which also checks the order
            // of the events.
            EXPECT_EQ(perRecord[static_cast<size_t>(stored.mRecord)]++, stored.mIndex);
        }
        if (c.type == NX::Doc::kEvokedResponse) {
            EXPECT_GE(runner.GetEvent(0).mEvent.mStimulusTick, 0);
        }
        // One event a stimulus, in each record.
        if (c.fixedTimeStimulus) {
            EXPECT_EQ(std::vector<int32_t>(4, 1), runner.GetEventsPerRecord());
        }
        EXPECT_EQ(perRecord, runner.GetEventsPerRecord());
        EXPECT_TRUE(runner.HasRange());
        EXPECT_EQ(minWindow, runner.GetMinValue());
        EXPECT_EQ(maxWindow, runner.GetMaxValue());
        EXPECT_LT(runner.GetMinRelStart(), runner.GetMaxRelEnd());
        // The empty record past the end.
        EXPECT_EQ(NX::Doc::CycleDetector::kNoRecord, runner.GetEvent(expected.size()).mRecord);
    }
}

// Measures a run by the difference of two counters, getters made and formula texts compiled, for
// 1, 12 and 120 records. Both must be the same for each length, while blocks, steps and events
// grow with the records.
TEST(AnalysisRun, ARunMakesItsChainOnceWhateverTheNumberOfRecords)
{
    // Made and compiled again for every record, the chain cost thousands of short records many
    // times their samples. What grows with the records is the walk: a block, a step and an
    // event each.
    for (const int32_t type : {NX::Doc::kGeneralUnstimulated, NX::Doc::kActionPotential}) {
        unsigned long long compiledByOne = 0;
        // The single record has to come first: its count of compiled texts is the measure for the
        // two longer recordings.
        for (const int records : {1, 12, 120}) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << records << " records");
            RunOnHost run(ShortRecords(records));
            run.SetType(type);
            if (type == NX::Doc::kActionPotential)
                run.Settings().SetDouble(Id::kMinPeakWidthAP, 0.3);
            // Both counters run on across runs, so only their difference counts. They are read
            // after the settings are made, which keeps anything the setup compiles out of the
            // result.
            const uint64_t gettersBefore = run.Runner().GetGettersMade();
            const unsigned long long compiledBefore = Host::Calc::FormulaSource::CompiledTexts();
            ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
            const unsigned long long compiled = Host::Calc::FormulaSource::CompiledTexts() - compiledBefore;
            EXPECT_EQ(1u, run.Runner().GetGettersMade() - gettersBefore);
            // The getter lives for the run only; none may be held once the run has returned.
            EXPECT_FALSE(run.Runner().HasGetter());
            if (records == 1)
                compiledByOne = compiled;
            EXPECT_EQ(compiledByOne, compiled);
            EXPECT_EQ(static_cast<uint64_t>(records), run.Runner().GetEventCount());
            EXPECT_EQ(std::vector<int32_t>(static_cast<size_t>(records), 1),
                      run.Runner().GetEventsPerRecord());
            // Progress() is reached without the run object, so a count of one relies on the log
            // being empty when this RunOnHost starts.
            ASSERT_EQ(1u, RunOnHost::Progress().Opened().size());
            const Host::ProgressLog& log = *RunOnHost::Progress().Opened()[0];
            // The two extra texts are the empty one at the opening and "Updating Views" at the
            // end: 12 records give 14 texts.
            EXPECT_EQ(static_cast<size_t>(records) + 2, log.texts.Count());
            // Even 120 records stay far below the 100000 ticks that would otherwise make a single
            // step, so the end of each record makes a step of its own.
            EXPECT_EQ(static_cast<size_t>(records), log.steps.size());
        }
    }
}

// Flat recordings hold nothing to detect, so the display's log depends on the lengths alone:
// title, texts in order, number of steps, first and last percentage, and that the display was
// closed.
TEST(AnalysisRun, ProgressStepsFollowTheRegionsLength)
{
    struct Case
    {
        std::vector<int32_t> records;
        // 250000 ticks in 100 steps are 2500 ticks each; five records of a million ticks in steps
        // of 10000 make 5000000 / 10000 = 500.
        size_t steps;
        // The first step as a whole percentage. In the longest case it is 10000 of 5000000 ticks,
        // or 0.2 %, which is reported as 0.
        LONG firstPercent;
    };
    // Below 100000 ticks one step; up to about a million about 100; beyond, 10000 ticks each.
    const Case cases[] = {
        {{99999}, 1, 100}, {{250000}, 100, 1}, {{1000000, 1000000, 1000000, 1000000, 1000000}, 500, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records.size() << " x " << c.records[0]);
        RunOnHost run(FlatRecording(c.records));
        run.SetType(NX::Doc::kActionPotential);
        ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
        ASSERT_EQ(1u, RunOnHost::Progress().Opened().size());
        const Host::ProgressLog& log = *RunOnHost::Progress().Opened()[0];
        EXPECT_EQ(L"Processing", log.title);
        // The display opens with an empty text, then names each record as a block counted from 1.
        std::vector<std::wstring> texts{L""};
        for (size_t r = 0; r < c.records.size(); ++r)
            texts.push_back(L"Block " + std::to_wstring(r + 1));
        texts.push_back(L"Updating Views");
        EXPECT_EQ(texts, log.texts.All());
        ASSERT_EQ(c.steps, log.steps.size());
        EXPECT_EQ(c.firstPercent, log.steps.front());
        EXPECT_EQ(100, log.steps.back());
        EXPECT_FALSE(log.open);
    }
}

// The seconds of the marker text "...; Duration = X s"; NaN without one.
double MarkerDuration(const std::wstring& text)
{
    // The searched text is 11 characters long, hence the offset below; wcstod stops by itself at
    // the unit behind the number. The NaN for a missing duration makes EXPECT_NEAR fail, since no
    // comparison with NaN holds.
    const size_t at = text.find(L"Duration = ");
    return at == std::wstring::npos ? std::nan("") : std::wcstod(text.c_str() + at + 11, nullptr);
}

// Near 2^31 a float can tell ticks apart only in steps of 128, and adding to a tick can overflow
// 32 bits. The test therefore works out durations and ranges again from 64-bit tick differences
// and compares them with what the runner keeps.
TEST(AnalysisRun, EventsLateInARecordOfTwoToThe31TicksKeepTheMarkersDurationsAndRanges)
{
    // Spikes every 100 ms in the longest record there can be, computed as they are read.
    Host::SyntheticRecipe synth;
    synth.jitter = 0.0;
    const int32_t ticks = std::numeric_limits<int32_t>::max();
    RunOnHost run(Host::ComputedSpikeRecording(synth, ticks));
    run.SetType(NX::Doc::kActionPotential);
    NX::Doc::SettingsCollection& s = run.Settings();
    s.SetDouble(Id::kMinPeakWidthAP, 0.5);
    s.SetBool(Id::kWidthFilter, false);
    // The region is the last 200000 ticks, from 2147283647 on. Its first spike is at 2147284500
    // and its last at 2147483500, only 147 ticks before the end, which makes 200 spikes 1000 ticks
    // apart.
    const int32_t from = ticks - 200000;
    run.SetRegion({from, 0}, {ticks, 0});
    // True as first argument takes the region stored just above instead of working out a new one.
    ASSERT_TRUE(run.Doc().RunAnalysis(true, true));

    NX::Doc::CycleDetector& runner = run.Runner();
    const double perTick = 1.0 / synth.sampleRate;
    // A spike every 1000 ticks of the region: all of them.
    ASSERT_EQ(200u, runner.GetEventCount());
    double maxRelEnd = 0.0, minRelStart = 0.0;
    for (uint64_t i = 0; i < runner.GetEventCount(); ++i) {
        const EventFCalc& e = runner.GetEvent(i).mEvent;
        SCOPED_TRACE(testing::Message() << "event " << i << " at " << e.mTick);
        // The generated spikes, at their ticks.
        const int64_t k = (int64_t{e.mTick} - 500) / 1000;
        EXPECT_EQ(Host::ComputedSpikeTick(synth, k), e.mTick);
        EXPECT_GT(e.mTick, from);
        EXPECT_GT(e.mEndPercentTick, e.mTick);
        // The duration the marker's text tells, stored as it tells it.
        const double duration = NX::Enum::PeakDuration(e, perTick);
        EXPECT_GT(duration, 0.0);
        // The double is narrowed first because the runner keeps durations as float; only then can
        // the two be compared exactly.
        EXPECT_EQ(static_cast<float>(duration), runner.GetDurations()[i]);
        NX::Enum::EventTextContext context;
        // Event numbers in texts count from 1, the runner's from 0.
        context.number = static_cast<long>(i + 1);
        context.unit = KVT::PrefixedUnit(L"V", 7);
        context.secondsPerTick = perTick;
        const std::wstring text = NX::Enum::GeneralDrevikViewDrawPolicy::Text(e, context);
        // The tolerance is relative to the duration. It leaves room for the rounding in the text
        // but is far smaller than one tick of a spike, so a duration off by a tick fails.
        EXPECT_NEAR(MarkerDuration(text), runner.GetDurations()[i], 1e-5 * duration) << text;
        // The Analysis View's ranges from the same stretches.
        const int64_t first = NX::Doc::FirstNonNegative(e.mStimulusTick, e.mBaselineStartTick);
        // Times are relative to the stimulus, or to the peak without one. If the baseline starts
        // 30 ticks before the peak and the duration is 50 ticks, the relative end is 50 + (0 - 30)
        // = 20 ticks after the peak.
        const int64_t reference = e.mStimulusTick >= 0 ? e.mStimulusTick : e.mTick;
        maxRelEnd = std::max(maxRelEnd, duration + static_cast<double>(first - reference) * perTick);
        // Both extremes start from 0, so the minimum can never rise above 0 nor the maximum fall
        // below it; the two last checks make sure that events really moved them.
        minRelStart = std::min(
            minRelStart,
            static_cast<double>(NX::Doc::FirstNonNegative(e.mStimulusTick, e.mBaselineEndTick) - reference) *
                perTick);
    }
    EXPECT_NEAR(maxRelEnd, runner.GetMaxRelEnd(), 1e-12);
    EXPECT_NEAR(minRelStart, runner.GetMinRelStart(), 1e-12);
    EXPECT_GT(runner.GetMaxRelEnd(), 0.0);
    EXPECT_LT(runner.GetMinRelStart(), 0.0);
}

// The progress total counts the source's samples, 0 or 10 here, while the walk crosses a million
// ticks. Percentages taken from that ratio without care would divide by zero or run far past 100.
TEST(AnalysisRun, RecordsWithoutSamplesOfTheSourceAreWalkedInBoundedSteps)
{
    // The source is the second channel: the first record has a million ticks but none of its
    // samples, the last record holds lastSamples of them, so the region counts only those.
    struct Case
    {
        // With 0 the last record is empty in both channels and the region holds no source sample
        // at all.
        int32_t lastSamples;
    };
    for (const Case c : {Case{0}, Case{10}}) {
        SCOPED_TRACE(c.lastSamples);
        Host::Recording r;
        r.channels.push_back({L"Vm", Host::SplitUnit(L"mV")});
        r.channels.push_back({L"Im", Host::SplitUnit(L"pA")});
        Host::Record& first = r.AddRecord(0.0001, 0.0);
        // Only the first channel is filled. The record gets its length from it, while the samples
        // of the second stay empty.
        first.samples[0].assign(1000000, -0.065f);
        Host::Record& last = r.AddRecord(0.0001, 100.0);
        for (auto& samples : last.samples)
            samples.assign(static_cast<size_t>(c.lastSamples), 0.0f);
        RunOnHost run(std::move(r));
        run.SetType(NX::Doc::kActionPotential);
        // Channels count from 0, so 1 is "Im".
        run.Settings().SetLong(Id::kSourceChannel, 1);
        ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
        EXPECT_EQ(0u, run.Runner().GetEventCount());
        ASSERT_EQ(1u, RunOnHost::Progress().Opened().size());
        const Host::ProgressLog& log = *RunOnHost::Progress().Opened()[0];
        EXPECT_EQ((std::vector<std::wstring>{L"", L"Block 1", L"Block 2", L"Updating Views"}),
                  log.texts.All());
        // As many steps as a region of the record's length takes, not one a tick.
        EXPECT_LE(log.steps.size(), 101u);
        // The first record alone takes 100 steps of 10000 ticks; the upper bound of 101 leaves
        // room for one more from the last record.
        EXPECT_GE(log.steps.size(), 100u);
        for (LONG percent : log.steps) {
            EXPECT_GE(percent, 0);
            EXPECT_LE(percent, 100);
        }
        EXPECT_EQ(100, log.steps.back());
    }
}

// Each case prepares a region through the selection, the stored settings or neither, then checks
// whether the run takes place, what region is stored afterwards, how many records were walked and
// where the events of record 0 lie.
TEST(AnalysisRun, RegionsAreTakenStoredAndRefused)
{
    struct Case
    {
        const wchar_t* label;
        std::function<void(RunOnHost&)> set;
        // Passed on as the first argument of RunAnalysis.
        bool useStored;
        bool runs;
        // Start record, start tick, end record, end tick. HostPosition lists the tick first
        // instead: {7, 2000000000} is tick 7 of record 2000000000 and is stored as 2000000000, 7.
        std::vector<int32_t> stored; // after the run
        // The start belongs to the range, the end does not.
        int32_t from, to;            // ticks of record 0 the events lie in
    };
    const Host::SyntheticRecipe ap = *Host::Calc::SyntheticRecipeNamed(L"ap");
    // Ticks in one record. As an end tick it lies one past the last sample, so the whole channel
    // ends at tick length of record last.
    const int32_t length = static_cast<int32_t>(ap.recordSeconds * ap.sampleRate);
    const int32_t last = ap.records - 1;
    // Returns a function that the case runs later, so the positions are captured by value;
    // references to these parameters would be dead by then. A failing ASSERT inside it leaves only
    // that function, not the test.
    auto select = [](HostPosition start, HostPosition end) {
        return [=](RunOnHost& run) {
            run.Settings().SetBool(Id::kAnalyseSelection, true);
            ASSERT_EQ(S_OK, run.host->GetSelectionObjectImpl().SetSelection(0, &start, &end));
        };
    };
    auto stored = [](HostPosition start, HostPosition end) {
        return [=](RunOnHost& run) { run.SetRegion(start, end); };
    };
    // The stored region ends up in one of three ways: worked out and written (whole channel,
    // selection), kept as given (stored, open end as -1, end beyond the data) or set to zeros when
    // the run is refused.
    const Case cases[] = {
        {L"whole channel", [](RunOnHost&) {}, false, true, {0, 0, last, length}, 0, length},
        {L"selection", select({2000, 0}, {6000, 0}), false, true, {0, 2000, 0, 6000}, 2000, 6000},
        {L"stored", stored({1000, 0}, {5000, 0}), true, true, {0, 1000, 0, 5000}, 1000, 5000},
        {L"online: open end, worked to the latest position",
         [](RunOnHost& run) { run.Settings().SetBool(Id::kOnline, true); },
         false,
         true,
         {0, 0, -1, -1},
         0,
         length},
        // A stored end far beyond the data ends at the data's end.
        {L"end beyond the data",
         stored({0, 0}, {7, 2000000000}),
         true,
         true,
         {0, 0, 2000000000, 7},
         0,
         length},
        {L"start equal to end", select({100, 0}, {100, 0}), false, false, {0, 0, 0, 0}, 0, 0},
        {L"reversed", stored({5000, 0}, {1000, 0}), true, false, {0, 0, 0, 0}, 0, 0},
        {L"end record without end tick", stored({0, 0}, {5, -1}), true, false, {0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.label)));
        RunOnHost run(SyntheticNamed(L"ap"));
        run.SetActionPotentials();
        c.set(run);
        EXPECT_EQ(c.runs, run.Doc().RunAnalysis(c.useStored, true));
        EXPECT_EQ(c.stored, run.StoredRegion());
        EXPECT_EQ(c.runs, run.Settings().GetBool(Id::kRegionAnalysed));
        const uint64_t count = run.Runner().GetEventCount();
        // A refused region is turned down before a progress display opens, so the user sees no
        // flicker of one.
        if (!c.runs) {
            EXPECT_EQ(0u, count);
            EXPECT_TRUE(RunOnHost::Progress().Opened().empty());
            continue;
        }
        ASSERT_GT(count, 0u);
        ASSERT_EQ(1u, RunOnHost::Progress().Opened().size());
        // One block per record walked, however far the stored end lay.
        const size_t blocks = RunOnHost::Progress().Opened()[0]->texts.Count() - 2;
        // An end equal to the record length marks the cases that run through all records; the
        // others start and end in record 0.
        EXPECT_EQ(c.to == length ? static_cast<size_t>(ap.records) : 1u, blocks);
        for (uint64_t i = 0; i < count; ++i) {
            const NX::Doc::StoredEvent& e = run.Runner().GetEvent(i);
            // The limits are ticks of record 0, so events in later records are not held against
            // them.
            if (e.mRecord == 0) {
                EXPECT_GE(e.mEvent.mTick, c.from);
                EXPECT_LT(e.mEvent.mTick, c.to);
            }
        }
    }
}

// Each block makes its own document and ends a run in a different way. What has to agree
// afterwards is the event count, the flag for an analysed region, the display's log and the
// message boxes.
TEST(AnalysisRun, CancelledFailedAndRefusedRuns)
{
    // Cancelled at 50 %: cleared, no markers.
    {
        RunOnHost run(SyntheticNamed(L"ap"));
        run.SetActionPotentials();
        run.Settings().SetBool(Id::kShowPeakMarkers, true);
        RunOnHost::Progress().SetCancelAt(50);
        // The result tells that the run was started, not that it was completed: a cancelled run
        // gives true as well, and only the cleared flag shows that there are no results.
        EXPECT_TRUE(run.Doc().RunAnalysis(false, true));
        EXPECT_EQ(0u, run.Runner().GetEventCount());
        EXPECT_FALSE(run.Settings().GetBool(Id::kRegionAnalysed));
        EXPECT_TRUE(run.LinkedObjects().empty());
        ASSERT_EQ(1u, RunOnHost::Progress().Opened().size());
        // No step follows the one that cancelled, so the walk stops there instead of going on
        // unseen.
        EXPECT_EQ(50, RunOnHost::Progress().Opened()[0]->steps.back());
        EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());
    }
    // A stream that fails part way (the run reads a record's events in batches: the read after
    // the first batch fails): cleared, and the user hears why. The stored analysis is run again
    // by the module itself, as a change of its source channel makes it.
    {
        RunOnHost run(SyntheticNamed(L"ap"));
        run.SetActionPotentials();
        HostPosition latest{0, 0};
        ASSERT_EQ(S_OK, run.file->GetLatestPosition(0, &latest));
        run.SetRegion({0, 0}, latest);
        // Set by hand, since no run was made before: the host event below runs only an analysis
        // that counts as done again.
        run.Settings().SetBool(Id::kRegionAnalysed, true);
        Host::Calc::FormulaSource::FailEventReadsAfter(1);
        // The first value is the channel that changed, here 0, the source itself.
        run.Fire(GetHostDocEventId6(), {0, 0, 0, 0});
        // One display proves that the event really started a run, so the empty result comes from
        // the failed read.
        ASSERT_EQ(1u, RunOnHost::Progress().Opened().size());
        EXPECT_EQ(0u, run.Runner().GetEventCount());
        EXPECT_FALSE(run.Settings().GetBool(Id::kRegionAnalysed));
        ASSERT_EQ(1u, RunOnHost::Boxes().Boxes().size());
        const Host::MessageBoxAnswerer::Box& box = RunOnHost::Boxes().Boxes()[0];
        EXPECT_EQ(L"Norvex", box.caption);
        EXPECT_EQ(L"Not enough memory for the whole analysis. Please choose a smaller selection to analyze.",
                  box.text);
        EXPECT_EQ(static_cast<UINT>(MB_ICONERROR | MB_OK), box.style);
    }
    // No enumerator for the calculation object (the user deleted it): cleared, silently.
    {
        RunOnHost run(SyntheticNamed(L"ap"));
        run.SetActionPotentials();
        // The key is copied into a string before the object it belongs to is deleted.
        const std::wstring key = run.file->GetObjects().Find(run.ObjectId(Id::kCalculationObject))->Key();
        ASSERT_EQ(S_OK, run.file->GetObjects().DeleteObject(0, KVT::String(key.c_str()).GetInterface()));
        EXPECT_TRUE(run.Doc().RunAnalysis(false, true));
        EXPECT_EQ(0u, run.Runner().GetEventCount());
        EXPECT_FALSE(run.Settings().GetBool(Id::kRegionAnalysed));
        EXPECT_TRUE(RunOnHost::Boxes().Boxes().empty());
    }
    // A host without a progress display: the run goes to its end.
    {
        RunOnHost run(SyntheticNamed(L"ap"));
        run.SetActionPotentials();
        Host::Framework& framework = ModuleTests::Loaded().host->GetFramework();
        const unsigned long id = TypeIdClass<&kHostPropertyGUID, 16>::GetTypeId();
        auto none = ComRef<Host::HostBitset>::Adopt(new Host::HostBitset);
        // Puts an object that is no progress display in the place of the host's progress service,
        // so the module's request for one finds nothing it can use.
        ASSERT_EQ(S_OK, framework.Objects().RegisterService(id, static_cast<IKVTBitset*>(none.Get())));
        // The result is only kept here and checked after the service is back. The framework is
        // shared with the other tests, and they would lose their progress display if it stayed
        // replaced.
        const bool ran = run.Doc().RunAnalysis(false, true);
        ASSERT_EQ(S_OK, framework.Objects().RegisterService(
                            id, static_cast<IHostProgress*>(&ModuleTests::Loaded().host->GetProgress())));
        EXPECT_TRUE(ran);
        EXPECT_GT(run.Runner().GetEventCount(), 0u);
        EXPECT_TRUE(run.Settings().GetBool(Id::kRegionAnalysed));
        EXPECT_TRUE(RunOnHost::Progress().Opened().empty());
    }
    // A run asked for from inside the progress display's callback is refused.
    {
        RunOnHost run(SyntheticNamed(L"ap"));
        run.SetActionPotentials();
        std::vector<bool> nested;
        // Each step asks for another run from inside the one in progress and notes the answer.
        RunOnHost::Progress().SetOnStep([&](LONG) { nested.push_back(run.Doc().RunAnalysis(false, true)); });
        EXPECT_TRUE(run.Doc().RunAnalysis(false, true));
        // Without at least one nested call the comparison below would hold for two empty lists.
        ASSERT_FALSE(nested.empty());
        EXPECT_EQ(std::vector<bool>(nested.size(), false), nested);
        EXPECT_GT(run.Runner().GetEventCount(), 0u);
        // The mark that refuses nested runs has to be gone at the end, or no later run could
        // start.
        EXPECT_FALSE(run.Doc().IsRunning());
    }
}

// Linking depends on the type alone, so no analysis is made. Each type is shown and hidden in turn
// on one document, which also proves that nothing stays linked from the case before.
TEST(AnalysisRun, PeakMarkersLinkTheObjectsOfTheTypeAndGoAgain)
{
    RunOnHost run(FlatRecording({1000}));
    const LONG detector = run.ObjectId(Id::kDetectorObject);
    const LONG calculation = run.ObjectId(Id::kCalculationObject);
    struct Case
    {
        int32_t type;
        std::vector<LONG> linked;
    };
    // Type 3 links both objects. The lists are compared in order, so the detector has to come
    // first.
    const Case cases[] = {{1, {detector}},    {4, {detector}},
                          {5, {detector}},    {3, {detector, calculation}},
                          {0, {calculation}}, {2, {calculation}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        run.SetType(c.type);
        run.Doc().ShowPeakMarkers();
        EXPECT_EQ(c.linked, run.LinkedObjects());
        run.Doc().HidePeakMarkers();
        EXPECT_TRUE(run.LinkedObjects().empty());
    }
    // The type changed while the markers were on: its old markers go too.
    run.SetType(1);
    // Links the detector for type 1. After the change to type 0, whose own object is the
    // calculation, hiding by the current type alone would leave the detector linked.
    run.Doc().ShowPeakMarkers();
    run.SetType(0);
    run.Doc().HidePeakMarkers();
    EXPECT_TRUE(run.LinkedObjects().empty());
}

// The document's views as a test sees them.
class RunTestView : public NX::Doc::NXDocView
{
public:
    bool HasWindow() const override { return true; }
    void InvalidateView() override { ++invalidated; }
    void RefreshView() override { ++refreshed; }
    // The rows run from first up to but not including end, so {3, 4} is a single row.
    void SelectRows(uint64_t first, uint64_t end) override
    {
        selected.push_back({first, end});
        // Keeps the guard's state at the moment of the call; afterwards it is down again and would
        // show nothing.
        guardedWhileSelecting = guard;
    }
    // Handed out by reference, so the document can raise and lower it around a selection.
    bool& SelectionGuard() override { return guard; }

    int invalidated = 0;
    int refreshed = 0;
    std::vector<std::pair<uint64_t, uint64_t>> selected;
    bool guard = false;
    bool guardedWhileSelecting = false;
};

// Sets one event current with different flag bits and watches which outlet reacts: the views, the
// host's shown position or a comment message. The later checks build on the counts left by the
// earlier ones, so the order of the steps matters.
TEST(AnalysisRun, CurrentEventSelectsShowsAndComments)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    run.SetActionPotentials();
    run.Settings().SetBool(Id::kShowPeakMarkers, true);
    RunTestView analysis, table;
    // The document keeps plain pointers to these local views; view 0 is the analysis, view 1 the
    // table.
    run.Doc().SetView(0, &analysis);
    run.Doc().SetView(1, &table);
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    EXPECT_GT(analysis.invalidated, 0);
    const uint64_t count = run.Runner().GetEventCount();
    ASSERT_GT(count, 3u);
    Host::DocumentSite& site = *Host::DocumentSite::Of(run.document.Get());
    // Drops what the run itself sent, so that only messages from SetCurrentEvent are seen below.
    site.ClearKeptMessages();

    const int refreshed = analysis.refreshed;
    run.Doc().SetCurrentEvent(2, 0x80000000u);
    EXPECT_EQ(2u, run.Doc().GetCurrentEvent());
    EXPECT_EQ(refreshed + 1, analysis.refreshed);
    // Rows are one ahead of event numbers: event 2 is row 3.
    EXPECT_EQ((std::vector<std::pair<uint64_t, uint64_t>>{{3, 4}}), table.selected);
    EXPECT_TRUE(table.guardedWhileSelecting);
    EXPECT_FALSE(table.guard);
    EXPECT_TRUE(run.host->Views().ShownPositions().empty());
    EXPECT_TRUE(site.KeptMessages().empty());

    const NX::Doc::StoredEvent& event = run.Runner().GetEvent(2);
    double time = 0;
    ASSERT_EQ(S_OK, run.file->GetTimeOfPosition(MakeHostPosition(event.mRecord, event.mEvent.mTick), &time));
    // This bit moves the host's view to the peak's time and leaves the table alone, whose count of
    // selections stays at one.
    run.Doc().SetCurrentEvent(2, 0x40000000u);
    ASSERT_EQ(1u, run.host->Views().ShownPositions().size());
    EXPECT_EQ(time, run.host->Views().ShownPositions()[0].time);
    EXPECT_EQ(1, run.host->Views().ShownPositions()[0].flags);
    EXPECT_EQ(1u, table.selected.size());

    for (uint32_t flags : {0x20000000u, 0x30000000u}) {
        run.Doc().SetCurrentEvent(2, flags);
        ASSERT_FALSE(site.KeptMessages().empty());
        ComRef<IShowComment2Message> shown;
        ASSERT_EQ(S_OK,
                  site.KeptMessages().back()->QueryInterface(IID_IShowComment2Message, shown.OutVoid()));
        LONG messageFlags = 0;
        ASSERT_EQ(S_OK, shown->GetFlags(&messageFlags));
        // The second value has the bit 0x10000000 in addition, and it adds 0x80000000 to the
        // message's flags: 0x60000000 becomes 0xE0000000.
        EXPECT_EQ(flags == 0x20000000u ? 0x60000000 : static_cast<LONG>(0xE0000000u), messageFlags);
        ComRef<IDrevikComment> comment;
        ASSERT_EQ(S_OK, shown->GetComment(comment.Out()));
        LONGLONG position = 0;
        LONG channel = 0, key = 0;
        KVT::String text;
        {
            KVT::StringOutParam out(text);
            ASSERT_EQ(S_OK, comment->GetComment(&position, &channel, &key, out));
        }
        EXPECT_EQ(L"NX: Peak 3", text.ToWString());
    }

    // Past the events: current, but nothing to show.
    site.ClearKeptMessages();
    // The number count is one past the last event. It is accepted as current, but both outlets
    // asked for by 0x60000000 stay still; the single shown position is the one from before.
    run.Doc().SetCurrentEvent(count, 0x60000000u);
    EXPECT_EQ(count, run.Doc().GetCurrentEvent());
    EXPECT_EQ(1u, run.host->Views().ShownPositions().size());
    EXPECT_TRUE(site.KeptMessages().empty());

    // A run keeps a current event that is still there and moves one that is not to the last.
    ASSERT_TRUE(run.Doc().RunAnalysis(true, true));
    // The same region gives the same events again, so the current number count no longer fits and
    // moves to count - 1.
    EXPECT_EQ(count - 1, run.Doc().GetCurrentEvent());
    run.Doc().SetCurrentEvent(1, 0);
    ASSERT_TRUE(run.Doc().RunAnalysis(true, true));
    EXPECT_EQ(1u, run.Doc().GetCurrentEvent());
    // The views are destroyed before run, so the document has to let go of them first.
    run.Doc().SetView(0, nullptr);
    run.Doc().SetView(1, nullptr);
}

// Sends the host's notice of a selected comment for several types and texts. Only a matching type
// together with a matching text may change the current event and select its row.
TEST(AnalysisRun, SelectedCommentOfTheModuleMakesItsEventCurrent)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    run.SetActionPotentials();
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    RunTestView table;
    run.Doc().SetView(1, &table);
    const LONG peak = static_cast<LONG>(TypeIdClass<&NX::NXEventDrawGUID, 0>::GetTypeId());
    const LONG spike = static_cast<LONG>(TypeIdClass<&NX::NXEventDrawGUID, 2>::GetTypeId());
    const LONG bulk = static_cast<LONG>(TypeIdClass<&NX::NXEventDrawGUID, 3>::GetTypeId());
    const LONG other = static_cast<LONG>(TypeIdClass<&kHostPropertyGUID, 0>::GetTypeId());
    struct Case
    {
        LONG type;
        const wchar_t* text;
        uint64_t current; // 99: unchanged
    };
    // Texts count from 1, so "Peak 12" is event 11. Numbers below 1, a text without "NX: " and a
    // fitting text on a comment of another type all leave the current event as it was.
    const Case cases[] = {
        {peak, L"NX: Peak 12", 11}, {spike, L"NX: Population Spike 3", 2},
        {peak, L"NX: Peak 0", 99},  {peak, L"NX: Peak -4", 99},
        {bulk, L"NX: Peak 5", 99},  {other, L"NX: Peak 5", 99},
        {peak, L"Peak 5", 99},
    };
    Host::Framework& framework = ModuleTests::Loaded().host->GetFramework();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.text)));
        // 99 serves as a mark for "unchanged" and is set anew for each case. The table's list is
        // cleared afterwards, so it holds only what the notice selects.
        run.Doc().SetCurrentEvent(99, 0);
        table.selected.clear();
        auto comment =
            ComRef<HostClientTests::TestComment>::Adopt(HostClientTests::TestComment::Make(c.type, 0));
        ASSERT_EQ(S_OK, comment->SetText(KVT::String(c.text).GetInterface()));
        // The notice carries the address of an interface pointer, so the pointer needs a variable
        // that lives until Notify returns.
        IUnknown* selected = static_cast<IDrevikCommentEx*>(comment.Get());
        ASSERT_EQ(S_OK, framework.Observers().Notify(static_cast<ISubject*>(run.host.Get()),
                                                     GetHostDocEventId44(), &selected));
        EXPECT_EQ(c.current, run.Doc().GetCurrentEvent());
        if (c.current != 99) {
            EXPECT_EQ((std::vector<std::pair<uint64_t, uint64_t>>{{c.current + 1, c.current + 2}}),
                      table.selected);
        }
    }
    run.Doc().SetView(1, nullptr);
}

TEST(AnalysisRun, EventValuesAndHeadings)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    run.SetActionPotentials();
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    NX::Doc::CycleDetector& runner = run.Runner();
    ASSERT_GT(runner.GetEventCount(), 0u);

    auto format = [&](double time, LONG flags) {
        BSTR text = nullptr;
        // EXPECT is used since ASSERT cannot stand in a function that returns a value. The host's
        // string is copied and then freed here by the caller.
        EXPECT_EQ(S_OK, run.file->FormatTime(time, flags, 1, &text));
        std::wstring result = text ? text : L"";
        SysFreeString(text);
        return result;
    };
    const double time = runner.GetTimes()[0];
    for (bool on : {false, true}) {
        // With this property on, the text is two formats of the same time joined by a blank; with
        // it off, only the second.
        run.host->Properties().SetBool(0x800C0044u, on);
        KVT::String text;
        // A value the call would not give by chance: still -7 afterwards, it shows that a time is
        // delivered as text only.
        double value = -7;
        runner.GetEventValue(text, NX::Doc::kParamTimeDate, 0, &value);
        EXPECT_EQ(on ? format(time, 0xE00000) + L" " + format(time, 0x200000) : format(time, 0x200000),
                  text.ToWString());
        EXPECT_EQ(-7, value);
        // Past the events: the time stamp 0.
        runner.GetEventValue(text, NX::Doc::kParamTimeDate, runner.GetEventCount(), nullptr);
        EXPECT_EQ(on ? format(0, 0xE00000) + L" " + format(0, 0x200000) : format(0, 0x200000),
                  text.ToWString());
    }

    // Height in the source's mV; a count without a unit.
    KVT::String text(L"x");
    double height = 0;
    runner.GetEventValue(text, 5, 0, &height);
    EXPECT_TRUE(text.ToWString().empty());
    // Stored values are in volts and the source's unit is mV: 0.1 would be given as 100.
    EXPECT_DOUBLE_EQ(runner.GetEvent(0).mEvent.GetValue(5) / 1e-3, height);
    // The headings of the type the runner last collected for.
    run.SetType(NX::Doc::kGeneralUnstimulated);
    // Headings follow the type only after this call; changing the type alone is not enough.
    runner.CollectDisplayedParams();
    runner.GetParamHeading(text, 5);
    EXPECT_EQ(L"Height (mV)", text.ToWString());
    runner.GetParamHeading(text, 1);
    EXPECT_EQ(run.Doc().GetParams().GetShortName(NX::Doc::kGeneralUnstimulated, 1).ToWString(),
              text.ToWString());
    EXPECT_EQ(std::wstring::npos, text.ToWString().find(L'('));
}

// Builds up one document through a series of host events. Events 20 and 22 clear the results, 6
// and 34 run again, and the number of opened displays tells whether a run took place.
TEST(AnalysisRun, HostEventsClearOrRunAgain)
{
    RunOnHost run(SyntheticNamed(L"ap"));
    run.SetActionPotentials();
    run.Settings().SetBool(Id::kShowPeakMarkers, true);
    auto fire = [&](unsigned long id, std::vector<uint32_t> payload) { run.Fire(id, std::move(payload)); };

    // Channel 2 is computed from channel 1, the source from channel 2.
    run.file->SetChannelDependents(1, {2});
    run.file->SetChannelDependents(2, {0});
    // The first event clears the results, so each round makes its own run before firing.
    for (unsigned long event : {GetHostDocEventId20(), GetHostDocEventId22()}) {
        ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
        // Event 1 and not 0, so that the reset to 0 checked below can be seen.
        run.Doc().SetCurrentEvent(1, 0);
        // Channel 3 is neither the source nor one it is computed from, so the results stay.
        fire(event, {3});
        EXPECT_GT(run.Runner().GetEventCount(), 0u);
        fire(event, {0});
        EXPECT_EQ(0u, run.Runner().GetEventCount());
        EXPECT_EQ(0u, run.Doc().GetCurrentEvent());
        EXPECT_FALSE(run.Settings().GetBool(Id::kRegionAnalysed));
        EXPECT_TRUE(run.LinkedObjects().empty());
    }

    // Host event 6 re-runs a stored analysis when the source depends on the channel.
    ASSERT_TRUE(run.Doc().RunAnalysis(false, true));
    const uint64_t count = run.Runner().GetEventCount();
    // The runs above opened displays of their own; from here on the count tells only the runs that
    // the events start.
    RunOnHost::Progress().ClearOpened();
    fire(GetHostDocEventId6(), {3, 0, 0, 0});
    EXPECT_TRUE(RunOnHost::Progress().Opened().empty());
    // Channel 2 is not the source, but the source depends on it, so this is enough for a new run.
    fire(GetHostDocEventId6(), {2, 0, 0, 0});
    EXPECT_EQ(1u, RunOnHost::Progress().Opened().size());
    EXPECT_EQ(count, run.Runner().GetEventCount());
    fire(GetHostDocEventId34(), {0, 0, 1});
    EXPECT_EQ(2u, RunOnHost::Progress().Opened().size());
    // The new run has put the markers back, which gives the last event something to take away.
    EXPECT_FALSE(run.LinkedObjects().empty());
    // Host event 18 takes the markers away.
    fire(GetHostDocEventId18(), {});
    EXPECT_TRUE(run.LinkedObjects().empty());
}

} // namespace
