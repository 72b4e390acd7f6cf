/*
 * Runs a check box's hover balloon from mouse messages and one timer, and wraps the balloon's
 * text. A move beyond the tolerance starts the timer; when it fires, the balloon is shown, and
 * later moves in the same hover show it again at once. Clicks and keys stop the timer and block
 * the balloon, and WM_MOUSELEAVE resets that state for the next hover. The wrapping takes one line
 * after another off the text, passing an open quotation on to the next line through a marker
 * character.
 */
#include "controls/BalloonCheckBox.h"

#include "controls/BalloonHelp.h"

#include <cmath>
#include <cwctype>
#include <memory>

namespace KVTControls {

// clang-format off
DEFINE_RESPONSE_TABLE1(TBalloonCheckBox, OWL::TCheckBox)
    EV_WM_TIMER,
    EV_WM_MOUSEMOVE,
    EV_WM_LBUTTONDOWN,
    EV_WM_RBUTTONDOWN,
    EV_WM_MBUTTONDOWN,
    EV_WM_KEYDOWN,
END_RESPONSE_TABLE;

DEFINE_RESPONSE_TABLE1(BalloonRadioButton, TBalloonCheckBox)
    EV_NOTIFY_AT_CHILD(BN_CLICKED, BNClicked),
END_RESPONSE_TABLE;
// clang-format on

namespace {

const wchar_t kDefaultTitle[] = L"Title";
const wchar_t kDefaultContent[] = L"Content";

bool IsBlank(wchar_t c)
{
    // A line feed is no blank, so skipping or collapsing white space never swallows a line break
    // of the text.
    return c != L'\n' && std::iswspace(c);
}

// Takes the next line of at most width - 1 characters off text; empty when nothing is left.
std::wstring TakeLine(std::wstring& text, int width)
{
    if (text.empty())
        return {};
    bool inQuotes = false;
    // The previous cut fell inside quotes: the marker is dropped, and this line starts as quoted,
    // so its commas and blanks are no break points until the closing quote.
    if (text[0] == kWrapContinuation) {
        text.erase(0, 1);
        inQuotes = true;
    }
    std::size_t lead = 0;
    while (lead < text.size() && IsBlank(text[lead]))
        ++lead;
    text.erase(0, lead);
    if (text.empty())
        return {};

    // The scan stops one short of the longest line, because a cut without a break point takes
    // limit + 1 characters. Width 9 gives limit 7 and at most 8 characters before the CR LF.
    const std::size_t limit = width - 2 > 0 ? static_cast<std::size_t>(width - 2) : 0;
    bool quotes = inQuotes;
    std::ptrdiff_t lastBreak = -1;
    std::size_t i = 0;
    for (; i < limit && i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\n' || c == L'\r') {
            std::wstring line = text.substr(0, i) + L"\r\n";
            const bool pair = i + 1 < text.size() && text[i + 1] == L'\n';
            text.erase(0, i + (pair ? 2 : 1));
            return line;
        }
        if (c == L'"') {
            quotes = !quotes;
        } else if (!quotes && (c == L',' || IsBlank(c))) {
            lastBreak = static_cast<std::ptrdiff_t>(i);
            // A run of white space shrinks to its first character, which stays at the end of the
            // line if the cut falls there.
            if (IsBlank(c))
                while (i + 1 < text.size() && IsBlank(text[i + 1]))
                    text.erase(i + 1, 1);
        }
    }
    if (i >= text.size()) {
        std::wstring line = text + L"\r\n";
        text.clear();
        return line;
    }
    // Without a break point the first width - 1 characters; at least one, so that a width below 3
    // still gets through the text.
    const std::size_t cut = lastBreak >= 0 ? static_cast<std::size_t>(lastBreak) + 1 : limit + 1;
    // Counted afresh up to the cut, since the scan may have passed further quotes between the cut
    // and the limit.
    bool cutInQuotes = inQuotes;
    for (std::size_t k = 0; k < cut; ++k)
        if (text[k] == L'"')
            cutInQuotes = !cutInQuotes;
    std::wstring line = text.substr(0, cut) + L"\r\n";
    text.erase(0, cut);
    if (!text.empty() && cutInQuotes)
        text.insert(text.begin(), kWrapContinuation);
    return line;
}

} // namespace

// With width 9, "one two three" gives "one ", "two " and "three", each followed by CR LF: the
// first scan covers "one two" and its last break is the blank at index 3.
std::wstring WrapBalloonText(const std::wstring& text, int width)
{
    if (text.empty() || (text.size() == 1 && std::iswspace(text[0])))
        return L" \n";
    std::wstring rest = text;
    std::wstring wrapped;
    // An empty line from the text arrives as CR LF, so only the end of the text stops the loop.
    for (std::wstring line = TakeLine(rest, width); !line.empty(); line = TakeLine(rest, width))
        wrapped += line;
    return wrapped;
}

