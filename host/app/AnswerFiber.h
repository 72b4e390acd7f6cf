// Where a long run lets the thread's windows answer: a fiber of its own on the run's thread. At
// a step the run hands the thread to it; it routes the messages queued and hands the thread back.
// A modal loop that one of those messages starts (a menu opened, the menu bar's keyboard mode, a
// window dragged by its caption) runs on this fiber, not on the run's stack, and hands the thread
// back to the run at each of its timer messages (Resume): no such loop holds the run.
//
// The window system's calls into the program (window procedures, hooks) must return in the order
// they were made, whichever stack they were made on. So the run hands the thread over only from
// the calls it was in when its display opened (Context), and before it returns from them it
// waits for the loops on the fiber to end (LeaveLoops).
#pragma once

#include "platform/owl/UniqueHandle.h"

#include <windows.h>

#include <cstdint>
#include <functional>

namespace Host {

class AnswerFiber
{
public:
    // route: on the fiber, routes the messages queued for one hand-over; it ends early once
    // Held() (the run waits for the loop that has just ended).
    explicit AnswerFiber(std::function<void()> route);
    ~AnswerFiber();
    AnswerFiber(const AnswerFiber&) = delete;
    AnswerFiber& operator=(const AnswerFiber&) = delete;

    // Which of the window system's calls into the program the caller is inside: the stack
    // address of the innermost frame of the system's code above it (the thread's start when it
    // is inside none); 0 when the stack cannot be read, which matches nothing.
    static uintptr_t Context();

    // From the run: the fiber routes the messages, then the run goes on. False when there is no
    // fiber (none could be made, or this is it): nothing was routed.
    bool Answer();
    // On the fiber, at a timer message of a modal loop: the run goes on until it answers again.
    // False when it may not (it waits for the loops to end, or nothing waits for the thread).
    bool Resume();
    // The code running is the fiber's (a message it routes, a loop on it).
    bool OnFiber() const;
    // The run goes on from inside a loop on the fiber: it may hand the thread over only from the
    // calls it answered from, and may not return from them.
    bool RunInLoop() const { return mRunInLoop; }
    // From the run, before it returns from the calls it answered from: when the fiber is inside a
    // loop, waits until that loop has ended. True when it waited.
    bool LeaveLoops();
    // The run waits for the loops on the fiber to end (its display closed meanwhile).
    bool Held() const { return mHeld; }

private:
    static void CALLBACK Main(void* self) noexcept;
    bool Ensure();

    std::function<void()> mRoute;
    OWL::TFiberHandle mFiber;
    void* mRun = nullptr; // the fiber the run goes on on (the thread's own, made one)
    bool mRunInLoop = false;
    bool mHeld = false;
};

} // namespace Host
