/*
 * Turns mouse moves, presses and timer ticks over a small static control into a balloon or a
 * tooltip, and paints the control's icon from an image list built during construction. SetupWindow
 * reduces the flags to one icon and one mode and resizes the window for its DPI; the handlers then
 * branch on those flags. In tooltip mode a move or press starts the timer, its ticks open and
 * later remove the popup, and leaving the window stops it and allows the next one.
 */
#include "controls/ErrorProvider.h"

#include "controls/BalloonHelp.h"
#include "controls/StockIcon.h"
#include "platform/owl/DC.h"

#include <cmath>

namespace KVTControls {

// clang-format off
DEFINE_RESPONSE_TABLE1(ErrorProvider, OWL::TStatic)
    EV_WM_PAINT,
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONDOWN,
    EV_WM_MBUTTONDOWN,
    EV_WM_RBUTTONDOWN,
    EV_WM_MOUSELEAVE,
    EV_WM_TIMER,
END_RESPONSE_TABLE;
// clang-format on

namespace {

// The first of bits set, in their order, or fallback; the others cleared.
unsigned KeepFirstOf(unsigned flags, std::initializer_list<unsigned> bits, unsigned fallback)
{
    unsigned all = 0;
    unsigned kept = 0;
    for (unsigned bit : bits) {
        all |= bit;
        if (!kept && (flags & bit))
            kept = bit;
    }
    // The order of bits decides, not their values: with warning listed before error, 0x18 keeps
    // 0x10 and drops 0x08. With none set the fallback goes in, so flags of 0 become 0x9 after both
    // calls in SetupWindow.
    return (flags & ~all) | (kept ? kept : fallback);
}

int ScaledGlyphSide(uint32_t dpi)
{
    // Integer division drops the fraction: 144 DPI gives 144 * 12 / 96 = 18, and 100 DPI gives 12,
    // not 12.5.
    return static_cast<int>(dpi * kErrorGlyphSize / 96);
}

} // namespace

OWL::TRect ScaleErrorGlyph(const OWL::TRect& r, const KVT::DpiPair& dpi)
{
    // The glyph grows up and to the right: at 144 DPI a rectangle with left 10 and bottom 40
    // becomes (10, 22, 28, 40).
    const int w = ScaledGlyphSide(dpi.x);
    const int h = ScaledGlyphSide(dpi.y);
    return OWL::TRect(r.left, r.bottom - h, r.left + w, r.bottom);
}

ErrorProvider::ErrorProvider(OWL::TWindow* parent, int resId) : OWL::TStatic(parent, resId)
{
    Initialise();
}

ErrorProvider::ErrorProvider(OWL::TWindow* parent, int x, int y)
    : OWL::TStatic(parent, 1, L"", x, y, kErrorGlyphSize, kErrorGlyphSize)
{
    Initialise();
}

ErrorProvider::~ErrorProvider() = default;

void ErrorProvider::Initialise()
{
    if (!mIcons)
        BuildIcons();
    // Attr takes effect when the window is created; a control from a template already exists by
    // then, so SetupWindow repeats both settings for it.
    Attr.Style &= ~WS_VISIBLE;
    Attr.ExStyle |= WS_EX_TRANSPARENT;
}

void ErrorProvider::BuildIcons()
{
    const KVT::DpiPair dpi = KVT::GetDpiForWindow(GetHandle());
    const int side = ScaledGlyphSide(dpi.x);
    auto icons = std::make_unique<OWL::TImageList>(OWL::TSize(side, side), ILC_COLOR32 | ILC_MASK, 3, 1);
    // The order fixes the indexes Paint uses: 0 error, 1 warning, 2 information.
    for (SHSTOCKICONID id : {SIID_ERROR, SIID_WARNING, SIID_INFO}) {
        const OWL::TIconHandle icon(LoadStockIcon(id, SHGSI_ICON | SHGSI_SMALLICON));
        // A missing icon would shift the indexes of the others: no list at all then.
        if (!icon || icons->Add(icon.Get()) < 0)
            return;
    }
    mIcons = std::move(icons);
}

int ErrorProvider::GlyphSide(bool vertical) const
{
    const KVT::DpiPair dpi = KVT::GetDpiForWindow(GetHandle());
    return ScaledGlyphSide(vertical ? dpi.y : dpi.x);
}

void ErrorProvider::SetupWindow()
{
    OWL::TWindow::SetupWindow();
    ModifyStyle(0, SS_NOTIFY);
    // Over a template's static: hidden and transparent like one made here.
    if (IsFlagSet(OWL::wfFromResource)) {
        ShowWindow(SW_HIDE);
        ::SetWindowLongPtrW(GetHandle(), GWL_EXSTYLE,
                            ::GetWindowLongPtrW(GetHandle(), GWL_EXSTYLE) | WS_EX_TRANSPARENT);
    }
    mFlags = KeepFirstOf(mFlags, {kIconWarning, kIconError, kIconInformation}, kIconError);
    mFlags = KeepFirstOf(mFlags, {kModeBalloon, kModeTooltip, kModeNone}, kModeBalloon);

    OWL::TRect r = GetWindowRect();
    // GetWindowRect gives screen coordinates, while moving a child takes the parent's client
    // coordinates; the count of 2 converts both corners.
    if (HWND parent = GetParentH())
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    MoveWindow(ScaleErrorGlyph(r, KVT::GetDpiForWindow(GetHandle())), true);
}

void ErrorProvider::Paint(OWL::TDC& dc, bool, OWL::TRect&)
{
    const int index = (mFlags & kIconError) ? 0 : (mFlags & kIconWarning) ? 1 : 2;
    if (mIcons && mIcons->GetImageCount() > index)
        mIcons->Draw(index, dc, 0, 0, GlyphSide(false), GlyphSide(true), OWL::TColor::None, OWL::TColor::None,
                     0);
}

void ErrorProvider::EvMouseMove(UINT, const OWL::TPoint& point)
{
    // Windows sends one WM_MOUSELEAVE per request, so tracking is asked for again on the first
    // move after a leave.
    if (!mTrackingMouse) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, GetHandle(), 0};
        mTrackingMouse = ::TrackMouseEvent(&track) != FALSE;
    }
    if (mFlags & kModeBalloon) {
        // Distance is measured from the move that last opened a balloon: (2, 2) away, about 2.83
        // pixels, does nothing, and (3, 1), about 3.16, opens another.
        const double distance = std::hypot(point.x - mLastPoint.x, point.y - mLastPoint.y);
        if (distance > kMoveTolerance) {
            mLastPoint = point;
            OpenBalloon();
        }
    } else if ((mFlags & kModeTooltip) && !mTooltipShown && !mMessage.IsEmpty()) {
        // Setting a timer with the same id restarts it, so the tooltip waits until the mouse has
        // been still for one period.
        SetTimer(kTooltipTimer, kTooltipPeriod);
    }
    DefaultProcessing();
}

