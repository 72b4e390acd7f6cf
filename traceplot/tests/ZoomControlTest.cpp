// The zoom control and the scroll bar below a data pane, on windows of the test display: the
// ratio texts and the menu's ratios, the buttons each set of flags gives and their common size,
// zooming by the buttons and by the drop-down, the show-latest pulse, and the scroll bar handing
// its scroll codes to the pane. The drop-down is driven from WM_ENTERIDLE, which the menu's
// modal loop sends to its owner while it waits for input.
#include "base/tests/support/WindowShot.h"
#include "hostclient/HUXCommands.h"
#include "traceplot/ScrollBarWin.h"
#include "traceplot/ZoomControlWin.h"
#include "traceplot/tests/ControlWindowTestSupport.h"
#include "traceplot/tests/DataPaneTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using ControlWindowTest::Click;
using ControlWindowTest::GadgetIds;
using DrevikDraw::ZoomControlWin;

namespace {

// Cuts blanks at both ends, so "  x10 " loses two characters in front, then one behind, and
// becomes "x10". A text of blanks alone is emptied by the first erase; the second then finds npos,
// which plus 1 wraps to 0, and erases nothing.
std::wstring Trimmed(std::wstring text)
{
    text.erase(0, text.find_first_not_of(L' '));
    text.erase(text.find_last_not_of(L' ') + 1);
    return text;
}

// The zoom control of the test: on WM_ENTERIDLE of its drop-down it reads the menu's items,
// saves a picture and chooses the first item.
class TestZoomControl : public ZoomControlWin
{
public:
    using ZoomControlWin::ZoomControlWin;

    // Runs parallel to `checked`: both grow in the same pass, so one index means the same menu
    // position in each.
    std::vector<std::wstring> items;
    std::vector<bool> checked;
    // Borrowed, and used without a null check, so it must be set before the drop-down opens;
    // CreateZoomControl does this.
    OWL::TWindow* shotParent = nullptr;

protected:
    // Runs inside the menu's modal loop, while the test body is still waiting for that loop to
    // end. The test can therefore look at the results only afterwards, through `items` and
    // `checked`.
    OWL::TResult EvEnterIdle(OWL::TParam1 kind, OWL::TParam2 window)
    {
        // The message comes again each time the menu runs out of input. Without mActed the items
        // would be collected twice and the keys posted twice.
        if (kind != MSGF_MENU || mActed)
            return 0;
        // Set before the work starts, so that an idle message arriving during the capture does not
        // enter the block again.
        mActed = true;
        HMENU menu = GetRatioButton()->GetPopupMenu().GetHandle();
        for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
            // Zeroed so that a failed read gives an empty item instead of stray characters; the 64
            // includes the terminating null.
            wchar_t text[64] = {};
            ::GetMenuStringW(menu, static_cast<UINT>(i), text, 64, MF_BYPOSITION);
            items.push_back(text);
            checked.push_back((::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0);
        }
        // For a menu the second parameter is the handle of the window showing it. If it is zero,
        // the popup is looked up by #32768, the window class the system uses for menus.
        HWND popup = window ? reinterpret_cast<HWND>(window) : ::FindWindowW(L"#32768", nullptr);
        // The picture has to come before the keys, since Return closes the menu.
        TestSupport::SaveShot(TestSupport::CaptureWindows({shotParent->GetHandle(), popup}),
                              L"zoom-control-menu");
        ::SetCursorPos(2, 2);
        // The keys are posted, not sent, because the modal loop takes them from the queue once
        // this handler has returned. The cursor was moved away first so that it does not highlight
        // an item itself; with nothing highlighted, Down goes to the first item and Return chooses
        // it.
        for (UINT key : {VK_DOWN, VK_RETURN})
            ::PostMessageW(popup, WM_KEYDOWN, key, 1);
        return 0;
    }

private:
    // Not reset anywhere, so one control object drives one drop-down only.
    bool mActed = false;

