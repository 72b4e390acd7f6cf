// The sizable button gadget's arithmetic as tables, without a window.
#include "controls/GadgetLayout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// One row of the size table: the style and layout under test, and the size expected at three
// resolutions. The other inputs are the same for all rows and are set in the loop.
struct DesiredSizeCase
{
    // Style 1 shows the glyph, 2 the text and 3 both. Layouts 0 and 2 put them side by side, 1 and
    // 3 one above the other, so the gap adds to the width or to the height.
    int style;
    int layoutStyle;
    OWL::TSize at96, at120, at144;
};

TEST(GadgetLayout, DesignPixelsScaleWithTheDpiRounded)
{
    EXPECT_EQ(KVT::ScaleDesign(OWL::TSize(16, 16), 1.0, 1.0), OWL::TSize(16, 16));
    EXPECT_EQ(KVT::ScaleDesign(OWL::TSize(16, 16), 1.25, 1.25), OWL::TSize(20, 20));
    EXPECT_EQ(KVT::ScaleDesign(OWL::TSize(16, 16), 1.5, 1.5), OWL::TSize(24, 24));
    // 2 x 1.25 is 2.5 and becomes 3, where rounding halves to even would give 2; 2 x 1.75 is 3.5
    // and becomes 4.
    EXPECT_EQ(KVT::ScaleDesign(OWL::TSize(2, 2), 1.25, 1.75), OWL::TSize(3, 4)) << "halves round up";
    EXPECT_EQ(KVT::ScaleDesign(OWL::TSize(16, 8), 1.5, 1.0), OWL::TSize(24, 8)) << "each axis its own";
}

// Borders 2 on every side, a 16 x 16 glyph, a 30 x 13 text; the gap is 2 design pixels
// (2, 3 and 3 device pixels at 96, 120 and 144 DPI).
TEST(GadgetLayout, DesiredSizeByStyleLayoutStyleAndDpi)
{
    // Style 3, layout 0 at 144 DPI: borders 4, glyph 24, text 30 and gap 3 make a width of 61, and
    // the taller glyph makes the height 24 + 4 = 28. The text is already in device pixels and is
    // not scaled. Style 2 counts the gap too: 4 + 30 + 2 = 36.
    const DesiredSizeCase cases[] = {
        {1, 0, {20, 20}, {24, 24}, {28, 28}}, {1, 1, {20, 20}, {24, 24}, {28, 28}},
        {1, 2, {20, 20}, {24, 24}, {28, 28}}, {1, 3, {20, 20}, {24, 24}, {28, 28}},
        {2, 0, {36, 17}, {37, 17}, {37, 17}}, {2, 1, {34, 19}, {34, 20}, {34, 20}},
        {2, 2, {36, 17}, {37, 17}, {37, 17}}, {2, 3, {34, 19}, {34, 20}, {34, 20}},
        {3, 0, {52, 20}, {57, 24}, {61, 28}}, {3, 1, {34, 35}, {34, 40}, {34, 44}},
        {3, 2, {52, 20}, {57, 24}, {61, 28}}, {3, 3, {34, 35}, {34, 40}, {34, 44}},
    };
    for (const DesiredSizeCase& c : cases) {
        const std::pair<int, OWL::TSize> byDpi[] = {{96, c.at96}, {120, c.at120}, {144, c.at144}};
        for (const auto& [dpi, expected] : byDpi) {
            KVT::GadgetSizing s;
            s.base = OWL::TSize(4, 4);
            s.style = c.style;
            s.layoutStyle = c.layoutStyle;
            s.hasGlyph = true;
            s.glyph = OWL::TSize(16, 16);
            s.text = OWL::TSize(30, 13);
            // The divisor must be a floating-point number: in whole numbers 120 / 96 and 144 / 96
            // would both be 1.
            s.scaleX = s.scaleY = dpi / 96.0;
            EXPECT_EQ(KVT::DesiredGadgetSize(s), expected)
                << "style " << c.style << " layout " << c.layoutStyle << " at " << dpi << " DPI";
        }
    }
}

TEST(GadgetLayout, DesiredSizeGrowsOnlyWhereItShrinkWrapsAndAddsTheExtraLast)
{
    KVT::GadgetSizing s;
    s.base = OWL::TSize(50, 4); // width not shrink-wrapped: the current bounds width
    s.shrinkWidth = false;
    s.style = 3;
    s.layoutStyle = 0;
    s.hasGlyph = true;
    s.glyph = OWL::TSize(16, 16);
    s.text = OWL::TSize(30, 13);
    s.scaleX = s.scaleY = 1.5;
    s.extra = OWL::TSize(4, 4);
    // The extra scales to 6 x 6, but only the height takes it: 4 + 24 + 6 = 34. The width stays
    // 50.
    EXPECT_EQ(KVT::DesiredGadgetSize(s), OWL::TSize(50, 34)) << "height 28 plus 4 design pixels at 144 DPI";

    KVT::GadgetSizing none;
    none.base = OWL::TSize(4, 4);
    none.style = 1;
    none.hasGlyph = false;
    // The glyph size is filled in on purpose: hasGlyph alone must keep it out of the result.
    none.glyph = OWL::TSize(16, 16);
    EXPECT_EQ(KVT::DesiredGadgetSize(none), OWL::TSize(4, 4)) << "no glyph: borders and margins only";
}

