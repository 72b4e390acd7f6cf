// Proves that the cross-built executables run the way the module needs:
// Windows type sizes, GDI into memory device contexts, GDI+, and real windows.
#include "platform/owl/PaintDC.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <gdiplus.h>

#include <cstdint>
#include <cwchar>
#include <string>

namespace {

// On 64-bit Windows long stays at 4 bytes while pointers take 8, so a pointer kept in a window's
// user data must go through LONG_PTR. wchar_t is a 2-byte UTF-16 unit, where other platforms often
// use 4.
TEST(Environment, HasWindowsTypeSizes)
{
    EXPECT_EQ(sizeof(wchar_t), 2u);
    EXPECT_EQ(sizeof(long), 4u);
    EXPECT_EQ(sizeof(void*), 8u);
    EXPECT_EQ(sizeof(LONG_PTR), 8u);
}

TEST(Environment, DrawsLineIntoMemoryDC)
{
    const OWL::TWindowDCHandle screen(GetDC(nullptr));
    ASSERT_TRUE(screen);
    const OWL::TCreatedDCHandle memory(CreateCompatibleDC(screen.Get()));
    ASSERT_TRUE(memory);
    HDC dc = memory.Get();
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = 20;
    // A negative height makes the bitmap top-down: its first row in memory is the top one.
    bi.bmiHeader.biHeight = -20;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    const OWL::TGdiHandle<HBITMAP> bmp(CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    ASSERT_TRUE(bmp);
    const OWL::TGdiHandle<HPEN> pen(CreatePen(PS_SOLID, 1, RGB(255, 0, 0)));
    // Declared after the bitmap and the pen so that its destructor runs before theirs: GDI objects
    // should be out of the context before they are deleted.
    OWL::TSavedDC saved(dc);
    // A new memory context holds a bitmap of one monochrome pixel, so the real one must be
    // selected before anything is drawn.
    SelectObject(dc, bmp.Get());
    PatBlt(dc, 0, 0, 20, 20, WHITENESS);
    SelectObject(dc, pen.Get());
    MoveToEx(dc, 2, 10, nullptr);
    // Colours x from 2 to 17 on row 10; the pixel at 18 stays white.
    LineTo(dc, 18, 10);
    // GDI may batch drawing calls; the flush completes them before the results are read.
    GdiFlush();

    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 10, 5), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 18, 10), RGB(255, 255, 255)) << "LineTo excludes its end point";
}

TEST(Environment, StartsGdiPlusAndDraws)
{
    Gdiplus::GdiplusStartupInput input;
    ULONG_PTR token = 0;
    ASSERT_EQ(Gdiplus::GdiplusStartup(&token, &input, nullptr), Gdiplus::Ok);
    {
        // The inner scope destroys the GDI+ objects before GdiplusShutdown, after which they may
        // not be used or destroyed.
        Gdiplus::Bitmap bmp(8, 8, PixelFormat32bppARGB);
        ASSERT_EQ(bmp.GetLastStatus(), Gdiplus::Ok);
        Gdiplus::Graphics g(&bmp);
        // The arguments are alpha, red, green and blue. With alpha 255 nothing is blended, so the
        // pixel reads back as exactly 0, 128, 255.
        Gdiplus::SolidBrush brush(Gdiplus::Color(255, 0, 128, 255));
        ASSERT_EQ(g.FillRectangle(&brush, 0, 0, 8, 8), Gdiplus::Ok);
        Gdiplus::Color c;
        ASSERT_EQ(bmp.GetPixel(4, 4, &c), Gdiplus::Ok);
        EXPECT_EQ(c.GetR(), 0);
        EXPECT_EQ(c.GetG(), 128);
        EXPECT_EQ(c.GetB(), 255);
    }
    Gdiplus::GdiplusShutdown(token);
}

constexpr UINT kPing = WM_APP + 7;

// Lives in the test and is reached through the window's user data, so it must outlive the window.
struct WindowLog
{
    int pings = 0;
    int paints = 0;
};

// The log pointer travels as the creation parameter and is stored at WM_NCCREATE. Messages can
// arrive before that, so log may be null and is checked before use.
LRESULT CALLBACK LogWndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept
{
    auto* log = reinterpret_cast<WindowLog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        // WM_NCCREATE still goes to DefWindowProcW: its TRUE lets the creation go on, while 0
        // would refuse the window.
        break;
    }
    case kPing:
        if (log)
            ++log->pings;
        return static_cast<LRESULT>(wp + 1);
    case WM_PAINT: {
        // Made even without a log, since painting has to validate the update region; otherwise
        // WM_PAINT would keep coming.
        OWL::TPaintDC dc(hwnd);
        if (log)
            ++log->paints;
        FillRect(dc, &dc.Ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

TEST(Environment, WindowReceivesSentMessageAndPaints)
{
    HINSTANCE inst = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = LogWndProc;
    wc.hInstance = inst;
    wc.lpszClassName = L"NorvexEnvironmentProbe";
    ASSERT_NE(RegisterClassW(&wc), 0) << "RegisterClass failed: " << GetLastError();

    WindowLog log;
    HWND hwnd = CreateWindowExW(0, wc.lpszClassName, L"probe", WS_OVERLAPPEDWINDOW, 10, 10, 120, 90, nullptr,
                                nullptr, inst, &log);
    ASSERT_NE(hwnd, nullptr) << "CreateWindowEx failed (is the X display there?): " << GetLastError();

    // Sending to a window of the same thread calls its procedure directly, so no message loop is
    // needed. The answer is 41 + 1.
    EXPECT_EQ(SendMessageW(hwnd, kPing, 41, 0), 42);
    EXPECT_EQ(log.pings, 1);

    ShowWindow(hwnd, SW_SHOWNORMAL);
    // RDW_UPDATENOW has WM_PAINT sent before the call returns. Showing the window may have painted
    // it already, hence at least one paint rather than exactly one.
    RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_GE(log.paints, 1);

    // The window goes first: a class cannot be unregistered while a window of it exists.
    DestroyWindow(hwnd);
    UnregisterClassW(wc.lpszClassName, inst);
}

} // namespace

// Wine's own fonts are in every prefix that tools/wine-run makes: Marlett draws the caption
// buttons' glyphs (else they read "0 1 r") and Tahoma is the dialogs' "MS Shell Dlg".
TEST(Environment, FindsWinesOwnFonts)
{
    const OWL::TWindowDCHandle screen(GetDC(nullptr));
    ASSERT_TRUE(screen);
    for (const wchar_t* face : {L"Marlett", L"Tahoma"}) {
        LOGFONTW wanted{};
        wanted.lfCharSet = DEFAULT_CHARSET;
        // The structure is zeroed and at most LF_FACESIZE - 1 characters are copied, so the name
        // stays terminated.
        wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
        bool found = false;
        // The callback runs once for each match, so found stays false when the face is missing. It
        // reaches found through the LPARAM, since a lambda with captures cannot become a function
        // pointer.
        EnumFontFamiliesExW(
            screen.Get(), &wanted,
            [](const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM seen) noexcept -> int {
                *reinterpret_cast<bool*>(seen) |= font->lfFaceName[0] != L'\0';
                // Nonzero goes on with the enumeration; 0 would stop it.
                return 1;
            },
            reinterpret_cast<LPARAM>(&found), 0);
        EXPECT_TRUE(found) << "no font family " << testing::PrintToString(std::wstring(face));
    }
}
