// The graph engine's members. Longer than most files on purpose: the domain, range, transforms,
// plotters, annotations and axis controls are one state that each operation reads and changes
// together (a zoom moves the transforms, the axes and the annotations at once).
#include "graph/Graph2DDrawer.h"

#include "graph/Annotation.h"
#include "graph/DragScaleFactory.h"
#include "graph/GraphMessageBox.h"
#include "graph/Plotter.h"

#include "platform/owl/MemoryDC.h"
#include "platform/owl/SavedDC.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace MGraph1 {

namespace {

// Yields null for a drawer that is not an Annotation. The lists hold plain GraphDrawer pointers
// and accept any kind, so callers test the result.
Annotation* AsAnnotation(GraphDrawer* drawer)
{
    return dynamic_cast<Annotation*>(drawer);
}

Plotter* AsPlotter(GraphDrawer* drawer)
{
    return dynamic_cast<Plotter*>(drawer);
}

// A pair the engine can show: both ends finite, lower first.
bool OrderedFinite(double& lower, double& upper)
{
    // The finite test comes first because every comparison with NaN is false, so a NaN would pass
    // the ordering step below unnoticed.
    if (!std::isfinite(lower) || !std::isfinite(upper))
        return false;
    // Works on the caller's own variables: SetDomain(5, 2) carries on with 2 and 5.
    if (lower > upper)
        std::swap(lower, upper);
    return true;
}

} // namespace

// The transforms are created in the initialiser list because the steps in the body use them. A
// free-standing engine gets axis controls too, so that it can render axes on another device.
Graph2DDrawer::Graph2DDrawer(OWL::TWindow* window)
    : mWindow(window), mGraticule(std::make_unique<GraphGraticule>(kGraticuleColour)),
      mXMap(std::make_unique<GraphTransform>()), mYMap(std::make_unique<GraphTransform>()),
      mXConversion(std::make_unique<GraphTransform>()), mYConversion(std::make_unique<GraphTransform>())
{
    // Must run before AttachAxes, which ends in ApplyDomain and ApplyRange; these go through
    // ForEachDrawer, which dereferences mCursors.
    ResetCursors();
    const int n = window ? 0 : -1;
    ComRef<IDragScale> x, y;
    CreateDragScaleControl(x.Out(), 0, n, kXAxisStyle);
    CreateDragScaleControl(y.Out(), 0, n, kYAxisStyle);
    // With both flags false the engine applies domain and range itself and does not wait for the
    // controls to report them back.
    AttachAxes(x.Get(), y.Get(), false, false);
}

// Owned drawers are deleted here in the body, while the transforms they were given by pointer
// still exist; the members are destroyed afterwards. Drawers added with owned false are left to
// whoever added them.
Graph2DDrawer::~Graph2DDrawer()
{
    DeleteOwned(mAnnotations);
    DeleteOwned(mPlotters);
}

int Graph2DDrawer::GetMessageId() const
{
    return mWindow ? mWindow->Attr.Id : 0;
}

// Builds the replacement completely before the move, which destroys the old controller. Receivers
// added through AddCursorReceiver were registered with the old controller, and nothing here passes
// them on to the new one.
bool Graph2DDrawer::ResetCursors()
{
    auto cursors = std::make_unique<QueenController>(mCursorPickTolerance);
    cursors->SetDomain(mDomain.first, mDomain.second);
    cursors->SetRange(mRange.first, mRange.second);
    // The controller gets the address of the engine's own transform. SetXMap and its siblings
    // later write into the same objects, so these pointers stay valid and the controller sees new
    // values without being handed them again.
    cursors->SetXMap(mXMap.get(), false);
    cursors->SetYMap(mYMap.get(), false);
    cursors->SetXConversion(mXConversion.get(), false);
    cursors->SetYConversion(mYConversion.get(), false);
    mCursors = std::move(cursors);
    return true;
}

// The left and bottom margins are cut off for the axes, while the plot reaches the client's top
// and right edges. With margins of 60, a client of 0,0 to 100,100 gives a plot from 60,0 to
// 100,40. The plot is kept at least one pixel wide and high: a 50 by 50 client gives left 60,
// right 61, bottom -10, top -11.
void Graph2DDrawer::GetPlotRect(OWL::TRect& plot, const OWL::TRect& client) const
{
    plot.left = client.left + mLeftMargin;
    plot.right = std::max<LONG>(client.right, plot.left + 1);
    plot.bottom = client.bottom - mBottomMargin;
    plot.top = std::min<LONG>(client.top, plot.bottom - 1);
}

