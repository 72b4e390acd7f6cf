/*
 * Turns the document's current event into what a plot draws: sample traces, marker records, a
 * sampled Tau curve and text for parameters. The three drawing queries start from PlottedEvent,
 * which yields the event with its block, and they hand out an empty result when it gives none.
 * Times are ticks minus EventOrigin, multiplied by the block's seconds per tick, so trace, markers
 * and curve share one time axis. Trace samples and curve points stay in member vectors that the
 * outputs point into, while markers and names go into the caller's vectors.
 */
#include "document/EventPlotSource.h"

#include "document/AnalysisType.h"
#include "document/DrevikBuffer.h"
#include "document/ParamUnits.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "platform/owl/Color.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace NX::Doc {

namespace {

// The current event, or null when there is none.
const NX::Enum::EventFCalc* PlottedEvent(EventPlotDocument& document, int32_t& block)
{
    const StoredEvent* stored = document.CurrentEvent();
    if (!stored || stored->mRecord == CycleDetector::kNoRecord)
        return nullptr;
    // The block is written only when an event is returned, so callers must test the pointer before
    // using it.
    block = stored->mRecord;
    return &stored->mEvent;
}

// A missing setting comes back as NaN rather than 0, so that it cannot pass for a real time of 0
// ms.
double DoubleSetting(const SettingsCollection& settings, int32_t id)
{
    const auto* setting = settings.FindAs<TSettingDouble>(id);
    return setting ? setting->mValue : std::numeric_limits<double>::quiet_NaN();
}

} // namespace

int32_t EventOrigin(const NX::Enum::EventFCalc& event)
{
    return event.mStimulusTick >= 0 ? event.mStimulusTick : event.mTick;
}

int32_t TraceStartTick(const NX::Enum::EventFCalc& event)
{
    // A negative tick stands for an absent one, and the minimum exposes it. Stimulus 500 and
    // baseline start 200 give 200; stimulus -1 and baseline start 200 give a minimum of -1, so the
    // fallback below returns 200. With both negative the result stays negative.
    const int32_t earlier = std::min(event.mStimulusTick, event.mBaselineStartTick);
    if (earlier >= 0)
        return earlier;
    return event.mStimulusTick >= 0 ? event.mStimulusTick : event.mBaselineStartTick;
}

EventPlotSource::EventPlotSource(EventPlotDocument& document) : mDocument(document), mMarkers(document) {}

void EventPlotSource::GetTraceSeries(int series, TraceSeries& out)
{
    out = TraceSeries{};
    out.colour = series == 0 ? kEventColour : kBaselineColour;
    int32_t block = 0;
    const NX::Enum::EventFCalc* e = PlottedEvent(mDocument, block);
    if (!e)
        return;
    SettingsCollection& settings = mDocument.Settings();
    // An end of -1 means nothing to read. It stays so for a series other than 0 and 1, and for the
    // baseline of a population spike.
    int32_t start = 0, end = -1;
    if (series == 0) {
        start = TraceStartTick(*e);
        end = e->mEndPercentTick;
    } else if (series == 1 && settings.GetAnalysisType() != kPopulationSpike) {
        start = e->mBaselineStartTick;
        end = e->mBaselineEndTick;
    }
    // A stretch that begins before its record is read with zeros in front; one that ends
    // before it has nothing to show.
    if (end >= 0 && end >= start) {
        // Both end ticks are included, so 200 to 500 needs 301 samples. The length is taken in 64
        // bits because a negative start with a late end would overflow 32. Both series share this
        // one vector, so the values of one must be used before the other is asked for.
        mSamples.resize(static_cast<size_t>(static_cast<int64_t>(end) - start + 1));
        DrevikBuffer buffer(mDocument.HostData(), settings.GetCurrentChannel());
        buffer.Read(HostPosition{start, block}, mSamples);
    } else
        mSamples.clear();
    const double dt = mDocument.SecondsPerTick(block);
    out.count = static_cast<int>(mSamples.size());
    out.values = out.count > 0 ? mSamples.data() : nullptr;
    out.dt = dt;
    // The subtraction is done in double, which avoids integer overflow. A trace starting at tick
    // 200 with its origin at 500 and 0.0001 s per tick begins at -0.03 s.
    out.firstX = (static_cast<double>(start) - EventOrigin(*e)) * dt;
}

