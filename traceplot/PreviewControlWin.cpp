/*
 * Runs a bar of buttons that switch a preview pane between the document's data and sampled data. A
 * button's command goes through SwitchMode, which sets the pane's mode and then notifies the
 * pane's subject with the data object to show. The enabler handlers set the tooltips and grey out
 * what cannot be used without a sampler. Without an owner pane the commands do nothing.
 */
#include "traceplot/PreviewControlWin.h"

#include "base/FormatStream.h"
#include "platform/owl/CommandEnabler.h"
#include "platform/hostapi/ComRef.h"
#include "traceplot/ControlTips.h"
#include "traceplot/ControlWindow.h"
#include "traceplot/DataPane.h"
#include "traceplot/PreviewSourceEvent.h"

namespace {

const OWL::TSize kBarGlyphSize(18, 16);

// Tooltip 26010 names the missing sampling hardware.
const KVT::String& NoSamplerTip()
{
    // Formatted at the first call and kept, so the returned reference stays valid for later
    // callers.
    static const KVT::String text = [] {
        KVT::OFormatStringStream format(DrevikDraw::ControlTip<26010>());
        format << L"Ampvane";
        return format.GetString();
    }();
    return text;
}

} // namespace

PreviewControlWin::PreviewControlWin(OWL::TWindow* parent, DrevikDraw::DataPane* owner, uint32_t flags)
    : FixedGadgetWindow(parent, 0, new OWL::TGadgetWindowFont2), PreviewControl(owner),
      mDocumentView(OWL::TResId(106), kDocumentViewId, OWL::TButtonGadget::Exclusive, kBarGlyphSize),
      mStartSampling(OWL::TResId(107), kStartSamplingId, OWL::TButtonGadget::Exclusive, kBarGlyphSize),
      mPauseSampling(OWL::TResId(108), kPauseSamplingId, OWL::TButtonGadget::Exclusive, kBarGlyphSize)
{
    Attr.Style &= ~WS_BORDER;
    SetShrinkWrap(true, true);
    SetMargins(OWL::TGadget::TMargins{});
    // When the flag leaves the document view button out, the bar opens with sampling shown as
    // pressed. The states set here are for show: no mode is switched and nobody is notified.
    const bool documentView = !(flags & kPreviewBarNoDocumentView);
    if (documentView)
        Insert(mDocumentView);
    Insert(mStartSampling);
    Insert(mPauseSampling);
    if (documentView) {
        mDocumentView.SetButtonState(OWL::TButtonGadget::Down);
        mStartSampling.SetButtonState(OWL::TButtonGadget::Up);
    } else {
        mStartSampling.SetButtonState(OWL::TButtonGadget::Down);
    }
}

PreviewControlWin::~PreviewControlWin() = default;

UxSizableButtonGadget& PreviewControlWin::GetButton(int id)
{
    // Any id other than the first two gets the pause button, so an unknown id is not reported.
    return id == kDocumentViewId ? mDocumentView : id == kStartSamplingId ? mStartSampling : mPauseSampling;
}

void PreviewControlWin::SetupWindow()
{
    FixedGadgetWindow::SetupWindow();
}

bool PreviewControlWin::SetBounds(const OWL::TRect& bounds)
{
    return DrevikDraw::PlaceControlWindow(*this, bounds);
}

bool PreviewControlWin::IsEnabled()
{
    return DrevikDraw::IsControlWindowEnabled(*this);
}

bool PreviewControlWin::Enable(bool enable)
{
    // The gadgets keep an enabled state of their own, so they are set along with the window.
    for (UxSizableButtonGadget* button : {&mDocumentView, &mStartSampling, &mPauseSampling})
        button->SetEnabled(enable);
    return DrevikDraw::EnableControlWindow(*this, enable);
}

void PreviewControlWin::SelectFirstMode()
{
    // Sets the button by hand and calls the handler directly, as no click is there to do either.
    mDocumentView.SetButtonState(OWL::TButtonGadget::Down);
    OnDrevikView();
}