    DECLARE_RESPONSE_TABLE(TestZoomControl);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TestZoomControl, ZoomControlWin)
    EV_MESSAGE(WM_ENTERIDLE, EvEnterIdle),
END_RESPONSE_TABLE;
// clang-format on

// A pane whose window makes the real scroll bar and zoom control on the host window, and which
// records the zoom commands and scroll codes it gets.
class ControlledPane : public DataPaneTest::RecordingDataPane
{
public:
    // The host is kept by reference and must outlive the pane. The flags wait in mFlags until the
    // base class asks for the zoom control.
    ControlledPane(IUnknown* source, OWL::TWindow& host, uint32_t flags)
        : RecordingDataPane(source), mHost(host), mFlags(flags)
    {
    }

    // Pairs of kind and command; the value passed with them is not recorded.
    std::vector<std::pair<int, int>> zoomCommands;
    std::vector<int> scrollCodes;
    // One list for three different operations, so that a test can also check the order in which
    // they arrived.
    std::vector<std::string> calls;
    // The tests' actions are numbered from 1, so 0 matches none of them and leaves them all
    // enabled.
    int disabledAction = 0;
    // Like `bar`, a borrowed pointer: the object itself was moved to the caller of the Create
    // function. It is usable only while that owner keeps the control.
    TestZoomControl* zoom = nullptr;
    DrevikDraw::ScrollBarWin* bar = nullptr;

    void CreateScrollBar(std::unique_ptr<DrevikDraw::ScrollBar>& made, DataPane* pane) override
    {
        auto window = std::make_unique<DrevikDraw::ScrollBarWin>(&mHost, pane);
        window->Create();
        // Taken before the move, which leaves `window` empty.
        bar = window.get();
        made = std::move(window);
    }
    void CreateZoomControl(std::unique_ptr<DrevikDraw::ZoomControl>& made, DataPane* pane,
                           LONG options) override
    {
        // The flags of the test go in here, beside the options the pane passes.
        auto window = std::make_unique<TestZoomControl>(&mHost, pane, options, mFlags);
        window->shotParent = &mHost;
        window->Create();
        zoom = window.get();
        made = std::move(window);
    }
    void OnZoomCommand(int kind, int command, LONG value) override
    {
        zoomCommands.emplace_back(kind, command);
        // Passed on after recording, so that the scale really changes and the test can check the
        // result as well as the call.
        RecordingDataPane::OnZoomCommand(kind, command, value);
    }
    bool IsWindowEnabled(int action) override { return action != disabledAction; }
    void ShowLatest(LONG a, LONG b, LONG value) override
    {
        calls.push_back("latest");
        RecordingDataPane::ShowLatest(a, b, value);
    }
    HRESULT AutoScaleHorizontally(LONG, LONG, LONG) override
    {
        calls.push_back("autoscale");
        // Does not go on to the base class: only the arrival of the call is of interest, and no
        // scale changes.
        return E_NOTIMPL;
    }
    void OnFollowChanged(bool follow, bool notify, LONG value) override
    {
        // The first digit is follow and the second notify, so "follow:10" would mean following
        // without notifying.
        calls.push_back(std::string("follow:") + (follow ? "1" : "0") + (notify ? "1" : "0"));
        RecordingDataPane::OnFollowChanged(follow, notify, value);
    }
    void ScrollBy(int code, double multiplier) override
    {
        scrollCodes.push_back(code);
        RecordingDataPane::ScrollBy(code, multiplier);
    }

private:
    OWL::TWindow& mHost;
    uint32_t mFlags;
};

// The members are destroyed in reverse order, so the pane goes before the source, file and host it
// was built on.
struct ZoomFixture : ::testing::Test
{
    ControlWindowTest::THostWindow host{20, 20, 520, 220};
    ComRef<Host::DataFile> file = DataPaneTest::TwoRecordFile();
    ComRef<IPaneDataSource> source = file->CreatePaneDataSource();
    std::unique_ptr<ControlledPane> pane;

