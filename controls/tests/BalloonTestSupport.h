// What the balloon, error glyph, check box and edit tests share: a host window, message pumping,
// finding and clearing balloons, and stock icons of plain colours in place of the system's.
#pragma once

#include "controls/BalloonHelp.h"
#include "controls/StockIcon.h"
#include "platform/owl/UniqueHandle.h"
#include "platform/owl/Window.h"

#include <gtest/gtest.h>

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

// Replaces the stock icons with coloured squares while it lives.
class ColouredStockIcons
{
public:
    ColouredStockIcons() : mPrevious(KVTControls::SetStockIconSource(&ColouredStockIcon)) {}
    ~ColouredStockIcons() { KVTControls::SetStockIconSource(mPrevious); }
    ColouredStockIcons(const ColouredStockIcons&) = delete;
    ColouredStockIcons& operator=(const ColouredStockIcons&) = delete;

private:
    KVTControls::TStockIconSource mPrevious;
};

} // namespace BalloonTests
