// The balloon window. Longer than most files on purpose: its layout (body, tail, icon, title,
// content, link, close button), themed and classic painting, and its capture and timers share
// the measurements of one layout pass, which a split would have to hand across files.
#include "controls/BalloonHelp.h"

#include "base/Dpi.h"
#include "base/SystemInfo.h"
#include "base/UxThemeDLL.h"
#include "base/XKVT.h"
#include "controls/StockIcon.h"
#include "platform/owl/Module.h"
#include "platform/owl/PaintDC.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/Window.h"

#include <olectl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <vector>

namespace WTL {

namespace {

using KVTLinkingUtils::UxThemeDLL;

// Parts and states of the tooltip theme class, and the link's of the text-style class.
constexpr int kPartBody = 3;
constexpr int kStateBody = 1;
constexpr int kPartStem = 6;
constexpr int kPartClose = 5;
constexpr int kStateClose = 1;
constexpr int kPartTitle = 4;
constexpr int kStateTitle = 0;
constexpr int kPartContent = 3;
constexpr int kStateContent = 1;
constexpr int kPartLink = 6;
constexpr int kStateLink = 2;
// Indexed by the layout's quadrant, so it needs one entry for each quadrant value, and the
// quadrant must stay within 0 to 3.
constexpr int kStemStates[4] = {3, 1, 6, 4}; // by quadrant
constexpr COLORREF kLinkColour = RGB(0, 0, 132);
// Kept in mCloseState as the mark that a press began on the close button. TrackMouse takes it out
// before comparing looks and puts it back afterwards.
constexpr UINT kClosePressed = DFCS_PUSHED;

// Built on first use, so a balloon constructed during static initialisation still finds it. The
// list holds plain pointers and has no lock: balloons must be created, looked up and destroyed on
// one thread.
std::vector<CBalloonHelp*>& LiveBalloons()
{
    static std::vector<CBalloonHelp*> live;
    return live;
}

// Theme failures travel as XKVT because the drawing code catches just that type and then falls
// back to plain painting.
void ThrowTheme(const wchar_t* text)
{
    throw XKVT(text, KVT::kResultTextOnly);
}

// DrawText's measure ends where the last letter advances to; its ink may reach one pixel
// further ("p" of a 96-pixel measure inks the 97th), which a client of the measured width cuts.
void AddInkColumn(RECT& measured)
{
    // An empty measure stays empty, so a missing text takes no room; a measure of 0 to 96 becomes
    // 0 to 97.
    if (measured.right > measured.left)
        ++measured.right;
}

// Both settings must be on: the first switches tooltip animation as a whole, the second picks
// fading. A query that fails counts as off.
bool TooltipFadeOn()
{
    BOOL animation = FALSE;
    BOOL fade = FALSE;
    return ::SystemParametersInfoW(SPI_GETTOOLTIPANIMATION, 0, &animation, 0) && animation &&
           ::SystemParametersInfoW(SPI_GETTOOLTIPFADE, 0, &fade, 0) && fade;
}

bool IsNtPlatform(const OSVERSIONINFOW& v)
{
    return v.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

} // namespace

bool IsWebUrl(const wchar_t* url)
{
    if (!url)
        return false;
    for (const wchar_t* scheme : {L"http://", L"https://"}) {
        const std::size_t n = std::wcslen(scheme);
        if (::_wcsnicmp(url, scheme, n) == 0)
            return url[n] != L'\0' && !std::iswspace(url[n]);
    }
    return false;
}

CBalloonHelp::ThemeData::~ThemeData() = default;

// Opens the theme on first use. A class that could not be opened is remembered in mMissing, so
// painting does not ask for it again each time; Close clears that memory.
HTHEME CBalloonHelp::ThemeData::TryGet()
{
    if (!mTheme && !mMissing) {
        mTheme.Reset(UxThemeDLL::OpenThemeData(mWindow, mClassName.CStr()));
        mMissing = !mTheme;
    }
    return mTheme.Get();
}

// For callers that cannot go on without a handle: it throws where TryGet returns null, so call it
// inside a try block that has a plain fallback.
HTHEME CBalloonHelp::ThemeData::Get()
{
    if (!TryGet()) {
        KVT::String text(L"Could not open theme data for the given class: ");
        text += mClassName;
        text += L".";
        ThrowTheme(text.CStr());
    }
    return mTheme.Get();
}

void CBalloonHelp::ThemeData::Close()
{
    // Cleared even when no handle is open, because a class missing from the old theme may exist in
    // the new one.
    mMissing = false;
    if (!mTheme)
        return;
    const HRESULT hr = mTheme.CloseNow();
    if (FAILED(hr))
        ThrowTheme(L"Failed to close theme data.");
}

// There is no window yet, so the measures come from the DPI reported for a null window, using the
// larger axis and rounding up. At 144 DPI the scale is 1.5, which gives a margin of 12 and a tail
// height of 30.
CBalloonHelp::CBalloonHelp()
{
    const KVT::DpiPair dpi = KVT::GetDpiForWindow(nullptr);
    const float scale = static_cast<float>(std::max(dpi.x, dpi.y)) / 96.0f;
    mMargin = static_cast<int>(std::ceil(8 * scale));
    mTailHeight = static_cast<int>(std::ceil(20 * scale));
    LiveBalloons().push_back(this);
}

// Taking the entry out here keeps FromWindow from returning a pointer to a destroyed balloon.
CBalloonHelp::~CBalloonHelp()
{
    auto& live = LiveBalloons();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// Counts objects, not windows: a balloon is listed from its constructor on, before Create has been
// called.
int CBalloonHelp::GetLiveCount()
{
    return static_cast<int>(LiveBalloons().size());
}

CBalloonHelp* CBalloonHelp::FromWindow(HWND window)
{
    // The null test matters because a listed balloon without a window has a null m_hWnd, which a
    // null argument would otherwise match.
    for (CBalloonHelp* balloon : LiveBalloons())
        if (window && balloon->m_hWnd == window)
            return balloon;
    return nullptr;
}

// Themed body and tail need Windows version 6 or later as well as a themed application. Text has
// the looser test of HasThemedText, so a themed version 5.1 gets themed text inside a plain shape.
bool CBalloonHelp::HasThemedShape() const
{
    const OSVERSIONINFOW& v = KVT::GetSystemInfoCached().Version;
    return IsNtPlatform(v) && v.dwMajorVersion >= 6 && UxThemeDLL::IsAppThemed();
}

bool CBalloonHelp::HasThemedText() const
{
    const OSVERSIONINFOW& v = KVT::GetSystemInfoCached().Version;
    return IsNtPlatform(v) && (v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion == 1)) &&
           UxThemeDLL::IsAppThemed();
}

// An OLE_COLOR may name a system colour instead of holding RGB values, so it is translated at each
// use. A value that cannot be translated gives black.
COLORREF CBalloonHelp::Colour(OLE_COLOR colour) const
{
    COLORREF out = 0;
    if (FAILED(::OleTranslateColor(colour, nullptr, &out)))
        return 0;
    return out;
}

// Stores the texts and options first, because PositionWindow measures from them, then makes or
// reuses the window, lays it out and shows it. The title is kept only as the window text, from
// which DrawHeader reads it back. False is returned only when the window cannot be created.
bool CBalloonHelp::Create(HWND parent, const KVT::String& title, const KVT::String& content,
                          const POINT* anchor, unsigned options, const wchar_t* url, int timeout,
                          unsigned layout)
{
    mContent = content;
    mOptions = options;
    mLayout = layout;
    mUrl = url ? url : L"";
    mTimeout = timeout;
    // Without an anchor the one already stored stays in force.
    if (anchor)
        mAnchor = *anchor;
    // A stock object needs no deletion, which suits mContentFont, a bare handle that is not owned
    // here.
    if (!mContentFont)
        mContentFont = static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT));
    // The title font is a bold copy of the content font, made once and kept for later calls.
    if (!mTitleFont) {
        LOGFONTW font{};
        ::GetObjectW(mContentFont, sizeof font, &font);
        font.lfWeight = FW_BOLD;
        mTitleFont.Reset(::CreateFontIndirectW(&font));
    }
    // On a live window only the title is changed here; the parent and the extended style remain
    // those it was created with.
    if (IsWindow()) {
        SetWindowText(title.CStr());
    } else {
        // The size is not known before the texts are measured, and measuring needs the window's
        // DC, so the window starts out empty and PositionWindow gives it its real rectangle.
        const RECT empty{};
        const DWORD exStyle = WS_EX_TOOLWINDOW | ((options & kOptionTopmost) ? WS_EX_TOPMOST : 0);
        if (!ATL::CWindowImpl<CBalloonHelp>::Create(parent, empty, title.CStr(), WS_POPUP, exStyle, nullptr,
                                                    OWL::GetGlobalModule().GetHandle()))
            return false;
    }
    // Themes are opened for a window, so these follow its creation, and they come before
    // PositionWindow because measuring text already uses them.
    mTooltipTheme = std::make_unique<ThemeData>(m_hWnd, L"TOOLTIP");
    mTextStyleTheme = std::make_unique<ThemeData>(m_hWnd, L"TEXTSTYLE");
    PositionWindow();

