// A buffered window paints through a memory context: the derived window only draws, on
// the background it is handed, and WM_PAINT and WM_PRINTCLIENT give the same pixels.
#include "platform/owl/BufferedPaint.h"
#include "platform/owl/BufferedWindow.h"
#include "platform/owl/MemoryDC.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/WindowDC.h"

#include <gtest/gtest.h>

namespace {

// This green differs from the red and blue fills and from the white the print test starts with, so
// a pixel read at x = 70 proves that the background was painted.
const OWL::TColor kBackground(0, 160, 0);

// Fills the left half of its client area with its colour; the right half keeps the background.
class THalfFilled : public OWL::TBufferedWindow
{
public:
    THalfFilled() : TBufferedWindow(nullptr, L"buffered")
    {
        // Without WS_VISIBLE the window stays hidden after Create, which the print test relies on.
        // A bare popup has no caption or border, so the client area is the full 80 x 40.
        Attr.Style = WS_POPUP;
        Attr.X = 30;
        Attr.Y = 30;
        Attr.W = 80;
        Attr.H = 40;
        SetBkgndColor(kBackground);
    }

    // Read at the next Paint. Changing it repaints nothing by itself, which lets a test tell
    // freshly drawn pixels from older ones.
    OWL::TColor colour{200, 0, 0};
    int paints = 0;
    // Starts as true so that the tests' check for false can pass only after Paint has stored its
    // argument.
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
        // Fills the whole left half whatever rect says, here x from 0 to 39 of 80. Keeping the
        // drawing to the dirty part is left to the base class, and the test depends on that.
        dc.FillSolidRect(OWL::TRect(0, 0, client.Width() / 2, client.Height()), colour);
    }
};

// Reads the pixel from the window's own context in client coordinates. GetPixel gives CLR_INVALID
// outside the clipping region, so the window has to be visible at that point.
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
    // Showing the window may already have painted it before the forced redraw, so only a lower
    // bound is certain.
    ASSERT_GE(window.paints, 1);
    EXPECT_EQ(window.contextType, static_cast<DWORD>(OBJ_MEMDC));
    EXPECT_FALSE(window.erase) << "the buffer holds the background already";
    EXPECT_EQ(window.dirty, window.GetClientRect());
    EXPECT_EQ(ScreenPixel(window, 10, 20), window.colour.GetValue());
    EXPECT_EQ(ScreenPixel(window, 70, 20), kBackground.GetValue());

    // Only the invalid part is drawn again: the rest of the window keeps its old colour.
    window.colour = OWL::TColor(0, 0, 220);
    // The dirty rectangle lies inside the left half. Point (5, 5) is in it and turns blue; (20,
    // 20) is in the same half but outside it, and would turn blue too if the whole buffer were
    // copied.
    window.InvalidateRect(OWL::TRect(2, 3, 12, 13), true);
    // Sends WM_PAINT at once for the invalid part, so the test needs no message loop.
    window.UpdateWindow();
    EXPECT_EQ(window.dirty, OWL::TRect(2, 3, 12, 13));
    EXPECT_EQ(ScreenPixel(window, 5, 5), window.colour.GetValue());
    // The old red is written out because the colour member holds the new blue by now.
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
    // White is neither the fill nor the background, so a pixel that printing has not touched can
    // be recognised.
    dc.FillSolidRect(OWL::TRect(0, 0, 80, 40), OWL::TColor::White);

    window.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.GetHDC()), PRF_CLIENT | PRF_CHECKVISIBLE);
    EXPECT_EQ(window.paints, 0) << "asked to check, a hidden window prints nothing";
    EXPECT_EQ(dc.GetPixel(10, 20).GetValue(), OWL::TColor::White.GetValue());

    window.SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.GetHDC()), PRF_CLIENT);
    EXPECT_EQ(window.paints, 1);
    EXPECT_FALSE(window.erase);
    // Printing has no invalid region to go by, so the whole client area is handed over as dirty.
    EXPECT_EQ(window.dirty, window.GetClientRect());
    EXPECT_EQ(dc.GetPixel(10, 20).GetValue(), window.colour.GetValue());
    EXPECT_EQ(dc.GetPixel(70, 20).GetValue(), kBackground.GetValue());
}