// Gives the axis controls the strips beside the plot, reads back the value-to-pixel maps they
// report for those bounds, then tells the drawers the new plot size. The maps are set first, so a
// drawer reacting to the size already sees them.
void Graph2DDrawer::Layout(const OWL::TRect& client)
{
    // An empty client, such as that of a minimised window, leaves the last good layout in place.
    if (client.Width() < 1 || client.Height() < 1)
        return;
    mRect = client;
    mBackBufferDirty = true;
    OWL::TRect plot;
    GetPlotRect(plot, client);
    if (mXAxis) {
        const RECT bounds{plot.left, plot.bottom, plot.right, client.bottom};
        mXAxis->SetBounds(&bounds);
        // The identity map, which stays in force if GetMap fails without writing to it.
        double map[2] = {1.0, 0.0};
        mXAxis->GetMap(nullptr, map);
        SetXMap(GraphTransform{map[0], map[1]});
    }
    if (mYAxis) {
        const RECT bounds{client.left, plot.top, plot.left, plot.bottom};
        mYAxis->SetBounds(&bounds);
        double map[2] = {1.0, 0.0};
        mYAxis->GetMap(nullptr, map);
        SetYMap(GraphTransform{map[0], map[1]});
    }
    const int width = plot.right - plot.left, height = plot.bottom - plot.top;
    ForEachDrawer([&](GraphDrawer& d) {
        d.SetPlotSize(width, height);
        d.OnPlotSizeChanged();
    });
}

// A missing control or a failed state query counts as not dragging. A true result therefore also
// proves that both controls exist, which DrawAxesInPlace relies on.
bool Graph2DDrawer::BothAxesDragging() const
{
    if (!mXAxis || !mYAxis)
        return false;
    int x = 0, y = 0;
    return SUCCEEDED(mXAxis->GetState(&x)) && SUCCEEDED(mYAxis->GetState(&y)) &&
           (x & kDragScaleStateDragging) && (y & kDragScaleStateDragging);
}

// Call it only when both controls exist, as after BothAxesDragging returned true. With onlyDragged
// it refreshes just the axes whose drag depth is above zero and leaves the rest of the picture
// alone.
void Graph2DDrawer::DrawAxesInPlace(OWL::TDC& dc, bool onlyDragged)
{
    ComRef<IDragScaleTicks> xTicks, yTicks;
    RECT xRect{}, yRect{};
    if (FAILED(mXAxis->QueryInterface(IID_IDragScaleTicks, xTicks.OutVoid())) ||
        FAILED(mYAxis->QueryInterface(IID_IDragScaleTicks, yTicks.OutVoid())) ||
        FAILED(xTicks->GetRect(&xRect)) || FAILED(yTicks->GetRect(&yRect)))
        return;
    const OWL::TSavedDC saved(dc);
    // The controls draw in window coordinates, but the back buffer starts at 0,0. With mRect.left
    // at 10, an axis pixel at x 10 lands in column 0.
    dc.SetViewportOrg(OWL::TPoint(-mRect.left, -mRect.top));
    if (!onlyDragged || mXDragDepth > 0) {
        // The rest of the buffer is being kept, so the axis's previous picture has to be painted
        // over before the new one goes on top.
        if (onlyDragged)
            dc.FillSolidRect(OWL::TRect(xRect), OWL::TColor(RGB(255, 255, 255)));
        mXAxis->Draw(dc, nullptr, kDragScaleDrawScreen);
    }
    if (!onlyDragged || mYDragDepth > 0) {
        if (onlyDragged)
            dc.FillSolidRect(OWL::TRect(yRect), OWL::TColor(RGB(255, 255, 255)));
        mYAxis->Draw(dc, nullptr, kDragScaleDrawScreen);
    }
}

