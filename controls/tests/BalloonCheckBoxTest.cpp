// The balloon check box and radio button on the test display: the balloon after the hover delay
// (the timer's tick sent), its place, icon and texts, and none after a click in that hover.
#include "base/tests/support/WindowShot.h"
#include "controls/BalloonCheckBox.h"
#include "controls/tests/BalloonTestSupport.h"
#include "controls/tests/ControlsTestResources.h"
#include "platform/owl/Dialog.h"

#include <gtest/gtest.h>

namespace {

using namespace BalloonTests;
using KVTControls::TBalloonCheckBox;

class BalloonCheck : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.Create());
        host.ShowWindow(SW_SHOWNOACTIVATE);
        box = new TBalloonCheckBox(&host, 101, L"Show markers", 0, 20, 100, 16);
        box->Create();
        box->mHoverDelay = 500; // as the settings pages set it
    }
    void TearDown() override { DestroyBalloons(); }

    // The cursor on the box's client point p and a move there.
    void MoveOver(POINT p)
    {
        POINT screen = p;
        ::ClientToScreen(*box, &screen);
        ::SetCursorPos(screen.x, screen.y);
        box->SendMessage(WM_MOUSEMOVE, 0, LParamOf(p));
    }
    // A client point of the box more than the move tolerance from launch and outside the
    // balloon's window rectangle (screen coordinates); x -1 when there is none.
    POINT PointOfBoxOutside(const RECT& balloonWindow, POINT launch)
    {
        const OWL::TRect client = box->GetClientRect();
        for (int y = client.top + 1; y < client.bottom - 1; ++y)
            for (int x = client.left + 1; x < client.right - 1; ++x) {
                POINT screen{x, y};
                ::ClientToScreen(*box, &screen);
                if (!::PtInRect(&balloonWindow, screen) &&
                    (std::abs(x - launch.x) > 6 || std::abs(y - launch.y) > 6))
                    return POINT{x, y};
            }
        return POINT{-1, -1};
    }
    bool HoverTimerRuns() { return ::KillTimer(*box, TBalloonCheckBox::kHoverTimer) != FALSE; }

    THostWindow host;
    TBalloonCheckBox* box = nullptr;
};

TEST_F(BalloonCheck, AfterTheHoverDelayABalloonShowsAtTheTopLeftPlusSevenWithTheInformationIcon)
{
    MoveOver(POINT{30, 8});
    ASSERT_TRUE(HoverTimerRuns());
    EXPECT_EQ(WTL::CBalloonHelp::GetLiveCount(), 0) << "nothing before the delay";
    box->SendMessage(WM_TIMER, TBalloonCheckBox::kHoverTimer);
    WTL::CBalloonHelp* balloon = FindBalloon();
    ASSERT_NE(balloon, nullptr);
    const OWL::TRect r = box->GetWindowRect();
    EXPECT_EQ(balloon->GetAnchor().x, r.left + 7);
    EXPECT_EQ(balloon->GetAnchor().y, r.top + 7);
    const WTL::BalloonGeometry& g = balloon->GetGeometry();
    RECT window{};
    balloon->GetWindowRect(&window);
    EXPECT_EQ(window.left + g.tail[1].x, r.left + 7) << "the tip on the anchor";
    EXPECT_EQ(window.top + g.tail[1].y, r.top + 7);
    EXPECT_TRUE(balloon->HasIcon()) << "IDI_INFORMATION";
    EXPECT_EQ(balloon->GetWindowText(), L"Title");
    EXPECT_EQ(balloon->GetContent().ToWString(), L"Content");
    EXPECT_EQ(balloon->GetOptions(), 0x7E00u);
    EXPECT_TRUE(box->IsBalloonShown());
    EXPECT_TRUE(::IsWindowVisible(*balloon));
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(*balloon);
    ASSERT_FALSE(picture.IsEmpty());
    EXPECT_GT(HeaderIconPixels(picture, *balloon, IsBlue), 40) << "the information icon in the header";
    ExpectTail(picture, *balloon, "check box");
    ExpectContentWhole(picture, *balloon, "check box");
    TestSupport::SaveShot(picture, L"balloon-check-box-default");
}

