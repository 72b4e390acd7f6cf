/*
 * Checks how a point lookup is answered, either from a table of hints kept by pixel or from evenly
 * spaced samples by rounding x to an index. Two small data classes supply a series or refuse one,
 * so the lookups that run are the inherited ones. Hints are entered between BeginHints and
 * EndHints, and a query object carries both the question and the answer. For samples, GetPoint's
 * result says whether there was an answer and valid says whether that answer is a sample: out of
 * range gives true with valid false.
 */
#include "graph/XYCPlotData.h"
#include "graph/YCPlotData.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Point data whose series the tests never read: only the hint table matters here.
class HintOnlyData : public MGraph1::XYCPlotData
{
public:
    bool GetSeries(unsigned, int&, int&, const float*&, const float*&, const COLORREF*&, COLORREF&,
                   int&) override
    {
        return false;
    }
};

// Each value follows from the index, so a test can tell which hint it got: 7 gives x 70 and y -7.
MGraph1::PlotHint HintFor(int pointIndex)
{
    MGraph1::PlotHint hint;
    hint.x = pointIndex * 10.0;
    hint.y = -pointIndex;
    hint.pointIndex = pointIndex;
    return hint;
}

// Five samples 10, 11, ..., 14 at x = 1.0, 1.5, ..., 3.0, shown over the domain [1, 3].
class FiveSamples : public MGraph1::YCPlotDataEx
{
public:
    // The domain is stored apart from the samples, so a test can widen it without changing them.
    FiveSamples() { StoreDomain(1.0, 3.0); }
    bool GetSeries(unsigned, int& count, double& xOrigin, double& xStep, const float*& values,
                   const COLORREF*& colours, COLORREF& colour) override
    {
        if (mFail)
            return false;
        count = static_cast<int>(mValues.size());
        xOrigin = 1.0;
        xStep = 0.5;
        // Points into mValues without a copy, so the pointer holds only while that vector is
        // neither changed nor destroyed.
        values = mValues.data();
        colours = nullptr;
        colour = 0;
        return true;
    }
    bool GetSeriesEx(unsigned, int&, double&, double&, const float*&, const COLORREF*&, COLORREF&,
                     int&) override
    {
        return false;
    }

    std::vector<float> mValues{10, 11, 12, 13, 14};
    // Makes GetSeries refuse, as for a series that cannot be read.
    bool mFail = false;
};

// The hint table is asked by pixel through the offsets; the sampled lookups below fill in queryX
// instead.
MGraph1::MouseTrackHint QueryAt(int offsetX, int offsetY)
{
    MGraph1::MouseTrackHint query;
    query.offsetX = offsetX;
    query.offsetY = offsetY;
    return query;
}

} // namespace

