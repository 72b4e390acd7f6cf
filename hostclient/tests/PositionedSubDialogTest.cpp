// Sub-dialogs placed over a rectangle of their parent, and the helpers that give them their
// parent's control colours and the themed tab background.
#include "hostclient/PositionedSubDialog.h"

#include "base/tests/support/TestPopup.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Ids of the dialog template and its two controls. They must match the test program's resources,
// or the page cannot be created or its controls found.
constexpr int kChildPage = 3101;
constexpr int kPageButton = 3102;
constexpr int kPageStatic = 3103;

// A plain parent that answers WM_CTLCOLORSTATIC with its own brush and records each call.
struct ColourParent
{
    // The raw arguments of one message: the device context and the window that asks for its
    // colour.
    struct Call
    {
        WPARAM dc;
        LPARAM from;
    };
    std::vector<Call> calls;
    HBRUSH brush = ::CreateSolidBrush(RGB(10, 200, 30));
    HWND window = nullptr;

    ColourParent()
    {
        // The object's address goes along to the helper; the window procedure finds it again in
        // the window's user data.
        window = TestSupport::MakeTestPopup(L"ColourParentWindow", &Procedure, this, 40, 60, 300, 200);
    }
    // The window goes first, so nothing can still be handed the brush when it is deleted.
    ~ColourParent()
    {
        ::DestroyWindow(window);
        ::DeleteObject(brush);
    }

    static LRESULT CALLBACK Procedure(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        auto* self = reinterpret_cast<ColourParent*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // The pointer is null for messages that arrive before it is stored, and those get the
        // default handling.
        if (self && msg == WM_CTLCOLORSTATIC) {
            self->calls.push_back({wp, lp});
            return reinterpret_cast<LRESULT>(self->brush);
        }
        return ::DefWindowProcW(hwnd, msg, wp, lp);
    }
};

// Sends each message through ForwardCtlColorToParent first; what that does not take goes on to the
// response table below. The counters tell the tests which way a message went.
class ColouredPage : public ExtLib::PositionedSubDialog
{
public:
    ColouredPage(OWL::TWindow* parent) : PositionedSubDialog(parent, kChildPage) {}

    int setups = 0;
    int passedOn = 0;

    OWL::TResult WindowProc(OWL::TMsgId msg, OWL::TParam1 p1, OWL::TParam2 p2) override
    {
        return ExtLib::ForwardCtlColorToParent(*this, msg, p1, p2);
    }
    void SetupWindow() override
    {
        ExtLib::ApplyDialogTheme(*this);
        ++setups;
    }

protected:
    // Counts the call and returns a value that the test can recognise as this handler's answer.
    OWL::TResult EvNextMessage(OWL::TParam1, OWL::TParam2) { return ++passedOn, 77; }

    DECLARE_RESPONSE_TABLE(ColouredPage);
};

// clang-format off
DEFINE_RESPONSE_TABLE1(ColouredPage, ExtLib::PositionedSubDialog)
    EV_MESSAGE(WM_CTLCOLORSTATIC + 1, EvNextMessage),
END_RESPONSE_TABLE;
// clang-format on

struct PageOverParent
{
    // The order of these members matters: the window must exist before the OWL object wraps it,
    // and that object before the page takes it as parent. They are destroyed in reverse.
    ColourParent parent;
    OWL::TWindow parentObject{parent.window};
    ColouredPage page{&parentObject};

    PageOverParent() { page.Create(); }
    // Closes the page's window while the page object and its parent both still exist.
    ~PageOverParent() { page.Destroy(); }
};

TEST(PositionedSubDialog, PositionAtMovesTheTopLeftCornerAndShowsThePageAtItsOwnSize)
{
    PageOverParent f;
    ASSERT_NE(nullptr, f.page.GetHandle());
    EXPECT_EQ(1, f.page.setups);
    // Create leaves the page hidden; it is PositionAt that shows it.
    EXPECT_FALSE(::IsWindowVisible(f.page.GetHandle()));
    const OWL::TRect before = f.page.GetWindowRect();

    // PositionAt takes screen coordinates, so the parent's client origin is converted first.
    POINT clientOrigin{0, 0};
    ::ClientToScreen(f.parent.window, &clientOrigin);
    // The rectangle is one pixel square, so a page that took its size from it would fail the width
    // and height checks below.
    f.page.PositionAt(
        OWL::TRect(clientOrigin.x + 25, clientOrigin.y + 17, clientOrigin.x + 26, clientOrigin.y + 18));

    const OWL::TRect after = f.page.GetWindowRect();
    EXPECT_EQ(clientOrigin.x + 25, after.left);
    EXPECT_EQ(clientOrigin.y + 17, after.top);
    EXPECT_EQ(before.Width(), after.Width());
    EXPECT_EQ(before.Height(), after.Height());
    EXPECT_TRUE(::IsWindowVisible(f.page.GetHandle()));
}

