// The evoked-response peak detector behind the stimulus detector: responses inside and
// outside their windows on sample arrays, and on synthetic stimulated recordings.
#include "engine/ERPeakDet.h"
#include "engine/ERStimDet.h"
#include "engine/tests/EvokedTestSupport.h"
#include "host/data/SyntheticRecording.h"

#include <gtest/gtest.h>

#include <limits>

namespace EvokedTest {
namespace {

using NX::Enum::EventPkStm;

// Stimuli come from artefacts on a channel of their own; the responses are on the signal.
std::vector<Point> Detect(const std::vector<float>& signal, const std::vector<int32_t>& stimuli,
                          const std::wstring& args = L"erpeakdet 0 2 5 15 0 0 0 0")
{
    std::vector<float> stimulusChannel(signal.size(), 0.0f);
    for (int32_t t : stimuli)
        stimulusChannel[static_cast<size_t>(t)] = 10.0f;
    auto stimulusRecord = MakeRecord(stimulusChannel);
    auto signalRecord = MakeRecord(signal);
    auto stim = Enum::Make<NX::Enum::ERStimDet::Enumerator>(L"erstimdet 0 1 10 0 0 0 0 0 0 0");
    stim.Initialise(0, {SampleSource(stimulusRecord)});
    auto er = Enum::Make<NX::Enum::ERPeakDet::Enumerator>(args);
    er.Initialise(0, {SampleSource(signalRecord), stim.AsSource()});
    return Points(ReadAll<EventPkStm>(er.Events().Get()));
}

// A flat signal with the given samples set.
std::vector<float> Signal(std::initializer_list<std::pair<int32_t, float>> set, size_t ticks = 100)
{
    std::vector<float> v(ticks, 0.0f);
    for (auto [t, x] : set)
        v[static_cast<size_t>(t)] = x;
    return v;
}

// A triangle of height 5 with its top at peak (falls by 2 two ticks after it).
std::vector<float> Triangle(int32_t peak)
{
    std::vector<float> v(100, 0.0f);
    for (int d = -5; d <= 5; ++d)
        v[static_cast<size_t>(peak + d)] = 5.0f - static_cast<float>(std::abs(d));
    return v;
}

TEST(ERPeakDet, ResponsesInsideTheirWindowOnly)
{
    const Point stim10{10, 1, 1.0};
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* what;
        std::vector<float> signal;
        std::vector<int32_t> stimuli;
        std::vector<Point> expected;
    };
    // Stimulus at 10, window [15, 25].
    const Case cases[] = {
        {"clean response", Triangle(20), {10}, {stim10, {20, 2, 5.0}}},
        {"maximum a tick before the window", Triangle(14), {10}, {stim10}},
        {"maximum at the window start", Triangle(15), {10}, {stim10, {15, 2, 5.0}}},
        {"maximum at the window end", Triangle(25), {10}, {stim10, {25, 2, 5.0}}},
        {"maximum a tick after the window", Triangle(26), {10}, {stim10}},
        {"fall completes after the window end",
         Signal({{23, 2}, {24, 5}, {25, 4.5f}, {26, 4}, {27, 3.5f}, {28, 2.9f}}),
         {10},
         {stim10, {24, 2, 5.0}}},
        {"higher sample after the window end",
         Signal({{23, 2}, {24, 5}, {25, 4.5f}, {26, 6}, {27, 0}}),
         {10},
         {stim10}},
        {"rise smaller than height", Signal({{20, 1.9f}}), {10}, {stim10}},
        // A NaN is no seed of the search: it starts at the next sample that is a number.
        {"NaN at the stimulus",
         [] {
             auto v = Triangle(20);
             v[10] = std::numeric_limits<float>::quiet_NaN();
             return v;
         }(),
         {10},
         {stim10, {20, 2, 5.0}}},
        {"next stimulus before the fall",
         Signal({{18, 2}, {19, 4}, {20, 5}, {21, 4}, {23, 0}}),
         {10, 22},
         {stim10, {22, 1, 1.0}}},
        {"two stimuli, two responses",
         [] {
             auto v = Triangle(20);
             auto w = Triangle(70);
             for (size_t i = 60; i < 80; ++i)
                 v[i] = w[i];
             return v;
         }(),
         {10, 60},
         {stim10, {20, 2, 5.0}, {60, 1, 1.0}, {70, 2, 5.0}}},
    };
    (void)nan;
    for (const Case& c : cases)
        EXPECT_EQ(Detect(c.signal, c.stimuli), c.expected) << c.what;

