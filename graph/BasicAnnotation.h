// The annotation that shows the value under the mouse: it turns the pointer into data values,
// asks its data object for the point there, marks that point (a cross inside the plot, a caret
// on the top or bottom edge for a point above or below it) and offers the data's text as the
// hover hint. Drawn with R2_NOT it inverts what lies under it, so drawing it again at the same
// place takes it away.
#pragma once

#include "graph/Annotation.h"
#include "graph/GraphDrawer.h"

#include <cfloat>

namespace MGraph1 {

class BasicAnnotation : public Annotation, public GraphDrawer
{
public:
    // The cross and caret marker; other styles draw nothing.
    static constexpr int kCrossMarker = 1;

    BasicAnnotation() = default;
    // Deletes the source when it was handed over as owned.
    ~BasicAnnotation() override;

    bool OnClick(const OWL::TRect&, unsigned, const OWL::TPoint&, const OWL::TPoint&) override
    {
        return false;
    }
    bool Track(int x, int y, const OWL::TRect& plot, const OWL::TRect& client) override;
    bool SetPosition(double xValue, double yValue, const OWL::TRect& plot) override;
    bool GetText(KVT::String& text) override;
    void BeginPass() override { mDrawn = false; }
    bool IsXor() override { return mRop == R2_NOT; }
    // The previous source is not deleted.
    void SetSource(PlotData* data, int series, bool owned) override;

    void Draw(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot, const OWL::TRect& client) override;

    void SetRop(int rop) { mRop = rop; }
    int GetRop() const { return mRop; }
    void SetMarkerSize(int halfSize) { mMarkerSize = halfSize; }
    void SetMarkerStyle(int style) { mMarkerStyle = style; }
    bool HasPoint() const { return mHasPoint; }
    // Forgets the point found last: the data it was found in went.
    void ClearPoint()
    {
        mHasPoint = false;
        mValid = false;
    }
    bool IsValid() const { return mValid; }
    double GetPointX() const { return mXValue; }
    double GetPointY() const { return mYValue; }

private:
    // Asks the source for the point of the query; has point when it answers with numbers.
    void Ask(MouseTrackHint& query);
    void DrawMarker(OWL::TDC& dc, const OWL::TRect& plot, int px, int py) const;

    int mRop = R2_NOT;
    int mMarkerSize = 5;
    int mMarkerStyle = kCrossMarker;
    bool mHasPoint = false;
    double mXValue = -DBL_MAX;
    double mYValue = -DBL_MAX;
    KVT::String mText;
    PlotData* mSource = nullptr;
    int mSeries = 0;
    bool mOwnsSource = false;
    bool mValid = false;
    int mLastX = 0;
    int mLastY = 0;
    bool mDrawn = false;
};

} // namespace MGraph1
