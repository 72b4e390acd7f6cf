// The trace view's arithmetic, apart from its window: ticks to pixels and back, the channels'
// bands, zooming and scrolling spans, value axes on round steps and values to rows. Plain
// functions over a small layout, tested as tables.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Host {

// The fewest ticks the view shows across its width.
inline constexpr int32_t kMinTraceSpan = 16;

// What the view shows and where: ticks [start, start + span) of a record over width pixels
// from x = left (the value axes lie left of it), the channels in bands one above the other
// above the time axis.
struct TraceLayout
{
    int left = 0;
    int width = 0;
    int height = 0;
    int channels = 1;
    int32_t start = 0;
    int32_t span = 1;
};

inline constexpr int kTraceAxisHeight = 22;
inline constexpr int kTraceValueAxisWidth = 64; // the value axes' labels, left of the trace

int TickToX(const TraceLayout& layout, int32_t tick);
int32_t XToTick(const TraceLayout& layout, int x);
RECT ChannelBand(const TraceLayout& layout, int channel);
// The span after zooming in (factor < 1) or out, at least 16 ticks and at most the record.
int32_t ZoomedSpan(int32_t span, double factor, int32_t recordLength);
// The start that shows a tick (centred when centre is set), kept inside the record.
int32_t StartShowing(int32_t tick, int32_t span, int32_t recordLength, bool centre);

// Ticks [from, to) of a record.
struct TickSpan
{
    int32_t from = 0;
    int32_t to = 0;
    bool operator==(const TickSpan&) const = default;
};
// spans (in order, apart) with span added: in order, apart, spans that meet joined.
std::vector<TickSpan> AddSpan(std::vector<TickSpan> spans, TickSpan span);
// The parts of within that spans (in order, apart) leave out, in order.
std::vector<TickSpan> MissingSpans(const std::vector<TickSpan>& spans, TickSpan within);

// A value axis over shown values from low to high: bounds on whole steps of 1, 2 or 5 times a
// power of ten, about five steps, with the decimals that its labels need. A range that is a
// single value gets one unit either side.
struct ValueAxis
{
    double low = 0.0;
    double high = 1.0;
    double step = 1.0;
    int decimals = 0;
};
ValueAxis NiceValueAxis(double low, double high);

// The vertical scale of a channel's band: sample values (SI) from low to high over rows
// bottom to top.
struct BandScale
{
    double low = 0.0;
    double high = 1.0;
    int top = 0;
    int bottom = 0;
    int Y(double v) const;
    // Where a value lies against the scale: above its high end (1), below its low end (-1) or
    // on it (0).
    int Beyond(double v) const;
    // The row a value is drawn at: its own, or the edge it lies beyond.
    int DrawnY(double v) const;
};

inline constexpr int kTraceMarkerHead = 7; // the marker's triangle at the band's top
// The fewest rows between two value labels; rows of a band kept clear above the trace (a
// marker's head and a label's height) and below it.
inline constexpr int kTraceLabelPitch = 14;
inline constexpr int kTraceBandHeadroom = kTraceMarkerHead + kTraceLabelPitch;
inline constexpr int kTraceBandFootroom = 4;

// The vertical scale of a channel's band for its value axis (in shown units, factor times the
// sample values).
BandScale BandScaleFor(const TraceLayout& layout, int channel, const ValueAxis& axis, double factor);
// Which of an axis's steps get a label: every one when the band's pixels leave room for them
// all, else every second, fifth, twelfth, ...
int LabelStride(int steps, int pixels);
// The label of an axis value: as many decimals as its step needs, no "-0".
std::wstring AxisLabel(double value, int decimals);

} // namespace Host
