/*
 * Shows the current event's traces with their markers, slope and Tau curve in a child graph
 * window, below a strip of text that reads out the sample under the mouse. The plot is itself the
 * data object of the graph's plotters: they call back into its series and glyph methods, which
 * fetch from the document's event plot source. Refresh brings the axes, the readout and the
 * changed flags up to date, in that order, after the data changes. View changes and menu choices
 * travel the other way, through Receive into the document's settings.
 */
#include "views/AnalysisPlot.h"

#include "graph/AreaGlyphPlotter.h"
#include "graph/BasicAnnotation.h"
#include "graph/GlyphPlotter.h"
#include "graph/XYCPlotter.h"
#include "graph/YCPlotterEx.h"

#include "base/PrefixedUnit.h"
#include "document/CycleDetector.h"
#include "document/NXDoc.h"
#include "document/SettingIds.h"
#include "document/SettingsCollection.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/GraphDisplayColours.h"
#include "platform/owl/Font.h"
#include "platform/owl/SavedDC.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

namespace NX {

namespace Id = NX::Doc::Id;

namespace {

// The marker items' switches, by item id.
int32_t MenuItemSetting(int id)
{
    // Menu ids are marker ids shifted by kFirstMenuItem, as the constructor adds them. Receive
    // takes a negative result to mean that the id has no switch.
    return NX::Doc::MarkerSet::SettingOf(id - AnalysisPlot::kFirstMenuItem);
}

// The finite test also refuses NaN, which SetupWindow uses for a missing setting. Equal ends are
// refused because an axis needs some length.
bool ProperPair(AxisPair p)
{
    return std::isfinite(p.lower) && std::isfinite(p.upper) && p.lower < p.upper;
}

bool PairsEqual(double a0, double a1, double b0, double b1)
{
    return NearlyEqual(a0, b0) && NearlyEqual(a1, b1);
}

// Read the control's flags and write them back with the flag added.
void AddAxisFlag(IDragScale* axis, int flag)
{
    int flags = 0;
    // If the flags cannot be read, nothing is written: writing the new flag alone would clear the
    // others.
    if (axis && SUCCEEDED(axis->GetState(&flags)))
        axis->SetState(flags | flag);
}

} // namespace

// clang-format off
DEFINE_RESPONSE_TABLE1(AnalysisPlot, OWL::TBufferedWindow)
    EV_WM_SIZE,
END_RESPONSE_TABLE;
// clang-format on

StoredView CheckStoredView(AxisPair domain, AxisPair range)
{
    // One bad pair discards both: a domain of 0 to 5 with a NaN range gives -1 to 1 on both axes
    // and asks for a fit.
    if (ProperPair(domain) && ProperPair(range))
        return {domain, range, false};
    return {{-1.0, 1.0}, {-1.0, 1.0}, true};
}

std::wstring FormatReadout(int32_t channel, double x, double y, const std::wstring& unit)
{
    wchar_t text[160];
    // Channels count from 0 inside and from 1 on screen. The # keeps trailing zeros, so channel 0
    // at 0.5 and 2 reads "Channel 1: 0.5000 s, 2.000 " before the unit, and the text does not
    // change length as zeros come and go.
    std::swprintf(text, std::size(text), L"Channel %d: %#.4g s, %#.4g ", channel + 1, x, y);
    return text + unit;
}

bool NearlyEqual(double a, double b)
{
    // The tolerance scales with the larger value: at 1000 a difference of 1e-6 is within 1e-5 and
    // passes, while 1e-3 does not. Near zero that tolerance shrinks to nothing, so two values both
    // under 1e-30 count as equal.
    const double larger = std::max(std::abs(a), std::abs(b));
    return std::abs(a - b) <= 1e-8 * larger || (std::abs(a) < 1e-30 && std::abs(b) < 1e-30);
}

AnalysisPlot::AnalysisPlot(OWL::TWindow* parent, OWL::TModule* module, NX::Doc::NXDoc& document)
    : OWL::TBufferedWindow(parent, L"Analysis Plot", module), mDocument(document)
{
    Attr.Style |= WS_VISIBLE | WS_CLIPCHILDREN;
    Attr.ExStyle |= WS_EX_CLIENTEDGE;
    mGraph = new MGraph1::Graph2DWindow(this, module);
    // The texts are left empty here; Receive fills in text, check mark and visibility each time
    // the menu is about to show.
    for (int32_t id : mDocument.GetEventPlotSource().GetMarkerSet().GetIds())
        mGraph->GetMenu().AddItem(kFirstMenuItem + id, this, KVT::String(), true, true, false);
    mGraph->EnableMenu(true);
}

AnalysisPlot::~AnalysisPlot()
{
    // The graph window goes first: its engine holds this plot as a receiver and data object.
    delete mGraph;
    mGraph = nullptr;
}

void AnalysisPlot::SetupWindow()
{
    // Must come first: the base class creates the child windows, and PlaceGraph does nothing until
    // the graph has a handle.
    OWL::TBufferedWindow::SetupWindow();
    if (!mGraph)
        return;
    // The size message came before the graph window was made.
    const OWL::TRect client = GetClientRect();
    PlaceGraph(OWL::TSize(client.Width(), client.Height()));
    MGraph1::Graph2DDrawer& e = mGraph->Engine();
    SetUpPlotters(e);
    e.SetXAxisUnit(L"s");
    e.SetXAxisTitle(L"Time");
    e.SetXAxisOption(true, 0);
    e.SetYAxisOption(true, 0);

    NX::Doc::SettingsCollection& settings = mDocument.GetSettings();
    const auto value = [&](int32_t id) {
        const auto* s = settings.FindAs<NX::Doc::TSettingDouble>(id);
        // A setting that is absent becomes NaN, which CheckStoredView rejects like any other bad
        // value.
        return s ? s->mValue : std::nan("");
    };
    const StoredView view = CheckStoredView({value(Id::kPlotDomainLow), value(Id::kPlotDomainHigh)},
                                            {value(Id::kPlotRangeLow), value(Id::kPlotRangeHigh)});
    mFitPending = view.fitPending;
    if (mFitPending) {
        settings.SetDouble(Id::kPlotDomainLow, view.domain.lower);
        settings.SetDouble(Id::kPlotDomainHigh, view.domain.upper);
        settings.SetDouble(Id::kPlotRangeLow, view.range.lower);
        settings.SetDouble(Id::kPlotRangeHigh, view.range.upper);
    }
    e.SetXLimits(-DBL_MAX, DBL_MAX);
    e.SetXAutoScaleRange(-1.0, 1.0);
    e.SetDomain(view.domain.lower, view.domain.upper);
    e.SetYLimits(-DBL_MAX, DBL_MAX);
    e.SetYAutoScaleRange(-1.0, 1.0);
    ReadSourceUnit();
    // The range is kept as the axis shows it, in the source's prefixed unit.
    e.SetRange(view.range.lower, view.range.upper);
    // Listening starts only once the stored view is in place, after the calls that restore it.
    e.AddViewReceiver(this);
    for (IDragScale* axis : {e.GetXAxis(), e.GetYAxis()})
        AddAxisFlag(axis, kDragScaleStatePlotAxis);
    // Ends in Refresh, so this also does the first pass over the axes.
    LoadColours();
}

// Serves both the window's engine and the temporary one for printing. It clears the engine first,
// so it may be called again on the same one.
void AnalysisPlot::SetUpPlotters(MGraph1::Graph2DDrawer& e)
{
    e.RemoveAllPlotters();
    e.RemoveAllAnnotations();
    // The plot derives from several data interfaces with methods of the same names; these pointers
    // choose which one a plotter gets.
    MGraph1::YCPlotDataEx* sampled = this;
    MGraph1::GlyphPlotData* glyphs = this;
    MGraph1::XYCPlotData* points = this;

    auto readout = std::make_unique<MGraph1::BasicAnnotation>();
    readout->SetSource(sampled, 0, false);
    // Inverts the pixels below the mark, so drawing it a second time restores them.
    readout->SetRop(R2_NOT);
    readout->SetMarkerSize(5);
    readout->SetVisible(true);
    // Ownership passes only if the engine accepts the object; otherwise the unique_ptr still holds
    // it and frees it. The plotters below follow the same pattern.
    if (e.AddAnnotation(readout.get(), true))
        readout.release();

    try {
        auto areas = std::make_unique<MGraph1::AreaGlyphPlotter>();
        areas->SetData(sampled, 0, false);
        areas->SetAreaSource(glyphs, NX::Doc::EventPlotSource::kAreaPass, false);
        if (e.AddPlotter(areas.get(), true))
            areas.release();
        auto lines = std::make_unique<MGraph1::GlyphPlotter>();
        lines->SetGlyphData(glyphs, NX::Doc::EventPlotSource::kLinePass, false);
        lines->SetRasterOperation(R2_COPYPEN);
        if (e.AddPlotter(lines.get(), true))
            lines.release();
        // Both traces come through GetSeriesEx, which passes this number on to the event plot
        // source.
        for (unsigned series : {0u, 1u}) {
            auto trace = std::make_unique<MGraph1::YCPlotterEx>();
            trace->SetData(sampled, static_cast<int>(series), false);
            trace->SetLineWidth(2.0f);
            if (e.AddPlotter(trace.get(), true))
                trace.release();
        }
    } catch (const std::bad_alloc&) {
        // Without the traces the markers alone would mislead: go on with the slope and Tau.
        e.RemoveAllPlotters();
    }
    auto slope = std::make_unique<MGraph1::GlyphPlotter>();
    slope->SetGlyphData(glyphs, NX::Doc::EventPlotSource::kSlopePass, false);
    slope->SetRasterOperation(R2_COPYPEN);
    slope->SetLineWidth(2.0f);
    if (e.AddPlotter(slope.get(), true))
        slope.release();
    auto tau = std::make_unique<MGraph1::XYCPlotter>();
    // The point version of GetSeries ignores the series number, as the Tau curve is all it
    // supplies.
    tau->SetData(points, 2, false);
    tau->SetMarkerSize(2, 2);
    tau->SetLineWidth(2.0f);
    if (e.AddPlotter(tau.get(), true))
        tau.release();
}

void AnalysisPlot::ReadSourceUnit()
{
    KVT::String unit;
    int32_t prefixCode = 0;
    mDocument.GetSourceUnits(unit, prefixCode);
    const KVT::PrefixedUnit source(unit.ToWString(), prefixCode);
    mUnitText = source.GetText();
    // Turns sample values into the shown unit. With a prefix exponent of -3 the factor is 1 /
    // 0.001 = 1000, so a sample of 0.005 shows as 5.
    mDisplayFactor = 1.0 / std::pow(10.0, KVT::PrefixExponent(source.GetPrefix()));
}

void AnalysisPlot::Refresh()
{
    if (!mGraph)
        return;
    // With no event there is no trace: a readout (and its mark) of the one that went would
    // tell of nothing.
    const NX::Doc::CycleDetector* runner = mDocument.GetCycleDetector();
    // The readout is the first annotation SetUpPlotters adds, hence index 0. The result is null if
    // it was not accepted, so each use is checked.
    auto* hover = dynamic_cast<MGraph1::BasicAnnotation*>(mGraph->Engine().GetAnnotation(0));
    if (!runner || runner->GetEventCount() == 0) {
        mReadout.clear();
        if (hover)
            hover->ClearPoint();
    }
    // Before the question below, because it renews the factor and unit that GetPoint puts into the
    // readout.
    UpdateAxes();
    // Another current event (or new results) under a mouse that stands still: the readout
    // and its mark read the sample at the same time of the trace shown now. The trace is the
    // new one already; the data counts as read for this question (the plotters are told of
    // the change just after, and read it when they draw).
    // (A readout shown is asked again even when the mark lost its point to a question asked
    // while the plotters had not read the data yet.)
    if (hover && (hover->HasPoint() || !mReadout.empty())) {
        MGraph1::YCPlotDataEx::SetChanged(false);
        OWL::TRect plot;
        mGraph->GetPlotRect(plot, mGraph->GetRect());
        // At the mouse's own time: the sample found last lay on the old trace's ticks.
        mReasking = true;
        // Leads to GetPoint. While mReasking is set, that leaves mHoverTime alone, so repeated
        // refreshes keep asking for the mouse's own time and do not drift from sample to sample.
        hover->SetPosition(mHoverTime, hover->GetPointY(), plot);
        mReasking = false;
        // GetPoint leaves the old text standing when the lookup itself fails, so it has to be
        // cleared here.
        if (!hover->HasPoint())
            mReadout.clear();
    }
    // Takes back the false set above, so that the plotters fetch the new data when they next draw.
    MarkDataChanged();
    mGraph->Engine().Invalidate();
    if (mGraph->GetHandle())
        mGraph->OWL::TWindow::Invalidate(false);
    if (GetHandle())
        OWL::TWindow::Invalidate(true);
}

void AnalysisPlot::MarkDataChanged()
{
    // Each of the three interfaces keeps its own flag; leaving one out would let its plotters go
    // on with old data.
    MGraph1::YCPlotDataEx::SetChanged(true);
    MGraph1::XYCPlotData::SetChanged(true);
    MGraph1::GlyphPlotData::SetChanged(true);
}

void AnalysisPlot::UpdateAxes()
{
    MGraph1::Graph2DDrawer& e = mGraph->Engine();
    const int32_t channel = mDocument.GetSettings().GetCurrentChannel();
    KVT::PrefixedUnit title;
    // If no title can be found, the axis keeps the one it has.
    if (GetChannelTitle(mDocument.GetRecordData(), channel, 0, title))
        e.SetYAxisTitle(title.GetUnit());

    ReadSourceUnit();
    // The axis shows sample values times the pair's factor; its range is in those units.
    MGraph1::GraphTransform conversion{mDisplayFactor, 0.0};
    e.SetYConversion(conversion);
    e.ApplyYUnitConversion(&conversion);
    e.SetYAxisUnit(mUnitText);

    // Title and unit are already up to date here. Without a range the scales stay as they are and
    // a pending fit goes on waiting.
    NX::Doc::CycleDetector* runner = mDocument.GetCycleDetector();
    if (!runner || !runner->HasRange())
        return;
    const double f = runner->GetMinRelStart(), last = runner->GetMaxRelEnd();
    double lower = 0, upper = 0, domainLower = 0, domainUpper = 0;
    e.GetXAutoScaleRange(lower, upper);
    // A fifth of the length is added on each side: events from 0 to 10 give -2 to 12.
    const AxisPair x{f - 0.2 * (last - f), last + 0.2 * (last - f)};
    // An exact comparison is enough, since unchanged events give the same numbers again. The view
    // is then left alone.
    if (x.lower != lower || x.upper != upper) {
        e.GetDomain(domainLower, domainUpper);
        e.SetXAutoScaleRange(x.lower, x.upper);
        // `lower` and `upper` still hold the old auto-scale range. A domain equal to it has not
        // been zoomed and follows the new one; a domain of 3 to 4 inside -2 to 12 stays where the
        // user put it.
        if (PairsEqual(domainLower, domainUpper, lower, upper))
            e.SetDomain(x.lower, x.upper);
    }

    // The events' sample values in the units the axis shows.
    const double g = runner->GetMinValue() * mDisplayFactor, h = runner->GetMaxValue() * mDisplayFactor;
    // A tenth of the height on each side: values from 1 to 3 give 0.8 to 3.2.
    const double margin = 0.1 * (h - g);
    const AxisPair y{g - margin, h + margin};
    e.GetYAutoScaleRange(lower, upper);
    // A pending fit goes on even when the range is unchanged, as the view may not show it yet.
    if (y.lower == lower && y.upper == upper && !mFitPending)
        return;
    double rangeLower = 0, rangeUpper = 0;
    e.GetRange(rangeLower, rangeUpper);
    e.SetYAutoScaleRange(y.lower, y.upper);
    if (PairsEqual(rangeLower, rangeUpper, lower, upper) || mFitPending)
        e.SetRange(y.lower, y.upper);
    // Cleared only here, after a fit to real event values; the early returns above leave it set.
    mFitPending = false;
}

void AnalysisPlot::LoadColours()
{
    if (!mGraph)
        return;
    const ComRef<IHostDisplayValues> values = ExtLib::DisplayValuesOf(mDocument.GetDataDocument());
    ExtLib::GraphDisplayColours colours(values.Get());
    colours.LoadFromHost();
    // A change of host colours needs no other call to show, because the Refresh below repaints.
    mGraph->Engine().SetGraticuleInfo(MGraph1::GraphDisplayInfo(
        1, 175, colours.GridColour(), colours.GridDotted() ? 1 : 0, colours.GridShown() ? 1 : 0));
    Refresh();
}

bool AnalysisPlot::GetPoint(unsigned series, MGraph1::MouseTrackHint& query)
{
    // Keeps the raw time of the mouse, not the time of the sample found, for Refresh to ask with
    // later.
    if (!mReasking)
        mHoverTime = query.queryX;
    if (!MGraph1::YCPlotDataEx::GetPoint(series, query))
        return false;
    // A lookup can succeed and still find no valid point; the readout is then emptied. The value
    // found is in sample units and needs the factor.
    mReadout = query.valid ? FormatReadout(mDocument.GetSettings().GetCurrentChannel(), query.resultX,
                                           query.resultY * mDisplayFactor, mUnitText)
                           : std::wstring();
    if (GetHandle())
        OWL::TWindow::Invalidate(true);
    return true;
}

bool AnalysisPlot::GetSeries(unsigned series, int& count, double& xOrigin, double& xStep,
                             const float*& values, const COLORREF*& colours, COLORREF& colour)
{
    int flags = 0;
    // The plain form fetches the same data and drops the flags.
    return GetSeriesEx(series, count, xOrigin, xStep, values, colours, colour, flags);
}

bool AnalysisPlot::GetSeriesEx(unsigned series, int& count, double& xOrigin, double& xStep,
                               const float*& values, const COLORREF*& colours, COLORREF& colour, int& flags)
{
    NX::Doc::TraceSeries trace;
    mDocument.GetEventPlotSource().GetTraceSeries(static_cast<int>(series), trace);
    count = trace.count;
    xOrigin = trace.firstX;
    xStep = trace.dt;
    // The samples are handed on by pointer and not copied here, so the source must keep them until
    // the plotter has finished.
    values = trace.values;
    colours = nullptr;
    colour = trace.colour;
    flags = 0;
    // Read afresh: the point lookup, which refuses changed data, may answer again.
    MGraph1::YCPlotDataEx::ClearChanged();
    MGraph1::YCPlotDataEx::SetDirty(false);
    return true;
}

bool AnalysisPlot::GetSeries(unsigned, int& count, int& firstIndex, const float*& x, const float*& y,
                             const COLORREF*& colours, COLORREF& colour, int& flags)
{
    NX::Doc::TauCurve curve;
    mDocument.GetEventPlotSource().GetTauCurve(curve);
    count = curve.count;
    firstIndex = 0;
    x = curve.x;
    y = curve.y;
    colours = nullptr;
    colour = curve.colour;
    flags = 2; // lines, no markers
    return true;
}

// The two range arguments are ignored: the markers of the pass are handed over whatever part of
// the plot is in view.
bool AnalysisPlot::GetGlyphs(double, double, int pass, int& count, const MGraph1::GlyphRecord*& records)
{
    int markers = 0;
    mDocument.GetEventPlotSource().GetMarkers(pass, markers, mMarkers);
    // The records live in a member because the caller gets a pointer to them. The next call clears
    // the list for its own pass, so a pointer from an earlier call must not be used after that.
    mGlyphs.clear();
    for (const NX::Doc::MarkerRecord& m : mMarkers) {
        MGraph1::GlyphRecord g;
        g.x = m.x1;
        g.y = m.y1;
        g.x2 = m.x2;
        g.y2 = m.y2;
        // Glyph kinds are one higher than marker kinds: marker kind 0 becomes glyph kind 1.
        g.kind = m.kind + 1;
        g.colour = m.colour;
        g.label = m.label;
        mGlyphs.push_back(g);
    }
    count = static_cast<int>(mGlyphs.size());
    records = count > 0 ? mGlyphs.data() : nullptr;
    return true;
}

bool AnalysisPlot::Receive(const MessSys::Message* message)
{
    NX::Doc::SettingsCollection& settings = mDocument.GetSettings();
    if (dynamic_cast<const MGraph1::MsgGraph2DDrawerOnDomainChanged*>(message)) {
        double lower = 0, upper = 0;
        // The new limits are read from the engine, not the message, so the settings receive what
        // the axis holds now.
        mGraph->Engine().GetDomain(lower, upper);
        settings.SetDouble(Id::kPlotDomainLow, lower);
        settings.SetDouble(Id::kPlotDomainHigh, upper);
        return true;
    }
    if (dynamic_cast<const MGraph1::MsgGraph2DDrawerOnRangeChanged*>(message)) {
        double lower = 0, upper = 0;
        mGraph->Engine().GetRange(lower, upper);
        settings.SetDouble(Id::kPlotRangeLow, lower);
        settings.SetDouble(Id::kPlotRangeHigh, upper);
        return true;
    }
    if (const auto* m = dynamic_cast<const MGraph1::PreDisplayMenuMessage*>(message)) {
        const int32_t setting = MenuItemSetting(m->mId);
        // An item without a switch is only unchecked; its text and visibility stay as they were.
        if (setting < 0) {
            m->mState->checked = false;
            return true;
        }
        const NX::Doc::MarkerSet& markers = mDocument.GetEventPlotSource().GetMarkerSet();
        const int32_t param = m->mId - kFirstMenuItem;
        // Hides the items whose parameter the current marker set does not have.
        m->mState->shown = markers.HasParam(param);
        m->mState->enabled = true;
        m->mState->text = markers.GetLabel(param);
        m->mState->checked = settings.GetBool(setting);
        return true;
    }
    if (const auto* m = dynamic_cast<const MGraph1::OnMenuItemMessage*>(message)) {
        const int32_t setting = MenuItemSetting(m->mId);
        // The check mark is not touched here: it is read from the setting the next time the menu
        // shows.
        if (setting >= 0)
            settings.SetBool(setting, !settings.GetBool(setting));
        Refresh();
        return true;
    }
    return false;
}

void AnalysisPlot::Paint(OWL::TDC& dc, bool, OWL::TRect&)
{
    const OWL::TRect strip(0, 0, GetClientRect().Width(), kReadoutHeight);
    ::FillRect(dc, &strip, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    // Declared before the saved DC, and so destroyed after it: the DC gets its old font back
    // before this one is deleted, which GDI requires.
    const OWL::TGadgetWindowFont font(9);
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, font.GetHandle());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::TextOutW(dc, 2, 2, mReadout.c_str(), static_cast<int>(mReadout.size()));
}

void AnalysisPlot::EvSize(UINT, const OWL::TSize& size)
{
    PlaceGraph(size);
}

void AnalysisPlot::PlaceGraph(const OWL::TSize& client)
{
    // A size message may arrive before the graph has a window; SetupWindow makes up for it. The
    // height stops at 0 for a client area lower than the strip.
    if (mGraph && mGraph->GetHandle())
        ::SetWindowPos(mGraph->GetHandle(), nullptr, 0, kReadoutHeight, client.cx,
                       std::max<int>(client.cy - kReadoutHeight, 0), SWP_NOZORDER | SWP_NOACTIVATE);
}

OWL::TRect AnalysisPlot::DrawForPrint(HDC target, HDC printer, const OWL::TRect& rect)
{
    if (!mGraph)
        return OWL::TRect();
    MGraph1::Graph2DDrawer& window = mGraph->Engine();
    // A second engine, so that the layout and device measurements for paper leave the one on
    // screen alone. It draws with this plot's data and ends with the function.
    MGraph1::Graph2DDrawer copy;
    MGraph1::GraphTransform yConversion{mDisplayFactor, 0.0};
    // The window's range is in display units, so the conversion is set first and the limits are
    // copied after it.
    copy.SetYConversion(yConversion);
    copy.ApplyYUnitConversion(&yConversion);
    MGraph1::GraphTransform xConversion{1.0, 0.0};
    copy.SetXConversion(xConversion);
    copy.ApplyXUnitConversion(&xConversion);
    double lower = 0, upper = 0;
    window.GetDomain(lower, upper);
    copy.SetDomain(lower, upper);
    window.GetRange(lower, upper);
    copy.SetRange(lower, upper);
    // An inverted rectangle skips the layout step only; Render still receives it.
    if (rect.right >= rect.left && rect.bottom >= rect.top)
        copy.Layout(rect);
    // Text sizes come from the printer if there is one, because the target may be another device
    // with a different resolution.
    copy.MeasureAxesOnDevice(printer ? printer : target);
    copy.SetXAxisTitle(window.GetXAxisTitle());
    copy.SetXAxisOption(true, 0);
    copy.SetXAxisUnit(window.GetXAxisUnit());
    copy.SetYAxisTitle(window.GetYAxisTitle());
    copy.SetYAxisOption(true, 0);
    copy.SetYAxisUnit(window.GetYAxisUnit());
    copy.SetGraticuleInfo(window.GetGraticuleInfo());
    SetUpPlotters(copy);
    OWL::TDC targetDc(target);
    if (printer) {
        OWL::TDC printerDc(printer);
        copy.Render(targetDc, &printerDc, rect);
    } else
        copy.Render(targetDc, nullptr, rect);
    // The caller gets the area inside the axes, not the whole rectangle drawn; without a graph it
    // gets an empty one.
    OWL::TRect plot;
    copy.GetPlotRect(plot, copy.GetRect());
    return plot;
}

} // namespace NX
