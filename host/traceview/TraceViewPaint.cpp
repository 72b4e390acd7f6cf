// The trace view's values in rows (each channel's range, axis and band) and its painting: value
// axes, markers, traces and the time axis into the buffer.
#include "host/traceview/TraceView.h"

#include "base/ScopeExit.h"
#include "base/String.h"
#include "host/app/ObjectWindowProc.h"
#include "host/calc/FormulaSource.h"
#include "host/data/Progress.h"
#include "host/com/KVTText.h"
#include "platform/hostapi/IEnumEventEx.h"
#include "platform/hostapi/IEnumFloatEx.h"
#include "platform/hostapi/IHostDocumentInfo.h"
#include "platform/hostapi/IPODEventDrawClass.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace Host {

namespace {

// Powers of ten of a unit's prefix: a shown value is the sample times 10^-exponent.
double ShownFactor(const UnitText& unit)
{
    // A unit whose exponent is -3 gives 10^3 = 1000, so a sample of 0.002 is shown as 2.
    return std::pow(10.0, -unit.GetExponent());
}

// A calculation's counts run from -32000 to +32000 over its output's scale.
constexpr double kCalcCountRange = 32000.0;

} // namespace

// Null unless the channel has an attached calculation with an output. AxisOf and ValueUnit use
// Output() without a further test, so this condition has to stay here.
HostCalculation* TraceView::CalculationOf(int channel) const
{
    HostCalculation* calculation = channel < 0 ? nullptr : mDocument.File().FindChannelCalculation(channel);
    return calculation && calculation->IsAttached() && calculation->Output() ? calculation : nullptr;
}

// Recorded samples of the current record. A channel that CalculationOf answers for gives null
// here, so callers ask ValuesOf first and fall back to this.
const std::vector<float>* TraceView::SamplesOf(int channel) const
{
    const Recording& recording = mDocument.File().GetRecording();
    // A negative mRecord becomes a huge size_t in the cast and fails the same comparison as one
    // past the end.
    if (channel < 0 || static_cast<size_t>(mRecord) >= recording.records.size() || CalculationOf(channel))
        return nullptr;
    const Host::Record& record = *recording.records[static_cast<size_t>(mRecord)];
    // A record may hold samples for fewer channels than the one asked for, hence the second bound.
    return static_cast<size_t>(channel) < record.samples.size()
               ? &record.samples[static_cast<size_t>(channel)]
               : nullptr;
}

// The hold belongs to one exact record, start and span. Moving or zooming the view ends it without
// a reset, because the stored ViewAt then no longer matches.
bool TraceView::ValuesHeld() const
{
    return mValuesHeld && mValuesHeldAt == ViewAt{mRecord, mStart, mSpan};
}

// Returns what is cached for the channel in the current record and, if ticks in view are still
// unread, reads on before returning. The result may be null or reach only as far as ReadTo(), so
// callers have to bound their ticks by it. The pointer is owned by mComputed and lasts until that
// entry is replaced.
const ComputedValues* TraceView::ValuesOf(int channel) const
{
    HostCalculation* calculation = CalculationOf(channel);
    if (!calculation)
        return nullptr;
    const auto at = static_cast<size_t>(channel);
    // The entry is looked up by index each time, not through a kept reference: a paint that runs
    // during the read below may enlarge the vector and move its entries.
    if (mComputed.size() <= at)
        mComputed.resize(at + 1);
    // Serial, number of outputs made and record together form the key. When one of them differs
    // the entry starts afresh, which drops the old values and also the mark of a failed read.
    if (mComputed[at].calculation != calculation->Serial() ||
        mComputed[at].outputs != calculation->OutputsMade() || mComputed[at].record != mRecord)
        mComputed[at] = ComputedShown{calculation->Serial(), calculation->OutputsMade(), mRecord, nullptr};
    // While they are read (the windows answering meanwhile), a paint draws those read so far.
    if (mReadingValues || mComputed[at].failed)
        return mComputed[at].values.get();
    HRESULT hr = S_OK;
    // Those kept come at once: a record the last run walked whole has the run's own.
    if (!mComputed[at].values) {
        mComputed[at].values = calculation->Values(mRecord, false, hr);
        const ComputedValues* kept = mComputed[at].values.get();
        // A read stopped elsewhere (a new channel's scaling) holds the view once, as its own would.
        const StopAt stop{calculation->Serial(), mRecord, kept ? kept->ReadTo() : -1};
        // Comparing with mStopHeld lets one stop hold one view only. Without it, coming back to a
        // record stopped at the same tick would set the hold again, and the rest would not be read
        // there.
        if (kept && kept->Stopped() && !kept->Whole() && !(stop == mStopHeld)) {
            mStopHeld = stop;
            mValuesHeld = true;
            mValuesHeldAt = ViewAt{mRecord, mStart, mSpan};
            mValuesPaused = false;
        }
    }
    // UnreadValues looks at the entry just brought up to date and does not call back into this
    // method. It gives an empty list for missing values too, so the pointer is tested first.
    if (ValuesHeld() || (mComputed[at].values && UnreadValues(channel).empty()))
        return mComputed[at].values.get();
    // Inside a run (or another long read) the rest waits: read in a paint that the run's window
    // routed, it would hold every window until it is through. Once nothing is open it is read
    // while the windows answer.
    if (Progress::OpenOnThread()) {
        // Setting a timer again under the same id restarts it, so many paints during one run leave
        // a single timer pending.
        if (mWindow)
            mValuesPutOff = SetTimer(mWindow, kCalculatedLaterTimer, kCalculatedLaterMs, nullptr) != 0;
        return mComputed[at].values.get();
    }
    // The result is kept in a local first, since the cache entry may be replaced or moved while
    // the windows answer.
    std::shared_ptr<const ComputedValues> read;
    {
        // While this is set, a nested call returns the values read so far instead of starting a
        // second read. The scope exit clears it even when the read throws.
        mReadingValues = true;
        const KVT::ScopeExit done([this]() noexcept { mReadingValues = false; });
        // This captures locals by reference, so mLongRead has to run it before it returns.
        const auto readOn = [&] { read = calculation->Values(mRecord, true, hr); };
        if (mLongRead)
            mLongRead(readOn);
        else
            readOn();
    }
    // The request is taken and cleared before the checks below, so that their early return cannot
    // leave it to be counted against a later read.
    const bool paused = std::exchange(mPauseAsked, false);
    // The channel or the record changed while they were read: read again at the next paint.
    if (CalculationOf(channel) != calculation || mComputed.size() <= at ||
        mComputed[at].calculation != calculation->Serial() ||
        mComputed[at].outputs != calculation->OutputsMade() || mComputed[at].record != mRecord) {
        InvalidateRect(mWindow, nullptr, FALSE);
        return nullptr;
    }
    // After a failed read the earlier, shorter values stay on show. The failed mark then prevents
    // a new attempt at every paint, until the key of the entry changes.
    if (read)
        mComputed[at].values = read;
    mComputed[at].failed = !read;
    if (read && read->Stopped() && !read->Whole()) {
        // Stopped: the rest is read when the view moves (or, paused for a command, once the
        // command is through); until then the trace says it is not read.
        mStopHeld = StopAt{calculation->Serial(), mRecord, read->ReadTo()};
        mValuesHeld = true;
        mValuesHeldAt = ViewAt{mRecord, mStart, mSpan};
        mValuesPaused = paused;
        // The read may have been started by any step of a paint, or by a query outside one. A
        // further paint draws trace and hatching from the values now stored.
        InvalidateRect(mWindow, nullptr, FALSE);
    }
    return mComputed[at].values.get();
}

