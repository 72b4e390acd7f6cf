// The host's progress window as the progress service's view: at the steps of a run it routes the
// thread's messages (with the application's keys), shows itself once the run has lasted, says
// the display's text and percentage, answers "cancelled" once stopped, and takes a WM_QUIT out of
// the run's way, posting it again when the run is over. A modal loop that a routed message opens
// does not hold the run, whose call waits for it only to return.
#include "host/data/Progress.h"
#include "host/mainwindow/ProgressWindow.h"

#include <gtest/gtest.h>

#include <oleauto.h>
#include <windows.h>

#include <functional>
#include <vector>

namespace {

using namespace Host;

constexpr UINT kProbeMessage = WM_APP + 77;

struct ProgressWindowFixture
{
    ProgressWindowFixture()
    {
        owner = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 600, 400,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        window = std::make_unique<ProgressWindow>(
            owner,
            [this](MSG& msg) {
                probes += msg.message == kProbeMessage ? 1 : 0;
                return msg.message == kProbeMessage;
            },
            [this](bool busy) { told.push_back(busy); });
        service->SetView(window.get());
    }
    ~ProgressWindowFixture()
    {
        service->SetView(nullptr);
        window.reset();
        DestroyWindow(owner);
    }
    ComRef<IHostProgress> Open(const wchar_t* title)
    {
        ComRef<IHostProgress> progress;
        BSTR text = SysAllocString(title);
        EXPECT_EQ(S_OK, service->Open(1, text, nullptr, nullptr, 1, progress.Out()));
        SysFreeString(text);
        return progress;
    }
    // Steps the display at percent until done() holds; false when a deadline far beyond a loaded
    // machine's pace passed first.
    static bool StepUntil(IHostProgress* progress, LONG percent, const std::function<bool()>& done)
    {
        const ULONGLONG deadline = GetTickCount64() + 60000;
        while (!done())
            if (progress->Step(percent) != S_OK || GetTickCount64() > deadline)
                return done();
        return true;
    }

    HWND owner = nullptr;
    std::unique_ptr<ProgressWindow> window;
    ComRef<ProgressService> service = ComRef<ProgressService>::Adopt(new ProgressService);
    int probes = 0;
    std::vector<bool> told;
};

TEST(ProgressWindow, ARunsStepsRouteTheMessagesShowItsProgressAndAnswerCancelledOnceStopped)
{
    ProgressWindowFixture f;
    ComRef<IHostProgress> progress = f.Open(L"Processing");
    ASSERT_TRUE(progress);
    EXPECT_TRUE(f.window->Running());
    BSTR block = SysAllocString(L"Block 3");
    progress->SetText(block);
    SysFreeString(block);

    // A message queued while the run goes on reaches its window, through the application's keys.
    PostMessageW(f.owner, kProbeMessage, 0, 0);
    ASSERT_TRUE(ProgressWindowFixture::StepUntil(progress.Get(), 42, [&] { return f.probes > 0; }));
    EXPECT_EQ(std::vector<bool>{true}, f.told) << "busy from the first routing on";
    // Shown once the run has lasted, over the middle of its owner, with the display's words.
    ASSERT_TRUE(ProgressWindowFixture::StepUntil(
        progress.Get(), 42, [&] { return IsWindowVisible(f.window->Window()) != FALSE; }));
    wchar_t caption[32] = {};
    GetWindowTextW(f.window->Window(), caption, 32);
    EXPECT_STREQ(L"Processing", caption);
    RECT owner{}, shown{};
    GetWindowRect(f.owner, &owner);
    GetWindowRect(f.window->Window(), &shown);
    EXPECT_NEAR((owner.left + owner.right) / 2, (shown.left + shown.right) / 2, 1);
    EXPECT_NEAR((owner.top + owner.bottom) / 2, (shown.top + shown.bottom) / 2, 1);
    EXPECT_EQ(42, f.window->Percent());
    EXPECT_EQ(L"Block 3: 42 %", f.window->Line());

    // Stopped: this step and every later one answer "cancelled", and the display says so.
    f.window->RequestStop();
    EXPECT_EQ(S_FALSE, progress->Step(43));
    EXPECT_EQ(S_FALSE, progress->Step(44));
    const ProgressLog& log = *f.service->Opened().back();
    EXPECT_TRUE(log.stopped);
    progress.Reset();
    EXPECT_FALSE(f.window->Running());
    EXPECT_FALSE(IsWindowVisible(f.window->Window()));
    EXPECT_EQ((std::vector<bool>{true, false}), f.told);

    // The next run starts afresh, not stopped.
    progress = f.Open(L"Exporting Table View");
    EXPECT_EQ(S_OK, progress->Step(0));
    EXPECT_FALSE(f.window->StopRequested());
    progress.Reset();
    EXPECT_FALSE(f.service->Opened().back()->stopped);
}

TEST(ProgressWindow, AStopIsTheDisplaysOpenWhenItWasAskedAndGoesWhenTheyClose)
{
    ProgressWindowFixture f;
    ComRef<IHostProgress> run = f.Open(L"Processing");
    f.window->RequestStop();
    EXPECT_TRUE(f.window->StopRequested());
    // A display opened later (the trace's read of the run's markers) is not stopped by it, nor
    // is a long piece under it; the run is, at its steps and in its pieces.
    ComRef<Progress> later = f.service->OpenOwn(L"Reading the events");
    EXPECT_FALSE(ProgressPhase(L"the events", 10).At(5));
    EXPECT_EQ(S_OK, later->Step(50));
    EXPECT_EQ(S_FALSE, run->Step(10));
    later.Reset();
    EXPECT_TRUE(ProgressPhase(L"reading the samples", 10).At(5));
    // Closed, the run takes its stop with it, also while another display is open.
    ComRef<IHostProgress> outer = f.Open(L"Exporting Table View");
    ComRef<IHostProgress> inner = f.Open(L"Processing");
    f.window->RequestStop();
    run.Reset();
    EXPECT_TRUE(f.window->StopRequested()) << "the other two were open when it was asked";
    EXPECT_EQ(S_FALSE, inner->Step(1));
    inner.Reset();
    outer.Reset();
    EXPECT_FALSE(f.window->StopRequested());
    run = f.Open(L"Processing");
    EXPECT_FALSE(ProgressPhase(L"reading the samples", 10).At(5));
    EXPECT_EQ(S_OK, run->Step(1));
}

TEST(ProgressWindow, AQuitRoutedInsideARunStopsItAndIsPostedAgainOnceTheRunIsOver)
{
    ProgressWindowFixture f;
    ComRef<IHostProgress> progress = f.Open(L"Processing");
    PostQuitMessage(7);
    // The run's steps go on until the quit has been taken: then they answer "cancelled".
    const ULONGLONG deadline = GetTickCount64() + 60000;
    HRESULT answer = S_OK;
    while (answer == S_OK && GetTickCount64() < deadline)
        answer = progress->Step(10);
    EXPECT_EQ(S_FALSE, answer);
    MSG msg;
    EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "not while the run goes on";
    progress.Reset();
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
    EXPECT_EQ(7u, msg.wParam);
}

// The window system's calls into the program that a caller is inside: the same for every function
// of one call chain, another inside a window procedure that a message reached.
__attribute__((noinline)) uintptr_t ContextOneCallDeeper()
{
    return AnswerFiber::Context();
}

// A hidden popup of a class of its own whose messages go to `procedure`.
HWND SmallPopup(WNDPROC procedure, const wchar_t* className)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = procedure;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

uintptr_t gContextInProcedure = 0;
LRESULT CALLBACK ContextWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message == kProbeMessage)
        gContextInProcedure = AnswerFiber::Context();
    return DefWindowProcW(window, message, wParam, lParam);
}

