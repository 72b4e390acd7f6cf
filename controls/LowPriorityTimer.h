// A timer without a window, bound to an object: the system's timer procedure reaches the object
// through a thunk, and OnTimer runs from the thread's message loop (WM_TIMER is the lowest of
// the messages a loop takes, hence the name).
#pragma once

#include "platform/atl/ThunkAllocator.h"

#include <windows.h>

#include <memory>

namespace KVT {

class LowPriorityTimer
{
public:
    // Starts at once unless seconds is 0. Throws std::bad_alloc when no thunk can be had.
    explicit LowPriorityTimer(double seconds = 0);
    // Stops the timer when it runs.
    virtual ~LowPriorityTimer();

    LowPriorityTimer(const LowPriorityTimer&) = delete;
    LowPriorityTimer& operator=(const LowPriorityTimer&) = delete;

    // Starts the timer, or re-arms the running one with the new period; false when the system
    // refused it (the timer then does not run).
    bool Start(double seconds);
    void Stop();
    bool IsRunning() const { return mRecord->id != 0; }
    UINT_PTR GetTimerId() const { return mRecord->id; }

protected:
    virtual void OnTimer() = 0;

private:
    static void CALLBACK TimerProc(HWND self, UINT msg, UINT_PTR id, DWORD time) noexcept;

    struct Record
    {
        ATL::CStdCallThunk thunk;
        LowPriorityTimer* owner = nullptr;
        UINT_PTR id = 0;
    };
    std::unique_ptr<Record> mRecord;
};

} // namespace KVT
