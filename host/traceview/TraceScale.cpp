/*
 * Maps ticks and sample values to pixels and back, and keeps the shown range inside the record.
 * The functions hold no state: each works from its arguments alone. A changed view passes its span
 * through ZoomedSpan first, since StartShowing needs the final span to limit the start.
 * Vertically, ChannelBand gives the rows and BandScaleFor fits a value axis into them. AddSpan
 * records which ticks are read, and MissingSpans finds those still to read.
 */
#include "host/traceview/TraceScale.h"

#include <algorithm>
#include <cwchar>
#include <cmath>
#include <utility>

namespace Host {

int BandScale::Y(double v) const
{
    const double span = high > low ? high - low : 1.0;
    const double row = bottom - (v - low) / span * (bottom - top);
    // The clamp comes before the conversion, so a value far off the scale still gives a row that
    // fits an int.
    return static_cast<int>(std::lround(std::clamp(row, -16000.0, 16000.0)));
}

int BandScale::Beyond(double v) const
{
    // A value on an edge, to rounding, is on the scale.
    const double slack = (high > low ? high - low : 1.0) * 1e-9;
    return v > high + slack ? 1 : v < low - slack ? -1 : 0;
}

int BandScale::DrawnY(double v) const
{
    return std::clamp(Y(v), std::min(top, bottom), std::max(top, bottom));
}

int TickToX(const TraceLayout& layout, int32_t tick)
{
    // Computing in double keeps tick differences times the width from overflowing.
    const double span = std::max<int32_t>(layout.span, 1);
    return layout.left +
           static_cast<int>(std::floor((static_cast<double>(tick) - layout.start) * layout.width / span));
}

int32_t XToTick(const TraceLayout& layout, int x)
{
    const double span = std::max<int32_t>(layout.span, 1);
    return layout.start +
           static_cast<int32_t>(std::floor((x - layout.left) * span / std::max(layout.width, 1)));
}

RECT ChannelBand(const TraceLayout& layout, int channel)
{
    const int channels = std::max(layout.channels, 1);
    // At least one row per channel, however low the window.
    const int plot = std::max(layout.height - kTraceAxisHeight, channels);
    // Multiplying before dividing leaves no gaps: 100 rows for 3 channels split at 33 and 66.
    return RECT{layout.left, plot * channel / channels, layout.left + layout.width,
                plot * (channel + 1) / channels};
}

ValueAxis NiceValueAxis(double low, double high)
{
    ValueAxis axis;
    if (!std::isfinite(low) || !std::isfinite(high))
        return axis;
    if (high < low)
        std::swap(low, high);
    // A flat channel (to a part in 1e9 of its size, whatever the unit it is shown in): a fifth
    // of its value either side, or one unit either side of 0.
    const double size = std::max(std::fabs(low), std::fabs(high));
    if (high - low <= 1e-9 * size) {
        const double spread = size > 0.0 ? size / 5.0 : 1.0;
        low -= spread;
        high += spread;
    }
    // For 0 to 7, rough is 1.4 and power 1, so the step is 2 and the axis runs from 0 to 8.
    const double rough = (high - low) / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    double step = power;
    for (double factor : {1.0, 2.0, 5.0, 10.0})
        if (power * factor >= rough) {
            step = power * factor;
            break;
        }
    axis.step = step;
    // The 1e-9 keeps a bound that is a whole step, but for rounding, from moving out another step.
    axis.low = std::floor(low / step + 1e-9) * step;
    axis.high = std::ceil(high / step - 1e-9) * step;
    axis.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9)));
    return axis;
}

int32_t ZoomedSpan(int32_t span, double factor, int32_t recordLength)
{
    const double zoomed = std::round(span * factor);
    // A record shorter than the minimum span would otherwise put the clamp's bounds in the wrong
    // order.
    const int32_t most = std::max(recordLength, kMinTraceSpan);
    return static_cast<int32_t>(
        std::clamp(zoomed, static_cast<double>(kMinTraceSpan), static_cast<double>(most)));
}

int32_t StartShowing(int32_t tick, int32_t span, int32_t recordLength, bool centre)
{
    const int64_t wanted = centre ? static_cast<int64_t>(tick) - span / 2 : tick;
    // The last start that still fills the view, or 0 when the span exceeds the record.
    const int64_t last = std::max<int64_t>(static_cast<int64_t>(recordLength) - span, 0);
    return static_cast<int32_t>(std::clamp<int64_t>(wanted, 0, last));
}

BandScale BandScaleFor(const TraceLayout& layout, int channel, const ValueAxis& axis, double factor)
{
    const RECT band = ChannelBand(layout, channel);
    BandScale scale;
    // The axis is in shown units, so dividing by factor returns to sample values.
    scale.low = axis.low / factor;
    scale.high = axis.high / factor;
    scale.top = band.top + kTraceBandHeadroom;
    // A band too low for its margins still gets one row of height.
    scale.bottom = std::max<int>(band.bottom - kTraceBandFootroom, scale.top + 1);
    return scale;
}

int LabelStride(int steps, int pixels)
{
    int every = 1;
    // For 10 steps on 60 pixels, strides 1 and 2 give 6 and 12 pixels, too few; 5 gives 30.
    while (every < steps && pixels * every / steps < kTraceLabelPitch)
        every = every == 1 ? 2 : every * 5 / 2;
    return every;
}

std::wstring AxisLabel(double value, int decimals)
{
    wchar_t text[48] = {};
    // Below half the last printed digit it is 0, never "-0.00" (a residue of the step).
    const double half = 0.5 * std::pow(10.0, -std::clamp(decimals, 0, 40));
    swprintf(text, 48, L"%.*f", decimals, std::fabs(value) < half ? 0.0 : value);
    return text;
}

std::vector<TickSpan> AddSpan(std::vector<TickSpan> spans, TickSpan span)
{
    if (span.to <= span.from)
        return spans;
    std::vector<TickSpan> joined;
    joined.reserve(spans.size() + 1);
    bool placed = false;
    for (const TickSpan& s : spans) {
        // Strictly less, so spans that only touch are joined: adding 10 to 15 to 0 to 10 gives 0
        // to 15.
        if (s.to < span.from) {
            joined.push_back(s);
        } else if (s.from > span.to) {
            if (!placed)
                joined.push_back(span);
            placed = true;
            joined.push_back(s);
        } else {
            // The grown span is held back, as it may reach the following ones too.
            span = {std::min(span.from, s.from), std::max(span.to, s.to)};
        }
    }
    if (!placed)
        joined.push_back(span);
    return joined;
}

std::vector<TickSpan> MissingSpans(const std::vector<TickSpan>& spans, TickSpan within)
{
    std::vector<TickSpan> missing;
    // The first tick not yet known to be covered or reported missing.
    int32_t at = within.from;
    for (const TickSpan& s : spans) {
        if (s.to <= at)
            continue;
        if (s.from >= within.to)
            break;
        if (s.from > at)
            missing.push_back({at, s.from});
        at = std::max(at, s.to);
    }
    if (at < within.to)
        missing.push_back({at, within.to});
    return missing;
}

} // namespace Host
