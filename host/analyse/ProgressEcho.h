// The progress displays of a command-line run, echoed to the error stream once the run has
// lasted long enough to want them: each display's title, then one line for each tenth with the
// display's text at that point.
#pragma once

#include "host/data/Progress.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

namespace Host::Analyse {

class ProgressEcho
{
public:
    // From the time now on, displays are echoed once delayMs have passed (0: at once).
    // NORVEX_PROGRESS_AFTER_MS in the environment overrides the delay.
    ProgressEcho(ProgressService& service, std::wostream& err, uint64_t delayMs = 1000);
    ~ProgressEcho();
    ProgressEcho(const ProgressEcho&) = delete;
    ProgressEcho& operator=(const ProgressEcho&) = delete;

    // "37 %" and the like: a text that only repeats the percentage.
    static bool IsPercentText(const std::wstring& text);

private:
    void OnStep(LONG percent);

    ProgressService& mService;
    std::wostream& mErr;
    uint64_t mStart;
    uint64_t mDelay;
    const ProgressLog* mShown = nullptr; // the display echoed last
    LONG mTenths = -1;                   // its last tenth echoed
};

} // namespace Host::Analyse