// The part of the view beyond ReadTo(), as one span or none. It starts no read. With a view from
// 1000 over 500 ticks, a record of 1200 and values read to 1100, end is 1200 and the span 1100 to
// 1200; read only to 300, it is 1000 to 1200.
std::vector<TickSpan> TraceView::UnreadValues(int channel) const
{
    const ComputedValues* values = channel >= 0 && static_cast<size_t>(channel) < mComputed.size() &&
                                           CalculationOf(channel) &&
                                           mComputed[static_cast<size_t>(channel)].record == mRecord
                                       ? mComputed[static_cast<size_t>(channel)].values.get()
                                       : nullptr;
    const int32_t end = std::min(mStart + mSpan, RecordLength());
    if (!values || values->Whole() || values->ReadTo() >= end)
        return {};
    return {TickSpan{std::max(values->ReadTo(), mStart), end}};
}

// Asking for a computed channel's value goes through ValuesOf and so may start a long read. A
// recorded channel gives NaN for a tick outside its samples, which ValueRow turns into -1.
double TraceView::ValueAt(int channel, int32_t tick) const
{
    if (const ComputedValues* values = ValuesOf(channel))
        return values->ValueAt(tick);
    const std::vector<float>* samples = SamplesOf(channel);
    return samples && tick >= 0 && static_cast<size_t>(tick) < samples->size()
               ? (*samples)[static_cast<size_t>(tick)]
               : std::numeric_limits<double>::quiet_NaN();
}

// Lowest and highest sample of each whole block, for columns too long to walk sample by sample.
// The reference is into mEnvelopes, so a call for a higher channel may invalidate it.
const TraceView::Envelope& TraceView::EnvelopeOf(int channel, const std::vector<float>& samples) const
{
    if (mEnvelopes.size() <= static_cast<size_t>(channel))
        mEnvelopes.resize(static_cast<size_t>(channel) + 1);
    Envelope& e = mEnvelopes[static_cast<size_t>(channel)];
    // The blocks stand while record, address and count all match; samples added to the record
    // change the count and so rebuild them.
    if (e.record == mRecord && e.samples == samples.data() && e.count == samples.size())
        return e;
    e.record = mRecord;
    e.samples = samples.data();
    e.count = samples.size();
    // The division drops a last, partial block. If blocks were 100 long, 1050 samples would give
    // 10 blocks, and the last 50 samples have to be read singly by the caller.
    const size_t blocks = samples.size() / kEnvelopeBlock;
    // NaN stays in a block without a finite sample; PaintTraces tests the low value for it and
    // skips the block.
    e.low.assign(blocks, std::numeric_limits<float>::quiet_NaN());
    e.high.assign(blocks, std::numeric_limits<float>::quiet_NaN());
    for (size_t b = 0; b < blocks; ++b) {
        // Starting at +infinity and -infinity lets the first finite sample set both. If lo is
        // still infinite afterwards, the block held none.
        float lo = std::numeric_limits<float>::infinity(), hi = -lo;
        for (const float *v = samples.data() + b * kEnvelopeBlock, *end = v + kEnvelopeBlock; v < end; ++v)
            if (std::isfinite(*v)) {
                lo = std::min(lo, *v);
                hi = std::max(hi, *v);
            }
        if (std::isfinite(lo)) {
            e.low[b] = lo;
            e.high[b] = hi;
        }
    }
    return e;
}