    // EXPECT instead of ASSERT, because a fatal assertion returns from the function, which a
    // constructor does not allow.
    ZoomFixture() { EXPECT_TRUE(host.Create()); }
    ~ZoomFixture() override
    {
        // Destroyed by hand, ahead of the pump, so that messages left over from the controls are
        // handled while the host window still exists.
        pane.reset();
        ::SetCursorPos(2, 2);
        ControlWindowTest::Pump();
    }

    // A pane 502 pixels wide (500 in view) with its controls in the row below.
    ControlledPane& MakePane(uint32_t flags)
    {
        // A second call replaces the pane, and the old one is destroyed only after the new one is
        // constructed. Pointers and references taken from the earlier pane are then no longer
        // valid.
        pane = std::make_unique<ControlledPane>(source.Get(), host, flags);
        EXPECT_EQ(pane->AttachWindow(host.GetHandle(), host.GetHandle()), S_OK);
        pane->SetBounds(OWL::TRect(0, 0, 502, 200));
        pane->SetSize(OWL::TSize(502, 170)); // as the data window's WM_SIZE does
        // Lets posted messages run before a test reads positions and texts.
        ControlWindowTest::Pump();
        return *pane;
    }
};

} // namespace

TEST(ZoomControlText, FormatsRatiosAndTheMenuCommandsGiveTheMenusRatios)
{
    // Neither parent nor pane: formatting and the command table work without a window.
    ZoomControlWin zoom(nullptr, nullptr, 0, 0);
    const struct
    {
        // A ratio below one is shown by its inverse, 1/10 as x10, and a zero numerator has none,
        // hence x?. The pair 999999/1000 is 999.999: still under a thousand, so it gets no k, but
        // rounded to a few digits it comes out as 1e+03.
        KVTRationalImp::rational ratio;
        const wchar_t* text;
    } cases[] = {
        {{1, 10}, L"x10"},
        {{1, 5}, L"x5"},
        {{1, 1}, L"1:1"},
        {{2, 1}, L"2:1"},
        {{999999, 1000}, L"1e+03:1"},
        {{1000, 1}, L"1k:1"},
        {{2500, 1}, L"2.5k:1"},
        {{500000, 1}, L"500k:1"},
        {{0, 1}, L"x?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zoom.FormatRatio(c.ratio).ToWString(), c.text) << c.text;

    // Each command's ratio, formatted, is its item's text in the module's menu.
    const OWL::TMenu menu(::LoadMenuW(GetThisModuleInstance(), L"XCOMPRESSEXPAND"), OWL::AutoDelete);
    // Command ids form a half-open range. The count must agree with the menu before the loop walks
    // the ids one by one.
    ASSERT_EQ(menu.GetMenuItemCount(), ZoomControlWin::kEndRatioCommand - ZoomControlWin::kFirstRatioCommand);
    for (int id = ZoomControlWin::kFirstRatioCommand; id < ZoomControlWin::kEndRatioCommand; ++id) {
        wchar_t text[32] = {};
        // A length of 0 means that the menu has no item with this id, or an empty one.
        ASSERT_GT(::GetMenuStringW(menu, static_cast<UINT>(id), text, 32, MF_BYCOMMAND), 0) << id;
        EXPECT_EQ(zoom.FormatRatio(zoom.RatioForCommand(id)).ToWString(), Trimmed(text)) << id;
    }
    // The loop above compares rounded texts, so these lines pin exact fractions at the first,
    // third and last of the menu's 21 commands.
    EXPECT_EQ(zoom.RatioForCommand(1130), KVTRationalImp::rational(1, 10));
    EXPECT_EQ(zoom.RatioForCommand(1132), KVTRationalImp::rational(1, 2));
    EXPECT_EQ(zoom.RatioForCommand(1150), KVTRationalImp::rational(500000, 1));
    // Compared untrimmed: the blanks in front are part of the expected text.
    EXPECT_EQ(zoom.GetRatioButton()->GetText(), L"     x10") << "the first item's text until a ratio is set";
}

TEST_F(ZoomFixture, TheFlagsChooseTheButtonsAndAllHaveTheSizeOfTheWidestRatio)
{
    const struct
    {
        uint32_t flags;
        // Expected from left to right. The highest flag bit puts 2149 in front, the other adds
        // 213, and with both set 2149 comes first.
        std::vector<int> ids;
        const wchar_t* shot;
    } cases[] = {
        {0, {109, 214, 103}, L"zoom-control-flags-0"},
        {0x80000000u, {2149, 109, 214, 103}, nullptr},
        {0x20000000u, {213, 109, 214, 103}, nullptr},
        {0xA0000000u, {2149, 213, 109, 214, 103}, L"zoom-control-flags-a0000000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        ControlledPane& p = MakePane(c.flags);
        ZoomControlWin& zoom = *p.zoom;
        // The ids are compared in order, so a button in the wrong place fails as well as a missing
        // one.
        EXPECT_EQ(GadgetIds(zoom), c.ids);
        EXPECT_EQ(zoom.GetStyle() & WS_BORDER, 0u);
        wchar_t className[32] = {};
        ::GetClassNameW(zoom.GetHandle(), className, 32);
        EXPECT_STREQ(className, L"UxGadgetWindow");

        // Measured at " 5000:1 " in the window's font.
        const OWL::TRect ratio = zoom.GetRatioButton()->GetBounds();
        HDC dc = ::GetDC(zoom.GetHandle());
        // The old font is kept and selected back before the DC is released, as GDI requires.
        HGDIOBJ old = ::SelectObject(dc, zoom.GetFont().GetHandle());
        SIZE widest{};
        ::GetTextExtentPoint32W(dc, L" 5000:1 ", 8, &widest);
        ::SelectObject(dc, old);
        ::ReleaseDC(zoom.GetHandle(), dc);
        EXPECT_GE(ratio.Width(), widest.cx);
        // Leaves room for a margin of less than 20 pixels, without fixing its exact size.
        EXPECT_LT(ratio.Width(), widest.cx + 20);
        int x = 0;
        // Each button must begin where the one before ended. With a width of 60, three buttons
        // would start at 0, 60 and 120, and x would end at 180, the width the control must then
        // ask for.
        for (const OWL::TGadget* gadget : zoom.GetGadgets()) {
            EXPECT_EQ(gadget->GetBounds(), OWL::TRect(x, 0, x + ratio.Width(), ratio.Height()))
                << gadget->GetId();
            x += ratio.Width();
        }
        OWL::TSize wanted;
        zoom.GetDesiredSize(wanted);
        EXPECT_EQ(wanted, OWL::TSize(x, ratio.Height()));
        // The pane put it at the right end of the row below its data, the scroll bar beside it.
        const OWL::TRect placed = zoom.GetWindowRect();
        const OWL::TRect bar = p.bar->GetWindowRect();
        EXPECT_EQ(placed.Width(), x);
        EXPECT_EQ(bar.right, placed.left);
        EXPECT_EQ(bar.top, placed.top);
        EXPECT_EQ(zoom.GetRatioButton()->GetText(), L"10:1") << "the pane shows its scale";
        if (c.shot)
            TestSupport::SaveWindowShot(zoom.GetHandle(), c.shot);
    }
}

TEST_F(ZoomFixture, AnEmptyRectangleHidesTheControlAndAnotherShowsIt)
{
    ZoomControlWin& zoom = *MakePane(0).zoom;
    EXPECT_TRUE(zoom.IsWindowVisible());
    // Left equals right, so the rectangle is empty although it has a height.
    EXPECT_TRUE(zoom.SetBounds(OWL::TRect(10, 10, 10, 30)));
    EXPECT_FALSE(zoom.IsWindowVisible());
    EXPECT_TRUE(zoom.SetBounds(OWL::TRect(10, 10, 90, 30)));
    EXPECT_TRUE(zoom.IsWindowVisible());
    EXPECT_EQ(zoom.GetWindowRect().Width(), 80);

    EXPECT_TRUE(zoom.Enable(false));
    EXPECT_FALSE(zoom.IsEnabled());
    EXPECT_TRUE(zoom.ApplyEnabled(true));
    EXPECT_TRUE(zoom.QueryEnabled());
    // Create is not called for this one, so there is no window to enable and the call reports
    // failure.
    ZoomControlWin unmade(nullptr, nullptr, 0, 0);
    EXPECT_FALSE(unmade.Enable(true)) << "no window yet";
}

TEST_F(ZoomFixture, CompressAndExpandChangeThePanesScaleAndTheRatioShown)
{
    ControlledPane& p = MakePane(0);
    ZoomControlWin& zoom = *p.zoom;
    const KVTRationalImp::rational start = p.GetScale();
    Click(zoom, *zoom.GetExpandButton());
    const KVTRationalImp::rational expanded = p.GetScale();
    // Compares two fractions exactly by cross-multiplying, which holds for positive denominators:
    // 5/1 is less than 10/1 because 5*1 < 10*1.
    EXPECT_LT(expanded.GetNumerator() * start.GetDenominator(),
              start.GetNumerator() * expanded.GetDenominator())
        << "fewer ticks per pixel";
    EXPECT_EQ(zoom.GetRatioButton()->GetText(), zoom.FormatRatio(expanded).ToWString());
    // Clicked twice, because the first click only works against the expand before it; the second
    // has to carry the scale past the start.
    Click(zoom, *zoom.GetCompressButton());
    Click(zoom, *zoom.GetCompressButton());
    const KVTRationalImp::rational compressed = p.GetScale();
    EXPECT_GT(compressed.GetNumerator() * start.GetDenominator(),
              start.GetNumerator() * compressed.GetDenominator());
    EXPECT_EQ(zoom.GetRatioButton()->GetText(), zoom.FormatRatio(compressed).ToWString());
    // The two buttons change the scale without going through OnZoomCommand, unlike the drop-down.
    EXPECT_TRUE(p.zoomCommands.empty());
}

TEST_F(ZoomFixture, ChoosingX10InTheDropDownReachesThePaneAsAZoomCommand)
{
    ControlledPane& p = MakePane(0);
    TestZoomControl& zoom = *p.zoom;
    // Gives the check mark a known place, and makes sure that choosing x10 is a real change.
    p.SetScale({20, 1}, nullptr, true);
    const POINT centre{
        (zoom.GetRatioButton()->GetBounds().left + zoom.GetRatioButton()->GetBounds().right) / 2, 5};
    zoom.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(centre.x, centre.y));
    zoom.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(centre.x, centre.y));
    ControlWindowTest::Pump();

    // ASSERT, since the lines below index the list directly and would read past the end of a
    // shorter one.
    ASSERT_EQ(zoom.items.size(), 21u) << "the menu opened";
    EXPECT_EQ(zoom.items.front(), L"x10");
    EXPECT_EQ(zoom.items[3], L"1:1");
    EXPECT_EQ(zoom.items[12], L"1k:1");
    EXPECT_EQ(zoom.items.back(), L"500k:1");
    EXPECT_EQ(std::count(zoom.checked.begin(), zoom.checked.end(), true), 1);
    // Position 7 is four places after 1:1 at position 3: 2:1, 5:1, 10:1, 20:1.
    EXPECT_TRUE(zoom.checked[7]) << "20:1 is the current ratio";
    EXPECT_EQ(p.zoomCommands, (std::vector<std::pair<int, int>>{{1, 1130}}));
    EXPECT_EQ(p.GetScale(), KVTRationalImp::rational(1, 10));
    EXPECT_EQ(zoom.GetRatioButton()->GetText(), L"x10");
}

TEST_F(ZoomFixture, TheShowLatestButtonPulsesWhileSamplingWithoutFollowing)
{
    ControlledPane& p = MakePane(DrevikDraw::kZoomShowLatest);
    UxSizableButtonGadget& latest = *p.zoom->GetShowLatestButton();
    EXPECT_EQ(latest.GetAttentionMode(), 0);

    // The pulse needs both conditions, sampling on and following off. The test goes on to take
    // away first one and then the other.
    p.SetSampling(true);
    p.SetFollowLatest(false, false, 0);
    EXPECT_EQ(latest.GetAttentionMode(), 3);
    EXPECT_TRUE(latest.IsRunning());

    // The same state again leaves the running pulse alone: a stopped timer stays stopped.
    latest.Stop();
    // Stop ended the timer but left the mode at 3, so a needless restart would show up in
    // IsRunning.
    p.SetFollowLatest(false, false, 0);
    p.zoom->SetSamplingIndicator(false);
    EXPECT_FALSE(latest.IsRunning()) << "the timer was started again";
    EXPECT_EQ(latest.GetAttentionMode(), 3);

    p.SetFollowLatest(true, false, 0);
    EXPECT_EQ(latest.GetAttentionMode(), 0);
    EXPECT_FALSE(latest.IsRunning());

    p.SetSampling(false);
    p.SetFollowLatest(false, false, 0);
    EXPECT_EQ(latest.GetAttentionMode(), 0) << "no pulse without sampling";
}

TEST_F(ZoomFixture, TooltipsComeFromTheEnablersAndAPressHidesThem)
{
    ControlledPane& p = MakePane(0xA0000000u);
    ZoomControlWin& zoom = *p.zoom;
    // One tool for each of the five buttons these flags give.
    EXPECT_EQ(::SendMessageW(zoom.GetTooltip(), TTM_GETTOOLCOUNT, 0, 0), 5);
    EXPECT_EQ(ControlWindowTest::TipOf(zoom, 103), L"Expand horizontal scaling");
    EXPECT_EQ(ControlWindowTest::TipOf(zoom, 109), L"Compress horizontal scaling");
    EXPECT_EQ(ControlWindowTest::TipOf(zoom, 214), L"Set horizontal scaling");
    EXPECT_EQ(ControlWindowTest::TipOf(zoom, 2149), L"Show latest data");
    EXPECT_EQ(ControlWindowTest::TipOf(zoom, 213), L"Auto-scale horizontally to fit all traces in overlay");
    zoom.SetAutoScaleTooltip(KVT::String(L"Fit"));
    EXPECT_EQ(ControlWindowTest::TipOf(zoom, 213), L"Fit");
    EXPECT_EQ(zoom.GetRatioButton()->GetText(), L"10:1") << "the tooltip text does not replace the ratio";

    // Attached just before the press, so it holds only what the press and release cause.
    ControlWindowTest::ActivationLog log(zoom.GetTooltip());
    const OWL::TRect b = zoom.GetAutoScaleButton()->GetBounds();
    zoom.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(b.left + 4, b.top + 4));
    // The press switches the tooltip off and at once on again, which hides a tip that is showing;
    // the release adds one more activation.
    EXPECT_EQ(log.states, (std::vector<int>{0, 1}));
    zoom.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(b.left + 4, b.top + 4));
    EXPECT_EQ(log.states, (std::vector<int>{0, 1, 1}));
}