// Plotters, graticule and axis lines go into a bitmap that is reused until something marks it
// stale; cursors and annotations are drawn over the copied result. An empty rectangle returns
// before any redraw message is sent.
void Graph2DDrawer::Paint(OWL::TDC& dc, bool erase, const OWL::TRect& rect)
{
    const int width = rect.Width(), height = rect.Height();
    if (width < 1 || height < 1)
        return;
    const bool liveDrag = BothAxesDragging();
    OWL::TMemoryDC memory(dc);
    OWL::TRect plot;
    GetPlotRect(plot, rect);
    RedrawInfo info;
    info.width = width;
    info.height = height;
    info.plot = plot;
    info.domainLower = mDomain.first;
    info.domainUpper = mDomain.second;
    info.rangeLower = mRange.first;
    info.rangeUpper = mRange.second;
    // The message carries a pointer to a local variable, so a receiver must not keep it after this
    // call.
    SendTo(mRedrawReceivers, MsgGraph2DDrawerNotifyBeginRedraw(GetMessageId(), &info));

    for (auto& [drawer, owned] : mAnnotations) {
        if (Annotation* a = AsAnnotation(drawer))
            a->BeginPass();
    }
    // The buffer matches the painted size exactly, so any change of width or height discards it.
    if (mBackBuffer && (mBackBufferSize.cx != width || mBackBufferSize.cy != height))
        mBackBuffer.Reset();
    if (!mBackBuffer) {
        // The format is taken from the target device because a fresh memory DC holds a monochrome
        // bitmap, and a bitmap can be selected only where its format suits the DC.
        mBackBuffer.Reset(
            ::CreateBitmap(width, height, dc.GetDeviceCaps(PLANES), dc.GetDeviceCaps(BITSPIXEL), nullptr));
        if (!mBackBuffer) {
            // The end message goes out on failure too, so that every begin is matched by an end.
            SendTo(mRedrawReceivers, MsgGraph2DDrawerNotifyEndRedraw(GetMessageId()));
            return;
        }
        mBackBufferSize = SIZE{width, height};
        // A new bitmap has undefined contents and must be drawn in full before it is copied.
        mBackBufferDirty = true;
    }
    bool redraw = false;
    // Either answer from a visible plotter leads to the same DrawAll, as the layers share one
    // bitmap and cannot be redrawn singly. Hidden plotters are skipped, so their state causes no
    // redraw.
    if (!mBackBufferDirty) {
        for (auto& [drawer, owned] : mPlotters) {
            Plotter* p = AsPlotter(drawer);
            if (!p || !p->IsVisible())
                continue;
            if (p->NeedsFullRedraw())
                mBackBufferDirty = true;
            if (p->IsDirty())
                redraw = true;
        }
    }
    {
        // The inner scope ends the selection as soon as the copy is done. A bitmap still selected
        // into a DC cannot be deleted, and a later Paint may want to replace this one.
        OWL::TSavedDC selection(memory);
        ::SelectObject(memory, mBackBuffer.Get());
        if (mBackBufferDirty || redraw) {
            // The buffer has its own origin at 0,0; the offset of rect is added only when the
            // result is copied to the target.
            DrawAll(memory, &memory, erase, OWL::TRect(0, 0, width, height));
            mBackBufferDirty = false;
        } else if (liveDrag && mAxesOn) {
            // The plot is still valid, but axes in mid-drag change with every step, so they alone
            // are refreshed in the buffer.
            DrawAxesInPlace(memory, true);
        }
        ::BitBlt(dc, rect.left, rect.top, width, height, memory, 0, 0, SRCCOPY);
    }
    // Cursors and annotations go straight to the target after the copy. They can move without a
    // redraw of the plotters, and the buffer never holds an old position that would need erasing.
    if (mCursorsShown)
        mCursors->DrawWithChain(dc, &dc, plot, plot);
    if (mAnnotationsShown)
        DrawAnnotations(dc, &dc, plot, rect);
    SendTo(mRedrawReceivers, MsgGraph2DDrawerNotifyEndRedraw(GetMessageId()));
}

// Draws the layers from back to front: background, dragged axes, graticule, axis lines, plotters.
// Paint calls it for the back buffer and Render for another device, so it must not assume that the
// DC belongs to the window.
void Graph2DDrawer::DrawAll(OWL::TDC& dc, OWL::TDC* attributeDc, bool erase, const OWL::TRect& rect)
{
    // The hook runs once in the engine's life. The flag also matters to SetXMinimumSpan and
    // SetYMinimumSpan, which pass spans to the controls only after this point.
    if (!mInitialised) {
        OnFirstDraw();
        mInitialised = true;
    }
    if (erase)
        dc.FillSolidRect(rect, OWL::TColor(RGB(255, 255, 255)));
    OWL::TRect plot;
    GetPlotRect(plot, rect);
    if (BothAxesDragging() && mAxesOn)
        DrawAxesInPlace(dc, false);
    if (mGraticuleInfo.mVisible && mGraticuleOn) {
        mGraticule->SetInfo(mGraticuleInfo);
        mGraticule->SetAxes(mXDragDepth > 0 && mXDragScaling ? mXDragScaling.Get() : mXAxis.Get(),
                            mYDragDepth > 0 && mYDragScaling ? mYDragScaling.Get() : mYAxis.Get());
        mGraticule->SetPlotRect(plot);
        mGraticule->Draw(dc, attributeDc, nullptr);
    }
    if (mAxesOn) {
        // LineTo leaves out its end pixel, and the plot's bottom edge lies one past its last row.
        // For a plot from 60,0 to 100,40 the first line covers rows 0 to 38, and the second covers
        // row 39 from column 60 to 99, corner included.
        dc.MoveTo(plot.left, plot.top);
        dc.LineTo(plot.left, plot.bottom - 1);
        dc.LineTo(plot.right, plot.bottom - 1);
    }
    if (mPlottersOn)
        DrawPlotters(dc, attributeDc, plot, rect);
}

// Plotters are drawn in the order they were added, so later ones lie on top. They receive the plot
// rectangle as their client area too.
void Graph2DDrawer::DrawPlotters(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot,
                                 const OWL::TRect&)
{
    for (auto& [drawer, owned] : mPlotters) {
        if (drawer->IsVisible())
            drawer->DrawWithChain(dc, attributeDc, plot, plot);
    }
}

// Visibility is not tested here, unlike in DrawPlotters. The last annotation added ends up on top,
// which is why OnClick searches from the back.
void Graph2DDrawer::DrawAnnotations(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& plot,
                                    const OWL::TRect&)
{
    for (auto& [drawer, owned] : mAnnotations)
        drawer->DrawWithChain(dc, attributeDc, plot, plot);
}

