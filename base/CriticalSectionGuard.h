#pragma once
// Holds an entered critical section and leaves it once, on Release or at scope end.
#include <windows.h>

class CriticalSectionGuard
{
public:
    explicit CriticalSectionGuard(CRITICAL_SECTION* section) noexcept : mSection(section)
    {
        if (mSection)
            EnterCriticalSection(mSection);
    }
    ~CriticalSectionGuard() { Release(); }

    CriticalSectionGuard(const CriticalSectionGuard&) = delete;
    CriticalSectionGuard& operator=(const CriticalSectionGuard&) = delete;

    // Leaves the section; further calls do nothing.
    void Release() noexcept
    {
        if (mSection) {
            LeaveCriticalSection(mSection);
            mSection = nullptr;
        }
    }
    bool IsHeld() const noexcept { return mSection != nullptr; }

private:
    CRITICAL_SECTION* mSection;
};
