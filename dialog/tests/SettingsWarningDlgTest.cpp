// The invalid-settings warning: the error glyph and the system's warning icon, its sentences
// whole on their lines in the dialog's font, and every way of closing it returns to the caller.
#include "base/tests/support/WindowShot.h"
#include "controls/BitmapWindow.h"
#include "dialog/SettingsWarningDlg.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/Static.h"
#include "platform/owl/UniqueHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace {

TEST(SettingsWarning, ShowsTheErrorGlyphAndTheWarningIcon)
{
    NX::SettingsWarningDlg warning(nullptr);
    ASSERT_TRUE(warning.Create());
    EXPECT_EQ(L"Norvex", warning.GetWindowText());
    // LoadIconW returns a shared handle for a system icon, so comparing handles is enough to show
    // that it is the same icon.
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
    // The captured picture starts at the window's own corner, while GetWindowRect gives screen
    // coordinates, so the frame's left and top are subtracted before a pixel is read.
    RECT frame;
    ::GetWindowRect(warning.GetHandle(), &frame);
    int red = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const COLORREF c = picture.Pixel(x - frame.left, y - frame.top);
            red += GetRValue(c) > 150 && GetGValue(c) < 80 && GetBValue(c) < 80;
        }
    // A low bar against the 56 pixels of the 8 x 7 bitmap, as part of the glyph is not red.
    EXPECT_GT(red, 4);
    warning.Destroy();
}

RECT OnScreen(HWND window)
{
    RECT r;
    ::GetWindowRect(window, &r);
    return r;
}

// Dark in all three channels, so the red glyph never counts as text: RGB(200, 30, 30) fails on its
// red. The pale edge pixels of smoothed letters are left out too.
bool IsInk(COLORREF c)
{
    return GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100;
}

bool IsGlyphRed(COLORREF c)
{
    return GetRValue(c) > 150 && GetGValue(c) < 80 && GetBValue(c) < 80;
}

// The rightmost column of ink of a text drawn whole on one line in a font, from its left.
int InkRightOfWholeLine(HFONT font, const std::wstring& text)
{
    // Wide and high enough for one sentence in the dialog's font; a text running past 1000 pixels
    // would be cut and measured short.
    constexpr int kWidth = 1000, kHeight = 40;
    TestSupport::WindowPicture picture(kWidth, kHeight);
    OWL::TCreatedDCHandle dc(::CreateCompatibleDC(nullptr));
    // Declared after the bitmap and the device context, so it is destroyed first and restores the
    // old selections; the bitmap is then no longer selected when it is freed.
    OWL::TSavedDC saved(dc.Get());
    ::SelectObject(dc.Get(), picture.Bitmap());
    ::SelectObject(dc.Get(), font);
    ::PatBlt(dc.Get(), 0, 0, kWidth, kHeight, WHITENESS);
    RECT line{0, 0, kWidth, kHeight};
    ::DrawTextW(dc.Get(), text.c_str(), -1, &line, DT_SINGLELINE | DT_NOPREFIX);
    ::GdiFlush();
    // Stays -1 when nothing dark was drawn. Since the text starts at column 0, the result is also
    // a distance from the text's left edge.
    int right = -1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (IsInk(picture.Pixel(x, y)))
                right = std::max(right, x);
    return right;
}

