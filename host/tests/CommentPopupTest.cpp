// The comment popup and the flash on real windows of the test display, and the trace view's
// position provider.
#include "host/tests/HostEnvironment.h"
#include "base/tests/support/WindowShot.h"
#include "host/traceview/TracePositionProvider.h"
#include "hostclient/CommentPopup.h"
#include "hostclient/tests/TestComment.h"
#include "platform/hostapi/ComRef.h"
#include "platform/owl/Font.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

using HostClientTests::TestComment;

namespace {

// A plain top-level window: no window object of ours stands behind it. (Not a static
// control: those are transparent to WindowFromPoint.)
class PlainWindow
{
public:
    PlainWindow(DWORD style, int x, int y, int w, int h)
    {
        static const ATOM atom = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &::DefWindowProcW;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH));
            wc.lpszClassName = L"NorvexTestTrace";
            return ::RegisterClassW(&wc);
        }();
        mHandle =
            ::CreateWindowExW(0, reinterpret_cast<LPCWSTR>(static_cast<ULONG_PTR>(atom)), L"trace", style, x,
                              y, w, h, nullptr, nullptr, ::GetModuleHandleW(nullptr), nullptr);
    }
    ~PlainWindow()
    {
        if (mHandle)
            ::DestroyWindow(mHandle);
    }
    HWND Get() const { return mHandle; }

private:
    HWND mHandle = nullptr;
};

RECT WorkArea(POINT p)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    ::GetMonitorInfoW(::MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &info);
    return info.rcWork;
}

class CommentPopupWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        comment = ComRef<TestComment>::Adopt(TestComment::Make());
        comment->SetFillColour(RGB(255, 0, 0));
        KVT::String text(L"NX: Peak 4");
        comment->SetText(text.GetInterface());
        ASSERT_TRUE(window.Get());
    }
    void TearDown() override { HostTests::TheHost().GetApplication().SetVisible(true); }

    // Shows the popup for an anchor rectangle in the window's client area.
    ComRef<ICommentPopupWindow> Show(const RECT& anchor, HRESULT expected = S_OK)
    {
        ComRef<ICommentPopupWindow> popup;
        KVT::String time(L"1.2500 s");
        const CommentDrawInfo info{24, 0, 0, 0, 0, 0};
        EXPECT_EQ(expected, comment->ShowCommentPopup(window.Get(), &info, time.GetInterface(), popup.Out(),
                                                      0, &anchor));
        return popup;
    }
    static HWND HandleOf(const ComRef<ICommentPopupWindow>& popup)
    {
        return static_cast<CommentPopup*>(popup.Get())->GetHandle();
    }

    PlainWindow window{WS_POPUP | WS_VISIBLE, 0, 0, 1280, 1024};
    ComRef<TestComment> comment;
};

} // namespace

TEST_F(CommentPopupWindow, StandsAboveTheMarkerWithoutTakingTheFocus)
{
    const HWND active = ::GetActiveWindow();
    ComRef<ICommentPopupWindow> popup = Show(RECT{400, 500, 407, 507});
    ASSERT_TRUE(popup);
    const HWND handle = HandleOf(popup);
    ASSERT_TRUE(::IsWindow(handle));
    EXPECT_TRUE(::IsWindowVisible(handle));
    EXPECT_EQ(active, ::GetActiveWindow());
    wchar_t name[32] = {};
    ::GetClassNameW(handle, name, 32);
    EXPECT_STREQ(L"CommentPopup", name);
    EXPECT_EQ(static_cast<LONG>(WS_POPUP | WS_DISABLED | WS_BORDER),
              ::GetWindowLongW(handle, GWL_STYLE) & static_cast<LONG>(WS_POPUP | WS_DISABLED | WS_BORDER));
    EXPECT_TRUE(::GetClassLongW(handle, GCL_STYLE) & CS_SAVEBITS);

    RECT r{};
    ::GetWindowRect(handle, &r);
    const auto& layout = static_cast<CommentPopup*>(popup.Get())->GetLayout();
    EXPECT_EQ(layout.frame.right - layout.frame.left, r.right - r.left);
    EXPECT_EQ(layout.frame.bottom - layout.frame.top, r.bottom - r.top);
    EXPECT_EQ(403, r.left);   // the middle of the anchor
    EXPECT_EQ(500, r.bottom); // standing on its top
    EXPECT_GT(r.bottom - r.top, 30);

    IDrevikCommentEx* shown = nullptr;
    EXPECT_EQ(E_INVALIDARG, popup->GetComment(nullptr));
    ASSERT_EQ(S_OK, popup->GetComment(&shown));
    EXPECT_EQ(comment->GetFirstFace(), shown);
    shown->Release();
    EXPECT_EQ(S_OK, popup->Refresh());

    // Releasing the last reference closes it.
    popup.Reset();
    EXPECT_FALSE(::IsWindow(handle));
}

