// GDI+ start-up by its users, GDI+ bitmaps of PNG and SVG resources, and the copy of a mapped
// Direct2D bitmap.
#include "controls/GdiPlusBitmapResource.h"
#include "controls/GdiPlusBitmapSVGResource.h"
#include "controls/SvgRendering.h"
#include "controls/tests/ControlsTestResources.h"
#include "controls/tests/FakeSvgContext.h"
#include "platform/d2d/D2D1Svg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Handle of the running executable, in which the tests look up their resources. GetModuleHandleW
// adds no reference, so the handle is never freed.
HINSTANCE TestModule()
{
    return ::GetModuleHandleW(nullptr);
}

TEST(GdiplusUsers, GdiplusRunsWhileAnyUserLivesAndStopsWithTheLast)
{
    // The count is shared by the whole process, so a user left alive by an earlier test would
    // shift the numbers below.
    ASSERT_EQ(GdiplusUser::Count(), 0);
    {
        GdiplusUser first;
        EXPECT_TRUE(first.Running());
        {
            GdiplusUser second;
            EXPECT_EQ(GdiplusUser::Count(), 2);
        }
        EXPECT_TRUE(first.Running()) << "one user going leaves GDI+ to the other";
        EXPECT_EQ(GdiplusUser::Count(), 1);
    }
    EXPECT_EQ(GdiplusUser::Count(), 0);
    // A restart from zero: GDI+ is started twice in this test, once for the first two users
    // together and once for this one.
    GdiplusUser again;
    EXPECT_TRUE(again.Running()) << "started once more after the last user went";
}

TEST(GdiPlusBitmapResource, LoadsAPngWithItsSizeAndPixelsAndKeepsItsBlockLocked)
{
    TGdiPlusBitmapResource png;
    ASSERT_TRUE(png.Load(IDR_PICTURE_PNG, L"PNG", TestModule()));
    Gdiplus::Bitmap* bitmap = png.GetBitmap();
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetWidth(), 24u);
    EXPECT_EQ(bitmap->GetHeight(), 10u);
    Gdiplus::Color left, right;
    ASSERT_EQ(bitmap->GetPixel(3, 4, &left), Gdiplus::Ok);
    ASSERT_EQ(bitmap->GetPixel(20, 4, &right), Gdiplus::Ok);
    // GetValue packs the colour as ARGB: alpha FF, red FF, green and blue 00 is opaque red. The
    // right side is blue at alpha 128, and its blue reads 255, so the value is not scaled by the
    // alpha.
    EXPECT_EQ(left.GetValue(), 0xFFFF0000u);
    EXPECT_EQ(right.GetAlpha(), 128);
    EXPECT_EQ(right.GetBlue(), 255);
    ASSERT_NE(png.GetBlock(), nullptr);
    // The low byte of GlobalFlags is the lock count, so 1 means that the wrapper holds exactly one
    // lock on the block while its bitmap is in use.
    EXPECT_EQ(::GlobalFlags(png.GetBlock()) & GMEM_LOCKCOUNT, 1u);
}

TEST(GdiPlusBitmapResource, ASecondLoadFreesTheFirstBlockAndAFailedOneLeavesNothing)
{
    struct Case
    {
        const char* label;
        // Holds either an integer identifier or a pointer to a name. Windows tells them apart
        // because identifiers lie below 0x10000.
        UINT_PTR resource;
        LPCWSTR type;
    } const cases[] = {
        {"missing", 999, L"PNG"},
        {"another type", IDR_PICTURE_PNG, L"SVG"},
        {"empty", IDR_EMPTY_PNG, L"PNG"},
        {"not an image", IDR_NOT_AN_IMAGE, L"PNG"},
        {"a name that is not there", reinterpret_cast<UINT_PTR>(L"NOSUCHPICTURE"), L"PNG"},
    };
    for (const Case& c : cases) {
        TGdiPlusBitmapResource png;
        ASSERT_TRUE(png.Load(IDR_PICTURE_PNG, L"PNG", TestModule())) << c.label;
        // Kept as a bare value, to ask about the block after the second load has freed it.
        const HGLOBAL first = png.GetBlock();
        EXPECT_FALSE(png.Load(c.resource, c.type, TestModule())) << c.label;
        EXPECT_EQ(png.GetBitmap(), nullptr) << c.label;
        EXPECT_EQ(png.GetBlock(), nullptr) << c.label;
        // GlobalFlags gives GMEM_INVALID_HANDLE for a freed handle. This check must come before
        // the next load, whose new block could be given the same handle value.
        EXPECT_EQ(::GlobalFlags(first), static_cast<UINT>(GMEM_INVALID_HANDLE))
            << c.label << ": first block freed";
        ASSERT_TRUE(png.Load(IDR_PICTURE_PNG, L"PNG", TestModule())) << c.label << ": loads again";
        EXPECT_EQ(png.GetBitmap()->GetWidth(), 24u);
    }
}

