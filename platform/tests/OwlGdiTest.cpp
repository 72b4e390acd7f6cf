// Device contexts and GDI objects, read back as pixels; geometry and colours.
#include "platform/owl/MemoryDC.h"
#include "platform/owl/PrintDC.h"
#include "platform/owl/WindowDC.h"

#include <gtest/gtest.h>

namespace {

TEST(OwlGdi, DrawingThroughMemoryDCReadsBackAsPixels)
{
    OWL::TScreenDC screen;
    // Made compatible with the screen and not with a new memory context, whose initial bitmap is
    // monochrome and would lose the colours checked below.
    OWL::TBitmap bitmap(screen, 40, 30);
    EXPECT_EQ(bitmap.Width(), 40);
    EXPECT_EQ(bitmap.Height(), 30);
    OWL::TMemoryDC dc(screen);
    dc.SelectObject(bitmap);

    dc.FillRect(OWL::TRect(0, 0, 40, 30), OWL::TBrush(OWL::TColor::White));
    // Covers x 30 to 39 and y 20 to 29. The copy at the end of the test takes exactly this block.
    dc.FillSolidRect(OWL::TRect(30, 20, 40, 30), OWL::TColor(0, 255, 0));
    OWL::TPen pen(OWL::TColor(255, 0, 0));
    dc.SelectObject(pen);
    dc.MoveTo(2, 5);
    dc.LineTo(20, 5);
    OWL::TBrush blue(OWL::TColor(0, 0, 255));
    dc.SelectObject(blue);
    // The right and bottom edges are left out, so the shape covers x 2 to 11 and y 10 to 19, with
    // the outline on its border pixels.
    dc.Rectangle(OWL::TRect(2, 10, 12, 20));
    ::GdiFlush();

    EXPECT_EQ(dc.GetPixel(10, 5).GetValue(), OWL::TColor(255, 0, 0).GetValue());
    EXPECT_EQ(dc.GetPixel(20, 5).GetValue(), OWL::TColor::White.GetValue())
        << "LineTo leaves out its end point";
    EXPECT_EQ(dc.GetPixel(2, 10).GetValue(), OWL::TColor(255, 0, 0).GetValue())
        << "the outline takes the pen";
    EXPECT_EQ(dc.GetPixel(6, 15).GetValue(), OWL::TColor(0, 0, 255).GetValue())
        << "the inside takes the brush";
    EXPECT_EQ(dc.GetPixel(35, 25).GetValue(), OWL::TColor(0, 255, 0).GetValue());
    EXPECT_EQ(dc.GetPixel(25, 25).GetValue(), OWL::TColor::White.GetValue());

    // Copy a block into a second memory context.
    OWL::TBitmap copy(screen, 10, 10);
    OWL::TMemoryDC copyDC(copy);
    // The point is the upper left corner in the source, so (5, 5) in the copy comes from (35, 25),
    // inside the green block.
    copyDC.BitBlt(OWL::TRect(0, 0, 10, 10), dc, OWL::TPoint(30, 20));
    EXPECT_EQ(copyDC.GetPixel(5, 5).GetValue(), OWL::TColor(0, 255, 0).GetValue());
}

TEST(OwlGdi, BorrowedContextGetsItsOriginalObjectsBack)
{
    // This handle owns the context; the TDC in the inner block only borrows it.
    const OWL::TCreatedDCHandle made(::CreateCompatibleDC(nullptr));
    ASSERT_TRUE(made);
    HDC raw = made.Get();
    // The originals are read before anything is selected, as there is nothing to compare with
    // later.
    HGDIOBJ originalPen = ::GetCurrentObject(raw, OBJ_PEN);
    HGDIOBJ originalFont = ::GetCurrentObject(raw, OBJ_FONT);
    // Pen and font are declared outside the inner block so that they outlive the wrapper that has
    // them selected.
    OWL::TPen pen(OWL::TColor(1, 2, 3), 3);
    OWL::TFont font(L"Arial", -20);
    {
        OWL::TDC dc(raw);
        dc.SelectObject(pen);
        // If each selection replaced the saved object, the wrapper would put back the first test
        // pen and not the context's own.
        dc.SelectObject(OWL::TPen(OWL::TColor(4, 5, 6))); // a second pen: the first original is kept
        dc.SelectObject(font);
        EXPECT_EQ(::GetCurrentObject(raw, OBJ_FONT), font.GetGdiHandle());
    }
    EXPECT_EQ(::GetCurrentObject(raw, OBJ_PEN), originalPen);
    EXPECT_EQ(::GetCurrentObject(raw, OBJ_FONT), originalFont);
    EXPECT_EQ(::GetObjectType(raw), static_cast<DWORD>(OBJ_MEMDC)) << "a borrowed context is not deleted";
}

TEST(OwlGdi, FontKeepsItsLogFontFields)
{
    // A negative height asks for the height of the characters without internal leading. Angles are
    // in tenths of a degree, so 900 is a quarter turn.
    OWL::TFont font(L"Arial", -17, 0, 900, 900, FW_BOLD, VARIABLE_PITCH | FF_SWISS, false, true);
    LOGFONTW lf = font.GetObject();
    EXPECT_EQ(lf.lfHeight, -17);
    EXPECT_EQ(font.GetHeight(), -17);
    EXPECT_EQ(lf.lfEscapement, 900);
    EXPECT_EQ(lf.lfOrientation, 900);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfUnderline, 1);
    EXPECT_EQ(lf.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    EXPECT_EQ(font.GetFaceName(), L"Arial");
    EXPECT_GT(font.GetTextMetrics().tmHeight, 0);

    OWL::TDefaultGUIFont gui;
    EXPECT_FALSE(gui.GetFaceName().empty());
    OWL::TGadgetWindowFont gadget(9, true);
    EXPECT_EQ(gadget.GetObject().lfWeight, FW_BOLD);
    EXPECT_EQ(gadget.GetFaceName(), gui.GetFaceName());
    OWL::TScreenDC screen;
    // Points become pixels by the screen's resolution: at 96 dots an inch, 9 * 96 / 72 = 12,
    // giving a height of -12.
    EXPECT_EQ(gadget.GetHeight(), -::MulDiv(9, screen.GetDeviceCaps(LOGPIXELSY), 72));
}

TEST(OwlGdi, RegionAndBorrowedHandles)
{
    OWL::TRegion region(OWL::TRect(0, 0, 10, 10));
    // The two squares leave a gap from x = 10 to 19. The region does not contain (15, 5), yet its
    // bounding box spans the gap.
    region |= OWL::TRegion(OWL::TRect(20, 0, 30, 10));
    EXPECT_TRUE(region.Contains(OWL::TPoint(5, 5)));
    EXPECT_FALSE(region.Contains(OWL::TPoint(15, 5)));
    EXPECT_EQ(region.GetRgnBox(), OWL::TRect(0, 0, 30, 10));

    HBRUSH stock = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
    {
        OWL::TBrush borrowed(stock);
    }
    EXPECT_EQ(::GetObjectType(stock), static_cast<DWORD>(OBJ_BRUSH));

    HPEN made = ::CreatePen(PS_SOLID, 1, 0);
    {
        // The second argument hands the pen over to the wrapper, which deletes it at the end of
        // the block. After that the raw handle must not be used for drawing.
        OWL::TPen owned(made, true);
    }
    // GetObjectType answers 0 for a handle that no longer names an object.
    EXPECT_EQ(::GetObjectType(made), 0u) << "an owned handle is deleted";
}

TEST(OwlGdi, PrintDCForAnUnknownDeviceThrows)
{
    // A context that cannot be made is reported by the constructor, so no caller is left holding
    // an empty one.
    EXPECT_THROW(OWL::TPrintDC(L"no such driver", L"no such printer"), OWL::TXGdi);
}

TEST(OwlGeometry, RectangleArithmetic)
{
    // Left and top belong to the rectangle, right and bottom do not, so the width is plainly 40 -
    // 10 = 30.
    OWL::TRect r(10, 20, 40, 60);
    EXPECT_EQ(r.Width(), 30);
    EXPECT_EQ(r.Height(), 40);
    EXPECT_TRUE(r.Contains(OWL::TPoint(10, 20)));
    EXPECT_FALSE(r.Contains(OWL::TPoint(40, 30))) << "the right edge is outside";
    // Each side moves outwards by 5, so width and height grow by 10.
    EXPECT_EQ(r.InflatedBy(5, 5), OWL::TRect(5, 15, 45, 65));
    EXPECT_EQ(r.OffsetBy(-10, 5), OWL::TRect(0, 25, 30, 65));
    EXPECT_EQ(r | OWL::TRect(0, 0, 5, 5), OWL::TRect(0, 0, 40, 60));
    EXPECT_EQ(r | OWL::TRect(), r) << "an empty rectangle adds nothing to a union";
    // An intersection takes the larger left and top and the smaller right and bottom: 30, 50, 40,
    // 60.
    EXPECT_EQ(r & OWL::TRect(30, 50, 100, 100), OWL::TRect(30, 50, 40, 60));
    // Without overlap the same rule would give left 50 and right 40; the result is the null
    // rectangle instead of an inverted one.
    EXPECT_TRUE((r & OWL::TRect(50, 50, 60, 60)).IsNull());
    EXPECT_EQ(OWL::TRect(5, 6, 1, 2).Normalized(), OWL::TRect(1, 2, 5, 6));
    // The size is added to the corner: 1 + 3 = 4 and 2 + 4 = 6.
    EXPECT_EQ(OWL::TRect(OWL::TPoint(1, 2), OWL::TSize(3, 4)), OWL::TRect(1, 2, 4, 6));
}

TEST(OwlGeometry, ColoursAndSystemColours)
{
    OWL::TColor c(10, 20, 30);
    EXPECT_EQ(c.GetValue(), RGB(10, 20, 30));
    EXPECT_EQ(c.Red(), 10);
    EXPECT_EQ(c.Blue(), 30);
    // A system colour is marked as such and GetValue gives what the system uses for it, so code
    // must not take it for a fixed RGB value.
    EXPECT_TRUE(OWL::TColor::SysInfoBk.IsSysColor());
    EXPECT_EQ(OWL::TColor::SysInfoBk.GetValue(), ::GetSysColor(COLOR_INFOBK));
    EXPECT_EQ(static_cast<COLORREF>(OWL::TColor::Sys3dFace), ::GetSysColor(COLOR_BTNFACE));
    // No colour has to stay distinct from black, or a request to leave something unpainted would
    // paint it black.
    EXPECT_NE(OWL::TColor::None, OWL::TColor::Black);
}

} // namespace
