#include "graph/tests/PlotterTestSupport.h"

#include "graph/YCPlotter.h"
#include "graph/YCPlotterEx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using PlotterTests::Canvas;
using PlotterTests::kWhite;
using PlotterTests::SampledSeries;

namespace {

constexpr COLORREF kBlue = RGB(0, 0, 200);
constexpr float kInf = std::numeric_limits<float>::infinity();

// Plot 260 x 200 pixels at (20, 10); one data unit per pixel.
template <class TPlotter> struct DrawnSamples
{
    Canvas canvas;
    SampledSeries data;
    TPlotter plotter;

    DrawnSamples(std::vector<float> values, double origin, double step)
        : data(std::move(values), origin, step)
    {
        canvas.Attach(plotter);
        plotter.SetData(&data, 0, false);
    }
    void Draw() { canvas.Draw(plotter); }
    bool Blue(int x, int y) const { return canvas.AtPlot(x, y) == kBlue; }
    // Blue pixels in the plot's column x.
    int ColumnInk(int x) const
    {
        int n = 0;
        for (int y = -5; y < 205; ++y)
            n += Blue(x, y);
        return n;
    }
};

} // namespace

TEST(SampledPlotter, LineBreaksAtMissingValuesAndInfinitiesRunToTheBorder)
{
    // Samples every 20 pixels: 0, 20, 40 (missing), 60, 80.
    DrawnSamples<MGraph1::YCPlotter> gap({100, 100, std::nanf(""), 100, 100}, 0, 20);
    gap.Draw();
    EXPECT_TRUE(gap.Blue(10, 100));
    EXPECT_EQ(0, gap.ColumnInk(30)) << "no line into the gap";
    EXPECT_EQ(0, gap.ColumnInk(50)) << "nor out of it";
    EXPECT_TRUE(gap.Blue(70, 100)) << "the next value starts a new line";

    // +inf is held at the int range's end far below the plot: the segments run (all but
    // vertically) to the bottom clip row (198) and stop.
    DrawnSamples<MGraph1::YCPlotter> infinite({100, kInf, 100}, 40, 40);
    infinite.Draw();
    EXPECT_TRUE(infinite.Blue(40, 100));
    EXPECT_TRUE(infinite.Blue(40, 198)) << "the clipped end on the border";
    EXPECT_TRUE(infinite.Blue(119, 198) || infinite.Blue(120, 198));
    EXPECT_EQ(0, infinite.ColumnInk(80));
    EXPECT_EQ(0, infinite.canvas.Ink(OWL::TRect(0, infinite.canvas.Plot().bottom - 1, 300, 220)))
        << "nothing on the frame row or below";
    EXPECT_TRUE(infinite.Blue(120, 100));

    DrawnSamples<MGraph1::YCPlotter> negative({100, -kInf, 100}, 40, 40);
    negative.Draw();
    EXPECT_TRUE(negative.Blue(40, 0));
    EXPECT_TRUE(negative.Blue(119, 0) || negative.Blue(120, 0));
    EXPECT_EQ(0, negative.canvas.Ink(OWL::TRect(0, 0, 300, negative.canvas.Plot().top)));
}

TEST(SampledPlotter, CrossMarkersOnlyBelowAQuarterOfThePlotWidthInSamples)
{
    // Plot width 260: markers below 65 samples. A flat line at y 100 with the samples spread over
    // the plot; a marker's arm leaves the line at (x - 1, y - 1).
    struct Case
    {
        int samples;
        bool markers;
    };
    for (const Case c : {Case{64, true}, Case{65, false}, Case{1, true}}) {
        SCOPED_TRACE(c.samples);
        DrawnSamples<MGraph1::YCPlotter> d(std::vector<float>(c.samples, 100), 10, 3);
        d.Draw();
        EXPECT_EQ(c.markers, d.Blue(9, 99));
        EXPECT_EQ(c.markers, d.Blue(11, 101));
        EXPECT_TRUE(d.Blue(10, 100));
        if (c.samples == 1) {
            EXPECT_EQ(5, d.canvas.Ink()) << "one sample: its cross and no line";
        }
    }

    // The extended plotter takes markers from flags bit 27 whatever the count.
    DrawnSamples<MGraph1::YCPlotterEx> ex(std::vector<float>(200, 100), 10, 1);
    ex.Draw();
    EXPECT_FALSE(ex.Blue(9, 99));
    ex.data.flags = MGraph1::YCPlotterEx::kMarkersFlag;
    ex.Draw();
    EXPECT_TRUE(ex.Blue(9, 99));
}

TEST(SampledPlotter, EmptyFailedAndForeignSeriesDrawNothing)
{
    DrawnSamples<MGraph1::YCPlotter> empty({}, 0, 1);
    empty.Draw();
    EXPECT_EQ(0, empty.canvas.Ink());
    EXPECT_FALSE(empty.plotter.NeedsFullRedraw());

    DrawnSamples<MGraph1::YCPlotterEx> failing({1, 2, 3}, 0, 1);
    failing.data.fail = true;
    failing.data.SetDirty(true);
    failing.Draw();
    EXPECT_EQ(0, failing.canvas.Ink());
    EXPECT_TRUE(failing.plotter.NeedsFullRedraw()) << "the data stays dirty";
    EXPECT_TRUE(failing.plotter.IsDirty()) << "sampled plotters always report dirty";

    PlotterTests::PointSeries points({1}, {1}, 0);
    failing.plotter.SetData(&points, 0, false);
    failing.Draw();
    EXPECT_EQ(0, failing.canvas.Ink());
}

