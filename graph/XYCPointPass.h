// One drawing pass of a point plotter over its points, fed one point at a time: hint
// recording (the hint table doubles as the decimation table), connecting lines with clipping,
// marks, and at the end the legend and the highlight box.
#pragma once

#include "graph/GraphDrawer.h"
#include "graph/PlotPen.h"
#include "graph/XYCPlotData.h"

#include "platform/owl/DC.h"

namespace MGraph1 {

class XYCPointPass
{
public:
    struct Setup
    {
        OWL::TRect plot;
        GraphTransform xMap;
        GraphTransform yMap;
        XYCPlotDataBase* hints = nullptr; // null: no hint pass open
        int pass = 0;
        int firstIndex = 0;
        int flags = 0;
        int halfWidth = 2;
        int halfHeight = 2;
        int penStyle = PS_SOLID;
        float lineWidth = 1.0f;
        bool honourNoHintsBit = true; // the array plotter does; the chunked one records always
        bool tickMissingY = true;     // a point without a y value ticks the top edge
    };

    XYCPointPass(OWL::TDC& dc, const Setup& setup);

    // The next point of the series, in data values.
    void Add(double x, double y, COLORREF colour);
    // The legend (flags bit 2) of data's series and the highlight box of data.
    void Finish(const XYCPlotDataBase& data);

private:
    void DrawLine(double px, double py, bool inside);
    void DrawLegend(const XYCPlotDataBase& data);
    void DrawHighlight(const XYCPlotDataBase& data);

    OWL::TDC& mDc;
    Setup mSetup;
    bool mRecording;
    bool mMarkers;
    bool mLines;
    PlotPen mPen;
    int mIndex = 0;
    bool mHavePrevious = false;
    bool mPreviousInside = false;
    double mPreviousX = 0;
    double mPreviousY = 0;
};

} // namespace MGraph1