// Lowest and highest finite sample of the channel over every record that gives it in this unit, so
// the axis stays the same while the user moves between such records. False when there is no finite
// sample.
bool TraceView::ChannelRange(int channel, const std::wstring& unit, double& low, double& high) const
{
    const Recording& recording = mDocument.File().GetRecording();
    if (channel < 0 || static_cast<size_t>(channel) >= recording.channels.size())
        return false;
    if (mRanges.size() < recording.channels.size())
        mRanges.resize(recording.channels.size());
    // The total count over all records serves as a cheap sign of change. Records of 500 and 700
    // samples give 1200; a third with 300 makes it 1500, and the values are walked again.
    size_t samples = 0;
    for (const RecordPtr& record : recording.records)
        if (static_cast<size_t>(channel) < record->samples.size())
            samples += record->samples[static_cast<size_t>(channel)].size();
    RangeCache& cache = mRanges[static_cast<size_t>(channel)];
    // There is one entry for each channel, so asking for the same channel in another unit replaces
    // the range kept for the first.
    if (cache.unit != unit || cache.samples != samples) {
        cache = RangeCache{unit, samples, 0.0, 0.0, false};
        for (const RecordPtr& record : recording.records) {
            // Values in another unit cannot share this axis, so such a record adds nothing to the
            // range.
            if (static_cast<size_t>(channel) >= record->samples.size() ||
                recording.ChannelUnit(static_cast<size_t>(channel), record.get()).GetText() != unit)
                continue;
            for (float v : record->samples[static_cast<size_t>(channel)])
                if (std::isfinite(v)) {
                    // The first finite value sets both ends. Otherwise the initial zeros would
                    // count as samples, and values from 5 to 8 would give a range from 0 to 8.
                    cache.low = cache.any ? std::min<double>(cache.low, v) : v;
                    cache.high = cache.any ? std::max<double>(cache.high, v) : v;
                    cache.any = true;
                }
        }
    }
    low = cache.low;
    high = cache.high;
    return cache.any;
}

// The axis is in shown units, while samples stay as stored; factor leads from the stored value to
// the shown one. False means the channel has no axis, and the painting then leaves out its scale
// and its trace.
bool TraceView::AxisOf(int channel, ValueAxis& axis, double& factor) const
{
    const Recording& recording = mDocument.File().GetRecording();
    if (recording.records.empty() || channel < 0 ||
        static_cast<size_t>(channel) >= recording.channels.size() ||
        static_cast<size_t>(mRecord) >= recording.records.size())
        return false;
    if (const HostCalculation* calculation = CalculationOf(channel)) {
        // Its own axis: the range of counts the calculation's output description spans, in the
        // unit it gives.
        const HostCalcOutputDescription& d = calculation->Output()->Description();
        // The offset is in counts and is added before scaling. With offset 32000 and scale 0.001,
        // low is 0 and high is 64000 * 0.001 = 64.
        const double low = (-kCalcCountRange + d.offset) * d.scale,
                     high = (kCalcCountRange + d.offset) * d.scale;
        // A scale of zero makes both ends equal and a negative one swaps them; either way the
        // channel gets no axis.
        if (!std::isfinite(low) || !std::isfinite(high) || !(high > low))
            return false;
        factor = ShownFactor(UnitOfPrefixCode(d.prefixCode, calculation->Output()->Units()));
        axis = NiceValueAxis(low * factor, high * factor);
        return true;
    }
    const UnitText& unit = recording.ChannelUnit(static_cast<size_t>(channel),
                                                 recording.records[static_cast<size_t>(mRecord)].get());
    double low = 0.0, high = 0.0;
    // The range is in stored values, so both ends are multiplied by the factor before the axis is
    // rounded to even steps.
    if (!ChannelRange(channel, unit.GetText(), low, high))
        return false;
    factor = ShownFactor(unit);
    axis = NiceValueAxis(low * factor, high * factor);
    return true;
}

// The scale is built with the factor, so its Y, DrawnY and Beyond take stored values, not shown
// ones.
bool TraceView::BandScaleOf(int channel, BandScale& scale) const
{
    ValueAxis axis;
    double factor = 1.0;
    if (!AxisOf(channel, axis, factor))
        return false;
    scale = BandScaleFor(Layout(), channel, axis, factor);
    return true;
}

// Takes the unit from the same source as AxisOf, so the text beside the axis fits its numbers.
// With no current record it still asks, passing null for the record.
std::wstring TraceView::ValueUnit(int channel) const
{
    const Recording& recording = mDocument.File().GetRecording();
    if (channel < 0 || static_cast<size_t>(channel) >= recording.channels.size())
        return {};
    if (const HostCalculation* calculation = CalculationOf(channel))
        return UnitOfPrefixCode(calculation->Output()->Description().prefixCode,
                                calculation->Output()->Units())
            .GetText();
    const Host::Record* record = static_cast<size_t>(mRecord) < recording.records.size()
                                     ? recording.records[static_cast<size_t>(mRecord)].get()
                                     : nullptr;
    return recording.ChannelUnit(static_cast<size_t>(channel), record).GetText();
}