TEST(SampledPlotter, ColourArraySegmentsTakeTheirStartSampleColour)
{
    constexpr COLORREF kRed = RGB(200, 0, 0);
    DrawnSamples<MGraph1::YCPlotter> d({50, 50, 50, 250}, 0, 100);
    d.data.colours = {kRed, kBlue, kBlue, kRed};
    d.Draw();
    EXPECT_EQ(kRed, d.canvas.AtPlot(50, 50)) << "first segment in the first sample's colour";
    EXPECT_EQ(kBlue, d.canvas.AtPlot(150, 50));
    // The clipped last segment takes its end sample's colour.
    int red = 0;
    for (int y = 51; y < 199; ++y)
        for (int x = 200; x < 260; ++x)
            red += d.canvas.AtPlot(x, y) == kRed;
    EXPECT_GT(red, 10);
}

TEST(SampledPlotter, HugeSeriesIsDrawnWholeAndTheDomainPushedIntoTheData)
{
    // Two million samples over the plot's width: a sine of 1.5 periods between 20 and 180.
    const int n = 2000000;
    std::vector<float> values(n);
    for (int i = 0; i < n; ++i)
        values[i] = static_cast<float>(100 + 80 * std::sin(i * 3 * 3.14159265358979323846 / n));
    DrawnSamples<MGraph1::YCPlotter> d(std::move(values), 0, 259.0 / n);
    d.plotter.SetDomain(0, 259);
    d.plotter.SetRange(0, 200);
    d.Draw();
    double lower = 0, upper = 0;
    d.data.GetDomain(lower, upper);
    EXPECT_EQ(259, upper);
    int columns = 0;
    for (int x = 1; x < 259; ++x)
        columns += d.ColumnInk(x) > 0;
    EXPECT_EQ(258, columns) << "every column has its part of the line";
    // The lowest value, 20, at x = 259 / 2.
    EXPECT_GT(d.canvas.Ink(OWL::TRect(d.canvas.Plot().left + 127, d.canvas.Plot().top + 19,
                                      d.canvas.Plot().left + 132, d.canvas.Plot().top + 21)),
              0);
    EXPECT_EQ(0, d.canvas.Ink(OWL::TRect(0, 0, 300, d.canvas.Plot().top + 19)));
    EXPECT_TRUE(d.Blue(259, 100) || d.Blue(258, 100) || d.Blue(258, 101));
}

TEST(SampledPlotter, OneColourColumnsDrawTheSamePixelsAsEverySegmentDoes)
{
    // A noisy series of many samples per pixel column, drawn in one colour (columns drawn as
    // their spans) and through a colour array of that colour (every segment drawn on its own).
    std::vector<float> values;
    unsigned noise = 12345;
    for (int i = 0; i < 200000; ++i) {
        noise = noise * 1103515245u + 12345u;
        values.push_back(static_cast<float>(100 + 60 * std::sin(i / 9000.0) + (noise >> 16) % 40));
    }
    for (float width : {1.0f, 2.0f}) {
        SCOPED_TRACE(width);
        DrawnSamples<MGraph1::YCPlotter> spans(values, -10, 300.0 / values.size());
        spans.plotter.SetLineWidth(width);
        spans.Draw();
        DrawnSamples<MGraph1::YCPlotter> segments(values, -10, 300.0 / values.size());
        segments.data.colours.assign(values.size(), kBlue);
        segments.plotter.SetLineWidth(width);
        segments.Draw();
        int differing = 0;
        for (int y = 0; y < 220; ++y)
            for (int x = 0; x < 300; ++x)
                differing += spans.canvas.At(x, y) != segments.canvas.At(x, y);
        EXPECT_LE(differing, 2) << "at most the series' very last pixel";
        EXPECT_GT(spans.canvas.Ink(), 8000);
    }
}

TEST(SampledPlotter, PolylineCollapsesSamplesOnOnePixelAndStaysInside)
{
    DrawnSamples<MGraph1::YCPlotterEx> d({}, 0, 1);
    for (int i = 0; i < 1000; ++i)
        d.data.values.push_back(i < 500 ? 100.0f : 300.0f);
    MGraph1::YCPlotter::DrawParameters p;
    p.plot = d.canvas.Plot();
    p.count = 1000;
    p.values = d.data.values.data();
    p.xOrigin = 0;
    p.xStep = 0.25;
    p.colours = &d.data.colour;
    d.plotter.DrawPolyline(d.canvas.Dc(), p);
    EXPECT_TRUE(d.Blue(60, 100));
    EXPECT_TRUE(d.Blue(124, 100));
    EXPECT_EQ(0, d.canvas.Ink(OWL::TRect(0, d.canvas.Plot().bottom - 1, 300, 220)));
    EXPECT_EQ(0, d.canvas.Ink(OWL::TRect(0, 0, d.canvas.Plot().left + 1, 220)));
    // The clip is lifted afterwards.
    d.canvas.Dc().FillSolidRect(OWL::TRect(0, 215, 10, 220), OWL::TColor(kBlue));
    EXPECT_EQ(kBlue, d.canvas.At(5, 217));
}
