// The invalid-settings warning: the error glyph and the system's warning icon, and every way of
// closing it returns to the caller.
#include "base/tests/support/WindowShot.h"
#include "controls/BitmapWindow.h"
#include "dialog/SettingsWarningDlg.h"
#include "platform/owl/Static.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

TEST(SettingsWarning, ShowsTheErrorGlyphAndTheWarningIcon)
{
    NX::SettingsWarningDlg warning(nullptr);
    ASSERT_TRUE(warning.Create());
    EXPECT_EQ(L"Norvex", warning.GetWindowText());
    EXPECT_EQ(::LoadIconW(nullptr, IDI_WARNING), warning.GetIconStatic()->GetIcon());

    // Bitmap 134 is the marks' 8 x 7 glyph.
    HBITMAP glyph = ::LoadBitmapW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(134));
    BITMAP info{};
    ASSERT_TRUE(::GetObjectW(glyph, sizeof info, &info));
    EXPECT_EQ(8, info.bmWidth);
    EXPECT_EQ(7, info.bmHeight);
    ::DeleteObject(glyph);

    ::ShowWindow(warning.GetHandle(), SW_SHOW);
    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(warning.GetHandle());
    TestSupport::SaveShot(picture, L"settings-warning");
    // The glyph's red shows where the window has it.
    RECT area;
    ::GetWindowRect(warning.GetGlyph()->GetHandle(), &area);
    RECT frame;
    ::GetWindowRect(warning.GetHandle(), &frame);
    int red = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = picture.Pixel(x - frame.left, y - frame.top);
            red += GetRValue(c) > 150 && GetGValue(c) < 80 && GetBValue(c) < 80;
        }
    EXPECT_GT(red, 4);
    warning.Destroy();
}

TEST(SettingsWarning, OkEscapeAndTheCloseBoxAllReturn)
{
    const std::function<void(NX::SettingsWarningDlg&)> closers[] = {
        [](NX::SettingsWarningDlg& w) { w.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)); },
        [](NX::SettingsWarningDlg& w) { ::PostMessageW(w.GetDlgItem(IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0); },
        [](NX::SettingsWarningDlg& w) { w.PostMessage(WM_SYSCOMMAND, SC_CLOSE); },
    };
    for (const auto& close : closers) {
        const auto previous = NX::SettingsWarningDlg::SetShownHook(close);
        NX::SettingsWarningDlg warning(nullptr);
        EXPECT_EQ(IDCANCEL, warning.Execute());
        NX::SettingsWarningDlg::SetShownHook(previous);
    }
}

} // namespace
