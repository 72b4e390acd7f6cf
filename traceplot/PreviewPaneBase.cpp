/*
 * Builds a preview data window for a dialog and controls which record, zoom, overlay and axis
 * ranges it shows. Init comes first: it creates the window, reads the display settings and
 * attaches the drawable of a finished recording as overlay. ShowRecord then lays the window over
 * the dialog's placeholder, and ZoomTo scales and scrolls it. The axis methods pass ranges to the
 * window and to its first lane, which must stay in step.
 */
#include "traceplot/PreviewPaneBase.h"

#include "base/Rational.h"
#include "hostclient/DocumentHelpers.h"
#include "hostclient/GraphDisplayColours.h"
#include "platform/hostapi/HostDataTypes.h"
#include "platform/hostapi/IHostRecordData.h"
#include "platform/hostapi/IPreviewSampler.h"
#include "traceplot/ChannelPane.h"

#include <algorithm>

namespace ExtLib {

namespace {

// A null object or a missing interface gives an empty reference, so callers can declare and test
// the result in one condition.
template <class I> ComRef<I> FaceOfObject(IUnknown* object)
{
    ComRef<I> face;
    if (object)
        object->QueryInterface(__uuidof(I), face.OutVoid());
    return face;
}

} // namespace

PreviewPaneBase::~PreviewPaneBase()
{
    mOverlay.Reset();
    mDataProvider.Reset();
    DestroyPreviewWindow();
}

void PreviewPaneBase::DestroyPreviewWindow()
{
    // The member is cleared before the delete, so code reached from the window's destructor finds
    // null. Calling this with no window does nothing.
    delete std::exchange(mPreviewWindow, nullptr);
}

// The document, source and parent are kept as plain pointers without a reference, so they must
// outlive their use here. A repeated call deletes the previous window and makes a new one.
void PreviewPaneBase::Init(IUnknown* document, IUnknown* previewSource, OWL::TWindow* parent)
{
    mDocument = document;
    mPreviewSource = previewSource;
    mParent = parent;
    mChannelCount = 0;
    mCurrentRecord = 0;
    mFlag = 1;

    if (ComRef<IHostDataObjectFactory> source = FaceOfObject<IHostDataObjectFactory>(previewSource)) {
        mDataProvider.Reset();
        source->GetDataSource(kPreviewDataProvider, mDataProvider.Out());
    }

    DestroyPreviewWindow();
    mPreviewWindow = new DrevikDraw::PreviewDataWinWButtons(parent, mDataProvider.Get());
    // Without a parent handle only the window object exists; its settings can still be made.
    if (parent && parent->GetHandle())
        mPreviewWindow->Create();

    if (ComRef<IHostDocumentDisplay> display = FaceOfObject<IHostDocumentDisplay>(document)) {
        // Stays 2 if the document does not answer.
        LONG mode = 2;
        display->GetDisplayMode(&mode);
        mPreviewWindow->SetTimeDisplayMode(static_cast<ULONG>(mode));
        mPreviewWindow->RefreshControls();
    }

    LoadDisplaySettings();
    AttachRecordingOverlay();

    // A document with 4 channels still gives 16; one with 32 gives 32.
    mChannelCount = std::max(kMinChannelCount, ::GetMaxChannelCount(document));
    mReady = 1;
}

// Uses mPreviewWindow unchecked, so it must run after Init has made the window. A source that is
// still sampling or has no records gets no overlay.
void PreviewPaneBase::AttachRecordingOverlay()
{
    ComRef<IHostDocumentDisplay> display = FaceOfObject<IHostDocumentDisplay>(mDocument);
    ComRef<IUnknown> source;
    if (!display || display->GetRecordingSource(source.Out()) != S_OK || !source)
        return;
    ComRef<IHostRecordingSource> recording = FaceOfObject<IHostRecordingSource>(source.Get());
    short sampling = 0;
    LONG records = 0;
    if (!recording || FAILED(recording->IsSampling(&sampling)) || sampling ||
        FAILED(recording->GetRecordCount(&records)) || records < 1)
        return;
    mOverlay.Reset();
    if (FAILED(recording->GetDrawable(mOverlay.Out())) || !mOverlay)
        return;
    if (ComRef<IHostPreviewSampler> overlay = FaceOfObject<IHostPreviewSampler>(mOverlay.Get()))
        overlay->SetDisplay(0, kSamplerDisplayOverlay);
    // mOverlay keeps its own reference, which lets ShowOverlay detach the drawable and attach it
    // again later.
    mPreviewWindow->AttachSource(0, mOverlay.Get());
}

void PreviewPaneBase::LoadDisplaySettings()
{
    ComRef<IHostViewHost> viewHost = GetHostViewHost();
    if (!mDocument)
        return;
    ComRef<IHostDisplayValues> values = DisplayValuesOf(mDocument);
    LONG value = 0;
    // A key that cannot be read leaves its member as it was, here the white background set at
    // construction.
    if (ReadDisplayKey(values.Get(), kDisplayKeyBackgroundColour, DisplayRead::First, value))
        mBackground = HostColour(viewHost.Get(), value);
    if (ReadDisplayKey(values.Get(), kDisplayKeyGridColour, DisplayRead::Third, value))
        mPreviewValue = value;
    if (ReadDisplayKey(values.Get(), kDisplayKeyGridShown, DisplayRead::Second, value))
        mFlag = value != 0 ? 1 : 0;
}

// Falls back to record 0 when there is no source or the position cannot be mapped. The record is
// stored even if there is no window to place.
void PreviewPaneBase::ShowRecord(LONG record)
{
    LONG shown = 0;
    if (ComRef<IHostRecordData> data = FaceOfObject<IHostRecordData>(mPreviewSource)) {
        LONGLONG mapped = 0;
        if (SUCCEEDED(data->MapPosition(MakeHostPosition(record, 0), &mapped)))
            shown = HostPositionRecord(mapped);
    }
    mCurrentRecord = shown;

    if (!mParent || !mParent->GetHandle() || !mPreviewWindow)
        return;
    HWND placeholder = ::GetDlgItem(mParent->GetHandle(), kPlaceholderId);
    if (!placeholder)
        return;
    RECT rect{};
    ::GetWindowRect(placeholder, &rect);
    // GetWindowRect answers in screen coordinates, but the child is placed in the parent's client
    // area. With the client origin at (480, 250), a corner at (500, 300) becomes (20, 50).
    POINT corners[2] = {{rect.left, rect.top}, {rect.right, rect.bottom}};
    ::ScreenToClient(mParent->GetHandle(), &corners[0]);
    ::ScreenToClient(mParent->GetHandle(), &corners[1]);
    mPreviewWindow->SetBounds(OWL::TRect(corners[0].x, corners[0].y, corners[1].x, corners[1].y));
}

void PreviewPaneBase::ZoomTo(LONGLONG position, double span)
{
    if (!mPreviewWindow)
        return;
    int numerator = 1, denominator = 1;
    KVT::DoubleToRational(span, &numerator, &denominator);
    // A zero or negative span ends here, before the scale is touched.
    if (numerator <= 0 || denominator <= 0)
        return;
    // The scale must be applied before the position is turned into pixels, as the pixel distances
    // depend on it.
    mPreviewWindow->ApplyScale(KVTRationalImp::rational(numerator, denominator));
    IRecordDataPixMap* map = mPreviewWindow->GetPixMap();
    if (!map)
        return;
    double x = 0.0;
    if (FAILED(map->TickToPixel(0, HostPositionRecord(position),
                                static_cast<double>(HostPositionTick(position)), &x)))
        return;
    const LONGLONG before = mPreviewWindow->GetRightEdge();
    // Puts the position at the left inner border: x 1000, width 420 and border 10 give a right
    // edge of 1400. With 1500 before, the window then scrolls by 100.
    const LONGLONG after =
        static_cast<LONGLONG>(x) + (mPreviewWindow->GetWidth() - 2 * mPreviewWindow->GetBorderWidth());
    mPreviewWindow->SetRightEdge(after);
    mPreviewWindow->Update(0);
    mPreviewWindow->UpdateScrollBar();
    mPreviewWindow->ScrollByPixels(before - after);
}

void PreviewPaneBase::ShowOverlay(bool show)
{
    if (mPreviewWindow)
        mPreviewWindow->AttachSource(0, show ? mOverlay.Get() : nullptr);
}

// Counts axes from 0, whereas SetAxisRange takes 1 or 2. With data in view and a lane that has a
// range pending for the axis, the first lane auto-scales instead of taking the range. A null range
// without auto-scaling changes nothing and succeeds.
HRESULT PreviewPaneBase::ApplyAxisRange(int axis, const double* range)
{
    if (!mPreviewWindow)
        return E_FAIL;
    const int which = axis == 0 ? 1 : 2;
    const ULONG mark = which == 1 ? 0x1u : 0x2u;
    DrevikDraw::ChannelPane* first = mPreviewWindow->GetLane(0);
    LONGLONG extent = 0;
    IRecordDataPixMap* map = mPreviewWindow->GetPixMap();
    const bool hasData = map && SUCCEEDED(map->GetExtent(&extent)) && extent > 0;
    bool marked = false;
    for (int lane = 0; lane < mPreviewWindow->GetLaneCount(); ++lane)
        if (DrevikDraw::ChannelPane* pane = mPreviewWindow->GetLane(lane))
            marked |= (pane->GetPendingRanges() & mark) != 0;
    HRESULT hr = S_OK;
    if (hasData && marked && first) {
        // As when the user asks the axis control to auto-scale.
        hr = first->OnAutoScale(which, 0, 0);
    } else if (range) {
        hr = SetAxisRange(which, range);
    }
    // Also reached after auto-scaling, so the first lane still receives the given range; its
    // answer does not affect the result.
    if (range && first)
        first->SetAxisRange(which, range, false, true);
    return hr;
}

HRESULT PreviewPaneBase::SetAxisRange(int axis, const double* range)
{
    if (!mPreviewWindow || (axis != 1 && axis != 2))
        return E_INVALIDARG;
    // The qualified name calls this very version and bypasses overrides in derived panes. If there
    // is a first lane, its answer replaces this result.
    const HRESULT hr = mPreviewWindow->DataPane::SetAxisRange(axis, range);
    if (DrevikDraw::ChannelPane* first = mPreviewWindow->GetLane(0))
        return first->SetAxisRange(axis, range, false, true) ? S_OK : E_FAIL;
    return hr;
}

} // namespace ExtLib