TEST(GadgetLayout, FaceSplitsIntoTextAndGlyphByLayoutStyle)
{
    const OWL::TRect face(2, 2, 62, 40);
    const OWL::TSize text(30, 13);
    const OWL::TSize gap(3, 3);
    struct Case
    {
        int style;
        int layoutStyle;
        OWL::TRect text;
        OWL::TRect glyph;
    };
    // In layouts 0, 1 and 3 the text keeps its own size and the glyph gets what remains after the
    // gap. In layout 3 the text starts at 40 - 13 = 27 and the glyph ends at 27 - 3 = 24; that
    // this equals the 24 passed in is chance. Only layout 2 uses that argument, as the glyph's
    // width: 2 + 24 = 26, and the text starts at 29.
    const Case cases[] = {
        {1, 0, OWL::TRect(), face},
        {2, 3, face, OWL::TRect()},
        {3, 0, OWL::TRect(2, 2, 32, 40), OWL::TRect(35, 2, 62, 40)},
        {3, 1, OWL::TRect(2, 2, 62, 15), OWL::TRect(2, 18, 62, 40)},
        {3, 2, OWL::TRect(29, 2, 62, 40), OWL::TRect(2, 2, 26, 40)},
        {3, 3, OWL::TRect(2, 27, 62, 40), OWL::TRect(2, 2, 62, 24)},
    };
    for (const Case& c : cases) {
        const KVT::FaceLayout layout = KVT::LayoutFace(face, c.style, c.layoutStyle, text, 24, gap);
        EXPECT_EQ(layout.text, c.text) << "style " << c.style << " layout " << c.layoutStyle;
        EXPECT_EQ(layout.glyph, c.glyph) << "style " << c.style << " layout " << c.layoutStyle;
    }
}

TEST(GadgetLayout, GlyphIsCentredAndDrawnOnePixelInsideItsScaledRectangle)
{
    // 19 - 16 leaves 3, half of it is 1, and 2 + 1 = 3. A glyph larger than its rectangle gets a
    // negative offset: (10 - 16) / 2 = -3, so the origin is -1.
    EXPECT_EQ(KVT::CentredGlyphOrigin(OWL::TRect(2, 2, 21, 21), OWL::TSize(16, 16)), OWL::TPoint(3, 3));
    EXPECT_EQ(KVT::CentredGlyphOrigin(OWL::TRect(2, 2, 12, 12), OWL::TSize(16, 16)), OWL::TPoint(-1, -1))
        << "halves towards zero";

    // A 16 x 16 PNG at 144 DPI: destination 24 x 24, drawn one pixel inside.
    EXPECT_EQ(KVT::GlyphDrawRect(OWL::TRect(2, 2, 26, 26), OWL::TRect(0, 0, 28, 28), 1.5),
              OWL::TRect(3, 3, 25, 25));
    // Clipping gives 0 to 10 and the inset then 1 to 9. The other order would leave the right edge
    // at 10.
    EXPECT_EQ(KVT::GlyphDrawRect(OWL::TRect(0, 0, 24, 24), OWL::TRect(0, 0, 10, 24), 1.0),
              OWL::TRect(1, 1, 9, 23))
        << "clipped first";
    EXPECT_TRUE(KVT::GlyphDrawRect(OWL::TRect(0, 0, 24, 24), OWL::TRect(30, 0, 40, 24), 1.0).IsEmpty());
    // A scale of 0 stands for an unscaled glyph and differs from 1.0, which still gets the inset.
    EXPECT_EQ(KVT::GlyphDrawRect(OWL::TRect(0, 0, 24, 24), OWL::TRect(0, 0, 24, 24), 0),
              OWL::TRect(0, 0, 24, 24))
        << "unscaled: no inset";
}

TEST(GadgetLayout, TimerPeriodIsRoundedAndCapped)
{
    // 3,000,000 s are 3,000,000,000 ms, which would fit a UINT but exceed the longest period a
    // system timer takes.
    EXPECT_EQ(KVT::TimerPeriodMs(3'000'000), 2147483647u);
    EXPECT_EQ(KVT::TimerPeriodMs(0.1), 100u);
    EXPECT_EQ(KVT::TimerPeriodMs(0.0004), 0u);
    EXPECT_EQ(KVT::TimerPeriodMs(0.0005), 1u);
    EXPECT_EQ(KVT::TimerPeriodMs(-2), 0u) << "a negative period runs as at once";
}

TEST(GadgetLayout, PulseAlphaFollowsTheTimeOfDay)
{
    struct Case
    {
        WORD second;
        WORD millisecond;
        BYTE alpha;
    };
    // The values follow a sine around 128 with a swing of 128 and a period of 5/3 s. A minute
    // holds 36 whole pulses, so nothing jumps when the seconds wrap. At 417 ms the sum reaches 256
    // and is capped at 255; at 59.999 s it is just under 128 and is cut to 127.
    const Case cases[] = {
        {0, 0, 128},   // the start of each minute
        {0, 208, 218}, // rising
        {0, 417, 255}, // the crest, capped
        {0, 833, 128}, // half a pulse
        {1, 250, 0},   // the trough
        {59, 999, 127},
    };
    for (const Case& c : cases) {
        SYSTEMTIME t{};
        t.wHour = 13;
        t.wSecond = c.second;
        t.wMilliseconds = c.millisecond;
        EXPECT_EQ(KVT::PulseAlpha(t), c.alpha) << c.second << " s " << c.millisecond << " ms";
    }
}

} // namespace
