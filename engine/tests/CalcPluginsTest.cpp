// The nine measurement plug-ins of the bulk stage together, over a peak that points up
// (polarity +1) and over its mirror image (polarity -1): each measures the mirror image as the
// mirror of what it measures on the peak.
#include "engine/tests/PluginHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace PluginTest {
namespace {

// At 1 ms per tick: baseline 0, a rise of 5 a tick from tick 40 to 100 at tick 60, a fall of 5
// a tick to -10 at 82, and the recovery -10 exp(-(t - 82) / 10) back to the baseline.
std::vector<float> Peak(float sign)
{
    std::vector<float> v(160, 0.0f);
    for (int32_t t = 40; t < 160; ++t) {
        double x = 0.0;
        if (t <= 60)
            x = 5.0 * (t - 40);
        else if (t <= 82)
            x = 100.0 - 5.0 * (t - 60);
        else
            x = -10.0 * std::exp(-(t - 82) / 10.0);
        v[static_cast<size_t>(t)] = static_cast<float>(sign * x);
    }
    return v;
}

// Every plug-in of the bulk stage's State over the samples (those of Peak(sign) when none are
// given), for the peak of the given sign; one by one, or in blocks of the given sizes.
EventFCalc MeasureAll(float sign, std::vector<float> samples = {},
                      const std::vector<int32_t>* blocks = nullptr)
{
    Harness h;
    BulkParams& p = h.params;
    p.mAreaEndMs = 20.0;
    p.mSlopeEndMs = 10.0;
    p.mValueMs = 25.0;
    p.mMaxNegSlopeStartMs = 0;
    p.mMaxNegSlopeSmoothMs = 5.0;
    auto& in = h.state.mInput;
    in.mTick = 60;
    in.mValue = 100.0 * sign;
    in.mMaxValue = 100.0f * sign;
    in.mPolarity = sign;
    in.mStimulusTick = 30;
    in.mStartPercentTick = 40;
    in.mEndPercentTick = 80;
    in.mTauStartTick = 82;
    in.mTauEndTick = 120;
    in.mReturnToBaselineTick = 140;
    if (samples.empty())
        samples = Peak(sign);
    for (const auto& plugin : h.state.mPlugins)
        plugin->Begin(h.state, p);
    for (const auto& plugin : h.state.mPlugins) {
        if (blocks)
            h.FeedBlocks(*plugin, samples, *blocks);
        else
            h.Feed(*plugin, samples);
    }
    EventFCalc out;
    for (const auto& plugin : h.state.mPlugins)
        plugin->Store(h.state, p, out);
    return out;
}

TEST(CalcPlugins, MeasureAPeakThatPointsDownAsTheMirrorOfOneThatPointsUp)
{
    const EventFCalc up = MeasureAll(1.0f);
    const EventFCalc down = MeasureAll(-1.0f);
    auto same = [](float a, float b) { return std::fabs(a - b) <= 1e-4f * std::max(1.0f, std::fabs(a)); };
    struct Row
    {
        const char* what;
        std::function<float(const EventFCalc&)> measure;
        std::function<float(const EventFCalc&)> mirrored; // what the peak that points down gives
    };
    auto id = [](int i) { return [i](const EventFCalc& e) { return e.GetValue(i); }; };
    auto negated = [](int i) { return [i](const EventFCalc& e) { return -e.GetValue(i); }; };
    std::vector<Row> rows = {
        {"Area", id(10), negated(10)},
        {"Slope", id(48), negated(48)},
        {"slope intercept", [](const EventFCalc& e) { return e.mSlopeIntercept; },
         [](const EventFCalc& e) { return -e.mSlopeIntercept; }},
        {"Value", id(46), negated(46)},
        {"Tau", id(33), id(33)},
        {"Tau fit A", [](const EventFCalc& e) { return e.mTauA; },
         [](const EventFCalc& e) { return -e.mTauA; }},
        {"Tau fit B", [](const EventFCalc& e) { return e.mTauB; },
         [](const EventFCalc& e) { return -e.mTauB; }},
        {"MaxSlope", id(11), negated(12)},
        {"MinSlope", id(12), negated(11)},
        {"TMaxSlope", id(13), id(14)},
        {"TMinSlope", id(14), id(13)},
        {"AMaxSlope", id(15), negated(16)},
        {"AMinSlope", id(16), negated(15)},
        {"PeakArea", id(56), negated(56)},
        {"AHPArea", id(54), negated(54)},
        {"MaxNegSlope", id(52), negated(52)}, // over the linear fall only
        {"50 % crossings",
         [](const EventFCalc& e) { return float(e.mHalfLevelFirstTick * 1000 + e.mHalfLevelLastTick); },
         [](const EventFCalc& e) { return float(e.mHalfLevelFirstTick * 1000 + e.mHalfLevelLastTick); }},
    };
    for (int i : {0, 9, 43, 53, 55, 57})
        rows.push_back({"time or width", id(i), id(i)});
    for (int i = 23; i <= 31; ++i)
        rows.push_back({"WidthN", id(i), id(i)});
    for (int i = 34; i <= 42; ++i)
        rows.push_back({"APDN", id(i), id(i)});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_TRUE(std::isfinite(r.measure(up))) << "measured on the peak that points up";
        EXPECT_TRUE(same(r.measure(up), r.mirrored(down)))
            << r.measure(up) << " up, " << r.mirrored(down) << " down";
    }
}

// The stage hands its plug-ins the samples a block of the host's buffer at a time: blocks of
// any size record, bit for bit, what the samples one by one record. Also where windows tie
// (samples on a coarse grid give equal slopes, where the first must win) and past a NaN sample.
TEST(CalcPlugins, MeasureInBlocksOfAnySizeAsSampleBySample)
{
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.7f);
    auto bits = [](float f) {
        uint32_t u = 0;
        std::memcpy(&u, &f, sizeof u);
        return u;
    };
    enum class Kind { Noisy, Coarse, WithNaN };
    for (const Kind kind : {Kind::Noisy, Kind::Coarse, Kind::WithNaN})
        for (const float sign : {1.0f, -1.0f}) {
            std::vector<float> samples = Peak(sign);
            for (float& v : samples) {
                v += noise(random);
                if (kind == Kind::Coarse)
                    v = 4.0f * std::round(v / 4.0f);
            }
            if (kind == Kind::WithNaN)
                samples[52] = std::numeric_limits<float>::quiet_NaN();
            const EventFCalc one = MeasureAll(sign, samples);
            for (int round = 0; round < 20; ++round) {
                std::vector<int32_t> blocks;
                for (size_t covered = 0; covered < samples.size();) {
                    blocks.push_back(1 + static_cast<int32_t>(random() % (round < 10 ? 8 : 70)));
                    covered += static_cast<size_t>(blocks.back());
                }
                const EventFCalc inBlocks = MeasureAll(sign, samples, &blocks);
                for (int id = 0; id < 64; ++id)
                    EXPECT_EQ(bits(one.GetValue(id)), bits(inBlocks.GetValue(id)))
                        << "parameter " << id << ", sign " << sign << ", round " << round << ", kind "
                        << static_cast<int>(kind);
                EXPECT_EQ(bits(one.mTauA), bits(inBlocks.mTauA));
                EXPECT_EQ(bits(one.mTauB), bits(inBlocks.mTauB));
                EXPECT_EQ(bits(one.mSlopeIntercept), bits(inBlocks.mSlopeIntercept));
            }
        }
}

} // namespace
} // namespace PluginTest
