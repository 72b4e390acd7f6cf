/*
 * Builds a bar of two layout buttons and a toggle, and turns their commands into OnPreviewCommand
 * calls on the owner pane. A click reaches its handler through the response table; the two layout
 * handlers call the pane and then note the layout in mStacked. The enablers grey the commands from
 * the toggle's state and from mMask, which SetAvailableButtons replaces. Without an owner the
 * click handlers do nothing.
 */
#include "traceplot/TraceControlWin.h"

#include "platform/owl/CommandEnabler.h"
#include "platform/owl/TextGadget.h"
#include "traceplot/ControlTips.h"
#include "traceplot/ControlWindow.h"
#include "traceplot/DataPane.h"

namespace DrevikDraw {

namespace {

const OWL::TSize kTraceGlyphSize(18, 16);

} // namespace

TraceControlWin::TraceControlWin(OWL::TWindow* parent, DataPane* owner, uint32_t mask)
    : FixedGadgetWindow(parent, 0, new OWL::TGadgetWindowFont2), PreviewControl(owner),
      mStack(OWL::TResId(209), kStackId, OWL::TButtonGadget::Command, kTraceGlyphSize),
      mOverlay(OWL::TResId(210), kOverlayId, OWL::TButtonGadget::Command, kTraceGlyphSize),
      mSourceOnly(OWL::TResId(211), kSourceOnlyId, OWL::TButtonGadget::NonExclusive, kTraceGlyphSize),
      mMask(mask)
{
    // Attr is read when the window is created, so the border has to go here and not in
    // SetupWindow.
    Attr.Style &= ~WS_BORDER;
    SetShrinkWrap(true, true);
    SetMargins(OWL::TGadget::TMargins{});
    Insert(mStack);
    Insert(mOverlay);
    // The spacer takes the free width: the toggle sits at the right end.
    auto* spacer =
        new OWL::TTextGadget(kSpacerId, OWL::TGadget::None, OWL::TTextGadget::Left, 0, nullptr, nullptr);
    spacer->SetWideAsPossible(true);
    Insert(*spacer);
    Insert(mSourceOnly);
}

TraceControlWin::~TraceControlWin() = default;

UxSizableButtonGadget& TraceControlWin::GetButton(int id)
{
    // An id other than the two layout ids yields the toggle, unknown ids included.
    return id == kStackId ? mStack : id == kOverlayId ? mOverlay : mSourceOnly;
}

void TraceControlWin::SetupWindow()
{
    FixedGadgetWindow::SetupWindow();
    // The constructor stores the mask without applying it; the buttons take their first enabled
    // state from it here.
    SetAvailableButtons(mMask);
}

bool TraceControlWin::SetBounds(const OWL::TRect& bounds)
{
    return PlaceControlWindow(*this, bounds);
}

bool TraceControlWin::IsEnabled()
{
    return IsControlWindowEnabled(*this);
}

bool TraceControlWin::Enable(bool enable)
{
    return EnableControlWindow(*this, enable);
}

void TraceControlWin::SetAvailableButtons(uint32_t mask)
{
    // The command enablers ask the mask too: what is offered stays offered, and only that.
    mMask = mask;
    // The ids serve as bits: a mask of 10 (2 + 8) enables stacking and the toggle and disables the
    // overlay button.
    mStack.SetEnabled((mask & kStackId) != 0);
    mOverlay.SetEnabled((mask & kOverlayId) != 0);
    mSourceOnly.SetEnabled((mask & kSourceOnlyId) != 0);
}

void TraceControlWin::OnStackTraces()
{
    if (!mOwner)
        return;
    mOwner->OnPreviewCommand(kStackId, 0, 0);
    // Kept for OnSourceOnly, which sends this layout again when the toggle goes up.
    mStacked = 1;
}

void TraceControlWin::OnOverlayTraces()
{
    if (!mOwner)
        return;
    mOwner->OnPreviewCommand(kOverlayId, 0, 0);
    mStacked = 0;
}

void TraceControlWin::OnSourceOnly()
{
    if (!mOwner)
        return;
    // The button has already changed when its command arrives, so the state read here is the new
    // one.
    if (SourceOnlyDown()) {
        mOwner->OnPreviewCommand(kSourceOnlyId, kHideFlagged, 0);
        return;
    }
    // With the toggle up, kShowFlagged goes first and the remembered layout follows. mStacked
    // starts at 0, so without an earlier layout click the overlay is sent.
    mOwner->OnPreviewCommand(kSourceOnlyId, kShowFlagged, 0);
    mOwner->OnPreviewCommand(mStacked ? kStackId : kOverlayId, 0, 0);
}

void TraceControlWin::CeStackTraces(OWL::TCommandEnabler& ce)
{
    if (!mOwner)
        return;
    // The layout commands are off while the toggle is down, so the remembered layout is still the
    // one to restore when it goes up.
    ce.Enable(!SourceOnlyDown() && (mMask & kStackId) != 0);
    ce.SetText(ControlTip<26000>().CStr());
}

void TraceControlWin::CeOverlayTraces(OWL::TCommandEnabler& ce)
{
    if (!mOwner)
        return;
    ce.Enable(!SourceOnlyDown() && (mMask & kOverlayId) != 0);
    ce.SetText(ControlTip<26001>().CStr());
}

void TraceControlWin::CeSourceOnly(OWL::TCommandEnabler& ce)
{
    // Unlike in the layout enablers, the tip is set without an owner too; the enabled state is
    // then left alone.
    if (mOwner)
        ce.Enable((mMask & kSourceOnlyId) != 0);
    ce.SetText(ControlTip<26002>().CStr());
}

void TraceControlWin::EvLButtonDown(UINT modKeys, const OWL::TPoint& point)
{
    SuppressBarTooltip(*this, true);
    FixedGadgetWindow::EvLButtonDown(modKeys, point);
}

void TraceControlWin::EvLButtonUp(UINT modKeys, const OWL::TPoint& point)
{
    // Ends the suppression begun at the press, so the two calls must stay paired.
    SuppressBarTooltip(*this, false);
    FixedGadgetWindow::EvLButtonUp(modKeys, point);
}

// clang-format off
DEFINE_RESPONSE_TABLE1(TraceControlWin, FixedGadgetWindow)
    EV_COMMAND(kStackId, OnStackTraces),
    EV_COMMAND(kOverlayId, OnOverlayTraces),
    EV_COMMAND(kSourceOnlyId, OnSourceOnly),
    EV_COMMAND_ENABLE(kStackId, CeStackTraces),
    EV_COMMAND_ENABLE(kOverlayId, CeOverlayTraces),
    EV_COMMAND_ENABLE(kSourceOnlyId, CeSourceOnly),
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
END_RESPONSE_TABLE;
// clang-format on

} // namespace DrevikDraw
