// Tick steps for a horizontal scale, label alignment with and without text metrics, and the
// walk over the minor ticks with the label texts of each kind of time.
#include "base/LocaleInfo.h"
#include "base/tests/FakeLocaleSource.h"
#include "platform/owl/UniqueHandle.h"
#include "traceplot/TimeTickPlan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

using DrevikDraw::TimeTickPlan;

namespace {

// 96 pixels per inch over 25.4 mm per inch, rounded; three millimetres come to 11.3 pixels at this
// density.
constexpr double kPixelsPerMm96 = 3.7795;
// Marks a record without a second part. NaN spreads through any sum, so the label times expected
// below also show that it is left out of the arithmetic.
const double kNoTime = std::numeric_limits<double>::quiet_NaN();

// The step is in seconds from one long tick to the next, minorPerStep divides it into minor ticks,
// and stepsPerLabel is the number of steps between two labels.
struct StepCase
{
    const char* name;
    double secondsPerPixel;
    double pixelsPerMm;
    int labelWidth;
    double step;
    int minorPerStep;
    int stepsPerLabel;
};

// The quotients by 68 make 68 pixels span the time a case is about: 900.0 / 68 seconds per pixel
// gives the 900 s in its name. In the first case 68 pixels cover 6.8 s and the step is 10 s. With
// wide labels the same step is 100 pixels, too little for 150, so labels stand two steps apart.
TEST(TimeTickPlanTest, ChooseStepFollowsTheSeriesOfSecondsMinutesHoursAndDays)
{
    const StepCase cases[] = {
        {"tenth of a second per pixel", 0.1, kPixelsPerMm96, 60, 10, 5, 1},
        {"ten seconds per pixel: twenty minutes", 10, kPixelsPerMm96, 60, 1200, 4, 1},
        {"hundredth of a second per pixel", 0.01, kPixelsPerMm96, 60, 1, 5, 1},
        {"d of 900 s: one hour in sixths", 900.0 / 68, kPixelsPerMm96, 60, 3600, 6, 1},
        {"d just under 3601 s: one hour", 3600.9 / 68, kPixelsPerMm96, 60, 3600, 6, 1},
        {"a minute in sixths", 40.0 / 68, kPixelsPerMm96, 60, 60, 6, 1},
        {"six hours", 5 * 3600.0 / 68, kPixelsPerMm96, 60, 6 * 3600, 6, 1},
        {"one day", 70000.0 / 68, kPixelsPerMm96, 60, 86400, 6, 1},
        {"two days", 1.4 * 86400.0 / 68, kPixelsPerMm96, 60, 2 * 86400, 4, 1},
        {"wide labels span two steps", 0.1, kPixelsPerMm96, 150, 10, 5, 2},
        {"a millisecond scale", 0.001, kPixelsPerMm96, 60, 0.1, 5, 1},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        TimeTickPlan plan;
        plan.ChooseStep(c.secondsPerPixel, c.pixelsPerMm, c.labelWidth);
        EXPECT_EQ(plan.minorPerStep, c.minorPerStep);
        EXPECT_EQ(plan.stepsPerLabel, c.stepsPerLabel);
        // The tolerance grows with the step, so a step of 0.1 s and one of two days are held to
        // the same relative precision.
        EXPECT_NEAR(plan.labelInterval, c.step * c.stepsPerLabel, 1e-9 * c.step);
        // minorSpacing is in pixels: a 10 s step at 0.1 s per pixel is 100 pixels, shared by five
        // minor ticks of 20 pixels each.
        EXPECT_NEAR(plan.minorSpacing * plan.minorPerStep, c.step / c.secondsPerPixel, 1e-6);
    }
}

TEST(TimeTickPlanTest, MinorTicksCloserThanThreeMillimetresBecomeTwo)
{
    // 11 pixels are 3 mm at 96 pixels per inch.
    EXPECT_EQ(TimeTickPlan::MinorTicksPerStep(66, 6, 11), 6);
    // 65 / 6 is 10.8 pixels, just under the limit of 11, so the step is only halved; 66 / 6 and 44
    // / 4 are exactly 11 and keep their division.
    EXPECT_EQ(TimeTickPlan::MinorTicksPerStep(65, 6, 11), 2);
    EXPECT_EQ(TimeTickPlan::MinorTicksPerStep(54, 5, 11), 2);
    EXPECT_EQ(TimeTickPlan::MinorTicksPerStep(44, 4, 11), 4);
}

PixMapTimeInfo RecordAt(double start, double secondPart = kNoTime, const double* reference = nullptr)
{
    // Value-initialised, so fields not set here are zero. The reference pointer is stored as it
    // is, so the caller's array has to outlive the use of the record.
    PixMapTimeInfo info{};
    info.startTime = start;
    info.secondPart = secondPart;
    info.reference = reference;
    info.positionTimeOffset = 0;
    return info;
}

// The labels met over the first ticks, with the index of each labelled tick.
std::vector<std::pair<int, std::wstring>> Walk(TimeTickPlan& plan, int ticks,
                                               std::vector<bool>* longs = nullptr)
{
    std::vector<std::pair<int, std::wstring>> labels;
    // NextLabel takes no index: the plan itself moves on by one minor tick per call and i only
    // counts along, so a walk needs a freshly aligned plan.
    for (int i = 0; i < ticks; ++i) {
        KVT::String text;
        bool isLong = false;
        plan.NextLabel(text, isLong);
        if (longs)
            longs->push_back(isLong);
        if (text.Length() > 0) {
            EXPECT_TRUE(isLong) << "a label sits on a long tick";
            labels.emplace_back(i, text.ToWString());
        }
    }
    return labels;
}

struct TimeTickPlanWalk : ::testing::Test
{
    // Declared before twelveHour, which is constructed from it.
    FakeLocaleSource twelveHourSource = FakeLocaleSource::DecimalPoint();
    LocaleInfo twelveHour{twelveHourSource, LocaleInfo::Install::No};

