#pragma once
// Holds an entered critical section and leaves it once, on Release or at scope end.
#include "platform/owl/UniqueHandle.h"

#include <windows.h>

class CriticalSectionGuard
{
public:
    explicit CriticalSectionGuard(CRITICAL_SECTION* section) noexcept : mHeld(OWL::EnterSection(section)) {}

    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

    // Leaves the section; further calls do nothing.
    void Release() noexcept { mHeld.Reset(); }
    bool IsHeld() const noexcept { return static_cast<bool>(mHeld); }

private:
    OWL::TEnteredSection mHeld;
};
