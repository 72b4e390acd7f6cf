// DPI of windows and of the screen, and what is remembered between calls.
#include "base/Dpi.h"

#include <gtest/gtest.h>

namespace {

// Leaves both outputs unwritten, so the caller has to go by the result code alone.
HRESULT FailingQuery(HMONITOR, MONITOR_DPI_TYPE, UINT*, UINT*)
{
    return E_FAIL;
}

// The two values differ so that swapped axes show up, and any kind but the effective DPI is
// refused, so an expected 144 also proves which kind was asked for.
HRESULT Query144(HMONITOR, MONITOR_DPI_TYPE kind, UINT* x, UINT* y)
{
    if (kind != MDT_EFFECTIVE_DPI)
        return E_INVALIDARG;
    *x = 144;
    *y = 120;
    return S_OK;
}

struct TopWindow
{
    HWND hwnd =
        ::CreateWindowExW(0, L"STATIC", L"dpi", WS_POPUP, 10, 10, 50, 50, nullptr, nullptr, nullptr, nullptr);
    ~TopWindow() { ::DestroyWindow(hwnd); }
};

TEST(Dpi, ScreenAndWindowsAreAt96)
{
    // The expected 96 holds only where the test process sees an unscaled screen.
    KVT::DpiPair dpi = KVT::GetDpiForWindow(nullptr);
    EXPECT_EQ(dpi.x, 96u);
    EXPECT_EQ(dpi.y, 96u);
    EXPECT_EQ(static_cast<uint64_t>(dpi), (uint64_t{96} << 32) | 96u) << "x low, y high";

    TopWindow w;
    ASSERT_NE(w.hwnd, nullptr);
    EXPECT_EQ(KVT::GetDpiForWindow(w.hwnd), (KVT::DpiPair{96, 96}));
}

TEST(Dpi, PerMonitorAnswerIsRememberedForLaterCallsWithoutWindow)
{
    TopWindow w;
    ASSERT_NE(w.hwnd, nullptr);
    KVT::DpiPair cache;
    EXPECT_EQ(KVT::Detail::GetDpiForWindow(w.hwnd, true, &Query144, cache), (KVT::DpiPair{144, 120}));
    // With no window, the pair that the first call stored in cache has to come back.
    EXPECT_EQ(KVT::Detail::GetDpiForWindow(nullptr, true, &Query144, cache), (KVT::DpiPair{144, 120}));
    // Before Windows 8.1 the monitor is never asked.
    KVT::DpiPair old;
    EXPECT_EQ(KVT::Detail::GetDpiForWindow(w.hwnd, false, &Query144, old), (KVT::DpiPair{96, 96}));
}

TEST(Dpi, FailedQueryIsNotRemembered)
{
    TopWindow w;
    ASSERT_NE(w.hwnd, nullptr);
    KVT::DpiPair cache;
    EXPECT_EQ(KVT::Detail::GetDpiForWindow(w.hwnd, true, &FailingQuery, cache), (KVT::DpiPair{96, 96}))
        << "the screen answers instead";

    // Starts from a pair that is already filled: neither a failing query nor a null query function
    // may replace it with the screen's 96.
    KVT::DpiPair remembered{144, 120};
    EXPECT_EQ(KVT::Detail::GetDpiForWindow(w.hwnd, true, &FailingQuery, remembered), (KVT::DpiPair{144, 120}))
        << "a failure keeps the last good answer";
    EXPECT_EQ(KVT::Detail::GetDpiForWindow(w.hwnd, true, nullptr, remembered), (KVT::DpiPair{144, 120}));
}

} // namespace
