// Themed gadget windows, their sizable button gadgets, the window-less timer and the menu
// gadgets on windows of the test display. Menus are driven from WM_ENTERIDLE, which the menu's
// modal loop sends to the owner while it waits for input; nothing waits on a clock.
#include "base/tests/support/WindowShot.h"
#include "controls/LowPriorityTimer.h"
#include "controls/UxButtonMenuGadget.h"
#include "controls/UxNoEraseGadgetWindow.h"
#include "controls/UxSizableButtonGadget.h"
#include "controls/UxSizableButtonGadgetEnabler.h"
#include "controls/tests/BalloonTestSupport.h"
#include "controls/tests/ControlsTestResources.h"
#include "platform/owl/CommandEnabler.h"
#include "platform/owl/SavedDC.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The owner's response table has enablers for kZoomOut and kFollow but none for kZoomIn, so that
// one gadget shows what happens when nobody answers.
constexpr int kZoomIn = 3101;
constexpr int kZoomOut = 3102;
constexpr int kFollow = 3103;
constexpr UINT kFit = 3201;
constexpr UINT kTwice = 3202;

// What the owner does once an open menu waits for input.
enum class TMenuAction { End, ChooseSecond, ClickGadget };

// The window that holds the gadget window: it answers the gadgets' command states, receives
// the menus' commands and drives their menus.
class TGadgetOwner : public BalloonTests::THostWindow
{
public:
    TGadgetOwner() : THostWindow(100, 100, 300, 120) {}

