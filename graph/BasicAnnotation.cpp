/*
 * Finds the data point for a pointer position or a given pair of values and marks it on the plot.
 * Track and SetPosition each fill a query and pass it to Ask, which stores the answer; GetText and
 * Draw then work from that stored point, so one of the two has to come before them. In inverting
 * mode Draw also uses the pixel of its last marker, to take that marker away when the point moves.
 */
#include "graph/BasicAnnotation.h"
#include "platform/owl/SavedDC.h"

#include <algorithm>
#include <cmath>

namespace MGraph1 {

namespace {

// Inverse of AnnotationPixel: with scale 2, offset 10 and origin 50, pixel 90 gives (90 - 50) / 2
// - 10 = 10, and 10 maps back to 90. A zero scale has no inverse and gives 0.
double AnnotationValueOfPixel(const GraphTransform& map, int pixel, int origin)
{
    return map.scale != 0 ? (pixel - origin) / map.scale - map.offset : 0.0;
}

// A mapped position as a pixel; far-off values are held well inside int.
int AnnotationPixel(const GraphTransform& map, double value, int origin)
{
    const double p = (value + map.offset) * map.scale + origin;
    return static_cast<int>(std::clamp(p, -1e9, 1e9));
}

} // namespace

BasicAnnotation::~BasicAnnotation()
{
    if (mOwnsSource)
        delete mSource;
}

void BasicAnnotation::SetSource(PlotData* data, int series, bool owned)
{
    mSource = data;
    mSeries = series;
    mOwnsSource = owned;
}

void BasicAnnotation::Ask(MouseTrackHint& query)
{
    // Cleared first, so that a failed query does not leave the previous point's text or marker in
    // use.
    mHasPoint = false;
    mValid = false;
    auto* source = dynamic_cast<PlotDataBase*>(mSource);
    if (!source || !source->GetPoint(static_cast<unsigned>(mSeries), query))
        return;
    if (std::isnan(query.resultX) || std::isnan(query.resultY))
        return;
    mText = query.text;
    mXValue = query.resultX;
    mYValue = query.resultY;
    mValid = query.valid;
    mHasPoint = true;
}

bool BasicAnnotation::Track(int x, int y, const OWL::TRect& plot, const OWL::TRect& client)
{
    const GraphTransform* xMap = GetXMap();
    const GraphTransform* yMap = GetYMap();
    if (!xMap || !yMap)
        return false;
    mXValue = AnnotationValueOfPixel(*xMap, x, plot.left);
    mYValue = AnnotationValueOfPixel(*yMap, y, plot.top);
    MouseTrackHint query;
    query.mouseX = x;
    query.mouseY = y;
    query.offsetX = x - plot.left;
    query.offsetY = y - plot.top;
    query.plot = plot;
    query.client = client;
    query.queryX = mXValue;
    query.queryY = mYValue;
    Ask(query);
    return mHasPoint;
}

bool BasicAnnotation::SetPosition(double xValue, double yValue, const OWL::TRect&)
{
    mXValue = xValue;
    mYValue = yValue;
    MouseTrackHint query;
    query.queryX = xValue;
    query.queryY = yValue;
    Ask(query);
    // True even when the source had no point; HasPoint tells whether one was found.
    return true;
}

bool BasicAnnotation::GetText(KVT::String& text)
{
    if (mHasPoint)
        text = mText;
    return mHasPoint;
}

void BasicAnnotation::Draw(OWL::TDC& dc, OWL::TDC*, const OWL::TRect& plot, const OWL::TRect&)
{
    const GraphTransform* xMap = GetXMap();
    const GraphTransform* yMap = GetYMap();
    if (!mHasPoint || !mValid || !IsVisible() || std::isnan(mXValue) || std::isnan(mYValue) || !xMap || !yMap)
        return;
    const int px = AnnotationPixel(*xMap, mXValue, plot.left);
    if (px < plot.left || px >= plot.right)
        return;
    const int py = AnnotationPixel(*yMap, mYValue, plot.top);
    const OWL::TSavedDC saved(dc);
    ::SetROP2(dc, mRop);
    if (mMarkerStyle == kCrossMarker) {
        // Inverting the old place again restores it. BeginPass clears mDrawn, so the first marker
        // after it erases nothing.
        if (mRop == R2_NOT && mDrawn)
            DrawMarker(dc, plot, mLastX, mLastY);
        DrawMarker(dc, plot, px, py);
        mLastX = px;
        mLastY = py;
        mDrawn = true;
    }
}

void BasicAnnotation::DrawMarker(OWL::TDC& dc, const OWL::TRect& plot, int px, int py) const
{
    // LineTo leaves out its end pixel, hence the extra 1: with a size of 5 each stroke of the
    // cross covers 11 pixels, from -5 to +5.
    const int s = mMarkerSize;
    if (py < plot.top) {
        dc.MoveTo(px - s, plot.top + s);
        dc.LineTo(px, plot.top);
        dc.LineTo(px + s + 1, plot.top + s + 1);
    } else if (py < plot.bottom) {
        dc.MoveTo(px, py - s);
        dc.LineTo(px, py + s + 1);
        dc.MoveTo(px - s, py);
        dc.LineTo(px + s + 1, py);
    } else {
        dc.MoveTo(px - s, plot.bottom - s - 2);
        dc.LineTo(px, plot.bottom - 2);
        dc.LineTo(px + s + 1, plot.bottom - s - 3);
    }
}

} // namespace MGraph1
