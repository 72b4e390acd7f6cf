/*
 * Shows either the document's own data or a scratch object that a host sampler fills, and moves
 * the pane between the two. AttachSource supplies the sampler, without which SetPreviewMode does
 * nothing. StartSampling creates the scratch object, ties it to the sampler and displays it, while
 * ShowDocumentData and SetDataSource let it go through DropScratchData. The control bars are made
 * in AttachWindow and placed after each SetSize, so the window must be attached before bounds are
 * set.
 */
#include "traceplot/PreviewDataPane.h"
#include "platform/owl/Window.h"

#include "base/ResourceString.h"
#include "base/storage/CreateRootStorage.h"
#include "hostclient/HUXCommands.h"
#include "hostclient/HostAccessors.h"
#include "platform/hostapi/IPreviewSampler.h"
#include "platform/owl/UniqueHandle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace DrevikDraw {

namespace {

constexpr UINT kCaptionStringId = 26012;
constexpr UINT kCannotStartStringId = 26013;
constexpr ULONG kKeepDrawersFlag = 0x80000000u;
// Tested against the control options in SetBounds, where it reserves room for the bar in the right
// axis column.
constexpr LONG kBarOnRight = 0x40000000;
// Data ranges start as the largest doubles; anything as large says that no data answered.
constexpr double kNoDataBound = std::numeric_limits<double>::max() / 4;

// Loaded on the first call and kept for the life of the module, so the returned reference stays
// valid.
const KVT::String& SamplingCaption()
{
    static const KVT::String text = KVT::LoadResourceString(GetThisModuleInstance(), kCaptionStringId, true);
    return text;
}

const KVT::String& CannotStartText()
{
    static const KVT::String text =
        KVT::LoadResourceString(GetThisModuleInstance(), kCannotStartStringId, true);
    return text;
}

// Gives an empty reference for a null object or one without the interface. Callers use the result
// as a temporary, which holds its reference until the call it is passed to has returned.
ComRef<IHostDataSourceDoc> SamplingSinkOf(IUnknown* object)
{
    ComRef<IHostDataSourceDoc> sink;
    if (object)
        object->QueryInterface(__uuidof(IHostDataSourceDoc), sink.OutVoid());
    return sink;
}

// The text a sampler handed out.
KVT::String SamplerText(const OWL::TBstrHandle& text)
{
    // A null text becomes the empty string, which StartSampling tests to fall back on
    // CannotStartText.
    return KVT::String(text ? text.Get() : L"");
}

} // namespace

PreviewDataPane::PreviewDataPane(IUnknown* documentSource)
    : SimpleDataPane(documentSource), mDocumentSource(documentSource)
{
}

PreviewDataPane::~PreviewDataPane()
{
    // The hooks go first, so that a call set off by the releases below cannot reach their owner.
    mTraceToggleHook = nullptr;
    mScratchDataHook = nullptr;
    // A sampler that stops when released reports to the sinks of its data: not to this pane.
    StopOnlineCalls();
    mSampler = ComRef<IHostPreviewSampler>();
    mScratchData = ComRef<IUnknown>();
    mDocumentSource = ComRef<IUnknown>();
    DestroyControls();
}

void PreviewDataPane::DestroyControls()
{
    mTraceControl.reset();
    mPreviewControl.reset();
}

// The bar factories are pure virtual, so the bars cannot be made in the constructor. They are made
// before the base attaches, with the minimum left axis width already known by then.
HRESULT PreviewDataPane::AttachWindow(HWND parent, HWND window)
{
    std::unique_ptr<PreviewControl> bar;
    CreatePreviewControl(bar, this, mControlOptions);
    mPreviewControl = std::move(bar);
    if (mPreviewFlags & kWithTraceControl) {
        std::unique_ptr<PreviewControl> traces;
        CreateTraceControl(traces, this, mPreviewFlags);
        mTraceControl = std::move(traces);
        // The trace bar sits in the left axis column, which must hold it.
        if (mTraceControl) {
            OWL::TSize wanted(0, 0);
            mTraceControl->GetDesiredSize(wanted);
            mMinLeftAxisWidth = wanted.cx;
        }
    }
    // The bar starts out matching the sampler held now; AttachSource repeats this whenever the
    // sampler changes.
    if (mPreviewControl)
        mPreviewControl->Enable(mSampler.Get() != nullptr);
    return SimpleDataPane::AttachWindow(parent, window);
}

