/*
 * Runs a timer that needs no window: the constructor binds a thunk to the object, Start hands the
 * thunk's address to the system, and TimerProc gets the object back in place of the window handle.
 */
#include "controls/LowPriorityTimer.h"

#include "controls/GadgetLayout.h"
#include "platform/owl/Window.h"

#include <new>

namespace KVT {

LowPriorityTimer::LowPriorityTimer(double seconds) : mRecord(std::make_unique<Record>())
{
    mRecord->owner = this;
    if (!mRecord->thunk.Init(reinterpret_cast<const void*>(&TimerProc), this))
        throw std::bad_alloc();
    if (seconds != 0)
        Start(seconds);
}

LowPriorityTimer::~LowPriorityTimer()
{
    Stop();
}

bool LowPriorityTimer::Start(double seconds)
{
    auto proc = reinterpret_cast<TIMERPROC>(mRecord->thunk.GetCodeAddress());
    // An id of 0 makes a new timer; the id of a running one replaces it.
    mRecord->id = ::SetTimer(nullptr, mRecord->id, TimerPeriodMs(seconds), proc);
    return mRecord->id != 0;
}

void LowPriorityTimer::Stop()
{
    if (mRecord->id != 0) {
        ::KillTimer(nullptr, mRecord->id);
        mRecord->id = 0;
    }
}

void CALLBACK LowPriorityTimer::TimerProc(HWND self, UINT msg, UINT_PTR, DWORD) noexcept
{
    try {
        reinterpret_cast<LowPriorityTimer*>(self)->OnTimer();
    } catch (...) {
        OWL::LogHandlerFailure(msg, nullptr);
    }
}

} // namespace KVT