    ::GetCursorPos(&mLaunchCursor);
    // The launch position is read before the capture is taken, since mouse moves that follow are
    // compared with it in IsPointInTolerance.
    OWL::TakeCapture(mCapture, m_hWnd);
    // A timeout of zero sets no timer, so the balloon stays until something else hides it.
    if (mTimeout != 0)
        SetTimer(kTimerHide, static_cast<UINT>(mTimeout));
    // The window is fully laid out at this point and any hide timer is already running; it just is
    // not made visible.
    if (options & kOptionDontShow)
        return true;
    // A fade that is switched off or fails falls through to a plain show. SW_SHOWNA leaves the
    // activation where it is, so the balloon does not take the focus from the user's work.
    bool shown = false;
    if (!(options & kOptionNoFadeIn) && TooltipFadeOn())
        shown = ::AnimateWindow(m_hWnd, static_cast<DWORD>(mFadeTime), AW_BLEND) != FALSE;
    if (!shown)
        ShowWindow(SW_SHOWNA);
    UpdateWindow();
    return true;
}

// Returns the work area of the monitor nearest the anchor, cached in mBounds. An empty rectangle
// means not yet looked up, so whoever moves the anchor must have it emptied, as PositionWindow
// does. If the monitor cannot be queried, the primary work area serves.
RECT CBalloonHelp::GetBoundsRect()
{
    if (::IsRectEmpty(&mBounds)) {
        MONITORINFO info{};
        info.cbSize = sizeof info;
        HMONITOR monitor = ::MonitorFromPoint(mAnchor, MONITOR_DEFAULTTONEAREST);
        if (monitor && ::GetMonitorInfoW(monitor, &info))
            mBounds = info.rcWork;
        else
            ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &mBounds, 0);
    }
    return mBounds;
}

// Header and content are stacked with one margin between them, and the wider one sets the width. A
// header of 120 by 20 over content of 200 by 40 with a margin of 8 gives 200 by 68. The tail is
// not included.
SIZE CBalloonHelp::CalcBalloonSize()
{
    if (!IsWindow())
        return SIZE{0, 0};
    const OWL::TWindowDCHandle dc(::GetWindowDC(m_hWnd));
    const SIZE header = DrawHeader(dc.Get(), false);
    const SIZE content = DrawContent(dc.Get(), 0, false);
    return SIZE{std::max(header.cx, content.cx), mMargin + header.cy + content.cy};
}

