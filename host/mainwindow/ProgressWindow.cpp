#include "host/mainwindow/ProgressWindow.h"

#include "host/app/MessageLoop.h"
#include "platform/owl/SavedDC.h"
#include "platform/owl/UniqueHandle.h"

#include <algorithm>

namespace Host {

namespace {

constexpr wchar_t kProgressWindowClass[] = L"NorvexStandInProgress";
constexpr int kStopButtonId = IDCANCEL;
// The window's timer while a display is open: a loop of the windows on the fiber (a menu) hands
// the thread back to the run at each.
constexpr UINT_PTR kResumeTimer = 1;
constexpr int kProgressClientWidth = 340;
constexpr int kProgressMargin = 10;
constexpr int kProgressLineHeight = 16;
constexpr int kProgressBarTop = 32;
constexpr int kProgressBarHeight = 18;
constexpr int kStopTop = 60;
constexpr SIZE kStopSize{80, 24};
constexpr int kProgressClientHeight = kStopTop + kStopSize.cy + kProgressMargin;
// One routing of the queue ends after this long, so that a flood of input cannot hold the run.
constexpr uint64_t kLongestAnswerMs = 200;
constexpr DWORD kProgressStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kProgressExStyle = WS_EX_DLGMODALFRAME;

// "Block 3: 37 %"; a text that already is the percentage stands alone.
std::wstring ProgressLine(const std::wstring& text, LONG percent)
{
    const std::wstring share = std::to_wstring(percent) + L" %";
    if (text.empty())
        return share;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, L" %") == 0)
        return text;
    return text + L": " + share;
}

struct AnsweringScope
{
    explicit AnsweringScope(bool& flag) : mFlag(flag), mWas(flag) { mFlag = true; }
    ~AnsweringScope() { mFlag = mWas; }
    AnsweringScope(const AnsweringScope&) = delete;
    AnsweringScope& operator=(const AnsweringScope&) = delete;
    bool& mFlag;
    bool mWas;
};

} // namespace

ProgressWindow::ProgressWindow(HWND owner, std::function<bool(MSG&)> keys, std::function<void(bool)> onBusy)
    : mOwner(owner), mKeys(std::move(keys)), mOnBusy(std::move(onBusy)), mFiber([this] { RouteQueued(); })
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &ObjectWindowProc<ProgressWindow, &ProgressWindow::mWindow,
                                           &ProgressWindow::mWindowOwner, &ProgressWindow::Handle>;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = kProgressWindowClass;
        return RegisterClassW(&wc) != 0;
    }();
    (void)registered;
    RECT frame{0, 0, kProgressClientWidth, kProgressClientHeight};
    AdjustWindowRectEx(&frame, kProgressStyle, FALSE, kProgressExStyle);
    mWindow = CreateWindowExW(kProgressExStyle, kProgressWindowClass, L"", kProgressStyle, 0, 0,
                              frame.right - frame.left, frame.bottom - frame.top, owner, nullptr,
                              GetModuleHandleW(nullptr), this);
    if (!mWindow)
        return;
    mStop = CreateWindowExW(0, L"BUTTON", L"Stop", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                            (kProgressClientWidth - kStopSize.cx) / 2, kStopTop, kStopSize.cx, kStopSize.cy,
                            mWindow, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStopButtonId)),
                            GetModuleHandleW(nullptr), nullptr);
    SendMessageW(mStop, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
}

ProgressWindow::~ProgressWindow() = default;

void ProgressWindow::RequestStop()
{
    bool added = false;
    for (const OpenDisplay& open : mOpen)
        if (!StoppedFor(*open.log)) {
            mStopped.push_back(open.log);
            added = true;
        }
    if (!added)
        return;
    EnableWindow(mStop, FALSE);
    mLine = L"Stopping...";
    InvalidateRect(mWindow, nullptr, FALSE);
}

bool ProgressWindow::StoppedFor(const ProgressLog& log) const
{
    return std::find(mStopped.begin(), mStopped.end(), &log) != mStopped.end();
}