TEST(GdiPlusBitmapResource, ATakenBitmapOutlivesTheWrapperAndItsBlock)
{
    // Declared before the taken bitmap and so destroyed after it: a GDI+ bitmap must be deleted
    // while GDI+ still runs.
    GdiplusUser keeper; // whoever keeps a taken bitmap
    std::unique_ptr<Gdiplus::Bitmap> taken;
    {
        TGdiPlusBitmapResource png;
        ASSERT_TRUE(png.Load(IDR_PICTURE_PNG, L"PNG", TestModule()));
        // Ownership of the bitmap passes to the caller, and the wrapper lets go of its block at
        // the same moment, not only in its destructor.
        taken = png.TakeBitmap();
        EXPECT_EQ(png.GetBitmap(), nullptr);
        EXPECT_EQ(png.GetBlock(), nullptr);
    }
    ASSERT_NE(taken, nullptr);
    Gdiplus::Color c;
    // Last pixel of the 24 by 10 picture. Reading it after the wrapper and the block are gone
    // shows that the bitmap no longer depends on them.
    ASSERT_EQ(taken->GetPixel(23, 9, &c), Gdiplus::Ok);
    EXPECT_EQ(c.GetAlpha(), 128);
    EXPECT_EQ(c.GetBlue(), 255);
}

// ---- SVG ----

// Device-context makers that count and answer as told.
HRESULT gMakerAnswer = E_FAIL;

// Never hands out a context, so it is meant for failure codes. It raises the same counter as the
// tests read for FakeSvg::ContextMaker, whichever maker is set.
HRESULT AnsweringMaker(ID2D1DeviceContext5** context)
{
    ++FakeSvg::gMakerCalls;
    *context = nullptr;
    return gMakerAnswer;
}

// The maker and the fakes are global. Each test starts with the fakes reset, and setting a null
// maker afterwards brings back the real device chain, so no fake reaches a later test.
class SvgLoad : public testing::Test
{
protected:
    void SetUp() override { FakeSvg::Reset(); }
    void TearDown() override { SvgRendering::SetDeviceContextMaker(nullptr); }
};

// COM calls go through the interface's table by position. A method left out or out of order in the
// declarations would still compile but call another method, so the slots are checked at points
// spread over the inherited interfaces.
TEST_F(SvgLoad, TheDeclaredSlotsAreTheSdksSlots)
{
    EXPECT_EQ(D2DSlots::SlotOf(&ID2D1DeviceContext5::CreateSvgDocument), 114);
    EXPECT_EQ(D2DSlots::SlotOf(&ID2D1DeviceContext5::DrawSvgDocument), 115);
    EXPECT_EQ(D2DSlots::SlotOf(&ID2D1DeviceContext::GetEffectRequiredInputRectangles),
              D2DSlots::kDeviceContext - 2);
    EXPECT_EQ(D2DSlots::SlotOf(&ID2D1RenderTarget::EndDraw), 49);
}

TEST_F(SvgLoad, AWidthOrHeightOfZeroFailsBeforeAnyDeviceAttempt)
{
    // A maker that counts its calls, so an attempt made by one of the four loads would show. The
    // loads cover both zero sizes, an empty resource and a missing one.
    SvgRendering::SetDeviceContextMaker(&FakeSvg::ContextMaker);
    TGdiPlusBitmapSVGResource svg;
    EXPECT_FALSE(svg.Load(IDR_SHAPE_SVG, SIZE{0, 48}, TestModule()));
    EXPECT_FALSE(svg.Load(IDR_SHAPE_SVG, SIZE{48, 0}, TestModule()));
    EXPECT_FALSE(svg.Load(IDR_EMPTY_SVG, SIZE{48, 48}, TestModule()));
    EXPECT_FALSE(svg.Load(999, SIZE{48, 48}, TestModule()));
    EXPECT_EQ(FakeSvg::gMakerCalls, 0);
    EXPECT_EQ(SvgRendering::DeviceContextAttempts(), 0);
}

// Expects a system without ID2D1DeviceContext5. The first load asks the real chain and is refused;
// the second fails on the remembered refusal, so the attempts stay at 1.
TEST_F(SvgLoad, OnThisSystemAnSvgFailsCleanlyAndTheRefusalIsNotAskedTwice)
{
    SvgRendering::SetDeviceContextMaker(nullptr); // the real device chain
    TGdiPlusBitmapSVGResource svg;
    EXPECT_FALSE(svg.Load(IDR_SHAPE_SVG, SIZE{48, 48}, TestModule()));
    EXPECT_EQ(svg.GetBitmap(), nullptr);
    EXPECT_EQ(SvgRendering::DeviceContextAttempts(), 1);
    EXPECT_FALSE(svg.Load(IDR_SHAPE_SVG, SIZE{48, 48}, TestModule()));
    EXPECT_EQ(SvgRendering::DeviceContextAttempts(), 1) << "no ID2D1DeviceContext5 here: remembered";
}

