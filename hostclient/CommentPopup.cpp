/*
 * Lays out, places and paints the window that shows a comment's marker, time and text. The
 * constructor measures both fonts, computes the layout, widens it if the wrapped text is too tall,
 * and only then creates the window, because creation runs SetupWindow, which moves the window to
 * its final place from its real size. Paint reads the comment's text anew but draws into the
 * layout kept from construction. Text is measured and painted after the same binding of units, so
 * both wrap alike.
 */
#include "hostclient/CommentPopup.h"

#include "hostclient/ViewBase.h"
#include "platform/owl/DC.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <algorithm>
#include <cwctype>

namespace CommentPopupLayout {

int LineCount(int length)
{
    // Full lines plus one, so length 0 gives 1 line, 100 gives 100 / 40 + 1 = 3, and 280 or more
    // stays at 7.
    const int k = std::max(0, length) / kCharsPerLine;
    return k < kMaxLines ? k + 1 : kMaxLines;
}

std::wstring TimeLine(const std::wstring& timeText)
{
    std::wstring line = L"t = " + timeText.substr(0, kTimeLineMax);
    // The prefix takes 4 of the 31 characters, so at most 27 of the time text remain.
    line.resize(std::min<size_t>(line.size(), kTimeLineMax));
    return line;
}

Layout Compute(int cw, int lineHeight, int bcw, int textLength, int textWidth)
{
    // With cw 6, lineHeight 13 and 100 characters, text is 240 by 39 from y 20 down, and the frame
    // grows from 240 by 59 to 254 by 73. The frame is taken before the offsets, so its corner is
    // at -7, -7 and the constructor uses only its size; label and text end up in client
    // coordinates.
    Layout out{};
    RECT label{0, 0, 8 * cw, lineHeight};
    RECT text{0, lineHeight + kMargin, textWidth < 0 ? kCharsPerLine * cw : textWidth,
              lineHeight + kMargin + LineCount(textLength) * lineHeight};
    ::UnionRect(&out.frame, &text, &label);
    ::InflateRect(&out.frame, kMargin, kMargin);
    ::OffsetRect(&label, 9, 7);
    ::OffsetRect(&text, 7, 7);
    out.label = label;
    out.text = text;
    out.timePoint = POINT{label.right + 2 * bcw, label.top};
    return out;
}

std::wstring KeepUnitsWithValues(const std::wstring& text)
{
    constexpr wchar_t kNoBreakSpace = 0x00A0;
    const auto startsUnit = [](wchar_t c) {
        return std::iswalpha(c) || c == L'%' || c == 0x00B0 /* degree */ || c == 0x00B5 /* micro */ ||
               c == 0x03BC /* mu */ || c == 0x03A9 /* ohm */;
    };
    std::wstring out = text;
    // Starts at 1 and stops one short of the end, so both neighbours exist; one character replaces
    // one, so the length stays.
    for (size_t i = 1; i + 1 < out.size(); ++i)
        if (out[i] == L' ' && std::iswdigit(out[i - 1]) && startsUnit(out[i + 1]))
            out[i] = kNoBreakSpace;
    return out;
}

int WidthToFit(int width, int maxWidth, int step, int height, const std::function<int(int)>& heightAt)
{
    // The step is at least 1, since an average width of zero would loop forever. From 240 to 360
    // by 6 it tries 240, 246 and so on to 354; 360 is returned untested.
    for (int w = width; w < maxWidth; w += std::max(step, 1))
        if (heightAt(w) <= height)
            return w;
    return std::max(width, maxWidth);
}

POINT Place(POINT anchor, int w, int h, int markerHeight, const RECT& workArea)
{
    // A popup 256 wide, anchored at x 1800 with a work area ending at 1920, starts at 1654.
    POINT p{std::min<LONG>(anchor.x, workArea.right - w - 10), anchor.y - h};
    if (p.y < 10)
        p.y = anchor.y + markerHeight;
    return p;
}

} // namespace CommentPopupLayout

namespace {

// Average width and line height of a font on the screen; zeros without a screen DC.
void Measure(const OWL::TFont& font, int* averageWidth, int* lineHeight)
{
    *averageWidth = 0;
    if (lineHeight)
        *lineHeight = 0;
    const OWL::TWindowDCHandle screen(::GetDC(nullptr));
    if (!screen)
        return;
    // Declared after screen, so the old font is back before the DC is released.
    OWL::TSavedDC saved(screen.Get());
    ::SelectObject(screen.Get(), font.GetHandle());
    TEXTMETRICW tm{};
    if (::GetTextMetricsW(screen.Get(), &tm)) {
        *averageWidth = tm.tmAveCharWidth;
        if (lineHeight)
            *lineHeight = tm.tmHeight + tm.tmExternalLeading;
    }
}

RECT WorkAreaNear(POINT p)
{
    RECT work{};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (HMONITOR monitor = ::MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST);
        monitor && ::GetMonitorInfoW(monitor, &info))
        return info.rcWork;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    return work;
}

} // namespace

