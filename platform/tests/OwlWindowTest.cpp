// Window objects on a real display: response tables, painting, timers,
// aliases over foreign windows, and dialogs from templates.
#include "platform/owl/Application.h"
#include "platform/owl/Dialog.h"
#include "platform/owl/Window.h"
#include "platform/owl/WindowDC.h"
#include "platform/tests/OwlTestResources.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Creates windows and dialogs on the real display and checks how messages find their way to the
// objects. A message enters through SendMessage, HandleMessage or a small message loop, a response
// table picks the member, and the member counts or stores what it got for the test to compare. The
// alias test lays an object over a window with a procedure of its own and takes it off again.
// Handles are copied before a window is destroyed, because the object forgets its handle then.
constexpr UINT kOwlPing = WM_APP + 11;
// The same number as CM_OWL_TEST_F5, so the command of the F5 accelerator carries the id of the
// CmFoo entry too.
constexpr UINT kCmFoo = 401;

class TTestWindow : public OWL::TWindow
{
public:
    explicit TTestWindow(OWL::TWindow* parent = nullptr) : TWindow(parent, L"owl test")
    {
        // A child is visible from the start and appears with its parent. A window without a parent
        // stays hidden until a test shows it.
        Attr.Style = parent ? (WS_CHILD | WS_VISIBLE) : WS_OVERLAPPEDWINDOW;
        Attr.X = 20;
        Attr.Y = 20;
        Attr.W = 160;
        Attr.H = 120;
    }

    int setups = 0;
    int cleanups = 0;
    int pings = 0;
    int foos = 0;
    int paints = 0;
    // 0 means that no timer has arrived yet, so a test has to use a nonzero id.
    UINT_PTR lastTimer = 0;
    OWL::TRect paintRect;
    bool allowClose = true;

    void SetupWindow() override
    {
        // The base goes first because it creates the children, so they exist by the time the setup
        // is counted.
        TWindow::SetupWindow();
        ++setups;
    }
    void CleanupWindow() override
    {
        ++cleanups;
        TWindow::CleanupWindow();
    }
    // Either side can refuse: the test through its flag, or the base through its own check.
    bool CanClose() override { return allowClose && TWindow::CanClose(); }
    void Paint(OWL::TDC& dc, bool, OWL::TRect& rect) override
    {
        ++paints;
        // Copied, so that the test can still compare the rectangle after painting is over.
        paintRect = rect;
        dc.FillRect(GetClientRect(), OWL::TBrush(OWL::TColor(0, 0, 255)));
    }

protected:
    OWL::TResult EvPing(OWL::TParam1 p1, OWL::TParam2)
    {
        ++pings;
        // Answering with the parameter plus one shows both ways at once: 41 went in and 42 comes
        // back.
        return static_cast<OWL::TResult>(p1 + 1);
    }
    void CmFoo() { ++foos; }
    void EvTimer(UINT_PTR id) { lastTimer = id; }

    DECLARE_RESPONSE_TABLE(TTestWindow);
};

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(TTestWindow, OWL::TWindow)
    EV_MESSAGE(kOwlPing, EvPing),
    EV_COMMAND(kCmFoo, CmFoo),
    EV_WM_TIMER,
END_RESPONSE_TABLE;
// clang-format on

TEST(OwlWindow, CreatedWindowRoutesMessagesThroughItsResponseTable)
{
    TTestWindow w;
    ASSERT_TRUE(w.Create());
    ASSERT_TRUE(w.IsWindow());
    EXPECT_EQ(w.setups, 1) << "SetupWindow runs while the window is made";
    EXPECT_EQ(OWL::GetWindowPtr(w.GetHandle()), &w);
    EXPECT_TRUE(w.IsFlagSet(OWL::wfFullyCreated));
    EXPECT_FALSE(w.IsFlagSet(OWL::wfAlias));

    EXPECT_EQ(w.SendMessage(kOwlPing, 41), 42);
    EXPECT_EQ(w.HandleMessage(kOwlPing, 9), 10) << "HandleMessage dispatches without the system";
    EXPECT_EQ(w.pings, 2);

    // A menu command and a button click reach the Cm member; another notification does not.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(kCmFoo, 0));
    // With no control window in the last parameter, the high word tells the source: 0 is a menu
    // and 1 an accelerator. Both run CmFoo.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(kCmFoo, 1));
    // The code is neither 0 nor 1 and a window handle comes with it, so this counts as a control's
    // notification and foos stays at 2.
    w.SendMessage(WM_COMMAND, MAKEWPARAM(kCmFoo, EN_CHANGE), reinterpret_cast<LPARAM>(w.GetHandle()));
    EXPECT_EQ(w.foos, 2);

    // Messages outside the table get the default processing.
    wchar_t text[32] = {};
    w.SendMessage(WM_GETTEXT, 32, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, L"owl test");

    EXPECT_EQ(std::wstring(w.GetClassName()), L"OWL_Window");
    wchar_t cls[64] = {};
    ::GetClassNameW(w.GetHandle(), cls, 64);
    EXPECT_STREQ(cls, L"OWL_Window");
}