TEST(HintTable, LookupFindsTheNearestHintCloserThanTwentyPixels)
{
    struct Case
    {
        const char* label;
        std::vector<std::pair<POINT, int>> hints; // pixel, point index
        POINT query;
        bool found;
        int pointIndex;
    };
    // The distance is straight-line and must be below 20: 14,14 gives 196 + 196 = 392, under 400,
    // while 15,15 gives 450. In both ties the winner is the hint added second, so position decides
    // and not the order of adding. The query itself may lie outside the grid.
    const Case cases[] = {
        {"on the hint", {{{40, 40}, 7}}, {40, 40}, true, 7},
        {"19 px right is inside", {{{59, 40}, 7}}, {40, 40}, true, 7},
        {"20 px right is outside", {{{60, 40}, 7}}, {40, 40}, false, 0},
        {"20 px up is outside", {{{40, 20}, 7}}, {40, 40}, false, 0},
        {"diagonal 14,14 is inside", {{{54, 54}, 7}}, {40, 40}, true, 7},
        {"diagonal 15,15 is outside", {{{55, 55}, 7}}, {40, 40}, false, 0},
        {"nearer of two", {{{45, 40}, 1}, {{42, 41}, 2}}, {40, 40}, true, 2},
        {"tie: upper row wins", {{{40, 43}, 1}, {{40, 37}, 2}}, {40, 40}, true, 2},
        {"tie in a row: left pixel wins", {{{43, 40}, 1}, {{37, 40}, 2}}, {40, 40}, true, 2},
        {"query near the grid corner", {{{0, 0}, 3}}, {-5, -5}, true, 3},
        {"empty table", {}, {40, 40}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        HintOnlyData data;
        ASSERT_TRUE(data.BeginHints(100, 80, nullptr));
        for (const auto& [pixel, index] : c.hints)
            data.AddHint(pixel.x, pixel.y, HintFor(index));
        data.EndHints();
        // Unlike the sampled lookup, this one is not refused after a change; it answers from the
        // table, and the hints no longer count as stale afterwards.
        data.SetChanged(true);
        MGraph1::MouseTrackHint query = QueryAt(c.query.x, c.query.y);
        // Set beforehand so that a miss has to clear it.
        query.valid = true;
        EXPECT_EQ(c.found, data.GetPoint(0, query));
        EXPECT_EQ(c.found, query.valid);
        EXPECT_FALSE(data.AreHintsStale());
        if (c.found) {
            EXPECT_EQ(c.pointIndex, query.pointIndex);
            EXPECT_EQ(c.pointIndex * 10.0, query.resultX);
            EXPECT_EQ(-c.pointIndex, query.resultY);
        }
    }
}

TEST(HintTable, PassesRefuseEmptyGridsAndOverlapsAndKeepTheTableWhileTheSizeStays)
{
    HintOnlyData data;
    // Starts at -1 so that the 0 checked below must have been written by BeginHints.
    int out = -1;
    ASSERT_TRUE(data.BeginHints(50, 40, &out));
    EXPECT_EQ(0, out);
    data.AddHint(10, 10, HintFor(1));
    EXPECT_FALSE(data.BeginHints(50, 40, nullptr)) << "a pass is open";
    data.EndHints();

    EXPECT_FALSE(data.BeginHints(0, 40, nullptr));
    EXPECT_FALSE(data.BeginHints(50, -3, nullptr));
    EXPECT_EQ(1u, data.HintCount()) << "refusals leave the table";
    EXPECT_EQ(50, data.GetGridWidth());

    ASSERT_TRUE(data.BeginHints(50, 40, nullptr));
    EXPECT_EQ(1u, data.HintCount()) << "same size: hints survive to the next pass";
    data.EndHints();
    // One pixel more in width is enough to empty the table. With places counted as x + y * width,
    // pixel (10, 10) is 510 at width 50, which at width 51 would be pixel (0, 10).
    ASSERT_TRUE(data.BeginHints(51, 40, nullptr));
    EXPECT_EQ(0u, data.HintCount()) << "a new size starts empty";
    data.EndHints();
}

TEST(HintTable, AddKeepsUpdateAndSetReplaceAndPixelsOutsideTheGridAreIgnored)
{
    HintOnlyData data;
    ASSERT_TRUE(data.BeginHints(20, 10, nullptr));
    data.AddHint(5, 5, HintFor(1));
    // The second add on a taken pixel changes nothing: the first hint stays.
    data.AddHint(5, 5, HintFor(2));
    MGraph1::PlotHint hint;
    ASSERT_TRUE(data.GetHint(5, 5, &hint));
    EXPECT_EQ(1, hint.pointIndex);

    data.UpdateHint(5, 5, 1.5, 2.5, 9, RGB(1, 2, 3), 42);
    ASSERT_TRUE(data.GetHint(5, 5, &hint));
    EXPECT_EQ(9, hint.pointIndex);
    EXPECT_EQ(1.5, hint.x);
    EXPECT_EQ(2.5, hint.y);
    EXPECT_EQ(42, hint.pass);
    EXPECT_EQ(RGB(1, 2, 3), hint.colour);
    // UpdateHint is given no kind, and the hint ends up with -1.
    EXPECT_EQ(-1, hint.kind);

    data.SetHint(5, 5, HintFor(3));
    ASSERT_TRUE(data.GetHint(5, 5, &hint));
    EXPECT_EQ(3, hint.pointIndex);

    // Pixels outside would alias others through x + y * width if they were stored.
    for (const POINT p : {POINT{20, 0}, POINT{-1, 0}, POINT{0, 10}, POINT{0, -1}}) {
        // In a grid 20 wide, (20, 0) would count as 20, the same place as (0, 1). Adding and
        // setting must both refuse it, and reading must not find it.
        data.AddHint(p.x, p.y, HintFor(4));
        data.SetHint(p.x, p.y, HintFor(4));
        EXPECT_FALSE(data.GetHint(p.x, p.y, &hint));
    }
    EXPECT_EQ(1u, data.HintCount());
    data.ClearHints();
    EXPECT_EQ(0u, data.HintCount());
}

TEST(SampledLookup, NearestSampleWithTheDomainsBoundsInsideAndOutOfRangeText)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* label;
        double x;
        unsigned series;
        bool answers;
        bool valid;
        double resultX;
        double resultY;
        const wchar_t* text;
    };
    // The index is (x - 1) / 0.5 rounded: 1.2499 gives 0.4998 and sample 0, 1.25 gives 0.5 and
    // sample 1. Both bounds of the domain belong to it. Not a number gets no answer at all, not
    // even the out of range text. FiveSamples ignores the series number, so 3 only shows in the
    // text.
    const Case cases[] = {
        {"on sample 0", 1.0, 0, true, true, 1.0, 10, L""},
        {"just below half a step", 1.2499, 0, true, true, 1.0, 10, L""},
        {"half a step rounds up", 1.25, 0, true, true, 1.5, 11, L""},
        {"upper bound is inside", 3.0, 0, true, true, 3.0, 14, L""},
        {"left of the domain", 0.999, 0, true, false, 0.0, 0.0, L" Series 0 out of range"},
        {"right of the domain, series 3", 3.001, 3, true, false, 0.0, 0.0, L" Series 3 out of range"},
        {"not a number", nan, 0, false, false, 0.0, 0.0, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FiveSamples data;
        MGraph1::MouseTrackHint query;
        query.queryX = c.x;
        EXPECT_EQ(c.answers, data.GetPoint(c.series, query));
        EXPECT_EQ(c.valid, query.valid);
        EXPECT_EQ(std::wstring(c.text), query.text.ToWString());
        if (c.valid) {
            EXPECT_EQ(c.resultX, query.resultX);
            EXPECT_EQ(c.resultY, query.resultY);
        }
    }
}

