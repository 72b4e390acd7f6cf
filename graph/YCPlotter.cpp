/*
 * Turns a sampled series into line segments and cross markers on a device context. Draw runs the
 * fetch, which pushes the view into the data, reads the series and derives the drawing parameters;
 * DrawSeries then walks the samples once, maps them to pixels and hands strokes to a batch. A
 * series of one colour is collected and drawn in groups, while one with a colour per sample draws
 * at once, because its pen changes between strokes. The batch's point storage is shared between
 * draws, so two batches must not be in use at the same time.
 */
#include "graph/YCPlotter.h"

#include "graph/PlotPen.h"
#include "graph/SegmentClip.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace MGraph1 {

namespace {

// Segments and marker strokes of a one-colour series, collected as two-point polylines.
class StrokeBatch
{
public:
    StrokeBatch(OWL::TDC& dc, bool immediate) : mDc(dc), mImmediate(immediate)
    {
        Points().clear();
        Counts().clear();
    }
    ~StrokeBatch() { Flush(); }
    StrokeBatch(const StrokeBatch&) = delete;
    StrokeBatch& operator=(const StrokeBatch&) = delete;

    void Stroke(int x0, int y0, int x1, int y1)
    {
        // An immediate stroke uses the pen selected now. Collected strokes share the pen selected
        // at the flush, which would give samples of different colours the wrong one.
        if (mImmediate) {
            mDc.MoveTo(x0, y0);
            mDc.LineTo(x1, y1);
            return;
        }
        Points().push_back({x0, y0});
        Points().push_back({x1, y1});
        Counts().push_back(2);
    }
    void FlushWhenFull()
    {
        // A stroke adds two points, so the limit of 128 is first passed at 130 points, or 65
        // strokes.
        if (Points().size() > YCPlotter::kBatchPoints)
            Flush();
    }
    void Flush()
    {
        if (!Counts().empty())
            mDc.PolyPolyline(Points().data(), Counts().data(), static_cast<int>(Counts().size()));
        Points().clear();
        Counts().clear();
    }

private:
    // Reused by every draw; drawing is confined to the window thread.
    static std::vector<OWL::TPoint>& Points()
    {
        static std::vector<OWL::TPoint> points;
        return points;
    }
    static std::vector<DWORD>& Counts()
    {
        static std::vector<DWORD> counts;
        return counts;
    }

    OWL::TDC& mDc;
    bool mImmediate;
};

} // namespace

void YCPlotter::Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client)
{
    // The fetch may return without drawing, and the redraw request is dropped even then. Dirty
    // data that could not be read stays dirty, though, so NeedsFullRedraw goes on answering true.
    FetchAndDraw(dc, attributeDc, plot, client);
    SetNeedsRedraw(false);
}

bool YCPlotter::NeedsFullRedraw()
{
    if (Plotter::NeedsFullRedraw())
        return true;
    const auto* data = dynamic_cast<const PlotDataBase*>(GetData());
    return data && data->IsDirty();
}

YCPlotter::DrawParameters YCPlotter::MakeParameters(OWL::TDC& dc, OWL::TDC* attributeDc,
                                                    const OWL::TRect& plot, const OWL::TRect& client,
                                                    const SampledSeriesView& series) const
{
    DrawParameters p;
    p.plot = plot;
    p.client = client;
    p.count = series.count;
    p.values = series.values;
    p.xOrigin = series.xOrigin;
    p.xStep = series.xStep;
    // Without a colour array this points into series itself, and the stride of 0 makes each sample
    // read that one colour.
    p.colours = series.colours ? series.colours : &series.colour;
    p.colourStride = series.colours ? 1 : 0;
    // Halved after the lower limit of 2, so the half size is at least 1. At 96 dpi, 2 * 96 / 72 =
    // 2.67 is cut to 2 and gives 1; at 600 dpi, 16.67 is cut to 16 and gives 8.
    p.markerHalfWidth =
        std::max(2, static_cast<int>(kMarkerPoints * SizingDeviceCaps(dc, attributeDc, LOGPIXELSX) / 72)) / 2;
    p.markerHalfHeight =
        std::max(2, static_cast<int>(kMarkerPoints * SizingDeviceCaps(dc, attributeDc, LOGPIXELSY) / 72)) / 2;
    return p;
}