// Makes the same Step call as the paused mode but keeps the sampler attached, and reports success
// whatever the sampler answers.
HRESULT PreviewDataPane::DetachWindow(LONG a, LONG b)
{
    if (mSampler)
        mSampler->Step(0, a, b);
    return S_OK;
}

void PreviewDataPane::SetBounds(const OWL::TRect& bounds)
{
    if (!mPreviewControl)
        return;
    OWL::TSize wanted(0, 0);
    mPreviewControl->GetDesiredSize(wanted);
    // Set ahead of the base call, so that the base works with the new minimum. A bar 60 wide on
    // the right reserves 65; otherwise 0 drops the reservation.
    mMinRightAxisWidth = (mControlOptions & kBarOnRight) ? wanted.cx + 5 : 0;
    SimpleDataPane::SetBounds(bounds);
}

int PreviewDataPane::WindowIndent() const
{
    // The trace bar lies below the left axis column; were the column narrower than the bar,
    // the bar would cover the scroll bar beside it.
    return mTraceControl ? std::max(mLeftAxisWidth, mMinLeftAxisWidth) : mLeftAxisWidth;
}

// With a bottom of 300 and a zoom control 20 high the row starts at 281. Without a zoom control
// its height counts as 0.
int PreviewDataPane::ControlRowTop() const
{
    OWL::TSize zoom(0, 0);
    if (GetZoomControl())
        GetZoomControl()->GetDesiredSize(zoom);
    return mBounds.bottom - zoom.cy + 1;
}

void PreviewDataPane::SetSize(const OWL::TSize& size)
{
    SimpleDataPane::SetSize(size);
    // The bars come after the base call because their places are computed from the origin, width
    // and axis widths that the base leaves.
    PlaceBars();
}

void PreviewDataPane::PlaceBars()
{
    const int top = ControlRowTop();
    // The left end of the axis column, counted back from the data area: origin 80, axis width 50
    // and minimum 70 give 10.
    const int left = mOriginX - std::max(mLeftAxisWidth, mMinLeftAxisWidth);
    if (mPreviewControl) {
        OWL::TSize wanted(0, 0);
        mPreviewControl->GetDesiredSize(wanted);
        // With a right axis column the bar ends flush with that column: origin 80, width 400,
        // column 65 and bar 60 give 485 to 545. Without one it goes 5 pixels past the data area if
        // the trace bar already takes the left end, else 2 pixels in from the left end.
        int x = left + 2;
        if (mRightAxisWidth != 0)
            x = mOriginX + mWidth - wanted.cx + mRightAxisWidth;
        else if (mTraceControl)
            x = mOriginX + mWidth + 5;
        mPreviewControl->SetBounds(OWL::TRect(x, top, x + wanted.cx, top + wanted.cy));
    }
    if (mTraceControl) {
        OWL::TSize wanted(0, 0);
        mTraceControl->GetDesiredSize(wanted);
        mTraceControl->SetBounds(OWL::TRect(left, top, left + wanted.cx, top + wanted.cy));
    }
}

HRESULT PreviewDataPane::SetDataSource(ULONG flags, IUnknown* source, const LONGLONG* rightEdge)
{
    mDocumentSource = ComRef<IUnknown>(source);
    // The base changes to the new source before the scratch object is released, so the pane is not
    // left showing data that it has dropped.
    const HRESULT hr = SimpleDataPane::SetDataSource(flags, source, rightEdge);
    DropScratchData();
    return hr;
}

void PreviewDataPane::DropScratchData()
{
    if (!mScratchData)
        return;
    // The sampler must be detached while the scratch object still exists, since the sink is
    // queried from it.
    if (mSampler)
        mSampler->Detach(0, SamplingSinkOf(mScratchData.Get()).Get());
    mScratchData = ComRef<IUnknown>();
}