TEST(OwlWindow, PaintsThroughPaintWithTheUpdateRectangle)
{
    TTestWindow w;
    w.Create();
    w.ShowWindow(SW_SHOWNORMAL);
    ::RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    // Showing the window may have painted it already, so the count has only a lower bound.
    ASSERT_GE(w.paints, 1);
    EXPECT_EQ(w.paintRect, w.GetClientRect());

    w.InvalidateRect(OWL::TRect(2, 3, 12, 13), false);
    // UpdateWindow sends WM_PAINT straight to the window procedure, so the rectangle can be
    // checked on the next line without a message loop.
    w.UpdateWindow();
    EXPECT_EQ(w.paintRect, OWL::TRect(2, 3, 12, 13));
}

TEST(OwlWindow, TimerMessagesReachEvTimer)
{
    TTestWindow w;
    w.Create();
    ASSERT_NE(w.SetTimer(7, 1), 0u);
    MSG msg;
    // Timer messages come through the queue, so the test has to fetch and dispatch them itself.
    // The loop ends once EvTimer has stored the id, and also when GetMessageW returns 0 for
    // WM_QUIT or -1 for an error.
    while (w.lastTimer == 0 && ::GetMessageW(&msg, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&msg);
    EXPECT_EQ(w.lastTimer, 7u);
    EXPECT_TRUE(w.KillTimer(7));
}

TEST(OwlWindow, CloseAsksCanCloseAndDestroyRunsCleanupOnce)
{
    TTestWindow w;
    w.Create();
    HWND handle = w.GetHandle();

    w.allowClose = false;
    w.SendMessage(WM_CLOSE);
    EXPECT_TRUE(::IsWindow(handle)) << "CanClose refused";

    w.allowClose = true;
    w.SendMessage(WM_CLOSE);
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(w.GetHandle(), nullptr) << "the object lets go of a destroyed window";
    // The refused close did not clean up, so only the second one is counted.
    EXPECT_EQ(w.cleanups, 1);
    EXPECT_EQ(OWL::GetWindowPtr(handle), nullptr);
}

TEST(OwlWindow, ParentCreatesAndOwnsItsChildren)
{
    // Both are on the heap because deleting the parent is the event under test. The child belongs
    // to the parent from its constructor on, so the test must not delete it as well.
    auto* parent = new TTestWindow;
    auto* child = new TTestWindow(parent);
    // Being given a parent sets this flag, which is why creating the parent is enough below.
    EXPECT_TRUE(child->IsFlagSet(OWL::wfAutoCreate));
    parent->Create();
    ASSERT_TRUE(child->IsWindow()) << "children are made in the parent's SetupWindow";
    EXPECT_EQ(::GetParent(child->GetHandle()), parent->GetHandle());
    EXPECT_EQ(child->GetParentO(), parent);
    HWND childHandle = child->GetHandle();
    delete parent; // deletes the child too
    EXPECT_FALSE(::IsWindow(childHandle));
}

// A plain Win32 window that the library did not make.
// A window with the test accelerators that records the commands it gets.
class TAccelWindow : public TTestWindow
{
public:
    TAccelWindow() { Attr.AccelTable = IDA_OWL_TEST; }
    std::vector<UINT> commands;
    // Stands in front of the normal command handling: it notes the id and passes the command on
    // unchanged, so the response table still gets its turn.
    OWL::TResult EvCommand(UINT id, HWND control, UINT code) override
    {
        commands.push_back(id);
        return TTestWindow::EvCommand(id, control, code);
    }
};

TEST(OwlWindow, KeysOfItsAcceleratorTableBecomeCommandsOfTheWindow)
{
    TAccelWindow w;
    ASSERT_TRUE(w.Create());
    ASSERT_NE(nullptr, w.GetAccelerators());
    // The messages are written by hand and never queued. A MSG does not say whether Ctrl is down;
    // the system takes that from the thread's keyboard state.
    MSG f5{w.GetHandle(), WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
    MSG f6{w.GetHandle(), WM_KEYDOWN, VK_F6, 0, 0, {0, 0}};
    // Translating an accelerator sends the command and returns after it was handled, so the list
    // can be checked without a message loop.
    EXPECT_TRUE(w.TranslateAccelerators(f5));
    EXPECT_FALSE(w.TranslateAccelerators(f6));
    EXPECT_EQ(std::vector<UINT>{CM_OWL_TEST_F5}, w.commands);
    // The application loop's offer reaches the table too, and uses the key up.
    EXPECT_TRUE(OWL::ProcessAppMsg(f5));
    EXPECT_FALSE(OWL::ProcessAppMsg(f6));
    EXPECT_EQ((std::vector<UINT>{CM_OWL_TEST_F5, CM_OWL_TEST_F5}), w.commands);

    // A window without a table uses up nothing.
    TTestWindow plain;
    ASSERT_TRUE(plain.Create());
    // The first window and its table still exist, so the refusals below show that the offer goes
    // by the window named in the message.
    f5.hwnd = plain.GetHandle();
    EXPECT_EQ(nullptr, plain.GetAccelerators());
    EXPECT_FALSE(plain.TranslateAccelerators(f5));
    EXPECT_FALSE(OWL::ProcessAppMsg(f5));
}

struct ForeignLog
{
    int pings = 0;
    int others = 0;
};

// The log is attached only after the window exists, so messages during creation find a null
// pointer and get default processing. The answers 1000 and 77 belong to this procedure alone,
// which lets a test tell who replied.
LRESULT CALLBACK ForeignProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept
{
    auto* log = reinterpret_cast<ForeignLog*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (log && msg == kOwlPing) {
        ++log->pings;
        return 1000;
    }
    if (log && msg == WM_APP + 12) {
        ++log->others;
        return 77;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

class TAlias : public OWL::TWindow
{
public:
    // The window exists already, so the object takes over its messages at once, without a call to
    // Create.
    explicit TAlias(HWND handle) : TWindow(handle) {}
    int pings = 0;

protected:
    OWL::TResult EvPing(OWL::TParam1, OWL::TParam2)
    {
        ++pings;
        return 2000;
    }

    DECLARE_RESPONSE_TABLE(TAlias);
};

// One entry a row: the formatter would join them.
// clang-format off
DEFINE_RESPONSE_TABLE1(TAlias, OWL::TWindow)
    EV_MESSAGE(kOwlPing, EvPing),
END_RESPONSE_TABLE;
// clang-format on

TEST(OwlWindow, AliasRoutesAForeignWindowsMessagesAndLetsGoWhenDeleted)
{
    HINSTANCE inst = ::GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.lpfnWndProc = ForeignProc;
    wc.hInstance = inst;
    wc.lpszClassName = L"OwlForeignWindow";
    ASSERT_NE(::RegisterClassW(&wc), 0);
    HWND hwnd = ::CreateWindowExW(0, wc.lpszClassName, L"foreign", WS_OVERLAPPEDWINDOW, 0, 0, 100, 80,
                                  nullptr, nullptr, inst, nullptr);
    ASSERT_NE(hwnd, nullptr);
    // The window keeps this local's address and reads it with each message, so the log has to
    // outlive the window, which is destroyed before the test returns.
    ForeignLog log;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&log));

    {
        TAlias alias(hwnd);
        EXPECT_TRUE(alias.IsFlagSet(OWL::wfAlias));
        EXPECT_EQ(alias.GetHandle(), hwnd);
        EXPECT_EQ(OWL::GetWindowPtr(hwnd), &alias);
        EXPECT_EQ(::SendMessageW(hwnd, kOwlPing, 0, 0), 2000);
        EXPECT_EQ(alias.pings, 1);
        // A message the table handles stops there: the alias answered 2000 and the window's own
        // procedure never saw it.
        EXPECT_EQ(log.pings, 0);
        // What the table does not handle reaches the window's own procedure.
        EXPECT_EQ(::SendMessageW(hwnd, WM_APP + 12, 0, 0), 77);
        EXPECT_EQ(log.others, 1);
        EXPECT_EQ(alias.GetCaption(), L"foreign");
    }
    EXPECT_TRUE(::IsWindow(hwnd)) << "an alias never destroys the window";
    EXPECT_EQ(OWL::GetWindowPtr(hwnd), nullptr);
    EXPECT_EQ(::SendMessageW(hwnd, kOwlPing, 0, 0), 1000) << "the original procedure is back";

    ::DestroyWindow(hwnd);
    ::UnregisterClassW(wc.lpszClassName, inst);
}

class TTestDialog : public OWL::TDialog
{
public:
    TTestDialog() : TDialog(nullptr, IDD_OWL_TEST) {}

    int setups = 0;
    int oks = 0;
    bool allowClose = true;
    bool closeAtOnce = false;
    std::wstring textAtOk;

    void SetupWindow() override
    {
        TDialog::SetupWindow();
        ++setups;
        ::SetDlgItemTextW(GetHandle(), IDC_OWL_TEST_EDIT, L"hello");
        // Posted and not sent, so the command waits in the queue until the dialog's message loop
        // runs. Sent, it would close the dialog inside its own setup.
        if (closeAtOnce)
            PostMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(IDOK)));
    }
    bool CanClose() override { return allowClose; }

protected:
    // Reads the edit control before calling the base, which may destroy the window and its
    // controls. A press of OK counts even when CanClose then refuses.
    void CmOk() override
    {
        ++oks;
        wchar_t text[32] = {};
        ::GetDlgItemTextW(GetHandle(), IDC_OWL_TEST_EDIT, text, 32);
        textAtOk = text;
        TDialog::CmOk();
    }
};

