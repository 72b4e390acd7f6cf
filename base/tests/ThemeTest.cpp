// The theme and DPI libraries loaded by name: forwarding when they are
// there, the plain path when the library or an entry point is missing.
#include "base/UxThemeDLL.h"
#include "platform/owl/UniqueHandle.h"

#include <gtest/gtest.h>
#include <vssym32.h>

namespace {

using KVTLinkingUtils::ThemeApi;
using KVTLinkingUtils::UxThemeDLL;

// Calls each wrapper next to the direct system function and compares the two, so the test holds
// with theming on or off.
TEST(Theme, WrappersForwardToTheThemeLibrary)
{
    ASSERT_NE(UxThemeDLL::GetModule(), nullptr);
    EXPECT_EQ(&UxThemeDLL::Api(), &UxThemeDLL::Api()) << "loaded once";
    EXPECT_EQ(UxThemeDLL::IsThemeActive(), ::IsThemeActive());
    EXPECT_EQ(UxThemeDLL::IsAppThemed(), ::IsAppThemed());

    const OWL::TCreatedDCHandle memory(::CreateCompatibleDC(nullptr));
    HDC dc = memory.Get();
    // The handle is null when theming is off. The wrapper and the direct call must agree on that,
    // and the branch at the end handles both outcomes.
    HTHEME theme = UxThemeDLL::OpenThemeData(nullptr, L"BUTTON");
    const OWL::TThemeHandle direct(::OpenThemeData(nullptr, L"BUTTON"));
    EXPECT_EQ(theme != nullptr, direct.Get() != nullptr);
    SIZE wrapped{}, plain{};
    EXPECT_EQ(
        UxThemeDLL::GetThemePartSize(theme, dc, BP_CHECKBOX, CBS_CHECKEDNORMAL, nullptr, TS_TRUE, &wrapped),
        ::GetThemePartSize(direct.Get(), dc, BP_CHECKBOX, CBS_CHECKEDNORMAL, nullptr, TS_TRUE, &plain));
    EXPECT_EQ(wrapped.cx, plain.cx);
    RECT r{0, 0, 50, 20}, extent{};
    // A length of -1 means the text ends at its NUL. Success is compared, not the exact result
    // code.
    EXPECT_EQ(SUCCEEDED(UxThemeDLL::GetThemeTextExtent(theme, dc, BP_PUSHBUTTON, PBS_NORMAL, L"text", -1, 0,
                                                       &r, &extent)),
              SUCCEEDED(::GetThemeTextExtent(direct.Get(), dc, BP_PUSHBUTTON, PBS_NORMAL, L"text", -1, 0, &r,
                                             &extent)));
    if (theme) {
        // The wrapper has no clip rectangle. The direct call in the other branch shows the
        // equivalent, a null last argument.
        EXPECT_EQ(UxThemeDLL::DrawThemeBackground(theme, dc, BP_PUSHBUTTON, PBS_NORMAL, &r), S_OK);
        EXPECT_EQ(UxThemeDLL::CloseThemeData(theme), S_OK);
    } else {
        EXPECT_EQ(UxThemeDLL::DrawThemeBackground(nullptr, dc, BP_PUSHBUTTON, PBS_NORMAL, &r),
                  ::DrawThemeBackground(nullptr, dc, BP_PUSHBUTTON, PBS_NORMAL, &r, nullptr));
    }
}

// States what a caller can rely on without the theme functions: a null theme handle, both queries
// false, and E_NOTIMPL from the other calls. The caller can then draw without themes and needs no
// check of its own for the library.
void ExpectPlainPath(const ThemeApi& api)
{
    const OWL::TCreatedDCHandle memory(::CreateCompatibleDC(nullptr));
    HDC dc = memory.Get();
    RECT r{0, 0, 10, 10}, extent{};
    SIZE size{};
    HRGN region = nullptr;
    EXPECT_EQ(api.OpenThemeData(nullptr, L"BUTTON"), nullptr);
    EXPECT_FALSE(api.IsThemeActive());
    EXPECT_FALSE(api.IsAppThemed());
    EXPECT_EQ(api.CloseThemeData(nullptr), E_NOTIMPL);
    EXPECT_EQ(api.DrawThemeBackground(nullptr, dc, 1, 1, &r), E_NOTIMPL);
    EXPECT_EQ(api.DrawThemeParentBackground(nullptr, dc, &r), E_NOTIMPL);
    EXPECT_EQ(api.GetThemePartSize(nullptr, dc, 1, 1, &r, TS_TRUE, &size), E_NOTIMPL);
    EXPECT_EQ(api.GetThemeBackgroundRegion(nullptr, dc, 1, 1, &r, &region), E_NOTIMPL);
    // The failed call must not have written to the out parameter.
    EXPECT_EQ(region, nullptr);
    EXPECT_EQ(api.DrawThemeText(nullptr, dc, 1, 1, L"x", 1, 0, 0, &r), E_NOTIMPL);
    EXPECT_EQ(api.GetThemeTextExtent(nullptr, dc, 1, 1, L"x", 1, 0, &r, &extent), E_NOTIMPL);
}

TEST(Theme, MissingLibraryGivesThePlainPath)
{
    ThemeApi api(L"no-such-uxtheme.dll");
    EXPECT_EQ(api.GetModule(), nullptr);
    ExpectPlainPath(api);
}

TEST(Theme, LibraryWithoutTheEntryPointsGivesThePlainPath)
{
    // This library loads but exports none of the theme functions, so the fallback has to work for
    // a missing entry point and not just for a missing library.
    ThemeApi api(L"kernel32.dll");
    EXPECT_NE(api.GetModule(), nullptr);
    ExpectPlainPath(api);
}

TEST(Theme, ShcoreForwardsOrFailsCleanly)
{
    KVTLinkingUtils::ShcoreApi missing(L"no-such-shcore.dll");
    UINT x = 1, y = 1;
    EXPECT_EQ(missing.GetDpiForMonitor(nullptr, MDT_EFFECTIVE_DPI, &x, &y), E_NOTIMPL);

    // Systems older than Windows 8.1 have no shcore.dll, so the forwarding part is skipped there.
    // The fallback above has been checked by then.
    if (!KVTLinkingUtils::ShcoreDLL::GetModule())
        GTEST_SKIP() << "no shcore.dll on this system";
    HMONITOR primary = ::MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    ASSERT_EQ(KVTLinkingUtils::ShcoreDLL::GetDpiForMonitor(primary, MDT_EFFECTIVE_DPI, &x, &y), S_OK);
    // 96 is the value at 100 percent scaling, so this expects a primary monitor at that scale or a
    // process that is not DPI aware.
    EXPECT_EQ(x, 96u);
    EXPECT_EQ(y, 96u);
}

} // namespace
