// The peak-width filter over scripted baseline-stage records and sample arrays.
#include "engine/CAPPWF.h"
#include "engine/tests/EvokedTestSupport.h"
#include "engine/tests/ScriptedSources.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace EvokedTest {
namespace {

using EngineTest::ScriptedEventStream;
using NX::Enum::EventBCalcBase;
using NX::Enum::EventPkStm;
using NX::Enum::CalcCAPPeakWidthFilter::Enumerator;

EventBCalcBase Peak(int32_t tick, double value, int32_t baselineEnd, float baseline = 0.0f,
                    float polarity = 1.0f)
{
    EventBCalcBase e;
    e.mTick = tick;
    e.mValue = value;
    e.mKind = EventPkStm::kPeak;
    e.mBaselineStartTick = baselineEnd - 5;
    e.mBaselineEndTick = baselineEnd;
    e.mBaseline = baseline;
    e.mPolarity = polarity;
    return e;
}

std::vector<EventPkStm> Filter(const std::vector<float>& samples, const std::vector<EventBCalcBase>& peaks,
                               double minWidthMs)
{
    auto stream = ScriptedEventStream::Of(peaks);
    auto record = MakeRecord(samples);
    std::wostringstream args;
    args << L"cappwf 0 " << minWidthMs << L" 0 0 0 0";
    auto e = Enum::Make<Enumerator>(args.str());
    e.Initialise(0, {SampleSource(record), ComRef<IUnknown>(static_cast<IEnumEventEx*>(&stream))});
    return ReadAll<EventPkStm>(e.Events().Get());
}

// A symmetric peak of height 10 at tick 50: samples at or below 5 at ticks 40 and 60.
std::vector<float> SinglePeak(float sign = 1.0f)
{
    std::vector<float> v(100, 0.0f);
    for (int32_t t = 40; t <= 60; ++t)
        v[static_cast<size_t>(t)] = sign * (10.0f - 0.5f * static_cast<float>(std::abs(t - 50)));
    return v;
}

TEST(CAPPWF, KeepsAPeakAtTheMinimumWidthAndDropsOneATickNarrower)
{
    for (float sign : {1.0f, -1.0f}) {
        const auto peaks = std::vector<EventBCalcBase>{Peak(50, 10.0 * sign, 30, 0.0f, sign)};
        const auto kept = Filter(SinglePeak(sign), peaks, 20.0);
        ASSERT_EQ(kept.size(), 1u) << "polarity " << sign;
        EXPECT_EQ(kept[0].mTick, 50);
        EXPECT_EQ(kept[0].mKind, EventPkStm::kPeak);
        EXPECT_EQ(kept[0].mValue, 10.0 * sign);
        EXPECT_TRUE(Filter(SinglePeak(sign), peaks, 21.0).empty()) << "polarity " << sign;
    }
    // Zero passes every peak whose crossings were found.
    EXPECT_EQ(Filter(SinglePeak(), {Peak(50, 10.0, 30)}, 0.0).size(), 1u);
}

TEST(CAPPWF, RecordTickFractionAndValue)
{
    auto peak = Peak(50, 10.1, 30);
    peak.mTickFraction = 0.6f;
    const auto kept = Filter(SinglePeak(), {peak}, 20.0);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].mTick, 51);
    EXPECT_FLOAT_EQ(kept[0].mTickFraction, -0.4f);
    EXPECT_EQ(kept[0].mValue, double(10.1f));
}

TEST(CAPPWF, ClosePeaksEndTheSearchAtTheFollowingBaseline)
{
    // Peak A at 50 rises from 5 at tick 40; the signal stays above half height until peak B
    // at 58, whose baseline ends at 55, and falls back to 5 at tick 68. A: 40 to 55 (15
    // ticks); B: from 55, where the scan stands, to 68 (13 ticks).
    std::vector<float> v(120, 0.0f);
    for (int32_t t = 40; t <= 50; ++t)
        v[static_cast<size_t>(t)] = 5.0f + 0.5f * static_cast<float>(t - 40);
    for (int32_t t = 51; t <= 57; ++t)
        v[static_cast<size_t>(t)] = 8.0f;
    for (int32_t t = 58; t <= 68; ++t)
        v[static_cast<size_t>(t)] = 10.0f - 0.5f * static_cast<float>(t - 58);
    const std::vector<EventBCalcBase> peaks = {Peak(50, 10.0, 30), Peak(58, 10.0, 55)};
    struct Case
    {
        double minWidth;
        std::vector<int32_t> kept;
    };
    for (const Case& c : {Case{13, {50, 58}}, Case{14, {50}}, Case{15, {50}}, Case{16, {}}}) {
        std::vector<int32_t> ticks;
        for (const auto& e : Filter(v, peaks, c.minWidth))
            ticks.push_back(e.mTick);
        EXPECT_EQ(ticks, c.kept) << "min width " << c.minWidth;
    }
    // A last peak that never falls back to half height is not delivered.
    std::vector<float> open = v;
    for (size_t t = 59; t < open.size(); ++t)
        open[t] = 9.0f;
    std::vector<int32_t> ticks;
    for (const auto& e : Filter(open, peaks, 1.0))
        ticks.push_back(e.mTick);
    EXPECT_EQ(ticks, (std::vector<int32_t>{50}));
}

TEST(CAPPWF, DefaultsAndTicks)
{
    NX::Enum::CalcCAPPeakWidthFilter::Params p;
    double v = -1.0;
    p.AccessParam(0, &v, true);
    EXPECT_EQ(p.mMinWidthMs, 50.0);
    p.mMinWidthMs = 2.5;
    p.mTickInterval = 0.001;
    p.SetSources(0, nullptr, nullptr);
    EXPECT_EQ(p.mMinWidthTicks, 3);
}

TEST(CAPPWF, ConsistentForwardsBackwardsAndAfterSeeks)
{
    // 300000 ticks with a peak every 1000 ticks, alternately 16 and 24 ticks wide at half
    // height: a filter of 20 ticks keeps every second one.
    const int32_t ticks = 300000;
    std::vector<float> v(static_cast<size_t>(ticks), 0.0f);
    std::vector<EventBCalcBase> peaks;
    std::vector<int32_t> wide;
    for (int32_t k = 0, p = 500; p + 100 < ticks; ++k, p += 1000) {
        const int32_t half = k % 2 ? 12 : 8;
        for (int32_t t = p - half; t <= p + half; ++t)
            v[static_cast<size_t>(t)] =
                10.0f - 5.0f * static_cast<float>(std::abs(t - p)) / static_cast<float>(half);
        peaks.push_back(Peak(p, 10.0, p - 100));
        if (k % 2)
            wide.push_back(p);
    }
    auto stream = ScriptedEventStream::Of(peaks);
    auto record = MakeRecord(v);
    auto e = Enum::Make<Enumerator>(L"cappwf 0 20 0 0 0 0");
    e.Initialise(0, {SampleSource(record), ComRef<IUnknown>(static_cast<IEnumEventEx*>(&stream))});
    std::vector<int32_t> got;
    for (const auto& ev : ReadAll<EventPkStm>(e.Events().Get()))
        got.push_back(ev.mTick);
    EXPECT_EQ(got, wide);
    ExpectConsistentReads<EventPkStm>(e.Events().Get(), e.Calc(),
                                      [](const EventPkStm& ev) { return ev.mTick; });
}

} // namespace
} // namespace EvokedTest
