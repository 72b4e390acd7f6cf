// What the balloon, error glyph, check box and edit tests share: a host window, message pumping,
// finding and clearing balloons, stock icons of plain colours in place of the system's, and what
// a person checks on a balloon's picture (its tail, its text whole, its icon's colour).
#pragma once

#include "base/tests/support/WindowShot.h"
#include "controls/BalloonHelp.h"
#include "controls/StockIcon.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>

namespace BalloonTests {

// A plain top-level window to put controls on.
class THostWindow : public OWL::TWindow
{
public:
    THostWindow(int x = 100, int y = 100, int w = 320, int h = 160) : TWindow(nullptr, L"controls")
    {
        Attr.Style = WS_POPUP;
        Attr.X = x;
        Attr.Y = y;
        Attr.W = w;
        Attr.H = h;
        SetBkgndColor(OWL::TColor::Sys3dFace);
    }
};

inline void Pump()
{
    MSG msg{};
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// Pumps until done() holds or a deadline far beyond any loaded machine's delay passes; the
// caller asserts what it waited for.
inline bool PumpUntil(const std::function<bool()>& done, ULONGLONG deadlineMs = 120000)
{
    const ULONGLONG end = ::GetTickCount64() + deadlineMs;
    for (;;) {
        Pump();
        if (done())
            return true;
        if (::GetTickCount64() >= end)
            return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
}

// The balloon window shown last (the topmost one of its class), or null.
inline HWND FindBalloonWindow()
{
    return ::FindWindowW(L"XPBalloonHelp", nullptr);
}

inline WTL::CBalloonHelp* FindBalloon()
{
    return WTL::CBalloonHelp::FromWindow(FindBalloonWindow());
}

// Destroys every balloon window left; the balloons delete themselves.
inline void DestroyBalloons()
{
    for (int i = 0; i < 20 && WTL::CBalloonHelp::GetLiveCount() > 0; ++i) {
        if (HWND window = FindBalloonWindow())
            ::DestroyWindow(window);
        Pump();
    }
    ::ReleaseCapture();
}

inline LPARAM LParamOf(const POINT& p)
{
    return MAKELPARAM(p.x, p.y);
}

// An opaque icon of one colour.
inline HICON SolidIcon(COLORREF colour, int size)
{
    const OWL::TWindowDCHandle screen(::GetDC(nullptr));
    OWL::TGdiHandle<HBITMAP> image(::CreateCompatibleBitmap(screen.Get(), size, size));
    OWL::TGdiHandle<HBITMAP> mask(::CreateBitmap(size, size, 1, 1, nullptr));
    {
        const OWL::TCreatedDCHandle dc(::CreateCompatibleDC(screen.Get()));
        HGDIOBJ old = ::SelectObject(dc.Get(), image.Get());
        const RECT all{0, 0, size, size};
        const OWL::TGdiHandle<HBRUSH> brush(::CreateSolidBrush(colour));
        ::FillRect(dc.Get(), &all, brush.Get());
        ::SelectObject(dc.Get(), mask.Get());
        ::PatBlt(dc.Get(), 0, 0, size, size, BLACKNESS); // mask 0: opaque
        ::SelectObject(dc.Get(), old);
    }
    ICONINFO info{TRUE, 0, 0, mask.Get(), image.Get()};
    return ::CreateIconIndirect(&info);
}

inline constexpr COLORREF kErrorColour = RGB(200, 0, 0);
inline constexpr COLORREF kWarningColour = RGB(230, 200, 0);
inline constexpr COLORREF kInfoColour = RGB(0, 0, 200);

inline HICON ColouredStockIcon(SHSTOCKICONID id, UINT flags)
{
    const int size = (flags & SHGSI_SMALLICON) ? 16 : 32;
    return SolidIcon(id == SIID_ERROR     ? kErrorColour
                     : id == SIID_WARNING ? kWarningColour
                                          : kInfoColour,
                     size);
}

// Puts source in the stock icons' place while it lives.
class StockIconSourceScope
{
public:
    explicit StockIconSourceScope(KVTControls::TStockIconSource source)
        : mPrevious(KVTControls::SetStockIconSource(source))
    {
    }
    ~StockIconSourceScope() { KVTControls::SetStockIconSource(mPrevious); }
    StockIconSourceScope(const StockIconSourceScope&) = delete;
    StockIconSourceScope& operator=(const StockIconSourceScope&) = delete;

private:
    KVTControls::TStockIconSource mPrevious;
};

// Replaces the stock icons with coloured squares while it lives.
class ColouredStockIcons : public StockIconSourceScope
{
public:
    ColouredStockIcons() : StockIconSourceScope(&ColouredStockIcon) {}
};

// Colours as a person names them: the red of an error icon, the blue of an information icon,
// the amber of a warning icon (Wine's warning triangle is orange, other systems' yellow).
inline bool IsRed(COLORREF c)
{
    return GetRValue(c) >= 150 && GetGValue(c) <= 100 && GetBValue(c) <= 100;
}
inline bool IsBlue(COLORREF c)
{
    return GetBValue(c) >= 150 && GetRValue(c) <= 100 && GetGValue(c) <= 160;
}
inline bool IsAmber(COLORREF c)
{
    return GetRValue(c) >= 180 && GetGValue(c) >= 110 && GetBValue(c) <= 100;
}

inline int CountPixels(const TestSupport::WindowPicture& picture, const RECT& area,
                       const std::function<bool(COLORREF)>& wanted)
{
    int n = 0;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            n += wanted(picture.Pixel(x, y)) ? 1 : 0;
    return n;
}

// The balloon's fill colour.
inline COLORREF BalloonBackground()
{
    return ::GetSysColor(COLOR_INFOBK);
}

// The balloon's client rectangle in its window's coordinates (the picture's).
inline RECT BalloonClient(const WTL::CBalloonHelp& balloon)
{
    const WTL::BalloonGeometry& g = balloon.GetGeometry();
    return WTL::BalloonClientRect(RECT{0, 0, g.width, g.height}, g.quadrant, balloon.GetMargin(),
                                  balloon.GetTailHeight());
}

// The pixels of the wanted colour where the header's icon stands: 16 x 18 at the client's top left.
inline int HeaderIconPixels(const TestSupport::WindowPicture& picture, const WTL::CBalloonHelp& balloon,
                            const std::function<bool(COLORREF)>& wanted)
{
    const RECT client = BalloonClient(balloon);
    return CountPixels(picture, RECT{client.left, client.top, client.left + 16, client.top + 18}, wanted);
}

// How far the ink of text reaches from where it starts when nothing cuts it (drawn in the font
// on a wide white picture, one line per line of the text), and the height its lines measure.
struct TextInk
{
    int width = 0;
    int height = 0;
};

inline TextInk MeasureInk(const std::wstring& text, HFONT font)
{
    TestSupport::WindowPicture picture(1000, 200);
    const OWL::TCreatedDCHandle dc(::CreateCompatibleDC(nullptr));
    OWL::TSavedDC saved(dc.Get());
    ::SelectObject(dc.Get(), picture.Bitmap());
    RECT all{0, 0, picture.Width(), picture.Height()};
    ::FillRect(dc.Get(), &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SelectObject(dc.Get(), font);
    ::SetBkMode(dc.Get(), TRANSPARENT);
    ::SetTextColor(dc.Get(), RGB(0, 0, 0));
    const UINT format = DT_NOPREFIX | DT_EXPANDTABS | DT_NOCLIP;
    TextInk ink;
    ink.height = ::DrawTextW(dc.Get(), text.c_str(), -1, &all, format);
    int last = -1;
    for (int y = 0; y < picture.Height(); ++y)
        for (int x = 0; x < picture.Width(); ++x)
            if (picture.Pixel(x, y) != RGB(255, 255, 255))
                last = std::max(last, x);
    ink.width = last + 1;
    return ink;
}

// The content, in the balloon's content font, drawn whole: in the content's rows (the client's
// last ones) the ink reaches as far from the client's left edge as the content's ink does on
// its own.
inline void ExpectContentWhole(const TestSupport::WindowPicture& picture, const WTL::CBalloonHelp& balloon,
                               const std::string& label)
{
    const TextInk ink =
        MeasureInk(balloon.GetContent().ToWString(), static_cast<HFONT>(::GetStockObject(DEFAULT_GUI_FONT)));
    const RECT client = BalloonClient(balloon);
    const COLORREF background = picture.Pixel(client.right - 1, client.bottom - 1);
    int last = -1;
    for (int y = client.bottom - ink.height; y < client.bottom; ++y)
        for (int x = client.left; x < client.right; ++x)
            if (picture.Pixel(x, y) != background)
                last = std::max(last, x);
    EXPECT_EQ(last + 1 - client.left, ink.width) << label << ": where the text's ink ends";
}

// The tail, row by row from its tip towards the body: the balloon's fill only inside the triangle,
// a pixel or two wide by the tip and about as wide as the tail is high by the body; a square tab
// in its place is as wide at the tip as by the body.
inline void ExpectTail(const TestSupport::WindowPicture& picture, const WTL::CBalloonHelp& balloon,
                       const std::string& label)
{
    const WTL::BalloonGeometry& g = balloon.GetGeometry();
    const POINT tip = g.tail[1];
    const int step = g.tail[0].y > tip.y ? 1 : -1;
    const int rows = std::abs(g.tail[0].y - tip.y);
    const LONG left = std::min({g.tail[0].x, g.tail[1].x, g.tail[2].x}) - 1;
    const LONG right = std::max({g.tail[0].x, g.tail[1].x, g.tail[2].x}) + 1;
    const COLORREF fill = BalloonBackground();
    // The first row that is not so, told with its counts.
    for (int k = 2; k <= rows - 2; ++k) {
        const int y = tip.y + step * k;
        int inside = 0;
        int outside = 0;
        for (int x = 0; x < g.width; ++x) {
            if (picture.Pixel(x, y) != fill)
                continue;
            (x >= left && x <= right ? inside : outside) += 1;
        }
        if (outside != 0 || inside > k + 1 || inside < k - 4) {
            ADD_FAILURE() << label << ": " << k << " rows from the tip the tail is " << inside
                          << " pixels wide (" << k - 4 << " to " << k + 1 << " expected), with " << outside
                          << " pixels of the fill beside it";
            return;
        }
    }
}

} // namespace BalloonTests