TEST(OwlDialog, ModelessDialogFromTemplateClosesWithOk)
{
    TTestDialog dlg;
    ASSERT_TRUE(dlg.Create());
    ASSERT_TRUE(dlg.IsWindow());
    EXPECT_EQ(OWL::GetWindowPtr(dlg.GetHandle()), &dlg);
    EXPECT_EQ(dlg.setups, 1);
    EXPECT_FALSE(dlg.IsModal());
    HWND handle = dlg.GetHandle();
    HWND ok = dlg.GetDlgItem(IDOK);
    ASSERT_NE(ok, nullptr) << "the controls of the template are there";

    dlg.allowClose = false;
    ::SendMessageW(ok, BM_CLICK, 0, 0);
    EXPECT_EQ(dlg.oks, 1);
    EXPECT_TRUE(::IsWindow(handle)) << "CanClose refused";

    dlg.allowClose = true;
    ::SendMessageW(ok, BM_CLICK, 0, 0);
    // The refused click and the accepted one were both counted.
    EXPECT_EQ(dlg.oks, 2);
    EXPECT_EQ(dlg.textAtOk, L"hello");
    EXPECT_FALSE(::IsWindow(handle));
    EXPECT_EQ(dlg.GetHandle(), nullptr);
}

TEST(OwlDialog, ModalExecuteReturnsTheClosingCommand)
{
    TTestDialog dlg;
    dlg.closeAtOnce = true;
    // Execute returns only after the dialog has closed. The OK command posted during setup ends it
    // without a user.
    EXPECT_EQ(dlg.Execute(), IDOK);
    EXPECT_EQ(dlg.setups, 1);
    EXPECT_EQ(dlg.oks, 1);
    EXPECT_EQ(dlg.textAtOk, L"hello");
    EXPECT_EQ(dlg.GetHandle(), nullptr);
}