// Draws directly on the device without the back buffer. Layout stores rect as the engine's
// rectangle and changes the maps, so the engine stays laid out for this device until the next
// Layout.
void Graph2DDrawer::Render(OWL::TDC& dc, OWL::TDC* attributeDc, const OWL::TRect& rect)
{
    Layout(rect);
    DrawAll(dc, attributeDc, true, rect);
    OWL::TRect plot;
    GetPlotRect(plot, rect);
    if (mCursorsShown)
        mCursors->DrawWithChain(dc, attributeDc, plot, plot);
    if (mAnnotationsShown)
        DrawAnnotations(dc, attributeDc, plot, rect);
    if (mAxesOn && mXAxis && mYAxis) {
        HDC attribute = attributeDc ? attributeDc->GetHDC() : nullptr;
        mXAxis->Draw(dc, attribute, 0);
        mYAxis->Draw(dc, attribute, 0);
    }
}

void Graph2DDrawer::OnKey(char character)
{
    mTypedKeys += character;
    // Keeps the last seven characters, the length of the sequence without its terminating zero.
    // After "x58Quinx" the leading x is dropped and the rest matches, so wrong keys typed
    // beforehand do no harm.
    if (mTypedKeys.size() > sizeof(kDebugKeys) - 1)
        mTypedKeys.erase(0, 1);
    if (mTypedKeys == kDebugKeys) {
        ShowGraphMessageBox(mWindow ? mWindow->GetHandle() : nullptr, L"Secret Message caught",
                            L"You typed the secret message for debugging", MB_ICONWARNING);
    }
}

// The result tells whether the graticule is now visible, not whether the call succeeded.
bool Graph2DDrawer::SetGraticuleInfo(const GraphDisplayInfo& info)
{
    mGraticuleInfo = info;
    mGraticule->SetInfo(info);
    return info.mVisible != 0;
}

// Requests a repaint but does not mark the back buffer dirty. A change that affects the buffered
// layers must also set mBackBufferDirty or flag a plotter, or Paint copies the old picture.
// Without a window it does nothing.
void Graph2DDrawer::Invalidate()
{
    if (mWindow && mWindow->GetHandle())
        mWindow->Invalidate(true);
}

// Ignored while the x axis is being dragged, so that a program change does not fight the user.
// When the axis drives the domain, only the control is told here and the engine's own pair stays
// as it was until ApplyDomain is called.
void Graph2DDrawer::SetDomain(double lower, double upper)
{
    if (mXDragDepth >= 1 || !OrderedFinite(lower, upper))
        return;
    if (mXAxis) {
        // The control expects the upper end first, the reverse of the engine's pairs.
        const double pair[2] = {upper, lower};
        mXAxis->SetRange(pair);
    }
    if (!(mXAxis && mXAxisDrivesDomain))
        ApplyDomain(lower, upper);
}

// The y counterpart of SetDomain, held back by the y drag depth and by mYAxisDrivesRange.
void Graph2DDrawer::SetRange(double lower, double upper)
{
    if (mYDragDepth >= 1 || !OrderedFinite(lower, upper))
        return;
    if (mYAxis) {
        const double pair[2] = {upper, lower};
        mYAxis->SetRange(pair);
    }
    if (!(mYAxis && mYAxisDrivesRange))
        ApplyRange(lower, upper);
}

// Stores the pair without checking or ordering it and does not touch the axis control; SetDomain
// does both before coming here.
void Graph2DDrawer::ApplyDomain(double lower, double upper)
{
    mDomain = {lower, upper};
    OnApplyDomain(lower, upper);
    // Read back from the member, not taken from the arguments, so that the drawers get whatever
    // the hook left there.
    const auto [l, u] = mDomain;
    ForEachDrawer([&](GraphDrawer& d) { d.SetDomain(l, u); });
    for (auto& [drawer, owned] : mPlotters) {
        if (Plotter* p = AsPlotter(drawer))
            p->SetNeedsRedraw(true);
    }
    Invalidate();
    // Sent last, so that a receiver asking the engine or its drawers finds the new domain
    // everywhere.
    SendTo(mViewReceivers, MsgGraph2DDrawerOnDomainChanged(GetMessageId()));
}

void Graph2DDrawer::ApplyRange(double lower, double upper)
{
    mRange = {lower, upper};
    OnApplyRange(lower, upper);
    const auto [l, u] = mRange;
    ForEachDrawer([&](GraphDrawer& d) { d.SetRange(l, u); });
    for (auto& [drawer, owned] : mPlotters) {
        if (Plotter* p = AsPlotter(drawer))
            p->SetNeedsRedraw(true);
    }
    Invalidate();
    SendTo(mViewReceivers, MsgGraph2DDrawerOnRangeChanged(GetMessageId()));
}