TEST_F(ZoomFixture, TheScrollBarShowsThePanesRangeAndHandsItsCodesToThePane)
{
    ControlledPane& p = MakePane(0);
    // At half a tick per pixel, 600 pixels are 300 ticks of recording.
    p.SetScale({1, 2}, nullptr, true); // 600 pixels of recording, 500 in view
    p.UpdateScrollBar();
    DrevikDraw::ScrollBarWin& bar = *p.bar;
    SCROLLINFO info{sizeof(info), SIF_ALL};
    ::GetScrollInfo(bar.GetHandle(), SB_CTL, &info);
    EXPECT_TRUE(bar.IsEnabled());
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 600);
    EXPECT_EQ(info.nPage, 500u);
    // The bar counts from the left edge of the view, the pane from the right, and the view width
    // of 500 lies between them.
    EXPECT_EQ(info.nPos, static_cast<int>(p.GetRightEdge() - 500));
    // Whole-number division at each step: 2500 / 8 gives 312 for a page, and 312 / 16 gives 19 for
    // a line.
    EXPECT_EQ(bar.GetPageMagnitude(), 5 * 500 / 8);
    EXPECT_EQ(bar.GetLineMagnitude(), 5 * 500 / 8 / 16);

    // The parent hands WM_HSCROLL to the bar's object, which hands the code to the pane.
    const LONGLONG edge = p.GetRightEdge();
    // Windows sends a scroll bar control's messages to its parent, with the bar's handle in the
    // last parameter.
    host.SendMessage(WM_HSCROLL, SB_LINELEFT, reinterpret_cast<LPARAM>(bar.GetHandle()));
    EXPECT_EQ(p.scrollCodes, std::vector<int>{SB_LINELEFT});
    EXPECT_EQ(p.GetRightEdge(), edge - bar.GetLineMagnitude());
    EXPECT_EQ(::GetScrollPos(bar.GetHandle(), SB_CTL), static_cast<int>(p.GetRightEdge() - 500));
    host.SendMessage(WM_HSCROLL, SB_LEFT, reinterpret_cast<LPARAM>(bar.GetHandle()));
    // The far left: a right edge of 500 puts the left edge at 0.
    EXPECT_EQ(p.GetRightEdge(), 500);
    EXPECT_EQ(::GetScrollPos(bar.GetHandle(), SB_CTL), 0);
    TestSupport::SaveWindowShot(host.GetHandle(), L"zoom-control-with-scroll-bar");

    // A recording that fits disables the bar.
    p.SetScale({10, 1}, nullptr, true);
    p.UpdateScrollBar();
    EXPECT_FALSE(bar.IsEnabled());
}

