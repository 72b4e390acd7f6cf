#include "graph/tests/PlotterTestSupport.h"

#include "graph/AreaGlyphPlotter.h"
#include "graph/Graph2DDrawer.h"
#include "graph/GlyphPlotter.h"
#include "graph/XYCPlotter.h"
#include "graph/XYCPlotter2.h"
#include "graph/YCPlotterEx.h"

#include <gtest/gtest.h>

namespace {

// Which plotters the picture holds.
enum PictureParts : unsigned {
    kPartArea = 0x1,
    kPartTrace = 0x2,
    kPartGlyphs = 0x4, // markers and their labels, "Max. rise slope" with a legend sample
    kPartPoints = 0x8, // the peaks, with the "Peak" legend row
    kPartChunked = 0x10,
    kAllParts = 0x1F,
};

const OWL::TRect kPictureClient(0, 0, 640, 420);

// A graph of every plotter kind (or of the parts asked for) rendered free-standing into a
// picture, and its plot rectangle.
TestSupport::WindowPicture RenderPlotters(unsigned parts, OWL::TRect& plot)
{
    TestSupport::WindowPicture picture(kPictureClient.Width(), kPictureClient.Height());
    if (picture.IsEmpty())
        return picture;
    OWL::TMemoryDC dc;
    dc.SelectObject(OWL::TBitmap(picture.Bitmap()));

    PlotterTests::SampledSeries trace(PlotterTests::ActionPotential(), 0, 1e-4, RGB(0, 0, 160));
    PlotterTests::GlyphList areas;
    areas.Add(4, 0.011, -0.07, 0.019, -0.07, RGB(255, 120, 0));
    PlotterTests::GlyphList glyphs;
    glyphs.Add(MGraph1::kGlyphArrow, 0.015, 0, 0, 0, RGB(200, 0, 0));
    glyphs.Add(MGraph1::kGlyphHorizontalLine, 0, -0.07, 0, 0, RGB(0, 130, 0), L"Baseline");
    glyphs.Add(MGraph1::kGlyphVerticalLine, 0.005, 0, 0, 0, RGB(120, 0, 160), L"Stimulus");
    glyphs.Add(MGraph1::kGlyphSpan, 0.0135, -0.02, 0.0165, 0, RGB(0, 120, 200), L"50 %");
    glyphs.Add(MGraph1::kGlyphSegment, 0.011, -0.06, 0.0148, 0.02, RGB(200, 0, 120), L"Max. rise slope")
        .legendSample = true;
    PlotterTests::PointSeries marks({0.015f, 0.024f, 0.035f}, {0.03f, -0.078f, -0.07f},
                                    MGraph1::kSeriesMarkers | MGraph1::kSeriesLegend | 0x8, RGB(220, 0, 0));
    marks.SetSeriesName(KVT::String(L"Peak"));
    marks.SetLegendRow(1); // below the rise slope's sample in the first row
    marks.SetHighlight(0.015, 0.03, 1, RGB(0, 160, 0));
    PlotterTests::PointSeries dots({0.03f, 0.032f, 0.034f, 0.036f, 0.038f},
                                   {0.0f, 0.005f, 0.01f, 0.005f, 0.0f},
                                   MGraph1::kSeriesLines | MGraph1::kSeriesMarkers | 0x100, RGB(0, 140, 140));
    PlotterTests::ChunkedPointSeries chunkedDots(dots, 2);

    MGraph1::Graph2DDrawer engine;
    engine.SetXAxisUnit(KVT::String(L"s"));
    engine.SetYAxisUnit(KVT::String(L"V"));
    engine.SetDomain(0, 0.05);
    engine.SetRange(-0.09, 0.04);
    if (parts & kPartArea) {
        auto* area = new MGraph1::AreaGlyphPlotter;
        area->SetData(&trace, 0, false);
        area->SetAreaSource(&areas, 4, false);
        engine.AddPlotter(area, true);
    }
    if (parts & kPartTrace) {
        auto* line = new MGraph1::YCPlotterEx;
        line->SetLineWidth(2.0f);
        line->SetData(&trace, 0, false);
        engine.AddPlotter(line, true);
    }
    if (parts & kPartGlyphs) {
        auto* glyphPlotter = new MGraph1::GlyphPlotter;
        glyphPlotter->SetData(&glyphs, 0, false);
        glyphPlotter->SetLabelOffset(2, 20);
        engine.AddPlotter(glyphPlotter, true);
    }
    if (parts & kPartPoints) {
        auto* points = new MGraph1::XYCPlotter;
        points->SetData(&marks, 0, false);
        engine.AddPlotter(points, true);
    }
    if (parts & kPartChunked) {
        auto* chunked = new MGraph1::XYCPlotter2;
        chunked->SetData(&chunkedDots, 0, false);
        engine.AddPlotter(chunked, true);
    }
    engine.MeasureAxesOnDevice(dc);
    engine.Render(dc, nullptr, kPictureClient);
    engine.GetPlotRect(plot, kPictureClient);
    dc.RestoreBitmap();
    return picture;
}

} // namespace