TEST(SampledLookup, IndexOutsideTheSamplesGivesZeroAndNotValid)
{
    FiveSamples data;
    // A domain this wide lets each x below pass the range check, so the check on the index has to
    // catch it.
    data.StoreDomain(-1e300, 1e300);
    // The samples end at indexes 0 and 4: 0.74 gives -0.52 and index -1, 3.26 gives 4.52 and index
    // 5.
    for (const double x : {-1.0, 0.74, 3.26, 100.0, 1e300}) {
        SCOPED_TRACE(x);
        MGraph1::MouseTrackHint query;
        query.queryX = x;
        // A leftover value, to show that the lookup writes the 0 itself.
        query.resultY = 99;
        EXPECT_TRUE(data.GetPoint(0, query));
        EXPECT_FALSE(query.valid);
        EXPECT_EQ(0.0, query.resultY);
        EXPECT_TRUE(std::isfinite(query.resultX));
    }
    data.mSnap = false;
    MGraph1::MouseTrackHint query;
    // (1.6 - 1) / 0.5 is 1.2, so sample 1 with the value 11 is still chosen; with snapping x would
    // come back as 1.5.
    query.queryX = 1.6;
    EXPECT_TRUE(data.GetPoint(0, query));
    EXPECT_EQ(1.6, query.resultX) << "without snapping the query's x is kept";
    EXPECT_EQ(11, query.resultY);
}

TEST(SampledLookup, RefusedWhileChangedOrWhenTheSeriesCannotBeRead)
{
    FiveSamples data;
    MGraph1::MouseTrackHint query;
    query.queryX = 2.0;
    // Samples are not looked up while the data counts as changed; ClearChanged opens the lookup
    // again.
    data.SetChanged(true);
    EXPECT_TRUE(data.IsDirty());
    EXPECT_TRUE(data.AreHintsStale());
    EXPECT_FALSE(data.GetPoint(0, query));
    data.ClearChanged();
    EXPECT_TRUE(data.GetPoint(0, query));
    EXPECT_TRUE(query.valid);
    // x 2.0 is index 2, which holds 12.
    EXPECT_EQ(12, query.resultY);
    EXPECT_FALSE(data.AreHintsStale());

    data.mFail = true;
    EXPECT_FALSE(data.GetPoint(0, query));
}

TEST(SampledLookup, NearestIndexSaturatesAtTheEndsOfInt)
{
    // Halves round upwards, not away from zero: 0.5 gives 1 but -0.5 gives 0.
    EXPECT_EQ(0, MGraph1::NearestSampleIndex(0.49, 0.0, 1.0));
    EXPECT_EQ(1, MGraph1::NearestSampleIndex(0.5, 0.0, 1.0));
    EXPECT_EQ(-1, MGraph1::NearestSampleIndex(-0.51, 0.0, 1.0));
    EXPECT_EQ(0, MGraph1::NearestSampleIndex(-0.5, 0.0, 1.0));
    // Converting a double beyond the range of int is undefined in C++, so the limits must be
    // applied before the conversion.
    EXPECT_EQ(INT_MAX, MGraph1::NearestSampleIndex(1e300, 0.0, 1.0));
    EXPECT_EQ(INT_MAX, MGraph1::NearestSampleIndex(2147483647.0, 0.0, 1.0));
    EXPECT_EQ(INT_MIN, MGraph1::NearestSampleIndex(-1e300, 0.0, 1.0));
    // Not a number becomes INT_MIN, a negative index that can match no sample.
    EXPECT_EQ(INT_MIN, MGraph1::NearestSampleIndex(std::numeric_limits<double>::quiet_NaN(), 0.0, 1.0));
    EXPECT_EQ(INT_MIN, MGraph1::NearestSampleIndex(1.0, 1.0, 0.0)) << "a zero step: 0/0";
}
