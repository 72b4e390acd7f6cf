// The error glyph and the static text that carries one, on the test display: size, icons and
// painting, the balloon it opens (and when it opens none), and the glyph following its text.
#include "base/tests/support/WindowShot.h"
#include "controls/ErrorProvider.h"
#include "controls/StaticTextErrorProvider.h"
#include "controls/tests/BalloonTestSupport.h"
#include "controls/tests/ControlsTestResources.h"
#include "platform/owl/Dialog.h"
#include "platform/owl/SavedDC.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace BalloonTests;
using KVTControls::ErrorProvider;

class ErrorGlyph : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(host.Create()); }
    // Balloons are windows of their own and are counted for the whole program, so one left over
    // would upset the next test's live count.
    void TearDown() override { DestroyBalloons(); }

    ErrorProvider* MakeGlyph(int x = 20, int y = 30)
    {
        // The host, as parent, owns the glyph. Showing the host does not show the glyph, which
        // stays hidden until a test calls ShowWindow on it.
        auto* glyph = new ErrorProvider(&host, x, y);
        glyph->Create();
        host.ShowWindow(SW_SHOWNOACTIVATE);
        return glyph;
    }

    // The cursor on the glyph's client point p and a move there.
    static void MoveOver(ErrorProvider& glyph, POINT p)
    {
        // Both forms of the point are needed: the cursor is set in screen coordinates, while the
        // message carries client coordinates. The copy keeps p unchanged for the message.
        POINT screen = p;
        ::ClientToScreen(glyph, &screen);
        ::SetCursorPos(screen.x, screen.y);
        glyph.SendMessage(WM_MOUSEMOVE, 0, LParamOf(p));
    }

    THostWindow host;
};

TEST_F(ErrorGlyph, IsTwelvePixelsHiddenTransparentAndNotifyingUntilItsOwnerShowsIt)
{
    ErrorProvider& glyph = *MakeGlyph();
    RECT r = glyph.GetWindowRect();
    ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.left, 20);
    // The glyph was placed with y 30 and is 12 high, so its bottom is at 42.
    EXPECT_EQ(r.bottom, 42) << "the bottom edge stays where it was put";
    EXPECT_EQ(r.right - r.left, 12);
    EXPECT_EQ(r.bottom - r.top, 12);
    EXPECT_FALSE(glyph.IsWindowVisible());
    EXPECT_NE(glyph.GetStyle() & SS_NOTIFY, 0u);
    EXPECT_NE(::GetWindowLongPtrW(glyph, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    EXPECT_EQ(glyph.GetFlags(), ErrorProvider::kModeBalloon | ErrorProvider::kIconError);
}

TEST_F(ErrorGlyph, ANullStockIconDiscardsTheListTheGlyphPaintsNothingButStillOpensItsBalloon)
{
    // The replaced icon source has to be in place before the glyph is made, and it lasts until the
    // end of the test, so the glyph's list and the balloon's icon both get nothing.
    const StockIconSourceScope none([](SHSTOCKICONID, UINT) -> HICON { return nullptr; });
    ErrorProvider& glyph = *MakeGlyph();
    EXPECT_EQ(glyph.GetIcons(), nullptr);
    glyph.SetTitle(L"Out of range");
    glyph.ShowWindow(SW_SHOW);
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(glyph);
    ASSERT_FALSE(picture.IsEmpty());
    // Every pixel is compared with the corner pixel, so the test need not know the background
    // colour: a picture of one single colour means nothing was drawn on it.
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            ASSERT_EQ(picture.Pixel(x, y), picture.Pixel(0, 0)) << "nothing painted at " << x << ", " << y;

    MoveOver(glyph, POINT{6, 6});
    WTL::CBalloonHelp* balloon = FindBalloon();
    ASSERT_NE(balloon, nullptr) << "opens with an empty content";
    EXPECT_EQ(balloon->GetContent().Length(), 0);
    EXPECT_FALSE(balloon->HasIcon()) << "the error icon is missing too";
}

TEST_F(ErrorGlyph, PaintsItsStockIconAndOpensTheBalloonCentredOnItWithTheGlyphAsHotRectangle)
{
    // Made before the glyph, so the icons the glyph loads are these plain colours and one pixel is
    // enough to tell which icon was painted.
    ColouredStockIcons coloured;
    ErrorProvider& glyph = *MakeGlyph(40, 50);
    ASSERT_NE(glyph.GetIcons(), nullptr);
    EXPECT_EQ(glyph.GetIcons()->GetImageCount(), 3);
    glyph.SetTitle(L"Value out of range");
    glyph.SetMessage(L"Enter a whole number from 1 to 10.");
    glyph.ShowWindow(SW_SHOW);
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(glyph);
    // The point (6, 6) is the middle of the 12 by 12 glyph, well inside the icon.
    EXPECT_EQ(picture.Pixel(6, 6), kErrorColour) << "icon 0, the error icon";

    MoveOver(glyph, POINT{6, 6});
    WTL::CBalloonHelp* balloon = FindBalloon();
    ASSERT_NE(balloon, nullptr);
    const OWL::TRect r = glyph.GetWindowRect();
    // The anchor is in screen coordinates: a glyph from x 140 to 152 is pointed at from x 146.
    EXPECT_EQ(balloon->GetAnchor().x, (r.left + r.right) / 2);
    EXPECT_EQ(balloon->GetAnchor().y, (r.top + r.bottom) / 2);
    EXPECT_EQ(balloon->GetOptions(), ErrorProvider::kBalloonOptions);
    EXPECT_EQ(balloon->GetWindowText(), L"Value out of range");
    EXPECT_EQ(balloon->GetContent().ToWString(), L"Enter a whole number from 1 to 10.");
    EXPECT_TRUE(balloon->HasIcon());
    // The hot rectangle is the glyph's window rectangle in screen coordinates; the balloon stays
    // up while the mouse is inside it.
    const RECT hot = balloon->GetHotRect();
    EXPECT_EQ(hot.left, r.left);
    EXPECT_EQ(hot.top, r.top);
    EXPECT_EQ(hot.right, r.right);
    EXPECT_EQ(hot.bottom, r.bottom);

    // Leaving the glyph (the balloon has the mouse) hides it.
    ::SetCursorPos(r.right + 30, r.bottom + 30);
    // The move is sent to the balloon because it has the mouse while it is open. It then hides but
    // is not destroyed, so its handle can still be asked, and TearDown removes it.
    balloon->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(200, 200));
    EXPECT_FALSE(::IsWindowVisible(*balloon));
}