TEST_F(CommentPopupWindow, KeptInsideTheWorkArea)
{
    const RECT work = WorkArea(POINT{600, 500});
    {
        // Near the right edge: moved left to end 10 pixels before it.
        ComRef<ICommentPopupWindow> popup = Show(RECT{work.right - 24, 500, work.right - 17, 507});
        ASSERT_TRUE(popup);
        RECT r{};
        ::GetWindowRect(HandleOf(popup), &r);
        EXPECT_EQ(work.right - 10, r.right);
        EXPECT_LE(r.left, work.right - 20);
    }
    {
        // Near the top: opens below the anchor, by the marker height.
        ComRef<ICommentPopupWindow> popup = Show(RECT{300, work.top + 20, 307, work.top + 27});
        ASSERT_TRUE(popup);
        RECT r{};
        ::GetWindowRect(HandleOf(popup), &r);
        EXPECT_EQ(work.top + 27, r.top);
        EXPECT_EQ(303, r.left);
    }
}

TEST_F(CommentPopupWindow, PaintsTheMarkerWithTheCommentsColour)
{
    ComRef<ICommentPopupWindow> popup = Show(RECT{400, 500, 407, 507});
    ASSERT_TRUE(popup);
    const HWND handle = HandleOf(popup);
    ASSERT_EQ(S_OK, popup->Refresh());
    const auto& layout = static_cast<CommentPopup*>(popup.Get())->GetLayout();
    const OWL::TWindowDCHandle window(::GetDC(handle));
    ASSERT_TRUE(window);
    HDC dc = window.Get();
    const int x = (layout.label.left + layout.label.right) / 2;
    const RECT marker = CommentMarkerRect(x, 3, ::GetDeviceCaps(dc, LOGPIXELSX));
    const COLORREF centre = ::GetPixel(dc, x, (marker.top + marker.bottom) / 2);
    const COLORREF outline = ::GetPixel(dc, x, marker.top);
    const COLORREF background = ::GetPixel(dc, 1, layout.text.bottom);
    EXPECT_EQ(RGB(255, 0, 0), centre);
    EXPECT_EQ(RGB(0, 0, 0), outline);
    EXPECT_EQ(::GetSysColor(COLOR_INFOBK), background);
    TestSupport::SaveWindowShot(handle, L"comment-popup");
}

namespace {

// The ink of a picture's rows from top to bottom (exclusive) between left and right: the
// leftmost and rightmost dark column, or {-1, -1}.
std::pair<int, int> PopupInkColumns(const TestSupport::WindowPicture& picture, int left, int top, int right,
                                    int bottom)
{
    std::pair<int, int> ink{-1, -1};
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            if (GetRValue(picture.Pixel(x, y)) < 100) {
                ink.first = ink.first < 0 ? x : std::min(ink.first, x);
                ink.second = std::max(ink.second, x);
            }
    return ink;
}

} // namespace