CommentPopup::CommentPopup(OWL::TWindow* parent, POINT anchor, IDrevikCommentEx* comment,
                           IAutoKVTString* timeText, int markerHeight)
    : OWL::TBufferedWindow(parent, nullptr), mTimeText(timeText), mComment(comment), mAnchor(anchor),
      mMarkerHeight(markerHeight)
{
    // Made with its maker's reference, which the maker adopts.
    InternalAddRef();
    mNormalFont = std::make_unique<OWL::TGadgetWindowFont>();
    int cw = 0, lh = 0, bcw = 0;
    Measure(*mNormalFont, &cw, &lh);
    LOGFONTW bold = mNormalFont->GetObject();
    bold.lfWeight = FW_BOLD;
    mBoldFont = std::make_unique<OWL::TFont>(bold);
    Measure(*mBoldFont, &bcw, nullptr);

    const KVT::String text = CommentText();
    mLayout = CommentPopupLayout::Compute(cw, lh, bcw, text.Length());
    // Its lines hold the whole text as it wraps: a line that breaks early (a value kept with its
    // unit, wide letters) widens the area, by up to half again.
    if (const OWL::TWindowDCHandle screen(::GetDC(nullptr)); screen && lh > 0) {
        OWL::TSavedDC saved(screen.Get());
        ::SelectObject(screen.Get(), mNormalFont->GetHandle());
        const std::wstring drawn = CommentPopupLayout::KeepUnitsWithValues(text.ToWString());
        const RECT& area = mLayout.text;
        const int width = area.right - area.left;
        const int fitted =
            CommentPopupLayout::WidthToFit(width, width * 3 / 2, cw, area.bottom - area.top, [&](int w) {
                RECT measured{0, 0, w, 0};
                ::DrawTextW(screen.Get(), drawn.c_str(), static_cast<int>(drawn.size()), &measured,
                            DT_CALCRECT | DT_WORDBREAK);
                return static_cast<int>(measured.bottom);
            });
        // The line count still comes from the text's length, so only the width changes and the
        // height it was fitted to holds.
        if (fitted != width)
            mLayout = CommentPopupLayout::Compute(cw, lh, bcw, text.Length(), fitted);
    }

    const RECT& f = mLayout.frame;
    // Provisional: SetupWindow moves the window once its real size is known.
    Attr.X = anchor.x;
    Attr.Y = anchor.y - (f.bottom - f.top);
    Attr.W = f.right - f.left;
    Attr.H = f.bottom - f.top;
    // Disabled, so mouse and keyboard input does not reach it.
    Attr.Style = WS_POPUP | WS_DISABLED | WS_BORDER;
    SetBkgndColor(OWL::TColor(::GetSysColor(COLOR_INFOBK)));
    DisableAutoCreate();

    // Runs this class's SetupWindow, GetClassName and GetWindowClass, so the fonts, the layout and
    // Attr must be ready by now.
    Create();
    if (IsHostApplicationVisible())
        ShowWindow(SW_SHOWNOACTIVATE);
}

CommentPopup::~CommentPopup()
{
    if (IsWindow())
        Destroy();
}

HRESULT CommentPopup::QueryInterface(REFIID iid, void** object)
{
    if (!object)
        return E_POINTER;
    if (iid != IID_IUnknown && iid != IID_ICommentPopupWindow)
        return *object = nullptr, E_NOINTERFACE;
    *object = static_cast<ICommentPopupWindow*>(this);
    AddRef();
    return S_OK;
}

ULONG CommentPopup::AddRef()
{
    return InternalAddRef();
}

ULONG CommentPopup::Release()
{
    return ReleaseHeapObject();
}

HRESULT CommentPopup::GetComment(IDrevikCommentEx** comment)
{
    if (!comment)
        return E_INVALIDARG;
    return mComment.CopyTo(comment);
}

HRESULT CommentPopup::Refresh()
{
    Invalidate(true);
    UpdateWindow();
    return S_OK;
}

void CommentPopup::SetupWindow()
{
    OWL::TBufferedWindow::SetupWindow();
    const OWL::TRect r = GetWindowRect();
    const int w = r.Width();
    const int h = r.Height();
    const POINT p = CommentPopupLayout::Place(mAnchor, w, h, mMarkerHeight, WorkAreaNear(mAnchor));
    SetWindowPos(nullptr, p.x, p.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

KVT::String CommentPopup::CommentText() const
{
    KVT::String text;
    if (mComment) {
        KVT::StringOutParam out(text);
        mComment->GetComment(nullptr, nullptr, nullptr, out.Out());
    }
    return text;
}

void CommentPopup::Paint(OWL::TDC& dc, bool, OWL::TRect&)
{
    const std::wstring text = CommentPopupLayout::KeepUnitsWithValues(CommentText().ToWString());
    dc.SelectObject(*mNormalFont);
    dc.SetBkColor(OWL::TColor(::GetSysColor(COLOR_INFOBK)));
    dc.SetTextColor(OWL::TColor(::GetSysColor(COLOR_INFOTEXT)));
    dc.SetTextAlign(TA_CENTER);

    // The marker as the comment draws itself: no label, no guide line, its own fill colour.
    const RECT& l = mLayout.label;
    // A label from 9 to 57 gives x 33, the middle of the head.
    const CommentDrawInfo info{24, (l.left + l.right) / 2, 3, l.bottom + 3, 0, kCommentPopupMarkerFlags};
    if (mComment)
        mComment->Draw(dc, dc, &info);

    // DrawText needs this alignment; the centred one above was for the marker.
    dc.SetTextAlign(TA_LEFT | TA_TOP);
    dc.SelectObject(*mBoldFont);
    dc.TextOut(mLayout.timePoint.x, mLayout.timePoint.y, CommentPopupLayout::TimeLine(mTimeText.ToWString()));
    dc.SelectObject(*mNormalFont);
    // DrawText clips to the area, so lines beyond its height are not shown.
    OWL::TRect area(mLayout.text);
    dc.DrawText(text.c_str(), static_cast<int>(text.size()), area, DT_WORDBREAK);
}

LPCWSTR CommentPopup::GetClassName()
{
    return L"CommentPopup";
}

void CommentPopup::GetWindowClass(WNDCLASSW& wc)
{
    OWL::TBufferedWindow::GetWindowClass(wc);
    // Windows keeps the screen image under the popup, so closing it usually spares the windows
    // below a repaint.
    wc.style |= CS_SAVEBITS;
}