// Widens the limits and then the domain where they are narrower than span. With limits -1 to 1,
// domain 0 to 1 and span 1.5, the limits are wide enough, but 0 + 1.5 would pass 1, so the domain
// starts at the lower limit and becomes -1 to 0.5. A negative or non-finite span is ignored.
void Graph2DDrawer::SetXMinimumSpan(double span)
{
    if (!std::isfinite(span) || span < 0)
        return;
    mXMinimumSpan = span;
    if (mInitialised) {
        mXMinimumSpanEnabled = true;
        mXMinimumSpanPair = {span, 0.0};
        if (mXAxis)
            mXAxis->SetMinimumSpan(span, 0.0);
    }
    // These are copies, so limitUpper keeps its old value after SetXLimits. With limits -1 to 1,
    // domain 0 to 1 and span 3, the limits become -1 to 2; 0 + 3 passes the old 1, and the domain
    // falls back to -1 to 2, which fits the new limits.
    const auto [limitLower, limitUpper] = mXLimits;
    if (span > std::fabs(limitUpper - limitLower))
        SetXLimits(limitLower, limitLower + span);
    if (span > std::fabs(mDomain.second - mDomain.first)) {
        double lower = mDomain.first;
        if (lower + span > limitUpper)
            lower = limitLower;
        SetDomain(lower, lower + span);
    }
}

// Works as SetXMinimumSpan does. Where there is room the lower end stays put: limits -1 to 1,
// range -0.5 to 0.5 and span 1.2 give -0.5 to 0.7.
void Graph2DDrawer::SetYMinimumSpan(double span)
{
    if (!std::isfinite(span) || span < 0)
        return;
    mYMinimumSpan = span;
    if (mInitialised) {
        mYMinimumSpanEnabled = true;
        mYMinimumSpanPair = {span, 0.0};
        if (mYAxis)
            mYAxis->SetMinimumSpan(span, 0.0);
    }
    const auto [limitLower, limitUpper] = mYLimits;
    if (span > std::fabs(limitUpper - limitLower))
        SetYLimits(limitLower, limitLower + span);
    if (span > std::fabs(mRange.second - mRange.first)) {
        double lower = mRange.first;
        if (lower + span > limitUpper)
            lower = limitLower;
        SetRange(lower, lower + span);
    }
}

// Without a control the call changes nothing, not even mXAxisOption, whereas units and titles are
// stored for a control attached later.
void Graph2DDrawer::SetXAxisOption(bool on, int value)
{
    if (!mXAxis)
        return;
    mXAxis->SetOption(on ? -1 : 0, value);
    mXAxisOption = on;
}

void Graph2DDrawer::SetYAxisOption(bool on, int value)
{
    if (!mYAxis)
        return;
    mYAxis->SetOption(on ? -1 : 0, value);
    mYAxisOption = on;
}

void Graph2DDrawer::OnMouseLeave()
{
    SendTo(mHintReceivers, MouseLeaveMsg(GetMessageId()));
}

// Returns true when at least one annotation reacted. The loop does not stop at the first hit,
// because the others must also learn the new position.
bool Graph2DDrawer::OnMouseMove(int x, int y)
{
    OWL::TRect plot;
    GetPlotRect(plot, mRect);
    bool found = false;
    bool allXor = true;
    for (auto& [drawer, owned] : mAnnotations) {
        Annotation* a = AsAnnotation(drawer);
        if (!a)
            continue;
        if (a->Track(x, y, plot, mRect))
            found = true;
        if (!a->IsXor())
            allXor = false;
    }
    if (found) {
        // XOR drawing can be undone by drawing again, so when all annotations use it they are
        // drawn straight onto the window with no repaint. A single one that does not, even if it
        // did not react, forces the repaint.
        if (!allXor) {
            Invalidate();
        } else if (mAnnotationsShown && mWindow && mWindow->GetHandle()) {
            const OWL::TWindowDCHandle handle(::GetDC(mWindow->GetHandle()));
            OWL::TDC dc(handle.Get());
            DrawAnnotations(dc, &dc, plot, mRect);
        }
        std::vector<MouseTrackHint> hints;
        CollectHints(x, y, hints);
        SendTo(mHintReceivers, MouseTrackHintMsg(GetMessageId(), &hints));
    }
    if (mCursorHoverFeedback && mCursorsShown && mCursors->HasMaps() && mWindow && mWindow->GetHandle()) {
        LPCWSTR shape = IDC_ARROW;
        if (x >= plot.left && x < plot.right && y >= plot.top && y < plot.bottom) {
            // HitTest takes pixels counted from the plot's top left corner, unlike BeginDrag,
            // which gets the window point together with the plot.
            if (const Queen* cursor = mCursors->HitTest(x - plot.left, y - plot.top))
                shape = QueenHoverShape(cursor);
        }
        ::SetCursor(::LoadCursorW(nullptr, shape));
    }
    return found;
}