TEST(PlotterPicture, EveryPlotterKindDrawsIntoOneGraph)
{
    OWL::TRect plot;
    const TestSupport::WindowPicture picture = RenderPlotters(kAllParts, plot);
    ASSERT_FALSE(picture.IsEmpty());
    auto count = [&](COLORREF colour) {
        int n = 0;
        for (int y = plot.top; y < plot.bottom; ++y)
            for (int x = plot.left; x < plot.right; ++x)
                n += picture.Pixel(x, y) == colour;
        return n;
    };
    EXPECT_GT(count(RGB(0, 0, 160)), 300) << "the trace";
    EXPECT_GT(count(MGraph1::AreaGlyphPlotter::LightenedColour(RGB(255, 120, 0))), 200) << "the shaded area";
    EXPECT_GT(count(RGB(0, 130, 0)), 200) << "the baseline";
    EXPECT_GT(count(RGB(220, 0, 0)), 40) << "the peak markers";
    EXPECT_GT(count(RGB(0, 140, 140)), 40) << "the chunked points";
    EXPECT_GT(count(RGB(0, 160, 0)), 20) << "the highlight box";

    // The legend's rows at the plot's top left and the labels beside the markers: every pixel
    // that a plotter draws on its own (the glyph labels, the "Peak" row, the lines under them)
    // is still drawn where all are drawn together; no text erases a neighbour to the background.
    const struct
    {
        unsigned part;
        const char* name;
    } parts[] = {{kPartArea, "the shaded area"},
                 {kPartTrace, "the trace"},
                 {kPartGlyphs, "the glyphs and their labels"},
                 {kPartPoints, "the peaks and the \"Peak\" row"},
                 {kPartChunked, "the chunked points"}};
    for (const auto& p : parts) {
        OWL::TRect alonePlot;
        const TestSupport::WindowPicture own = RenderPlotters(p.part, alonePlot);
        ASSERT_FALSE(own.IsEmpty());
        int erased = 0;
        int firstX = -1, firstY = -1;
        for (int y = plot.top; y < plot.bottom; ++y)
            for (int x = plot.left; x < plot.right; ++x) {
                if (own.Pixel(x, y) != PlotterTests::kWhite && picture.Pixel(x, y) == PlotterTests::kWhite &&
                    erased++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        EXPECT_EQ(erased, 0) << p.name << ": pixels erased, the first at " << firstX << ", " << firstY;
    }
    // Both legend rows have their text, the sample names in black: the box of each row's text
    // pixels (drawn alone, and shown in the whole picture) clear of the other's, one row below
    // the other, both names starting at one x.
    // (Right of the value axis's line, left of the peak's arrow.)
    const OWL::TRect legend(plot.left + 2, plot.top, plot.left + 165, plot.top + 60);
    OWL::TRect boxes[2];
    const unsigned legendParts[2] = {kPartGlyphs, kPartPoints};
    for (int i = 0; i < 2; ++i) {
        OWL::TRect alonePlot;
        const TestSupport::WindowPicture own = RenderPlotters(legendParts[i], alonePlot);
        int ink = 0;
        OWL::TRect& box = boxes[i];
        box = OWL::TRect(legend.right, legend.bottom, legend.left, legend.top);
        for (int y = legend.top; y < legend.bottom; ++y)
            for (int x = legend.left; x < legend.right; ++x)
                if (own.Pixel(x, y) == RGB(0, 0, 0) && picture.Pixel(x, y) == RGB(0, 0, 0)) {
                    ++ink;
                    box = OWL::TRect(std::min<int>(box.left, x), std::min<int>(box.top, y),
                                     std::max<int>(box.right, x + 1), std::max<int>(box.bottom, y + 1));
                }
        EXPECT_GT(ink, 40) << (i == 0 ? "\"Max. rise slope\"" : "\"Peak\"");
    }
    EXPECT_TRUE((boxes[0] & boxes[1]).IsEmpty())
        << "the rows' text overlaps: " << boxes[0].top << "-" << boxes[0].bottom << " and " << boxes[1].top
        << "-" << boxes[1].bottom;
    EXPECT_LT(boxes[0].bottom, boxes[1].top) << "\"Peak\" in the row below, with room between";
    EXPECT_NEAR(boxes[0].left, boxes[1].left, 2) << "both names start at one x";
    EXPECT_LT(boxes[1].top - boxes[0].top, 2 * boxes[0].Height()) << "in the next row, not further down";
    TestSupport::SaveShot(picture, L"graph-plotters");
}