std::vector<ValueTick> TraceView::ValueTicks(int channel) const
{
    std::vector<ValueTick> ticks;
    ValueAxis axis;
    double factor = 1.0;
    BandScale scale;
    if (!AxisOf(channel, axis, factor) || !BandScaleOf(channel, scale))
        return ticks;
    // Rounded, not cut off, because the quotient may fall just short: 0.3 / 0.1 is
    // 2.9999999999999996 in doubles, and truncation would lose the top step.
    const int steps = std::max(1, static_cast<int>(std::lround((axis.high - axis.low) / axis.step)));
    // The stride thins the labels to the band's height. With 10 steps and a stride of 3, ticks
    // stand at 0, 3, 6 and 9, and the axis end has none. It has to be at least 1 for the loop to
    // end.
    const int every = LabelStride(steps, scale.bottom - scale.top);
    for (int i = 0; i <= steps; i += every) {
        // Multiplying from the axis start keeps rounding errors from adding up, as they would if
        // step were added each time.
        const double value = axis.low + i * axis.step;
        // The label shows the value as it is, but the scale wants the stored value: with a factor
        // of 1000, the label 5 stands at the row of 0.005.
        ticks.push_back({value, scale.Y(value / factor), AxisLabel(value, axis.decimals)});
    }
    return ticks;
}

// Row of a stored value in the channel's band, or -1 when the value is not finite or the channel
// has no axis.
int TraceView::ValueRow(int channel, float value) const
{
    BandScale scale;
    if (!std::isfinite(value) || !BandScaleOf(channel, scale))
        return -1;
    return scale.DrawnY(value);
}

int TraceView::MarkerValueRow(const TraceMarker& marker) const
{
    return ValueRow(marker.channel, static_cast<float>(ValueAt(marker.channel, marker.tick)));
}

// Topmost row the trace reaches in one pixel column, or -1 if it draws nothing there. PaintMarkers
// ends its lines above this row, so the choice of ticks has to stay in step with the columns of
// PaintTraces.
int TraceView::TraceTopAt(int channel, int x) const
{
    const TraceLayout layout = Layout();
    BandScale scale;
    const ComputedValues* computed = ValuesOf(channel);
    const std::vector<float>* samples = computed ? nullptr : SamplesOf(channel);
    if ((!computed && !samples) || !BandScaleOf(channel, scale))
        return -1;
    const int32_t count = computed ? computed->ReadTo() : static_cast<int32_t>(samples->size());
    const int32_t end = std::min<int32_t>(mStart + mSpan, count);
    // The ticks the trace draws in the column, with the one before it that its stroke joins.
    const int32_t from = std::max(XToTick(layout, x), mStart);
    // At least one tick is taken even where several pixels share it. With 10 ticks to a pixel and
    // from at 40, to is 50, and the walk below covers 39 to 49.
    const int32_t to = std::min(std::max(XToTick(layout, x + 1), from + 1), end);
    // Minus infinity remains if no finite sample is met, which the last line turns into -1.
    double low = 0.0, high = -std::numeric_limits<double>::infinity();
    if (computed) {
        if (!computed->Extremes(std::max(from - 1, mStart), to, low, high))
            return -1;
    } else {
        for (int32_t t = std::max(from - 1, mStart); t < to; ++t)
            if (std::isfinite((*samples)[static_cast<size_t>(t)]))
                high = std::max<double>(high, (*samples)[static_cast<size_t>(t)]);
    }
    return std::isfinite(high) ? scale.DrawnY(high) : -1;
}

void TraceView::PaintValueAxes(HDC dc, const TraceLayout& layout)
{
    const Recording& recording = mDocument.File().GetRecording();
    const OWL::TGdiHandle<HPEN> axisPen(CreatePen(PS_SOLID, 1, kTraceAxisColour));
    // Declared after the pen and so destroyed before it: the DC gets its old pen back first, as
    // GDI does not delete a pen that is still selected. The other painting methods keep the same
    // order.
    const OWL::TSavedDC saved(dc);
    SelectObject(dc, axisPen.Get());
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    for (int c = 0; c < static_cast<int>(recording.channels.size()); ++c) {
        BandScale scale;
        if (!BandScaleOf(c, scale))
            continue;
        const RECT band = ChannelBand(layout, c);
        const int x = layout.left - 1;
        MoveToEx(dc, x, scale.top, nullptr);
        // LineTo leaves out its end point, so one more row is needed to reach the bottom of the
        // scale.
        LineTo(dc, x, scale.bottom + 1);
        // Set anew for each channel, because the title further down switches to left alignment.
        SetTextAlign(dc, TA_RIGHT | TA_TOP);
        for (const ValueTick& tick : ValueTicks(c)) {
            MoveToEx(dc, x - 4, tick.row, nullptr);
            LineTo(dc, x, tick.row);
            TextOutW(dc, x - 6, tick.row - 6, tick.text.c_str(), static_cast<int>(tick.text.size()));
        }
        // The channel's title and unit above its axis.
        const std::wstring unit = ValueUnit(c);
        std::wstring title = recording.channels[static_cast<size_t>(c)].title;
        // A channel titled Force with a calculation titled Mean in N reads "Force = Mean (N)";
        // without a title of its own it reads "Mean (N)".
        if (const HostCalculation* calculation = CalculationOf(c))
            title += (title.empty() ? L"" : L" = ") + calculation->Title();
        title += unit.empty() ? std::wstring() : L" (" + unit + L")";
        SetTextAlign(dc, TA_LEFT | TA_TOP);
        TextOutW(dc, 2, band.top + 1, title.c_str(), static_cast<int>(title.size()));
    }
}