void EventPlotSource::GetMarkers(int pass, int& count, std::vector<MarkerRecord>& markers)
{
    count = 0;
    markers.clear();
    int32_t block = 0;
    const NX::Enum::EventFCalc* found = PlottedEvent(mDocument, block);
    if (!found)
        return;
    const NX::Enum::EventFCalc& e = *found;
    const SettingsCollection& settings = mDocument.Settings();
    const double dt = mDocument.SecondsPerTick(block);
    const int32_t origin = EventOrigin(e);
    // Takes a double so that a peak lying between two samples keeps its fraction.
    const auto x = [&](double tick) { return (tick - origin) * dt; };
    const auto add = [&](double x1, double y1, double x2, double y2, int32_t kind, COLORREF colour,
                         const KVT::String& label) {
        markers.push_back(MarkerRecord{x1, y1, x2, y2, kind, colour, label});
    };
    const COLORREF black = OWL::TColor::Black.GetValue();

    if (pass == kAreaPass) {
        const COLORREF yellow = OWL::TColor::LtYellow.GetValue();
        // With both spare ticks present the band ends at mSpareTick2 and carries no levels. This
        // test alone picks the branch: if marker 50 is then hidden, the band of parameter 56 is
        // not drawn in its place.
        if (e.mSpareTick1 >= 0 && e.mSpareTick2 >= 0) {
            if (mMarkers.IsShown(e, 50, Id::kFirstMarker + 9)) {
                const double nan = std::numeric_limits<double>::quiet_NaN();
                add(x(e.mStartPercentTick), nan, x(e.mSpareTick2), nan, MarkerRecord::kBand, yellow, {});
            }
        } else if (mMarkers.IsShown(e, 56, Id::kFirstMarker + 4))
            add(x(e.mStartPercentTick), e.mBaseline, x(e.mEndPercentTick), e.mBaseline, MarkerRecord::kBand,
                yellow, {});
    } else if (pass == kSlopePass) {
        if (mMarkers.IsShown(e, 48, Id::kFirstMarker + 7)) {
            const int32_t type = settings.GetAnalysisType();
            // The slope window is set in milliseconds after the stimulus for the two stimulated
            // types, and after the start-percent tick for the others.
            const int32_t base =
                type == kEvokedResponse || type == kPopulationSpike ? e.mStimulusTick : e.mStartPercentTick;
            // Adding a half before truncating rounds a positive time to the nearest tick: 2.5 ms
            // at 0.0001 s per tick is 25.5, hence 25 ticks. A NaN setting passes through and
            // leaves that end of the segment NaN.
            const auto tickAt = [&](double ms) {
                return static_cast<double>(base) + std::trunc(ms * 0.001 / dt + 0.5);
            };
            const double x1 = x(tickAt(DoubleSetting(settings, Id::kSlopeStart)));
            const double x2 = x(tickAt(DoubleSetting(settings, Id::kSlopeEnd)));
            // The fit's time runs from dt at the window's first sample.
            const double a = e.mSlope, b = e.mSlopeIntercept;
            // Both ends are put on the fitted line in the fit's own time. For a window whose ends
            // lie 10 ticks apart, y1 is taken at dt and y2 at 11 dt.
            add(x1, a * dt + b, x2, a * (x2 - x1 + dt) + b, MarkerRecord::kSegment, black, L"Slope");
        }
    } else {
        // Passes other than the area and slope passes arrive here. The coordinates that a marker's
        // kind does not use are filled with 0.
        if (mMarkers.IsShown(e, 2, Id::kFirstMarker + 1))
            add(0.0, e.mBaseline, 0.0, 0.0, MarkerRecord::kHorizontalLine, black, mMarkers.GetLabel(2));
        if (mMarkers.IsShown(e, 0, Id::kFirstMarker))
            add(x(e.mStartPercentTick), 0.0, 0.0, 0.0, MarkerRecord::kVerticalLine, black, L"Start");
        if (mMarkers.IsShown(e, 57, Id::kFirstMarker + 8))
            add(x(e.mEndPercentTick), 0.0, 0.0, 0.0, MarkerRecord::kVerticalLine, black, L"End");
        if (mMarkers.IsShown(e, 3, Id::kFirstMarker + 2))
            add(x(static_cast<double>(e.mTick) + e.mTickFraction), 0.0, 0.0, 0.0, MarkerRecord::kVerticalLine,
                black, mMarkers.GetLabel(3));
        const ParamTable& table = settings.GetParamTable();
        const int32_t type = settings.GetAnalysisType();
        if (mMarkers.IsShown(e, 4, Id::kFirstMarker + 3))
            add(0.0, e.mValue, 0.0, 0.0, MarkerRecord::kHorizontalLine, black, table.GetShortName(type, 4));
        if (mMarkers.IsShown(e, 27, Id::kFirstMarker + 5)) {
            // The level midway between baseline and value, whatever the sign: baseline -10 and
            // value -50 give -30.
            const double half = (e.mValue - e.mBaseline) * 0.5 + e.mBaseline;
            add(x(e.mHalfLevelFirstTick), half, x(e.mHalfLevelLastTick), 0.0, MarkerRecord::kSpan, black,
                table.GetShortName(type, 27));
        }
    }
    count = static_cast<int>(markers.size());
}

