/*
 * Draws marker and line records over a plot: arrows, lines across or down the plot, spans between
 * two x values and free segments, with their labels. Draw fetches the records for the current
 * domain, sets up the DC once and takes each record in turn with its own colour. DrawSegment
 * relies on that state, since its strokes use the pen that Draw has just chosen. The DC is saved
 * around the whole pass and again around each label, so that fonts and text settings do not carry
 * over from one record to the next.
 */
#include "graph/GlyphPlotter.h"

#include "graph/LegendRow.h"
#include "graph/PlotPen.h"
#include "graph/SegmentClip.h"

#include "base/Fonts.h"
#include "platform/owl/SavedDC.h"

#include <algorithm>

namespace MGraph1 {

namespace {

// The pen of glyphs before a record gives one its colour.
constexpr COLORREF kFirstGlyphColour = 0xFFFF00;

// A label in "MS Shell Dlg 2" of that size and rotation, bottom-aligned unless told otherwise.
void DrawLabel(OWL::TDC& dc, int x, int y, const KVT::String& text, int points, int escapement,
               UINT alignment = TA_LEFT | TA_BOTTOM)
{
    HFONT font = nullptr;
    KVT::CreateRotatedDialogFont(dc, font, points, escapement);
    // Declared before the saved DC and so destroyed after it: the font is out of the DC again
    // before its owner goes.
    const OWL::TFont owner(font, true);
    const OWL::TSavedDC saved(dc);
    ::SelectObject(dc, font);
    dc.SetTextAlign(alignment);
    // Transparent, so that labels and the lines they stand beside do not erase each other.
    dc.SetBkMode(TRANSPARENT);
    dc.ExtTextOut(x, y, 0, nullptr, text.CStr(), text.Length());
}

} // namespace

void GlyphPlotter::SetData(PlotData* data, int series, bool owned)
{
    Plotter::SetData(data, series, owned);
    PushViewInto(GetTypedData());
}

void GlyphPlotter::Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect&)
{
    GlyphPlotData* data = GetTypedData();
    if (!data)
        return;
    double lower = 0, upper = 0;
    GetDomain(lower, upper);
    int count = 0;
    const GlyphRecord* glyphs = nullptr;
    // The series number is passed as the kind of glyphs to fetch; the kind field of each record
    // then chooses its shape below.
    if (!data->GetGlyphs(lower, upper, GetSeries(), count, glyphs) || !glyphs)
        return;

    OWL::TSavedDC saved(dc); // pen, brush, raster operation, fill mode and text alignment come back
    PlotPen pen(dc, GetPenStyle(), static_cast<int>(GetLineWidth()), kFirstGlyphColour);
    ::SelectObject(dc, ::GetStockObject(BLACK_BRUSH));
    dc.SetROP2(mRasterOperation);
    dc.SetPolyFillMode(WINDING);
    // Pixels per point, at 72 points to the inch: 96 dpi gives about 1.33, 144 dpi gives 2.
    const double ppy = SizingDeviceCaps(dc, attributeDc, LOGPIXELSY) / 72.0;

    for (int i = 0; i < count; ++i) {
        const GlyphRecord& g = glyphs[i];
        pen.Use(g.colour);
        const int x = SaturateToInt(MapX(g.x, plot.left));
        const int y = SaturateToInt(MapY(g.y, plot.top));
        // Strict on both sides: in a plot from 50 to 250 only 51 to 249 count as inside.
        const bool xInside = plot.left < x && x < plot.right;
        const bool yInside = plot.top < y && y < plot.bottom;
        const bool labelled = g.label.Length() > 0;
        switch (g.kind) {
        case kGlyphArrow:
            if (xInside) {
                // Points down from the top edge with its tip at plot.top + 10; the record's y
                // plays no part.
                const OWL::TPoint arrow[] = {
                    {x, plot.top + 10}, {x + 5, plot.top + 5}, {x + 3, plot.top + 5}, {x + 3, plot.top},
                    {x - 3, plot.top},  {x - 3, plot.top + 5}, {x - 5, plot.top + 5}, {x, plot.top + 10}};
                dc.Polygon(arrow, 8);
            }
            break;
        case kGlyphHorizontalLine:
            if (yInside) {
                dc.MoveTo(plot.left, y);
                dc.LineTo(plot.right, y);
                if (labelled)
                    DrawLabel(dc, plot.left + 2, y, g.label, kLabelPoints, 0);
            }
            break;
        case kGlyphVerticalLine:
            if (xInside) {
                dc.MoveTo(x, plot.top);
                dc.LineTo(x, plot.bottom);
                if (labelled)
                    DrawLabel(dc, x, plot.bottom - 5, g.label, kLabelPoints, 900);
            }
            break;
        case kGlyphSpan: {
            const int x2 = SaturateToInt(MapX(g.x2, plot.left));
            if (yInside && (xInside || (plot.left < x2 && x2 < plot.right))) {
                // A start left of the plot is held at its edge and the label goes with it: x = 20
                // with plot.left = 50 draws from 50 and labels at 52.
                const int from = std::max(x, static_cast<int>(plot.left));
                dc.MoveTo(from, y);
                dc.LineTo(std::min(x2, static_cast<int>(plot.right)), y);
                if (labelled)
                    DrawLabel(dc, from + 2, y, g.label, kLabelPoints, 0);
            }
            break;
        }
        case kGlyphSegment:
            DrawSegment(dc, plot, g, ppy);
            break;
        default:
            break;
        }
    }
}

void GlyphPlotter::DrawSegment(OWL::TDC& dc, const OWL::TRect& plot, const GlyphRecord& g, double ppy)
{
    // The ends are passed as mapped, without SaturateToInt, and clipped to the plot. When nothing
    // was drawn, the label is left out too.
    const bool drawn =
        StrokeClipped(MapX(g.x, plot.left), MapY(g.y, plot.top), MapX(g.x2, plot.left), MapY(g.y2, plot.top),
                      RectClipBox(plot), [&dc](int x0, int y0, int x1, int y1) {
                          dc.MoveTo(x0, y0);
                          dc.LineTo(x1, y1);
                      });
    if (!drawn)
        return;
    if (g.label.Length() == 0)
        return;
    if (g.legendSample) {
        // The first legend row, laid out as every plotter's legend rows are: a series' rows
        // (from legend row 1) go below it, their samples and names in line with its own.
        const OWL::TFont font = MakeLegendFont(dc);
        const OWL::TSavedDC saved(dc);
        ::SelectObject(dc, font.GetGdiHandle());
        TEXTMETRICW metrics{};
        dc.GetTextMetrics(metrics);
        const LegendRow place = PlaceLegendRow(metrics, plot, 0);
        dc.MoveTo(place.sampleLeft, place.y);
        dc.LineTo(place.sampleRight, place.y);
        dc.SetTextAlign(TA_LEFT | TA_TOP);
        dc.SetBkMode(TRANSPARENT);
        dc.TextOut(place.textLeft, place.textTop, g.label.CStr(), g.label.Length());
        return;
    }
    // This label stands at a fixed place by the plot's top left corner, wherever the segment runs.
    // Only the downward distance follows the resolution: 9 points at 144 dpi are 18 pixels, so y
    // is plot.top + 19.
    DrawLabel(dc, plot.left + mLabelRightPixels + 5, plot.top + static_cast<int>(mLabelDownPoints * ppy) + 1,
              g.label, kSegmentLabelPoints, 0, mUseLabelAlignment ? mLabelAlignment : TA_LEFT);
}

} // namespace MGraph1
