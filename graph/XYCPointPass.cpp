/*
 * Draws a series point by point and records which point landed on which pixel. Add maps a value to
 * pixels, consults the hint table, extends the connecting line and then sets the mark. Finish
 * belongs after the last Add, since the legend's glyph takes the colour of the pen that Add sets.
 * The hint table belongs to the data, so what a pass records is what later point lookups find.
 */
#include "graph/XYCPointPass.h"

#include "graph/LegendRow.h"
#include "graph/MarkerGlyph.h"
#include "graph/SegmentClip.h"
#include "graph/XYCPlotterBase.h"

#include "platform/owl/SavedDC.h"

#include <algorithm>
#include <cmath>

namespace MGraph1 {

// When mRecording is false, Add neither stores hints nor leaves out repeated marks, so each inside
// point is drawn.
XYCPointPass::XYCPointPass(OWL::TDC& dc, const Setup& setup)
    : mDc(dc), mSetup(setup),
      mRecording(setup.hints && !(setup.honourNoHintsBit && (setup.flags & kSeriesNoHints))),
      mMarkers(setup.flags & kSeriesMarkers), mLines(setup.flags & kSeriesLines),
      mPen(dc, setup.penStyle, static_cast<int>(setup.lineWidth), RGB(0, 0, 0))
{
}

void XYCPointPass::Add(double x, double y, COLORREF colour)
{
    // Counts points outside the plot or without a value too, so the index stays the position in
    // the series: with firstIndex 100 the third point is 102.
    const int index = mSetup.firstIndex + mIndex++;
    mPen.Use(colour);
    const OWL::TRect& plot = mSetup.plot;
    const double px = MapToPixel(&mSetup.xMap, x, plot.left);
    const double py = MapToPixel(&mSetup.yMap, y, plot.top);
    // Finite and inside means the pixel is in the int range.
    const bool inside = std::isfinite(px) && std::isfinite(py) && px >= plot.left && px < plot.right &&
                        py >= plot.top && py < plot.bottom - 1;

    bool skip = false;
    if (inside && mRecording) {
        // Hints are kept relative to the plot's corner: pixel 130 in a plot starting at 100 is
        // column 30.
        const int hx = static_cast<int>(px - plot.left);
        const int hy = static_cast<int>(py - plot.top);
        PlotHint there;
        if (mSetup.hints->GetHint(hx, hy, &there)) {
            // A hint of this pass in the same colour means the mark is already there. Of three red
            // points on one pixel the first is drawn and the others only replace the hint, so a
            // lookup reports the third. Red, blue, red draws all three, because only the latest
            // colour is kept. Hints left by an earlier pass carry another number and do not
            // suppress a mark.
            skip = there.colour == colour && there.pass == mSetup.pass;
            mSetup.hints->UpdateHint(hx, hy, x, y, index, colour, mSetup.pass);
        } else {
            mSetup.hints->AddHint(hx, hy, PlotHint{-1, x, y, index, mSetup.pass, colour});
        }
    }

    // Runs for skipped and outside points as well, since a segment may cross the plot from an end
    // outside it and the next one starts here. Coming before the mark, it leaves the mark on top.
    if (mLines)
        DrawLine(px, py, inside);

    if (inside && !skip) {
        const int ix = static_cast<int>(px);
        const int iy = static_cast<int>(py);
        if (mMarkers)
            DrawMarkerGlyph(mDc, mSetup.flags, ix, iy, mSetup.halfWidth, mSetup.halfHeight, mSetup.lineWidth,
                            colour);
        else
            mDc.SetPixel(ix, iy, OWL::TColor(colour));
    } else if (mMarkers && mSetup.tickMissingY && std::isnan(py) && px >= plot.left && px < plot.right) {
        // No y value: a tick on the top edge shows where the point is missing.
        const int ix = static_cast<int>(px);
        mDc.MoveTo(ix - mSetup.halfWidth, plot.top);
        // LineTo leaves out its end pixel, hence the + 1: a half width of 2 around 50 covers 48 to
        // 52.
        mDc.LineTo(ix + mSetup.halfWidth + 1, plot.top);
    }
}

void XYCPointPass::DrawLine(double px, double py, bool inside)
{
    if (mHavePrevious) {
        // With both ends inside, the casts fit an int and no clipping is needed. Otherwise the
        // ends may lie far beyond the int range, so they go to the clipper as doubles.
        if (inside && mPreviousInside) {
            mDc.MoveTo(static_cast<int>(mPreviousX), static_cast<int>(mPreviousY));
            mDc.LineTo(static_cast<int>(px), static_cast<int>(py));
        } else {
            StrokeClipped(mPreviousX, mPreviousY, px, py, PlotClipBox(mSetup.plot),
                          [this](int x0, int y0, int x1, int y1) {
                              mDc.MoveTo(x0, y0);
                              mDc.LineTo(x1, y1);
                          });
        }
    }
    mHavePrevious = true;
    mPreviousInside = inside;
    mPreviousX = px;
    mPreviousY = py;
}

void XYCPointPass::Finish(const XYCPlotDataBase& data)
{
    if (mSetup.flags & kSeriesLegend)
        DrawLegend(data);
    DrawHighlight(data);
}

void XYCPointPass::DrawLegend(const XYCPlotDataBase& data)
{
    if (!(mSetup.flags & kMarkerShapeBits))
        return; // cross markers have no legend
    const OWL::TFont font = MakeLegendFont(mDc);
    // Declared after font and so destroyed before it: the context has to let go of a font before
    // that font is deleted.
    OWL::TSavedDC saved(mDc);
    ::SelectObject(mDc, font.GetGdiHandle());
    mDc.SetTextAlign(TA_LEFT | TA_TOP);
    // Transparent: an opaque cell would erase what is drawn beside and below the name.
    mDc.SetBkMode(TRANSPARENT);
    TEXTMETRICW metrics{};
    mDc.GetTextMetrics(metrics);
    const KVT::String& name = data.GetSeriesName();

    // One row per set shape bit, the first in the data's legend row.
    int row = data.GetLegendRow();
    // Two shape bits and legend row 3 fill rows 3 and 4, both with the same series name.
    for (int bit = kMarkerFilledTriangleUp; bit <= kMarkerTriangleDown; bit <<= 1) {
        if (!(mSetup.flags & bit))
            continue;
        const LegendRow place = PlaceLegendRow(metrics, mSetup.plot, row);
        mDc.MoveTo(place.sampleLeft, place.y);
        mDc.LineTo(place.sampleRight, place.y);
        mDc.TextOut(place.textLeft, place.textTop, name.CStr(), name.Length());
        DrawMarkerGlyph(mDc, bit, place.markerX, place.y, mSetup.halfWidth, mSetup.halfHeight,
                        mSetup.lineWidth, mPen.Colour());
        ++row;
    }
}

void XYCPointPass::DrawHighlight(const XYCPlotDataBase& data)
{
    double hx = 0, hy = 0;
    int size = 0;
    COLORREF colour = 0;
    data.GetHighlight(hx, hy, size, colour);
    // One coordinate at kNoHighlight is enough to turn the box off.
    if (!std::isfinite(hx) || !std::isfinite(hy) || hx == XYCPlotDataBase::kNoHighlight ||
        hy == XYCPlotDataBase::kNoHighlight)
        return;
    const OWL::TRect& plot = mSetup.plot;
    const double cx = MapToPixel(&mSetup.xMap, hx, plot.left);
    const double cy = MapToPixel(&mSetup.yMap, hy, plot.top);
    // The centre more than a pixel inside every edge (and so in the int range).
    if (!(cx > plot.left + 1 && cx < plot.right - 1 && cy > plot.top + 1 && cy < plot.bottom - 1))
        return;
    const int x = static_cast<int>(cx);
    const int y = static_cast<int>(cy);
    // Shrunk to end a pixel inside the right and bottom edges.
    const long long wide = 4LL * size * mSetup.halfWidth;
    const long long high = 4LL * size * mSetup.halfHeight;
    // The cut applies to both sides, so the box stays centred: size 1 and half width 2 ask for 8
    // pixels, but at x = 95 with the right edge at 100 only 4 remain, giving 91 to 99.
    const int halfWidth = static_cast<int>(std::min<long long>(wide, plot.right - 1 - x));
    const int halfHeight = static_cast<int>(std::min<long long>(high, plot.bottom - 1 - y));
    // The default highlight size of 0 also ends here.
    if (halfWidth <= 1 || halfHeight <= 1)
        return;
    PlotPen pen(mDc, mSetup.penStyle, static_cast<int>(mSetup.lineWidth), colour);
    // Polyline does not close a figure, so the first corner is repeated as the fifth point.
    const OWL::TPoint box[] = {{x - halfWidth, y - halfHeight},
                               {x + halfWidth, y - halfHeight},
                               {x + halfWidth, y + halfHeight},
                               {x - halfWidth, y + halfHeight},
                               {x - halfWidth, y - halfHeight}};
    mDc.Polyline(box, 5);
}

} // namespace MGraph1