TEST_F(ErrorGlyph, TheSystemsErrorIconShowsRedInTheGlyphAndInItsBalloonUnderItsTail)
{
    // The system's own source: where the shell answers with no icon, the system's error icon.
    ErrorProvider& glyph = *MakeGlyph(40, 50);
    ASSERT_NE(glyph.GetIcons(), nullptr);
    EXPECT_EQ(glyph.GetIcons()->GetImageCount(), 3);
    glyph.SetTitle(L"Value out of range");
    glyph.SetMessage(L"Enter a whole number from 1 to 10.");
    glyph.ShowWindow(SW_SHOW);
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(glyph);
    ASSERT_FALSE(picture.IsEmpty());
    const RECT all{0, 0, picture.Width(), picture.Height()};
    // The glyph has 144 pixels in all, so more than 30 red ones means the icon was really drawn
    // and not just a few edge pixels.
    EXPECT_GT(CountPixels(picture, all, IsRed), 30) << "the error icon's red in the 12 x 12 glyph";
    TestSupport::SaveShot(picture, L"error-glyph");

    MoveOver(glyph, POINT{6, 6});
    WTL::CBalloonHelp* balloon = FindBalloon();
    ASSERT_NE(balloon, nullptr);
    ASSERT_TRUE(balloon->HasIcon());
    const TestSupport::WindowPicture shown = TestSupport::CaptureWindow(*balloon);
    ASSERT_FALSE(shown.IsEmpty());
    EXPECT_GT(HeaderIconPixels(shown, *balloon, IsRed), 40) << "the error icon in the header";
    ExpectTail(shown, *balloon, "the glyph's balloon");
    ExpectContentWhole(shown, *balloon, "the glyph's balloon");
    TestSupport::SaveShot(shown, L"balloon-error-glyph");
}