    // CeZoomOut and CeFollow read these two during a command-enabling pass. Changing them does
    // nothing to the gadgets until the next pass runs.
    bool zoomOutEnabled = true;
    int followCheck = OWL::TCommandEnabler::Unchecked;
    // Ids in the order they arrive. The tests compare the whole vector, so a command that comes
    // twice fails them as well.
    std::vector<UINT> commands;
    int menusOpened = 0;
    TMenuAction action = TMenuAction::End;
    // Screen coordinates, taken while the menu is open because its window is gone by the time the
    // test can look.
    OWL::TRect menuRect;
    // A screen position read only by ClickGadget; it has to be set before the menu opens.
    POINT clickAt{};
    const wchar_t* shotName = nullptr;

protected:
    OWL::TResult EvCommand(UINT id, HWND hWndCtl, UINT notifyCode) override
    {
        commands.push_back(id);
        return TWindow::EvCommand(id, hWndCtl, notifyCode);
    }
    void CeZoomOut(OWL::TCommandEnabler& ce) { ce.Enable(zoomOutEnabled); }
    void CeFollow(OWL::TCommandEnabler& ce)
    {
        ce.Enable(true);
        ce.SetCheck(followCheck);
    }
    // Arms EvEnterIdle again for the menu about to open, so that a second menu in the same test is
    // answered too.
    void EvInitMenuPopup(HMENU, UINT, bool)
    {
        ++menusOpened;
        mActed = false;
    }
    // Plays the user's part while a menu's modal loop holds the thread and the test's own code
    // cannot run. Idle messages that do not come from a menu go on to TWindow, whose handling the
    // modal loop test relies on.
    OWL::TResult EvEnterIdle(OWL::TParam1 kind, OWL::TParam2 window)
    {
        if (kind != MSGF_MENU)
            return TWindow::EvEnterIdle(kind, window);
        // The loop can go idle repeatedly for one menu. Acting each time would post the keys or
        // the click again.
        if (mActed)
            return 0;
        mActed = true;
        // The message carries the menu's window. Should it be null, the window is looked up by
        // #32768, the system's class for menus.
        HWND menu = window ? reinterpret_cast<HWND>(window) : ::FindWindowW(L"#32768", nullptr);
        ::GetWindowRect(menu, &menuRect);
        // The picture comes before the action, which closes the menu.
        if (shotName)
            TestSupport::SaveShot(TestSupport::CaptureWindows({GetHandle(), menu}), shotName);
        switch (action) {
        case TMenuAction::End:
            ::SetCursorPos(2, 2);
            ::EndMenu();
            break;
        case TMenuAction::ChooseSecond:
            ::SetCursorPos(2, 2);
            // The first Down selects the first item, the second Down the second, and Return
            // chooses it. The keys are posted, not sent, so that the menu's own loop fetches them
            // after this handler returns. The pointer was moved away first so that hovering cannot
            // change the selection.
            for (UINT key : {VK_DOWN, VK_DOWN, VK_RETURN})
                ::PostMessageW(menu, WM_KEYDOWN, key, 1);
            break;
        case TMenuAction::ClickGadget: {
            ::SetCursorPos(clickAt.x, clickAt.y);
            // A button message carries client coordinates of the window that receives it, so the
            // window under the point is found first and the point converted for it. The menu opens
            // below the gadget and leaves the gadget's centre uncovered.
            HWND under = ::WindowFromPoint(clickAt);
            POINT client = clickAt;
            ::ScreenToClient(under, &client);
            ::PostMessageW(under, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
            action = TMenuAction::End; // should the click open the menu again, it ends there
            break;
        }
        }
        return 0;
    }

private:
    bool mActed = false;

    DECLARE_RESPONSE_TABLE(TGadgetOwner);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TGadgetOwner, BalloonTests::THostWindow)
    EV_COMMAND_ENABLE(kZoomOut, CeZoomOut),
    EV_COMMAND_ENABLE(kFollow, CeFollow),
    EV_WM_INITMENUPOPUP,
    EV_MESSAGE(WM_ENTERIDLE, EvEnterIdle),
END_RESPONSE_TABLE;
// clang-format on

UxSizableButtonGadget* BandsGadget(int id, OWL::TButtonGadget::TType type = OWL::TButtonGadget::Command)
{
    // The caller gets a bare pointer and normally hands it to Insert; the gadget window then owns
    // the gadget and deletes it.
    return new UxSizableButtonGadget(id, OWL::TResId(IDR_GLYPH_BANDS), type, OWL::TSize(16, 16));
}

// The centre of the gadget on the screen.
POINT ScreenCentre(const OWL::TGadget& gadget)
{
    // Bounds are in client coordinates of the gadget window: 20 to 40 across and 0 to 20 down give
    // (30, 10). The window must exist by now, or there is nothing to convert from.
    const OWL::TRect& b = gadget.GetBounds();
    POINT p{(b.left + b.right) / 2, (b.top + b.bottom) / 2};
    ::ClientToScreen(gadget.GetGadgetWindow()->GetHandle(), &p);
    return p;
}

// Lets messages through until the condition holds; false when it did not within many rounds
// of waiting for input (the test's time limit stops a hang).
template <class Condition> bool PumpUntil(Condition condition)
{
    // Each wait ends at the first input or after 50 ms, so 400 rounds wait 20 s at most. The
    // condition is tested once more after the loop because the last pump may have fulfilled it.
    for (int round = 0; round < 400 && !condition(); ++round) {
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        BalloonTests::Pump();
    }
    return condition();
}

class GadgetWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        // The parent window owns its children, so the fixture never deletes the bar.
        bar = new KVTControls::UxBorderlessGadgetWindow(&owner);
        bar->Attr.W = 200; // the height shrink-wraps
        zoomIn = BandsGadget(kZoomIn);
        zoomOut = BandsGadget(kZoomOut);
        follow = BandsGadget(kFollow, OWL::TButtonGadget::NonExclusive);
        // The order of insertion is the order from left to right, which the expected bounds below
        // depend on.
        bar->Insert(*zoomIn);
        bar->Insert(*zoomOut);
        bar->Insert(*follow);
        // The gadgets are in place before the windows are made, so that the bar's first layout
        // already counts them when it finds its height.
        ASSERT_TRUE(owner.Create());
        // SWP_NOSIZE makes the system ignore the 200 and the 0, so the move leaves the
        // shrink-wrapped height alone.
        bar->SetWindowPos(nullptr, 10, 10, 200, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        owner.ShowWindow(SW_SHOW);
        ::SetCursorPos(2, 2);
        // Handles the messages left over from showing the window and moving the pointer, so that
        // they do not arrive in the middle of a test.
        BalloonTests::Pump();
    }
    // Mouse capture and the pointer's position outlive a fixture. A test that stops between button
    // down and button up would otherwise disturb the next one.
    void TearDown() override
    {
        ::ReleaseCapture();
        ::SetCursorPos(2, 2);
        BalloonTests::Pump();
    }