TEST_F(BalloonCheck, ShowsItsOwnTextsWrappedAndAFreshBalloonOnTheNextMove)
{
    box->SetBalloonText(L"Peak markers", L"Marks every detected peak in the trace view, with its number", 30);
    MoveOver(POINT{30, 8});
    box->SendMessage(WM_TIMER, TBalloonCheckBox::kHoverTimer);
    WTL::CBalloonHelp* balloon = FindBalloon();
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->GetWindowText(), L"Peak markers");
    EXPECT_EQ(
        balloon->GetContent().ToWString(),
        KVTControls::WrapBalloonText(L"Marks every detected peak in the trace view, with its number", 30));
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(*balloon);
    ASSERT_FALSE(picture.IsEmpty());
    ExpectTail(picture, *balloon, "wrapped");
    ExpectContentWhole(picture, *balloon, "wrapped");
    TestSupport::SaveShot(picture, L"balloon-check-box");
    HWND first = *balloon;
    // The balloon has the mouse; it goes once the cursor is more than 3 pixels from where it
    // appeared, and while the mouse stays over the box the next move there shows a fresh one at
    // once. The cursor goes to a point of the box that the balloon does not cover, so the mouse
    // never leaves the box, however late the system's leave check runs.
    RECT window{};
    balloon->GetWindowRect(&window);
    const POINT away = PointOfBoxOutside(window, POINT{30, 8});
    ASSERT_GE(away.x, 0) << "a point of the box outside the balloon";
    POINT screen = away;
    ::ClientToScreen(*box, &screen);
    ::SetCursorPos(screen.x, screen.y);
    balloon->SendMessage(WM_MOUSEMOVE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !::IsWindow(first); })) << "the first balloon closes";
    // The same point once more: whether or not the system's own move there came first, one fresh
    // balloon stands and no hover waits.
    MoveOver(away);
    EXPECT_EQ(WTL::CBalloonHelp::GetLiveCount(), 1);
    EXPECT_TRUE(box->IsBalloonShown());
    EXPECT_FALSE(HoverTimerRuns()) << "no waiting the second time";
}

TEST_F(BalloonCheck, AClickOrKeyInTheHoverPreventsTheBalloonUntilTheMouseHasLeft)
{
    const struct
    {
        const char* label;
        UINT msg;
        WPARAM wParam;
    } cases[] = {
        {"left press", WM_LBUTTONDOWN, MK_LBUTTON},
        {"right press", WM_RBUTTONDOWN, MK_RBUTTON},
        {"key", WM_KEYDOWN, VK_SPACE},
    };
    for (const auto& c : cases) {
        box->SendMessage(WM_MOUSELEAVE);
        MoveOver(POINT{20, 4});
        ASSERT_TRUE(HoverTimerRuns()) << c.label;
        MoveOver(POINT{40, 8});
        box->SendMessage(c.msg, c.wParam, MAKELPARAM(40, 8));
        ::ReleaseCapture();
        box->SendMessage(c.msg == WM_KEYDOWN ? WM_KEYUP : c.msg + 1, 0, MAKELPARAM(40, 8));
        EXPECT_FALSE(HoverTimerRuns()) << c.label << ": the timer is killed";
        EXPECT_TRUE(box->IsBalloonSuppressed()) << c.label;
        MoveOver(POINT{60, 8});
        MoveOver(POINT{80, 4});
        EXPECT_FALSE(HoverTimerRuns()) << c.label << ": moves start none";
        EXPECT_EQ(WTL::CBalloonHelp::GetLiveCount(), 0) << c.label;

        box->SendMessage(WM_MOUSELEAVE);
        MoveOver(POINT{30, 8});
        EXPECT_TRUE(HoverTimerRuns()) << c.label << ": a new hover waits again";
    }
    box->Uncheck();
}

// A dialog with a balloon radio button that counts the clicks reaching its own handler.
class TRadioDialog : public OWL::TDialog
{
public:
    TRadioDialog() : TDialog(nullptr, IDD_FIELDS), radio(new KVTControls::BalloonRadioButton(this, IDC_RADIO))
    {
    }

    KVTControls::BalloonRadioButton* radio;
    int clicks = 0;

protected:
    void RadioClicked() { ++clicks; }

    DECLARE_RESPONSE_TABLE(TRadioDialog);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(TRadioDialog, OWL::TDialog)
    EV_CHILD_NOTIFY(IDC_RADIO, BN_CLICKED, RadioClicked),
END_RESPONSE_TABLE;
// clang-format on

TEST(BalloonRadio, ClicksGoOnToTheDialogCheckedOrNot)
{
    TRadioDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.radio->SendMessage(BM_CLICK);
    EXPECT_TRUE(dialog.radio->IsChecked());
    EXPECT_EQ(dialog.clicks, 1) << "unchecked: the default processing hands it on";
    dialog.radio->SendMessage(BM_CLICK);
    EXPECT_EQ(dialog.clicks, 2) << "checked: the check box's handling hands it on";
}

} // namespace