HRESULT PreviewDataPane::AttachSource(ULONG flags, IUnknown* sampler)
{
    ComRef<IHostPreviewSampler> next;
    if (sampler)
        sampler->QueryInterface(__uuidof(IHostPreviewSampler), next.OutVoid());
    // The bar is told while mSampler still holds the old sampler, so a mode change made in
    // response still passes the check in SetPreviewMode. An object without the sampler interface
    // counts as no sampler.
    if (!next && mPreviewMode != kDocumentData && mPreviewControl)
        mPreviewControl->NoSampler(flags, nullptr);
    // Tested only after the bar was told, as a mode change may have dropped the scratch object. If
    // it is still there, it moves to the next sampler and keeps its data.
    if (mScratchData && mSampler) {
        const ComRef<IHostDataSourceDoc> sink = SamplingSinkOf(mScratchData.Get());
        mSampler->Detach(0, sink.Get());
        if (next)
            next->Attach(0, sink.Get());
    }
    mSampler = next;
    if (mPreviewControl)
        mPreviewControl->Enable(mSampler.Get() != nullptr);
    return S_OK;
}

void PreviewDataPane::SetPreviewMode(LONG mode, LONG a, LONG b)
{
    if (!mSampler)
        return;
    LONG applied = mode;
    // kReapply runs the current mode again, which the equality test below would otherwise turn
    // away. From kSampling, applied becomes 101, StartSampling runs once more and the mode ends at
    // 101 again.
    if (mode == kReapply) {
        applied = mPreviewMode;
        mPreviewMode = kReapply;
    } else if (mode == mPreviewMode) {
        return;
    }
    switch (applied) {
    case kDocumentData:
        ShowDocumentData(a, b);
        break;
    case kSampling:
        StartSampling(true);
        break;
    case kPaused:
        mSampler->Step(0, a, b);
        break;
    default:
        break;
    }
    mPreviewMode = applied;
}

void PreviewDataPane::ShowDocumentData(LONG a, LONG b)
{
    mSampler->Step(0, a, b);
    DropScratchData();
    const LONGLONG edge = mSavedRightEdge;
    // Calls the base version, since this class's own would store the document source again and
    // drop the scratch data a second time. The right edge is the one StartSampling saved before it
    // showed the scratch object.
    SimpleDataPane::SetDataSource(kKeepDrawersFlag, mDocumentSource.Get(), &edge);
}

// Needs a sampler and does not check for one; both callers do. The scratch object is made only if
// there is none, so going on after a pause adds to the same object and leaves the saved right edge
// alone.
HRESULT PreviewDataPane::StartSampling(bool message)
{
    if (!mScratchData) {
        ComRef<IHostDataObjectFactory> factory;
        if (mDocumentSource)
            mDocumentSource->QueryInterface(__uuidof(IHostDataObjectFactory), factory.OutVoid());
        ComRef<IUnknown> created;
        // On failure mScratchData is still empty, so the next start tries again from the
        // beginning.
        if (!factory || FAILED(factory->CreateDataObject(nullptr, created.Out())) || !created)
            return E_FAIL;
        mScratchData = created;
        // The hook sees the object before it has a storage and before the sampler is attached to
        // it.
        if (mScratchDataHook)
            mScratchDataHook(mScratchData.Get());
        ComRef<IStorage> storage;
        ComRef<IHostDataObjectFactory> scratchFactory;
        mScratchData->QueryInterface(__uuidof(IHostDataObjectFactory), scratchFactory.OutVoid());
        // Without a storage the object keeps its data in memory; sampling goes on.
        if (scratchFactory && SUCCEEDED(KVT::CreateRootStorage(KVT::String(), storage.Out())) && storage)
            scratchFactory->SetStorage(nullptr, storage.Get());
        mSampler->Attach(0, SamplingSinkOf(mScratchData.Get()).Get());
        // Must be read before the next call replaces the document's view.
        mSavedRightEdge = GetRightEdge();
        SimpleDataPane::SetDataSource(kKeepDrawersFlag, mScratchData.Get(), nullptr);
    }
    mSampler->Prepare(0, kSamplerPreparePreview, 1);
    OWL::TBstrHandle text;
    int useStart = 0;
    // If the sampler leaves useStart at 0, Start is skipped and the answer of QueryStart is the
    // result. Both calls hand out their reason through the same text.
    HRESULT hr = mSampler->QueryStart(0, &useStart, text.Out());
    if (useStart)
        hr = mSampler->Start(0, 0, text.Out());
    KVT::String reason = SamplerText(text);
    if (message && FAILED(hr) && hr != kSamplingSilentFailure) {
        if (reason.IsEmpty())
            reason = CannotStartText();
        IHostApplication* host = nullptr;
        // Failing to reach the host costs only the message: the exception is logged and the
        // sampling result is still returned.
        try {
            host = HostAppAccessor::Get();
        } catch (...) {
            OWL::LogCaught("Asking the framework for the host application");
        }
        if (host) {
            int answer = 0;
            host->MessageBox(nullptr, reason.CStr(), SamplingCaption().CStr(), MB_ICONHAND | MB_TASKMODAL,
                             &answer);
        }
    }
    return hr;
}