// Works in three passes: the column of each marker in view, the last marker for each channel and
// column, then the drawing of just those.
void TraceView::PaintMarkers(HDC dc, const TraceLayout& layout)
{
    // A head at the band's top, and a line down to just above the trace at its event, so that
    // they never cover the trace. Where they stand closer than a few pixels on average, the
    // heads alone: a forest of lines would hide what lies between them.
    const std::vector<TraceMarker>& markers = Markers();
    std::vector<int> xs(markers.size(), -1);
    size_t inView = 0;
    for (size_t i = 0; i < markers.size(); ++i)
        if (markers[i].tick >= mStart && markers[i].tick < mStart + mSpan) {
            xs[i] = TickToX(layout, markers[i].tick);
            ++inView;
        }
    // An average over the whole width: 100 markers across 800 pixels stand 8 apart, and that is
    // compared with the least spacing. Testing inView first avoids a division by zero.
    const bool lines = inView == 0 || layout.width / static_cast<int64_t>(inView) >= kTraceMarkerLineSpacing;
    // Two markers of one channel in one column are drawn alike, the later one over the whole of
    // the earlier: only the last one drawn there shows. A long record has thousands to a column.
    std::unordered_map<int64_t, size_t> lastAt;
    // Only a first size, held to four entries for each column so that a long record does not
    // reserve for every marker; the map still grows if more are needed.
    lastAt.reserve(std::min<size_t>(inView, static_cast<size_t>(std::max(layout.width, 1)) * 4));
    // Channel in the upper 32 bits, column in the lower: channel 2 at column 5 gives 2 * 2^32 + 5.
    // It may be used only for columns from 0 up, since a negative one would spread its sign over
    // the channel's bits.
    const auto place = [&](size_t i) { return (static_cast<int64_t>(markers[i].channel) << 32) | xs[i]; };
    // Walking upwards leaves the highest index in each place, which matches the order of drawing
    // below.
    for (size_t i = 0; i < markers.size(); ++i)
        if (xs[i] >= 0)
            lastAt[place(i)] = i;
    // A pen and a brush for each colour, made once.
    struct Paints
    {
        COLORREF colour;
        OWL::TGdiHandle<HPEN> pen;
        OWL::TGdiHandle<HBRUSH> brush;
    };
    // Has to stand before markerScope, so that the DC lets go of the last pen and brush before
    // they are deleted.
    std::vector<Paints> paints;
    const OWL::TSavedDC markerScope(dc);
    COLORREF selected = CLR_INVALID;
    for (size_t i = 0; i < markers.size(); ++i) {
        const int x = xs[i];
        // The column is tested first, so the lookup meets only places entered above and adds none
        // to the map.
        if (x < 0 || lastAt[place(i)] != i)
            continue;
        const TraceMarker& marker = markers[i];
        // Neighbouring markers of one colour keep the pen and brush already selected; CLR_INVALID
        // at the start makes the first marker select its own.
        if (marker.colour != selected) {
            auto found = std::find_if(paints.begin(), paints.end(),
                                      [&](const Paints& p) { return p.colour == marker.colour; });
            if (found == paints.end()) {
                paints.push_back(Paints{marker.colour,
                                        OWL::TGdiHandle<HPEN>(CreatePen(PS_SOLID, 1, marker.colour)),
                                        OWL::TGdiHandle<HBRUSH>(CreateSolidBrush(marker.colour))});
                // Adding an entry may move the vector's storage, so the iterator is taken anew.
                found = paints.end() - 1;
            }
            SelectObject(dc, found->pen.Get());
            SelectObject(dc, found->brush.Get());
            selected = marker.colour;
        }
        const RECT band = ChannelBand(layout, marker.channel);
        // Finding the trace's top costs a walk over the column, so it is done only if lines are
        // drawn. For a computed channel it may already start the read of its values.
        const int top = lines ? TraceTopAt(marker.channel, x) : -1;
        // Where the column has no trace, the line runs down to the band's lower edge.
        const int lineEnd = top < 0 ? band.bottom - 1 : top - kTraceMarkerClearance;
        // Where the trace runs so high that the line would end within the head, only the head is
        // drawn.
        if (lines && lineEnd > band.top + kTraceMarkerHead) {
            MoveToEx(dc, x, band.top + kTraceMarkerHead, nullptr);
            LineTo(dc, x, lineEnd);
        }
        const POINT head[3] = {{x - kTraceMarkerHead / 2 - 1, band.top + 1},
                               {x + kTraceMarkerHead / 2 + 1, band.top + 1},
                               {x, band.top + kTraceMarkerHead}};
        Polygon(dc, head, 3);
    }
}

