// The sizable button gadget's glyph loading and drawing, painted into a picture without a window.
#include "base/tests/support/WindowShot.h"
#include "base/UxThemeDLL.h"
#include "controls/SvgRendering.h"
#include "controls/UxSizableButtonGadget.h"
#include "controls/tests/ControlsTestResources.h"
#include "controls/tests/FakeSvgContext.h"
#include "platform/owl/SavedDC.h"

#include <gtest/gtest.h>
#include <vsstyle.h>

#include <cstdlib>
#include <string>

namespace {

// A gadget at a chosen DPI, with its theme opened for no window when asked.
class TDpiGadget : public UxSizableButtonGadget
{
public:
    // The fixed arguments are the same for each test; only glyph, design size, DPI and style vary.
    // With no DPI given a design pixel is one picture pixel.
    TDpiGadget(OWL::TResId glyph, OWL::TSize design, UINT dpi = 96, TStyle style = sBitmap)
        : UxSizableButtonGadget(1, glyph, style, Command, 4, design, OWL::TResId()), mDpi(dpi)
    {
    }
    // A theme can be opened without a window, which is all these tests have. The caller still
    // checks GetTheme, because a system without themes gives no handle.
    void Theme() { OpenTheme(nullptr); }
    using UxSizableButtonGadget::UpdateGlyphs;
    // The pulse is painted for this time of day.
    void SetClock(WORD second, WORD millisecond)
    {
        // Only the seconds and milliseconds change; the hour and minute stay as mTime starts them.
        mTime.wSecond = second;
        mTime.wMilliseconds = millisecond;
    }

protected:
    // Both halves of the pair are the chosen DPI, so the expected sizes do not depend on the
    // monitor of the machine running the test.
    KVT::DpiPair GetDpi() const override { return KVT::DpiPair{mDpi, mDpi}; }
    SYSTEMTIME GetPulseTime() const override { return mTime; }

private:
    UINT mDpi;
    // SYSTEMTIME lists the day of the week before the day, so the fifth value is the hour: the
    // clock starts at 13:00:00.000.
    SYSTEMTIME mTime{2024, 5, 3, 16, 13, 0, 0, 0};
};

// The gadget painted at its bounds over what the picture holds.
TestSupport::WindowPicture PaintBounds(UxSizableButtonGadget& gadget)
{
    // The caller must have set the bounds. Unlike PaintGadget, nothing is laid out and no
    // background is filled, so two pictures painted this way can be compared pixel by pixel.
    const OWL::TRect& b = gadget.GetBounds();
    TestSupport::WindowPicture picture(b.Width(), b.Height());
    const OWL::TCreatedDCHandle memory(::CreateCompatibleDC(nullptr));
    // Declared after the memory DC and so destroyed before it, while the DC still exists.
    OWL::TSavedDC selection(memory.Get());
    ::SelectObject(memory.Get(), picture.Bitmap());
    OWL::TDC dc(memory.Get());
    gadget.Paint(dc);
    return picture;
}

// The gadget laid out at its desired size and painted over a background of one colour.
TestSupport::WindowPicture PaintGadget(UxSizableButtonGadget& gadget, COLORREF background = RGB(255, 0, 255))
{
    // The gadget is laid out afresh at each call, so a test may change its state between two
    // paintings. The drawing tests that come through here never call UpdateGlyphs themselves.
    OWL::TSize size;
    gadget.GetDesiredSize(size);
    gadget.SetBounds(OWL::TRect(0, 0, size.cx, size.cy));
    TestSupport::WindowPicture picture(size.cx, size.cy);
    const OWL::TCreatedDCHandle memory(::CreateCompatibleDC(nullptr));
    OWL::TSavedDC selection(memory.Get());
    ::SelectObject(memory.Get(), picture.Bitmap());
    const RECT all{0, 0, size.cx, size.cy};
    // The default magenta marks what the gadget leaves unpainted: a pixel that equals the button
    // face colour was really painted by the gadget.
    const OWL::TGdiHandle<HBRUSH> brush(::CreateSolidBrush(background));
    ::FillRect(memory.Get(), &all, brush.Get());
    OWL::TDC dc(memory.Get());
    gadget.Paint(dc);
    return picture;
}

// Each channel is compared on its own, so a tolerance of 1 lets red, green and blue all be off by
// 1. The byte values are promoted to int before the subtraction, so a negative difference reaches
// abs intact.
bool Near(COLORREF actual, COLORREF expected, int tolerance)
{
    return std::abs(GetRValue(actual) - GetRValue(expected)) <= tolerance &&
           std::abs(GetGValue(actual) - GetGValue(expected)) <= tolerance &&
           std::abs(GetBValue(actual) - GetBValue(expected)) <= tolerance;
}

std::string Rgb(COLORREF c)
{
    return "(" + std::to_string(GetRValue(c)) + ", " + std::to_string(GetGValue(c)) + ", " +
           std::to_string(GetBValue(c)) + ")";
}

// c over the background at alpha a of 255.
COLORREF Over(COLORREF c, int a, COLORREF background)
{
    // Adding 127 before dividing rounds to the nearest value. Black at alpha 128 over 240 gives (0
    // + 240 × 127 + 127) / 255 = 120. Alpha 0 returns the background and 255 the top colour
    // exactly.
    auto mix = [a](int top, int below) { return (top * a + below * (255 - a) + 127) / 255; };
    return RGB(mix(GetRValue(c), GetRValue(background)), mix(GetGValue(c), GetGValue(background)),
               mix(GetBValue(c), GetBValue(background)));
}

// Counts over all gadgets of a test, since the maker is a plain function without a context; SetUp
// sets it back to 0.
int gGadgetMakerCalls = 0;

// Stands in for the maker of the SVG device context and refuses every time, so the loading has to
// go on to the raster resource whatever the system supports.
HRESULT FailingMaker(ID2D1DeviceContext5** context)
{
    ++gGadgetMakerCalls;
    *context = nullptr;
    return E_FAIL;
}

// Every test here starts with the refusing maker and may install another in its body. TearDown
// puts the default back, so that neither the maker nor its refusal is left for the drawing tests,
// which do not use this fixture.
class GlyphLoading : public testing::Test
{
protected:
    void SetUp() override
    {
        SvgRendering::SetDeviceContextMaker(&FailingMaker);
        gGadgetMakerCalls = 0;
    }
    void TearDown() override { SvgRendering::SetDeviceContextMaker(nullptr); }
};

// One UpdateGlyphs asks the maker exactly once and still succeeds, which with a refusing maker can
// only be the raster resource.
TEST_F(GlyphLoading, SvgIsTriedFirstThenThePngIsCopiedIntoPremultipliedArgb)
{
    TDpiGadget gadget(IDR_GLYPH_BANDS, OWL::TSize(16, 16));
    ASSERT_TRUE(gadget.UpdateGlyphs());
    EXPECT_EQ(gGadgetMakerCalls, 1) << "the SVG of the same id was tried";
    EXPECT_FALSE(gadget.IsGlyphFromSvg());
    Gdiplus::Bitmap* glyph = gadget.GetGlyphImage(UxSizableButtonGadget::kNormalGlyph);
    EXPECT_EQ(glyph->GetPixelFormat(), PixelFormat32bppPARGB);
    EXPECT_EQ(gadget.GetGlyphSize(), OWL::TSize(16, 16));
    Gdiplus::Color half;
    // The picture has four bands of 4 rows, so row 13 lies in the last one, rows 12 to 15, which
    // is half-transparent black.
    ASSERT_EQ(glyph->GetPixel(3, 13, &half), Gdiplus::Ok);
    EXPECT_NEAR(half.GetA(), 128, 1) << "the PNG's alpha came along";

    gadget.UpdateGlyphs();
    EXPECT_EQ(gGadgetMakerCalls, 1) << "a raster glyph is kept: nothing reloads at the same DPI";
}

// The expected side is the design size times DPI / 96: 16 × 120 / 96 = 20 and 16 × 144 / 96 = 24.
// The bitmap and the SVG's viewport must both have it, or the drawing would fill only a part of
// the bitmap or be cut off.
TEST_F(GlyphLoading, TheSvgIsAskedForAtTheDesignSizeScaledToTheMonitorsDpi)
{
    const struct
    {
        UINT dpi;
        UINT32 side;
    } cases[] = {{96, 16}, {120, 20}, {144, 24}};
    for (const auto& c : cases) {
        // Reset comes first in each round, so that index 0 below is this round's own size and not
        // one recorded for the DPI before.
        FakeSvg::Reset();
        FakeSvg::gEndDrawAnswer = E_FAIL; // what was asked is all this test needs
        SvgRendering::SetDeviceContextMaker(&FakeSvg::ContextMaker);
        TDpiGadget gadget(IDR_GLYPH_BANDS, OWL::TSize(16, 16), c.dpi);
        // The drawing fails at its end, so a true result here comes from the fallback to the PNG.
        ASSERT_TRUE(gadget.UpdateGlyphs()) << c.dpi << " DPI: the PNG after the SVG";
        ASSERT_FALSE(FakeSvg::gBitmapSizes.empty()) << c.dpi << " DPI";
        EXPECT_EQ(FakeSvg::gBitmapSizes[0].width, c.side) << c.dpi << " DPI: the rendered bitmap";
        EXPECT_EQ(FakeSvg::gBitmapSizes[0].height, c.side) << c.dpi << " DPI";
        // Exactly one document: after the failed drawing the SVG is not tried again in another
        // size.
        ASSERT_EQ(FakeSvg::gDocumentSizes.size(), 1u) << c.dpi << " DPI";
        EXPECT_EQ(FakeSvg::gDocumentSizes[0].width, static_cast<float>(c.side))
            << c.dpi << " DPI: the viewport";
        EXPECT_EQ(FakeSvg::gDocumentSizes[0].height, static_cast<float>(c.side)) << c.dpi << " DPI";
    }
}

// Uses the default maker instead of the refusing one. The second gadget has another DPI and loads
// its own glyph, yet the count stays at 1, so the refusal is kept in SvgRendering and not in the
// gadget.
TEST_F(GlyphLoading, TheRealSystemsSvgRefusalIsRememberedAcrossGadgets)
{
    SvgRendering::SetDeviceContextMaker(nullptr);
    TDpiGadget first(IDR_GLYPH_BANDS, OWL::TSize(16, 16));
    TDpiGadget second(IDR_GLYPH_BANDS, OWL::TSize(16, 16), 144);
    ASSERT_TRUE(first.UpdateGlyphs());
    ASSERT_TRUE(second.UpdateGlyphs());
    EXPECT_EQ(SvgRendering::DeviceContextAttempts(), 1);
    EXPECT_EQ(first.GetGlyphImage(0)->GetPixelFormat(), PixelFormat32bppPARGB);
}

// Without a design size the raster's own 16 x 16 pixels take its place and are then scaled: 16 ×
// 144 / 96 = 24. The 4 is the border, 2 pixels on each side, which does not grow with the DPI.
TEST_F(GlyphLoading, ADesignSizeOfZeroNeverTriesSvgAndTakesThePixelSize)
{
    TDpiGadget gadget(IDR_GLYPH_BANDS, OWL::TSize(0, 0), 144);
    OWL::TSize size;
    gadget.GetDesiredSize(size);
    EXPECT_EQ(gGadgetMakerCalls, 0);
    EXPECT_EQ(gadget.GetGlyphSize(), OWL::TSize(16, 16));
    EXPECT_EQ(size, OWL::TSize(4 + 24, 4 + 24)) << "16 design pixels at 144 DPI";
}

// The last step of the fallback, and what is left when it fails too. The bitmap keeps its own
// pixel format, unlike the PNG, which is copied into premultiplied ARGB.
TEST_F(GlyphLoading, ABitmapOnlyIdGivesTheBitmapAndNothingAtAllGivesBordersOnly)
{
    TDpiGadget bitmap(IDB_GLYPH_BANDS, OWL::TSize(16, 16));
    ASSERT_TRUE(bitmap.UpdateGlyphs());
    EXPECT_NE(bitmap.GetGlyphImage(0)->GetPixelFormat(), PixelFormat32bppPARGB);
    EXPECT_EQ(bitmap.GetGlyphSize(), OWL::TSize(16, 16));

    TDpiGadget none(IDR_GLYPH_NONE, OWL::TSize(16, 16), 120);
    // False means no glyph at all. The desired size is then only the border, 2 + 2 pixels, also at
    // 120 DPI.
    EXPECT_FALSE(none.UpdateGlyphs());
    OWL::TSize size;
    none.GetDesiredSize(size);
    EXPECT_EQ(size, OWL::TSize(4, 4));
    const TestSupport::WindowPicture picture = PaintGadget(none);
    EXPECT_EQ(picture.Width(), 4) << "paints its border, no face";
}

// Rows of the drawn bands at 96 DPI: the 16 rows are drawn into 14 (one pixel inside the
// glyph's 16 x 16 rectangle at (2, 2)), so these rows are inside one band each.
constexpr int kWhiteRow = 4;
constexpr int kBlackRow = 8;
constexpr int kGreyRow = 12;
constexpr int kLastRow = 15; // half-transparent black (PNG) or red (bitmap)

// Both resources have the same light grey band. A bitmap has no alpha, so its light grey serves as
// the transparent colour; a PNG brings its own alpha, and its grey must stay visible.
TEST(GlyphDrawing, LightGreyOfABitmapIsTransparentOfAPngKept)
{
    // Read from the system instead of written as a number, since the button face colour differs
    // between colour schemes.
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    TDpiGadget png(IDR_GLYPH_BANDS, OWL::TSize(16, 16));
    const TestSupport::WindowPicture p = PaintGadget(png);
    TDpiGadget bmp(IDB_GLYPH_BANDS, OWL::TSize(16, 16));
    const TestSupport::WindowPicture b = PaintGadget(bmp);
    TestSupport::SaveShot(p, L"gadget-png-96");
    TestSupport::SaveShot(b, L"gadget-bitmap-96");

    EXPECT_EQ(p.Pixel(10, kWhiteRow), RGB(255, 255, 255));
    EXPECT_EQ(p.Pixel(10, kBlackRow), RGB(0, 0, 0));
    EXPECT_TRUE(Near(p.Pixel(10, kGreyRow), RGB(192, 192, 192), 1)) << Rgb(p.Pixel(10, kGreyRow));
    EXPECT_TRUE(Near(p.Pixel(10, kLastRow), Over(RGB(0, 0, 0), 128, face), 2)) << Rgb(p.Pixel(10, kLastRow));

    EXPECT_EQ(b.Pixel(10, kWhiteRow), RGB(255, 255, 255));
    EXPECT_EQ(b.Pixel(10, kGreyRow), face) << "light grey of a bitmap shows what lies below";
    EXPECT_TRUE(Near(b.Pixel(10, kLastRow), RGB(255, 0, 0), 1)) << Rgb(b.Pixel(10, kLastRow));
}

TEST(GlyphDrawing, APngAt144DpiIsStretchedTo24OnePixelInside)
{
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    TDpiGadget gadget(IDR_GLYPH_BANDS, OWL::TSize(16, 16), 144);
    const TestSupport::WindowPicture p = PaintGadget(gadget);
    TestSupport::SaveShot(p, L"gadget-png-144");
    // 24 pixels of scaled glyph and the 2 pixel border on both sides.
    ASSERT_EQ(p.Width(), 28);
    EXPECT_EQ(gadget.GetBitmapOrigin(), OWL::TPoint(2, 2));
    // Drawn from (3, 3) to (25, 25): 22 rows for 16, a band of 5.5 rows.
    // The outermost drawn columns are blended a little by the stretch.
    EXPECT_TRUE(Near(p.Pixel(3, 4), RGB(255, 255, 255), 8)) << Rgb(p.Pixel(3, 4));
    EXPECT_TRUE(Near(p.Pixel(24, 4), RGB(255, 255, 255), 8)) << Rgb(p.Pixel(24, 4));
    // Columns 2 and 25 are the first and last of the glyph's rectangle, but the drawing covers
    // only 3 to 24, so both still show the face.
    EXPECT_EQ(p.Pixel(2, 4), face) << "one pixel inside the 24 x 24 rectangle";
    EXPECT_EQ(p.Pixel(25, 4), face);
    // The white band runs from row 3 to 8.5 and the black one to 14, so row 11 is in the middle of
    // black and no blending reaches it.
    EXPECT_EQ(p.Pixel(10, 11), RGB(0, 0, 0));
    EXPECT_EQ(p.Pixel(10, 2), face);
}

// Disabling changes the colours but not the alpha. The half-transparent band becomes 102 at alpha
// 128, so over a face of 240 it shows (102 × 128 + 240 × 127 + 127) / 255 = 171.
TEST(GlyphDrawing, DisabledKeepsWhiteAboutWhiteTurnsBlackTo102AndKeepsAlpha)
{
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    TDpiGadget gadget(IDR_GLYPH_BANDS, OWL::TSize(16, 16));
    gadget.SetEnabled(false);
    const TestSupport::WindowPicture p = PaintGadget(gadget);
    TestSupport::SaveShot(p, L"gadget-disabled");
    EXPECT_TRUE(Near(p.Pixel(10, kWhiteRow), RGB(255, 255, 255), 1)) << Rgb(p.Pixel(10, kWhiteRow));
    EXPECT_TRUE(Near(p.Pixel(10, kBlackRow), RGB(102, 102, 102), 1)) << Rgb(p.Pixel(10, kBlackRow));
    EXPECT_TRUE(Near(p.Pixel(10, kLastRow), Over(RGB(102, 102, 102), 128, face), 2))
        << "half-transparent black stays half-transparent: " << Rgb(p.Pixel(10, kLastRow));
    // Only the relation of the channels is checked: a neutral grey goes in, and more blue than red
    // must come out.
    const COLORREF grey = p.Pixel(10, kGreyRow);
    EXPECT_GT(GetBValue(grey), GetRValue(grey)) << "a light blue-grey silhouette: " << Rgb(grey);
}

TEST(GlyphDrawing, IndeterminateDrawsNeitherGlyphNorText)
{
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    TDpiGadget gadget(IDR_GLYPH_BANDS, OWL::TSize(16, 16), 96, OWL::TButtonTextGadget::sBitmapText);
    gadget.SetText(L"Zoom");
    // Counts the pixels that differ from the face, leaving out the 2 pixel border, which is
    // painted in any state.
    auto countInner = [&](const TestSupport::WindowPicture& p) {
        int other = 0;
        for (int y = 2; y < p.Height() - 2; ++y)
            for (int x = 2; x < p.Width() - 2; ++x)
                other += p.Pixel(x, y) != face;
        return other;
    };
    const TestSupport::WindowPicture up = PaintGadget(gadget);
    // Proves that the counter sees the drawing; without it, the 0 expected below would also pass
    // for a gadget that never draws anything.
    EXPECT_GT(countInner(up), 100) << "Up shows glyph and text";
    gadget.SetButtonState(OWL::TButtonGadget::Indeterminate);
    const TestSupport::WindowPicture indeterminate = PaintGadget(gadget);
    TestSupport::SaveShot(indeterminate, L"gadget-indeterminate");
    EXPECT_EQ(countInner(indeterminate), 0);
}

// The gadget has no glyph, so inside its bounds there is only the themed background and the
// overlay.
TEST(GlyphDrawing, PressedDrawsTheBlueOverlayInsideTheTwoPixelInset)
{
    TDpiGadget gadget(IDR_GLYPH_NONE, OWL::TSize(16, 16));
    gadget.Theme();
    ASSERT_NE(gadget.GetTheme(), nullptr) << "Wine's own theme is on in the test prefix";
    // Without a glyph the gadget would ask for 4 x 4 only. With shrink wrap off the bounds are set
    // by hand to 24 x 24, large enough to look inside and outside the inset.
    gadget.SetShrinkWrap(false, false);
    gadget.SetBounds(OWL::TRect(0, 0, 24, 24));
    gadget.SetButtonState(OWL::TButtonGadget::Down);
    const TestSupport::WindowPicture pressed = PaintBounds(gadget);
    TestSupport::SaveShot(pressed, L"gadget-pressed-overlay");

    // The same pressed background without the overlay.
    TestSupport::WindowPicture plain(24, 24);
    {
        // The reference is drawn with the same theme handle, part and state, so the test needs no
        // colours of the theme. The block ends the selection before the pixels of plain are read.
        const OWL::TCreatedDCHandle memory(::CreateCompatibleDC(nullptr));
        OWL::TSavedDC selection(memory.Get());
        ::SelectObject(memory.Get(), plain.Bitmap());
        const RECT r{0, 0, 24, 24};
        KVTLinkingUtils::UxThemeDLL::DrawThemeBackground(gadget.GetTheme(), memory.Get(), BP_PUSHBUTTON,
                                                         PBS_PRESSED, &r, nullptr);
    }
    const COLORREF blue = RGB(0, 126, 210);
    // Columns 2 and 21 are the first and last inside the inset of a 24 pixel width, 12 is in the
    // middle. The overlay has alpha 20: over a background of 225 its red of 0 gives (225 × 235 +
    // 127) / 255 = 207.
    for (int x : {2, 12, 21}) {
        EXPECT_TRUE(Near(pressed.Pixel(x, 12), Over(blue, 20, plain.Pixel(x, 12)), 1))
            << "x " << x << ": " << Rgb(pressed.Pixel(x, 12));
    }
    for (int x : {0, 1, 22, 23})
        EXPECT_EQ(pressed.Pixel(x, 12), plain.Pixel(x, 12)) << "outside the inset, x " << x;
    EXPECT_EQ(pressed.Pixel(12, 1), plain.Pixel(12, 1));
    EXPECT_EQ(pressed.Pixel(12, 22), plain.Pixel(12, 22));
}

TEST(GlyphDrawing, TheAttentionPulseIsPaintedWithTheAlphaOfItsTimeOfDay)
{
    TDpiGadget gadget(IDR_GLYPH_NONE, OWL::TSize(16, 16));
    gadget.Theme();
    ASSERT_NE(gadget.GetTheme(), nullptr) << "Wine's own theme is on in the test prefix";
    gadget.SetShrinkWrap(false, false);
    gadget.SetBounds(OWL::TRect(0, 0, 24, 24));
    // Painted before the attention starts, as the background over which each expected pulse colour
    // is computed.
    const TestSupport::WindowPicture plain = PaintBounds(gadget);
    gadget.StartAttention();
    ASSERT_EQ(gadget.GetAttentionMode(), 3);
    const COLORREF attention = RGB(0xC8, 0xF0, 0xFF);
    // Crest at 417 ms and trough at 1250 ms are half a period apart, so a period is about 1667 ms.
    // The values fit a sine around 127.5: at 208 ms, an eighth of the period, 127.5 + 127.5 × 0.71
    // gives 218.
    const struct
    {
        WORD second;
        WORD millisecond;
        int alpha;
    } times[] = {{0, 0, 128}, {0, 417, 255}, {1, 250, 0}, {0, 208, 218}};
    for (const auto& t : times) {
        // The clock must be set before the painting, which takes the alpha from GetPulseTime; the
        // test never waits for real time to pass.
        gadget.SetClock(t.second, t.millisecond);
        const TestSupport::WindowPicture pulse = PaintBounds(gadget);
        if (t.alpha == 255)
            TestSupport::SaveShot(pulse, L"gadget-attention-crest");
        for (int x : {2, 12, 21}) {
            EXPECT_TRUE(Near(pulse.Pixel(x, 12), Over(attention, t.alpha, plain.Pixel(x, 12)), 1))
                << t.second << " s " << t.millisecond << " ms, x " << x << ": " << Rgb(pulse.Pixel(x, 12));
        }
        EXPECT_EQ(pulse.Pixel(1, 12), plain.Pixel(1, 12)) << "outside the inset";
        EXPECT_EQ(pulse.Pixel(12, 22), plain.Pixel(12, 22));
    }
    gadget.StopAttention();
    // The clock still stands at 208 ms, where a running pulse would have alpha 218, so a pulse
    // that went on would show here.
    const TestSupport::WindowPicture stopped = PaintBounds(gadget);
    EXPECT_EQ(stopped.Pixel(12, 12), plain.Pixel(12, 12)) << "plain again once stopped";
}

} // namespace