RECT ProgressWindow::BarRect() const
{
    return RECT{kProgressMargin, kProgressBarTop, kProgressClientWidth - kProgressMargin,
                kProgressBarTop + kProgressBarHeight};
}

uintptr_t ProgressWindow::ContextOf(const ProgressLog& log) const
{
    for (const OpenDisplay& open : mOpen)
        if (open.log == &log)
            return open.context;
    return 0;
}

void ProgressWindow::Opened(const ProgressLog& log)
{
    mOpen.push_back({&log, AnswerFiber::Context()});
    if (mOpen.size() > 1)
        return;
    mOpenedAt = mAnsweredAt = GetTickCount64();
    mStopped.clear();
    EnableWindow(mStop, TRUE);
    mPercent = 0;
    mLine.clear();
    if (mWindow)
        SetTimer(mWindow, kResumeTimer, USER_TIMER_MINIMUM, nullptr);
}

bool ProgressWindow::Stepped(const ProgressLog& log)
{
    mSteppedAt = GetTickCount64();
    return Answered(log);
}

bool ProgressWindow::Answered(const ProgressLog& log)
{
    // Most steps end here: a run of many short records steps thousands of times a second. Steps
    // of what the windows do in answer (a repaint's reads) wait for the run's next.
    if (mInPlace || mFiber.OnFiber() || GetTickCount64() - mAnsweredAt < kAnswerEveryMs)
        return StoppedFor(log);
    if (!mBusy) {
        mBusy = true;
        if (mOnBusy)
            mOnBusy(true);
    }
    if (mWindow && !IsWindowVisible(mWindow) && GetTickCount64() - mOpenedAt >= kShowAfterMs)
        Show(log);
    Update(log);
    Answer(log);
    mAnsweredAt = GetTickCount64();
    return StoppedFor(log);
}

bool ProgressWindow::Phased(const ProgressLog& log, std::wstring_view what, LONG percent)
{
    const uint64_t now = GetTickCount64();
    if (mInPlace || mFiber.OnFiber() || now - mAnsweredAt < kAnswerEveryMs)
        return StoppedFor(log);
    // While the run steps on its own, its steps say best where it is.
    if (now - mSteppedAt < 2 * kAnswerEveryMs)
        return Answered(log);
    // "Block 1, reading the samples: 40 %"
    const std::wstring text = log.texts.Last();
    const std::wstring line = ProgressLine((text.empty() ? L"" : text + L", ") + std::wstring(what), percent);
    mPhaseLine = &line;
    mPhasePercent = percent;
    const bool stop = Answered(log);
    mPhaseLine = nullptr;
    return stop;
}

void ProgressWindow::Closed(const ProgressLog& log)
{
    const auto at =
        std::find_if(mOpen.begin(), mOpen.end(), [&](const OpenDisplay& open) { return open.log == &log; });
    if (at == mOpen.end())
        return;
    mOpen.erase(at);
    // Its stop goes with it: a display opened later is not stopped by it.
    if (const auto stopped = std::find(mStopped.begin(), mStopped.end(), &log); stopped != mStopped.end()) {
        mStopped.erase(stopped);
        if (mStopped.empty() && !mOpen.empty()) {
            EnableWindow(mStop, TRUE);
            mLine.clear();
            InvalidateRect(mWindow, nullptr, FALSE);
        }
    }
    if (mOpen.empty())
        Finish();
    // The run returns from the calls it answered from: a loop of the windows it went on inside of
    // (a menu still open) ends first. What waited for the run's call is told once more then.
    if (mFiber.LeaveLoops() && mOpen.empty() && mOnBusy)
        mOnBusy(false);
    // The loop that was to end ends now that the run is out of the way.
    if (mOpen.empty() && mQuit) {
        mQuit = false;
        PostQuitMessage(mQuitCode);
    }
}

void ProgressWindow::Finish()
{
    if (mWindow) {
        KillTimer(mWindow, kResumeTimer);
        // A click on Stop made it the active window: the keys (Alt+F, Ctrl+S) go back to the
        // window it stood over, not to a hidden one.
        const bool active = GetActiveWindow() == mWindow;
        ShowWindow(mWindow, SW_HIDE);
        if (active && IsWindow(mOwner))
            SetActiveWindow(mOwner);
    }
    if (mBusy) {
        mBusy = false;
        if (mOnBusy)
            mOnBusy(false);
    }
}

