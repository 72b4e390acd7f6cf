// The data side of the Analysis View's picture of the current event: the recorded samples
// around it, its markers, the fitted Tau curve, and the parameter names and value text of
// the view's status line. One per analysis document; every query reads the current event
// afresh, and the arrays handed out stay valid until the next query of the same kind.
#pragma once

#include "base/String.h"
#include "document/EventPlotDocument.h"
#include "document/MarkerSet.h"

#include <windows.h>

#include <cstdint>
#include <vector>

namespace NX::Doc {

// One marker: times in seconds from the event's origin, values in the source channel's units.
struct MarkerRecord
{
    enum Kind : int32_t {
        kHorizontalLine = 0, // y1
        kVerticalLine = 1,   // x1
        kBand = 2,           // x1 to x2 (and y1, y2 when they are numbers)
        kSpan = 3,           // x1 to x2 at y1
        kSegment = 4,        // (x1, y1) to (x2, y2)
    };
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    int32_t kind = kHorizontalLine;
    COLORREF colour = 0;
    KVT::String label;
};

struct TraceSeries
{
    int count = 0;
    double firstX = 0.0;
    double dt = 0.0;
    const float* values = nullptr; // null when count is 0
    COLORREF colour = 0;
};

struct TauCurve
{
    int count = 0;
    const float* x = nullptr;
    const float* y = nullptr;
    COLORREF colour = 0;
};

class EventPlotSource
{
public:
    // Series 0, the event, and series 1, its baseline window.
    static constexpr COLORREF kEventColour = 0x21AC7A;
    static constexpr COLORREF kBaselineColour = 0xD8988B;
    static constexpr COLORREF kTauColour = 0xFF0000;
    // The marker passes that the plot asks for: bands, lines and the slope line.
    static constexpr int kAreaPass = 4;
    static constexpr int kLinePass = 3;
    static constexpr int kSlopePass = 5;

    explicit EventPlotSource(EventPlotDocument& document);
    EventPlotSource(const EventPlotSource&) = delete;
    EventPlotSource& operator=(const EventPlotSource&) = delete;

    // Series 0 or 1 of the current event; empty without one.
    void GetTraceSeries(int series, TraceSeries& out);
    // The markers of a pass; none without a current event.
    void GetMarkers(int pass, int& count, std::vector<MarkerRecord>& markers);
    // Ten points per sample interval over the Tau window when the Tau marker is on.
    void GetTauCurve(TauCurve& out);
    // The short names of the current analysis type's parameters, in column order.
    void ListParamNames(int& count, std::vector<KVT::String>& names);
    // "Name: value unit" (or "Name: No value") of the parameter at position k of the
    // type's column for the current event.
    void DescribeValue(int position, KVT::String& text);

    MarkerSet& GetMarkerSet() { return mMarkers; }

private:
    std::vector<float> mSamples;
    std::vector<float> mTauX;
    std::vector<float> mTauY;
    EventPlotDocument& mDocument;
    MarkerSet mMarkers;
};

// The event's origin: its stimulus tick when there is one, else its peak tick.
int32_t EventOrigin(const NX::Enum::EventFCalc& event);
// The first tick of the event's trace: the earlier of stimulus and baseline start, or the
// one of them that is not negative when the earlier is.
int32_t TraceStartTick(const NX::Enum::EventFCalc& event);

} // namespace NX::Doc
