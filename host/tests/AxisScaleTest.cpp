#include "host/dragscale/AxisScale.h"
#include "host/dragscale/DragScaleControl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

const double kAxisNan = std::numeric_limits<double>::quiet_NaN();
const double kAxisInf = std::numeric_limits<double>::infinity();

} // namespace

TEST(AxisScale, RangesAreOrderedClampedAndWidenedOrRefused)
{
    struct Case
    {
        const char* label;
        double lower, upper;
        bool shown;
        double wantLower, wantUpper;
    };
    const Case cases[] = {
        {"plain", 0, 1, true, 0, 1},
        {"reversed", 5, 2, true, 2, 5},
        {"one value", 3, 3, true, 2.7, 3.3},
        {"negative value", -20, -20, true, -22, -18},
        {"zero", 0, 0, true, -1, 1},
        {"beyond the largest", -1e308, 1e308, true, -1e300, 1e300},
        {"not a number", kAxisNan, 1, false, 7, 8},
        {"infinite", -kAxisInf, 0, false, 7, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        double lower = c.shown ? c.lower : 7, upper = c.shown ? c.upper : 8;
        if (!c.shown) {
            double l = c.lower, u = c.upper;
            EXPECT_FALSE(Host::NormaliseAxisRange(l, u));
            EXPECT_TRUE(std::isnan(l) || std::isinf(l) || l == c.lower);
            continue;
        }
        ASSERT_TRUE(Host::NormaliseAxisRange(lower, upper));
        EXPECT_DOUBLE_EQ(c.wantLower, lower);
        EXPECT_DOUBLE_EQ(c.wantUpper, upper);
    }
}

TEST(AxisScale, SpansBelowWhatDoublesResolveAreWidenedSoThatTheMapStaysFinite)
{
    for (const double v : {1.0, 1e9, -3e-12, 1e-310}) {
        SCOPED_TRACE(v);
        double lower = v, upper = std::nextafter(v, kAxisInf);
        ASSERT_TRUE(Host::NormaliseAxisRange(lower, upper));
        EXPECT_LT(lower, upper);
        EXPECT_LE(lower, v);
        EXPECT_GE(upper, v);
        const Host::AxisMap map = Host::MapAxis(lower, upper, 1000, false);
        EXPECT_TRUE(std::isfinite(map.scale));
        EXPECT_GT(map.scale, 0);
        EXPECT_EQ(0, Host::AxisPixel(map, lower));
        EXPECT_EQ(999, Host::AxisPixel(map, upper));
    }
}

TEST(AxisScale, MapPutsLowerAndUpperOnTheEndPixels)
{
    const Host::AxisMap x = Host::MapAxis(0, 10, 101, false);
    EXPECT_DOUBLE_EQ(10, x.scale);
    EXPECT_DOUBLE_EQ(0, x.offset);
    EXPECT_EQ(0, Host::AxisPixel(x, 0));
    EXPECT_EQ(100, Host::AxisPixel(x, 10));

    const Host::AxisMap y = Host::MapAxis(-1, 1, 201, true);
    EXPECT_DOUBLE_EQ(-100, y.scale);
    EXPECT_DOUBLE_EQ(-1, y.offset);
    EXPECT_EQ(0, Host::AxisPixel(y, 1)) << "upper at the top";
    EXPECT_EQ(200, Host::AxisPixel(y, -1));
    EXPECT_EQ(100, Host::AxisPixel(y, 0));

    EXPECT_EQ(0, Host::MapAxis(0, 1, 1, false).scale) << "a single pixel has no scale";
    EXPECT_EQ(0, Host::MapAxis(0, 1, 0, true).scale);
    EXPECT_EQ(1000000000, Host::AxisPixel(x, 1e300)) << "kept within int";
    EXPECT_EQ(0, Host::AxisPixel(x, kAxisNan));
}

TEST(AxisScale, TicksAreOneTwoOrFiveTimesAPowerOfTenInsideTheRange)
{
    struct Case
    {
        const char* label;
        double lower, upper;
        int pixels;
        double first, step;
        int count;
    };
    const Case cases[] = {
        {"unit range", 0, 1, 601, 0, 0.1, 11},
        {"around zero", -0.35, 0.35, 301, -0.2, 0.2, 3},
        {"millivolts", -0.08, 0.04, 601, -0.08, 0.02, 7},
        {"millivolts on a short axis", -0.08, 0.04, 301, -0.05, 0.05, 2},
        {"no round value at the first step", 1003, 1047, 121, 1020, 20, 2},
        {"too short for two ticks", 1003, 1047, 40, 0, 0, 0},
        {"picoamperes", 1e-12, 2e-12, 601, 1e-12, 1e-13, 11},
        {"huge", -1e300, 1e300, 601, -1e300, 2e299, 11},
        {"short axis", 0, 1, 30, 0, 1, 2},
        {"single pixel", 0, 1, 1, 0, 0, 0},
        {"empty range", 1, 1, 600, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Host::AxisTicks ticks = Host::ChooseAxisTicks(c.lower, c.upper, c.pixels, 60);
        EXPECT_EQ(c.count, ticks.count);
        if (c.count == 0)
            continue;
        EXPECT_NEAR(c.step, ticks.step, std::fabs(c.step) * 1e-12);
        EXPECT_NEAR(c.first, ticks.first, std::fabs(c.step) * 1e-9);
        EXPECT_GE(ticks.Value(0), c.lower - std::fabs(c.step) * 1e-9);
        EXPECT_LE(ticks.Value(ticks.count - 1), c.upper + std::fabs(c.step) * 1e-9);
    }
    const Host::AxisTicks around = Host::ChooseAxisTicks(-0.3, 0.3, 601, 60);
    bool zero = false;
    for (int i = 0; i < around.count; ++i)
        zero = zero || around.Value(i) == 0.0;
    EXPECT_TRUE(zero) << "the tick at zero is exactly 0, not a rounding residue";
}

TEST(AxisScale, MinorTicksFallBetweenAndBesideTheLabelledOnes)
{
    struct Case
    {
        const char* label;
        double lower, upper;
        int pixels, spacing;
        int majors, minors;
        double firstValue; // the lowest mark
        bool firstMajor;
    };
    const Case cases[] = {
        {"fifths of 0.1", 0, 1, 601, 60, 11, 40, 0, true},
        {"quarters of 0.02", -0.08, 0.04, 601, 60, 7, 18, -0.08, true},
        {"fifths of 10, also outside the labels", 1, 24, 101, 60, 2, 10, 2, false},
        {"halves when fifths crowd", 0, 1, 21, 20, 2, 1, 0, true},
        {"no minors when halves crowd", 0, 1, 9, 8, 2, 0, 0, true},
        {"no ticks, no marks", 1003, 1047, 40, 60, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Host::AxisTicks ticks = Host::ChooseAxisTicks(c.lower, c.upper, c.pixels, c.spacing);
        const std::vector<Host::AxisMark> marks = Host::AxisMarks(ticks, c.lower, c.upper, c.pixels, 5);
        int majors = 0, minors = 0;
        for (size_t i = 0; i < marks.size(); ++i) {
            (marks[i].major ? majors : minors)++;
            EXPECT_GE(marks[i].value, c.lower - 1e-9);
            EXPECT_LE(marks[i].value, c.upper + 1e-9);
            if (i > 0) {
                EXPECT_LT(marks[i - 1].value, marks[i].value);
            }
        }
        EXPECT_EQ(c.majors, majors);
        EXPECT_EQ(c.minors, minors);
        if (marks.empty())
            continue;
        EXPECT_NEAR(c.firstValue, marks.front().value, 1e-9);
        EXPECT_EQ(c.firstMajor, marks.front().major);
    }
}

TEST(AxisScale, LabelsShowTheDigitsTheStepNeeds)
{
    struct Case
    {
        double value, step;
        const wchar_t* text;
    };
    const Case cases[] = {
        {0.2, 0.1, L"0.2"},       {-0.2, 0.1, L"-0.2"},        {0.0, 0.1, L"0"},
        {1000, 500, L"1000"},     {0.04, 0.02, L"0.04"},       {2.5e-7, 5e-8, L"2.5e-07"},
        {1.5e7, 5e6, L"1.5e+07"}, {1e300, 2e299, L"1.0e+300"}, {kAxisNan, 1, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(std::wstring(c.text), Host::AxisTickLabel(c.value, c.step));
    }
}

TEST(DragScaleControlTicks, LabelledTicksAreMajorAndTheOnesBetweenMinor)
{
    // 0..1 down 201 rows: labels every 0.2 (40 rows), minors every 0.05 (10 rows).
    const auto control = ComRef<Host::DragScaleControl>::Adopt(new Host::DragScaleControl(0, 0));
    const RECT bounds{0, 0, 40, 201};
    const double range[2] = {1.0, 0.0};
    ASSERT_EQ(S_OK, control->SetBounds(&bounds));
    ASSERT_EQ(S_OK, control->SetRange(range));
    int count = 0;
    ASSERT_EQ(S_OK, control->GetTickCount(&count));
    ASSERT_EQ(21, count);
    std::vector<DragScaleTick> ticks(static_cast<size_t>(count));
    int written = 0;
    ASSERT_EQ(S_OK, control->GetTicks(count, ticks.data(), &written));
    ASSERT_EQ(count, written);
    int majors = 0;
    for (const DragScaleTick& tick : ticks) {
        SCOPED_TRACE(tick.position);
        EXPECT_EQ(0, tick.position % 10);
        EXPECT_EQ(tick.position % 40 == 0 ? 2 : 1, tick.kind);
        majors += tick.kind == 2;
    }
    EXPECT_EQ(6, majors);
}

TEST(DragScaleControlTicks, UnitsPairTurnsShownValuesIntoValuesAsFactorTimesShownPlusOffset)
{
    // 0..4 mV (in V) down 201 rows: 50 rows per millivolt.
    struct Case
    {
        const char* label;
        double factor, offset, upper;
        std::vector<int> majorRows;
        double stepRows;
    };
    const Case cases[] = {
        {"millivolts", 1e-3, 0, 0.004, {200, 150, 100, 50, 0}, -50},
        {"millivolts shifted by 0.2", 1e-3, 0.2, 0.004, {190, 140, 90, 40}, -50},
        {"microvolts shifted back by 500", 1e-6, -500, 0.001, {180, 140, 100, 60, 20}, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto control = ComRef<Host::DragScaleControl>::Adopt(new Host::DragScaleControl(0, 0));
        const RECT bounds{0, 0, 40, 201};
        const double range[2] = {c.upper, 0.0};
        const double pair[2] = {c.factor, c.offset};
        ASSERT_EQ(S_OK, control->SetBounds(&bounds));
        ASSERT_EQ(S_OK, control->SetRange(range));
        ASSERT_EQ(S_OK, control->SetUnits(pair, nullptr));
        std::vector<DragScaleTick> ticks(64);
        int written = 0;
        ASSERT_EQ(S_OK, control->GetTicks(64, ticks.data(), &written));
        std::vector<int> majors;
        for (int i = 0; i < written; ++i)
            if (ticks[static_cast<size_t>(i)].kind == 2)
                majors.push_back(ticks[static_cast<size_t>(i)].position);
        EXPECT_EQ(c.majorRows, majors);
        int info = 0;
        double start = 0, step = 0;
        ASSERT_EQ(S_OK, control->GetTickSpacing(&info, &start, &step));
        EXPECT_NEAR(c.stepRows, step, 1e-9);
    }
}