    // The plan is given the address of the fixture's locale, so it is for use within the test. The
    // step is chosen here; the test then calls Align, and Walk after that.
    TimeTickPlan Plan(uint32_t mode, double secondsPerPixel = 0.1)
    {
        TimeTickPlan plan;
        plan.SetLocale(&twelveHour);
        plan.mode = mode;
        plan.ChooseStep(secondsPerPixel, kPixelsPerMm96, 60);
        return plan;
    }
};

TEST_F(TimeTickPlanWalk, RecordTimeLabelsEveryStepFromTheNextMultiple)
{
    TimeTickPlan plan = Plan(TimeTickPlan::kKindRecordTime);
    plan.Align(3.0, RecordAt(1000), 0.1, nullptr);
    EXPECT_DOUBLE_EQ(plan.firstLabelTime, 10);
    // Ten seconds at 0.1 s per pixel, counted from the record's start and not from the left edge
    // at 3 s, which would give 70.
    EXPECT_DOUBLE_EQ(plan.firstLabelX, 100);
    EXPECT_EQ(plan.firstTickIndex, 4); // 7 s before the label at 2 s per minor tick, rounded
    std::vector<bool> longs;
    const auto labels = Walk(plan, 31, &longs);
    // The 31 ticks end at index 30, so labels fall on 4, 9, 14, 19, 24 and 29, five minor ticks
    // apart.
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[0], (std::pair<int, std::wstring>{4, L"10"}));
    EXPECT_EQ(labels[1].first, 9);
    EXPECT_EQ(labels[4].second, L"50");
    EXPECT_EQ(labels[5].second, L"1:00");
    EXPECT_EQ(std::count(longs.begin(), longs.end(), true), 6);
}

TEST_F(TimeTickPlanWalk, RelativeTimeCountsFromTheReference)
{
    const double reference[2] = {990.0, 0.0};
    TimeTickPlan plan = Plan(TimeTickPlan::kKindRelative);
    plan.Align(3.0, RecordAt(1000, kNoTime, reference), 0.1, nullptr); // 13 s after the reference
    EXPECT_DOUBLE_EQ(plan.firstLabelTime, 20);
    // The label's pixel is measured from the record's start: 20 - 10 s.
    EXPECT_DOUBLE_EQ(plan.firstLabelX, 100);
    // From 13 s to 20 s are 3.5 minor ticks, rounded to tick 4; the label 30 follows at tick 9,
    // and the next would lie past the twelve walked.
    const auto labels = Walk(plan, 12);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].second, L"20");
    EXPECT_EQ(labels[1].second, L"30");

    // With both second parts the reference pair is subtracted whole.
    const double pair[2] = {990.0, 5.0};
    TimeTickPlan both = Plan(TimeTickPlan::kKindRelative);
    both.Align(3.0, RecordAt(1000, 1.0, pair), 0.1, nullptr); // 1000 + 1 - 995 + 3 = 9 s
    // Without the second parts the view would start at 13 s and the first label would be 20.
    EXPECT_DOUBLE_EQ(both.firstLabelTime, 10);
}