void YCPlotter::FetchAndDraw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot,
                             const OWL::TRect& client)
{
    auto* data = dynamic_cast<YCPlotData*>(GetData());
    if (!data)
        return;
    PushViewInto(data);
    SampledSeriesView series;
    if (!FetchSeries(*data, static_cast<unsigned>(GetSeries()), series))
        return;
    data->SetDirty(false);
    DrawParameters p = MakeParameters(dc, attributeDc, plot, client, series);
    // Markers only while the samples lie far enough apart to be told apart.
    p.markers = p.count < std::abs(GetPlotWidth()) / 4;
    DrawSeries(dc, p);
}

void YCPlotter::DrawSeries(OWL::TDC& dc, const DrawParameters& p)
{
    const OWL::TRect& plot = p.plot;
    const bool perSample = p.colourStride != 0;
    PlotPen pen(dc, GetPenStyle(), static_cast<int>(GetLineWidth()), RGB(0, 0, 0));
    // Declared after the pen and so destroyed before it: the last flush still draws with this pen.
    StrokeBatch strokes(dc, perSample);
    const ClipBox box = PlotClipBox(plot);
    const int w = p.markerHalfWidth;
    const int h = p.markerHalfHeight;

    // Inside samples of one colour that fall into one pixel column draw, between them, just
    // the column's span: one stroke from its lowest to its highest pixel stands for them all.
    // A one-pixel pen leaves a stroke's last pixel out; wider pens cap both ends.
    struct ColumnRun
    {
        bool active = false;
        int x = 0, low = 0, high = 0;
    } run;
    const int spanEnd = static_cast<int>(GetLineWidth()) > 1 ? 0 : 1;
    // Has to run at a break and before a stroke that leaves the column, or the span collected so
    // far would be lost or overwritten.
    auto endRun = [&] {
        if (run.active)
            strokes.Stroke(run.x, run.low, run.x, run.high + spanEnd);
        run.active = false;
    };

    bool havePrevious = false;
    bool previousInside = false;
    int previousX = 0, previousY = 0;
    for (int i = 0; i < p.count; ++i) {
        const double value = p.values[i];
        if (std::isnan(value)) {
            endRun();
            havePrevious = false; // the line breaks here
            continue;
        }
        const COLORREF colour = p.colours[static_cast<size_t>(i) * p.colourStride];
        const int py = SaturateToInt(std::floor(MapY(value, plot.top)));
        const int px = SaturateToInt(MapX(p.xOrigin + i * p.xStep, plot.left));
        // Right and bottom are exclusive: in a plot from 20 to 280, column 279 is inside and
        // column 280 is not.
        const bool inside = !(py < plot.top || py > plot.bottom - 1 || px < plot.left || px >= plot.right);

        if (!havePrevious) {
            pen.Use(colour);
        } else if (inside && previousInside) {
            // Samples at rows 40, 44 and 38 of one column give a run from 38 to 44, which a
            // one-pixel pen draws as a single stroke from 38 to 45.
            if (!perSample && px == previousX) {
                if (!run.active)
                    run = {true, px, std::min(previousY, py), std::max(previousY, py)};
                run.low = std::min(run.low, py);
                run.high = std::max(run.high, py);
            } else {
                endRun();
                // Drawn in the colour of its start sample.
                strokes.Stroke(previousX, previousY, px, py);
            }
            // Set after the stroke, so that the segment just drawn keeps its start colour and the
            // next one finds this sample's colour selected.
            pen.Use(colour);
        } else {
            endRun();
            // A segment with an end outside the plot takes the colour of its end sample, as the
            // pen changes before the clipped stroke.
            pen.Use(colour);
            StrokeClipped(previousX, previousY, px, py, box,
                          [&strokes](int x0, int y0, int x1, int y1) { strokes.Stroke(x0, y0, x1, y1); });
        }
        if (p.markers && inside) {
            pen.Use(colour);
            strokes.Stroke(px - w, py + h, px + w + 1, py - h - 1);
            strokes.Stroke(px - w, py - h, px + w + 1, py + h + 1);
        }
        strokes.FlushWhenFull();
        havePrevious = true;
        previousInside = inside;
        previousX = px;
        previousY = py;
    }
    endRun();
}

} // namespace MGraph1
