/*
 * Draws small point series into a memory bitmap and compares single pixels, ink counts and the
 * recorded hints with values worked out by hand. The canvas maps data value v to plot pixel v, so
 * a point (100, 80) is expected at plot pixel (100, 80), which is canvas pixel (120, 90). The
 * hints a draw leaves in the data are checked beside the pixels, because they also decide whether
 * a second mark on an occupied pixel is drawn. The plotter fed by chunked readers is held to the
 * picture of the plotter fed by arrays, pixel for pixel.
 */
#include "graph/tests/PlotterTestSupport.h"

#include "graph/XYCPlotter.h"
#include "graph/XYCPlotter2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using PlotterTests::Canvas;
using PlotterTests::kWhite;
using PlotterTests::PointSeries;

namespace {

// Must equal the default colour of PointSeries: DrawnPoints passes no colour, so the points come
// out in that default and IsRed looks for this value.
constexpr COLORREF kRed = RGB(200, 0, 0);
// As a y value this marks a point whose y is missing.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// One series wired to one array plotter on its own white canvas. The member order matters: the
// plotter holds pointers to the data and to the canvas's maps, and as the last member it is
// destroyed before them.
struct DrawnPoints
{
    Canvas canvas;
    PointSeries data;
    MGraph1::XYCPlotter plotter;

    // Only wires things up. Tests change the data or the device context after construction and
    // then call Draw, so nothing may be drawn here.
    DrawnPoints(std::vector<float> x, std::vector<float> y, int flags)
        : data(std::move(x), std::move(y), flags)
    {
        canvas.Attach(plotter);
        plotter.SetData(&data, 0, false);
    }
    void Draw() { canvas.Draw(plotter); }
};

// Exact match, so a pixel mixed from red and another colour, as XOR drawing gives, does not count
// as red.
bool IsRed(COLORREF c)
{
    return c == kRed;
}

} // namespace