    TGadgetOwner owner;
    KVTControls::UxBorderlessGadgetWindow* bar = nullptr;
    UxSizableButtonGadget* zoomIn = nullptr;
    UxSizableButtonGadget* zoomOut = nullptr;
    UxSizableButtonGadget* follow = nullptr;
};

TEST_F(GadgetWindow, IsABorderlessChildThatTilesItsGadgetsAndOpensTheButtonTheme)
{
    EXPECT_EQ(bar->GetStyle() & (WS_BORDER | WS_CHILD), static_cast<DWORD>(WS_CHILD));
    wchar_t className[64] = {};
    ::GetClassNameW(bar->GetHandle(), className, 64);
    EXPECT_STREQ(className, L"UxGadgetWindow");
    EXPECT_NE(bar->GetTheme(), nullptr);
    EXPECT_NE(zoomIn->GetTheme(), nullptr) << "opened when the window was made";
    // 16 pixels of glyph and 4 of borders and margins make 20, the 96 DPI figure of the layout
    // tests.
    EXPECT_EQ(zoomIn->GetBounds(), OWL::TRect(0, 0, 20, 20));
    EXPECT_EQ(zoomOut->GetBounds(), OWL::TRect(20, 0, 40, 20));
    EXPECT_EQ(bar->GetClientRect().Height(), 20) << "the height shrink-wraps";
    EXPECT_STREQ(zoomIn->GetGadgetClassName(), L"UxSizableButtonGadget");
}

TEST_F(GadgetWindow, TheMouseMakesAGadgetHotAtOnceAndLeavingTheWindowClearsIt)
{
    const POINT centre = ScreenCentre(*zoomOut);
    ::SetCursorPos(centre.x, centre.y);
    POINT client = centre;
    ::ScreenToClient(bar->GetHandle(), &client);
    // The message is sent so that the gadget reacts before the next line. The real pointer has to
    // be there as well, because the system reports leaving by the pointer's true position.
    bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
    EXPECT_NE(zoomOut->GetMouseState() & UxSizableButtonGadget::kMouseHot, 0u) << "hot at the first move";
    EXPECT_EQ(zoomIn->GetMouseState() & UxSizableButtonGadget::kMouseHot, 0u);
    EXPECT_TRUE(bar->IsTrackingMouse());
    EXPECT_EQ(bar->GetGadgetAtMouse(), zoomOut);
    const TestSupport::WindowPicture hot = TestSupport::CaptureWindow(bar->GetHandle());
    TestSupport::SaveShot(hot, L"gadget-window-hot");
    const OWL::TRect& h = zoomOut->GetBounds();
    const OWL::TRect& plain = zoomIn->GetBounds();
    int different = 0;
    // Both gadgets show the same glyph at the same size, so pixels that differ at the same offset
    // come from the hot state. More than 20 of the 400 must differ.
    for (int y = 0; y < h.Height(); ++y)
        for (int x = 0; x < h.Width(); ++x)
            different += hot.Pixel(h.left + x, h.top + y) != hot.Pixel(plain.left + x, plain.top + y);
    EXPECT_GT(different, 20) << "the hot gadget is painted in the theme's hot state";

    // Out of the window: the system tells the window, which tells the gadget.
    ::SetCursorPos(2, 2);
    EXPECT_TRUE(
        PumpUntil([&] { return (zoomOut->GetMouseState() & UxSizableButtonGadget::kMouseHot) == 0; }));
    EXPECT_FALSE(bar->IsTrackingMouse());
    EXPECT_EQ(bar->GetGadgetAtMouse(), nullptr);
}