TEST_F(ZoomFixture, EachButtonReachesItsPaneOperationAndThePaneDecidesWhichAreEnabled)
{
    ControlledPane& p = MakePane(0xA0000000u);
    ZoomControlWin& zoom = *p.zoom;
    Click(zoom, *zoom.GetShowLatestButton());
    Click(zoom, *zoom.GetAutoScaleButton());
    // Sent as a command instead of a click. Both digits of the expected "follow:11" are 1, as the
    // toggle turns following on and asks for notification.
    zoom.SendMessage(WM_COMMAND, ZoomControlWin::kToggleScrollId, 0);
    EXPECT_EQ(p.calls, (std::vector<std::string>{"latest", "autoscale", "follow:11"}));
    EXPECT_EQ(ControlWindowTest::TipOf(zoom, ZoomControlWin::kToggleScrollId),
              L"Toggle scroll while sampling on/off");

    // Action numbers: 1 expand, 2 compress, 3 ratio, 4 auto-scale, 5 show latest.
    const struct
    {
        int action;
        UxSizableButtonGadget* button;
    } cases[] = {{1, zoom.GetExpandButton()},
                 {2, zoom.GetCompressButton()},
                 {3, zoom.GetRatioButton()},
                 {4, zoom.GetAutoScaleButton()},
                 {5, zoom.GetShowLatestButton()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        p.disabledAction = c.action;
        // Makes the control ask the pane again which actions are enabled.
        zoom.IdleAction(0);
        // Checks every button each time, so one left disabled from the round before is noticed
        // too.
        for (const auto& other : cases)
            EXPECT_EQ(other.button->GetEnabled(), other.action != c.action) << other.action;
    }
}
