// Input as a person gives it, through the system's input queue (keys typed, the pointer moved
// and clicked), and a driver that takes a sequence of steps one timer tick at a time, so that
// it goes on inside the modal loops that its own input opens (menus, dialogs, message boxes).
#pragma once

#include "host/app/MessageLoop.h"

#include <windows.h>

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace ChainTests {

inline void SendKey(WORD key, bool down)
{
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
    ::SendInput(1, &input, sizeof input);
}

// A key pressed and let go, with modifier keys (VK_MENU for Alt, VK_CONTROL) held around it.
inline void PressKey(WORD key, std::initializer_list<WORD> modifiers = {})
{
    for (WORD modifier : modifiers)
        SendKey(modifier, true);
    SendKey(key, true);
    SendKey(key, false);
    for (auto m = modifiers.end(); m != modifiers.begin();)
        SendKey(*--m, false);
}

// Characters typed as they stand.
inline void TypeText(const std::wstring& text)
{
    for (wchar_t c : text) {
        INPUT keys[2]{};
        keys[0].type = keys[1].type = INPUT_KEYBOARD;
        keys[0].ki.wScan = keys[1].ki.wScan = c;
        keys[0].ki.dwFlags = KEYEVENTF_UNICODE;
        keys[1].ki.dwFlags = KEYEVENTF_UNICODE | KEYEVENTF_KEYUP;
        ::SendInput(2, keys, sizeof(INPUT));
    }
}

// The pointer moved to a point of a window's client area, then the left button pressed and let
// go there (twice for a double click).
inline void ClickAt(HWND window, POINT at, int clicks = 1)
{
    ::ClientToScreen(window, &at);
    ::SetCursorPos(at.x, at.y);
    INPUT move{};
    move.type = INPUT_MOUSE;
    move.mi.dwFlags = MOUSEEVENTF_MOVE;
    ::SendInput(1, &move, sizeof move);
    for (int i = 0; i < clicks; ++i) {
        INPUT press[2]{};
        press[0].type = press[1].type = INPUT_MOUSE;
        press[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        press[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
        ::SendInput(2, press, sizeof(INPUT));
    }
}

// The left button pressed at one point of a window's client area, the pointer moved to another
// with it held, and let go there.
inline void DragAt(HWND window, POINT from, POINT to)
{
    ::ClientToScreen(window, &from);
    ::ClientToScreen(window, &to);
    ::SetCursorPos(from.x, from.y);
    INPUT steps[4]{};
    for (INPUT& step : steps)
        step.type = INPUT_MOUSE;
    steps[0].mi.dwFlags = MOUSEEVENTF_MOVE;
    steps[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    ::SendInput(2, steps, sizeof(INPUT));
    Host::PumpMessages();
    ::SetCursorPos((from.x + to.x) / 2, to.y);
    ::SendInput(1, &steps[0], sizeof(INPUT));
    Host::PumpMessages();
    ::SetCursorPos(to.x, to.y);
    steps[3].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    ::SendInput(1, &steps[0], sizeof(INPUT));
    ::SendInput(1, &steps[3], sizeof(INPUT));
    Host::PumpMessages();
}

// The centre of a window's client area.
inline POINT ClientCentre(HWND window)
{
    RECT r{};
    ::GetClientRect(window, &r);
    return POINT{r.right / 2, r.bottom / 2};
}

// A point of a window's close box on the screen, found as the window's own hit test finds it;
// x is -1 where it has none.
inline POINT CloseBoxOf(HWND window)
{
    TITLEBARINFO title{};
    title.cbSize = sizeof title;
    ::GetTitleBarInfo(window, &title);
    const RECT& bar = title.rcTitleBar;
    const int y = (bar.top + bar.bottom) / 2;
    for (int x = bar.right; x > bar.left; --x)
        if (::SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y)) == HTCLOSE)
            return POINT{x - 3, y};
    return POINT{-1, -1};
}

// Visible windows of this thread of a class ("#32770" for dialogs and message boxes), top first.
inline std::vector<HWND> ThreadWindowsOfClass(const wchar_t* className)
{
    struct Search
    {
        const wchar_t* name;
        std::vector<HWND> found;
    } search{className, {}};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            wchar_t name[64] = {};
            ::GetClassNameW(window, name, 64);
            if (::IsWindowVisible(window) && std::wstring(name) == s->name)
                s->found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline std::wstring WindowTextOf(HWND window)
{
    std::wstring text(static_cast<size_t>(::GetWindowTextLengthW(window)) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
    return text;
}

// The visible dialog of this thread whose caption or static text contains a text; null when none.
inline HWND FindDialogWith(const std::wstring& part)
{
    for (HWND dialog : ThreadWindowsOfClass(L"#32770")) {
        if (WindowTextOf(dialog).find(part) != std::wstring::npos)
            return dialog;
        for (HWND child = ::GetWindow(dialog, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            if (WindowTextOf(child).find(part) != std::wstring::npos)
                return dialog;
    }
    return nullptr;
}

// A descendant window of a control id (the pages of a tabbed dialog are dialogs of their own).
inline HWND FindDescendant(HWND parent, int id)
{
    struct Search
    {
        int id;
        HWND found;
    } search{id, nullptr};
    ::EnumChildWindows(
        parent,
        [](HWND window, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            if (::GetDlgCtrlID(window) == s->id && ::IsWindowVisible(window)) {
                s->found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

inline bool MenuOpen()
{
    return !ThreadWindowsOfClass(L"#32768").empty();
}

inline std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// A window as a stuck test names it: its class and caption, and whose it is.
inline std::string DescribeWindow(HWND window)
{
    if (!window)
        return "none";
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    std::string text = Narrow(name);
    if (const std::wstring caption = WindowTextOf(window); !caption.empty())
        text += " \"" + Narrow(caption.substr(0, 60)) + "\"";
    if (const int id = ::GetDlgCtrlID(window); id && (::GetWindowLongW(window, GWL_STYLE) & WS_CHILD))
        text += " (id " + std::to_string(id) + ")";
    if (::GetWindowThreadProcessId(window, nullptr) != ::GetCurrentThreadId())
        text += " of another thread";
    return text;
}

// What the display shows of this thread's windows: what is in front and has the keys, the
// menus and dialogs open, and what waits in the queue.
inline std::string WindowsSeen()
{
    std::string seen =
        "in front: " + DescribeWindow(::GetForegroundWindow()) +
        "; active: " + DescribeWindow(::GetActiveWindow()) + "; keys in: " + DescribeWindow(::GetFocus()) +
        "; menus open: " + std::to_string(ThreadWindowsOfClass(L"#32768").size()) + "; dialogs open:";
    const std::vector<HWND> dialogs = ThreadWindowsOfClass(L"#32770");
    for (HWND dialog : dialogs)
        seen += " [" + DescribeWindow(dialog) + "]";
    if (dialogs.empty())
        seen += " none";
    const DWORD queued = HIWORD(::GetQueueStatus(QS_ALLINPUT));
    seen += std::string("; queued:") + (queued & QS_INPUT ? " input" : "") +
            (queued & QS_POSTMESSAGE ? " posted" : "") + (queued & QS_SENDMESSAGE ? " sent" : "") +
            (queued & (QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE) ? "" : " nothing");
    return seen;
}

// Steps taken one per timer tick: a step answers true once it is done (the next one runs at the
// next tick) and false to be asked again. A step that waits for what an input brings about may
// send the driver back to the input (Again) when nothing came of it. A driver that is still not
// through after its tick limit gives up: it notes what it saw, and from then on at every tick
// cancels whatever dialog is open, so that a failure ends the test instead of waiting for a
// person; Stuck() then says which step it waited at, how long, and what it saw.
class StepDriver
{
public:
    using Step = std::function<bool()>;
    // Ticks of 25 ms: two minutes of waiting while the thread is idle, on a machine as loaded as
    // it may be.
    static constexpr int kDefaultTickLimit = 4800;

    StepDriver(std::vector<std::pair<std::string, Step>> steps, int tickLimit = kDefaultTickLimit)
        : mSteps(std::move(steps)), mTickLimit(tickLimit), mStarted(::GetTickCount64())
    {
        sActive = this;
        mTimer = ::SetTimer(nullptr, 0, 25, &StepDriver::Tick);
    }
    ~StepDriver()
    {
        ::KillTimer(nullptr, mTimer);
        sActive = nullptr;
    }
    StepDriver(const StepDriver&) = delete;
    StepDriver& operator=(const StepDriver&) = delete;

    // The driver whose steps run now; null outside them.
    static StepDriver* Active() { return sActive; }

    bool Done() const { return mNext >= mSteps.size(); }
    // Past its tick limit: it closes what is open and takes no further step.
    bool GivenUp() const { return mGivenUp; }
    // What else to close once it gives up (a main window whose loop would go on waiting).
    void SetGiveUp(std::function<void()> onGiveUp) { mOnGiveUp = std::move(onGiveUp); }
    // What the test adds to what a stuck driver saw (a main window's status text, its run).
    void SetSeen(std::function<std::string()> seen) { mSeenByTest = std::move(seen); }
    // Empty when all steps are through; else the step that did not finish, how long it was
    // waited for and what was seen then, and the inputs given again before.
    std::string Stuck() const
    {
        if (Done())
            return std::string();
        std::string text = mSteps[mNext].first + " (" + (mGivenUp ? "given up" : "still waiting") +
                           " after " + std::to_string(mTicks) + " ticks, " +
                           std::to_string((::GetTickCount64() - mStarted) / 1000) +
                           " s, from the first step); saw: " + (mGivenUp ? mSeenAtGiveUp : Seen());
        for (const std::string& again : mAgain)
            text += "; given again: " + again;
        return text;
    }
    // Goes back `steps` steps, to the input whose outcome the current step waits for: nothing came
    // of it. At most kMostAgain times; false once they are used up (the step goes on waiting).
    bool Again(size_t steps)
    {
        if (mAgain.size() >= kMostAgain || steps > mNext)
            return false;
        mAgain.push_back(mSteps[mNext - steps].first + ", as nothing came of it at \"" + mSteps[mNext].first +
                         "\" (" + Seen() + ")");
        // Said in the test's output also when the input, given again, does its work.
        std::fprintf(stderr, "StepDriver: given again: %s\n", mAgain.back().c_str());
        mNext -= steps;
        return true;
    }
    // Once the loop the steps ran in has ended (a window closed by the last input): the steps
    // left are asked once more, in order, while they hold, so that an outcome the loop ended
    // before a tick could see is seen.
    void TakeStepsLeft()
    {
        while (!Done() && !mGivenUp && !mBusy && mSteps[mNext].second())
            ++mNext;
    }
    // Runs the message loop until the steps are through or given up.
    void RunUntilDone()
    {
        while (!Done() && !mGivenUp) {
            MSG msg;
            if (::GetMessageW(&msg, nullptr, 0, 0) <= 0)
                break;
            Host::RouteQueuedMessage(msg);
        }
    }

private:
    static constexpr size_t kMostAgain = 3;

    std::string Seen() const
    {
        std::string seen = WindowsSeen();
        if (mSeenByTest)
            seen += "; " + mSeenByTest();
        return seen;
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        StepDriver* self = sActive;
        if (!self || self->mBusy || self->Done())
            return;
        // Given up, it goes on closing what is open until nothing waits any more.
        if (self->mGivenUp || ++self->mTicks > self->mTickLimit) {
            self->GiveUp();
            return;
        }
        self->mBusy = true;
        const size_t at = self->mNext;
        if (self->mSteps[at].second() && self->mNext == at)
            ++self->mNext;
        self->mBusy = false;
    }
    void GiveUp()
    {
        if (!mGivenUp)
            mSeenAtGiveUp = Seen();
        mGivenUp = true;
        if (mOnGiveUp)
            mOnGiveUp();
        // An open menu would hold the test in its loop for good.
        ::EndMenu();
        for (HWND dialog : ThreadWindowsOfClass(L"#32770")) {
            // A box of Yes and No ends with No; the rest with Cancel.
            const int button = ::GetDlgItem(dialog, IDNO) ? IDNO : IDCANCEL;
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
        }
    }

    static inline StepDriver* sActive = nullptr;
    std::vector<std::pair<std::string, Step>> mSteps;
    size_t mNext = 0;
    int mTicks = 0;
    int mTickLimit;
    ULONGLONG mStarted;
    bool mBusy = false;
    bool mGivenUp = false;
    UINT_PTR mTimer = 0;
    std::function<void()> mOnGiveUp;
    std::function<std::string()> mSeenByTest;
    std::string mSeenAtGiveUp;
    std::vector<std::string> mAgain;
};

using Steps = std::vector<std::pair<std::string, StepDriver::Step>>;

// The steps of a, then those of b.
inline Steps operator+(Steps a, const Steps& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One sequence of steps after another.
inline Steps Join(Steps first, const Steps& then)
{
    return std::move(first) + then;
}

// Ticks in a row with nothing open and nothing queued after which an input counts as lost.
inline constexpr int kIdleTicksBeforeAgain = 40;

// A step that waits for what the input of the `back` steps before it brings about (a view that
// opens, a dialog). A person who sees nothing come of the input gives it again: when the state
// has not come while no menu or dialog is open, nothing is queued and settled() holds (no run
// goes on) for kIdleTicksBeforeAgain ticks in a row, the driver goes back to the input.
inline StepDriver::Step AwaitOrAgain(std::function<bool()> state, size_t back,
                                     std::function<bool()> settled = {})
{
    return [state = std::move(state), settled = std::move(settled), back, idle = 0]() mutable {
        if (state())
            return true;
        const DWORD queued = HIWORD(::GetQueueStatus(QS_ALLINPUT));
        const bool quiet = !MenuOpen() && ThreadWindowsOfClass(L"#32770").empty() &&
                           !(queued & (QS_INPUT | QS_POSTMESSAGE | QS_SENDMESSAGE)) &&
                           (!settled || settled());
        idle = quiet ? idle + 1 : 0;
        if (idle >= kIdleTicksBeforeAgain) {
            idle = 0;
            if (StepDriver* driver = StepDriver::Active())
                driver->Again(back);
        }
        return false;
    };
}

// A menu of the bar opened with Alt+key, as a person does, once ready() holds (a run that goes
// on greys the commands that would start another); the keys are given again should it not open.
inline std::vector<std::pair<std::string, StepDriver::Step>> OpenMenuSteps(const std::string& menu, char key,
                                                                           std::function<bool()> ready = {})
{
    return {
        {std::string("Alt+") + key + " opens the " + menu + " menu",
         [key, ready] { return (!ready || ready()) && (PressKey(static_cast<WORD>(key), {VK_MENU}), true); }},
        {"the " + menu + " menu is open", AwaitOrAgain(MenuOpen, 1, ready)},
    };
}

// A command of the menu bar chosen with the keys: its menu opened (OpenMenuSteps) and commandKey
// pressed in it; then what the command brings about is waited for, and the keys are given again
// should nothing come of them.
inline std::vector<std::pair<std::string, StepDriver::Step>>
MenuCommandSteps(const std::string& menu, char menuKey, const std::string& command, char commandKey,
                 const std::string& outcome, std::function<bool()> done, std::function<bool()> ready = {})
{
    return Join(OpenMenuSteps(menu, menuKey, ready),
                {{std::string(1, commandKey) + ": " + command,
                  [commandKey] { return MenuOpen() && (PressKey(static_cast<WORD>(commandKey)), true); }},
                 {outcome, AwaitOrAgain(std::move(done), 3, std::move(ready))}});
}

} // namespace ChainTests