TEST_F(GadgetWindow, CommandEnableSetsTheEnabledAndCheckStatesFromTheOwner)
{
    owner.zoomOutEnabled = false;
    owner.followCheck = OWL::TCommandEnabler::Checked;
    bar->IdleAction(0);
    EXPECT_TRUE(zoomIn->GetEnabled()) << "nobody answers for it: unchanged";
    EXPECT_FALSE(zoomOut->GetEnabled());
    EXPECT_EQ(follow->GetButtonState(), OWL::TButtonGadget::Down);

    // The flag covers the check alone: the same gadget stays Down although the owner now answers
    // Unchecked, while enabling goes on as before for zoomOut.
    follow->SetIgnoreCommandEnableSetCheck(true);
    owner.followCheck = OWL::TCommandEnabler::Unchecked;
    owner.zoomOutEnabled = true;
    OWL::TGadgetWindow::IdleActionAll(0);
    EXPECT_EQ(follow->GetButtonState(), OWL::TButtonGadget::Down) << "checks ignored";
    EXPECT_TRUE(zoomOut->GetEnabled());
}

TEST_F(GadgetWindow, AModalLoopGoingIdleRunsTheCommandEnabling)
{
    owner.zoomOutEnabled = false;
    // A dialog's idle message is not MSGF_MENU, so the owner's handler passes it to TWindow, and
    // the command enabling runs from there without a call to IdleAction.
    owner.SendMessage(WM_ENTERIDLE, MSGF_DIALOGBOX, 0);
    EXPECT_FALSE(zoomOut->GetEnabled());
    owner.zoomOutEnabled = true;
    owner.SendMessage(WM_ENTERIDLE, MSGF_DIALOGBOX, 0);
    EXPECT_TRUE(zoomOut->GetEnabled());
}

TEST_F(GadgetWindow, TheEnablersTextReplacesAShownTextUnlessTheGadgetKeepsIt)
{
    // These gadgets live on the stack and are never inserted: a window would delete them a second
    // time.
    UxSizableButtonGadget shows(1, OWL::TResId(IDR_GLYPH_BANDS), OWL::TButtonGadget::Command,
                                OWL::TSize(16, 16));
    shows.SetStyle(OWL::TButtonTextGadget::sBitmapText, false);
    shows.SetText(L"Old", false);
    UxSizableButtonGadgetEnabler(shows, nullptr).SetText(L"New");
    EXPECT_EQ(shows.GetText(), L"New");

    shows.SetFlag(OWL::TGadget::FlagKeepText);
    UxSizableButtonGadgetEnabler(shows, nullptr).SetText(L"Newer");
    EXPECT_EQ(shows.GetText(), L"New");

    // Without SetStyle the gadget shows no text, so the enabler's text is dropped and the text
    // stays empty.
    UxSizableButtonGadget glyphOnly(2, OWL::TResId(IDR_GLYPH_BANDS), OWL::TButtonGadget::Command,
                                    OWL::TSize(16, 16));
    UxSizableButtonGadgetEnabler(glyphOnly, nullptr).SetText(L"Ignored");
    EXPECT_EQ(glyphOnly.GetText(), L"");
    // With the resource first and the id second, another constructor is chosen, the one that sets
    // FlagGlyphFirst.
    UxSizableButtonGadget glyphFirst(OWL::TResId(IDR_GLYPH_BANDS), 3, OWL::TButtonGadget::Command,
                                     OWL::TSize(16, 16));
    EXPECT_EQ(glyphFirst.GetNumChars(), 0u);
    EXPECT_NE(glyphFirst.GetFlags() & OWL::TGadget::FlagGlyphFirst, 0u);
}