void Graph2DDrawer::CollectHints(int x, int y, std::vector<MouseTrackHint>& hints)
{
    // With no receiver registered nothing is gathered, and this holds for RequestHints as well.
    // Otherwise hints are appended; what the vector already holds is kept.
    if (mHintReceivers.GetReceiverCount() == 0)
        return;
    OWL::TRect plot;
    GetPlotRect(plot, mRect);
    for (auto& [drawer, owned] : mAnnotations) {
        Annotation* a = AsAnnotation(drawer);
        if (!a)
            continue;
        MouseTrackHint hint;
        hint.mouseX = x;
        hint.mouseY = y;
        hint.plot = plot;
        hint.client = mRect;
        if (a->GetText(hint.text))
            hints.push_back(hint);
    }
}

// Reads the unit text from the control and hands it back with the new conversion, so that the text
// survives. The conversion read along with it is discarded, and the engine's own mXConversion is
// not changed.
void Graph2DDrawer::ApplyXUnitConversion(GraphTransform* conversion)
{
    if (!mXAxis || !conversion)
        return;
    KVT::String unit;
    double current[2] = {1.0, 0.0};
    mXAxis->GetUnits(current, KVT::StringOutParam(unit).Out());
    const double pair[2] = {conversion->scale, conversion->offset};
    mXAxis->SetUnits(pair, unit.GetInterface());
}

void Graph2DDrawer::ApplyYUnitConversion(GraphTransform* conversion)
{
    if (!mYAxis || !conversion)
        return;
    KVT::String unit;
    double current[2] = {1.0, 0.0};
    mYAxis->GetUnits(current, KVT::StringOutParam(unit).Out());
    const double pair[2] = {conversion->scale, conversion->offset};
    mYAxis->SetUnits(pair, unit.GetInterface());
}

void Graph2DDrawer::SetYConversion(const GraphTransform& conversion)
{
    *mYConversion = conversion;
    Invalidate();
}

void Graph2DDrawer::SetXConversion(const GraphTransform& conversion)
{
    *mXConversion = conversion;
    Invalidate();
}

// Writes into the existing object instead of replacing it, because the drawers and the cursor
// controller hold its address. The same goes for the other three transforms.
void Graph2DDrawer::SetXMap(const GraphTransform& map)
{
    *mXMap = map;
    Invalidate();
}

void Graph2DDrawer::SetYMap(const GraphTransform& map)
{
    *mYMap = map;
    Invalidate();
}

// Brings a new drawer up to the engine's present state. Later changes reach it through
// ForEachDrawer or the shared transforms, so without this it would keep its own values until the
// next change. Each notification follows the value it reports.
void Graph2DDrawer::HandOver(GraphDrawer& drawer)
{
    drawer.SetDomain(mDomain.first, mDomain.second);
    drawer.SetRange(mRange.first, mRange.second);
    drawer.SetXMap(mXMap.get(), false);
    drawer.OnXMapChanged();
    drawer.SetYMap(mYMap.get(), false);
    drawer.OnYMapChanged();
    drawer.SetXConversion(mXConversion.get(), false);
    drawer.OnXConversionChanged();
    drawer.SetYConversion(mYConversion.get(), false);
    drawer.OnYConversionChanged();
    OWL::TRect plot;
    GetPlotRect(plot, mRect);
    drawer.SetPlotSize(std::abs(plot.Width()), std::abs(plot.Height()));
    drawer.OnPlotSizeChanged();
}

// Marks the buffer stale but requests no repaint; the caller does that, which lets several
// plotters be added at the cost of one. The same drawer may be added more than once.
bool Graph2DDrawer::AddPlotter(GraphDrawer* drawer, bool owned)
{
    if (!drawer)
        return false;
    HandOver(*drawer);
    mPlotters.emplace_back(drawer, owned);
    mBackBufferDirty = true;
    return true;
}

bool Graph2DDrawer::RemoveEntry(DrawerList& list, GraphDrawer* drawer)
{
    const auto last =
        std::find_if(list.rbegin(), list.rend(), [&](const auto& e) { return e.first == drawer; });
    if (!drawer || last == list.rend())
        return false;
    // Copied out before the erase, which invalidates the iterator.
    const bool owned = last->second;
    // A reverse iterator's base is the element after the one it refers to, so it is advanced by
    // one first. In a list of three with the match at index 2, the base of the next one is index 2
    // again.
    list.erase(std::next(last).base());
    if (owned) {
        // A drawer listed twice goes only with its last entry; the one left inherits ownership.
        const auto other =
            std::find_if(list.rbegin(), list.rend(), [&](const auto& e) { return e.first == drawer; });
        if (other != list.rend())
            other->second = true;
        else
            delete drawer;
    }
    return true;
}

void Graph2DDrawer::DeleteOwned(DrawerList& list)
{
    DrawerList entries;
    // The list is emptied before the first delete, so a destructor that calls back into the engine
    // does not meet half-deleted entries.
    entries.swap(list);
    std::vector<GraphDrawer*> deleted;
    for (auto& [drawer, owned] : entries) {
        // A drawer listed several times as owned is deleted once. The search compares addresses
        // and never touches a deleted object.
        if (owned && std::find(deleted.begin(), deleted.end(), drawer) == deleted.end()) {
            deleted.push_back(drawer);
            delete drawer;
        }
    }
}

