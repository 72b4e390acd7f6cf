/*
 * Draws glyphs and shaded areas onto a test canvas and reads the pixels back, to check both where
 * ink lands and where it must not. A glyph list or a sampled curve supplies the data, the canvas
 * is attached to a plotter and draws it, and the assertions then look up single pixels or count
 * them in a box. The area tests share one arrangement of canvas, curve, list and plotter, with the
 * blend capability fixed by a template argument so that both ways of shading can be run. The
 * outline calculation is checked alone as plain points, and the clip helper directly on a device
 * context.
 */
#include "graph/tests/PlotterTestSupport.h"

#include "graph/AreaGlyphPlotter.h"
#include "graph/GlyphPlotter.h"
#include "graph/LegendRow.h"
#include "graph/ScopedDcClip.h"
#include "platform/owl/SavedDC.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using PlotterTests::Canvas;
using PlotterTests::GlyphList;
using PlotterTests::kWhite;
using PlotterTests::SampledSeries;

namespace {

constexpr COLORREF kGlyphColour = RGB(0, 140, 0);
// Stands for a baseline that is not given. NaN cannot be mistaken for a real y, and the outline
// leaves out the corner of such a baseline.
const double kMissing = std::numeric_limits<double>::quiet_NaN();

// Area plotters that answer for a device with or without alpha blending (Wine's memory DCs
// report none, though AlphaBlend works on them).
template <int caps> class AreaPlotterOn : public MGraph1::AreaGlyphPlotter
{
protected:
    int GetShadeBlendCaps(OWL::TDC&) const override { return caps; }
};
using BlendingAreaPlotter = AreaPlotterOn<SB_CONST_ALPHA | SB_PIXEL_ALPHA>;
using NoAlphaAreaPlotter = AreaPlotterOn<0>;

// A curve at y 150 over the plot's x 0..259 (one sample per pixel), with the areas of gl.
template <class TPlotter> struct DrawnAreas
{
    Canvas canvas;
    SampledSeries curve;
    GlyphList areas;
    // Declared last and so destroyed first: the plotter keeps pointers to the curve and the list,
    // which must still exist while it goes.
    TPlotter plotter;

    DrawnAreas() : curve(std::vector<float>(260, 150), 0, 1)
    {
        canvas.Attach(plotter);
        // The false flags here and below leave ownership with this struct. Both sources are
        // members, so a plotter that owned them would delete memory that was never allocated by
        // itself.
        plotter.SetData(&curve, 0, false);
        plotter.SetAreaSource(&areas, 4, false);
    }
    void Draw() { canvas.Draw(plotter); }
};

} // namespace

TEST(GlyphPlotter, ArrowOnTheLeftEdgeIsLeftOutAndInsideItPointsDown)
{
    Canvas canvas;
    GlyphList glyphs;
    MGraph1::GlyphPlotter plotter;
    canvas.Attach(plotter);
    plotter.SetData(&glyphs, 7, false);
    // The plot's columns are 0 to 259. Column 0 is inside the plot, yet an arrow there is left out
    // just like the one at 260, one past the last column.
    glyphs.Add(MGraph1::kGlyphArrow, 0, 0, 0, 0, kGlyphColour);
    glyphs.Add(MGraph1::kGlyphArrow, 260, 0, 0, 0, kGlyphColour);
    canvas.Draw(plotter);
    EXPECT_EQ(0, canvas.Ink()) << "on the left and right edges";
    // The list notes the kind it was last asked for, so this shows that the 7 given to SetData
    // reaches the source.
    EXPECT_EQ(7, glyphs.asked) << "the plotter's series is the kind asked for";

    // The two edge arrows are still in the list. The tip is 10 rows below the plot's top, the
    // outline has the glyph's colour, the inside is black, and row 12 is already clear of the
    // arrow.
    glyphs.Add(MGraph1::kGlyphArrow, 50, 0, 0, 0, kGlyphColour);
    canvas.Draw(plotter);
    EXPECT_EQ(kGlyphColour, canvas.AtPlot(50, 10)) << "the tip";
    EXPECT_EQ(kGlyphColour, canvas.AtPlot(53, 1)) << "the shaft's right side";
    EXPECT_EQ(RGB(0, 0, 0), canvas.AtPlot(50, 3)) << "filled black";
    EXPECT_EQ(kWhite, canvas.AtPlot(50, 12));
}

