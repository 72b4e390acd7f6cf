// The area plug-ins (window area, peak area, after-hyperpolarisation area) and the value at
// a time after the stimulus.
#include "engine/CalcAHPArea.h"
#include "engine/CalcArea.h"
#include "engine/CalcPeakArea.h"
#include "engine/CalcValue.h"
#include "engine/tests/PluginHarness.h"

#include <gtest/gtest.h>

namespace PluginTest {
namespace {

// Sample i is i; baseline 2.
struct AreaHarness : Harness
{
    AreaHarness()
    {
        auto& in = state.mInput;
        in.mBaseline = 2.0f;
        in.mStimulusTick = 100;
        in.mStartPercentTick = 150;
        in.mEndPercentTick = 170;
        in.mReturnToBaselineTick = 180;
        params.mAreaStartMs = 0.0;
        params.mAreaEndMs = 10.0;
        samples = Ramp(300, 0.0, 1.0);
    }
    // T x the sum of (i - 2) over [from, to).
    static float Expected(int from, int to)
    {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += i - 2.0;
        return static_cast<float>(0.001 * sum);
    }
    std::vector<float> samples;
};

TEST(CalcAreaTest, WindowFromStartOrStimulus)
{
    struct Case
    {
        int32_t type;
        int from, to;
    };
    for (const Case& c : {Case{0, 150, 160}, Case{3, 100, 110}, Case{4, 100, 110}, Case{1, 150, 160}}) {
        AreaHarness h;
        h.params.mAnalysisType = c.type;
        PluginOf<NX::Enum::CalcArea> plugin;
        EXPECT_FLOAT_EQ(AreaHarness::Expected(c.from, c.to), h.Run(plugin, h.samples).mArea) << c.type;
    }

    AreaHarness h;
    PluginOf<NX::Enum::CalcArea> plugin;
    h.params.mAreaStartMs = 500.0; // beyond the data: nothing summed
    h.params.mAreaEndMs = 600.0;
    EXPECT_EQ(0.0f, h.Run(plugin, h.samples).mArea);
    h.params.mAnalysisType = 3;
    h.state.mInput.mStimulusTick = -1; // no reference
    EXPECT_TRUE(std::isnan(h.Run(plugin, h.samples).mArea));
}

TEST(CalcAreaTest, PeakAndAfterHyperpolarisationAreas)
{
    AreaHarness h;
    PluginOf<NX::Enum::CalcPeakArea> peak;
    EventFCalc out;
    out.mTEnd = 0.17f; // stored before by the widths plug-in
    peak.Begin(h.state, h.params);
    h.Feed(peak, h.samples);
    peak.Store(h.state, h.params, out);
    EXPECT_FLOAT_EQ(AreaHarness::Expected(150, 171), out.mPeakArea);
    out.mTEnd = NX::Enum::NotMeasurable();
    peak.Store(h.state, h.params, out);
    EXPECT_TRUE(std::isnan(out.mPeakArea));

    PluginOf<NX::Enum::CalcAHPArea> ahp;
    EXPECT_FLOAT_EQ(AreaHarness::Expected(170, 180), h.Run(ahp, h.samples).mAHPArea);
    h.state.mInput.mReturnToBaselineTick = -1;
    EXPECT_TRUE(std::isnan(h.Run(ahp, h.samples).mAHPArea));
}

TEST(CalcValueTest, SampleAfterStimulus)
{
    AreaHarness h;
    PluginOf<NX::Enum::CalcValue> plugin;
    h.params.mValueMs = 12.4;
    EXPECT_EQ(112.0f, h.Run(plugin, h.samples).mValueAt);
    h.params.mAnalysisType = 3; // the analysis type does not matter
    EXPECT_EQ(112.0f, h.Run(plugin, h.samples).mValueAt);
    h.params.mValueMs = 1000.0; // beyond the data
    EXPECT_TRUE(std::isnan(h.Run(plugin, h.samples).mValueAt));
    h.params.mValueMs = 5.0;
    h.state.mInput.mStimulusTick = -1;
    EXPECT_TRUE(std::isnan(h.Run(plugin, h.samples).mValueAt));
}

} // namespace
} // namespace PluginTest