bool Graph2DDrawer::RemovePlotter(GraphDrawer* drawer)
{
    if (!RemoveEntry(mPlotters, drawer))
        return false;
    // The removed plotter's picture is still in the back buffer, so the buffer must be drawn
    // afresh.
    mBackBufferDirty = true;
    return true;
}

void Graph2DDrawer::RemoveAllPlotters()
{
    if (mPlotters.empty())
        return;
    DeleteOwned(mPlotters);
    mBackBufferDirty = true;
}

// Searches from the last annotation to the first, so the one drawn on top is asked first, and
// stops at the one that accepts the click.
void Graph2DDrawer::OnClick(unsigned keys, const OWL::TPoint& down, const OWL::TPoint& up)
{
    OWL::TRect plot;
    GetPlotRect(plot, mRect);
    for (auto it = mAnnotations.rbegin(); it != mAnnotations.rend(); ++it) {
        Annotation* a = AsAnnotation(it->first);
        if (a && a->OnClick(plot, keys, down, up))
            break;
    }
}

// The back buffer is not marked stale, since annotations are never drawn into it.
bool Graph2DDrawer::AddAnnotation(GraphDrawer* drawer, bool owned)
{
    if (!drawer)
        return false;
    HandOver(*drawer);
    mAnnotations.emplace_back(drawer, owned);
    return true;
}

bool Graph2DDrawer::RemoveAnnotation(GraphDrawer* drawer)
{
    return RemoveEntry(mAnnotations, drawer);
}

bool Graph2DDrawer::RemoveAllAnnotations()
{
    DeleteOwned(mAnnotations);
    return true;
}

// Stored even without a control, so that ApplyAxisSettings can pass it to one attached later. The
// limits, units and titles below follow the same pattern.
void Graph2DDrawer::SetXAutoScaleRange(double lower, double upper)
{
    mXAutoScale = {lower, upper};
    if (mXAxis) {
        const double pair[2] = {upper, lower};
        mXAxis->SetAutoScaleRange(pair);
    }
}

void Graph2DDrawer::SetYAutoScaleRange(double lower, double upper)
{
    mYAutoScale = {lower, upper};
    if (mYAxis) {
        const double pair[2] = {upper, lower};
        mYAxis->SetAutoScaleRange(pair);
    }
}

void Graph2DDrawer::SetXLimits(double lower, double upper)
{
    mXLimits = {lower, upper};
    if (mXAxis)
        mXAxis->SetLimits(upper, lower);
}

void Graph2DDrawer::SetYLimits(double lower, double upper)
{
    mYLimits = {lower, upper};
    if (mYAxis)
        mYAxis->SetLimits(upper, lower);
}

// Passes the text with no conversion; AttachAxes does the reverse and passes a conversion with no
// text.
void Graph2DDrawer::SetXAxisUnit(const KVT::String& unit)
{
    mXUnit = unit;
    if (mXAxis)
        mXAxis->SetUnits(nullptr, mXUnit.GetInterface());
}

void Graph2DDrawer::SetYAxisUnit(const KVT::String& unit)
{
    mYUnit = unit;
    if (mYAxis)
        mYAxis->SetUnits(nullptr, mYUnit.GetInterface());
}

void Graph2DDrawer::SetXAxisTitle(const KVT::String& title)
{
    mXTitle = title;
    if (mXAxis)
        mXAxis->SetTitle(mXTitle.GetInterface());
}

void Graph2DDrawer::SetYAxisTitle(const KVT::String& title)
{
    mYTitle = title;
    if (mYAxis)
        mYAxis->SetTitle(mYTitle.GetInterface());
}

// The flags are set before ApplyAxisSettings because SetDomain and SetRange consult them there.
// Both conversions go back to their factor with offset 0, so one set earlier through
// SetXConversion does not outlive a change of controls. Either control may be null.
void Graph2DDrawer::AttachAxes(IDragScale* x, IDragScale* y, bool xDrivesDomain, bool yDrivesRange)
{
    mXAxisDrivesDomain = xDrivesDomain;
    mYAxisDrivesRange = yDrivesRange;
    mXAxis = ComRef<IDragScale>(x);
    mYAxis = ComRef<IDragScale>(y);
    *mXConversion = GraphTransform{mXConversionFactor, 0.0};
    if (mXAxis) {
        const double pair[2] = {mXConversion->scale, mXConversion->offset};
        mXAxis->SetUnits(pair, nullptr);
    }
    *mYConversion = GraphTransform{mYConversionFactor, 0.0};
    if (mYAxis) {
        const double pair[2] = {mYConversion->scale, mYConversion->offset};
        mYAxis->SetUnits(pair, nullptr);
    }
    ApplyAxisSettings();
}