void PreviewControlWin::NoSampler(ULONG, IUnknown*)
{
    // Back to the document's data while the pane still holds the old sampler: once it is gone
    // no mode can be switched, and the preview would keep the sampled data for good.
    SelectFirstMode();
}

void PreviewControlWin::SwitchMode(LONG mode, int32_t which, IUnknown* data)
{
    if (!mOwner)
        return;
    // The mode is set before the event goes out, so that listeners asking the pane find the new
    // one.
    mOwner->SetPreviewMode(mode, 0, 0);
    // The payload holds the data object for the call only, with a reference during it.
    const ComRef<IUnknown> held(data);
    DrevikDraw::PreviewSourceEvent event{static_cast<uint32_t>(DrevikDraw::PreviewSourceEventId()), which,
                                         held.Get()};
    mOwner->GetSubject()->Notify(event.eventId, &event);
}

void PreviewControlWin::OnDrevikView()
{
    // SwitchMode tests the owner too, but the data object is fetched from it before that call.
    if (mOwner)
        SwitchMode(kDocumentViewId, DrevikDraw::kPreviewSourceDocument, mOwner->GetPreviewDataProvider());
}

void PreviewControlWin::OnStartSampling()
{
    if (mOwner)
        SwitchMode(kStartSamplingId, DrevikDraw::kPreviewSourceSampled, mOwner->GetSampledData());
}

void PreviewControlWin::OnPauseSampling()
{
    // Start and pause send the same source and the same data object; what tells them apart is the
    // mode given to the pane.
    if (mOwner)
        SwitchMode(kPauseSamplingId, DrevikDraw::kPreviewSourceSampled, mOwner->GetSampledData());
}

void PreviewControlWin::CeDrevikView(OWL::TCommandEnabler& ce)
{
    ce.SetText(DrevikDraw::ControlTip<26003>().CStr());
}

void PreviewControlWin::CeStartSampling(OWL::TCommandEnabler& ce)
{
    // Without an owner or a sampler the button is greyed and its tooltip names what is missing,
    // instead of the usual text.
    if (mOwner && mOwner->GetSampler()) {
        ce.SetText(DrevikDraw::ControlTip<26004>().CStr());
        return;
    }
    ce.Enable(false);
    ce.SetText(NoSamplerTip().CStr());
}

void PreviewControlWin::CePauseSampling(OWL::TCommandEnabler& ce)
{
    if (!mOwner)
        return;
    // Pausing makes sense only while sampled data is shown: once SelectFirstMode has pressed the
    // document view button, this one goes grey even if a sampler is there.
    ce.Enable(mOwner->GetSampler() && mDocumentView.GetButtonState() != OWL::TButtonGadget::Down);
    ce.SetText(DrevikDraw::ControlTip<26005>().CStr());
}

void PreviewControlWin::EvLButtonDown(UINT modKeys, const OWL::TPoint& point)
{
    // Holds the tooltip back while the mouse button is down; EvLButtonUp lifts this again, so the
    // two calls must stay paired.
    DrevikDraw::SuppressBarTooltip(*this, true);
    FixedGadgetWindow::EvLButtonDown(modKeys, point);
}

void PreviewControlWin::EvLButtonUp(UINT modKeys, const OWL::TPoint& point)
{
    DrevikDraw::SuppressBarTooltip(*this, false);
    FixedGadgetWindow::EvLButtonUp(modKeys, point);
}

// clang-format off
DEFINE_RESPONSE_TABLE1(PreviewControlWin, FixedGadgetWindow)
    EV_COMMAND(kDocumentViewId, OnDrevikView),
    EV_COMMAND(kStartSamplingId, OnStartSampling),
    EV_COMMAND(kPauseSamplingId, OnPauseSampling),
    EV_COMMAND_ENABLE(kStartSamplingId, CeStartSampling),
    EV_COMMAND_ENABLE(kPauseSamplingId, CePauseSampling),
    EV_COMMAND_ENABLE(kDocumentViewId, CeDrevikView),
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
END_RESPONSE_TABLE;
// clang-format on