// S_FALSE means there was nothing to update: no scratch data, no sampler, or sampling not running.
HRESULT PreviewDataPane::UpdateWhileSampling()
{
    if (!mScratchData || !mSampler)
        return S_FALSE;
    short sampling = 0;
    if (FAILED(mSampler->IsSampling(0, &sampling)) || !sampling)
        return S_FALSE;
    const HRESULT hr = mSampler->Step(0, 0, 0);
    UpdateScrollBar();
    return hr;
}

// Starts again only when sampling has stopped. A failed IsSampling counts as stopped, and the
// restart shows no message.
HRESULT PreviewDataPane::UpdateWhenStopped()
{
    if (!mScratchData || !mSampler)
        return E_FAIL;
    short sampling = 0;
    if (SUCCEEDED(mSampler->IsSampling(0, &sampling)) && sampling)
        return S_FALSE;
    return StartSampling(false);
}

void PreviewDataPane::NotifyTraceToggle(bool show, LONG a, LONG b)
{
    if (mTraceToggleHook)
        mTraceToggleHook(show, a, b);
}

void PreviewDataPane::OnPreviewCommand(int command, ULONG flags, LONG)
{
    ChannelPane* lane = GetLane(0);
    auto refresh = [&](int axis) {
        if (IDragScale* control = lane ? lane->GetControl(axis) : nullptr)
            control->Refresh();
    };
    switch (command) {
    case 2: {
        refresh(1);
        refresh(2);
        // Axis 1's trace in the upper half, axis 2's in the lower. An axis without data in view
        // answers no finite range: it keeps its own; with one trace alone there is nothing to
        // stack, and it keeps the whole lane as the overlay gives it.
        double extents[2][2] = {};
        bool drawn[2] = {};
        for (int axis = 1; axis <= 2; ++axis) {
            double& bottom = extents[axis - 1][0];
            double& top = extents[axis - 1][1];
            drawn[axis - 1] = SUCCEEDED(GetDataExtent(axis, &bottom, &top)) &&
                              std::fabs(top) < kNoDataBound && std::fabs(bottom) < kNoDataBound;
        }
        for (int axis = 1; axis <= 2 && drawn[0] && drawn[1]; ++axis) {
            const double bottom = extents[axis - 1][0], top = extents[axis - 1][1];
            const double span = std::fabs(top - bottom);
            // Each range is written top first and is twice the data's span. Data from 10 to 30 on
            // axis 1 gives {30, -10} and fills the upper half; data from 0 to 8 on axis 2 gives
            // {16, 0} and fills the lower.
            const double range[2] = {axis == 1 ? top : top + span, axis == 1 ? bottom - span : bottom};
            SetAxisRange(axis, range);
        }
        RefreshPanes();
        break;
    }
    case 4:
        refresh(1);
        refresh(2);
        break;
    case 8:
        // Bit 1 wins when both bits are set; with neither, nothing happens.
        if (flags & 1) {
            refresh(1);
            NotifyTraceToggle(false, 0, 0);
            RefreshPanes();
        } else if (flags & 2) {
            NotifyTraceToggle(true, 0, 0);
            RefreshPanes();
        }
        break;
    default:
        break;
    }
}

void PreviewDataPane::SetTimeDisplayMode(ULONG mode)
{
    // Only the kind bits are replaced and the other bits of the label state stay. The objects get
    // the mode unmasked.
    mTimeLabelState.mode =
        (mTimeLabelState.mode & ~TimeTickPlan::kKindMask) | (mode & TimeTickPlan::kKindMask);
    ForEachObject([&](IInteractiveObject* object) { object->OnTimeDisplayMode(0, mode); });
}

} // namespace DrevikDraw