TEST_F(SvgLoad, OnlyTheRefusalOfTheInterfaceIsRememberedOtherFailuresAreTriedAgain)
{
    const struct
    {
        HRESULT answer;
        int attemptsAfterTwoLoads;
    } cases[] = {{E_NOINTERFACE, 1}, {E_FAIL, 2}, {DXGI_ERROR_UNSUPPORTED, 2}};
    for (const auto& c : cases) {
        // Setting the maker on each pass also drops what was remembered: the refusal in the first
        // case would otherwise keep the second from reaching its two attempts.
        SvgRendering::SetDeviceContextMaker(&AnsweringMaker);
        // SetUp resets the fakes once per test, not once per case, so the counter starts again
        // here.
        FakeSvg::gMakerCalls = 0;
        gMakerAnswer = c.answer;
        TGdiPlusBitmapSVGResource svg;
        EXPECT_FALSE(svg.Load(IDR_SHAPE_SVG, SIZE{48, 48}, TestModule()));
        EXPECT_FALSE(svg.Load(IDR_SHAPE_SVG, SIZE{48, 48}, TestModule()));
        EXPECT_EQ(FakeSvg::gMakerCalls, c.attemptsAfterTwoLoads) << std::hex << c.answer;
    }
}

TEST_F(SvgLoad, ARenderThatAsksForANewTargetDropsTheContextSoTheNextLoadMakesOne)
{
    SvgRendering::SetDeviceContextMaker(&FakeSvg::ContextMaker);
    // EndDraw is where Direct2D reports a lost target, after the drawing calls themselves have
    // gone through.
    FakeSvg::gEndDrawAnswer = static_cast<HRESULT>(D2DERR_RECREATE_TARGET);
    TGdiPlusBitmapSVGResource svg;
    EXPECT_FALSE(svg.Load(IDR_SHAPE_SVG, SIZE{48, 48}, TestModule()));
    EXPECT_EQ(FakeSvg::gContext.released, 1) << "the lost context is let go";
    EXPECT_EQ(FakeSvg::gBitmap.references, 1) << "the render's bitmap is released";
    EXPECT_EQ(FakeSvg::gDocument.references, 1) << "the document is released";
    EXPECT_FALSE(svg.Load(IDR_SHAPE_SVG, SIZE{48, 48}, TestModule()));
    // Two loads, two contexts: the first was dropped with its failed render, so the second load
    // had to ask the maker again.
    EXPECT_EQ(FakeSvg::gMakerCalls, 2);

    // Any other failed render keeps the context.
    FakeSvg::gEndDrawAnswer = E_FAIL;
    SvgRendering::SetDeviceContextMaker(&FakeSvg::ContextMaker);
    FakeSvg::gMakerCalls = 0;
    EXPECT_FALSE(svg.Load(IDR_SHAPE_SVG, SIZE{48, 48}, TestModule()));
    EXPECT_FALSE(svg.Load(IDR_SHAPE_SVG, SIZE{48, 48}, TestModule()));
    // Two failed renders but one call of the maker: E_FAIL says nothing about the context, so the
    // second load uses it again.
    EXPECT_EQ(FakeSvg::gMakerCalls, 1);
    EXPECT_EQ(FakeSvg::gContext.released, 0);
    FakeSvg::gEndDrawAnswer = S_OK;
}

TEST(CopyMappedBitmapToGdiPlus, CopiesEveryRowExactlyWhateverThePitch)
{
    GdiplusUser gdiplus;
    constexpr int kWidth = 5, kHeight = 3;
    // A row of 5 pixels takes 20 bytes, so the pitches leave 0, 12 and 44 bytes of padding.
    // Copying the source as one block would go wrong at 32 and 64.
    for (const UINT32 pitch : {20u, 32u, 64u}) {
        std::vector<BYTE> source(pitch * kHeight, 0xEE); // row padding that must not show
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // Each pixel carries its own position: x 2, y 1 gives 0x80010240, so a shifted row
                // or column shows. No colour channel exceeds the alpha 0x80, as premultiplied
                // pixels require.
                const uint32_t pixel = 0x80000000u | (y << 16) | (x << 8) | 0x40;
                std::memcpy(&source[y * pitch + x * 4], &pixel, 4);
            }
        const D2D1_MAPPED_RECT mapped{pitch, source.data()};
        const std::unique_ptr<Gdiplus::Bitmap> bitmap =
            SvgRendering::CopyMappedBitmapToGdiPlus(mapped, kWidth, kHeight);
        ASSERT_NE(bitmap, nullptr) << pitch;
        EXPECT_EQ(bitmap->GetPixelFormat(), PixelFormat32bppPARGB);
        const Gdiplus::Rect whole(0, 0, kWidth, kHeight);
        Gdiplus::BitmapData data{};
        // Locked in the bitmap's own format, so GDI+ converts nothing and the bytes can be
        // compared exactly.
        ASSERT_EQ(bitmap->LockBits(&whole, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data),
                  Gdiplus::Ok);
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                uint32_t pixel = 0;
                // Steps by the stride of the GDI+ bitmap, which need not equal the pitch of the
                // source.
                std::memcpy(&pixel, static_cast<BYTE*>(data.Scan0) + y * data.Stride + x * 4, 4);
                EXPECT_EQ(pixel, 0x80000000u | (y << 16) | (x << 8) | 0x40)
                    << "pitch " << pitch << " at " << x << "," << y;
            }
        bitmap->UnlockBits(&data);
    }
}

} // namespace