// Each case draws one marker and probes offsets from its centre. The centre pixel tells filled
// shapes from outlines, and the corner probes tell triangles, squares and diamonds apart.
TEST(PointPlotter, MarkerTableDrawsEachShapeOfItsFirstSetBit)
{
    // One point at plot (100, 100); at 96 pixels per inch the 2-point marker has half sizes
    // W = H = 2, so filled shapes reach F = G = 5 and outlines 2W = 2H = 4.
    struct Probe
    {
        // Offsets from the point in pixels, with dy growing downwards: (-4, 4) is the lower left.
        int dx, dy;
        bool ink;
    };
    struct Case
    {
        const char* label;
        int shape;
        std::vector<Probe> probes;
    };
    // The probes lie a pixel or so inside or outside the expected edges. For the filled triangle
    // up with F = G = 5, (-4, 4) is inside the lower left corner, (-4, -3) is beside the sloping
    // side and (0, -7) is above the tip. Where 0x8 and 0x80 are both set, the inked centre proves
    // the filled shape was taken, since the outline leaves it white.
    const Case cases[] = {
        {"filled triangle up",
         0x8,
         {{0, 0, true}, {-4, 4, true}, {4, 4, true}, {-4, -3, false}, {0, -7, false}}},
        {"filled and outline up: the filled one wins",
         0x8 | 0x80,
         {{0, 0, true}, {-4, 4, true}, {-4, -3, false}}},
        {"filled square", 0x10, {{-4, -4, true}, {4, 4, true}, {0, 0, true}, {0, -7, false}}},
        {"filled diamond", 0x20, {{0, 0, true}, {-3, 0, true}, {-4, -4, false}, {4, 4, false}}},
        {"filled triangle down", 0x40, {{0, 0, true}, {-4, -4, true}, {-4, 3, false}, {0, 7, false}}},
        {"outline triangle up", 0x80, {{0, 0, false}, {0, -4, true}, {0, 4, true}, {-4, 4, true}}},
        {"outline square", 0x100, {{0, 0, false}, {-4, 0, true}, {4, 0, true}, {0, -4, true}, {0, 4, true}}},
        {"outline diamond", 0x200, {{0, 0, false}, {-5, 0, true}, {0, 5, true}, {-4, -4, false}}},
        {"outline triangle down", 0x400, {{0, 0, false}, {0, 4, true}, {0, -4, true}, {4, -4, true}}},
        {"no shape bit: a cross",
         0,
         {{0, 0, true}, {-2, 2, true}, {2, -2, true}, {-2, -2, true}, {2, 2, true}, {0, -2, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DrawnPoints d({100}, {100}, MGraph1::kSeriesMarkers | c.shape);
        // The probe offsets hold only at this resolution; at another one the marker's half sizes
        // would differ and the probes would fail for no fault of the shape.
        ASSERT_EQ(96, d.canvas.Dc().GetDeviceCaps(LOGPIXELSX));
        d.Draw();
        for (const Probe& p : c.probes) {
            SCOPED_TRACE(testing::Message() << "at " << p.dx << ", " << p.dy);
            EXPECT_EQ(p.ink, IsRed(d.canvas.AtPlot(100 + p.dx, 100 + p.dy)));
        }
        // Canvas rows 0 to 89 are plot rows up to 79, while the largest marker reaches up only to
        // plot row 95.
        EXPECT_EQ(0, d.canvas.Ink(OWL::TRect(0, 0, 300, 90))) << "nothing far from the point";
        EXPECT_FALSE(d.plotter.NeedsFullRedraw());
    }
}

// With markers on, a missing y still shows where the point is in x; with lines only, the point
// leaves a gap.
TEST(PointPlotter, MissingYTicksTheTopEdgeWithMarkersAndShowsNothingWithout)
{
    // The triangle bit is set, yet the five pixels counted below leave no room for a triangle: the
    // tick replaces the marker.
    DrawnPoints marked({50}, {kNaN}, MGraph1::kSeriesMarkers | 0x8);
    marked.Draw();
    const OWL::TRect& plot = marked.canvas.Plot();
    for (int x = 48; x <= 52; ++x)
        EXPECT_TRUE(IsRed(marked.canvas.AtPlot(x, 0))) << x;
    EXPECT_EQ(5, marked.canvas.Ink()) << "a tick from x - W to x + W on the top row, nothing else";
    EXPECT_EQ(0u, marked.data.HintCount()) << "a point without y has no pixel to be found at";
    EXPECT_EQ(kWhite, marked.canvas.At(plot.left + 50, plot.top + 1));

    DrawnPoints plain({50, 60}, {kNaN, 20}, MGraph1::kSeriesLines);
    plain.Draw();
    EXPECT_EQ(1, plain.canvas.Ink()) << "only the pixel of the point with a y value; no line to the gap";
}

TEST(PointPlotter, PointsOnOnePixelDrawOneMarkAndTheHintTellsTheLast)
{
    // The outline marker is XOR-drawn: a second mark on the same pixel would wipe the first.
    DrawnPoints d({100.2f, 100.7f, 150}, {80.1f, 80.9f, 80}, MGraph1::kSeriesMarkers | 0x100);
    d.data.first = 40;
    d.canvas.Dc().SetROP2(R2_XORPEN);
    d.Draw();
    // Red XORed into white gives (55, 255, 255), so the test asks for any colour but white and not
    // for red.
    EXPECT_NE(kWhite, d.canvas.AtPlot(96, 80)) << "the square's left side is there once";
    EXPECT_NE(kWhite, d.canvas.AtPlot(146, 80));
    MGraph1::PlotHint hint;
    ASSERT_TRUE(d.data.GetHint(100, 80, &hint));
    EXPECT_EQ(41, hint.pointIndex) << "the second point, counted from the first index";
    EXPECT_FLOAT_EQ(100.7f, static_cast<float>(hint.x));
    EXPECT_EQ(MGraph1::XYCPlotter::LastPass(), hint.pass);
    EXPECT_EQ(kRed, hint.colour);
    // Three points but two hints: the table keeps one entry for the shared pixel.
    EXPECT_EQ(2u, d.data.HintCount());
    EXPECT_FALSE(d.data.IsHintPassOpen());

    // Another colour on the same pixel is a mark of its own.
    d.canvas.Clear();
    d.data.colours = {kRed, RGB(0, 0, 200), kRed};
    // Marks the data as changed so that the next draw starts with an empty hint table; hints left
    // from the first draw would otherwise still occupy these pixels.
    d.data.SetDirty(true);
    // With a copying pen the later mark covers the earlier one, so blue at x = 96 shows that the
    // second point was drawn although the pixel already had a red mark.
    d.canvas.Dc().SetROP2(R2_COPYPEN);
    d.Draw();
    EXPECT_EQ(RGB(0, 0, 200), d.canvas.AtPlot(96, 80));

    // Flags bit 12: no hints, so both marks are drawn and the XOR wipes the square out.
    d.canvas.Clear();
    d.data.colours.clear();
    d.data.flags |= MGraph1::kSeriesNoHints;
    d.data.SetDirty(true);
    d.canvas.Dc().SetROP2(R2_XORPEN);
    d.Draw();
    EXPECT_EQ(kWhite, d.canvas.AtPlot(96, 80));
    EXPECT_EQ(0u, d.data.HintCount());
}

TEST(PointPlotter, EmptySeriesDrawsNothingAndOnePointNoLine)
{
    // Name, legend row and legend flag are all set, so an empty series has to suppress the legend
    // as well as the points.
    DrawnPoints none({}, {}, MGraph1::kSeriesLines | MGraph1::kSeriesMarkers | MGraph1::kSeriesLegend | 0x8);
    none.data.SetSeriesName(KVT::String(L"Vm"));
    none.data.SetLegendRow(0);
    none.Draw();
    EXPECT_EQ(0, none.canvas.Ink());

    DrawnPoints one({30}, {40}, MGraph1::kSeriesLines);
    one.Draw();
    EXPECT_EQ(1, one.canvas.Ink());
    EXPECT_TRUE(IsRed(one.canvas.AtPlot(30, 40)));

    // No data, data of another shape, a failing fetch: nothing, and no redraw pending.
    Canvas canvas;
    // All three draws go onto this one canvas, so the single ink count at the end covers them
    // together.
    MGraph1::XYCPlotter plotter;
    canvas.Attach(plotter);
    canvas.Draw(plotter);
    // Sampled data has an origin and a step in place of x values and is not an XYCPlotData, so the
    // point plotter cannot fetch a series from it.
    PlotterTests::SampledSeries sampled({1, 2, 3}, 0, 1);
    plotter.SetData(&sampled, 0, false);
    // Raised before the draw so that the final check proves the draw cleared it, even though
    // nothing was fetched.
    plotter.SetNeedsRedraw(true);
    canvas.Draw(plotter);
    PointSeries failing({1}, {1}, 0);
    failing.fail = true;
    plotter.SetData(&failing, 0, false);
    plotter.SetNeedsRedraw(true);
    canvas.Draw(plotter);
    EXPECT_EQ(0, canvas.Ink());
    EXPECT_FALSE(plotter.NeedsFullRedraw());
}

TEST(PointPlotter, SegmentsAreClippedToTheInnerPlotAndWhollyOutsideOnesVanish)
{
    // Plot 260 x 200: the clip box is 1 <= x < 260, 0 <= y < 199 in plot pixels.
    struct Case
    {
        const char* label;
        float x0, y0, x1, y1;
        OWL::TPoint lastInk; // plot pixel where the line reaches the border
        OWL::TPoint beyond;  // plot pixel just past it, white
    };
    // The box leaves out column 0 and the bottom row 199, so a line to the left ends at x = 1 and
    // one downwards at y = 198. To the right it runs to the plot's last column, 259; pixel 260 is
    // already outside the plot but still on the canvas, which is 20 pixels wider there.
    const Case cases[] = {
        {"right, far away", 50, 50, 1e6f, 50, {259, 50}, {260, 50}},
        {"down, far away", 50, 50, 50, 1e9f, {50, 198}, {50, 199}},
        {"left across the frame", 50, 50, -1e7f, 50, {1, 50}, {0, 50}},
        {"up to infinity", 50, 50, 50, -std::numeric_limits<float>::infinity(), {50, 0}, {50, -1}},
        {"from far left to far right", -500, 120, 900, 120, {259, 120}, {260, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DrawnPoints d({c.x0, c.x1}, {c.y0, c.y1}, MGraph1::kSeriesLines);
        d.Draw();
        EXPECT_TRUE(IsRed(d.canvas.AtPlot(c.lastInk.x, c.lastInk.y)));
        EXPECT_EQ(kWhite, d.canvas.AtPlot(c.beyond.x, c.beyond.y));
    }

    DrawnPoints outside({-100, -10}, {-50, -80}, MGraph1::kSeriesLines);
    outside.Draw();
    EXPECT_EQ(0, outside.canvas.Ink()) << "wholly outside";
    // The x values 10 to 200 are within the plot and only y is out of range, so a test on x alone
    // would not reject this segment.
    DrawnPoints below({10, 200}, {300, 5000}, MGraph1::kSeriesLines);
    below.Draw();
    EXPECT_EQ(0, below.canvas.Ink()) << "wholly below";
}

TEST(PointPlotter, LegendWritesOneRowPerShapeBitAndNothingForCrosses)
{
    // The longest red run of a row of the legend band is the row's line sample.
    auto sampleRows = [](const Canvas& canvas) {
        // Collects the plot rows holding a red run longer than 30 pixels. Markers are at most
        // about 11 pixels wide, so they cannot pass for a line sample.
        std::vector<int> rows;
        const OWL::TRect& plot = canvas.Plot();
        for (int y = plot.top; y < plot.top + 90; ++y) {
            int run = 0, best = 0;
            for (int x = plot.left; x < plot.left + 120; ++x) {
                run = IsRed(canvas.At(x, y)) ? run + 1 : 0;
                best = std::max(best, run);
            }
            if (best > 30)
                rows.push_back(y - plot.top);
        }
        return rows;
    };
    const int legend = MGraph1::kSeriesMarkers | MGraph1::kSeriesLegend;
    // The point sits at (200, 150), below the 90 rows searched and below the name's rectangle, so
    // its own marker adds nothing to either count.
    DrawnPoints one({200}, {150}, legend | 0x8);
    one.data.SetSeriesName(KVT::String(L"Membrane"));
    one.data.SetLegendRow(0);
    one.Draw();
    const std::vector<int> oneRow = sampleRows(one.canvas);
    ASSERT_EQ(1u, oneRow.size());
    const int rowHeight = oneRow[0]; // row 0's base line lies one row height below the top
    EXPECT_GT(rowHeight, 10);
    EXPECT_GT(
        one.canvas.Ink(OWL::TRect(one.canvas.Plot().left + 120, one.canvas.Plot().top,
                                  one.canvas.Plot().left + 250, one.canvas.Plot().top + rowHeight + 10)),
        20)
        << "the series name";

    DrawnPoints two({200}, {150}, legend | 0x8 | 0x100);
    two.data.SetSeriesName(KVT::String(L"Membrane"));
    two.data.SetLegendRow(0);
    two.Draw();
    // Row k has its base line at (k + 1) * rowHeight. The point itself is drawn with the first
    // shape bit only, but the legend gives each of the two bits a row.
    EXPECT_EQ((std::vector<int>{rowHeight, 2 * rowHeight}), sampleRows(two.canvas));

    DrawnPoints cross({200}, {150}, legend);
    cross.data.SetSeriesName(KVT::String(L"Membrane"));
    cross.data.SetLegendRow(0);
    cross.Draw();
    EXPECT_EQ(0, cross.canvas.Ink(OWL::TRect(0, 0, 300, 100)));
}

TEST(PointPlotter, HighlightBoxIsCentredShrunkAtTheFarEdgesAndLeftOutNearAnEdge)
{
    constexpr COLORREF kGreen = RGB(0, 160, 0);
    struct Case
    {
        const char* label;
        double x, y;
        int size;
        std::vector<OWL::TPoint> green; // plot pixels on the box
        bool drawn;
    };
    // Half sizes 4 x size x W = 8 for size 1.
    const Case cases[] = {
        {"centred", 100, 100, 1, {{92, 100}, {108, 100}, {100, 92}, {100, 108}}, true},
        {"shrunk at the right edge", 255, 100, 1, {{251, 100}, {259, 100}, {255, 92}}, true},
        {"shrunk at the bottom edge", 100, 196, 1, {{92, 196}, {100, 199}, {100, 193}}, true},
        {"centre on the left edge's neighbour", 1, 100, 1, {}, false},
        {"too close to the right edge", 259, 100, 1, {}, false},
        {"no size", 100, 100, 0, {}, false},
        {"not a number", std::nan(""), 100, 1, {}, false},
        {"the no-box marker", MGraph1::XYCPlotDataBase::kNoHighlight, 100, 1, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DrawnPoints d({-50}, {-50}, 0); // a point is needed for a pass; this one lies outside
        d.data.SetHighlight(c.x, c.y, c.size, kGreen);
        d.Draw();
        for (const OWL::TPoint& p : c.green)
            EXPECT_EQ(kGreen, d.canvas.AtPlot(p.x, p.y)) << p.x << ", " << p.y;
        // The series' only point lies outside the plot, so any ink on the canvas comes from the
        // box.
        EXPECT_EQ(c.drawn, d.canvas.Ink() > 0);
        if (c.drawn) {
            // The box is an outline, so its centre stays white. This runs for drawn cases only, as
            // converting the NaN case to int would be undefined.
            EXPECT_EQ(kWhite, d.canvas.AtPlot(static_cast<int>(c.x), static_cast<int>(c.y)));
        }
    }
}

// Follows the hint table over three draws: filled, added to while the series is declared
// unchanged, and rebuilt once the data is dirty.
TEST(PointPlotter, HintsSurviveWhileTheOwnerVouchesForTheSeries)
{
    DrawnPoints d({10, 20}, {10, 20}, 0);
    d.data.SetDirty(true);
    d.Draw();
    EXPECT_EQ(2u, d.data.HintCount());
    EXPECT_FALSE(d.data.IsDirty());
    EXPECT_FALSE(d.plotter.IsDirty());

    // Unchanged: fetched without preparing, and the old hints stay beside the new pass's.
    d.data.x = {30};
    d.data.y = {30};
    d.data.SetSeriesUnchanged(true);
    // The vectors are plain members whose assignment raises no flag, so the request for a redraw
    // has to come from the flag set just before.
    EXPECT_TRUE(d.plotter.NeedsFullRedraw());
    d.Draw();
    EXPECT_EQ(3u, d.data.HintCount());
    // The promise holds for one draw; the owner has to give it again before the next.
    EXPECT_FALSE(d.data.IsSeriesUnchanged());

    // Otherwise the table starts afresh.
    d.data.SetDirty(true);
    d.Draw();
    EXPECT_EQ(1u, d.data.HintCount());

    // The plotter pushes a proper domain into the data and leaves it changed.
    d.plotter.SetDomain(0, 50);
    double lower = 0, upper = 0;
    d.data.GetDomain(lower, upper);
    EXPECT_EQ(0, lower);
    EXPECT_EQ(50, upper);
    EXPECT_TRUE(d.data.IsChanged());
    EXPECT_TRUE(d.plotter.IsDirty());
}

TEST(ChunkedPointPlotter, DrawsWhatTheArrayPlotterDrawsFromReadersOfAtMost128Values)
{
    // Must outlive the chunked series below, whose readers refer to these vectors instead of
    // copying them.
    PointSeries points;
    // The x values run to 279.6, past the plot's 260 columns, so clipping is compared too. At 0.4
    // pixels a step, neighbours can share a pixel where the curve is flat, and the colour changes
    // at point 350, in the middle of a chunk of 128.
    for (int i = 0; i < 700; ++i) {
        points.x.push_back(i * 0.4f);
        points.y.push_back(100 + 80 * std::sin(i / 40.0f));
        points.colours.push_back(i < 350 ? kRed : RGB(0, 0, 200));
    }
    points.flags = MGraph1::kSeriesLines | MGraph1::kSeriesMarkers | 0x100;

    Canvas expected;
    MGraph1::XYCPlotter arrays;
    expected.Attach(arrays);
    arrays.SetData(&points, 0, false);
    expected.Draw(arrays);

    // Lines must join across the chunk borders whatever the size: 700 points take 6 reads at 128,
    // 14 at 50 and 700 at 1, and the full 128 leaves a short last chunk of 60.
    for (int perCall : {128, 50, 1}) {
        SCOPED_TRACE(perCall);
        PlotterTests::ChunkedPointSeries chunked(points, perCall);
        Canvas canvas;
        MGraph1::XYCPlotter2 plotter;
        canvas.Attach(plotter);
        plotter.SetData(&chunked, 0, false);
        canvas.Draw(plotter);
        // One reader means the series was fetched once for the whole draw; each fetch appends a
        // new set.
        ASSERT_EQ(1u, chunked.xReader.size());
        EXPECT_LE(chunked.xReader[0]->largestAsk, 128);
        EXPECT_LE(chunked.cReader[0]->largestAsk, 128);
        int differing = 0;
        for (int y = 0; y < 220; ++y)
            for (int x = 0; x < 300; ++x)
                differing += canvas.At(x, y) != expected.At(x, y);
        EXPECT_EQ(0, differing);
        EXPECT_EQ(points.x.size() > 0, chunked.HintCount() > 0);
    }
}

// Unlike the array plotter, this one draws no tick on the top edge for a point without y.
TEST(ChunkedPointPlotter, AReaderThatRunsDryEndsTheDrawingAndMissingYGetsNoTick)
{
    PointSeries points({10, 20, 30}, {10, 20, kNaN}, MGraph1::kSeriesLines | MGraph1::kSeriesMarkers | 0x10);
    PlotterTests::ChunkedPointSeries chunked(points, 128);
    // The readers hold 3 values: the first read returns 3 and the next 0, so the plotter has to
    // stop on the empty read and not trust the count.
    chunked.claimedCount = 1000;
    Canvas canvas;
    MGraph1::XYCPlotter2 plotter;
    canvas.Attach(plotter);
    plotter.SetData(&chunked, 0, false);
    canvas.Draw(plotter);
    EXPECT_TRUE(IsRed(canvas.AtPlot(10, 10)));
    EXPECT_TRUE(IsRed(canvas.AtPlot(20, 20)));
    // The strip covers plot rows 0 to 2. The square around (10, 10) reaches up only to row 5, so
    // ink here could come only from a tick.
    EXPECT_EQ(0, canvas.Ink(OWL::TRect(0, 0, 300, canvas.Plot().top + 3))) << "no tick on the top edge";
    EXPECT_FALSE(plotter.NeedsFullRedraw());
}
