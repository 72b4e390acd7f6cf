/*
 * Shows the current horizontal ratio on a drop-down button and passes clicks and menu choices to
 * the owner pane. The constructor creates the buttons, two of them only when their flags ask for
 * them, and SetupWindow later gives them one common size. Ratio menu commands are caught by range
 * in EvCommand and EvCommandEnable, while the buttons go through the response table. Their enabled
 * state is asked from the pane by action number. The pane in turn sets the ratio text and the
 * pulsing of the show-latest button.
 */
#include "traceplot/ZoomControlWin.h"

#include "base/Rational.h"
#include "platform/owl/CommandEnabler.h"
#include "traceplot/ControlTips.h"
#include "traceplot/ControlWindow.h"
#include "traceplot/DataPane.h"
#include "traceplot/MenuBase.h"

#include <commctrl.h>

#include <cmath>
#include <sstream>

namespace DrevikDraw {

namespace {

// Design pixels each button gets beyond its glyph or text.
const OWL::TSize kZoomButtonExtra(4, 4);
const OWL::TSize kZoomGlyphSize(18, 16);

// Action numbers of the pane's IsWindowEnabled.
enum ZoomAction {
    kActionExpand = 1,
    kActionCompress = 2,
    kActionRatio = 3,
    kActionAutoScale = 4,
    kActionLatest = 5
};

// Ticks per pixel of the ratio menu's commands, from the first command on.
constexpr double kMenuRatios[] = {0.1, 0.2,  0.5,  1,    2,     5,     10,    20,     50,     100,   200,
                                  500, 1000, 2000, 5000, 10000, 20000, 50000, 100000, 200000, 500000};
// The table is indexed by command minus 1130, and 1151 - 1130 = 21 entries. A new ratio needs the
// end of the command range moved with it.
static_assert(std::size(kMenuRatios) ==
              ZoomControlWin::kEndRatioCommand - ZoomControlWin::kFirstRatioCommand);

// The template of the ratio menu in the module, or null.
const void* RatioMenuTemplate()
{
    const HINSTANCE module = GetThisModuleInstance();
    HRSRC found =
        ::FindResourceExW(module, RT_MENU, L"XCOMPRESSEXPAND", MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    // FindResourceW takes the name before the type, the reverse of FindResourceExW above. This
    // second search is not tied to the neutral language.
    if (!found)
        found = ::FindResourceW(module, L"XCOMPRESSEXPAND", RT_MENU);
    HGLOBAL loaded = found ? ::LoadResource(module, found) : nullptr;
    // The locked memory belongs to the module's resources and needs no freeing; it stays valid as
    // long as the module is loaded.
    return loaded ? ::LockResource(loaded) : nullptr;
}

bool IsRatioCommand(UINT id)
{
    return id >= ZoomControlWin::kFirstRatioCommand && id < ZoomControlWin::kEndRatioCommand;
}

} // namespace

// The show-latest and auto-scale pointers stay null without their flags, so code that uses them
// has to check. The other three buttons exist from here on. The LONG parameter is not used.
ZoomControlWin::ZoomControlWin(OWL::TWindow* parent, DataPane* owner, LONG, uint32_t flags)
    : KVTControls::UxNoEraseGadgetWindow(parent, new OWL::TGadgetWindowFont2), ZoomControl(owner)
{
    if (flags & kZoomClipSiblings)
        Attr.Style |= WS_CLIPSIBLINGS;
    Attr.Style &= ~WS_BORDER;
    SetShrinkWrap(true, true);
    SetMargins(OWL::TGadget::TMargins{});
    if (flags & kZoomShowLatest)
        mShowLatest = MakeButton(kShowLatestId, OWL::TSize(0, 0));
    {
        // The menu object is gone at the end of this block; later code reaches the menu through
        // the button's GetPopupMenu.
        const KVT::MenuBase menu(RatioMenuTemplate());
        mRatio = new KVT::UxButtonMenuGadget(menu, this, L"", nullptr);
    }
    // The enablers' tooltip texts must not replace the ratio shown.
    mRatio->SetFlag(OWL::TGadget::FlagKeepText);
    mCompress = MakeButton(kCompressId, kZoomGlyphSize);
    mExpand = MakeButton(kExpandId, kZoomGlyphSize);
    if (flags & kZoomAutoScale)
        mAutoScale = MakeButton(kAutoScaleId, OWL::TSize(0, 0));
    // The order of this list is the order of insertion, and so that of the buttons in the bar. The
    // cast gives the list one element type, without which it would not compile.
    for (UxSizableButtonGadget* button :
         {mShowLatest, mAutoScale, mCompress, static_cast<UxSizableButtonGadget*>(mRatio), mExpand}) {
        if (!button)
            continue;
        Insert(*button);
        SetShrinkWrap(true, true);
        // The ratio button gets no extra size: SetupWindow measures it by its text, and the others
        // then take over that size.
        if (button != mRatio)
            button->SetExtraDesignSize(kZoomButtonExtra);
    }
}

ZoomControlWin::~ZoomControlWin()
{
    // The window is destroyed while this object is still whole. In a base destructor the overrides
    // and members of this class would already be gone.
    if (Handle)
        Destroy();
}

UxSizableButtonGadget* ZoomControlWin::MakeButton(int id, OWL::TSize designSize)
{
    // The id serves twice, as the command sent and as the resource of the glyph.
    auto* button = new UxSizableButtonGadget(id, OWL::TResId(id), OWL::TButtonGadget::Command, designSize);
    button->SetFlag(OWL::TGadget::FlagGlyphFirst);
    return button;
}

void ZoomControlWin::SetupWindow()
{
    KVTControls::UxNoEraseGadgetWindow::SetupWindow();
    // Every button gets the size of the ratio button at its widest text.
    const std::wstring kept = mRatio->GetText();
    // The text and the character count are borrowed for the measurement and put back afterwards,
    // so a ratio set before the window existed is not lost.
    const unsigned keptChars = mRatio->GetNumChars();
    mRatio->SetNumChars(0, false);
    mRatio->SetText(kWidestRatioText, false);
    mRatio->SetShrinkWrap(true, true);
    // Lays the bar out again, so that the bounds read next belong to the widest text and not to
    // the former one.
    GadgetChangedSize(*mRatio);
    const OWL::TSize measured(mRatio->GetBounds().Width(), mRatio->GetBounds().Height());
    // Shrink wrapping must be off before the old text returns, or the button could shrink to fit
    // it.
    mRatio->SetShrinkWrap(false, false);
    mRatio->SetNumChars(keptChars, false);
    mRatio->SetText(kept, false);
    for (UxSizableButtonGadget* button : {mShowLatest, mAutoScale, mCompress, mExpand}) {
        if (!button)
            continue;
        SetShrinkWrap(true, false);
        button->SetExtraDesignSize(kZoomButtonExtra);
    }
    for (UxSizableButtonGadget* button :
         {mShowLatest, mAutoScale, mCompress, static_cast<UxSizableButtonGadget*>(mRatio), mExpand}) {
        if (!button)
            continue;
        // With shrink wrapping left on, the next layout could replace the fixed size by one fitted
        // to the content.
        button->SetShrinkWrap(false, false);
        button->SetSize(measured);
    }
    LayoutSession();
}

bool ZoomControlWin::SetBounds(const OWL::TRect& bounds)
{
    if (!Handle)
        return false;
    // Empty bounds hide the window instead of leaving a sliver; it is moved in either case, and
    // the result is that of the move.
    ShowWindow(bounds.IsEmpty() ? SW_HIDE : SW_SHOW);
    return MoveWindow(bounds, false);
}

bool ZoomControlWin::IsEnabled()
{
    return IsControlWindowEnabled(*this);
}

bool ZoomControlWin::Enable(bool enable)
{
    return EnableControlWindow(*this, enable);
}

bool ZoomControlWin::EnableWindow(bool enable)
{
    // Without a window the answer is false and the base class is not called.
    return Handle && KVTControls::UxNoEraseGadgetWindow::EnableWindow(enable);
}

KVT::String ZoomControlWin::FormatRatio(const KVTRationalImp::rational& ratio)
{
    // The casts come before the division: 1/10 in integers would be 0 and show as "x?". With three
    // significant digits, 12345 gives "12.3k:1", 1000 gives "1k:1", 20 gives "20:1", and 1/10 is
    // inverted to "x10". Zero has no inverse and gets "x?".
    const double x = static_cast<double>(ratio.GetNumerator()) / static_cast<double>(ratio.GetDenominator());
    std::wostringstream text;
    text.precision(3);
    if (x > 999.999)
        text << x / 1000 << L"k:1";
    else if (x >= 1)
        text << x << L":1";
    else if (x != 0)
        text << L"x" << 1 / x;
    else
        text << L"x?";
    return KVT::String(text.str().c_str());
}

void ZoomControlWin::SetRatio(const KVTRationalImp::rational& ratio)
{
    SetRatioText(FormatRatio(ratio));
}

void ZoomControlWin::GetDesiredSize(OWL::TSize& size)
{
    KVTControls::UxNoEraseGadgetWindow::GetDesiredSize(size);
    size.cy = mRatio ? mRatio->GetBounds().Height() : 0;
}

void ZoomControlWin::SetRatioText(const KVT::String& text)
{
    mRatio->SetText(text.ToWString(), true);
    mRatio->Invalidate(true);
}

void ZoomControlWin::SetSamplingIndicator(bool following)
{
    if (!mShowLatest)
        return;
    // Pulses only while the owner samples and the view does not follow; without an owner it stops.
    const bool pulse = mOwner && mOwner->IsSampling() && !following;
    // A pulse already in the wanted state is left alone, so repeated calls do not restart it.
    if (mShowLatest->GetAttentionMode() == (pulse ? 3 : 0))
        return;
    if (pulse)
        mShowLatest->StartAttention();
    else
        mShowLatest->StopAttention();
}

KVTRationalImp::rational ZoomControlWin::RatioForCommand(int command)
{
    // A negative command becomes a large unsigned number in the cast and fails the range test as
    // well. Commands outside the range give a default-constructed rational.
    if (!IsRatioCommand(static_cast<UINT>(command)))
        return {};
    int numerator = 0, denominator = 1;
    // Command 1132, for example, has index 2 and picks 0.5.
    KVT::DoubleToRational(kMenuRatios[command - kFirstRatioCommand], &numerator, &denominator);
    return {numerator, denominator};
}

void ZoomControlWin::Invalidate()
{
    if (Handle)
        KVTControls::UxNoEraseGadgetWindow::Invalidate(true);
}

OWL::TResult ZoomControlWin::EvCommand(UINT id, HWND hWndCtl, UINT notifyCode)
{
    // The ratio commands have no entries in the response table and must be caught here; other ids
    // go on to the base class, which looks them up there.
    if (!IsRatioCommand(id))
        return KVTControls::UxNoEraseGadgetWindow::EvCommand(id, hWndCtl, notifyCode);
    // The pane receives the command id and not the ratio; RatioForCommand translates such an id.
    if (mOwner)
        mOwner->OnZoomCommand(1, static_cast<int>(id), 0);
    return 0;
}

void ZoomControlWin::EvCommandEnable(OWL::TCommandEnabler& ce)
{
    if (!IsRatioCommand(ce.GetId()))
        return KVTControls::UxNoEraseGadgetWindow::EvCommandEnable(ce);
    if (mOwner)
        mOwner->EnableZoomCommand(1, ce, 0);
}

void ZoomControlWin::OnExpand()
{
    if (mOwner)
        mOwner->ZoomStep(true);
}

void ZoomControlWin::OnCompress()
{
    if (mOwner)
        mOwner->ZoomStep(false);
}

void ZoomControlWin::OnShowLatest()
{
    if (mOwner)
        mOwner->ShowLatest(0, 0, 0);
}

void ZoomControlWin::OnToggleScroll()
{
    // Sends true when the button is not down. A bar built without the show-latest button has no
    // state to report and sends nothing.
    if (mOwner && mShowLatest)
        mOwner->OnFollowChanged(mShowLatest->GetButtonState() != OWL::TButtonGadget::Down, true, 0);
}

void ZoomControlWin::OnHorizontalAutoScale()
{
    if (mOwner)
        mOwner->AutoScaleHorizontally(0, 0, 0);
}

bool ZoomControlWin::EnableFromPane(OWL::TCommandEnabler& ce, int action, const KVT::String& tip)
{
    // The tip is set even without an owner, in which case the command is disabled. The result is
    // returned for callers that also set the button itself.
    ce.SetText(tip.CStr());
    const bool enabled = mOwner ? mOwner->IsWindowEnabled(action) : false;
    ce.Enable(enabled);
    return enabled;
}

void ZoomControlWin::CeExpand(OWL::TCommandEnabler& ce)
{
    // The button is set directly as well as through the enabler, as in CeShowLatest.
    mExpand->SetEnabled(EnableFromPane(ce, kActionExpand, ControlTip<26006>()));
}

void ZoomControlWin::CeCompress(OWL::TCommandEnabler& ce)
{
    EnableFromPane(ce, kActionCompress, ControlTip<26007>());
}

void ZoomControlWin::CeSetRatio(OWL::TCommandEnabler& ce)
{
    EnableFromPane(ce, kActionRatio, ControlTip<26008>());
}

void ZoomControlWin::CeHorizontalAutoScale(OWL::TCommandEnabler& ce)
{
    // An empty text set by the pane brings back the built-in tip.
    EnableFromPane(ce, kActionAutoScale,
                   mAutoScaleTooltip.IsEmpty() ? ControlTip<26011>() : mAutoScaleTooltip);
}

void ZoomControlWin::CeShowLatest(OWL::TCommandEnabler& ce)
{
    const bool enabled = EnableFromPane(ce, kActionLatest, ControlTip<26014>());
    if (mShowLatest)
        mShowLatest->SetEnabled(enabled);
}

void ZoomControlWin::CeToggleScroll(OWL::TCommandEnabler& ce)
{
    ce.SetText(ControlTip<26009>().CStr());
}

void ZoomControlWin::EvInitMenuPopup(HMENU, UINT, bool)
{
    // The menu is filled each time a popup opens, so it can follow the pane's current state. The
    // handle comes from the ratio button, not from the message.
    if (mOwner)
        mOwner->FillZoomMenu(mRatio->GetPopupMenu().GetHandle(), kFirstRatioCommand, kEndRatioCommand);
}

void ZoomControlWin::EvLButtonDown(UINT modKeys, const OWL::TPoint& point)
{
    // The tooltip showing goes away while a button is held.
    if (HWND tooltip = GetTooltip()) {
        ::SendMessageW(tooltip, TTM_ACTIVATE, FALSE, 0);
        ::SendMessageW(tooltip, TTM_ACTIVATE, TRUE, 0);
    }
    // Names OWL::TGadgetWindow directly, so a handler in the class between is not run.
    OWL::TGadgetWindow::EvLButtonDown(modKeys, point);
}

void ZoomControlWin::EvLButtonUp(UINT modKeys, const OWL::TPoint& point)
{
    // Keyboard focus goes to the pane's window before the base class handles the release.
    if (mOwner && mOwner->GetWindowHandle())
        ::SetFocus(mOwner->GetWindowHandle());
    if (HWND tooltip = GetTooltip())
        ::SendMessageW(tooltip, TTM_ACTIVATE, TRUE, 0);
    OWL::TGadgetWindow::EvLButtonUp(modKeys, point);
}

// clang-format off
DEFINE_RESPONSE_TABLE1(ZoomControlWin, KVTControls::UxNoEraseGadgetWindow)
    EV_WM_SIZE,
    EV_COMMAND_ENABLE(kCompressId, CeCompress),
    EV_COMMAND_ENABLE(kExpandId, CeExpand),
    EV_COMMAND_ENABLE(kRatioId, CeSetRatio),
    EV_COMMAND_ENABLE(kAutoScaleId, CeHorizontalAutoScale),
    EV_COMMAND(kCompressId, OnCompress),
    EV_COMMAND(kExpandId, OnExpand),
    EV_COMMAND_ENABLE(kToggleScrollId, CeToggleScroll),
    EV_COMMAND(kToggleScrollId, OnToggleScroll),
    EV_COMMAND_ENABLE(kShowLatestId, CeShowLatest),
    EV_COMMAND(kShowLatestId, OnShowLatest),
    EV_COMMAND(kAutoScaleId, OnHorizontalAutoScale),
    EV_WM_INITMENUPOPUP,
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
END_RESPONSE_TABLE;
// clang-format on

} // namespace DrevikDraw