    // With search start 0 a maximum at the stimulus tick is still no response.
    EXPECT_EQ(Detect(Signal({{10, 5}}), {10}, L"erpeakdet 0 2 0 15 0 0 0 0"), (std::vector<Point>{stim10}));
    // Height 0 becomes the smallest positive height: any rise and fall is a response.
    EXPECT_EQ(Detect(Signal({{20, 0.001f}}), {10}, L"erpeakdet 0 0 5 15 0 0 0 0"),
              (std::vector<Point>{stim10, {20, 2, double(0.001f)}}));
}

TEST(ERPeakDet, ArgumentTextAndTicks)
{
    NX::Enum::ERPeakDet::Params p;
    std::wistringstream in(L"-3 2.4 7.5 1 2 3 4");
    p.Read(in);
    EXPECT_EQ(p.mHeight, 1e-30);
    p.mTickInterval = 0.001;
    p.ComputeTicks();
    EXPECT_EQ(p.mSearchStartTicks, 2);
    EXPECT_EQ(p.mSearchEndTicks, 8);
    EXPECT_EQ(p.mLimits.mLimitEndTick, 4);
    std::wostringstream out;
    p.Write(out);
    EXPECT_EQ(out.str(), std::wstring(L"1e-30 2.4 7.5 1 2 3 4") + L'\0');
}

Host::SyntheticRecording Stimulated(int records, double seconds)
{
    Host::SyntheticRecipe synth;
    synth.kind = Host::SyntheticKind::EvokedResponses;
    synth.seed = 11;
    synth.sampleRate = 10000.0;
    synth.records = records;
    synth.recordSeconds = seconds;
    synth.amplitude = -0.002; // a positive response of 2 mV, 3 ms after the stimulus
    synth.popSpikeAmplitude = 0.0;
    return Host::GenerateSynthetic(synth);
}

// Stimulus, then its response at the known tick, for every stimulus of a record.
std::vector<Point> Expected(const Host::SyntheticRecording& synthetic, int32_t record)
{
    std::vector<Point> out;
    const auto& samples = synthetic.recording.records[static_cast<size_t>(record)]->samples[0];
    for (const auto& e : synthetic.events) {
        if (e.record != record)
            continue;
        if (e.kind == Host::SyntheticEventKind::Stimulus)
            out.push_back({e.tick, 1, 1.0});
        else if (e.kind == Host::SyntheticEventKind::Response)
            out.push_back({e.tick, 2, double(samples[static_cast<size_t>(e.tick)])});
    }
    return out;
}

struct ResponseChain
{
    Enum stim;
    Enum er;
};

ResponseChain MakeResponseChain(const Host::RecordPtr& record, int32_t index, const std::wstring& erArgs)
{
    ResponseChain c{Enum::Make<NX::Enum::ERStimDet::Enumerator>(L"erstimdet 0 0.003 1 0 0 0 0 0 0 0"),
                    Enum::Make<NX::Enum::ERPeakDet::Enumerator>(erArgs)};
    c.stim.Initialise(index, {SampleSource(record)}, record->secondsPerTick);
    c.er.Initialise(index, {SampleSource(record), c.stim.AsSource()}, record->secondsPerTick);
    return c;
}

TEST(ERPeakDet, AnswersEveryStimulusOfASyntheticRecording)
{
    const auto synthetic = Stimulated(3, 1.0);
    for (int32_t r = 0; r < 3; ++r) {
        const auto& record = synthetic.recording.records[static_cast<size_t>(r)];
        // Window 1 to 10 ms after the stimulus: the response lies 3 ms after it.
        auto chain = MakeResponseChain(record, r, L"erpeakdet 0 0.001 1 10 0 0 0 0");
        const auto expected = Expected(synthetic, r);
        ASSERT_GT(expected.size(), 10u);
        EXPECT_EQ(Points(ReadAll<EventPkStm>(chain.er.Events().Get())), expected) << "record " << r;

        // A window that ends before the response: stimuli alone.
        auto early = MakeResponseChain(record, r, L"erpeakdet 0 0.001 0.5 2 0 0 0 0");
        for (const Point& p : Points(ReadAll<EventPkStm>(early.er.Events().Get())))
            EXPECT_EQ(p.kind, 1) << "at " << p.tick;
    }
}

TEST(ERPeakDet, ConsistentForwardsBackwardsAndAfterSeeks)
{
    const auto synthetic = Stimulated(1, 25.0); // several snapshot chunks
    const auto& record = synthetic.recording.records[0];
    auto chain = MakeResponseChain(record, 0, L"erpeakdet 0 0.001 1 10 0 0 0 0");
    ExpectConsistentReads<EventPkStm>(chain.er.Events().Get(), chain.er.Calc(), [](const EventPkStm& e) {
        return Point{e.mTick, e.mKind, e.mValue};
    });
    chain.er.Calc()->SetStartPosition(0);
    EXPECT_EQ(Points(ReadAll<EventPkStm>(chain.er.Events().Get())), Expected(synthetic, 0));
}

} // namespace
} // namespace EvokedTest