// Repeats the whole layout: measure, compute the geometry, move the window, then reshape it. It
// has to run after a change to the anchor, texts or icon, and does nothing before the window
// exists.
void CBalloonHelp::PositionWindow()
{
    if (!IsWindow())
        return;
    // Emptied before measuring, because DrawContent takes its wrapping width from these bounds and
    // the anchor may now be on another monitor.
    mBounds = RECT{};
    const OWL::TWindowDCHandle dc(::GetWindowDC(m_hWnd));
    const SIZE header = DrawHeader(dc.Get(), false);
    const SIZE content = DrawContent(dc.Get(), 0, false);
    mGeometry = LayoutBalloon(mAnchor, GetBoundsRect(), header, content, mMargin, mTailHeight, mOptions);
    const BalloonGeometry& g = mGeometry;
    // The geometry is stored before this call because the resulting WM_NCCALCSIZE reads its
    // quadrant to place the client area.
    MoveWindow(g.origin.x, g.origin.y, g.width, g.height, TRUE);
    // A hot rectangle that already has a width is kept; otherwise the window's own screen
    // rectangle takes its place.
    if (mHotRect.right == mHotRect.left)
        mHotRect = RECT{g.origin.x, g.origin.y, g.origin.x + g.width, g.origin.y + g.height};

    // Needs the new geometry. It also sets mBodyRect, mStemRect and mThemedRegion, from which
    // later painting works.
    OWL::TGdiHandle<HRGN> region(MakeRegion(dc.Get()));
    // An unchanged shape is not set again. The comparison needs a copy of our own in mRegion, as
    // the region given to SetWindowRgn may no longer be used.
    if (!mRegion || !::EqualRgn(mRegion.Get(), region.Get())) {
        // CombineRgn writes only into an existing region, so an empty one is made the first time.
        if (!mRegion)
            mRegion.Reset(::CreateRectRgn(0, 0, 0, 0));
        ::CombineRgn(mRegion.Get(), region.Get(), nullptr, RGN_COPY);
        // The window owns the region from here on.
        ::SetWindowRgn(m_hWnd, region.Release(), TRUE);
    }
    UpdateWindow();
}

// Joins body and tail into one region in window coordinates, by the theme if it can supply both
// parts, otherwise as a rounded rectangle with a triangle. The caller owns the result.
HRGN CBalloonHelp::MakeRegion(HDC dc)
{
    const BalloonGeometry& g = mGeometry;
    // Reset first and set again only after both themed parts have succeeded, so that painting
    // makes the same choice between themed and plain as the shape did.
    mThemedRegion = false;
    HTHEME theme = HasThemedShape() && mTooltipTheme ? mTooltipTheme->TryGet() : nullptr;
    const int stemState = kStemStates[g.quadrant];
    const RECT window{0, 0, g.width, g.height};
    SIZE stem{};
    // A theme without a stem size has no stem to draw either: a stand-in square would show as a
    // tab in place of the tail, so such a theme gets the plain shape. Expected of some themes,
    // so not an error.
    if (theme &&
        SUCCEEDED(UxThemeDLL::GetThemePartSize(theme, dc, kPartStem, stemState, &window, TS_DRAW, &stem)) &&
        stem.cx > 0 && stem.cy > 0) {
        try {
            // The two rectangles are members because DrawThemedFrame and EraseClient must draw the
            // parts exactly where the region was cut.
            ThemedStemLayout(g.quadrant, g.tail[1], mTailHeight, stem, g.width, g.height, mStemRect,
                             mBodyRect);
            HRGN body = nullptr;
            HRGN stemRegion = nullptr;
            if (FAILED(UxThemeDLL::GetThemeBackgroundRegion(theme, dc, kPartBody, kStateBody, &mBodyRect,
                                                            &body)))
                ThrowTheme(L"Error calling UxThemeDLL::GetThemeBackgroundRegion().");
            // Owned at once, so that a failure to get the tail's region below still frees the
            // body's.
            OWL::TGdiHandle<HRGN> bodyOwner(body);
            if (FAILED(UxThemeDLL::GetThemeBackgroundRegion(theme, dc, kPartStem, stemState, &mStemRect,
                                                            &stemRegion)))
                ThrowTheme(L"Error calling UxThemeDLL::GetThemeBackgroundRegion().");
            OWL::TGdiHandle<HRGN> stemOwner(stemRegion);
            ::CombineRgn(body, body, stemRegion, RGN_OR);
            mThemedRegion = true;
            return bodyOwner.Release();
        } catch (const XKVT&) {
            // Drawn plain below.
            OWL::LogCaught("Shaping the balloon by its theme");
        }
    }
    OWL::TGdiHandle<HRGN> tail(::CreatePolygonRgn(g.tail, 3, ALTERNATE));
    // The last two arguments are the full width and height of the corner ellipse: a margin of 8
    // gives 24, hence corners with a radius of 12.
    HRGN body =
        ::CreateRoundRectRgn(g.body.left, g.body.top, g.body.right, g.body.bottom, 3 * mMargin, 3 * mMargin);
    ::CombineRgn(body, body, tail.Get(), RGN_OR);
    // A polygon region leaves out its apex; the tip's own pixel makes the tail reach the anchor.
    const OWL::TGdiHandle<HRGN> tip(
        ::CreateRectRgn(g.tail[1].x, g.tail[1].y, g.tail[1].x + 1, g.tail[1].y + 1));
    ::CombineRgn(body, body, tip.Get(), RGN_OR);
    return body;
}

// Measures or draws depending on DT_CALCRECT, so both passes share the same font, format and
// fallback. Measuring replaces rect with the extent of the text. A missing theme or a failed theme
// call ends in DrawTextW.
void CBalloonHelp::ThemedText(HDC dc, ThemeData* theme, int part, int state, const wchar_t* text, RECT& rect,
                              UINT format)
{
    const bool measure = (format & DT_CALCRECT) != 0;
    HTHEME handle = theme && HasThemedText() ? theme->TryGet() : nullptr;
    if (handle) {
        try {
            if (measure) {
                // Measured into a separate rectangle, so that after a failure rect still holds the
                // original width for DrawTextW to wrap in.
                RECT extent{};
                if (FAILED(UxThemeDLL::GetThemeTextExtent(handle, dc, part, state, text, -1, format, &rect,
                                                          &extent)))
                    ThrowTheme(L"Error calling UxThemeDLL::GetThemeTextExtent().");
                rect = extent;
                AddInkColumn(rect);
            } else if (FAILED(
                           UxThemeDLL::DrawThemeText(handle, dc, part, state, text, -1, format, 0, &rect))) {
                ThrowTheme(L"Error calling UxThemeDLL::DrawThemeText().");
            }
            return;
        } catch (const XKVT&) {
            // Plain below.
            OWL::LogCaught("Drawing a themed text");
        }
    }
    ::SetBkMode(dc, TRANSPARENT);
    ::DrawTextW(dc, text, -1, &rect, format);
    // The plain measure gets the same extra column as the themed one.
    if (measure)
        AddInkColumn(rect);
}

