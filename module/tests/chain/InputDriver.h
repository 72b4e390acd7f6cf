// Input as a person gives it, through the system's input queue (keys typed, the pointer moved
// and clicked), and a driver that takes a sequence of steps one timer tick at a time, so that
// it goes on inside the modal loops that its own input opens (menus, dialogs, message boxes).
#pragma once

#include "host/app/MessageLoop.h"

#include <windows.h>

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

// Steps taken one per timer tick: a step answers true once it is done (the next one runs at the
// next tick) and false to be asked again. A driver that is still not through after its tick
// limit gives up: it names the step it stuck at and, from then on at every tick, cancels
// whatever dialog is open, so that a failure ends the test instead of waiting for a person.
class StepDriver
{
public:
    using Step = std::function<bool()>;

    StepDriver(std::vector<std::pair<std::string, Step>> steps, int tickLimit = 400)
        : mSteps(std::move(steps)), mTickLimit(tickLimit)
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

    bool Done() const { return mNext >= mSteps.size(); }
    // Past its tick limit: it closes what is open and takes no further step.
    bool GivenUp() const { return mGivenUp; }
    // What else to close once it gives up (a main window whose loop would go on waiting).
    void SetGiveUp(std::function<void()> onGiveUp) { mOnGiveUp = std::move(onGiveUp); }
    // The step that did not finish; empty when all did.
    std::string Stuck() const { return Done() ? std::string() : mSteps[mNext].first; }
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
        if (self->mSteps[self->mNext].second())
            ++self->mNext;
        self->mBusy = false;
    }
    void GiveUp()
    {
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
    bool mBusy = false;
    bool mGivenUp = false;
    UINT_PTR mTimer = 0;
    std::function<void()> mOnGiveUp;
};

using Steps = std::vector<std::pair<std::string, StepDriver::Step>>;

// The steps of a, then those of b.
inline Steps operator+(Steps a, const Steps& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace ChainTests
