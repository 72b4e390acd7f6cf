// The draw of the point plotters, for one element form: arrays (XYCPlotter) or chunked
// readers (XYCPlotter2). It fetches the series, opens a hint pass and hands the draw
// parameters to the plotter's DrawSeries.
#pragma once

#include "graph/XYCPlotterBase.h"
#include "graph/XYCPointPass.h"

#include "platform/owl/DC.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace MGraph1 {

template <class TCoords, class TColours, class TData> class XYCPlotterDrawCore
{
public:
    struct DrawParameters
    {
        OWL::TRect plot;
        OWL::TRect client;
        int count = 0;
        TCoords y{};
        TCoords x{};
        double domainLower = 0;
        double domainUpper = 0;
        double rangeLower = 0;
        double rangeUpper = 0;
        COLORREF colour = 0;              // when there is no colour array
        TColours colours{};               // null when none
        int colourStride = 0;             // 1 with colours, else 0
        XYCPlotDataBase* hints = nullptr; // null when no hint pass could be opened
        int firstIndex = 0;
        bool markers = false;
        bool lines = false;
        int markerHalfWidth = 2;
        int markerHalfHeight = 2;
        int flags = 0;
    };

    virtual ~XYCPlotterDrawCore() = default;
    virtual void DrawSeries(OWL::TDC& dc, const DrawParameters& p) = 0;

    // Marker size in points.
    void SetMarkerSize(double width, double height) { mMarkerWidth = width, mMarkerHeight = height; }
    double GetMarkerWidth() const { return mMarkerWidth; }
    double GetMarkerHeight() const { return mMarkerHeight; }

protected:
    void DrawPoints(XYCPlotterBase& self, TData* data, OWL::TDC& dc, OWL::TDC* attributeDc,
                    const OWL::TRect& plot, const OWL::TRect& client)
    {
        if (!data) {
            self.SetNeedsRedraw(false);
            return;
        }
        PushViewIntoData(self, data);

        DrawParameters p;
        const unsigned series = static_cast<unsigned>(self.GetSeries());
        bool fetched = false;
        if (!data->IsDirty() && data->IsSeriesUnchanged()) {
            // The owner vouches for the series: the hints of the last pass stay.
            fetched = data->GetSeries(series, p.count, p.firstIndex, p.x, p.y, p.colours, p.colour, p.flags);
            data->SetSeriesUnchanged(false);
        } else {
            fetched = data->PrepareSeries(series) &&
                      data->GetSeries(series, p.count, p.firstIndex, p.x, p.y, p.colours, p.colour, p.flags);
            if (fetched)
                data->ClearHints();
        }
        if (!fetched) {
            self.SetNeedsRedraw(false);
            return;
        }
        data->SetDirty(false);

        p.plot = plot;
        p.client = client;
        self.GetDomain(p.domainLower, p.domainUpper);
        self.GetRange(p.rangeLower, p.rangeUpper);
        p.colourStride = p.colours ? 1 : 0;
        p.markers = p.flags & kSeriesMarkers;
        p.lines = p.flags & kSeriesLines;
        p.markerHalfWidth = HalfSize(SizingDeviceCaps(dc, attributeDc, LOGPIXELSX), mMarkerWidth);
        p.markerHalfHeight = HalfSize(SizingDeviceCaps(dc, attributeDc, LOGPIXELSY), mMarkerHeight);
        int unused = 0;
        const bool hinting =
            data->BeginHints(std::abs(self.GetPlotWidth()), std::abs(self.GetPlotHeight()), &unused);
        p.hints = hinting ? data : nullptr;
        DrawSeries(dc, p);
        if (hinting)
            data->EndHints();
        self.SetNeedsRedraw(false);
    }

    // How a point pass of this plotter draws the series of p.
    static XYCPointPass::Setup PassSetup(const XYCPlotterBase& self, const DrawParameters& p, int pass)
    {
        XYCPointPass::Setup setup;
        setup.plot = p.plot;
        setup.xMap = self.GetXMap() ? *self.GetXMap() : GraphTransform{};
        setup.yMap = self.GetYMap() ? *self.GetYMap() : GraphTransform{};
        setup.hints = p.hints;
        setup.pass = pass;
        setup.firstIndex = p.firstIndex;
        setup.flags = p.flags;
        setup.halfWidth = p.markerHalfWidth;
        setup.halfHeight = p.markerHalfHeight;
        setup.penStyle = self.GetPenStyle();
        setup.lineWidth = self.GetLineWidth();
        return setup;
    }

    // The next pass number of a plotter class; never 0 (hints start with pass 0) and never
    // repeated before two thousand million passes.
    static int NextPass(int& counter) { return counter = counter == INT_MAX ? 1 : counter + 1; }

private:
    static int HalfSize(int pixelsPerInch, double points)
    {
        const double pixels = pixelsPerInch * points / 72;
        return pixels > 2 ? static_cast<int>(std::min(pixels, 1e6)) : 2;
    }

    double mMarkerWidth = 2.0;
    double mMarkerHeight = 2.0;
};

} // namespace MGraph1