void CBalloonHelp::LinkText(HDC dc, RECT& rect, UINT format)
{
    // The theme is tested here and not left to ThemedText, whose fallback for a missing theme
    // would draw the link without its colour and underline.
    if (mTextStyleTheme && HasThemedText() && mTextStyleTheme->TryGet()) {
        ThemedText(dc, mTextStyleTheme.get(), kPartLink, kStateLink, mLinkText.CStr(), rect, format);
        return;
    }
    ::SetBkMode(dc, TRANSPARENT);
    int height = 0;
    {
        // The inner scope puts the text colour back before the underline is drawn, while the
        // height is carried out of it.
        const OWL::TSavedDC saved(dc);
        ::SetTextColor(dc, kLinkColour);
        height = ::DrawTextW(dc, mLinkText.CStr(), -1, &rect, format);
    }
    if (format & DT_CALCRECT) {
        // One more row makes room for the underline. With a top of 40 and a text height of 13 the
        // bottom becomes 54, and the line drawn at 53 is the last row inside.
        rect.bottom = rect.top + height + 1;
        AddInkColumn(rect);
        return;
    }
    const OWL::TGdiHandle<HPEN> pen(::CreatePen(PS_SOLID, 1, kLinkColour));
    // Declared after the pen, so it is destroyed first: the pen is out of the DC again by the time
    // it is deleted.
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, pen.Get());
    ::MoveToEx(dc, rect.left, rect.top + height, nullptr);
    ::LineTo(dc, rect.right + 1, rect.top + height);
}

// One routine both measures and draws, so the two cannot drift apart. Icon and close button each
// take their width off one side of r, and the title is drawn in what is left. The returned size is
// built up separately from the parts' own sizes, so it does not depend on the client width, which
// is still empty at the first measure.
SIZE CBalloonHelp::DrawHeader(HDC dc, bool draw)
{
    SIZE size{0, 0};
    RECT r{};
    GetClientRect(&r);
    // Kept apart because r.right moves inwards as parts claim room.
    const LONG clientRight = r.right;
    if (mIcons) {
        int cx = 0;
        int cy = 0;
        ::ImageList_GetIconSize(mIcons.Get(), &cx, &cy);
        int x = 0;
        if (mLayout & kLayoutIconRight) {
            r.right -= cx + mMargin;
            x = clientRight - cx;
        } else if (mLayout & kLayoutIconLeft) {
            r.left += cx + mMargin;
        }
        size.cx += cx;
        size.cy = std::max<LONG>(size.cy, cy);
        ::ImageList_SetBkColor(mIcons.Get(), Colour(mBackColor));
        if (draw) {
            // Two pixels at 96 DPI, scaled by the vertical DPI: three at 144.
            const int top = static_cast<int>(2 * KVT::GetDpiForWindow(m_hWnd).y / 96);
            ::ImageList_Draw(mIcons.Get(), 0, dc, x, top, ILD_NORMAL);
        }
    }
    if (mOptions & kOptionCloseButton) {
        HTHEME theme = HasThemedText() && mTooltipTheme ? mTooltipTheme->TryGet() : nullptr;
        if (theme) {
            try {
                SIZE themed{};
                if (FAILED(UxThemeDLL::GetThemePartSize(theme, dc, kPartClose, kStateClose, nullptr, TS_DRAW,
                                                        &themed)))
                    ThrowTheme(L"Error calling UxThemeDLL::GetThemePartSize().");
                // Stored in the member because GetCloseButtonRect uses the same size for hit
                // testing and for redrawing the button.
                mCloseSize = themed;
            } catch (const XKVT&) {
                // The size stays as it was.
                OWL::LogCaught("Measuring the themed close button");
            }
        }
        size.cx += mCloseSize.cx;
        size.cy = std::max(size.cy, mCloseSize.cy);
        LONG x = 0;
        if (mLayout & kLayoutCloseLeft) {
            x = r.left;
            r.left += mMargin + mCloseSize.cx;
        } else if (mLayout & kLayoutCloseRight) {
            x = r.right - mCloseSize.cx;
            r.right = x - mMargin;
        }
        if (draw) {
            RECT button{x, 0, x + mCloseSize.cx, mCloseSize.cy};
            bool themed = false;
            if (theme) {
                try {
                    if (FAILED(UxThemeDLL::DrawThemeBackground(theme, dc, kPartClose, kStateClose, &button,
                                                               nullptr)))
                        ThrowTheme(L"Error calling UxThemeDLL::DrawThemeBackground().");
                    themed = true;
                } catch (const XKVT&) {
                    // Plain below.
                    OWL::LogCaught("Drawing the themed close button");
                }
            }
            if (!themed)
                ::DrawFrameControl(dc, &button, DFC_CAPTION, DFCS_FLAT);
        }
    }
    // Holds 254 characters and the terminator; a longer title is cut there.
    wchar_t title[255] = {};
    ::GetWindowTextW(m_hWnd, title, 255);
    if (title[0]) {
        OWL::TSavedDC saved(dc);
        ::SelectObject(dc, mTitleFont.Get());
        // The gap is needed only when an icon or close button has already taken up width.
        if (size.cx > 0)
            size.cx += mMargin;
        // Bits 9 and 10 of the layout are shifted down onto DrawText's alignment flags: 0 is left,
        // 1 is DT_CENTER and 2 is DT_RIGHT, so a layout bit of 0x400 yields DT_RIGHT.
        const UINT format = ((mLayout >> 9) & 3) | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX;
        // A rectangle of its own, so that measuring leaves r as the area the title is drawn and
        // aligned in.
        RECT measured{};
        ThemedText(dc, mTooltipTheme.get(), kPartTitle, kStateTitle, title, measured, format | DT_CALCRECT);
        size.cx += measured.right - measured.left;
        size.cy = std::max(size.cy, measured.bottom - measured.top);
        if (draw)
            ThemedText(dc, mTooltipTheme.get(), kPartTitle, kStateTitle, title, r, format);
    }
    return size;
}