TEST(SettingsWarning, EverySentenceFitsItsLabelAndTheGlyphFollowsItsLastWord)
{
    NX::SettingsWarningDlg warning(nullptr);
    ASSERT_TRUE(warning.Create());
    ::ShowWindow(warning.GetHandle(), SW_SHOW);
    const std::vector<HWND> labels = warning.GetLabels();
    ASSERT_EQ(3u, labels.size());
    // Both the measuring and the reference drawing use the font the dialog really has, as another
    // font would give other widths.
    const auto font = reinterpret_cast<HFONT>(warning.SendMessage(WM_GETFONT));
    ASSERT_NE(nullptr, font);

    // Each text as a left-aligned static lays it out in the dialog's font within its label's
    // width: one line, within the label's rectangle.
    std::vector<std::wstring> texts;
    {
        const OWL::TWindowDCHandle dc(::GetDC(warning.GetHandle()));
        // Puts the original font back before the device context is released, because it is
        // destroyed ahead of dc.
        OWL::TSavedDC saved(dc.Get());
        ::SelectObject(dc.Get(), font);
        TEXTMETRICW metrics{};
        ::GetTextMetricsW(dc.Get(), &metrics);
        for (HWND label : labels) {
            wchar_t text[128] = {};
            ::GetWindowTextW(label, text, 128);
            texts.push_back(text);
            SCOPED_TRACE(testing::Message() << texts.back());
            RECT area;
            ::GetClientRect(label, &area);
            // DT_CALCRECT draws nothing. With word breaking it keeps the given width and extends
            // the bottom for each line, so a wrapped sentence shows as a height above tmHeight. A
            // single word too wide for the label widens the right side instead.
            RECT measured{0, 0, area.right, 0};
            ::DrawTextW(dc.Get(), text, -1, &measured, DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
            EXPECT_LE(measured.right, area.right);
            EXPECT_LE(measured.bottom, area.bottom);
            EXPECT_EQ(metrics.tmHeight, measured.bottom) << "one line";
        }
    }

    const TestSupport::WindowPicture picture = TestSupport::CaptureWindow(warning.GetHandle());
    TestSupport::SaveShot(picture, L"settings-warning-sentences");
    const RECT frame = OnScreen(warning.GetHandle());
    const auto pixel = [&](LONG x, LONG y) { return picture.Pixel(x - frame.left, y - frame.top); };
    // Each label's ink ends where its whole sentence's does: the last word is drawn, on the line.
    std::vector<LONG> inkRights;
    for (size_t i = 0; i < labels.size(); ++i) {
        SCOPED_TRACE(testing::Message() << texts[i]);
        const RECT area = OnScreen(labels[i]);
        // Starts at -1 so that a label without any ink fails the assertion below rather than
        // passing as a short text.
        LONG inkRight = -1;
        for (LONG y = area.top; y < area.bottom; ++y)
            for (LONG x = area.left; x < area.right; ++x)
                if (IsInk(pixel(x, y)))
                    inkRight = std::max(inkRight, x);
        ASSERT_GE(inkRight, 0);
        // Subtracting the label's left turns a screen column into a distance within the label,
        // comparable with the reference drawing. A missing last word would end the ink far more
        // than the one pixel allowed.
        EXPECT_NEAR(InkRightOfWholeLine(font, texts[i]), inkRight - area.left, 1);
        inkRights.push_back(inkRight);
    }
    // The glyph's red stands after "with a", on its line.
    const RECT marked = OnScreen(labels[NX::SettingsWarningDlg::kGlyphLabel]);
    // The extremes start reversed, so the first red pixel sets all three; redBottom still at -1
    // means none was found.
    LONG redLeft = LONG_MAX, redTop = LONG_MAX, redBottom = -1;
    // Searches the whole window rather than the glyph's rectangle, so the check rests on where the
    // red is drawn and not on where the control claims to be.
    for (LONG y = frame.top; y < frame.bottom; ++y)
        for (LONG x = frame.left; x < frame.right; ++x)
            if (IsGlyphRed(pixel(x, y))) {
                redLeft = std::min(redLeft, x);
                redTop = std::min(redTop, y);
                redBottom = std::max(redBottom, y);
            }
    ASSERT_GE(redBottom, 0) << "the glyph is drawn";
    EXPECT_GT(redLeft, inkRights[NX::SettingsWarningDlg::kGlyphLabel]);
    EXPECT_GE(redTop, marked.top);
    EXPECT_LE(redBottom, marked.bottom);
    // The OK button stays inside the dialog.
    RECT client;
    ::GetClientRect(warning.GetHandle(), &client);
    // The OK button carries the id IDCANCEL. Its rectangle is mapped as two points from the screen
    // to client coordinates, to be compared with the client area.
    RECT ok = OnScreen(warning.GetDlgItem(IDCANCEL));
    ::MapWindowPoints(nullptr, warning.GetHandle(), reinterpret_cast<POINT*>(&ok), 2);
    EXPECT_LE(ok.right, client.right);
    EXPECT_LE(ok.bottom, client.bottom);
    warning.Destroy();
}

TEST(SettingsWarningLayout, LabelsGrowToTheirTextsAndTheDialogKeepsItsMargins)
{
    namespace L = NX::SettingsWarningLayout;
    // The template at 1.5 pixels a dialog unit: labels of one line of 12 pixels, 16 apart.
    const L::Layout from{{{70, 10, 340, 22}, {70, 27, 253, 39}, {70, 43, 280, 55}},
                         {256, 27, 268, 37},
                         {292, 67, 367, 88},
                         {378, 99}};
    // In the second case the marked text needs 200, so its label ends at 70 + 200 = 270 instead of
    // 253 and the glyph moves the same 17, from 256 to 273. In the third a label ends at 70 + 310
    // = 380; keeping the 11 pixels between OK's right edge and the client edge (378 - 367) gives a
    // width of 391, and OK moves right by 13.
    const struct
    {
        const char* label;
        // The measured width and height of each text, in the order of the labels. Texts narrower
        // than their labels do not shrink them.
        std::vector<SIZE> texts;
        L::Layout expected;
    } cases[] = {
        {"texts that fit change nothing", {{200, 12}, {180, 12}, {150, 12}}, from},
        {"a longer marked sentence takes the glyph along",
         {{200, 12}, {200, 12}, {150, 12}},
         {{{70, 10, 340, 22}, {70, 27, 270, 39}, {70, 43, 280, 55}},
          {273, 27, 285, 37},
          from.button,
          from.client}},
        {"a sentence past the margin widens the dialog and moves OK",
         {{310, 12}, {180, 12}, {150, 12}},
         {{{70, 10, 380, 22}, {70, 27, 253, 39}, {70, 43, 280, 55}},
          from.glyph,
          {305, 67, 380, 88},
          {391, 99}}},
        {"taller lines push what is below down",
         {{200, 15}, {180, 15}, {150, 15}},
         {{{70, 10, 340, 25}, {70, 30, 253, 45}, {70, 49, 280, 64}},
          {256, 30, 268, 40},
          {292, 76, 367, 97},
          {378, 108}}},
    };
    const auto same = [](const RECT& a, const RECT& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Heights add up downwards: with lines of 15 instead of 12, the second label moves down 3,
        // the third 6, and OK and the client's bottom 9. The glyph follows its own label, so it
        // moves 3 and keeps its size.
        const L::Layout to = L::Fit(from, c.texts, NX::SettingsWarningDlg::kGlyphLabel);
        // Stops the test on a mismatch, as the loop below indexes both lists by the same number.
        ASSERT_EQ(c.expected.labels.size(), to.labels.size());
        for (size_t i = 0; i < to.labels.size(); ++i)
            EXPECT_TRUE(same(c.expected.labels[i], to.labels[i])) << "label " << i;
        EXPECT_TRUE(same(c.expected.glyph, to.glyph));
        EXPECT_TRUE(same(c.expected.button, to.button));
        EXPECT_EQ(c.expected.client.cx, to.client.cx);
        EXPECT_EQ(c.expected.client.cy, to.client.cy);
    }
}

TEST(SettingsWarning, OkEscapeAndTheCloseBoxAllReturn)
{
    // Each closer posts its message, so it waits in the queue for the modal loop instead of acting
    // while the dialog is still being shown. All three ways end in IDCANCEL, which is also the id
    // of the OK button.
    const std::function<void(NX::SettingsWarningDlg&)> closers[] = {
        [](NX::SettingsWarningDlg& w) { w.PostMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED)); },
        [](NX::SettingsWarningDlg& w) { ::PostMessageW(w.GetDlgItem(IDCANCEL), WM_KEYDOWN, VK_ESCAPE, 0); },
        [](NX::SettingsWarningDlg& w) { w.PostMessage(WM_SYSCOMMAND, SC_CLOSE); },
    };
    for (const auto& close : closers) {
        // The hook is static, shared by all warnings, so it is set before Execute and the previous
        // one is put back after each round.
        const auto previous = NX::SettingsWarningDlg::SetShownHook(close);
        NX::SettingsWarningDlg warning(nullptr);
        // Execute blocks until the dialog closes; a way of closing that did not work would show as
        // a test that never returns.
        EXPECT_EQ(IDCANCEL, warning.Execute());
        NX::SettingsWarningDlg::SetShownHook(previous);
    }
}

} // namespace