TEST_F(CommentPopupWindow, KeepsEachValueWithItsUnitAndTheWholeTextWithinItsLines)
{
    const OWL::TGadgetWindowFont font; // the popup's text font
    // How wide "0.1002 s" is in that font: the least a line holding the unit can show.
    int unitLine = 0;
    {
        TestSupport::WindowPicture reference(300, 40);
        OWL::TCreatedDCHandle dc(::CreateCompatibleDC(nullptr));
        OWL::TSavedDC saved(dc.Get());
        ::SelectObject(dc.Get(), reference.Bitmap());
        ::SelectObject(dc.Get(), font.GetHandle());
        ::PatBlt(dc.Get(), 0, 0, 300, 40, WHITENESS);
        ::TextOutW(dc.Get(), 0, 0, L"0.1002 s", 8);
        ::GdiFlush();
        const auto ink = PopupInkColumns(reference, 0, 0, 300, 40);
        unitLine = ink.second - ink.first;
    }
    ASSERT_GT(unitLine, 20);

    // Marker texts whose plain wrapping left "s" alone, or broke elsewhere.
    const wchar_t* texts[] = {
        L"NX: Peak 12; Height = 98.5621 mV; Duration = 0.1002 s",
        L"NX: Peak 3; Height = 0.0983452 mV; Duration = 0.1002 s",
        L"NX: Peak 1; Height = 98.56 mV; Duration = 0.1002 s",
        // One line by its length, of letters wider than forty average ones: the area widens.
        L"WWW WWW WWW WWW WWW WWW WWW WWW = 0.1 s",
    };
    for (size_t n = 0; n < std::size(texts); ++n) {
        const wchar_t* t = texts[n];
        SCOPED_TRACE(testing::Message() << t);
        KVT::String text(t);
        comment->SetText(text.GetInterface());
        ComRef<ICommentPopupWindow> popup = Show(RECT{400, 500, 407, 507});
        ASSERT_TRUE(popup);
        const HWND handle = HandleOf(popup);
        const RECT area = static_cast<CommentPopup*>(popup.Get())->GetLayout().text;

        // The text as the popup draws it, measured in its font, fits the popup's lines.
        {
            const OWL::TWindowDCHandle dc(::GetDC(handle));
            OWL::TSavedDC saved(dc.Get());
            ::SelectObject(dc.Get(), font.GetHandle());
            const std::wstring drawn = CommentPopupLayout::KeepUnitsWithValues(t);
            RECT measured{0, 0, area.right - area.left, 0};
            ::DrawTextW(dc.Get(), drawn.c_str(), -1, &measured, DT_CALCRECT | DT_WORDBREAK);
            EXPECT_LE(measured.bottom, area.bottom - area.top);
            EXPECT_LE(measured.right, area.right - area.left);
        }

        ASSERT_EQ(S_OK, popup->Refresh());
        const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(handle);
        TestSupport::SaveShot(picture, L"comment-popup-units-" + std::to_wstring(n));
        // The window's client is its picture less the one-pixel border.
        const int left = area.left + 1, right = area.right + 1;
        // The bands of rows with ink in the text area, top to bottom: its lines.
        std::vector<std::pair<int, int>> lines;
        for (int y = area.top + 1; y < picture.Height() - 1; ++y) {
            if (PopupInkColumns(picture, left, y, right, y + 1).first < 0)
                continue;
            if (!lines.empty() && lines.back().second == y - 1)
                lines.back().second = y;
            else
                lines.emplace_back(y, y);
        }
        ASSERT_FALSE(lines.empty());
        EXPECT_LE(lines.back().second, area.bottom + 1) << "within the text area";
        // The last line, where "s" ends the text, carries its value with it.
        const auto last = PopupInkColumns(picture, left, lines.back().first, right, lines.back().second + 1);
        EXPECT_GE(last.second - last.first, unitLine - 1);
    }
}

TEST_F(CommentPopupWindow, WithoutOutPointerThePopupGoesAtOnce)
{
    KVT::String time(L"3 s");
    const CommentDrawInfo info{24, 0, 0, 0, 0, 0};
    const RECT anchor{100, 300, 107, 307};
    ASSERT_EQ(S_OK, comment->ShowCommentPopup(window.Get(), &info, time.GetInterface(), nullptr, 0, &anchor));
    EXPECT_EQ(nullptr, ::FindWindowW(L"CommentPopup", nullptr));
}

TEST_F(CommentPopupWindow, CreatedButHiddenWhileTheHostIsHidden)
{
    HostTests::TheHost().GetApplication().SetVisible(false);
    ComRef<ICommentPopupWindow> popup = Show(RECT{400, 500, 407, 507});
    ASSERT_TRUE(popup);
    EXPECT_TRUE(::IsWindow(HandleOf(popup)));
    EXPECT_FALSE(::IsWindowVisible(HandleOf(popup)));
}