// Measures the text with the link below it and, when asked, draws both starting at top. The
// measuring part always runs first, since it yields the rectangle to draw in. The returned size
// does not include top.
SIZE CBalloonHelp::DrawContent(HDC dc, int top, bool draw)
{
    const RECT bounds = GetBoundsRect();
    RECT r{0, top, bounds.right - bounds.left, bounds.bottom - bounds.top};
    // Text wraps at half the width of the work area, rounded up: 1920 gives 960 and 1367 gives
    // 684.
    r.right -= r.right / 2;
    OWL::TSavedDC saved(dc);
    ::SelectObject(dc, mContentFont);
    // Bits 5 and 6 of the layout hold the content's alignment, in the same way as bits 9 and 10 do
    // for the title.
    const UINT format = ((mLayout >> 5) & 3) | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX;
    if (!mContent.IsEmpty() || !mLinkText.IsEmpty()) {
        RECT content = r;
        ThemedText(dc, mTooltipTheme.get(), kPartContent, kStateContent, mContent.CStr(), content,
                   format | DT_CALCRECT);
        RECT link = r;
        link.top = content.bottom;
        // Without a link this rectangle keeps no height, and UnionRect ignores empty rectangles,
        // so the union is then the content alone.
        link.bottom = link.top;
        if (!mLinkText.IsEmpty())
            LinkText(dc, link, format | DT_CALCRECT);
        ::UnionRect(&r, &content, &link);
    } else {
        r = RECT{};
    }
    if (draw) {
        // Cleared on each drawing pass. Mouse handling takes an empty rectangle to mean no link,
        // so the link cannot be clicked before it has been painted.
        mLinkRect = RECT{};
        ThemedText(dc, mTooltipTheme.get(), kPartContent, kStateContent, mContent.CStr(), r, format);
        if (!mLinkText.IsEmpty()) {
            // By now r spans content and link together, so the content is measured again to find
            // where the link begins.
            RECT content = r;
            ThemedText(dc, mTooltipTheme.get(), kPartContent, kStateContent, mContent.CStr(), content,
                       format | DT_CALCRECT);
            mLinkRect = r;
            mLinkRect.top = content.bottom;
            // This measuring call shrinks mLinkRect to the link's own text, in client coordinates;
            // the hand cursor and clicks then apply to that area and not to the whole width.
            LinkText(dc, mLinkRect, format | DT_CALCRECT);
            LinkText(dc, mLinkRect, format);
        }
    }
    return SIZE{r.right - r.left, r.bottom - r.top};
}

RECT CBalloonHelp::GetCloseButtonRect() const
{
    RECT client{};
    GetClientRect(&client);
    return RECT{client.right - mCloseSize.cx, client.top, client.right, client.top + mCloseSize.cy};
}

// Expects a DC in window coordinates and the rectangles left by MakeRegion. It throws on failure,
// and DrawFrame then paints the plain frame instead.
void CBalloonHelp::DrawThemedFrame(HDC dc)
{
    HTHEME theme = mTooltipTheme->Get();
    // The parts may be drawn with transparency: over the background colour, not over what the
    // screen held.
    const RECT window{0, 0, mGeometry.width, mGeometry.height};
    const OWL::TGdiHandle<HBRUSH> back(::CreateSolidBrush(Colour(mBackColor)));
    ::FillRect(dc, &window, back.Get());
    // The tail is drawn after the body, so that it lies on top where the two meet.
    if (FAILED(UxThemeDLL::DrawThemeBackground(theme, dc, kPartBody, kStateBody, &mBodyRect, nullptr)) ||
        FAILED(UxThemeDLL::DrawThemeBackground(theme, dc, kPartStem, kStemStates[mGeometry.quadrant],
                                               &mStemRect, nullptr)))
        ThrowTheme(L"Error calling UxThemeDLL::DrawThemeBackground()");
}

void CBalloonHelp::DrawFrame(HDC dc)
{
    // mThemedRegion is asked as well as the system, because a window cut to the plain shape must
    // also get the plain frame.
    if (HasThemedShape() && mThemedRegion && mTooltipTheme) {
        try {
            DrawThemedFrame(dc);
            return;
        } catch (const XKVT&) {
            // Plain below.
            OWL::LogCaught("Drawing the balloon's themed frame");
        }
    }
    // The plain frame is traced along mRegion, which does not exist before the first
    // PositionWindow.
    if (!mRegion)
        return;
    RECT clip{};
    ::GetClipBox(dc, &clip);
    OWL::TBufferedPaint::PaintThrough(dc, OWL::TSize(mGeometry.width, mGeometry.height), OWL::TRect(clip),
                                      [this](OWL::TDC& buffer) { DrawPlainFrame(buffer); });
}