TEST(OwlDialog, MissingTemplateFailsCleanly)
{
    OWL::TDialog dlg(nullptr, 4242);
    // The two ways of opening report a missing template differently: Create throws, while Execute
    // returns -1. A caller has to be ready for the one it uses.
    EXPECT_THROW(dlg.Create(), OWL::TXWindow);
    EXPECT_EQ(dlg.Execute(), -1);
}

TEST(OwlDialog, TheTemplateComesInTheGivenLanguageOrItsNeutralFormOrAny)
{
    // Swiss German and neutral German both arrive at the German template. French finds none of its
    // own and falls back to the neutral one.
    const struct
    {
        LANGID language;
        const wchar_t* caption;
    } cases[] = {
        {MAKELANGID(LANG_GERMAN, SUBLANG_GERMAN_SWISS), L"Deutsch"},
        {MAKELANGID(LANG_GERMAN, SUBLANG_NEUTRAL), L"Deutsch"},
        {MAKELANGID(LANG_FRENCH, SUBLANG_FRENCH), L"Neutral"},
        {MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), L"Neutral"},
    };
    for (const auto& c : cases) {
        OWL::TDialog dlg(nullptr, IDD_OWL_TEST_LANGUAGES, c.language);
        EXPECT_EQ(dlg.GetResId().GetInt(), IDD_OWL_TEST_LANGUAGES);
        ASSERT_TRUE(dlg.Create()) << c.language;
        wchar_t caption[32] = {};
        ::GetWindowTextW(dlg.GetHandle(), caption, 32);
        EXPECT_STREQ(caption, c.caption) << c.language;
        dlg.Destroy();
    }
    // Loading a template that does not exist gives null and does not throw, even after the search
    // through the other languages.
    EXPECT_EQ(OWL::TDialog::LoadTemplate(OWL::GetGlobalModule().GetInstance(), 4242, LANG_NEUTRAL), nullptr);
    OWL::TDialog missing(nullptr, 4242, static_cast<LANGID>(LANG_NEUTRAL));
    EXPECT_EQ(missing.Execute(), -1);
}

} // namespace