TEST_F(GadgetWindow, AClickRunsTheCommandAndAToggleStaysDown)
{
    const POINT centre = ScreenCentre(*follow);
    POINT client = centre;
    ::ScreenToClient(bar->GetHandle(), &client);
    ::SetCursorPos(centre.x, centre.y);
    // Sent messages are handled before the call returns, so the pressed state can be read between
    // down and up.
    bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
    EXPECT_NE(follow->GetMouseState() & UxSizableButtonGadget::kMouseDown, 0u);
    bar->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(client.x, client.y));
    EXPECT_EQ(follow->GetMouseState() & UxSizableButtonGadget::kMouseDown, 0u);
    EXPECT_EQ(owner.commands, std::vector<UINT>{kFollow});
    // Read before any command-enabling pass: followCheck is still Unchecked, and CeFollow would
    // pass that on to the gadget.
    EXPECT_EQ(follow->GetButtonState(), OWL::TButtonGadget::Down);
}

// Normal, hot, pressed, disabled and pulsing side by side, for the eye.
TEST_F(GadgetWindow, PictureOfTheStates)
{
    // The owner has no enablers for these ids, so a command-enabling pass leaves the states set by
    // hand below.
    auto* pressed = BandsGadget(3104);
    auto* disabled = BandsGadget(3105);
    auto* pulsing = BandsGadget(3106);
    bar->Insert(*pressed);
    bar->Insert(*disabled);
    bar->Insert(*pulsing);
    pressed->SetButtonState(OWL::TButtonGadget::Down);
    disabled->SetEnabled(false);
    pulsing->StartAttention();
    EXPECT_TRUE(pulsing->IsRunning());
    EXPECT_EQ(pulsing->GetAttentionMode(), 3);
    const POINT centre = ScreenCentre(*zoomOut);
    ::SetCursorPos(centre.x, centre.y);
    POINT client = centre;
    ::ScreenToClient(bar->GetHandle(), &client);
    bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(client.x, client.y));
    // The picture must be taken before StopAttention, or the last gadget would no longer be
    // pulsing.
    TestSupport::SaveWindowShot(bar->GetHandle(), L"gadget-window-states");
    pulsing->StopAttention();
    EXPECT_FALSE(pulsing->IsRunning());
    EXPECT_EQ(pulsing->GetAttentionMode(), 0);
}

TEST(NoEraseGadgetWindow, KeepsThePixelsBelowThroughEraseBackground)
{
    BalloonTests::THostWindow host;
    auto* noErase = new KVTControls::UxNoEraseGadgetWindow(&host);
    auto* erasing = new KVTControls::UxBorderlessGadgetWindow(&host);
    noErase->Insert(*BandsGadget(1));
    erasing->Insert(*BandsGadget(1));
    noErase->Attr.W = erasing->Attr.W = 40;
    ASSERT_TRUE(host.Create());
    const COLORREF filled = RGB(1, 2, 3);
    // The first element names the pair type, which lets the second be written in plain braces.
    for (auto [window, keeps] : {std::pair<OWL::TWindow*, bool>{noErase, true}, {erasing, false}}) {
        TestSupport::WindowPicture picture(40, 20);
        const OWL::TCreatedDCHandle memory(::CreateCompatibleDC(nullptr));
        // Declared after the bitmap and the memory DC, so it goes out of scope before them. A
        // bitmap still selected into a DC cannot be deleted.
        OWL::TSavedDC selection(memory.Get());
        ::SelectObject(memory.Get(), picture.Bitmap());
        const RECT all{0, 0, 40, 20};
        const OWL::TGdiHandle<HBRUSH> brush(::CreateSolidBrush(filled));
        ::FillRect(memory.Get(), &all, brush.Get());
        // Both windows answer 1, which tells the system that the background is done. The answer
        // cannot tell them apart, so the pixel has to.
        EXPECT_EQ(window->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(memory.Get())), 1);
        EXPECT_EQ(picture.Pixel(5, 5) == filled, keeps) << (keeps ? "no erase" : "erasing");
    }
}