// Texts, limits and spans are pushed only when both controls exist; domain and range are set in
// any case.
void Graph2DDrawer::ApplyAxisSettings()
{
    if (mXAxis && mYAxis) {
        SetXAxisUnit(mXUnit);
        SetYAxisUnit(mYUnit);
        SetXAxisTitle(mXTitle);
        SetYAxisTitle(mYTitle);
        SetXLimits(mXLimits.first, mXLimits.second);
        SetYLimits(mYLimits.first, mYLimits.second);
        SetXAutoScaleRange(mXAutoScale.first, mXAutoScale.second);
        SetYAutoScaleRange(mYAutoScale.first, mYAutoScale.second);
        if (mXMinimumSpanEnabled)
            mXAxis->SetMinimumSpan(mXMinimumSpanPair.first, mXMinimumSpanPair.second);
        if (mYMinimumSpanEnabled)
            mYAxis->SetMinimumSpan(mYMinimumSpanPair.first, mYMinimumSpanPair.second);
        // Comes after the limits, because it compares the span with them and may widen them.
        SetXMinimumSpan(mXMinimumSpan);
        SetYMinimumSpan(mYMinimumSpan);
    }
    // Last, because the span steps may have moved the domain; the members hold the outcome, and it
    // is checked and sent to the control once more.
    SetDomain(mDomain.first, mDomain.second);
    SetRange(mRange.first, mRange.second);
}

// Each control writes its needed extent into the margin. A missing control leaves its margin as it
// was, and Layout then applies both.
void Graph2DDrawer::MeasureAxesOnDevice(HDC device)
{
    if (mXAxis)
        mXAxis->Measure(kDragScaleMeasureExtent, device, 0, &mBottomMargin);
    if (mYAxis)
        mYAxis->Measure(kDragScaleMeasureExtent, device, 0, &mLeftMargin);
    Layout(mRect);
}

// Walks the live lists, so operation must not add or remove plotters, annotations or cursors.
void Graph2DDrawer::ForEachDrawer(const std::function<void(GraphDrawer&)>& operation)
{
    for (auto& [drawer, owned] : mPlotters)
        operation(*drawer);
    for (auto& [drawer, owned] : mAnnotations)
        operation(*drawer);
    operation(*mCursors);
    for (Queen* cursor : mCursors->GetCursors())
        operation(*cursor);
}

void Graph2DDrawer::OnButtonDown(unsigned, const OWL::TPoint& point)
{
    mButtonDown = point;
    // Noted before the plot is tested, so a press on the axis strips can also end as a click.
    mClickPending = true;
    OWL::TRect plot;
    GetPlotRect(plot, mRect);
    if (!mCursorsShown || !mCursors->HasMaps() || point.x < plot.left || point.x >= plot.right ||
        point.y < plot.top || point.y >= plot.bottom)
        return;
    // The mouse is captured only once a cursor has been picked. From then on moves outside the
    // window still arrive, and so does the release that ends the drag.
    if (mCursors->BeginDrag(point, plot) && mWindow && mWindow->GetHandle()) {
        OWL::TakeCapture(mCapture, mWindow->GetHandle());
        Invalidate();
    }
}

// With a plot from 60 to 100 across, a pointer at 150 counts as 99 and one at 10 as 60. The clamp
// needs its lower bound not above its upper one, which the one-pixel minimum in GetPlotRect
// ensures.
QueenPoint Graph2DDrawer::DragValue(const OWL::TPoint& point) const
{
    OWL::TRect plot;
    GetPlotRect(plot, mRect);
    const OWL::TPoint inside(std::clamp<LONG>(point.x, plot.left, plot.right - 1),
                             std::clamp<LONG>(point.y, plot.top, plot.bottom - 1));
    return mCursors->ValueAt(inside, plot);
}

void Graph2DDrawer::OnDragMove(unsigned, const OWL::TPoint& point)
{
    if (!mCursors->GetDragged()) {
        OnMouseMove(point.x, point.y);
        return;
    }
    // Cursors hidden during a drag stop following the pointer, but the drag itself lasts until the
    // button goes up.
    if (!mCursorsShown)
        return;
    if (mCursors->DragTo(DragValue(point)))
        Invalidate();
}

void Graph2DDrawer::OnButtonUp(unsigned keys, const OWL::TPoint& point)
{
    bool click = false;
    if (mClickPending) {
        mClickPending = false;
        const long dx = point.x - mButtonDown.x, dy = point.y - mButtonDown.y;
        // Compares squared distances, which needs no root. With a tolerance of 4, a move of 1
        // across and 1 down gives 2 and is a click; a move of 2 across gives 4 and is not.
        click = dx * dx + dy * dy < mClickTolerance;
    }
    // The capture goes with the button whatever became of the drag meanwhile (cursors hidden
    // or the dragged one removed), so that the window never keeps the mouse.
    mCapture.Reset();
    if (mCursorsShown && mCursors->HasMaps() && mCursors->GetDragged()) {
        mCursors->EndDrag(DragValue(point));
        Invalidate();
    }
    // Runs after the drag has ended and the capture is released, so an annotation's handler finds
    // the engine at rest. Pressing and releasing on a cursor without moving both ends a drag and
    // counts as a click.
    if (click)
        OnClick(keys, mButtonDown, point);
}

} // namespace MGraph1
