// The critical section that serialises an accessor's first fetch: made on first use with a
// spin count of 4000 (a contended first fetch spins before it sleeps), deleted at unload.
#pragma once

#include "platform/owl/UniqueHandle.h"

#include <windows.h>

namespace HostClient {

class AccessorLock
{
public:
    AccessorLock() noexcept = default;
    AccessorLock(const AccessorLock&) = delete;
    AccessorLock& operator=(const AccessorLock&) = delete;

    class Hold
    {
    public:
        explicit Hold(AccessorLock& lock) noexcept : mHeld(OWL::EnterSection(lock.mSection.Get())) {}
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        OWL::TEnteredSection mHeld;
    };

private:
    OWL::TCriticalSection mSection{4000};
};

} // namespace HostClient
