// Dialog and GUI fonts: sizes for both language groups, mapping modes,
// output precision and the metrics of the font made.
#include "base/Fonts.h"

#include "platform/owl/Application.h"
#include "platform/owl/MemoryDC.h"
#include "platform/owl/PrintDC.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/WindowDC.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

struct LanguageCase
{
    std::optional<LANGID> lang; // none: no application object
    int points;
};

class FontLanguage : public ::testing::TestWithParam<LanguageCase>
{
};

// Runs once for each language below. Size 0 stands for the default, and all three ways of making a
// font have to turn it into the same height.
TEST_P(FontLanguage, ZeroPointsTakesTheSizeOfTheLanguageGroup)
{
    // Stays empty when the case has no language, so the default is also tested without an
    // application object. Otherwise the application has to live through every font call below,
    // because the default size follows its language.
    std::optional<OWL::TApplication> app;
    if (GetParam().lang)
        app.emplace(L"font test", nullptr, *GetParam().lang);
    EXPECT_EQ(KVT::DefaultDialogPointSize(), GetParam().points);

    OWL::TScreenDC screen;
    // At 96 DPI, 12 points give 12 * 96 / 72 = 16 and 10 points give 13.33, which MulDiv rounds to
    // 13.
    int expected = ::MulDiv(GetParam().points, screen.GetDeviceCaps(LOGPIXELSY), 72);

    std::unique_ptr<OWL::TFont> font;
    // No device context is passed, so the height has to match the screen's resolution. The two
    // flags ask for bold and underline, which the checks below tell apart.
    KVT::CreateDialogLogFont(font, nullptr, 0, true, true);
    LOGFONTW lf = font->GetObject();
    EXPECT_EQ(lf.lfHeight, expected);
    EXPECT_STREQ(lf.lfFaceName, L"MS Shell Dlg 2");
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfItalic, 0);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(lf.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    EXPECT_EQ(lf.lfOutPrecision, OUT_DEFAULT_PRECIS) << "the screen is a raster display";

    KVT::CreateDialogFont(font, screen, 0, 0);
    EXPECT_EQ(font->GetHeight(), expected);

    HFONT rotated = nullptr;
    EXPECT_TRUE(KVT::CreateRotatedDialogFont(screen, rotated, 0, 900));
    // The function hands out a bare handle that the caller has to delete; it is wrapped before the
    // ASSERT, which may leave the test early.
    const OWL::TGdiHandle<HFONT> owned(rotated);
    ASSERT_NE(rotated, nullptr);
    ::GetObjectW(rotated, sizeof(lf), &lf);
    EXPECT_EQ(lf.lfHeight, expected);
}

// Chinese in both scripts and Japanese form the 12-point group. Korean belongs with English in the
// 10-point group, as does the case without an application.
INSTANTIATE_TEST_SUITE_P(
    Languages, FontLanguage,
    ::testing::Values(LanguageCase{MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED), 12},
                      LanguageCase{MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL), 12},
                      LanguageCase{MAKELANGID(LANG_JAPANESE, SUBLANG_DEFAULT), 12},
                      LanguageCase{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), 10},
                      LanguageCase{MAKELANGID(LANG_KOREAN, SUBLANG_DEFAULT), 10},
                      LanguageCase{std::nullopt, 10}));

TEST(Font, PointsToHeightFollowsTheMappingMode)
{
    OWL::TMemoryDC dc;
    int dpi = dc.GetDeviceCaps(LOGPIXELSY);
    EXPECT_EQ(KVT::PointsToHeight(dc, 12), ::MulDiv(12, dpi, 72));
    ::SetMapMode(dc, MM_ANISOTROPIC);
    ::SetWindowExtEx(dc, 200, 200, nullptr);
    ::SetViewportExtEx(dc, 100, 100, nullptr);
    // At 96 DPI the 16 pixels of a 12-point font become 32 logical units, because the window
    // extent of 200 is mapped to a viewport of 100.
    EXPECT_EQ(KVT::PointsToHeight(dc, 12), 2 * ::MulDiv(12, dpi, 72)) << "two logical units per pixel";
}

TEST(Font, RotatedAndNonRasterFontsAskForTrueType)
{
    OWL::TScreenDC screen;
    std::unique_ptr<OWL::TFont> font;
    // The angle is in tenths of a degree, so 900 is a quarter turn. Raster fonts can't be relied
    // on to turn, hence the demand for TrueType even on a screen.
    KVT::CreateDialogFont(font, screen, 10, 900);
    LOGFONTW lf = font->GetObject();
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOrientation, 900);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_EQ(lf.lfOutPrecision, OUT_TT_ONLY_PRECIS);

    // A metafile kept in memory gives a device context that is not a raster display, with no need
    // for a printer.
    HDC meta = ::CreateMetaFileW(nullptr);
    ASSERT_NE(meta, nullptr);
    ASSERT_NE(::GetDeviceCaps(meta, TECHNOLOGY), DT_RASDISPLAY);
    // The angle is 0 here, so the TrueType demand can come only from the kind of device.
    lf = KVT::MakeDialogLogFont(meta, 10, false, false, 0);
    EXPECT_EQ(lf.lfOutPrecision, OUT_TT_ONLY_PRECIS);
    OWL::TDC metaDC(meta);
    KVT::CreateDialogFont(font, metaDC, 10, 0);
    EXPECT_EQ(font->GetObject().lfOutPrecision, OUT_TT_ONLY_PRECIS);
    ::DeleteMetaFile(::CloseMetaFile(meta));
}

TEST(Font, DefaultGuiFontIsMeasuredWithItselfNotWithTheSelectedFont)
{
    OWL::TScreenDC screen;
    OWL::TMemoryDC dc(screen);
    // Much taller than the 10-point font made below, so metrics taken with the selected font by
    // mistake would fail the height checks.
    OWL::TFont huge(L"Arial", -60);
    dc.SelectObject(huge);
    TEXTMETRICW hugeMetrics{};
    dc.GetTextMetrics(hugeMetrics);

    KVT::FontAndMetrics record;
    KVT::CreateDefaultGuiFont(record, dc, true);
    ASSERT_TRUE(record.Font);
    LOGFONTW lf = record.Font->GetObject();
    EXPECT_EQ(lf.lfHeight, ::MulDiv(10, dc.GetDeviceCaps(LOGPIXELSY), 72));
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfPitchAndFamily, VARIABLE_PITCH | FF_ROMAN);
    EXPECT_EQ(lf.lfCharSet, DEFAULT_CHARSET);
    EXPECT_EQ(lf.lfOutPrecision, OUT_DEFAULT_PRECIS);
    EXPECT_EQ(std::wstring(lf.lfFaceName), OWL::TDefaultGUIFont().GetFaceName());

    // A positive height asks for that cell height; the font mapper may round it by a pixel.
    EXPECT_NEAR(record.Metrics.tmHeight, lf.lfHeight, 2);
    EXPECT_LT(record.Metrics.tmHeight, hugeMetrics.tmHeight);
    EXPECT_EQ(::GetCurrentObject(dc, OBJ_FONT), huge.GetGdiHandle()) << "the context keeps its own font";

    // This overload returns the font alone; without the bold flag the weight is normal.
    auto plain = KVT::CreateDefaultGuiFont(dc, false);
    EXPECT_EQ(plain->GetObject().lfWeight, FW_NORMAL);
}

} // namespace