namespace {

// Ticks not read, never shown as if they held nothing: the rows from top to bottom of a band
// hatched over them, and the words below where they fit.
void HatchUnread(HDC dc, const TraceLayout& layout, const std::vector<TickSpan>& unread, int top, int bottom,
                 const wchar_t* words)
{
    // Usually there is nothing unread, and then no brush is made.
    if (unread.empty())
        return;
    const OWL::TGdiHandle<HBRUSH> hatch(CreateHatchBrush(HS_BDIAGONAL, kTraceUnreadColour));
    const OWL::TSavedDC saved(dc);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, kTraceUnreadColour);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SIZE textSize{};
    GetTextExtentPoint32W(dc, words, static_cast<int>(wcslen(words)), &textSize);
    for (const TickSpan& span : unread) {
        const int left = std::max(TickToX(layout, span.from), layout.left);
        const int right = std::min(TickToX(layout, span.to), layout.left + layout.width);
        // A span may be narrower than a pixel: with left and right both at 200, the strip still
        // covers 200 to 201 and stays visible.
        const RECT strip{left, top, std::max(right, left + 1), bottom};
        FillRect(dc, &strip, hatch.Get());
        // The words need their own width and 3 pixels on each side; in a narrower strip the
        // hatching stands alone.
        if (right - left >= textSize.cx + 6)
            TextOutW(dc, left + 3, strip.bottom + 1, words, static_cast<int>(wcslen(words)));
    }
}

} // namespace

void TraceView::PaintUnreadMarkers(HDC dc, const TraceLayout& layout)
{
    const std::vector<TickSpan> unread = UnreadMarkers();
    // The linked channels are asked for only if there is something to hatch.
    for (int channel : unread.empty() ? std::vector<int>() : LinkedChannels()) {
        const RECT band = ChannelBand(layout, channel);
        // Covers just the rows of the marker heads, as it is the markers that are unknown here and
        // not the trace.
        HatchUnread(dc, layout, unread, band.top, band.top + kTraceMarkerHead + 1, kTraceUnreadText);
    }
}

void TraceView::PaintUnreadValues(HDC dc, const TraceLayout& layout)
{
    // The trace stops where they are not read: the band's upper half hatched there, the words below.
    for (int c = 0; c < layout.channels; ++c) {
        const RECT band = ChannelBand(layout, c);
        // Reports what the reads during this paint left over, so it has to come after PaintTraces.
        // It starts one row below the strip of PaintUnreadMarkers, so the two hatchings stay
        // apart.
        HatchUnread(dc, layout, UnreadValues(c), band.top + kTraceMarkerHead + 2,
                    (band.top + band.bottom) / 2, kTraceUnreadValuesText);
    }
}