void CBalloonHelp::DrawPlainFrame(HDC mem)
{
    const RECT window{0, 0, mGeometry.width, mGeometry.height};
    const OWL::TGdiHandle<HBRUSH> back(::CreateSolidBrush(Colour(mBackColor)));
    ::FillRect(mem, &window, back.Get());
    const COLORREF fore = Colour(mForeColor);
    const OWL::TGdiHandle<HBRUSH> frame(::CreateSolidBrush(fore));
    ::FrameRgn(mem, mRegion.Get(), frame.Get(), 1, 1);
    // The shadow is made by framing the region shifted one pixel down and right, then one pixel up
    // and left. The three shifts of 1, -2 and 1 add up to zero and must continue to do so: mRegion
    // is used again by the next paint and by the comparison in PositionWindow.
    if (mOptions & kOptionInnerShadow) {
        const COLORREF bk = Colour(mBackColor);
        // One third of the background plus two thirds of white: a channel of 225 becomes 75 + 170
        // = 245. The largest result is 85 + 170 = 255, so a channel cannot overflow.
        const OWL::TGdiHandle<HBRUSH> light(::CreateSolidBrush(
            RGB(GetRValue(bk) / 3 + 170, GetGValue(bk) / 3 + 170, GetBValue(bk) / 3 + 170)));
        // One third of the foreground and two thirds of the background: black on a channel of 225
        // gives 0 + 150.
        const OWL::TGdiHandle<HBRUSH> dark(::CreateSolidBrush(
            RGB(GetRValue(fore) / 3 + 2 * (GetRValue(bk) / 3), GetGValue(fore) / 3 + 2 * (GetGValue(bk) / 3),
                GetBValue(fore) / 3 + 2 * (GetBValue(bk) / 3))));
        ::OffsetRgn(mRegion.Get(), 1, 1);
        ::FrameRgn(mem, mRegion.Get(), light.Get(), 2, 2);
        ::OffsetRgn(mRegion.Get(), -2, -2);
        ::FrameRgn(mem, mRegion.Get(), dark.Get(), 2, 2);
        ::OffsetRgn(mRegion.Get(), 1, 1);
    }
}

void CBalloonHelp::EraseClient(HDC dc, const RECT& client)
{
    const OWL::TGdiHandle<HBRUSH> back(::CreateSolidBrush(Colour(mBackColor)));
    ::FillRect(dc, &client, back.Get());
    if (!HasThemedShape() || !mThemedRegion || !mTooltipTheme)
        return;
    // The themed body goes on under the client area, which the frame leaves out, so that the
    // client does not show what the screen held before.
    const RECT window{0, 0, mGeometry.width, mGeometry.height};
    const RECT inside = BalloonClientRect(window, mGeometry.quadrant, mMargin, mTailHeight);
    // The body rectangle is in window coordinates while this DC starts at the client's corner.
    // With the client at (8, 28), a body at (0, 0) is drawn from (-8, -28), so its pattern
    // continues that of the frame.
    RECT body = mBodyRect;
    ::OffsetRect(&body, -inside.left, -inside.top);
    try {
        if (FAILED(UxThemeDLL::DrawThemeBackground(mTooltipTheme->Get(), dc, kPartBody, kStateBody, &body,
                                                   &client)))
            ThrowTheme(L"Error calling UxThemeDLL::DrawThemeBackground()");
    } catch (const XKVT&) {
        // The background colour stays.
        OWL::LogCaught("Drawing the balloon's themed background");
    }
}

// The requested rectangle is not used: the header has to be laid out before the content's position
// is known, so the client is painted as a whole.
void CBalloonHelp::PaintBuffer(OWL::TDC& dc, const OWL::TRect&)
{
    PaintClient(dc);
}

void CBalloonHelp::FillBackground(HWND, OWL::TDC&, const OWL::TRect&)
{
    // The client's erase fills it with the balloon's own background.
}

// Needs a DC whose origin is the client's corner. The content starts one margin below the header,
// the same sum that CalcBalloonSize uses. Painting also refreshes mCloseSize and mLinkRect, on
// which the mouse handlers rely.
void CBalloonHelp::PaintClient(HDC dc)
{
    RECT client{};
    GetClientRect(&client);
    EraseClient(dc, client);
    const SIZE header = DrawHeader(dc, true);
    DrawContent(dc, header.cy + mMargin, true);
}

LRESULT CBalloonHelp::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    mCapture.Reset();
    return 0;
}

LRESULT CBalloonHelp::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // A DC passed in by the sender is painted into directly, without BeginPaint.
    if (wParam) {
        PaintClient(reinterpret_cast<HDC>(wParam));
        return 0;
    }
    const OWL::TPaintDC paint(m_hWnd);
    const HDC dc = paint;
    if (HasThemedShape())
        PaintClient(dc);
    else
        PaintThroughBuffer(m_hWnd, dc, OWL::TRect(paint.Ps.rcPaint));
    return 0;
}

LRESULT CBalloonHelp::OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // With wParam set, lParam points to a larger structure whose first rectangle is the proposed
    // window; otherwise it points to the rectangle itself. Either way the window rectangle comes
    // in and the client rectangle goes out in the same place.
    RECT* rect =
        wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
    *rect = BalloonClientRect(*rect, mGeometry.quadrant, mMargin, mTailHeight);
    return 0;
}

LRESULT CBalloonHelp::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    const OWL::TWindowDCHandle dc(::GetWindowDC(m_hWnd));
    if (!dc)
        return 0;
    const RECT window{0, 0, mGeometry.width, mGeometry.height};
    const RECT client = BalloonClientRect(window, mGeometry.quadrant, mMargin, mTailHeight);
    // The client is clipped out below so that the frame's background fill does not wipe it.
    // Declared after dc, this restores the clipping before the DC is released.
    OWL::TSavedDC saved(dc.Get());
    ::ExcludeClipRect(dc.Get(), client.left, client.top, client.right, client.bottom);
    DrawFrame(dc.Get());
    return 0;
}

// AnimateWindow has a window draw itself through WM_PRINT, so the fades depend on this handler
// painting both frame and client.
LRESULT CBalloonHelp::OnPrint(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    HDC dc = reinterpret_cast<HDC>(wParam);
    const RECT window{0, 0, mGeometry.width, mGeometry.height};
    const RECT client = BalloonClientRect(window, mGeometry.quadrant, mMargin, mTailHeight);
    // The caller's origin comes back however the painting ends.
    const OWL::TSavedDC saved(dc);
    // The frame is drawn in window coordinates; the origin then moves to the client's corner for
    // the painting that follows. When no frame is asked for, the client is drawn at the caller's
    // own origin.
    if (lParam & PRF_NONCLIENT) {
        DrawFrame(dc);
        ::OffsetViewportOrgEx(dc, client.left, client.top, nullptr);
    }
    // PaintClient erases by itself, so a separate erase is needed only when the client is not
    // requested.
    if (lParam & PRF_CLIENT) {
        PaintClient(dc);
    } else if (lParam & PRF_ERASEBKGND) {
        RECT inside{0, 0, client.right - client.left, client.bottom - client.top};
        EraseClient(dc, inside);
    }
    return 0;
}