void EventPlotSource::GetTauCurve(TauCurve& out)
{
    out = TauCurve{};
    out.colour = kTauColour;
    mTauX.clear();
    mTauY.clear();
    int32_t block = 0;
    const NX::Enum::EventFCalc* e = PlottedEvent(mDocument, block);
    // The curve needs its marker setting switched on, parameter 33 in the marker set and a finite
    // tau; otherwise the output stays empty with only its colour set.
    if (!e || !mDocument.Settings().GetBool(Id::kFirstMarker + 6) || !mMarkers.HasParam(33) ||
        !std::isfinite(e->mTau))
        return;
    const double dt = mDocument.SecondsPerTick(block);
    const double tau = e->mTau, a = e->mTauA, b = e->mTauB;
    const double firstX = (static_cast<double>(e->mTauStartTick) - EventOrigin(*e)) * dt;
    // The last index is included, so a window from tick 100 to 104 gives 41 points, and one that
    // ends before it starts gives none.
    const int64_t last = (static_cast<int64_t>(e->mTauEndTick) - e->mTauStartTick) * 10;
    for (int64_t i = 0; i <= last; ++i) {
        // Time runs from 0 at the Tau window's first tick, where the curve has the value a + b;
        // firstX moves it onto the plot's axis.
        const double t = static_cast<double>(i) * dt / 10.0;
        mTauX.push_back(static_cast<float>(firstX + t));
        mTauY.push_back(static_cast<float>(a * std::exp(-t / tau) + b));
    }
    // The pointers are taken only once the vectors are full, since push_back may move their
    // storage.
    out.count = static_cast<int>(mTauX.size());
    if (out.count > 0) {
        out.x = mTauX.data();
        out.y = mTauY.data();
    }
}

void EventPlotSource::ListParamNames(int& count, std::vector<KVT::String>& names)
{
    const SettingsCollection& settings = mDocument.Settings();
    const ParamTable& table = settings.GetParamTable();
    const int32_t type = settings.GetAnalysisType();
    count = table.GetCount(type);
    names.clear();
    // The index of a name in this list is the position that DescribeValue takes, as both go
    // through GetDescriptor for the same type.
    for (int32_t row = 0; row < count; ++row)
        names.push_back(table.GetDescriptor(type, row).mShortName);
}

void EventPlotSource::DescribeValue(int position, KVT::String& text)
{
    const SettingsCollection& settings = mDocument.Settings();
    const ParamTable& table = settings.GetParamTable();
    const int32_t type = settings.GetAnalysisType();
    const int32_t id = table.GetDescriptor(type, position).mParamId;
    std::wstring out = table.GetShortName(type, id).ToWString() + L": ";
    KVT::String valueText;
    double value = std::numeric_limits<double>::quiet_NaN();
    // A position past the type's column has no parameter and so no value.
    if (id < 0 || !mDocument.GetEventValue(valueText, id, &value))
        value = std::numeric_limits<double>::quiet_NaN();
    // A text given by the document wins over the number; the number is formatted only when the
    // text is empty and the value finite.
    if (!valueText.ToWString().empty())
        out += valueText.ToWString();
    else if (!std::isfinite(value))
        out += L"No value";
    else {
        wchar_t number[64];
        // %g keeps six significant digits, so 12.3456789 is written as 12.3457.
        std::swprintf(number, std::size(number), L"%g", value);
        KVT::String unit;
        int32_t prefix = 0;
        mDocument.GetSourceUnits(unit, prefix);
        out += number;
        out += L' ';
        out += GetParamUnits(KVT::PrefixedUnit(unit.ToWString(), prefix), id).GetText();
    }
    text = KVT::String(out.c_str());
}

} // namespace NX::Doc