// Draws each channel either sample by sample or as one stroke for each pixel column, and notes on
// the way which columns lie beyond the axis. The marks for those are drawn last, over the trace.
void TraceView::PaintTraces(HDC dc, const TraceLayout& layout)
{
    const Recording& recording = mDocument.File().GetRecording();
    const OWL::TGdiHandle<HPEN> tracePen(CreatePen(PS_SOLID, 1, kTraceLineColour));
    const OWL::TGdiHandle<HPEN> beyondPen(CreatePen(PS_SOLID, 1, kTraceOutOfScaleColour));
    const OWL::TGdiHandle<HBRUSH> beyondBrush(CreateSolidBrush(kTraceOutOfScaleColour));
    const OWL::TSavedDC saved(dc);
    for (size_t c = 0; c < recording.channels.size(); ++c) {
        // A computed channel's values as they change, up to where they are read; else the samples.
        const ComputedValues* computed = ValuesOf(static_cast<int>(c));
        const std::vector<float>* samples = computed ? nullptr : SamplesOf(static_cast<int>(c));
        if (!computed && !samples)
            continue;
        const int32_t count = computed ? computed->ReadTo() : static_cast<int32_t>(samples->size());
        const int32_t end = std::min<int32_t>(mStart + mSpan, count);
        const auto valueAt = [&](int32_t t) {
            return computed ? computed->ValueAt(t) : static_cast<double>((*samples)[static_cast<size_t>(t)]);
        };
        BandScale scale;
        if (!BandScaleOf(static_cast<int>(c), scale))
            continue;
        // The columns where a value lies beyond the axis (a calculated channel's value outside
        // its scale): drawn at the edge it passed, and marked there, never as a value it is not.
        std::vector<signed char> beyond(static_cast<size_t>(std::max(layout.width, 0)), 0);
        const auto markColumns = [&](int from, int to, int side) {
            // Both ends are clipped to the plot, which keeps the index within the vector.
            for (int x = std::max(from, layout.left); x < std::min(to, layout.left + layout.width); ++x)
                beyond[static_cast<size_t>(x - layout.left)] = static_cast<signed char>(side);
        };
        SelectObject(dc, tracePen.Get());
        if (mSpan < layout.width) {
            // Fewer samples than pixels: a line from sample to sample.
            bool drawing = false;
            for (int32_t t = mStart; t < end; ++t) {
                const double v = valueAt(t);
                // A value that is not finite lifts the pen, and the next finite one starts a new
                // line: 1, 2, NaN, 4, 5 is drawn as two separate strokes.
                if (!std::isfinite(v)) {
                    drawing = false;
                    continue;
                }
                const int x = TickToX(layout, t), y = scale.DrawnY(v);
                drawing ? LineTo(dc, x, y) : MoveToEx(dc, x, y, nullptr);
                drawing = true;
                if (const int side = scale.Beyond(v))
                    markColumns(x, std::max(TickToX(layout, t + 1), x + 1), side);
            }
        } else {
            // A recorded channel's long columns read the blocks they cover whole.
            const Envelope* envelope = computed || mSpan < layout.width * 2 * kEnvelopeBlock
                                           ? nullptr
                                           : &EnvelopeOf(static_cast<int>(c), *samples);
            // One vertical stroke per pixel column: its lowest to highest sample, from the last
            // one of the column before, so that steep edges stay joined.
            for (int x = layout.left; x < layout.left + layout.width; ++x) {
                const int32_t from = std::max(XToTick(layout, x), mStart);
                // At least one tick for each column, and none past the last one read or recorded.
                const int32_t to = std::min(std::max(XToTick(layout, x + 1), from + 1), end);
                if (from >= end)
                    break;
                double lo = std::numeric_limits<double>::infinity(), hi = -lo;
                int side = 0;
                // Widens lo and hi by the ticks from a up to but not including b. With own false
                // they count for the stroke but not for the mark, so a column is not marked for
                // its neighbour's value.
                const auto take = [&](int32_t a, int32_t b, bool own) {
                    // A computed channel's steps over the ticks: the lowest and highest of them.
                    if (double low = 0.0, high = 0.0; computed) {
                        if (!computed->Extremes(a, b, low, high))
                            return;
                        lo = std::min(lo, low);
                        hi = std::max(hi, high);
                        if (const int beyond = !own                     ? 0
                                               : scale.Beyond(high) > 0 ? 1
                                               : scale.Beyond(low) < 0  ? -1
                                                                        : 0)
                            side = beyond;
                        return;
                    }
                    for (int32_t t = a; t < b; ++t) {
                        const float v = (*samples)[static_cast<size_t>(t)];
                        if (std::isfinite(v)) {
                            lo = std::min<double>(lo, v);
                            hi = std::max<double>(hi, v);
                        }
                        // The column's own samples (not the one it joins from) decide its mark.
                        if (const int beyond = own ? scale.Beyond(v) : 0)
                            side = beyond;
                    }
                };
                // In the first column from equals mStart and the range is empty: there is nothing
                // to its left to join.
                take(std::max(from - 1, mStart), from, false);
                int32_t t = from;
                if (envelope) {
                    // Rounded up to the first block that starts inside the column. With blocks of
                    // 100, from 250 and to 730, firstBlock is 3 and lastBlock 7: samples 250 to
                    // 299 are read singly, blocks 3 to 6 from the envelope, and 700 to 729 singly
                    // again.
                    const int32_t firstBlock = (from + kEnvelopeBlock - 1) / kEnvelopeBlock;
                    const int32_t lastBlock = to / kEnvelopeBlock; // the blocks before it lie inside
                    // If no whole block fits, t stays at from and the last call reads the entire
                    // column sample by sample.
                    if (lastBlock > firstBlock) {
                        take(from, firstBlock * kEnvelopeBlock, true);
                        for (int32_t b = firstBlock; b < lastBlock; ++b) {
                            const float blockLow = envelope->low[static_cast<size_t>(b)];
                            const float blockHigh = envelope->high[static_cast<size_t>(b)];
                            if (!std::isfinite(blockLow))
                                continue;
                            lo = std::min<double>(lo, blockLow);
                            hi = std::max<double>(hi, blockHigh);
                            if (const int beyond = scale.Beyond(blockHigh) > 0  ? 1
                                                   : scale.Beyond(blockLow) < 0 ? -1
                                                                                : 0)
                                side = beyond;
                        }
                        // Continues behind the last whole block, so that no sample is left out.
                        t = lastBlock * kEnvelopeBlock;
                    }
                }
                take(t, to, true);
                // Nothing finite in the column or just before it: the trace has a gap here.
                if (!std::isfinite(lo))
                    continue;
                MoveToEx(dc, x, scale.DrawnY(hi), nullptr);
                // One row more than the lowest value, because LineTo omits its end point; a column
                // whose values are all equal still gets one pixel.
                LineTo(dc, x, scale.DrawnY(lo) + 1);
                if (side)
                    markColumns(x, x + 1, side);
            }
        }
        // Out of scale: the edge in the mark's colour, and an arrowhead pointing off the axis
        // where each stretch beyond it begins.
        SelectObject(dc, beyondPen.Get());
        SelectObject(dc, beyondBrush.Get());
        for (int i = 0; i < static_cast<int>(beyond.size()); ++i) {
            const int side = beyond[static_cast<size_t>(i)];
            if (!side)
                continue;
            const int x = layout.left + i, edge = side > 0 ? scale.top : scale.bottom;
            MoveToEx(dc, x, edge, nullptr);
            LineTo(dc, x + 1, edge);
            // The arrowhead comes once for each stretch. A change straight from above to below
            // counts as a new stretch, since the sides differ.
            if (i > 0 && beyond[static_cast<size_t>(i - 1)] == side)
                continue;
            // Inside the axis, under the edge it points at: a band keeps little room below it.
            const int tip = edge + side, base = tip + side * kTraceOutOfScaleMark;
            const POINT arrow[3] = {
                {x - kTraceOutOfScaleMark / 2, base}, {x + kTraceOutOfScaleMark / 2, base}, {x, tip}};
            Polygon(dc, arrow, 3);
        }
    }
}