// Takes screen coordinates. The hot rectangle, if chosen, decides alone. Otherwise the point may
// lie near the window, if that option is set, or within a square of mTolerance around the place
// where the cursor was at launch.
bool CBalloonHelp::IsPointInTolerance(const POINT& point)
{
    if (mOptions & kOptionToleranceIsHotRect)
        return !::IsRectEmpty(&mHotRect) && ::PtInRect(&mHotRect, point);
    if ((mOptions & kOptionToleranceCoversWindow) && IsWindow()) {
        RECT area{};
        GetWindowRect(&area);
        ::InflateRect(&area, mTolerance, mTolerance);
        // The area is stretched vertically to the launch position, so the cursor can travel from
        // there to the balloon. The bottom gets one more because PtInRect leaves out the bottom
        // edge: with a launch at y 400 it must be at least 401.
        area.top = std::min(area.top, mLaunchCursor.y);
        area.bottom = std::max(area.bottom, mLaunchCursor.y + 1);
        if (::PtInRect(&area, point))
            return true;
    }
    return std::abs(point.x - mLaunchCursor.x) <= mTolerance &&
           std::abs(point.y - mLaunchCursor.y) <= mTolerance;
}

// The argument is in client coordinates and serves the close button and the link; the hide test
// reads the cursor itself, because it works in screen coordinates. HideBalloon only posts the
// close, so the rest may still use the window.
void CBalloonHelp::TrackMouse(const POINT& client)
{
    if (mOptions & kOptionHideOnMove) {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        if (!IsPointInTolerance(cursor))
            HideBalloon();
    }
    if (mOptions & kOptionCloseButton) {
        const UINT pressed = mCloseState & kClosePressed;
        mCloseState &= ~kClosePressed;
        UINT state = DFCS_FLAT;
        RECT button = GetCloseButtonRect();
        if (::PtInRect(&button, client)) {
            state = pressed ? (DFCS_HOT | DFCS_PUSHED) : DFCS_HOT;
            // The pointer may leave the button without a further mouse move reaching this window.
            // The timer calls back here after 100 ms, and is set again for as long as the pointer
            // stays on the button.
            SetTimer(kTimerCloseButton, 100);
        }
        if (state != mCloseState) {
            const OWL::TWindowDCHandle dc(::GetDC(m_hWnd));
            ::DrawFrameControl(dc.Get(), &button, DFC_CAPTION, state);
            mCloseState = state;
        }
        mCloseState |= pressed;
    }
    if (mOptions & kOptionLinkClickable) {
        const bool onLink = !::IsRectEmpty(&mLinkRect) && ::PtInRect(&mLinkRect, client);
        ::SetCursor(::LoadCursorW(nullptr, onLink ? IDC_HAND : IDC_ARROW));
    }
}

LRESULT CBalloonHelp::OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The signed macros matter: while the mouse is captured, coordinates left of or above the
    // client are negative.
    TrackMouse(POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    return 0;
}

LRESULT CBalloonHelp::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if (mOptions & kOptionsHideOnPress)
        HideBalloon();
    const RECT button = GetCloseButtonRect();
    if ((mOptions & kOptionCloseButton) && ::PtInRect(&button, p)) {
        // Captured first: taking the capture may report a capture change, which clears the state.
        OWL::TakeCapture(mCapture, m_hWnd);
        mCloseState |= kClosePressed;
        TrackMouse(p);
    }
    if ((mOptions & kOptionLinkClickable) && !::IsRectEmpty(&mLinkRect) && ::PtInRect(&mLinkRect, p)) {
        // With the capture the release arrives here even if the button is let go outside the
        // window.
        OWL::TakeCapture(mCapture, m_hWnd);
        TrackMouse(p);
    }
    return 0;
}

// One click has one meaning, tried in this order: a press that began on the close button, then a
// clickable link, then the balloon's address. While a clickable link is shown, a click beside it
// therefore does not open the address.
LRESULT CBalloonHelp::OnLButtonUp(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    if ((mOptions & kOptionCloseButton) && (mCloseState & kClosePressed)) {
        mCapture.Reset();
        mCloseState &= ~kClosePressed;
        const RECT button = GetCloseButtonRect();
        // Dragging off the button before letting go cancels the close.
        if (::PtInRect(&button, p))
            HideBalloon();
    } else if ((mOptions & kOptionLinkClickable) && !::IsRectEmpty(&mLinkRect)) {
        mCapture.Reset();
        if (::PtInRect(&mLinkRect, p)) {
            HideBalloon();
            // The object lives on until the posted WM_CLOSE has been handled.
            if (mLinkCallback)
                mLinkCallback();
        }
    } else if (!mUrl.IsEmpty()) {
        HideBalloon();
        // Only web addresses: the shell would run a program or open a file just as readily.
        if (IsWebUrl(mUrl.CStr()))
            ::ShellExecuteW(nullptr, nullptr, mUrl.CStr(), nullptr, nullptr, SW_SHOWNORMAL);
    }
    return 0;
}

LRESULT CBalloonHelp::OnCaptureChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    if (mOptions & kOptionCloseButton) {
        // Losing the capture abandons a press in progress, so a later release does not close the
        // balloon.
        mCloseState = 0;
        RECT button = GetCloseButtonRect();
        const OWL::TWindowDCHandle dc(::GetDC(m_hWnd));
        ::DrawFrameControl(dc.Get(), &button, DFC_CAPTION, DFCS_FLAT);
    }
    return 0;
}