// Counts its ticks and the threads they come on.
class TCountingTimer : public KVT::LowPriorityTimer
{
public:
    // Plain members without a lock are enough, because OnTimer runs on the thread that pumps the
    // messages.
    int ticks = 0;
    DWORD thread = 0;

protected:
    void OnTimer() override
    {
        ++ticks;
        thread = ::GetCurrentThreadId();
    }
};

TEST(LowPriorityTimer, CallsOnTimerFromTheThreadsLoopUntilKilled)
{
    TCountingTimer timer;
    EXPECT_FALSE(timer.IsRunning()) << "0 seconds: not started";
    // The period is 1 ms, which the system lengthens to its own minimum. Timer messages come only
    // when the queue has nothing else, hence the wait for three ticks and not for a set time.
    ASSERT_TRUE(timer.Start(0.001));
    const UINT_PTR id = timer.GetTimerId();
    EXPECT_TRUE(PumpUntil([&] { return timer.ticks >= 3; }));
    EXPECT_EQ(timer.thread, ::GetCurrentThreadId());

    ASSERT_TRUE(timer.Start(3'000'000)) << "re-armed with the longest period";
    EXPECT_EQ(timer.GetTimerId(), id) << "the same timer";
    timer.Stop();
    EXPECT_FALSE(timer.IsRunning());
    // KillTimer fails for an id that no longer exists, which proves that Stop released the timer.
    // The id was kept from before Stop for this.
    EXPECT_FALSE(::KillTimer(nullptr, id)) << "the system has no such timer any more";
    // Counted after Stop. The wait and the pump then give a timer message that was already due the
    // chance to show itself.
    const int ticks = timer.ticks;
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_TIMER);
    BalloonTests::Pump();
    EXPECT_EQ(timer.ticks, ticks);
}

TEST(LowPriorityTimer, ATimerThatGoesWhileRunningLeavesNoCallbackBehind)
{
    // Kept outside the block so that the id can still be checked after the timer's destructor has
    // run.
    UINT_PTR id = 0;
    {
        TCountingTimer timer;
        ASSERT_TRUE(timer.Start(0.001));
        id = timer.GetTimerId();
    }
    EXPECT_FALSE(::KillTimer(nullptr, id));
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_TIMER);
    BalloonTests::Pump(); // a call into the freed object would crash here
}

class MenuGadget : public testing::Test
{
protected:
    void SetUp() override
    {
        menu.AppendMenu(MF_STRING, kFit, L"Fit");
        menu.AppendMenu(MF_STRING, kTwice, L"x2");
        bar = new KVTControls::UxBorderlessGadgetWindow(&owner);
        bar->Attr.W = 200;
        gadget = new KVT::UxMenuGadget(menu, &owner, nullptr);
        zoom = new KVT::UxButtonMenuGadget(menu, &owner, L"Zoom", nullptr);
        // Set before Insert because this gadget does not shrink-wrap its width. The height of 0 is
        // only a start, as the height does shrink-wrap.
        zoom->SetBounds(OWL::TRect(0, 0, 60, 0)); // its width is its user's
        bar->Insert(*gadget);
        bar->Insert(*zoom);
        ASSERT_TRUE(owner.Create());
        bar->SetWindowPos(nullptr, 20, 20, 200, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        owner.ShowWindow(SW_SHOW);
        BalloonTests::Pump();
    }
    void TearDown() override
    {
        ::ReleaseCapture();
        ::SetCursorPos(2, 2);
    }
    // Set owner.action, and clickAt or shotName where needed, before calling: the menu opens, is
    // answered from EvEnterIdle and has closed by the time this returns. No button up is sent.
    void Press(OWL::TGadget& g)
    {
        const POINT centre = ScreenCentre(g);
        ::SetCursorPos(centre.x, centre.y);
        POINT client = centre;
        ::ScreenToClient(bar->GetHandle(), &client);
        bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(client.x, client.y));
        BalloonTests::Pump();
    }