TEST_F(TimeTickPlanWalk, TimeOfDayUsesTheLocaleClockUnlessTheSecondPartIsAdded)
{
    const double start = 13 * 3600.0 - 25; // 12:59:35
    TimeTickPlan plan = Plan(TimeTickPlan::kKindTimeOfDay);
    plan.Align(0.0, RecordAt(start), 0.1, nullptr);
    const auto labels = Walk(plan, 20);
    ASSERT_GE(labels.size(), 3u);
    // Only the beginning is compared: the space shows that a suffix follows the time, and its text
    // is left to the locale.
    EXPECT_EQ(labels[0].second.substr(0, 9), L"12:59:40 ");
    EXPECT_EQ(labels[2].second.substr(0, 8), L"1:00:00 ");

    // Bit 30 adds the record's second part and keeps the 24-hour clock.
    TimeTickPlan universal = Plan(TimeTickPlan::kKindTimeOfDay | TimeTickPlan::kModeSecondPart);
    universal.Align(0.0, RecordAt(start, 3600.0), 0.1, nullptr);
    const auto later = Walk(universal, 20);
    ASSERT_GE(later.size(), 3u);
    // The whole text is compared, so a suffix would fail here. 12:59:35 plus 3600 s is 13:59:35,
    // and the next multiple of ten seconds is 13:59:40.
    EXPECT_EQ(later[0].second, L"13:59:40");
    EXPECT_EQ(later[2].second, L"14:00:00");
}

TEST_F(TimeTickPlanWalk, MillisecondLabelsWithBit29)
{
    TimeTickPlan plan = Plan(TimeTickPlan::kKindRecordTime | TimeTickPlan::kModeMilliseconds, 0.001);
    // The step at this scale is 0.1 s, so from 0.05 s the first label is at 0.1 s and reads 100.
    plan.Align(0.05, RecordAt(0), 0.001, nullptr);
    const auto labels = Walk(plan, 16);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].second, L"100");
    EXPECT_EQ(labels[1].second, L"200");
    EXPECT_EQ(labels[2].second, L"300");
}

TEST_F(TimeTickPlanWalk, AnUnknownKindIsShownAsRecordTime)
{
    TimeTickPlan plan = Plan(7);
    // The start of 5000 s tells the kinds apart: counted from midnight, the first label time would
    // be 5010 and not 10.
    plan.Align(3.0, RecordAt(5000), 0.1, nullptr);
    EXPECT_DOUBLE_EQ(plan.firstLabelTime, 10);
    EXPECT_EQ(Walk(plan, 5).at(0).second, L"10");
}

TEST_F(TimeTickPlanWalk, OverlappingLabelsAreSpacedAtTwoStepsNeverMore)
{
    struct WidthCase
    {
        int fontHeight;
        int stepsPerLabel;
    };
    // Labels "10", "20": 3 characters with the terminator, spaced one 100-pixel step apart.
    const WidthCase cases[] = {{12, 1}, {70, 2}, {200, 2}};
    const OWL::TCreatedDCHandle dc(::CreateCompatibleDC(nullptr));
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.fontHeight);
        HFONT font =
            ::CreateFontW(c.fontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, L"Arial");
        // Align measures with the font selected in the DC, so the font goes in before the call.
        // The old one is put back before DeleteObject, because GDI does not delete a font that is
        // still selected.
        HGDIOBJ old = ::SelectObject(dc.Get(), font);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc.Get(), &metrics);
        TimeTickPlan plan = Plan(TimeTickPlan::kKindRecordTime);
        plan.Align(3.0, RecordAt(0), 0.1, dc.Get());
        ::SelectObject(dc.Get(), old);
        ::DeleteObject(font);
        EXPECT_EQ(plan.stepsPerLabel, c.stepsPerLabel) << "average width " << metrics.tmAveCharWidth;
        EXPECT_DOUBLE_EQ(plan.labelInterval, 10.0 * c.stepsPerLabel);
        // With two steps per label the interval is 20 s, and the first multiple of it after 3 s is
        // 20, not 10.
        EXPECT_DOUBLE_EQ(plan.firstLabelTime, 10.0 * c.stepsPerLabel);
        const auto labels = Walk(plan, 25);
        ASSERT_GE(labels.size(), 2u);
        EXPECT_EQ(labels[1].first - labels[0].first, 5 * c.stepsPerLabel);
    }
}

} // namespace