void ProgressWindow::Show(const ProgressLog& log)
{
    SetWindowTextW(mWindow, log.title.c_str());
    RECT owner{}, frame{};
    GetWindowRect(mOwner, &owner);
    GetWindowRect(mWindow, &frame);
    const int width = frame.right - frame.left, height = frame.bottom - frame.top;
    SetWindowPos(mWindow, HWND_TOP, (owner.left + owner.right - width) / 2,
                 (owner.top + owner.bottom - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void ProgressWindow::Update(const ProgressLog& log)
{
    const LONG step = mPhaseLine ? mPhasePercent : log.steps.empty() ? 0 : log.steps.back();
    const LONG percent = std::clamp<LONG>(step, 0, 100);
    const std::wstring line = StopRequested() ? std::wstring(L"Stopping...")
                              : mPhaseLine    ? *mPhaseLine
                                              : ProgressLine(log.texts.Last(), percent);
    if (percent == mPercent && line == mLine)
        return;
    mPercent = percent;
    mLine = line;
    if (mWindow && IsWindowVisible(mWindow))
        InvalidateRect(mWindow, nullptr, FALSE);
}

void ProgressWindow::Answer(const ProgressLog& log)
{
    const uintptr_t context = AnswerFiber::Context();
    if (context && context == ContextOf(log) && mFiber.Answer())
        return;
    // Inside other calls (a repaint's read in the run) the windows answer on the run's stack,
    // but never above a loop on the fiber, whose calls must return first.
    if (mFiber.RunInLoop())
        return;
    const AnsweringScope inPlace(mInPlace);
    RouteQueued();
}

void ProgressWindow::RouteQueued()
{
    const AnsweringScope answering(mAnswering);
    const uint64_t start = GetTickCount64();
    MSG msg;
    // A run that waits for a loop that has ended goes on before anything else is routed.
    while (!mFiber.Held() && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            mQuit = true;
            mQuitCode = static_cast<int>(msg.wParam);
            RequestStop();
            return;
        }
        // The run goes on after this anyway.
        if (msg.message == WM_TIMER && msg.hwnd == mWindow && msg.wParam == kResumeTimer)
            continue;
        RouteQueuedMessage(msg, mKeys);
        if (GetTickCount64() - start >= kLongestAnswerMs)
            return;
    }
}

void ProgressWindow::PaintBuffer(OWL::TDC& dc, const OWL::TRect&)
{
    const OWL::TSavedDC saved(dc);
    SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    RECT line{kProgressMargin, kProgressMargin - 2, kProgressClientWidth - kProgressMargin,
              kProgressMargin - 2 + kProgressLineHeight};
    DrawTextW(dc, mLine.c_str(), static_cast<int>(mLine.size()), &line,
              DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    RECT bar = BarRect();
    FrameRect(dc, &bar, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&bar, -1, -1);
    FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOW));
    RECT done = bar;
    done.right = bar.left + (bar.right - bar.left) * mPercent / 100;
    if (done.right > done.left) {
        const OWL::TGdiHandle<HBRUSH> brush(CreateSolidBrush(kProgressBarColour));
        FillRect(dc, &done, brush.Get());
    }
}

LRESULT ProgressWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (LRESULT painted = 0; HandlePaintMessage(mWindow, message, wParam, lParam, painted))
        return painted;
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kStopButtonId && HIWORD(wParam) == BN_CLICKED) {
            RequestStop();
            return 0;
        }
        break;
    case WM_CLOSE:
        // The close box stops the run; the window goes when the run is over.
        RequestStop();
        return 0;
    case WM_TIMER:
        if (wParam == kResumeTimer) {
            // Dispatched by a loop on the fiber (a menu): the run goes on until its next answer.
            mFiber.Resume();
            return 0;
        }
        break;
    default:
        break;
    }
    return DefWindowProcW(mWindow, message, wParam, lParam);
}

} // namespace Host