TEST(GlyphPlotter, LineKindsDrawTheirLinesAndLabels)
{
    struct Case
    {
        const char* label;
        int kind;
        // Which of these count depends on the kind: a horizontal line reads y, a vertical line x,
        // a span runs from x to x2 at height y, and a segment joins both points. The other values
        // are left at 0.
        double x, y, x2, y2;
        std::vector<OWL::TPoint> line; // plot pixels on the line
        OWL::TRect labelBox;           // plot rectangle that holds the label's ink
        bool legendSample;
    };
    // The expected pixels follow from the coordinates. The span from -30 to 90 is cut at the
    // plot's left edge, so it is visible from column 0 and still drawn at 89. The segment from
    // (30, 190) to (230, 40) passes its midpoint at ((30 + 230) / 2, (190 + 40) / 2) = (130, 115).
    const Case cases[] = {
        {"horizontal line", 1, 0, 120, 0, 0, {{1, 120}, {130, 120}, {259, 120}}, {2, 100, 60, 120}, false},
        {"vertical line", 2, 140, 0, 0, 0, {{140, 0}, {140, 100}, {140, 199}}, {120, 130, 140, 195}, false},
        {"span", 4, -30, 80, 90, 0, {{0, 80}, {60, 80}, {89, 80}}, {2, 60, 60, 80}, false},
        {"segment", 5, 30, 190, 230, 40, {{30, 190}, {130, 115}}, {5, 1, 80, 20}, false},
        {"segment with a legend sample", 5, 30, 190, 230, 40, {{130, 115}}, {5, 1, 60, 20}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Canvas canvas;
        GlyphList glyphs;
        MGraph1::GlyphPlotter plotter;
        canvas.Attach(plotter);
        plotter.SetData(&glyphs, 0, false);
        // Add returns the stored record, so the flag is set on the list's own entry before
        // anything is drawn.
        glyphs.Add(c.kind, c.x, c.y, c.x2, c.y2, kGlyphColour, L"Peak").legendSample = c.legendSample;
        canvas.Draw(plotter);
        for (const OWL::TPoint& p : c.line)
            EXPECT_EQ(kGlyphColour, canvas.AtPlot(p.x, p.y)) << p.x << ", " << p.y;
        // Case boxes are relative to the plot while Count works in canvas pixels, hence the shift
        // by the plot's corner.
        OWL::TRect box(canvas.Plot().left + c.labelBox.left, canvas.Plot().top + c.labelBox.top,
                       canvas.Plot().left + c.labelBox.right, canvas.Plot().top + c.labelBox.bottom);
        // A segment with a legend sample has its label in the legend's text column, so the box
        // from the table is replaced by one computed from the row's layout.
        if (c.legendSample) {
            // The legend's first row, where a series' legend rows would stand.
            const OWL::TFont font = MGraph1::MakeLegendFont(canvas.Dc());
            // Declared after the font and so destroyed before it, which lets the context drop the
            // font while the font still exists.
            const OWL::TSavedDC saved(canvas.Dc());
            ::SelectObject(canvas.Dc(), font.GetGdiHandle());
            // The metrics describe the font that is selected now. Reading them before the
            // selection would place the row for another font, and the sample line would be looked
            // for at the wrong height.
            TEXTMETRICW metrics{};
            canvas.Dc().GetTextMetrics(metrics);
            const MGraph1::LegendRow row = MGraph1::PlaceLegendRow(metrics, canvas.Plot(), 0);
            // One pixel in from either end, and the middle: this proves a continuous sample
            // without depending on how the end pixels are drawn.
            for (const int x :
                 {row.sampleLeft + 1, (row.sampleLeft + row.sampleRight) / 2, row.sampleRight - 1})
                EXPECT_EQ(kGlyphColour, canvas.At(x, row.y)) << "the sample line before the text, at " << x;
            EXPECT_EQ(kWhite, canvas.At(row.sampleLeft - 2, row.y));
            box = OWL::TRect(row.textLeft, row.textTop, row.textLeft + 40, row.textTop + metrics.tmHeight);
        }
        // Pixels in the line's own colour are not counted, so a line crossing the box cannot pass
        // for text. The threshold of 15 asks for real lettering without tying the test to the
        // exact shape of the font.
        EXPECT_GT(canvas.Count(box, [](COLORREF px) { return px != kWhite && px != kGlyphColour; }), 15)
            << "the label's text";
    }

    // Wholly outside: no line and so no label.
    Canvas canvas;
    GlyphList glyphs;
    MGraph1::GlyphPlotter plotter;
    canvas.Attach(plotter);
    plotter.SetData(&glyphs, 0, false);
    // The segment has both ends at negative coordinates, the horizontal line lies at 200, just
    // below row 199 that the vertical line reached above, and the span starts at 300, past column
    // 259. Each has a label, so a label drawn without its line would leave ink.
    glyphs.Add(MGraph1::kGlyphSegment, -50, -50, -10, -90, kGlyphColour, L"Peak");
    glyphs.Add(MGraph1::kGlyphHorizontalLine, 0, 200, 0, 0, kGlyphColour, L"Peak");
    glyphs.Add(MGraph1::kGlyphSpan, 300, 50, 400, 0, kGlyphColour, L"Peak");
    canvas.Draw(plotter);
    EXPECT_EQ(0, canvas.Ink());
}

TEST(AreaPlotter, OutlineTakesOnePointPerColumnAndTheBaselinesThatAreNumbers)
{
    MGraph1::AreaGlyphPlotter plotter;
    // A scale of 0.5 puts two samples on each column, which makes the thinning visible; y maps to
    // itself, so the values can be read directly as rows.
    MGraph1::GraphTransform x{0.5, 0}, y{1, 0};
    plotter.SetXMap(&x, false);
    plotter.SetYMap(&y, false);
    const std::vector<float> values{10, 20, 30, 40, 50, 60};
    struct Case
    {
        const char* label;
        double startBase, endBase;
        std::vector<OWL::TPoint> outline;
    };
    // Samples at x 0..5 map to columns 0, 0, 1, 1, 2, 2; the area takes x 1 <= x < 5.
    const Case cases[] = {
        {"both baselines", 5, 7, {{0, 20}, {1, 30}, {2, 50}, {2, 7}, {0, 5}}},
        {"no end baseline", 5, kMissing, {{0, 20}, {1, 30}, {2, 50}, {0, 5}}},
        {"no baselines", kMissing, kMissing, {{0, 20}, {1, 30}, {2, 50}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        MGraph1::GlyphRecord area;
        area.x = 1, area.x2 = 5, area.y = c.startBase, area.y2 = c.endBase;
        // The arguments are the sample count, first x, step and values. The range keeps 20, 30, 40
        // and 50 on columns 0, 1, 1 and 2; the first sample of a column wins, so 40 is dropped.
        // The outline then returns along the baselines, end first: (2, 7), then (0, 5).
        const std::vector<OWL::TPoint> got = plotter.AreaOutline({6, 0, 1, values.data()}, area);
        // An assertion that stops the test, because the loop indexes both vectors by the size of
        // one.
        ASSERT_EQ(c.outline.size(), got.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(c.outline[i].x, got[i].x) << i;
            EXPECT_EQ(c.outline[i].y, got[i].y) << i;
        }
    }

    // Columns far beyond the int range are held, not undefined.
    MGraph1::GraphTransform huge{1e300, 0};
    plotter.SetXMap(&huge, false);
    MGraph1::GlyphRecord wide;
    wide.x = -1, wide.x2 = 1e11, wide.y = kMissing, wide.y2 = kMissing;
    // The samples lie at x 0, 1e10 and 2e10. Scaled by 1e300, the last two overflow to infinity
    // and are both held at column 1 << 26, so they share a column and only two points remain.
    const std::vector<OWL::TPoint> held = plotter.AreaOutline({3, 0, 1e10, values.data()}, wide);
    ASSERT_EQ(2u, held.size());
    EXPECT_EQ(0, held[0].x);
    EXPECT_EQ(1 << 26, held[1].x);
}

TEST(AreaPlotter, AlphaBlendShadesOnlyThePolygonAlsoForABlackArea)
{
    struct Case
    {
        const char* label;
        COLORREF colour;
        // The colour expected over white at about half strength: a channel of 0 becomes about 128,
        // one of 255 stays 255.
        COLORREF inside;
    };
    for (const Case& c :
         {Case{"red", RGB(255, 0, 0), RGB(255, 128, 128)}, Case{"black", RGB(0, 0, 0), RGB(128, 128, 128)}}) {
        SCOPED_TRACE(c.label);
        DrawnAreas<BlendingAreaPlotter> d;
        // The area spans x 40 to 120 between the curve at 150 and the baseline at 190, so (80,
        // 170) is well inside, and the points tested below lie beyond each of three sides.
        d.areas.Add(4, 40, 190, 120, 190, c.colour);
        d.Draw();
        const COLORREF in = d.canvas.AtPlot(80, 170);
        // A margin of 2 per channel absorbs differences in how the blend is rounded.
        EXPECT_NEAR(GetRValue(c.inside), GetRValue(in), 2);
        EXPECT_NEAR(GetGValue(c.inside), GetGValue(in), 2);
        EXPECT_NEAR(GetBValue(c.inside), GetBValue(in), 2);
        EXPECT_EQ(kWhite, d.canvas.AtPlot(80, 140)) << "above the curve";
        EXPECT_EQ(kWhite, d.canvas.AtPlot(30, 170)) << "left of the area";
        EXPECT_EQ(kWhite, d.canvas.AtPlot(130, 170)) << "right of the area";
        EXPECT_EQ(kWhite, d.canvas.At(5, 5)) << "outside the plot";
        EXPECT_EQ(4, d.areas.asked);
    }
}

TEST(AreaPlotter, WithoutAlphaTheLightenedFillKeepsTheCallersClip)
{
    DrawnAreas<NoAlphaAreaPlotter> d;
    d.areas.Add(4, 40, 190, 120, 190, RGB(0, 0, 255));
    const OWL::TRect& plot = d.canvas.Plot();
    {
        // The caller narrows drawing to the plot's left half.
        MGraph1::ScopedDcClip clip(d.canvas.Dc());
        // The area runs on to x 120 but the clip ends at 100, so column 80 must be filled and
        // column 110 must not. A plotter that set its own clip in place of the caller's would fill
        // both.
        clip.SaveAndIntersect(OWL::TRect(plot.left, plot.top, plot.left + 100, plot.bottom));
        d.Draw();
        EXPECT_EQ(RGB(127, 127, 254), d.canvas.AtPlot(80, 170));
        EXPECT_EQ(kWhite, d.canvas.AtPlot(110, 170)) << "the caller's clip cut the area";
        EXPECT_EQ(kWhite, d.canvas.AtPlot(80, 140));

        // Still clipped, and the window origin is back at (0, 0).
        d.canvas.Dc().FillSolidRect(OWL::TRect(0, 0, 300, 220), OWL::TColor(RGB(10, 20, 30)));
        EXPECT_EQ(RGB(10, 20, 30), d.canvas.AtPlot(5, 5));
        EXPECT_EQ(kWhite, d.canvas.AtPlot(150, 5));
        EXPECT_EQ(kWhite, d.canvas.At(5, 5));
    }
    d.canvas.Dc().FillSolidRect(OWL::TRect(0, 0, 10, 10), OWL::TColor(RGB(10, 20, 30)));
    EXPECT_EQ(RGB(10, 20, 30), d.canvas.At(5, 5)) << "the scope lifted the caller's clip";
    // Both results fit c / 2 + 127 in whole numbers: 0 gives 127, and 255 gives 127 + 127 = 254.
    EXPECT_EQ(RGB(127, 127, 254), MGraph1::AreaGlyphPlotter::LightenedColour(RGB(0, 0, 255)));
    EXPECT_EQ(RGB(127, 127, 127), MGraph1::AreaGlyphPlotter::LightenedColour(RGB(0, 0, 0)));
}

TEST(AreaPlotter, NoAreaWithoutTheCurveOrTheSource)
{
    DrawnAreas<MGraph1::AreaGlyphPlotter> d;
    d.areas.Add(4, 40, 190, 120, 190, RGB(255, 0, 0));
    // Each of the three draws lacks just one thing: the curve's data, the areas' data, then the
    // source itself. The flags are reset in between so that no draw can hide behind the previous
    // cause.
    d.curve.fail = true;
    d.Draw();
    d.curve.fail = false;
    d.areas.fail = true;
    d.Draw();
    d.areas.fail = false;
    d.plotter.SetAreaSource(nullptr, 4, false);
    d.Draw();
    EXPECT_EQ(0, d.canvas.Ink());

    // An owned source goes with the plotter or when replaced by another.
    bool deleted = false;
    struct Watched : GlyphList
    {
        bool* flag;
        explicit Watched(bool* f) : flag(f) {}
        ~Watched() override { *flag = true; }
    };
    auto* owned = new Watched(&deleted);
    d.plotter.SetAreaSource(owned, 4, true);
    // Replacing a source deletes the old one if it is owned. Passing the same pointer again has to
    // be recognised, or the plotter would keep a pointer to a deleted list.
    d.plotter.SetAreaSource(owned, 4, true);
    EXPECT_FALSE(deleted) << "the same source again";
    d.plotter.SetAreaSource(&d.areas, 4, false);
    EXPECT_TRUE(deleted);
}

TEST(ScopedDcClip, RestoresTheSavedStateOrRemovesTheClip)
{
    Canvas canvas;
    OWL::TDC& dc = canvas.Dc();
    {
        MGraph1::ScopedDcClip clip(dc);
        // Set after the helper is constructed but before SaveAndIntersect. Finding R2_NOT again
        // afterwards shows that the state is saved by that call, not by the constructor, and that
        // the later R2_COPYPEN is undone with the clip.
        dc.SetROP2(R2_NOT);
        clip.SaveAndIntersect(OWL::TRect(0, 0, 10, 10));
        dc.SetROP2(R2_COPYPEN);
    }
    EXPECT_EQ(R2_NOT, ::GetROP2(dc)) << "the state from before the clip";
    dc.SetROP2(R2_COPYPEN);
    {
        MGraph1::ScopedDcClip clip(dc);
        // Without a save there is no state to go back to, so here the end of the scope removes the
        // clip: the same fill that stopped short of (50, 50) reaches it afterwards.
        clip.Intersect(OWL::TRect(0, 0, 10, 10));
        dc.FillSolidRect(OWL::TRect(0, 0, 300, 220), OWL::TColor(RGB(1, 2, 3)));
        EXPECT_EQ(kWhite, canvas.At(50, 50));
    }
    dc.FillSolidRect(OWL::TRect(0, 0, 300, 220), OWL::TColor(RGB(1, 2, 3)));
    EXPECT_EQ(RGB(1, 2, 3), canvas.At(50, 50));
}