TEST(ProgressWindow, TheCallsTheWindowSystemMadeTellWhereARunMayHandTheThreadOver)
{
    const uintptr_t here = AnswerFiber::Context();
    EXPECT_NE(0u, here);
    EXPECT_EQ(here, ContextOneCallDeeper());
    HWND window = SmallPopup(&ContextWindowProc, L"ProgressWindowTestContext");
    ASSERT_TRUE(window);
    SendMessageW(window, kProbeMessage, 0, 0);
    EXPECT_NE(0u, gContextInProcedure);
    EXPECT_NE(here, gContextInProcedure) << "inside a window procedure the calls are others";
    DestroyWindow(window);
}

// A window whose message kLoopMessage runs a modal loop of its own, as a menu or a dialog does,
// until the run is through with its display.
constexpr UINT kLoopMessage = WM_APP + 78;
struct ModalLoop
{
    bool open = false;
    bool ended = false;
    bool runDone = false;
    int stepsInside = 0; // steps the run took while the loop was open
};
ModalLoop* gLoop = nullptr;

LRESULT CALLBACK LoopWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept
{
    if (message != kLoopMessage || !gLoop)
        return DefWindowProcW(window, message, wParam, lParam);
    gLoop->open = true;
    MSG msg;
    while (!gLoop->runDone && GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    gLoop->open = false;
    gLoop->ended = true;
    return 0;
}

TEST(ProgressWindow, AModalLoopThatARoutedMessageOpensHoldsNotTheRunWhoseCallWaitsForItOnlyToReturn)
{
    ProgressWindowFixture f;
    HWND looper = SmallPopup(&LoopWindowProc, L"ProgressWindowTestLoop");
    ASSERT_TRUE(looper);
    ModalLoop loop;
    gLoop = &loop;
    ComRef<IHostProgress> progress = f.Open(L"Processing");
    PostMessageW(looper, kLoopMessage, 0, 0);
    // The loop opens at a step, and the run steps on meanwhile, with the windows answering.
    EXPECT_TRUE(ProgressWindowFixture::StepUntil(progress.Get(), 10,
                                                 [&] {
                                                     loop.stepsInside += loop.open ? 1 : 0;
                                                     return loop.stepsInside >= 1000;
                                                 }))
        << loop.stepsInside << " steps inside the loop";
    EXPECT_TRUE(loop.open);
    EXPECT_TRUE(f.window->Answering());
    EXPECT_EQ(S_OK, progress->Step(100));
    // The display closes while the loop is open: the run's call goes on once the loop has ended,
    // and what waited for it is told then.
    loop.runDone = true;
    progress.Reset();
    EXPECT_TRUE(loop.ended) << "the run's call went on before the loop it went on inside of had ended";
    EXPECT_FALSE(f.window->Held());
    EXPECT_FALSE(f.window->Running());
    EXPECT_EQ((std::vector<bool>{true, false, false}), f.told);
    gLoop = nullptr;
    DestroyWindow(looper);
}

} // namespace