TEST_F(ErrorGlyph, OpensNoNewBalloonWithinThreePixelsOfWhereTheLastOneOpened)
{
    ErrorProvider& glyph = *MakeGlyph();
    glyph.ShowWindow(SW_SHOW);
    MoveOver(glyph, POINT{5, 5});
    ASSERT_EQ(WTL::CBalloonHelp::GetLiveCount(), 1);
    // Destroying the balloon brings the count back to 0 but does not make the glyph forget where
    // it opened, so the next moves are still measured from (5, 5).
    DestroyBalloons();
    MoveOver(glyph, POINT{7, 7}); // 2.8 pixels away
    EXPECT_EQ(WTL::CBalloonHelp::GetLiveCount(), 0);
    // The distance is exactly 3 here, and the limit itself still counts as too near.
    MoveOver(glyph, POINT{8, 5}); // 3 pixels away
    EXPECT_EQ(WTL::CBalloonHelp::GetLiveCount(), 0);
    // This is 4 pixels from (5, 5) but just 1 from the previous move. It opens a balloon because a
    // move that opened nothing does not shift the remembered point.
    MoveOver(glyph, POINT{9, 5});
    EXPECT_EQ(WTL::CBalloonHelp::GetLiveCount(), 1);
    DestroyBalloons();
    int clicks = 0;
    glyph.SetClickCallback([&] { ++clicks; });
    // The press is on the very point where the last balloon opened, so a move there would be
    // refused; a press skips the distance check.
    glyph.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(9, 5));
    EXPECT_EQ(WTL::CBalloonHelp::GetLiveCount(), 1) << "a press opens one wherever it is";
    EXPECT_EQ(clicks, 1);
    DestroyBalloons();
    glyph.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(9, 5));
    EXPECT_EQ(WTL::CBalloonHelp::GetLiveCount(), 1);
    EXPECT_EQ(clicks, 1) << "the callback is the left button's";
}

TEST_F(ErrorGlyph, TooltipModeStartsNoTimerWithoutAMessageAndShowsThePopupOnTheFirstTick)
{
    ErrorProvider& glyph = *MakeGlyph();
    // Replaces the balloon mode and the error icon that a new glyph starts with.
    glyph.SetFlags(ErrorProvider::kModeTooltip | ErrorProvider::kIconWarning);
    glyph.ShowWindow(SW_SHOW);
    MoveOver(glyph, POINT{5, 5});
    EXPECT_FALSE(::KillTimer(glyph, ErrorProvider::kTooltipTimer)) << "no message, no timer";
    EXPECT_EQ(WTL::CBalloonHelp::GetLiveCount(), 0) << "no balloon in tooltip mode";

    glyph.SetMessage(L"Too large");
    // The message is read when the mouse moves, so a move after SetMessage is needed to start the
    // timer.
    MoveOver(glyph, POINT{6, 6});
    // This both proves that the timer was running and stops it, so the real one cannot fire in
    // between; the tick is then sent by hand.
    EXPECT_TRUE(::KillTimer(glyph, ErrorProvider::kTooltipTimer));
    glyph.SendMessage(WM_TIMER, ErrorProvider::kTooltipTimer);
    ASSERT_NE(glyph.GetTooltip(), nullptr);
    glyph.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ(glyph.GetTooltip(), nullptr);
}

// A dialog with a label carrying a glyph.
class TFieldsDialog : public OWL::TDialog
{
public:
    // The label binds to the template's static control by its id and brings its own glyph, which
    // becomes a second child of the dialog.
    TFieldsDialog()
        : TDialog(nullptr, IDD_FIELDS), label(new KVTControls::StaticTextErrorProvider(this, IDC_FIELD_LABEL))
    {
    }
    KVTControls::StaticTextErrorProvider* label;
};