void TraceView::PaintTimeAxis(HDC dc, const TraceLayout& layout)
{
    // Relies on Paint having checked that mRecord is a valid index.
    const Host::Record& record = *mDocument.File().GetRecording().records[static_cast<size_t>(mRecord)];
    const OWL::TGdiHandle<HPEN> axisPen(CreatePen(PS_SOLID, 1, kTraceAxisColour));
    const OWL::TSavedDC saved(dc);
    const RECT axis{0, layout.height - kTraceAxisHeight, layout.left + layout.width, layout.height};
    FillRect(dc, &axis, GetSysColorBrush(COLOR_BTNFACE));
    SelectObject(dc, axisPen.Get());
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    // Seconds from the record's start.
    const double seconds = mSpan * record.secondsPerTick;
    // Starts at a power of ten and doubles until at most ten steps fit. For 37 seconds, 37 / 5 =
    // 7.4 gives step 1; 37 steps are too many, 18.5 at step 2 as well, and 9.25 at step 4 will do.
    // The lower limit of 1e-9 keeps the logarithm away from zero.
    double step = std::pow(10.0, std::floor(std::log10(std::max(seconds, 1e-9) / 5.0)));
    while (seconds / step > 10.0)
        step *= 2.0;
    // Without a tick length there are no times to show: the strip stays blank, and the divisions
    // below are not reached.
    if (record.secondsPerTick <= 0.0)
        return;
    // First multiple of the step at or after the view's start: from 10 seconds with step 4,
    // ceil(2.5) * 4 = 12.
    const double first = std::ceil(mStart * record.secondsPerTick / step) * step;
    for (double t = first; t < (mStart + mSpan) * record.secondsPerTick; t += step) {
        const int x = TickToX(layout, static_cast<int32_t>(std::lround(t / record.secondsPerTick)));
        MoveToEx(dc, x, axis.top, nullptr);
        LineTo(dc, x, axis.top + 5);
        wchar_t label[32];
        swprintf(label, 32, L"%g s", t);
        TextOutW(dc, x + 2, axis.top + 5, label, static_cast<int>(wcslen(label)));
    }
}

// Paints in layers, each over the one before, so the order of the calls decides what stays
// visible.
void TraceView::Paint(HDC dc)
{

    const TraceLayout layout = Layout();
    const Recording& recording = mDocument.File().GetRecording();
    // The steps below, above all the time axis, index the records with mRecord and count on this
    // check.
    if (recording.records.empty() || layout.width <= 0 ||
        static_cast<size_t>(mRecord) >= recording.records.size())
        return;
    // The selection behind everything.
    if (int32_t from = 0, to = 0; SelectedTicks(from, to)) {
        const int left = std::max(TickToX(layout, std::max(from, mStart)), layout.left);
        const int right = std::min(TickToX(layout, std::min(to, mStart + mSpan)), layout.left + layout.width);
        // A selection wholly outside the view is clipped to nothing and draws no area.
        if (right > left) {
            const RECT area{left, 0, std::max(right, left + 1), layout.height - kTraceAxisHeight};
            const OWL::TGdiHandle<HBRUSH> brush(CreateSolidBrush(kTraceSelectionColour));
            FillRect(dc, &area, brush.Get());
        }
    }
    {
        // The inner scope ends here on purpose before the next layer: the DC is restored and the
        // pen deleted before the other methods set up their own.
        const OWL::TGdiHandle<HPEN> axisPen(CreatePen(PS_SOLID, 1, kTraceAxisColour));
        const OWL::TSavedDC saved(dc);
        SelectObject(dc, axisPen.Get());
        for (int c = 0; c < layout.channels; ++c) {
            const RECT band = ChannelBand(layout, c);
            MoveToEx(dc, layout.left, band.bottom - 1, nullptr);
            LineTo(dc, layout.left + layout.width, band.bottom - 1);
        }
    }
    PaintValueAxes(dc, layout);
    // Before the traces, so that a trace stays on top where a marker's line or head meets it.
    PaintMarkers(dc, layout);
    PaintTraces(dc, layout);
    PaintUnreadMarkers(dc, layout);
    PaintUnreadValues(dc, layout);
    // The comment the document sent, drawn by itself over the markers.
    if (CommentDrawInfo info{}; ShownCommentPlace(info))
        mComment->Draw(dc, dc, &info);
    // Comes last because it fills its own strip at the bottom and so covers whatever the layers
    // above let run into it.
    PaintTimeAxis(dc, layout);
}

// Draws the entire view into the buffer; the rectangle to be updated is not used.
void TraceView::PaintBuffer(OWL::TDC& dc, const OWL::TRect&)
{
    Paint(dc);
}

} // namespace Host