LRESULT CBalloonHelp::OnThemeChanged(UINT, WPARAM, LPARAM, BOOL&)
{
    try {
        for (ThemeData* theme : {mTooltipTheme.get(), mTextStyleTheme.get()}) {
            if (!theme)
                continue;
            // Closing also forgets a failed open, so the class is looked for again under the new
            // theme.
            theme->Close();
            if (HasThemedShape())
                theme->TryGet();
        }
    } catch (const XKVT&) {
        // Drawn without themes until the next change.
        OWL::LogCaught("Opening the balloon's themes");
    }
    return 0;
}

LRESULT CBalloonHelp::OnActivateApp(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    if (!wParam && (mOptions & kOptionHideOnDeactivate))
        HideBalloon();
    return 0;
}

LRESULT CBalloonHelp::OnTimer(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam == kTimerCloseButton) {
        // Made a single shot; TrackMouse sets it again if the pointer is still over the button.
        KillTimer(kTimerCloseButton);
        POINT p{};
        ::GetCursorPos(&p);
        ScreenToClient(&p);
        TrackMouse(p);
    } else if (wParam == kTimerHide) {
        KillTimer(kTimerHide);
        HideBalloon();
    } else {
        handled = FALSE;
    }
    return 0;
}

// Hides the window at once but destroys nothing: WM_CLOSE is posted, so the message handlers that
// call this can go on using the object until they return.
void CBalloonHelp::HideBalloon()
{
    if (!IsWindow())
        return;
    bool hidden = false;
    if (!(mOptions & kOptionNoFadeOut) && TooltipFadeOn())
        hidden = ::AnimateWindow(m_hWnd, static_cast<DWORD>(mFadeTime), AW_BLEND | AW_HIDE) != FALSE;
    if (!hidden)
        ShowWindow(SW_HIDE);
    PostMessage(WM_CLOSE);
}

// ATL calls this after the window's last message, when no handler will touch the object again. A
// balloon with kOptionDeleteSelf must have been allocated with new, and its creator must not
// delete it.
void CBalloonHelp::OnFinalMessage(HWND)
{
    if (mOptions & kOptionDeleteSelf)
        delete this;
}

// The image list takes a copy of the pixels, so the bitmap remains the caller's. Pixels of the
// mask colour become transparent, and a null bitmap removes the icon.
void CBalloonHelp::SetIconBitmap(HBITMAP bitmap, COLORREF mask)
{
    mIcons.Reset();
    BITMAP info{};
    if (bitmap && ::GetObjectW(bitmap, sizeof info, &info)) {
        mIcons.Reset(::ImageList_Create(info.bmWidth, info.bmHeight, ILC_COLOR24 | ILC_MASK, 1, 0));
        // A list without an image is dropped, since DrawHeader reserves room for the icon whenever
        // a list exists.
        if (mIcons && ::ImageList_AddMasked(mIcons.Get(), bitmap, mask) < 0)
            mIcons.Reset();
    }
    // The icon alters the header's size, so the balloon is laid out again.
    PositionWindow();
}

// Draws the icon at 32 by 32 over the balloon's background colour, shrinks it with HALFTONE to
// small-icon size and hands it on as a bitmap. The icon is only read and remains the caller's.
void CBalloonHelp::SetIconFrom(HICON icon)
{
    const OWL::TWindowDCHandle screen(::GetDC(nullptr));
    const COLORREF back = Colour(mBackColor);
    OWL::TGdiHandle<HBITMAP> large(::CreateCompatibleBitmap(screen.Get(), 32, 32));
    const KVT::DpiPair dpi = KVT::GetDpiForWindow(m_hWnd);
    // Sixteen pixels at 96 DPI: 20 at 120 and 24 at 144.
    const int w = static_cast<int>(std::floor(dpi.x / 96.0 * 16));
    const int h = static_cast<int>(std::floor(dpi.y / 96.0 * 16));
    OWL::TGdiHandle<HBITMAP> small(::CreateCompatibleBitmap(screen.Get(), w, h));
    {
        const OWL::TCreatedDCHandle from(::CreateCompatibleDC(screen.Get()));
        const OWL::TCreatedDCHandle to(::CreateCompatibleDC(screen.Get()));
        // Declared after the DCs, so the bitmaps are deselected before the DCs are deleted. The
        // scope ends before SetIconBitmap, because a bitmap still selected into a DC cannot be
        // added to an image list.
        OWL::TSavedDC savedFrom(from.Get());
        OWL::TSavedDC savedTo(to.Get());
        ::SelectObject(from.Get(), large.Get());
        ::SelectObject(to.Get(), small.Get());
        const RECT all{0, 0, 32, 32};
        const OWL::TGdiHandle<HBRUSH> brush(::CreateSolidBrush(back));
        ::FillRect(from.Get(), &all, brush.Get());
        ::DrawIconEx(from.Get(), 0, 0, icon, 32, 32, 0, nullptr, DI_NORMAL);
        ::SetStretchBltMode(to.Get(), HALFTONE);
        ::SetBrushOrgEx(to.Get(), 0, 0, nullptr);
        ::StretchBlt(to.Get(), 0, 0, w, h, from.Get(), 0, 0, 32, 32, SRCCOPY);
    }
    // The colour painted behind the icon doubles as the mask, which makes the surroundings of the
    // icon transparent.
    SetIconBitmap(small.Get(), back);
}

void CBalloonHelp::SetIconResource(const wchar_t* name)
{
    mIcons.Reset();
    // Shared: the system keeps it.
    auto icon = static_cast<HICON>(::LoadImageW(nullptr, name, IMAGE_ICON, 16, 16, LR_SHARED));
    // The old icon is already gone, so the layout is redone without one.
    if (!icon) {
        PositionWindow();
        return;
    }
    SetIconFrom(icon);
}

void CBalloonHelp::SetIconStock(SHSTOCKICONID id)
{
    mIcons.Reset();
    // The icon is owned here and destroyed on return, which is possible because SetIconFrom keeps
    // a copy of its pixels and not the handle.
    const OWL::TIconHandle icon(KVTControls::LoadStockIcon(id, SHGSI_ICON));
    if (icon)
        SetIconFrom(icon.Get());
}

} // namespace WTL