// The label's text width in its own font.
int TextWidth(HWND label, const wchar_t* text)
{
    // The font is restored before the device context is released, because the objects are
    // destroyed in reverse order of their declaration.
    const OWL::TWindowDCHandle dc(::GetDC(label));
    OWL::TSavedDC saved(dc.Get());
    ::SelectObject(dc.Get(), reinterpret_cast<HFONT>(::SendMessageW(label, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(dc.Get(), text, static_cast<int>(wcslen(text)), &size);
    return size.cx;
}

OWL::TRect InParent(HWND window)
{
    // The window's two corners are mapped from the screen into its parent's client area, so a
    // label and a glyph with the same parent can be compared directly.
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, ::GetParent(window), reinterpret_cast<POINT*>(&r), 2);
    return r;
}

TEST(SystemStockIcons, ErrorWarningAndInformationComeAtTheSizeAskedInTheirColours)
{
    const struct
    {
        const char* label;
        SHSTOCKICONID id;
        std::function<bool(COLORREF)> colour;
    } icons[] = {
        {"error", SIID_ERROR, IsRed},
        {"warning", SIID_WARNING, IsAmber},
        {"information", SIID_INFO, IsBlue},
    };
    for (const auto& i : icons) {
        for (bool small : {true, false}) {
            const std::string label = std::string(i.label) + (small ? " small" : " large");
            // The expected side is the system's own icon size, so the test also holds on a display
            // where icons are not 16 and 32 pixels.
            const int side = ::GetSystemMetrics(small ? SM_CXSMICON : SM_CXICON);
            const OWL::TIconHandle icon(KVTControls::LoadStockIcon(i.id, small ? SHGSI_SMALLICON : 0));
            ASSERT_TRUE(icon) << label;
            ICONINFO info{};
            ASSERT_TRUE(::GetIconInfo(icon.Get(), &info)) << label;
            // GetIconInfo hands out copies of both bitmaps, which the caller must delete. An icon
            // without a colour bitmap gives a null handle here, and the size is then read from the
            // mask, whose width is still the icon's.
            const OWL::TGdiHandle<HBITMAP> colour(info.hbmColor);
            const OWL::TGdiHandle<HBITMAP> mask(info.hbmMask);
            BITMAP bitmap{};
            ::GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
            EXPECT_EQ(bitmap.bmWidth, side) << label;

            TestSupport::WindowPicture picture(side, side);
            const OWL::TCreatedDCHandle dc(::CreateCompatibleDC(nullptr));
            // Restoring the device context takes the picture's bitmap out again before the context
            // is deleted, and the picture itself goes last.
            OWL::TSavedDC saved(dc.Get());
            ::SelectObject(dc.Get(), picture.Bitmap());
            const RECT all{0, 0, side, side};
            ::FillRect(dc.Get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
            ::DrawIconEx(dc.Get(), 0, 0, icon.Get(), side, side, 0, nullptr, DI_NORMAL);
            // An eighth of the area must have the icon's colour: 32 of 256 pixels at 16 by 16, 128
            // of 1024 at 32 by 32.
            EXPECT_GT(CountPixels(picture, all, i.colour), side * side / 8) << label;
        }
    }
    // For any other id the fallback answers with null, which callers have to expect.
    EXPECT_EQ(KVTControls::LoadSystemIconFor(SIID_HELP, SHGSI_SMALLICON), nullptr) << "only those three";
}

TEST(StaticTextGlyph, StandsFivePixelsAfterTheMeasuredTextCentredPlusOneAndFollowsTheText)
{
    // Has to stand before the dialog, whose constructor makes the label and, with it, the glyph
    // that loads its icons.
    ColouredStockIcons coloured;
    TFieldsDialog dialog;
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOWNOACTIVATE);
    auto& label = *dialog.label;
    auto* glyph = label.GetErrorGlyph();
    ASSERT_NE(glyph, nullptr);
    ASSERT_TRUE(glyph->IsWindow());

    // The place is worked out from the measured text, not from the label's width, which may be
    // larger. A label 16 high with a glyph 12 high puts the glyph 2 + 1 = 3 pixels below the
    // label's top.
    const auto expectAfterText = [&](const wchar_t* text) {
        const OWL::TRect l = InParent(label);
        const OWL::TRect g = InParent(*glyph);
        EXPECT_EQ(g.left, l.left + TextWidth(label, text) + 5) << "text " << label.GetText().size();
        EXPECT_EQ(g.top, l.top + (l.Height() - g.Height()) / 2 + 1);
    };
    expectAfterText(L"Threshold");
    const int before = InParent(*glyph).left;
    label.SetText(L"A much longer threshold label");
    expectAfterText(L"A much longer threshold label");
    // The longer text must have moved the glyph to the right, so the check after SetText cannot
    // succeed with the glyph standing still.
    EXPECT_GT(InParent(*glyph).left, before);

    // Moving the label takes the glyph along.
    const OWL::TRect l = InParent(label);
    ::MoveWindow(label, l.left + 7, l.top + 4, l.Width(), l.Height(), TRUE);
    // The text is the same as before the move, so the glyph must have shifted by the label's 7 and
    // 4 pixels.
    expectAfterText(L"A much longer threshold label");

    // One call sets title and message and shows the glyph; with false it hides it again.
    label.SetError(true, L"Threshold", L"Out of range");
    EXPECT_TRUE(glyph->IsWindowVisible());
    TestSupport::SaveWindowShot(dialog, L"static-text-glyph");
    EXPECT_EQ(glyph->GetMessage().ToWString(), L"Out of range");
    label.SetError(false, L"", L"");
    EXPECT_FALSE(glyph->IsWindowVisible());
    // The dialog deletes both; neither is deleted twice, whichever goes first.
}

TEST(StaticTextGlyph, TheLabelMayGoBeforeItsDialog)
{
    TFieldsDialog dialog;
    ASSERT_TRUE(dialog.Create());
    const std::size_t children = dialog.GetChildren().size();
    // The label and its glyph both leave the dialog's list of children, which is why the count
    // falls by 2 and the dialog's own clean-up does not delete them a second time.
    delete dialog.label; // takes its glyph along
    EXPECT_EQ(dialog.GetChildren().size(), children - 2);
}

} // namespace
