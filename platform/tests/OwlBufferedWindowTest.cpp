// A buffered window paints through a memory context: the derived window only draws, on
// the background it is handed, and WM_PAINT and WM_PRINTCLIENT give the same pixels.
#include "platform/owl/BufferedWindow.h"
#include "platform/owl/MemoryDC.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/WindowDC.h"

#include <gtest/gtest.h>

namespace {

const OWL::TColor kBackground(0, 160, 0);

// Fills the left half of its client area with its colour; the right half keeps the background.
class THalfFilled : public OWL::TBufferedWindow
{
public:
    THalfFilled() : TBufferedWindow(nullptr, L"buffered")
    {
        Attr.Style = WS_POPUP;
        Attr.X = 30;
        Attr.Y = 30;
        Attr.W = 80;
        Attr.H = 40;
        SetBkgndColor(kBackground);
    }

    OWL::TColor colour{200, 0, 0};
    int paints = 0;
    bool erase = true;
    DWORD contextType = 0;
    OWL::TRect dirty;

    void Paint(OWL::TDC& dc, bool eraseBackground, OWL::TRect& rect) override
    {
        ++paints;
        erase = eraseBackground;
        contextType = ::GetObjectType(dc);
        dirty = rect;
        const OWL::TRect client = GetClientRect();
        dc.FillSolidRect(OWL::TRect(0, 0, client.Width() / 2, client.Height()), colour);
    }
};

COLORREF ScreenPixel(HWND window, int x, int y)
{
    const OWL::TWindowDCHandle dc(::GetDC(window));
    return ::GetPixel(dc.Get(), x, y);
}

TEST(OwlBufferedWindow, PaintDrawsIntoAMemoryContextAndOnlyTheDirtyPartReachesTheScreen)
{
    THalfFilled window;
    ASSERT_TRUE(window.Create());
    window.ShowWindow(SW_SHOWNOACTIVATE);
    ::RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    ASSERT_GE(window.paints, 1);
    EXPECT_EQ(window.contextType, static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_FALSE(window.erase) << "the buffer holds the background already";
    EXPECT_EQ(window.dirty, window.GetClientRect());
    EXPECT_EQ(ScreenPixel(window, 10, 20), window.colour.GetValue());
    EXPECT_EQ(ScreenPixel(window, 70, 20), kBackground.GetValue());

    // Only the invalid part is drawn again: the rest of the window keeps its old colour.
    window.colour = OWL::TColor(0, 0, 220);
    window.InvalidateRect(OWL::TRect(2, 3, 12, 13), true);
    window.UpdateWindow();
    EXPECT_EQ(window.dirty, OWL::TRect(2, 3, 12, 13));
    EXPECT_EQ(ScreenPixel(window, 5, 5), window.colour.GetValue());
    EXPECT_EQ(ScreenPixel(window, 20, 20), RGB(200, 0, 0));
}

TEST(OwlBufferedWindow, PrintClientDrawsThePaintedPixelsIntoAMemoryContext)
{
    THalfFilled window;
    ASSERT_TRUE(window.Create()); // never shown: printing needs no screen
    OWL::TScreenDC screen;
    OWL::TBitmap bitmap(screen, 80, 40);
    OWL::TMemoryDC dc(screen);
    dc.SelectObject(bitmap);
    dc.FillSolidRect(OWL::TRect(0, 0, 80, 40), OWL::TColor::White);

    window.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.GetHDC()), PRF_CLIENT | PRF_CHECKVISIBLE);
    EXPECT_EQ(window.paints, 0) << "asked to check, a hidden window prints nothing";
    EXPECT_EQ(dc.GetPixel(10, 20).GetValue(), OWL::TColor::White.GetValue());

    window.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.GetHDC()), PRF_CLIENT);
    EXPECT_EQ(window.paints, 1);
    EXPECT_FALSE(window.erase);
    EXPECT_EQ(window.dirty, window.GetClientRect());
    EXPECT_EQ(dc.GetPixel(10, 20).GetValue(), window.colour.GetValue());
    EXPECT_EQ(dc.GetPixel(70, 20).GetValue(), kBackground.GetValue());
}

} // namespace
