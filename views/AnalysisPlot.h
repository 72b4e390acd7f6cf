// The Analysis View's plot of the current event: a graph window whose plotters draw the
// recorded trace, the baseline window, the markers, the slope line and the Tau curve, with a
// readout strip above it that shows the time and value under the mouse. The plot is itself
// the data object of its plotters and answers them from the document's event plot source;
// it keeps its domain, range and marker switches in the document's settings.
#pragma once

#include "graph/GlyphPlotData.h"
#include "graph/Graph2DWindow.h"
#include "graph/XYCPlotData.h"
#include "graph/YCPlotData.h"

#include "base/MessageReceiver.h"
#include "document/EventPlotSource.h"
#include "platform/owl/BufferedWindow.h"

#include <string>
#include <vector>

namespace NX::Doc {
class NXDoc;
}

namespace NX {

// The pair of an axis: lower and upper.
struct AxisPair
{
    double lower;
    double upper;
};

// The stored domain and range (settings 2027 to 2030) as the plot starts from them: a pair
// that is not finite or not increasing counts as missing, and then all four become (-1, 1)
// with the fit pending.
struct StoredView
{
    AxisPair domain;
    AxisPair range;
    bool fitPending;
};
StoredView CheckStoredView(AxisPair domain, AxisPair range);

// The readout: "Channel n: x s, y unit", both numbers with 4 significant digits and the
// decimal point shown.
std::wstring FormatReadout(int32_t channel, double x, double y, const std::wstring& unit);

// a and b equal within 1e-8 of the larger, or both below 1e-30.
bool NearlyEqual(double a, double b);

class AnalysisPlot : public OWL::TBufferedWindow,
                     public MGraph1::YCPlotDataEx,
                     public MGraph1::XYCPlotData,
                     public MGraph1::GlyphPlotData,
                     public MessSys::MessageReceiver
{
public:
    static constexpr int kReadoutHeight = 20;
    // Context menu items are 100 + the marker's parameter id.
    static constexpr int kFirstMenuItem = 100;

    AnalysisPlot(OWL::TWindow* parent, OWL::TModule* module, NX::Doc::NXDoc& document);
    ~AnalysisPlot() override;

    // After any change of the document or its settings.
    void Refresh();
    // The host's grid colours for the graticule, then Refresh.
    void LoadColours();
    // Draws the plot onto target in rect; printer governs sizes when given. The plot's
    // rectangle in the drawing.
    OWL::TRect DrawForPrint(HDC target, HDC printer, const OWL::TRect& rect);

    MGraph1::Graph2DWindow* GetGraph() const { return mGraph; }
    const std::wstring& GetReadout() const { return mReadout; }
    // The time the mouse asked the readout for last.
    double GetHoverTime() const { return mHoverTime; }
    double GetDisplayFactor() const { return mDisplayFactor; }
    bool IsFitPending() const { return mFitPending; }

    // The data of the plotters.
    bool GetPoint(unsigned series, MGraph1::MouseTrackHint& query) override;
    bool GetSeries(unsigned series, int& count, double& xOrigin, double& xStep, const float*& values,
                   const COLORREF*& colours, COLORREF& colour) override;
    bool GetSeriesEx(unsigned series, int& count, double& xOrigin, double& xStep, const float*& values,
                     const COLORREF*& colours, COLORREF& colour, int& flags) override;
    // The Tau curve.
    bool GetSeries(unsigned series, int& count, int& firstIndex, const float*& x, const float*& y,
                   const COLORREF*& colours, COLORREF& colour, int& flags) override;
    bool GetGlyphs(double lo, double hi, int pass, int& count, const MGraph1::GlyphRecord*& records) override;
    // Domain and range changes of the engine, the context menu's items.
    bool Receive(const MessSys::Message* message) override;

    void SetupWindow() override;
    // The readout strip (the graph window covers the rest of the client area).
    void Paint(OWL::TDC& dc, bool erase, OWL::TRect& rect) override;

protected:
    void EvSize(UINT sizeType, const OWL::TSize& size);

private:
    void SetUpPlotters(MGraph1::Graph2DDrawer& engine);
    void UpdateAxes();
    // mUnitText and mDisplayFactor from the source channel's unit.
    void ReadSourceUnit();
    void MarkDataChanged();
    // Below the readout strip.
    void PlaceGraph(const OWL::TSize& client);

    MGraph1::Graph2DWindow* mGraph = nullptr;
    NX::Doc::NXDoc& mDocument;
    std::wstring mReadout;
    double mHoverTime = 0.0;
    bool mReasking = false; // the readout is asked again for a new trace, not by the mouse
    std::wstring mUnitText;
    double mDisplayFactor = 1.0;
    bool mFitPending = true;
    std::vector<MGraph1::GlyphRecord> mGlyphs;
    std::vector<NX::Doc::MarkerRecord> mMarkers;

    DECLARE_RESPONSE_TABLE(AnalysisPlot);
};

} // namespace NX