TBalloonCheckBox::TBalloonCheckBox(OWL::TWindow* parent, int id, LPCWSTR title, int x, int y, int w, int h)
    : OWL::TCheckBox(parent, id, title, x, y, w, h), mBalloonTitle(kDefaultTitle),
      mBalloonContent(kDefaultContent)
{
}

TBalloonCheckBox::TBalloonCheckBox(OWL::TWindow* parent, int resId)
    : OWL::TCheckBox(parent, resId), mBalloonTitle(kDefaultTitle), mBalloonContent(kDefaultContent)
{
}

TBalloonCheckBox::~TBalloonCheckBox() = default;

void TBalloonCheckBox::SetBalloonText(const wchar_t* title, const wchar_t* content, int width)
{
    mBalloonEnabled = true;
    mBalloonTitle = title ? title : kDefaultTitle;
    mBalloonContent = content ? content : kDefaultContent;
    if (width > 0)
        mBalloonContent = WrapBalloonText(mBalloonContent.ToWString(), width);
}

OWL::TResult TBalloonCheckBox::WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2)
{
    if (msg != WM_MOUSELEAVE)
        return OWL::TCheckBox::WindowProc(msg, p1, p2);
    // A leave request serves for one WM_MOUSELEAVE only, so clearing the flag makes the next mouse
    // move ask for another.
    mTrackingMouse = false;
    mBalloonShown = false;
    mBalloonSuppressed = false;
    KillTimer(kHoverTimer);
    return ::DefWindowProcW(GetHandle(), msg, p1, p2);
}

void TBalloonCheckBox::EvTimer(UINT_PTR timerId)
{
    // A window timer repeats until killed; the hover needs it to fire once.
    KillTimer(timerId);
    mBalloonShown = true;
    ShowBalloon();
}

void TBalloonCheckBox::EvMouseMove(UINT, const OWL::TPoint& point)
{
    // The first move of a hover also lifts the block left by a click or key.
    if (!mTrackingMouse) {
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, GetHandle(), 0};
        mTrackingMouse = ::TrackMouseEvent(&track) != FALSE;
        mBalloonSuppressed = false;
    }
    // Measured from the last accepted point, not the last message, so a slow drift adds up: 3
    // pixels sideways do not count, 3 sideways and 1 down (about 3.16) do.
    if (std::hypot(point.x - mLastPoint.x, point.y - mLastPoint.y) > kMoveTolerance) {
        mLastPoint = point;
        if (mBalloonEnabled && !mBalloonSuppressed) {
            if (!mBalloonShown)
                SetTimer(kHoverTimer, static_cast<UINT>(mHoverDelay));
            else
                ShowBalloon();
        }
    }
    DefWindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(point.x, point.y));
}

void TBalloonCheckBox::Suppress()
{
    KillTimer(kHoverTimer);
    mBalloonShown = false;
    mBalloonSuppressed = true;
    // The message still goes on to the default handling, so the click or key keeps its usual
    // effect on the control.
    DefaultProcessing();
}

void TBalloonCheckBox::EvLButtonDown(UINT, const OWL::TPoint&)
{
    Suppress();
}

void TBalloonCheckBox::EvRButtonDown(UINT, const OWL::TPoint&)
{
    Suppress();
}

void TBalloonCheckBox::EvMButtonDown(UINT, const OWL::TPoint&)
{
    Suppress();
}

void TBalloonCheckBox::EvKeyDown(UINT, UINT, UINT)
{
    Suppress();
}

void TBalloonCheckBox::ShowBalloon()
{
    // The pointer owns the balloon until Create succeeds, so the early return below frees it.
    auto balloon = std::make_unique<WTL::CBalloonHelp>();
    const OWL::TRect r = GetWindowRect();
    balloon->SetAnchor(POINT{r.left + kAnchorOffset, r.top + kAnchorOffset});
    balloon->PositionWindow();
    balloon->SetTolerance(kMoveTolerance);
    if (mBalloonIcon)
        balloon->SetIconResource(mBalloonIcon);
    if (!balloon->Create(GetHandle(), mBalloonTitle, mBalloonContent, nullptr,
                         mBalloonOptions | kBalloonShowOptions, nullptr, 0, 0x2111))
        return;
    // The hide timer needs the balloon's window, hence after Create; a timeout of 0 sets none.
    if (mBalloonTimeout != 0 && balloon->IsWindow())
        balloon->SetTimer(WTL::CBalloonHelp::kTimerHide, static_cast<UINT>(mBalloonTimeout));
    // It deletes itself once its window is gone.
    balloon.release();
}

void BalloonRadioButton::BNClicked()
{
    if (IsChecked())
        OWL::TCheckBox::BNClicked();
    else
        DefaultProcessing();
}

} // namespace KVTControls
