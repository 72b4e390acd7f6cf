// The slope plug-ins: the least-squares slope over a window, the sliding five-point maximum
// and minimum slopes against a direct least-squares reference, and the steepest fall over
// consecutive windows.
#include "engine/CalcMaxNegSlope.h"
#include "engine/CalcMinMaxSlope.h"
#include "engine/CalcSlope.h"
#include "engine/tests/PluginHarness.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace PluginTest {
namespace {

using NX::Enum::IsUnsetFloat;

// Least-squares slope of y[from .. from + n) per sample, from the centred sums.
double ReferenceSlope(const std::vector<float>& y, size_t from, size_t n)
{
    double mx = 0.0, my = 0.0;
    for (size_t j = 0; j < n; ++j) {
        mx += static_cast<double>(j);
        my += y[from + j];
    }
    mx /= static_cast<double>(n);
    my /= static_cast<double>(n);
    double sxy = 0.0, sxx = 0.0;
    for (size_t j = 0; j < n; ++j) {
        sxy += (static_cast<double>(j) - mx) * (y[from + j] - my);
        sxx += (static_cast<double>(j) - mx) * (static_cast<double>(j) - mx);
    }
    return sxy / sxx;
}

// A deterministic rough signal.
std::vector<float> Rough(size_t n, uint32_t seed)
{
    std::vector<float> v(n);
    uint32_t x = seed;
    double level = 0.0;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1664525u + 1013904223u;
        level += (static_cast<double>(x >> 8) / 16777216.0 - 0.5) * 10.0;
        v[i] = static_cast<float>(level);
    }
    return v;
}

TEST(CalcSlopeTest, FitsLineOverWindowFromStartOrStimulus)
{
    struct Case
    {
        int32_t analysisType;
        double startMs, endMs;
        int32_t firstTick, samples; // the window the slope must cover
    };
    // Start height-percent tick 40, stimulus 20; 1 ms per tick.
    const Case cases[] = {
        {0, 0.0, 9.0, 40, 10},  {3, 0.0, 9.0, 20, 10},
        {4, 5.0, 14.0, 25, 10}, {0, 3.0, 3.0, 43, 2}, // equal bounds still give two samples
        {1, 5.0, 2.0, 45, 2},
    };
    // y = 0.5 t^2: the slope of any window tells where it lies and how long it is.
    std::vector<float> y(200);
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = static_cast<float>(0.5 * static_cast<double>(i * i));
    for (const Case& c : cases) {
        Harness h;
        h.state.mInput.mStartPercentTick = 40;
        h.state.mInput.mStimulusTick = 20;
        h.params.mAnalysisType = c.analysisType;
        h.params.mSlopeStartMs = c.startMs;
        h.params.mSlopeEndMs = c.endMs;
        PluginOf<NX::Enum::CalcSlope> plugin;
        const EventFCalc out = h.Run(plugin, y);
        SCOPED_TRACE(c.firstTick);
        EXPECT_EQ(c.samples, plugin.GetSums().mN);
        const double expected =
            ReferenceSlope(y, static_cast<size_t>(c.firstTick), static_cast<size_t>(c.samples)) / 0.001;
        EXPECT_NEAR(expected, out.mSlope, std::fabs(expected) * 1e-6);
        // The intercept is the fitted line one sample before the window.
        const double mean = (c.firstTick + (c.samples - 1) * 0.5);
        double my = 0.0;
        for (int32_t j = 0; j < c.samples; ++j)
            my += y[static_cast<size_t>(c.firstTick + j)];
        my /= c.samples;
        const double atBefore = my - expected * 0.001 * (mean - (c.firstTick - 1));
        EXPECT_NEAR(atBefore, out.mSlopeIntercept, std::fabs(atBefore) * 1e-5 + 1e-3);
    }
}

TEST(CalcSlopeTest, ConstantGivesZeroSlopeAndMissingReferenceLeavesSlopeUnset)
{
    Harness h;
    h.state.mInput.mStartPercentTick = 10;
    h.params.mSlopeStartMs = 0.0;
    h.params.mSlopeEndMs = 5.0;
    PluginOf<NX::Enum::CalcSlope> plugin;
    EventFCalc out = h.Run(plugin, std::vector<float>(50, 3.25f));
    EXPECT_FLOAT_EQ(0.0f, out.mSlope);
    EXPECT_FLOAT_EQ(3.25f, out.mSlopeIntercept);

    h.state.mInput.mStartPercentTick = -1;
    out = h.Run(plugin, std::vector<float>(50, 3.25f));
    EXPECT_TRUE(IsUnsetFloat(out.mSlope));

    // A window beyond the data has no samples: no line, not measurable.
    h.state.mInput.mStartPercentTick = 100;
    out = h.Run(plugin, std::vector<float>(50, 3.25f));
    EXPECT_TRUE(std::isnan(out.mSlope));
    EXPECT_FALSE(IsUnsetFloat(out.mSlope));
}