TEST_F(CommentPopupWindow, ShowPopupAtMarkerAnchorsOnTheMarkerRectangle)
{
    ComRef<ICommentPopupWindow> popup;
    KVT::String time(L"1 s");
    const CommentDrawInfo info{24, 200, 600, 700, 0, 0};
    ASSERT_EQ(S_OK, comment->ShowPopupAtMarker(window.Get(), &info, time.GetInterface(), popup.Out(), 0));
    ASSERT_TRUE(popup);
    RECT r{};
    ::GetWindowRect(HandleOf(popup), &r);
    EXPECT_EQ(200, r.left);
    EXPECT_EQ(600, r.bottom);
}

namespace {

std::vector<DWORD> gSleeps;

void RecordSleep(DWORD ms)
{
    gSleeps.push_back(ms);
}

} // namespace

TEST(CommentFlashWindow, FlashesOnlyAVisibleUncoveredSizableWindow)
{
    auto comment = ComRef<TestComment>::Adopt(TestComment::Make());
    const auto previous = DrevikCommentBase::SetFlashSleep(&RecordSleep);
    const CommentDrawInfo info{24, 150, 60, 120, 0, 0};

    PlainWindow sizable(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300);
    ASSERT_TRUE(sizable.Get());
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    ASSERT_TRUE(::GetWindowPlacement(sizable.Get(), &placement));
    ASSERT_EQ(static_cast<UINT>(SW_SHOWNORMAL), placement.showCmd);
    POINT p{info.x, info.topY};
    ::ClientToScreen(sizable.Get(), &p);
    ASSERT_EQ(sizable.Get(), ::WindowFromPoint(p)) << p.x << "," << p.y;
    gSleeps.clear();
    EXPECT_EQ(S_OK, comment->FlashIfVisible(sizable.Get(), &info, 250));
    const std::vector<DWORD> expected{50, 25, 25, 25, 25, 25, 25, 25, 25, 25, 25};
    EXPECT_EQ(expected, gSleeps);

    ::ShowWindow(sizable.Get(), SW_HIDE);
    gSleeps.clear();
    EXPECT_EQ(S_OK, comment->FlashIfVisible(sizable.Get(), &info, 250));
    EXPECT_TRUE(gSleeps.empty());

    // No sizing frame among the window and its ancestors: the flash stops after its pause.
    PlainWindow fixed(WS_POPUP | WS_VISIBLE, 500, 50, 300, 300);
    gSleeps.clear();
    const RECT from{0, 0, 100, 100};
    const RECT to{40, 40, 60, 60};
    EXPECT_EQ(S_OK, comment->FlashEllipse(fixed.Get(), &from, &to, 100));
    EXPECT_EQ(std::vector<DWORD>{50}, gSleeps);

    DrevikCommentBase::SetFlashSleep(previous);
}

TEST(TracePositionProvider, PlacesCommentsInTheViewsRecord)
{
    auto recording = std::make_shared<Host::Recording>();
    recording->channels.push_back({L"Vm", {}});
    for (int r = 0; r < 3; ++r)
        recording->AddRecord(0.001, r).samples[0].assign(1000 + 100 * r, 0.0f);
    auto provider = ComRef<Host::TracePositionProvider>::Adopt(new Host::TracePositionProvider(recording));
    provider->SetView(2, 40);

    auto comment = ComRef<TestComment>::Adopt(TestComment::Make());
    comment->SetTickOffset(5);
    comment->SetPositionProvider(provider.Get());
    LONGLONG position = 0;
    ASSERT_EQ(S_OK, comment->GetTickPosition(&position));
    EXPECT_EQ(MakeHostPosition(2, 5), position);
    ASSERT_EQ(S_OK, comment->GetAbsolutePosition(&position));
    EXPECT_EQ(MakeHostPosition(2, 45), position);
    LONGLONG wide = 0;
    ASSERT_EQ(S_OK, comment->GetWideTick(&wide));
    EXPECT_EQ(1000 + 1100 + 40 + 5, wide);

    // The view moves on; the detached comment stays in record 2.
    comment->SetPositionProvider(nullptr);
    provider->SetView(0, 0);
    ASSERT_EQ(S_OK, comment->GetTickPosition(&position));
    EXPECT_EQ(MakeHostPosition(2, 5), position);
}