    OWL::TPopupMenu menu;
    TGadgetOwner owner;
    KVTControls::UxBorderlessGadgetWindow* bar = nullptr;
    KVT::UxMenuGadget* gadget = nullptr;
    KVT::UxButtonMenuGadget* zoom = nullptr;
};

TEST_F(MenuGadget, TakesTheFirstItemsTextUnlessACaptionIsGiven)
{
    EXPECT_EQ(gadget->GetText(), L"Fit");
    EXPECT_EQ(gadget->GetNumChars(), 3u);
    EXPECT_EQ(gadget->GetAlign(), OWL::TButtonTextGadget::aCenter);
    EXPECT_TRUE(gadget->GetShrinkWrapWidth());
    EXPECT_EQ(zoom->GetText(), L"Zoom");
    EXPECT_FALSE(zoom->GetShrinkWrapWidth());
    EXPECT_TRUE(zoom->GetShrinkWrapHeight());
    EXPECT_STREQ(zoom->GetGadgetClassName(), L"UxButtonMenuGadget");

    // An empty caption counts as none, so the first item's text is taken here too.
    KVT::UxButtonMenuGadget noCaption(menu, &owner, L"", nullptr);
    EXPECT_EQ(noCaption.GetText(), L"Fit");
    OWL::TPopupMenu blank;
    blank.AppendMenu(MF_SEPARATOR);
    KVT::UxMenuGadget empty(blank, &owner, nullptr);
    EXPECT_EQ(empty.GetText(), L"") << "an empty first item leaves the text";

    // The gadget holds a menu of its own, so later changes to the test's menu do not reach it.
    EXPECT_NE(gadget->GetPopupMenu().GetHandle(), menu.GetHandle()) << "a copy";
    EXPECT_EQ(gadget->GetPopupMenu().GetMenuItemCount(), 2);
    TestSupport::SaveWindowShot(bar->GetHandle(), L"menu-gadgets");
}

TEST_F(MenuGadget, OpensBelowItselfAndHandsTheChosenCommandToTheOwner)
{
    owner.action = TMenuAction::ChooseSecond;
    owner.shotName = L"menu-gadget-open";
    Press(*gadget);
    ASSERT_EQ(owner.menusOpened, 1);
    // The bounds are moved to the gadget's place on the screen with their size kept, so that
    // bottom is where the menu should start.
    OWL::TRect screen = gadget->GetBounds();
    POINT topLeft{screen.left, screen.top};
    ::ClientToScreen(bar->GetHandle(), &topLeft);
    screen.MoveTo(topLeft.x, topLeft.y);
    EXPECT_EQ(owner.menuRect.top, screen.bottom) << "below the gadget";
    EXPECT_EQ(owner.menuRect.left, screen.left);
    EXPECT_EQ(owner.commands, std::vector<UINT>{kTwice});
    // The gadget has let go of its pressed state by itself, since Press sends no button up.
    EXPECT_FALSE(gadget->IsPressed());
}

TEST_F(MenuGadget, AClickOnTheGadgetThatClosesTheMenuDoesNotReopenIt)
{
    owner.action = TMenuAction::ClickGadget;
    owner.clickAt = ScreenCentre(*gadget);
    Press(*gadget);
    // One more round, so that a click which outlived the menu would reach the gadget and raise the
    // count to 2.
    BalloonTests::Pump();
    EXPECT_EQ(owner.menusOpened, 1);
    EXPECT_TRUE(owner.commands.empty());

    owner.action = TMenuAction::End;
    Press(*gadget);
    // Only the click that closed the menu is swallowed; the gadget must not stay deaf after it.
    EXPECT_EQ(owner.menusOpened, 2) << "the next click opens it again";
}

} // namespace