void ErrorProvider::Pressed()
{
    if (mFlags & kModeBalloon)
        OpenBalloon();
    else if ((mFlags & kModeTooltip) && !mTooltipShown && !mMessage.IsEmpty())
        SetTimer(kTooltipTimer, kTooltipPeriod);
}

void ErrorProvider::EvLButtonDown(UINT, const OWL::TPoint&)
{
    Pressed();
    if (mClickCallback)
        mClickCallback();
}

void ErrorProvider::EvMButtonDown(UINT, const OWL::TPoint&)
{
    Pressed();
}

void ErrorProvider::EvRButtonDown(UINT, const OWL::TPoint&)
{
    Pressed();
}

void ErrorProvider::EvTimer(UINT_PTR)
{
    if (mMessage.IsEmpty())
        return;
    mTooltipElapsed += kTooltipPeriod;
    // Counted from zero, the first tick opens the popup and the 101st, at 5050 ms, removes it.
    // mTooltipShown stays set, so moves do not reopen it before the mouse leaves.
    if (mTooltipElapsed > kTooltipMaxTime) {
        KillTimer(kTooltipTimer);
        mTooltipElapsed = 0;
        mTooltip.reset();
    } else if ((mFlags & kModeTooltip) && !mTooltipShown) {
        mTooltipShown = true;
        POINT cursor{};
        ::GetCursorPos(&cursor);
        mTooltip.reset();
        mTooltip = std::make_unique<KVT::Popup>(this, OWL::TPoint(cursor.x - 3, cursor.y + 19), mMessage);
    }
}

void ErrorProvider::EvMouseLeave()
{
    if (mFlags & kModeTooltip) {
        KillTimer(kTooltipTimer);
        mTooltip.reset();
        mTooltipShown = false;
    }
    mTrackingMouse = false;
}

void ErrorProvider::OpenBalloon()
{
    auto balloon = std::make_unique<WTL::CBalloonHelp>();
    if (IsWindow()) {
        const OWL::TRect r = GetWindowRect();
        balloon->SetAnchor(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    balloon->SetTolerance(kMoveTolerance);
    balloon->SetIconStock((mFlags & kIconInformation) ? SIID_INFO
                          : (mFlags & kIconError)     ? SIID_ERROR
                                                      : SIID_WARNING);
    unsigned options = kBalloonOptions;
    if ((mFlags & kWithLink) && !mLinkText.IsEmpty()) {
        balloon->SetLink(mLinkText, mLinkCallback);
        balloon->PositionWindow();
        options = kBalloonOptionsWithLink;
    }
    // Until Create succeeds the unique_ptr owns the balloon, so a failure here deletes it.
    if (!balloon->Create(GetHandle(), mTitle, mMessage, nullptr, options, nullptr, 0, 0x2111))
        return;
    OWL::TPoint origin(0, 0);
    ClientToScreen(origin);
    const OWL::TRect window = GetWindowRect();
    balloon->SetHotRect(RECT{origin.x, origin.y, origin.x + window.Width(), origin.y + window.Height()});
    // It deletes itself once its window is gone.
    balloon.release();
}

} // namespace KVTControls