// Whatever control asks, the parent must see one WM_CTLCOLORSTATIC that names the page itself as
// the asking window, and its brush must come back as the answer. A button on the page is then
// painted like the page around it.
TEST(PositionedSubDialog, ControlColoursComeFromTheParentAsForAStaticOfThePage)
{
    PageOverParent f;
    const HWND button = ::GetDlgItem(f.page.GetHandle(), kPageButton);
    const HWND text = ::GetDlgItem(f.page.GetHandle(), kPageStatic);
    const struct
    {
        UINT msg;
        HWND from;
    } cases[] = {
        {WM_CTLCOLORBTN, button},
        {WM_CTLCOLORDLG, f.page.GetHandle()},
        {WM_CTLCOLORSCROLLBAR, button},
        {WM_CTLCOLORSTATIC, text},
    };
    // Not a real device context: the value is only passed along and compared, and the parent's
    // procedure does not draw with it.
    const WPARAM dc = 0x1234;
    for (const auto& c : cases) {
        f.parent.calls.clear();
        const LRESULT answer =
            ::SendMessageW(f.page.GetHandle(), c.msg, dc, reinterpret_cast<LPARAM>(c.from));
        EXPECT_EQ(reinterpret_cast<LRESULT>(f.parent.brush), answer) << c.msg;
        // Stops the test here if no call came, as the next lines read the first entry.
        ASSERT_EQ(1u, f.parent.calls.size()) << c.msg;
        EXPECT_EQ(dc, f.parent.calls[0].dc);
        EXPECT_EQ(reinterpret_cast<LPARAM>(f.page.GetHandle()), f.parent.calls[0].from);
    }

    // The next message id is no control colour: the page's own table answers it.
    f.parent.calls.clear();
    // The id just past WM_CTLCOLORSTATIC checks the upper end of the forwarded range. It must
    // reach EvNextMessage once and leave the parent out of it.
    EXPECT_EQ(77,
              ::SendMessageW(f.page.GetHandle(), WM_CTLCOLORSTATIC + 1, dc, reinterpret_cast<LPARAM>(text)));
    EXPECT_EQ(1, f.page.passedOn);
    EXPECT_TRUE(f.parent.calls.empty());
}

// The texture is wanted only when the process is themed and the system is of the NT family with
// version 5.1, or 6 and later. Version 5.2 is left out although it lies between two accepted ones,
// so a plain "5.1 or later" test would fail here. The last case has a high enough version but the
// wrong platform.
TEST(PositionedSubDialog, TheThemedTabTextureOnlyOnTheSystemsThatHaveIt)
{
    // Builds a version record by hand, so the cases do not depend on the system that runs the
    // test.
    const auto version = [](DWORD platform, DWORD major, DWORD minor) {
        OSVERSIONINFOW v{};
        v.dwOSVersionInfoSize = sizeof(v);
        v.dwPlatformId = platform;
        v.dwMajorVersion = major;
        v.dwMinorVersion = minor;
        return v;
    };
    const struct
    {
        OSVERSIONINFOW version;
        bool themed;
        bool wanted;
    } cases[] = {
        {version(VER_PLATFORM_WIN32_NT, 5, 0), true, false},
        {version(VER_PLATFORM_WIN32_NT, 5, 1), true, true},
        {version(VER_PLATFORM_WIN32_NT, 5, 2), true, false},
        {version(VER_PLATFORM_WIN32_NT, 6, 1), true, true},
        {version(VER_PLATFORM_WIN32_NT, 10, 0), true, true},
        {version(VER_PLATFORM_WIN32_NT, 10, 0), false, false},
        {version(VER_PLATFORM_WIN32_WINDOWS, 6, 0), true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.wanted, ExtLib::DialogThemeWanted(c.version, c.themed))
            << c.version.dwMajorVersion << "." << c.version.dwMinorVersion << " themed " << c.themed;
}

} // namespace