TEST(CalcMinMaxSlopeTest, MatchesLeastSquaresReferenceOfEveryWindow)
{
    for (int32_t window : {5, 2, 7}) {
        for (uint32_t seed : {1u, 7u, 99u}) {
            const std::vector<float> y = Rough(300, seed);
            Harness h;
            h.params.mSlopeWindow = window;
            h.state.mInput.mStartPercentTick = 30;
            h.state.mInput.mEndPercentTick = 250;
            PluginOf<NX::Enum::CalcMinMaxSlope> plugin;
            const EventFCalc out = h.Run(plugin, y);

            // Windows ending at 30 + window - 1 .. 249; slopes within 1e-5 of each other tie
            // and keep the earlier one.
            auto beats = [](double a, double b) {
                return a - b > 1e-5 * std::max(std::fabs(a), std::fabs(b));
            };
            double best = 0.0, worst = 0.0;
            int32_t bestEnd = -1, worstEnd = -1;
            for (int32_t e = 30 + window - 1; e < 250; ++e) {
                const double s =
                    ReferenceSlope(y, static_cast<size_t>(e - window + 1), static_cast<size_t>(window)) /
                    0.001;
                if (bestEnd < 0 || beats(s, best))
                    best = s, bestEnd = e;
                if (worstEnd < 0 || beats(worst, s))
                    worst = s, worstEnd = e;
            }
            SCOPED_TRACE(testing::Message() << "window " << window << " seed " << seed);
            EXPECT_NEAR(best, out.mMaxSlope, std::fabs(best) * 1e-6);
            EXPECT_NEAR(worst, out.mMinSlope, std::fabs(worst) * 1e-6);
            const int32_t maxMiddle = bestEnd - window / 2, minMiddle = worstEnd - window / 2;
            EXPECT_EQ(maxMiddle, plugin.GetMax().mTick);
            EXPECT_EQ(minMiddle, plugin.GetMin().mTick);
            EXPECT_FLOAT_EQ(static_cast<float>((maxMiddle - 30) * 0.001), out.mTMaxSlope);
            EXPECT_FLOAT_EQ(static_cast<float>((minMiddle - 30) * 0.001), out.mTMinSlope);
            if (window % 2 == 1) {
                EXPECT_EQ(y[static_cast<size_t>(maxMiddle)], out.mAMaxSlope);
                EXPECT_EQ(y[static_cast<size_t>(minMiddle)], out.mAMinSlope);
            }
        }
    }
}

TEST(CalcMinMaxSlopeTest, EqualSlopesGiveTheSamePointInEveryUnit)
{
    // Two rises of the same slope, the second from a higher level: in SI floats their windows'
    // slopes round apart by a part in 1e7 or so, one way in mV and another in pA. The first
    // window of the first rise is the point of largest (and, turned over, smallest) slope.
    std::vector<double> written(120, 0.0);
    for (size_t i = 0; i < written.size(); ++i) {
        const double k = static_cast<double>(i);
        written[i] = i < 20   ? 0.0
                     : i < 40 ? 3.7 * (k - 20)
                     : i < 60 ? 74.0
                     : i < 80 ? 74.0 + 3.7 * (k - 60)
                              : 148.0;
    }
    for (const double toSi : {1.0, 1e-3, 1e-6, 1e-9, 1e-12, 1e-15}) {
        for (const double sign : {1.0, -1.0}) {
            std::vector<float> y(written.size());
            for (size_t i = 0; i < y.size(); ++i)
                y[i] = static_cast<float>(sign * written[i] * toSi);
            Harness h;
            h.params.mSlopeWindow = 5;
            h.state.mInput.mStartPercentTick = 10;
            h.state.mInput.mEndPercentTick = 110;
            for (const bool blocks : {false, true}) {
                SCOPED_TRACE(testing::Message() << "x " << toSi << (sign < 0 ? " falling" : "")
                                                << (blocks ? " in blocks" : " one by one"));
                PluginOf<NX::Enum::CalcMinMaxSlope> plugin;
                plugin.Begin(h.state, h.params);
                if (blocks)
                    h.FeedBlocks(plugin, y, {37, 64, 19});
                else
                    h.Feed(plugin, y);
                // The window of samples 20 to 24, whose middle is 22.
                EXPECT_EQ(22, (sign > 0 ? plugin.GetMax() : plugin.GetMin()).mTick);
            }
        }
    }
}