// A window of a plain window procedure paints through the same buffer: its class's brush is
// the background, and it only draws.
class TPlainHalfFilled : public OWL::TBufferedPaint
{
public:
    TPlainHalfFilled()
    {
        // A class name can be registered only once in a process, so the static runs this for the
        // first object alone. If it failed, the window handle would be null, which the test
        // asserts against.
        static const bool registered = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = &Proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.hbrBackground = static_cast<HBRUSH>(::GetStockObject(BLACK_BRUSH));
            wc.lpszClassName = L"OwlPlainBufferedTest";
            return ::RegisterClassW(&wc) != 0;
        }();
        (void)registered;
        // Passing this lets Proc find the object from WM_NCCREATE on. Messages sent during
        // creation arrive before the window member is assigned, which is why Proc hands on its own
        // hwnd.
        window = ::CreateWindowExW(0, L"OwlPlainBufferedTest", L"", WS_POPUP, 30, 30, 80, 40, nullptr,
                                   nullptr, ::GetModuleHandleW(nullptr), this);
    }
    // Destroying the window here, in the derived destructor, means messages sent meanwhile still
    // find an object with its PaintBuffer and members in place.
    ~TPlainHalfFilled() override { ::DestroyWindow(window); }

    HWND window = nullptr;
    int paints = 0;
    OWL::TRect dirty;

private:
    // Declared noexcept because an exception must not travel through the system's call. Messages
    // that come before WM_NCCREATE find no object stored and go to the default processing.
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) noexcept
    {
        if (message == WM_NCCREATE)
            ::SetWindowLongPtrW(
                hwnd, GWLP_USERDATA,
                reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<TPlainHalfFilled*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        LRESULT result = 0;
        if (self && self->HandlePaintMessage(hwnd, message, wParam, lParam, result))
            return result;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Draws only x from 0 to 39, so the right half shows whatever the buffer was filled with
    // beforehand.
    void PaintBuffer(OWL::TDC& dc, const OWL::TRect& rect) override
    {
        ++paints;
        dirty = rect;
        dc.FillSolidRect(OWL::TRect(0, 0, 40, 40), OWL::TColor(200, 0, 0));
    }
};

TEST(OwlBufferedWindow, APlainWindowPrintsThroughTheSameBufferOnItsClassBackground)
{
    TPlainHalfFilled plain;
    ASSERT_TRUE(plain.window);
    OWL::TScreenDC screen;
    OWL::TBitmap bitmap(screen, 80, 40);
    OWL::TMemoryDC dc(screen);
    dc.SelectObject(bitmap);
    dc.FillSolidRect(OWL::TRect(0, 0, 80, 40), OWL::TColor::White);

    // The message is answered with 1, meaning erased, yet the context it was given stays white:
    // nothing is drawn at this stage.
    EXPECT_EQ(1, ::SendMessageW(plain.window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.GetHDC()), 0))
        << "the buffer is filled when it is painted";
    EXPECT_EQ(dc.GetPixel(70, 20).GetValue(), OWL::TColor::White.GetValue());
    ::SendMessageW(plain.window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.GetHDC()),
                   PRF_CLIENT | PRF_CHECKVISIBLE);
    EXPECT_EQ(plain.paints, 0) << "asked to check, a hidden window prints nothing";

    ::SendMessageW(plain.window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.GetHDC()), PRF_CLIENT);
    EXPECT_EQ(plain.paints, 1);
    EXPECT_EQ(plain.dirty, OWL::TRect(0, 0, 80, 40));
    EXPECT_EQ(dc.GetPixel(10, 20).GetValue(), RGB(200, 0, 0));
    EXPECT_EQ(dc.GetPixel(70, 20).GetValue(), RGB(0, 0, 0)) << "the class's brush";
}

} // namespace
