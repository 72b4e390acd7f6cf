// The critical section that serialises an accessor's first fetch: made on first use with a
// spin count of 4000 (a contended first fetch spins before it sleeps), deleted at unload.
#pragma once

#include <windows.h>

namespace HostClient {

class AccessorLock
{
public:
    AccessorLock() noexcept { InitializeCriticalSectionEx(&mSection, 4000, 0); }
    ~AccessorLock() { DeleteCriticalSection(&mSection); }
    AccessorLock(const AccessorLock&) = delete;
    AccessorLock& operator=(const AccessorLock&) = delete;

    class Hold
    {
    public:
        explicit Hold(AccessorLock& lock) noexcept : mLock(lock) { EnterCriticalSection(&mLock.mSection); }
        ~Hold() { LeaveCriticalSection(&mLock.mSection); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        AccessorLock& mLock;
    };

private:
    CRITICAL_SECTION mSection;
};

} // namespace HostClient