TEST(CalcMinMaxSlopeTest, RampGivesItsSlopeAndShortPeakIsNotMeasurable)
{
    Harness h;
    h.state.mInput.mStartPercentTick = 0;
    h.state.mInput.mEndPercentTick = 100;
    PluginOf<NX::Enum::CalcMinMaxSlope> plugin;
    EventFCalc out = h.Run(plugin, Ramp(120, -5.0, 0.25));
    EXPECT_NEAR(250.0, out.mMaxSlope, 1e-3);
    EXPECT_NEAR(250.0, out.mMinSlope, 1e-3);

    h.state.mInput.mEndPercentTick = 4; // fewer samples than one window
    out = h.Run(plugin, Ramp(120, -5.0, 0.25));
    for (float f :
         {out.mMaxSlope, out.mMinSlope, out.mTMaxSlope, out.mTMinSlope, out.mAMaxSlope, out.mAMinSlope})
        EXPECT_TRUE(std::isnan(f) && !IsUnsetFloat(f));
}

TEST(CalcMinMaxSlopeTest, CloneInMidWindowContinuesExactly)
{
    const std::vector<float> y = Rough(200, 5);
    Harness h;
    h.state.mInput.mStartPercentTick = 10;
    h.state.mInput.mEndPercentTick = 190;
    PluginOf<NX::Enum::CalcMinMaxSlope> whole;
    const EventFCalc expected = h.Run(whole, y);

    for (size_t cut : {12u, 13u, 57u}) {
        PluginOf<NX::Enum::CalcMinMaxSlope> first;
        first.Begin(h.state, h.params);
        h.Feed(first, y, 0, cut);
        auto copy = first.Clone();
        first.AddSample(h.state, h.params, CalcSample{-5, 1e6f}); // the original goes astray
        h.Feed(*copy, y, cut);
        EventFCalc out;
        copy->Store(h.state, h.params, out);
        EXPECT_EQ(expected.mMaxSlope, out.mMaxSlope) << cut;
        EXPECT_EQ(expected.mMinSlope, out.mMinSlope) << cut;
        EXPECT_EQ(expected.mTMaxSlope, out.mTMaxSlope) << cut;
    }
}

TEST(CalcMaxNegSlopeTest, TakesSteepestOfConsecutiveWindows)
{
    // Peak at tick 10; the range starts 2 ms after it and ends at tick 22: samples 12 to 21,
    // two windows of five (12-16 and 17-21).
    std::vector<float> y(40, 0.0f);
    for (int32_t t = 12; t < 22; ++t)
        y[static_cast<size_t>(t)] = static_cast<float>(100.0 * std::exp(-(t - 12) / 3.0));
    Harness h;
    auto& in = h.state.mInput;
    in.mTick = 10;
    in.mValue = 100.0;
    in.mStartPercentTick = 5;
    in.mEndPercentTick = 22;
    h.params.mMaxNegSlopeStartMs = 2;
    h.params.mMaxNegSlopeSmoothMs = 5.0;
    PluginOf<NX::Enum::CalcMaxNegSlope> plugin;
    EventFCalc out = h.Run(plugin, y);
    const double first = -ReferenceSlope(y, 12, 5) / 0.001;
    const double second = -ReferenceSlope(y, 17, 5) / 0.001;
    EXPECT_FLOAT_EQ(static_cast<float>(std::max(first, second)), out.mMaxNegSlope);

    // A smoothing shorter than three samples uses three: windows 12-14, 15-17, 18-20.
    h.params.mMaxNegSlopeSmoothMs = 1.0;
    out = h.Run(plugin, y);
    double best = -1e300;
    for (size_t s : {12u, 15u, 18u})
        best = std::max(best, -ReferenceSlope(y, s, 3) / 0.001);
    EXPECT_FLOAT_EQ(static_cast<float>(best), out.mMaxNegSlope);

    // No complete window, or no peak value: not measurable.
    h.params.mMaxNegSlopeSmoothMs = 20.0;
    EXPECT_TRUE(std::isnan(h.Run(plugin, y).mMaxNegSlope));
    h.params.mMaxNegSlopeSmoothMs = 5.0;
    in.mValue = NX::Enum::StimulusOnlyValue();
    EXPECT_TRUE(std::isnan(h.Run(plugin, y).mMaxNegSlope));
}

} // namespace
} // namespace PluginTest
